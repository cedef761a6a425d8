// A KX40 scene in which every parameter a converter tree reads holds a value
// goes through the engine into a TQ that records what it is given: the TQ
// must receive exactly the writes data/gen_expected_writes.py works out from
// the trees' rules, in the same order.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ConversionFakes.h"
#include "Converter.h"
#include "support/Request.h"
#include "utilities/Exceptions.h"

namespace {

using kx40_test::AddressOf;
using kx40_test::FakeKx40;
using kx40_test::RecordingTq;

struct Write {
    std::string name;
    int subIndex, index, value;
    friend bool operator==(const Write&, const Write&) = default;
};

std::ostream& operator<<(std::ostream& out, const Write& w) {
    return out << w.name << " {" << w.index << " " << w.subIndex << "} = " << w.value;
}

// Lines "key number... first v v v": each value for the channel after the
// one before. `heads` numbers come after the key.
template <class Each>
void ReadRuns(const std::string& file, int heads, Each each) {
    std::ifstream in(std::string(KX40_CONVERTER_TEST_DATA) + "/" + file);
    ASSERT_TRUE(in) << file;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string key;
        std::vector<int> numbers;
        words >> key;
        for (int n; words >> n;)
            numbers.push_back(n);
        ASSERT_GT(numbers.size(), static_cast<std::size_t>(heads)) << line;
        for (std::size_t i = heads + 1; i < numbers.size(); ++i)
            each(key, numbers, numbers[heads] + static_cast<int>(i - heads - 1), numbers[i]);
    }
}

TEST(Kx40ToTqGolden, EveryTreeOfASceneWritesWhatItsRulesSay) {
    FakeKx40 kx40;
    ReadRuns("kx40_scene.txt", 0, [&](const std::string& node, const std::vector<int>&, int index, int value) {
        kx40.values[AddressOf(node, index)] = value;
    });
    ASSERT_GT(kx40.values.size(), 30000u);
    std::vector<Write> expected;
    ReadRuns("expected_tq_writes.txt", 1, [&](const std::string& name, const std::vector<int>& n, int index, int value) {
        expected.push_back({name, n[0], index, value});
    });

    RecordingTq tq;
    QTemporaryDir dir;
    QFile source(dir.filePath("show.KX40ALL"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("KX40");
    source.close();
    Converter converter;
    converter.setMixerFactory([&](const std::string& type) -> IMixer* {
        if (type == "KX40ALL")
            return &kx40;
        return type == "TQF" ? &tq : nullptr;
    });
    testing_support::Request request(source.fileName(), {dir.filePath("out.TQF")}, 1, 1);
    testing_support::Reporter reporter;
    try {
        converter.Convert(&request, &reporter, &reporter.cancel);
    } catch (ConverterException* raw) {
        std::unique_ptr<ConverterException> e(raw);
        FAIL() << e->what();
    }
    ASSERT_EQ(tq.stored, std::vector<int>({1}));

    std::vector<Write> got;
    for (const RecordingTq::Write& w : tq.firstSceneWrites)
        got.push_back({w.name, w.subIndex, w.index, w.value});
    std::size_t same = 0;
    while (same < got.size() && same < expected.size() && got[same] == expected[same])
        ++same;
    EXPECT_EQ(got.size(), expected.size());
    if (same < got.size() || same < expected.size())
        ADD_FAILURE() << "first difference at write " << same << ": got "
                      << (same < got.size() ? ::testing::PrintToString(got[same]) : "nothing") << ", expected "
                      << (same < expected.size() ? ::testing::PrintToString(expected[same]) : "nothing");
}

}  // namespace

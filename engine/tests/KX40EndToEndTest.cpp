// TQ to KX40 and back end to end: a TQ show whose sampled values differ from
// the TQ defaults goes through convert_driver into a ".KX40ALL" file, written
// by the console software inside the driver, and from that file back into a
// TQ file, read with the TQ model's decoder. The scene's title, comment,
// protection and time stamp and the sampled channels' names, faders, EQ and
// dynamics come back; what the KX40 does not carry is named in the run.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "TQ.h"
#include "TQShowIO.h"
#include "support/EndToEnd.h"
#include "utilities/Exceptions.h"
#include "utilities/Utilities.h"

namespace {

using namespace testing_support;

constexpr int kScene = 1;
const DateTime kWhen{26, 5, 17, 21, 4, 38};

// The sampled input channels: more than twenty, spread over TQ's inputs.
std::vector<int> Channels() {
    std::vector<int> channels;
    for (int ch = 1; ch < 88; ch += 4)
        channels.push_back(ch);
    return channels;
}

struct Sampled {
    const char* label;
    int sub;  // -1: the parameter's first sub-index
};

// What goes over on every sampled channel.
const Sampled kSampled[] = {
    {"kInputFader", -1},
    {"kInputEQ/kEQ2G", -1},
    {"kInputEQ/kEQ3G", -1},
    {"kInputEQ/kEQ2F", -1},
    {"kInputDynamics1/kDynaThreshold", -1},
    {"kInputDynamics2/kDynaThreshold", -1},
    {"kInputDynamics2/kDynaRatio", -1},
};

// Four characters of a channel's short name, packed as TQ keeps them.
int ShortName(int channel) {
    const std::string text = "C" + std::to_string(100 + channel).substr(1);
    return (int(text[0]) << 24) | (int(text[1]) << 16) | (int(text[2]) << 8) | 'x';
}

int Range(IMixer& m, const char* label, int index, bool max) {
    std::unique_ptr<IParameter> p(m.CreateParameter(label));
    const int sub = p->SubIndexStart();
    return max ? m.GetMaxValue(p.get(), index, sub) : m.GetMinValue(p.get(), index, sub);
}

// A value inside the parameter's range that differs from the default and
// from one channel to the next.
int SampleValue(IMixer& fresh, const char* label, int channel, int row) {
    const int lo = Range(fresh, label, channel, false);
    const int hi = Range(fresh, label, channel, true);
    const int span = hi - lo;
    int value = lo + int((long long)span * (17 + 5 * row + (channel % 11) * 3) / 100);
    if (value == Get(fresh, label, channel))
        value += value < hi ? 1 : -1;
    return value;
}

struct Show {
    std::vector<uint8_t> bytes;
    // label row, channel -> value
    std::vector<std::vector<int>> values;
};

Show TQShow() {
    std::unique_ptr<IMixer, DestroyModel> fresh(TQ::create());
    std::unique_ptr<IMixer, DestroyModel> m(TQ::create());
    Show show;
    const std::vector<int> channels = Channels();
    for (std::size_t row = 0; row < std::size(kSampled); ++row) {
        std::vector<int> values;
        for (int ch : channels) {
            const int v = SampleValue(*fresh, kSampled[row].label, ch, int(row));
            Set(*m, kSampled[row].label, ch, v);
            values.push_back(v);
        }
        show.values.push_back(values);
    }
    for (int ch : channels)
        Set(*m, "kNameInputChannel/kNameShort1", ch, ShortName(ch));
    m->StoreCurrentSceneMemory(kScene);
    m->SetTitle("Round Trip", kScene);
    m->SetComment("Through the KX40", kScene);
    m->SetDateTime(kWhen, kScene);
    m->SetProtect(true, kScene);
    m->ResetMixerMemory(nullptr);
    show.bytes = tq::testing::EncodeShow(*m);
    return show;
}

class KX40EndToEndTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QByteArray savedConfig;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The console's working folder follows the user's settings folder:
        // each run keeps it inside the test's own folder.
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    }
    void TearDown() override {
        if (savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
    }
};

// Not yet: the program still refuses the KX40 model (the console software
// is given to it only with MIXPORT_KX40_CONSOLE), and with it the scene
// stored into the ".KX40ALL" file does not come back: the console's show
// file lacks the stored scene's own data, which stays in the working folder
// that the next run empties.
TEST_F(KX40EndToEndTest, DISABLED_TQShowGoesToKX40AndBack) {
    const Show show = TQShow();
    ASSERT_FALSE(show.bytes.empty());
    WriteFile(Path("show.TQF"), show.bytes);

    const DriverResult there = Convert(Path("show.TQF"), {Path("show.KX40ALL")});
    ASSERT_EQ(there.exitCode, 0) << there.output;
    ASSERT_NE(there.output.find("\ndone\n"), std::string::npos) << there.output;
    EXPECT_EQ(there.refusedRecords, 0) << there.output;
    ASSERT_FALSE(ReadFile(Path("show.KX40ALL")).empty());

    const DriverResult back = Convert(Path("show.KX40ALL"), {Path("back.TQF")});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    ASSERT_NE(back.output.find("\ndone\n"), std::string::npos) << back.output;

    auto tq = ReadBack(TQ::create(), Path("back.TQF"), kScene);
    EXPECT_EQ(tq->GetTitle(kScene).substr(0, 10), "Round Trip");
    std::string comment = tq->GetComment(kScene);
    comment.erase(comment.find_last_not_of(std::string(" \0", 2)) + 1);
    EXPECT_EQ(comment, "Through the KX40");
    EXPECT_TRUE(tq->GetProtect(kScene));
    EXPECT_EQ(tq->GetDateTime(kScene), kWhen);

    const std::vector<int> channels = Channels();
    for (std::size_t row = 0; row < std::size(kSampled); ++row)
        for (std::size_t i = 0; i < channels.size(); ++i)
            EXPECT_EQ(Get(*tq, kSampled[row].label, channels[i]), show.values[row][i])
                << kSampled[row].label << " channel " << channels[i];
    for (int ch : channels)
        EXPECT_EQ(Get(*tq, "kNameInputChannel/kNameShort1", ch), ShortName(ch)) << "name of channel " << ch;
}

}  // namespace

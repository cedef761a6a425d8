// TQ to KX40 and back end to end: a TQ show whose sampled values differ from
// the TQ defaults goes through convert_driver into a ".KX40ALL" file, written
// by the console software inside the driver, and from that file back into a
// TQ file, read with the TQ model's decoder. The scene's title, comment,
// protection and time stamp and the sampled channels' faders, EQ and
// dynamics come back within the KX40's steps; what the KX40 does not carry
// is named in the run. The written file is a show file of the console's
// own; the same file under the console's other show-file names loads on top
// of the console's initial data and gives the same scene.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MBDF.h"
#include "ModelFiles.h"
#include "TQ.h"
#include "TQShowIO.h"
#include "support/EndToEnd.h"
#include "utilities/Exceptions.h"
#include "utilities/Utilities.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr int kScene = 1;
const DateTime kWhen{26, 5, 17, 21, 4, 38};

// The sampled input channels: more than twenty mono inputs. From input 73
// on, a KX40 target pairs its inputs into stereo inputs, which a foreign
// source knows nothing of, so those are left to the console's own pairing.
std::vector<int> Channels() {
    std::vector<int> channels;
    for (int ch = 1; ch < 72; ch += 3)
        channels.push_back(ch);
    return channels;
}

struct Sampled {
    const char* label;
    int step;       // the KX40's step in TQ units: a value comes back within it
    int low, high;  // the window the samples are taken from; high < low: the TQ range
};

// What goes over on every sampled channel. The second input dynamics is a
// compressor, the only kind the two models share besides the de-esser.
const Sampled kSampled[] = {
    {"kInputFader", 1, 0, -1},
    {"kInputEQ/kEQ2G", 5, 0, -1},
    {"kInputEQ/kEQ3G", 5, 0, -1},
    {"kInputEQ/kEQ2F", 1, 0, -1},
    {"kInputDynamics1/kDynaThreshold", 10, -3200, -100},
    {"kInputDynamics2/kDynaType", 1, 2, 2},
    {"kInputDynamics2/kDynaThreshold", 10, -3200, -100},
    {"kInputDynamics2/kDynaRatio", 1, 0, -1},
};

int Range(IMixer& m, const char* label, int index, bool max) {
    std::unique_ptr<IParameter> p(m.CreateParameter(label));
    const int sub = p->SubIndexStart();
    return max ? m.GetMaxValue(p.get(), index, sub) : m.GetMinValue(p.get(), index, sub);
}

// A value inside the parameter's range (or the row's window) that differs
// from the default and from one channel to the next.
// A value that is also the KX40's own (kx40, when given) is moved on too.
int SampleValue(IMixer& fresh, const Sampled& row, int channel, int rowIndex, IMixer* kx40 = nullptr) {
    if (row.low == row.high)
        return row.low;
    const bool window = row.high > row.low;
    const int lo = window ? row.low : Range(fresh, row.label, channel, false);
    const int hi = window ? row.high : Range(fresh, row.label, channel, true);
    const int span = hi - lo;
    int value = lo + int((long long)span * (17 + 5 * rowIndex + (channel % 11) * 3) / 100);
    const int step = value < hi ? row.step + 1 : -(row.step + 1);
    for (int tries = 0; tries < 3; ++tries)
        if (value == Get(fresh, row.label, channel) || (kx40 && value == Get(*kx40, row.label, channel)))
            value += step;
    return value;
}

// The input channels' names: the list starts with the TQ label, then one
// name per channel; every input below the KX40's stereo inputs is named.
QStringList InputNames() {
    QStringList names{QStringLiteral("kNameInputChannel/kNameShort1")};
    for (int ch = 0; ch < 72; ++ch)
        names << QStringLiteral("Src%1").arg(ch + 1);
    return names;
}

struct Show {
    std::vector<uint8_t> bytes;
    // label row, channel -> value
    std::vector<std::vector<int>> values;
};

Show TQShow(IMixer* kx40Initial = nullptr) {
    std::unique_ptr<IMixer, DestroyModel> fresh(TQ::create());
    std::unique_ptr<IMixer, DestroyModel> m(TQ::create());
    Show show;
    const std::vector<int> channels = Channels();
    for (std::size_t row = 0; row < std::size(kSampled); ++row) {
        std::vector<int> values;
        for (int ch : channels) {
            const int v = SampleValue(*fresh, kSampled[row], ch, int(row), kx40Initial);
            Set(*m, kSampled[row].label, ch, v);
            values.push_back(v);
        }
        show.values.push_back(values);
    }
    m->SetNameParameterList(InputNames());
    m->StoreCurrentSceneMemory(kScene);
    m->SetTitle("Round Trip", kScene);
    m->SetComment("Through the KX40", kScene);
    m->SetDateTime(kWhen, kScene);
    m->SetProtect(true, kScene);
    m->ResetMixerMemory(nullptr);
    show.bytes = tq::testing::EncodeShow(*m);
    return show;
}

class KX40EndToEndTest : public KX40RunTest {
protected:
    // The scene of a TQ file made from a KX40 file: its description and
    // every sampled value, each within the KX40's step of what was sent.
    void ExpectTheShow(const QString& file, const Show& show) {
        auto tq = ReadBack(TQ::create(), file, kScene);
        EXPECT_EQ(tq->GetTitle(kScene).substr(0, 10), "Round Trip");
        std::string comment = tq->GetComment(kScene);
        comment.erase(comment.find_last_not_of(std::string(" \0", 2)) + 1);
        EXPECT_EQ(comment, "Through the KX40");
        EXPECT_TRUE(tq->GetProtect(kScene));
        EXPECT_EQ(tq->GetDateTime(kScene), kWhen);
        const std::vector<int> channels = Channels();
        for (std::size_t row = 0; row < std::size(kSampled); ++row)
            for (std::size_t i = 0; i < channels.size(); ++i)
                EXPECT_LT(std::abs(Get(*tq, kSampled[row].label, channels[i]) - show.values[row][i]),
                          kSampled[row].step)
                    << kSampled[row].label << " channel " << channels[i] << " sent " << show.values[row][i];
        QStringList names;
        tq->GetNameParameterList(0, names);
        const QStringList sent = InputNames();
        ASSERT_GE(names.size(), sent.size());
        for (int j = 1; j < sent.size(); ++j)
            EXPECT_EQ(names[j].trimmed().toStdString(), sent[j].toStdString()) << "input " << j;
    }
};

// A show file: the block container of the show-file type, its
// information record and the files of its item folders.
void ExpectAShowFile(const QString& path) {
    FILECACHE::MBDF container;
    ASSERT_EQ(container.readFile(path.toLocal8Bit().constData(), false, nullptr, nullptr, 0), FILECACHE::kOk);
    EXPECT_TRUE(container.isType("ProjectFile"));
    EXPECT_FALSE(container.isTruncated());
    EXPECT_NE(FILECACHE::MBDF::findFieldBlock(container, nullptr), nullptr) << "no information record";
    std::set<std::string> items;
    for (auto it = container.begin(); it != container.end(); ++it)
        if (FILECACHE::MBDFAbstractBlock* block = container.getBlock(it); block && block->getTag() == "#FILE")
            items.insert(block->getSubName());
    EXPECT_FALSE(items.empty()) << "no item folder's files";
}

// A loss is counted and named in the run's output.
int LeftOutLines(const std::string& output) {
    int lines = 0;
    for (std::size_t at = output.find("\nleft-out "); at != std::string::npos;
         at = output.find("\nleft-out ", at + 1))
        ++lines;
    return lines;
}

// What the KX40 holds before a conversion writes: its initial load data,
// beside the conversion tools, converted to TQ and read as TQ values.
std::unique_ptr<IMixer, DestroyModel> KX40InitialDataAsTQ(const QString& folder) {
    const fs::path tools = fs::read_symlink("/proc/self/exe").parent_path();
    const QString initial = QString::fromStdString((tools / "KX40/Descriptor/initialLoadData.KX40ALL").string());
    const QString copy = QDir(folder).filePath("initial.KX40ALL");
    const QString made = QDir(folder).filePath("initial.TQF");
    EXPECT_TRUE(QFile::copy(initial, copy)) << initial.toStdString();
    const DriverResult run = Convert(copy, {made});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::unique_ptr<IMixer, DestroyModel> m(TQ::create());
    model_files::Read(*m, ReadFile(made));
    return m;
}

TEST_F(KX40EndToEndTest, TQShowGoesToKX40AndBack) {
    // Every sampled value differs from the KX40's own, so that a value the
    // KX40 did not take cannot come back as if it had; the processor type
    // that only chooses where the dynamics values go excepted.
    auto initial = KX40InitialDataAsTQ(dir.path());
    const Show show = TQShow(initial.get());
    ASSERT_FALSE(show.bytes.empty());
    const std::vector<int> channels = Channels();
    for (std::size_t row = 0; row < std::size(kSampled); ++row)
        for (std::size_t i = 0; kSampled[row].low != kSampled[row].high && i < channels.size(); ++i)
            ASSERT_NE(Get(*initial, kSampled[row].label, channels[i]), show.values[row][i])
                << kSampled[row].label << " channel " << channels[i];
    WriteFile(Path("show.TQF"), show.bytes);

    const DriverResult there = Convert(Path("show.TQF"), {Path("show.KX40ALL")});
    ASSERT_EQ(there.exitCode, 0) << there.output;
    ASSERT_NE(there.output.find("\ndone\n"), std::string::npos) << there.output;
    EXPECT_EQ(there.refusedRecords, 0) << there.output;
    // The show holds nothing the KX40 cannot: no value is refused, and the
    // TQ's own values it never set (types of dynamics that are off, effects
    // in GEQ racks) are no loss and get no line.
    EXPECT_EQ(there.refusedValues, 0) << there.output;
    EXPECT_EQ(LeftOutLines(there.output), 0) << there.output;
    EXPECT_EQ(there.output.find("No scene"), std::string::npos) << there.output;
    ASSERT_FALSE(ReadFile(Path("show.KX40ALL")).empty());

    const DriverResult back = Convert(Path("show.KX40ALL"), {Path("back.TQF")});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    ASSERT_NE(back.output.find("\ndone\n"), std::string::npos) << back.output;
    EXPECT_EQ(back.output.find("No scene"), std::string::npos) << back.output;
    // The TQ takes every value the KX40 holds, its own ones among them.
    EXPECT_EQ(back.refusedValues, 0) << back.output;
    ExpectTheShow(Path("back.TQF"), show);

    // What was written is a show file of the console's own: one container of
    // the show-file type, its information record, and the item folders'
    // files.
    ExpectAShowFile(Path("show.KX40ALL"));

    // The console's other show-file kinds load on top of its initial data
    // and give the same scene.
    for (const char* kind : {"KX40PART", "KX2ALL", "KX2PART", "HALDENKX"}) {
        const QString source = Path("kind.") + QLatin1String(kind);
        const QString target = Path("from-") + QLatin1String(kind) + QStringLiteral(".TQF");
        ASSERT_TRUE(QFile::copy(Path("show.KX40ALL"), source)) << kind;
        const DriverResult part = Convert(source, {target});
        ASSERT_EQ(part.exitCode, 0) << kind << "\n" << part.output;
        ASSERT_NE(part.output.find("\ndone\n"), std::string::npos) << kind << "\n" << part.output;
        SCOPED_TRACE(kind);
        ExpectTheShow(target, show);
    }
}

}  // namespace

namespace {

// The KX40's stereo inputs (73 to 88) from a TQ show whose stereo inputs
// hold levels of their own. A KX40 made from a foreign show pairs all of
// them, the first and the last too, so every level comes back and no pair
// is named as broken.
TEST_F(KX40EndToEndTest, EveryStereoInputComesBackAsAPair) {
    std::unique_ptr<IMixer, DestroyModel> fresh(TQ::create());
    std::unique_ptr<IMixer, DestroyModel> m(TQ::create());
    const Sampled fader{"kInputFader", 1, 0, -1};
    std::vector<int> sent;
    for (int ch = 72; ch < 88; ++ch) {
        const int v = SampleValue(*fresh, fader, ch, ch % 2 * 3);
        Set(*m, fader.label, ch, v);
        sent.push_back(v);
    }
    m->StoreCurrentSceneMemory(kScene);
    m->ResetMixerMemory(nullptr);
    WriteFile(Path("pairs.TQF"), tq::testing::EncodeShow(*m));

    const DriverResult there = Convert(Path("pairs.TQF"), {Path("pairs.KX40ALL")});
    ASSERT_EQ(there.exitCode, 0) << there.output;
    ASSERT_TRUE(QFile::copy(Path("pairs.KX40ALL"), Path("again.KX40ALL")));
    const DriverResult back = Convert(Path("again.KX40ALL"), {Path("again.TQF")});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    EXPECT_EQ(back.output.find("not a stereo pair"), std::string::npos) << back.output;
    auto tq = ReadBack(TQ::create(), Path("again.TQF"), kScene);
    for (int ch = 72; ch < 88; ++ch)
        EXPECT_EQ(Get(*tq, fader.label, ch), sent[std::size_t(ch - 72)]) << "input " << ch + 1;
}

}  // namespace

namespace {

// Dynamics thresholds at the ends of what a TQ holds (a gate down to -72 dB,
// the other processors down to -54 dB) arrive on the KX40 and come back as
// sent. A threshold no console holds, beyond the KX40's own range, is not
// cut to the KX40's limit without a word: the KX40 keeps its default there
// and the run names the refused values.
TEST_F(KX40EndToEndTest, ThresholdsKeepTheirValueOrAreNamed) {
    constexpr int kGate = 0, kCompressor = 2;
    const struct {
        int channel, type, threshold;
        bool carried;
    } cases[] = {
        {0, kGate, -720, true},          {1, kCompressor, -540, true}, {2, kGate, -10, true},
        {3, kCompressor, -3300, false},  {4, kGate, -5400, false},     {5, kCompressor, 3300, false},
    };
    std::unique_ptr<IMixer, DestroyModel> m(TQ::create());
    for (const auto& c : cases) {
        Set(*m, "kInputDynamics1/kDynaType", c.channel, c.type);
        Set(*m, "kInputDynamics1/kDynaThreshold", c.channel, c.threshold);
    }
    m->StoreCurrentSceneMemory(kScene);
    m->ResetMixerMemory(nullptr);
    WriteFile(Path("thresholds.TQF"), tq::testing::EncodeShow(*m));

    const DriverResult there = Convert(Path("thresholds.TQF"), {Path("thresholds.KX40ALL")});
    ASSERT_EQ(there.exitCode, 0) << there.output;
    const std::string named = "Threshold (from Input Dynamics1 / Dyna Threshold): ";
    const std::size_t line = there.output.find(named);
    ASSERT_NE(line, std::string::npos) << there.output;
    // The three channels of the scene (the current memory holds defaults).
    const std::string count = "3 values refused by the KX40 model";
    EXPECT_EQ(there.output.compare(line + named.size(), count.size(), count), 0) << there.output;

    ASSERT_TRUE(QFile::copy(Path("thresholds.KX40ALL"), Path("back.KX40ALL")));
    const DriverResult back = Convert(Path("back.KX40ALL"), {Path("back.TQF")});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    auto tq = ReadBack(TQ::create(), Path("back.TQF"), kScene);
    const int kx40Default = -240;  // the KX40's -24 dB in TQ steps
    for (const auto& c : cases)
        EXPECT_EQ(Get(*tq, "kInputDynamics1/kDynaThreshold", c.channel), c.carried ? c.threshold : kx40Default)
            << "channel " << c.channel << " sent " << c.threshold;
}

}  // namespace

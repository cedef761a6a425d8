// TQ to KX40 and back end to end: a TQ show whose sampled values differ from
// the TQ defaults goes through convert_driver into a ".KX40ALL" file, written
// by the console software inside the driver, and from that file back into a
// TQ file, read with the TQ model's decoder. The scene's title, comment,
// protection and time stamp and the sampled channels' faders, EQ and
// dynamics come back within the KX40's steps; what the KX40 does not carry
// is named in the run. The same file under a ".KX40PART" name loads on top
// of the console's initial data and gives the same scene.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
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
int SampleValue(IMixer& fresh, const Sampled& row, int channel, int rowIndex) {
    if (row.low == row.high)
        return row.low;
    const bool window = row.high > row.low;
    const int lo = window ? row.low : Range(fresh, row.label, channel, false);
    const int hi = window ? row.high : Range(fresh, row.label, channel, true);
    const int span = hi - lo;
    int value = lo + int((long long)span * (17 + 5 * rowIndex + (channel % 11) * 3) / 100);
    if (value == Get(fresh, row.label, channel))
        value += value < hi ? row.step + 1 : -(row.step + 1);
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

Show TQShow() {
    std::unique_ptr<IMixer, DestroyModel> fresh(TQ::create());
    std::unique_ptr<IMixer, DestroyModel> m(TQ::create());
    Show show;
    const std::vector<int> channels = Channels();
    for (std::size_t row = 0; row < std::size(kSampled); ++row) {
        std::vector<int> values;
        for (int ch : channels) {
            const int v = SampleValue(*fresh, kSampled[row], ch, int(row));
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

// A loss is counted and named in the run's output.
int LeftOutLines(const std::string& output) {
    int lines = 0;
    for (std::size_t at = output.find("\nleft-out "); at != std::string::npos;
         at = output.find("\nleft-out ", at + 1))
        ++lines;
    return lines;
}

TEST_F(KX40EndToEndTest, TQShowGoesToKX40AndBack) {
    const Show show = TQShow();
    ASSERT_FALSE(show.bytes.empty());
    WriteFile(Path("show.TQF"), show.bytes);

    const DriverResult there = Convert(Path("show.TQF"), {Path("show.KX40ALL")});
    ASSERT_EQ(there.exitCode, 0) << there.output;
    ASSERT_NE(there.output.find("\ndone\n"), std::string::npos) << there.output;
    EXPECT_EQ(there.refusedRecords, 0) << there.output;
    EXPECT_GT(there.refusedValues, 0) << there.output;
    EXPECT_GT(LeftOutLines(there.output), 0) << there.output;
    EXPECT_EQ(there.output.find("No scene"), std::string::npos) << there.output;
    ASSERT_FALSE(ReadFile(Path("show.KX40ALL")).empty());

    const DriverResult back = Convert(Path("show.KX40ALL"), {Path("back.TQF")});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    ASSERT_NE(back.output.find("\ndone\n"), std::string::npos) << back.output;
    EXPECT_EQ(back.output.find("No scene"), std::string::npos) << back.output;
    EXPECT_GT(LeftOutLines(back.output), 0) << back.output;
    ExpectTheShow(Path("back.TQF"), show);

    // A part file loads on top of the console's initial data.
    ASSERT_TRUE(QFile::copy(Path("show.KX40ALL"), Path("show.KX40PART")));
    const DriverResult part = Convert(Path("show.KX40PART"), {Path("part.TQF")});
    ASSERT_EQ(part.exitCode, 0) << part.output;
    ASSERT_NE(part.output.find("\ndone\n"), std::string::npos) << part.output;
    ExpectTheShow(Path("part.TQF"), show);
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

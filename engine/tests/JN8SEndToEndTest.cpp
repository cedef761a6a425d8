// JN8S and DV5 conversions end to end: a JN8S show with sentinel values,
// written by the JN8S model's own encoder, goes through convert_driver; the
// written files are read back with the target models' decoders and every
// sentinel is checked where the converter factories put it.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "DV5.h"
#include "JN8S.h"
#include "TQ.h"
#include <tuple>
#include "ModelFiles.h"
#include "utilities/Utilities.h"

namespace {

struct Destroy {
    void operator()(IMixer* m) const { m->Destroy(); }
};
using Model = std::unique_ptr<IMixer, Destroy>;

constexpr int kScene = 1;
const DateTime kWhen{26, 3, 14, 20, 15, 9};
constexpr int kKick = 0x4B69636B;  // "Kick"

void Set(IMixer& m, const char* name, int index, int sub, int value) {
    std::unique_ptr<IParameter> p(m.CreateParameter(name));
    m.SetValue(p.get(), index, value, sub);
}

int Get(IMixer& m, const char* name, int index, int sub) {
    std::unique_ptr<IParameter> p(m.CreateParameter(name));
    return m.GetValue(p.get(), index, sub);
}

// Scene 1 of a JN8S show: fader, name, EQ gain, send level, mute and effect type.
std::vector<uint8_t> SentinelShow() {
    Model m(JN8S::create());
    Set(*m, "kInputFader", 0, 0, 700);
    Set(*m, "kNameInputChannel/kNameShort1", 2, 0, kKick);
    Set(*m, "kInputEQ", 1, 4, 20);
    Set(*m, "kInputToMix/1", 1, 5, 600);
    Set(*m, "kInputOn", 4, 0, 0);
    Set(*m, "kEffect/kEffectType", 0, 10, 5);
    Set(*m, "kEffect/kTitle", 0, 0, 0x52657665);  // "Reve"
    m->StoreCurrentSceneMemory(kScene);
    m->SetTitle("Sentinel", kScene);
    m->SetComment("Sentinel comment", kScene);
    m->SetDateTime(kWhen, kScene);
    m->SetProtect(true, kScene);
    m->ResetMixerMemory(nullptr);
    return model_files::Encode(*m);
}

void WriteFile(const QString& path, const std::vector<uint8_t>& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

struct DriverResult {
    int exitCode = -1;
    std::string output;
};

DriverResult RunDriver(const QStringList& arguments) {
    QProcess driver;
    driver.start(QStringLiteral(CONVERT_DRIVER), arguments);
    driver.waitForFinished(300000);
    return {driver.exitCode(), driver.readAllStandardOutput().toStdString()};
}

// The target file read back into a fresh model of its kind, scene 1 recalled.
Model ReadBack(IMixer* model, const QString& path, int& refused) {
    Model m(model);
    const std::vector<uint8_t> file = ReadFile(path);
    EXPECT_FALSE(file.empty()) << path.toStdString();
    refused = model_files::Read(*m, file);
    m->SetCurrentSceneMemory(kScene);
    return m;
}

void ExpectSceneMetadata(IMixer& m) {
    EXPECT_EQ(m.GetTitle(kScene).substr(0, 8), "Sentinel");
    EXPECT_EQ(m.GetComment(kScene), "Sentinel comment");
    EXPECT_TRUE(m.GetProtect(kScene));
    EXPECT_EQ(m.GetDateTime(kScene), kWhen);
}

void ExpectChannelSentinels(IMixer& m) {
    EXPECT_EQ(Get(m, "kInputFader", 0, 0), 700);
    EXPECT_EQ(Get(m, "kNameInputChannel/kNameShort1", 2, 0), kKick);
    EXPECT_EQ(Get(m, "kInputEQ", 1, 4), 20);
    EXPECT_EQ(Get(m, "kInputToMix/1", 1, 5), 600);
    EXPECT_EQ(Get(m, "kInputOn", 4, 0), 0);
}

class JN8SEndToEndTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        WriteFile(Path("show.JN8"), SentinelShow());
    }
    static void ExpectDone(const DriverResult& r, const char* refused = "refused 0 0") {
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("\ndone\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(refused), std::string::npos) << r.output;
    }
    // A TQ target refuses the values its ranges lack (counted, the rest is
    // written); no record is refused.
    static void ExpectDoneOnTQ(const DriverResult& r) {
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("\ndone\n"), std::string::npos) << r.output;
        const auto at = r.output.rfind("refused ");
        ASSERT_NE(at, std::string::npos) << r.output;
        EXPECT_EQ(r.output.substr(r.output.find(' ', at + 8)), " 0\n") << r.output;
    }
};

TEST_F(JN8SEndToEndTest, JN8SToDV5AndBack) {
    ExpectDone(RunDriver({"--source", Path("show.JN8"), "--target", Path("out.D5A"), "--from", "1", "--to", "1"}));
    int refused = -1;
    Model dv5 = ReadBack(DV5::create(), Path("out.D5A"), refused);
    EXPECT_EQ(refused, 0);
    ExpectSceneMetadata(*dv5);
    ExpectChannelSentinels(*dv5);
    // An effect type DV5 has is copied with its title.
    EXPECT_EQ(Get(*dv5, "kEffect/kEffectType", 0, 10), 5);
    EXPECT_EQ(Get(*dv5, "kEffect/kTitle", 0, 0), 0x52657665);

    // And back: DV5 to JN8S is a plain copy.
    ExpectDone(RunDriver({"--source", Path("out.D5A"), "--target", Path("back.JN8"), "--from", "1", "--to", "1"}));
    Model jn8s = ReadBack(JN8S::create(), Path("back.JN8"), refused);
    EXPECT_EQ(refused, 0);
    ExpectSceneMetadata(*jn8s);
    ExpectChannelSentinels(*jn8s);
    EXPECT_EQ(Get(*jn8s, "kEffect/kEffectType", 0, 10), 5);
}

TEST_F(JN8SEndToEndTest, EffectTypesDV5LacksArriveBypassedAsType58) {
    Model m(JN8S::create());
    Set(*m, "kEffect/kEffectType", 1, 10, 53);
    Set(*m, "kEffect/kTitle", 1, 0, kKick);
    Set(*m, "kEffect/kEffectType", 2, 10, 57);
    m->StoreCurrentSceneMemory(kScene);
    WriteFile(Path("plugins.JN8"), model_files::Encode(*m));
    ExpectDone(RunDriver({"--source", Path("plugins.JN8"), "--target", Path("plugins.D5A"), "--from", "1", "--to", "1"}));
    int refused = -1;
    Model dv5 = ReadBack(DV5::create(), Path("plugins.D5A"), refused);
    EXPECT_EQ(refused, 0);
    for (int effect : {1, 2}) {
        EXPECT_EQ(Get(*dv5, "kEffect/kEffectType", effect, 10), 58) << effect;
        EXPECT_EQ(Get(*dv5, "kEffect/kEffectBypass", effect, 6), 1) << effect;
    }
    EXPECT_EQ(Get(*dv5, "kEffect/kEffectBypass", 0, 6), 0) << "other effects stay as they were";
}

TEST_F(JN8SEndToEndTest, ANewerJN8SFileIsRefusedAndNothingIsWritten) {
    std::vector<uint8_t> show = ReadFile(Path("show.JN8"));
    show[9] = 0x51;
    WriteFile(Path("newer.JN8"), show);
    const DriverResult r = RunDriver({"--source", Path("newer.JN8"), "--target", Path("never.D5A")});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("error File format is an unsupported version"), std::string::npos) << r.output;
    EXPECT_FALSE(QFile::exists(Path("never.D5A")));
}

TEST_F(JN8SEndToEndTest, ADV5FileOfOtherOriginIsRefused) {
    // A DV5 file without this program's mark in its root name.
    std::vector<uint8_t> file = ReadFile(Path("show.JN8"));
    ExpectDone(RunDriver({"--source", Path("show.JN8"), "--target", Path("out.D5A"), "--from", "1", "--to", "1"}));
    file = ReadFile(Path("out.D5A"));
    ASSERT_GT(file.size(), 24u);
    file[20] = 0;  // the mark after "DV5\0"
    WriteFile(Path("console.D5A"), file);
    const DriverResult r = RunDriver({"--source", Path("console.D5A"), "--target", Path("never.JN8")});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_FALSE(QFile::exists(Path("never.JN8")));
}

// The sentinels as the TQ names the JN8S to TQ table targets: the channel
// name and send level under the same names, the effect type of rack 5 (the
// first JN8S effect) as the type of the TQ rack's second effect set.
void ExpectTQSentinels(IMixer& tq) {
    ExpectSceneMetadata(tq);
    EXPECT_EQ(Get(tq, "kInputFader", 0, 0), 700);
    EXPECT_EQ(Get(tq, "kInputEQ", 1, 4), 20);
    EXPECT_EQ(Get(tq, "kInputOn", 4, 0), 0);
    EXPECT_EQ(Get(tq, "kNameInputChannel/kNameShort1", 2, 0), kKick);
    EXPECT_EQ(Get(tq, "kInputToMix/1", 1, 5), 600);
    EXPECT_EQ(Get(tq, "kEffect/kEffectType2", 4, 10), 5);
}

TEST_F(JN8SEndToEndTest, JN8SToTQAndDV5InOneRunAndDV5ToTQ) {
    ExpectDoneOnTQ(RunDriver({"--source", Path("show.JN8"), "--target", Path("out.TQF"), "--target",
                              Path("out.D5A"), "--from", "1", "--to", "1"}));
    int refused = -1;
    Model tq = ReadBack(TQ::create(), Path("out.TQF"), refused);
    EXPECT_EQ(refused, 0);
    ExpectTQSentinels(*tq);
    Model dv5 = ReadBack(DV5::create(), Path("out.D5A"), refused);
    EXPECT_EQ(refused, 0);
    ExpectSceneMetadata(*dv5);
    ExpectChannelSentinels(*dv5);

    ExpectDoneOnTQ(RunDriver({"--source", Path("out.D5A"), "--target", Path("dv5.TQF"), "--from", "1", "--to", "1"}));
    Model fromDV5 = ReadBack(TQ::create(), Path("dv5.TQF"), refused);
    EXPECT_EQ(refused, 0);
    ExpectTQSentinels(*fromDV5);
}

}  // namespace

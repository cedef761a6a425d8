// JN8S and DV5 conversions end to end: a JN8S show with sentinel values,
// written by the JN8S model's own encoder, goes through convert_driver; the
// written files are read back with the target models' decoders and every
// sentinel is checked where the converter factories put it.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "DV5.h"
#include "JN8S.h"
#include "ModelFiles.h"
#include "TQ.h"
#include "support/EndToEnd.h"
#include "utilities/Utilities.h"

namespace {

using namespace testing_support;
using Model = ModelPtr;

constexpr int kScene = 1;
const DateTime kWhen{26, 3, 14, 20, 15, 9};
constexpr int kKick = 0x4B69636B;  // "Kick"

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
};

TEST_F(JN8SEndToEndTest, JN8SToDV5AndBack) {
    ExpectDone(Convert(Path("show.JN8"), {Path("out.D5A")}));
    int refused = -1;
    Model dv5 = ReadBack(DV5::create(), Path("out.D5A"), kScene, &refused);
    EXPECT_EQ(refused, 0);
    ExpectSceneMetadata(*dv5);
    ExpectChannelSentinels(*dv5);
    // An effect type DV5 has is copied with its title.
    EXPECT_EQ(Get(*dv5, "kEffect/kEffectType", 0, 10), 5);
    EXPECT_EQ(Get(*dv5, "kEffect/kTitle", 0, 0), 0x52657665);

    // And back: DV5 to JN8S is a plain copy.
    ExpectDone(Convert(Path("out.D5A"), {Path("back.JN8")}));
    Model jn8s = ReadBack(JN8S::create(), Path("back.JN8"), kScene, &refused);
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
    ExpectDone(Convert(Path("plugins.JN8"), {Path("plugins.D5A")}));
    int refused = -1;
    Model dv5 = ReadBack(DV5::create(), Path("plugins.D5A"), kScene, &refused);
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
    ExpectDone(Convert(Path("show.JN8"), {Path("out.D5A")}));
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

// The JN8S initial data lies inside TQ's ranges: TQ refuses none of it.
constexpr int kRefusedByTQ = 0;

TEST_F(JN8SEndToEndTest, JN8SToTQAndDV5InOneRunAndDV5ToTQ) {
    ExpectDone(Convert(Path("show.JN8"), {Path("out.TQF"), Path("out.D5A")}), kRefusedByTQ);
    int refused = -1;
    Model tq = ReadBack(TQ::create(), Path("out.TQF"), kScene, &refused);
    EXPECT_EQ(refused, 0);
    ExpectTQSentinels(*tq);
    Model dv5 = ReadBack(DV5::create(), Path("out.D5A"), kScene, &refused);
    EXPECT_EQ(refused, 0);
    ExpectSceneMetadata(*dv5);
    ExpectChannelSentinels(*dv5);

    ExpectDone(Convert(Path("out.D5A"), {Path("dv5.TQF")}), kRefusedByTQ);
    Model fromDV5 = ReadBack(TQ::create(), Path("dv5.TQF"), kScene, &refused);
    EXPECT_EQ(refused, 0);
    ExpectTQSentinels(*fromDV5);
}

}  // namespace

// KX3B conversions end to end: a KX3B show with sentinel values, written by
// the KX3B model's own encoder, goes through convert_driver to TQ and JN8S;
// the written files are read back with the target models' decoders and every
// sentinel is checked where the KX3B factories put it. A JN8S show goes the
// other way through the JN8S model's factory.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "JN8S.h"
#include "KX3B.h"
#include "ModelFiles.h"
#include "TQ.h"
#include "support/EndToEnd.h"
#include "utilities/Utilities.h"

namespace {

using namespace testing_support;
using Model = ModelPtr;

constexpr int kScene = 1;
const DateTime kWhen{26, 3, 14, 20, 15, 9};

// Scene 1 of a KX3B show.
std::vector<uint8_t> KX3BShow() {
    Model m(KX3B::create());
    Set(*m, "kInputFader", 0, 0, 100);
    Set(*m, "kInputOn", 4, 0, 0);
    Set(*m, "kInputDCA/kDCAAssign/1", 1, 0, 0x04);  // DCA 3 only
    // Compressor types 0, 2 and 3 become dynamics types 2, 4 and 5, type 1
    // is not converted; channels 0 to 47 also go under their "/1-48" names,
    // which copy.
    Set(*m, "kInputComp/kCompType", 2, 3, 3);
    Set(*m, "kInputComp/kCompType", 50, 3, 3);
    Set(*m, "kInputComp/kCompType", 51, 3, 1);
    Set(*m, "kMixType/kMixTypeFix", 1, 0, 0);       // becomes bus type 1
    Set(*m, "kEffect/kEffectType", 0, 10, 62);      // becomes 58, bypassed, fixed title
    Set(*m, "kEffect/kEffectType", 1, 10, 5);       // copied
    m->StoreCurrentSceneMemory(kScene);
    m->SetTitle("Sentinel", kScene);
    m->SetComment("Sentinel comment", kScene);
    m->SetDateTime(kWhen, kScene);
    m->SetProtect(true, kScene);
    m->ResetMixerMemory(nullptr);
    return model_files::Encode(*m);
}

std::vector<uint8_t> JN8SShow() {
    Model m(JN8S::create());
    Set(*m, "kInputFader", 0, 0, 100);
    Set(*m, "kInputOn", 4, 0, 0);
    m->StoreCurrentSceneMemory(kScene);
    m->SetTitle("Sentinel", kScene);
    m->ResetMixerMemory(nullptr);
    return model_files::Encode(*m);
}

void ExpectSceneMetadata(IMixer& m) {
    EXPECT_EQ(m.GetTitle(kScene).substr(0, 8), "Sentinel");
    // A scene comment is kept padded with spaces to its 32 characters.
    EXPECT_EQ(m.GetComment(kScene).substr(0, 16), "Sentinel comment");
    EXPECT_TRUE(m.GetProtect(kScene));
    EXPECT_EQ(m.GetDateTime(kScene), kWhen);
}

class KX3BEndToEndTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        WriteFile(Path("show.KX3"), KX3BShow());
    }
};

TEST_F(KX3BEndToEndTest, KX3BReadsBackItsOwnShow) {
    int refused = -1;
    Model m = ReadBack(KX3B::create(), Path("show.KX3"), kScene, &refused);
    EXPECT_EQ(refused, 0);
    ExpectSceneMetadata(*m);
    EXPECT_EQ(Get(*m, "kInputFader", 0, 0), 100);
    EXPECT_EQ(Get(*m, "kEffect/kEffectType", 0, 10), 62);
    EXPECT_EQ(Get(*m, "kInputOn", 4, 0), 0);
    EXPECT_EQ(Get(*m, "kInputDCA/kDCAAssign/1", 1, 0), 4);
    EXPECT_EQ(Get(*m, "kInputComp/kCompType", 51, 3), 1);
}

TEST_F(KX3BEndToEndTest, KX3BToTQ) {
    // The values TQ refuses: the EQ band frequencies (four bands) that the
    // KX3B initial data leaves at 0, below TQ's lowest frequency step 4, in
    // the current memory and in scene 1, on 64 inputs, 24 mixes (mixes 17-24
    // once more under their "/17-24" name), 8 matrices and 3 stereo outputs:
    // (64 + 24 + 8 + 8 + 3) x 4 x 2.
    ExpectDone(Convert(Path("show.KX3"), {Path("out.TQF")}), 856);
    int refused = -1;
    Model tq = ReadBack(TQ::create(), Path("out.TQF"), kScene, &refused);
    EXPECT_EQ(refused, 0);
    ExpectSceneMetadata(*tq);
    EXPECT_EQ(Get(*tq, "kInputFader", 0, 0), 100);
    EXPECT_EQ(Get(*tq, "kInputOn", 4, 0), 0);
    EXPECT_EQ(Get(*tq, "kInputDCA/kDCAAssign/3", 1, 2), 1);
    EXPECT_EQ(Get(*tq, "kInputDCA/kDCAAssign/1", 1, 0), 0);
    EXPECT_EQ(Get(*tq, "kInputDynamics2/kDynaType", 50, 1), 5);
    EXPECT_EQ(Get(*tq, "kInputDynamics2/kDynaType", 51, 1), 0);
    EXPECT_EQ(Get(*tq, "kMixBusType/kBusType", 1, 0), 1);
    EXPECT_EQ(Get(*tq, "kEffect/kEffectType", 0, 10), 58);
    EXPECT_EQ(Get(*tq, "kEffect/kEffectBypass", 0, 6), 1);
    EXPECT_EQ(Get(*tq, "kEffect/kEffectType", 1, 10), 5);
}

TEST_F(KX3BEndToEndTest, KX3BToJN8S) {
    ExpectDone(Convert(Path("show.KX3"), {Path("out.JN8")}));
    int refused = -1;
    Model jn8s = ReadBack(JN8S::create(), Path("out.JN8"), kScene, &refused);
    EXPECT_EQ(refused, 0);
    ExpectSceneMetadata(*jn8s);
    EXPECT_EQ(Get(*jn8s, "kInputFader", 0, 0), 100);
    EXPECT_EQ(Get(*jn8s, "kInputOn", 4, 0), 0);
    EXPECT_EQ(Get(*jn8s, "kInputDCA/kDCAAssign/3", 1, 2), 1);
    // With the FX RTN option missing (counted as set) only the "/1-48" form
    // of the input dynamics converts, as a copy.
    EXPECT_EQ(Get(*jn8s, "kInputDynamics2/kDynaType", 2, 1), 3);
    EXPECT_EQ(Get(*jn8s, "kMixBusType/kBusType", 1, 0), 1);
    EXPECT_EQ(Get(*jn8s, "kEffect/kEffectType", 0, 10), 58);
    EXPECT_EQ(Get(*jn8s, "kEffect/kEffectBypass", 0, 6), 1);
    EXPECT_EQ(Get(*jn8s, "kEffect/kEffectType", 1, 10), 5);
}

TEST_F(KX3BEndToEndTest, JN8SToKX3B) {
    WriteFile(Path("show.JN8"), JN8SShow());
    ExpectDone(Convert(Path("show.JN8"), {Path("out.KX3")}));
    int refused = -1;
    Model kx3b = ReadBack(KX3B::create(), Path("out.KX3"), kScene, &refused);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(kx3b->GetTitle(kScene).substr(0, 8), "Sentinel");
    EXPECT_EQ(Get(*kx3b, "kInputFader", 0, 0), 100);
    EXPECT_EQ(Get(*kx3b, "kInputOn", 4, 0), 0);
}

TEST_F(KX3BEndToEndTest, ANewerKX3BFileIsRefusedAndNothingIsWritten) {
    std::vector<uint8_t> show = ReadFile(Path("show.KX3"));
    ASSERT_GT(show.size(), 10u);
    // The root header's version, after the chunk header and the kind and class bytes.
    ASSERT_EQ(show[8], 0x02);
    show[9] = 0x01;
    WriteFile(Path("newer.KX3"), show);
    const DriverResult r = RunDriver({"--source", Path("newer.KX3"), "--target", Path("never.TQF")});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("Start returned false"), std::string::npos) << r.output;
    EXPECT_FALSE(QFile::exists(Path("never.TQF")));
}

}  // namespace

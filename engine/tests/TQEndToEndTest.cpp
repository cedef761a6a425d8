// Conversions from TQ end to end: a TQ show with sentinel values, written
// by the TQ model's own encoder, goes through convert_driver; the written
// JN8S and DV5 files are read back with their models' decoders and every
// sentinel is checked where the converters from TQ put it. Then the round
// trips JN8S -> TQ -> JN8S and DV5 -> TQ -> DV5 keep what both ways carry.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

#include "DV5.h"
#include "JN8S.h"
#include "KX3B.h"
#include "ModelFiles.h"
#include "TQ.h"
#include "TQShowIO.h"
#include "support/EndToEnd.h"
#include "support/KnownFaults.h"
#include "utilities/Utilities.h"

namespace {

using namespace testing_support;
using Model = ModelPtr;

constexpr int kScene = 1;
const DateTime kWhen{26, 4, 2, 9, 41, 7};
constexpr char kMatrixOption[] = "Convert between TQ Mix17-24 and JN8S Matrix1-8";

// From TQ the target refuses no value.
void ExpectConverted(const QString& source, const QString& target, const QStringList& options = {}) {
    ExpectDone(Convert(source, {target}, options));
}

// Into TQ (the round trips' first leg), TQ refuses only the EQ band
// frequencies that the source's initial data leaves at 0, below TQ's lowest
// frequency step (the end-to-end tests of the source models say which).
void ExpectConvertedToTQ(const QString& source, const QString& target, int refused, const QStringList& options = {}) {
    ExpectDone(Convert(source, {target}, options), refused);
}

void SetSceneMetadata(IMixer& m) {
    m.SetTitle("From TQ", kScene);
    m.SetComment("TQ sentinel comment", kScene);
    m.SetDateTime(kWhen, kScene);
    m.SetProtect(true, kScene);
}

void ExpectSceneMetadata(IMixer& m) {
    EXPECT_EQ(m.GetTitle(kScene).substr(0, 7), "From TQ");
    // KX3B keeps a comment padded with spaces.
    std::string comment = m.GetComment(kScene);
    comment.erase(comment.find_last_not_of(' ') + 1);
    EXPECT_EQ(comment, "TQ sentinel comment");
    EXPECT_TRUE(m.GetProtect(kScene));
    EXPECT_EQ(m.GetDateTime(kScene), kWhen);
}

// Scene 1 of a TQ show. Racks 5-8 (indexes 4-7), TQ's second effect set,
// are the ones that go to the four JN8S racks.
std::vector<uint8_t> TQSentinelShow(int rack5Type) {
    Model m(TQ::create());
    Set(*m, "kInputFader", 0, 700);
    Set(*m, "kInputEQ", 1, 4, 20);
    Set(*m, "kMatrixFader", 0, 640);
    Set(*m, "kMixFader", 16, 650);                            // mix 17
    Set(*m, "kInputDigitalGain/kDigiGain", 3, 40);
    Set(*m, "kInputDynamics1/kDynaKeyIn", 2, 3);              // no JN8S key-in 3
    Set(*m, "kInputDynamics1/kDynaKeyIn", 5, 1);
    Set(*m, "kStageBoxPort/kStageBoxGain3", 1, 44);           // box 2, port 3
    Set(*m, "kEffect/kEffectType2", 4, rack5Type);
    Set(*m, "kEffect/kTitle2", 4, 0x52657665);                // "Reve"
    Set(*m, "kEffect/kEffectParam/2nd/3/0", 5, 7);           // rack 6 keeps its default type 3
    Set(*m, "kEffect/kEffectType2", 6, 49);
    Set(*m, "kEffect/kEffectParam/2nd/4/0", 6, 60);
    Set(*m, "kEffect/kEffectParam/2nd/7/0", 6, 720);
    Set(*m, "kEffect/kEffectType", 0, 9);                     // rack 1: first set, stays on TQ
    m->StoreCurrentSceneMemory(kScene);
    SetSceneMetadata(*m);
    m->ResetMixerMemory(nullptr);
    return tq::testing::EncodeShow(*m);
}

// What the TQ to JN8S rules put where, read back from a JN8S-shaped model.
void ExpectJN8SSentinels(IMixer& m) {
    ExpectSceneMetadata(m);
    EXPECT_EQ(Get(m, "kInputFader", 0), 700);
    EXPECT_EQ(Get(m, "kInputEQ", 1, 4), 20);
    EXPECT_EQ(Get(m, "kInputAttenuator", 3), 40);
    EXPECT_NE(Get(m, "kInputDynamics1/kDynaKeyIn", 2), 3);
    EXPECT_EQ(Get(m, "kInputDynamics1/kDynaKeyIn", 5), 1);
    EXPECT_EQ(Get(m, "kInputHA/kHAGain/3", 10), 44);           // every eighth input: box 2
    EXPECT_EQ(Get(m, "kEffect/kEffectType", 1), 3);             // rack 6's default type
    EXPECT_EQ(Get(m, "kEffect/kEffectParam3/0", 1), 7);
    EXPECT_EQ(Get(m, "kEffect/kEffectType", 2), 49);
    EXPECT_EQ(Get(m, "kEffect/kEffectParam1/0", 2), 900);     // type 49: TQ parameter 4 + 840
    EXPECT_NE(Get(m, "kEffect/kEffectType", 0), 9);           // the first set stays on TQ
}

class TQEndToEndTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

TEST_F(TQEndToEndTest, TQToJN8S) {
    WriteFile(Path("show.TQF"), TQSentinelShow(5));
    ExpectConverted(Path("show.TQF"), Path("out.JN8"));
    Model jn8s = ReadBack(JN8S::create(), Path("out.JN8"), kScene);
    ExpectJN8SSentinels(*jn8s);
    EXPECT_EQ(Get(*jn8s, "kEffect/kEffectType", 0), 5);
    EXPECT_EQ(Get(*jn8s, "kEffect/kTitle", 0), 0x52657665);
    EXPECT_EQ(Get(*jn8s, "kMatrixFader", 0), 640);             // matrices stay matrices

    // With the matrix option TQ mixes 17-24 become the JN8S matrices.
    ExpectConverted(Path("show.TQF"), Path("matrix.JN8"), {QString(kMatrixOption) + "=1"});
    Model withMatrix = ReadBack(JN8S::create(), Path("matrix.JN8"), kScene);
    EXPECT_EQ(Get(*withMatrix, "kMatrixFader", 0), 650);
    EXPECT_EQ(Get(*withMatrix, "kInputFader", 0), 700);
}

TEST_F(TQEndToEndTest, TQToDV5) {
    // (Effect types 52-57, which DV5 lacks, the TQ memory does not take on
    // these racks; the factory tests cover how they would arrive.)
    WriteFile(Path("show.TQF"), TQSentinelShow(5));
    ExpectConverted(Path("show.TQF"), Path("out.D5A"), {QString(kMatrixOption) + "=1"});
    Model dv5 = ReadBack(DV5::create(), Path("out.D5A"), kScene);
    ExpectJN8SSentinels(*dv5);
    EXPECT_EQ(Get(*dv5, "kEffect/kEffectType", 0), 5);
    EXPECT_EQ(Get(*dv5, "kEffect/kTitle", 0), 0x52657665);
    EXPECT_EQ(Get(*dv5, "kMatrixFader", 0), 640);              // the pair has no matrix option
}

// A JN8S show with the values both ways carry.
std::vector<uint8_t> JN8SSentinelShow(IMixer* model) {
    Model m(model);
    Set(*m, "kInputFader", 0, 700);
    Set(*m, "kInputEQ", 1, 4, 20);
    Set(*m, "kInputAttenuator", 3, 40);
    Set(*m, "kInputDynamics1/kDynaKeyIn", 5, 1);
    Set(*m, "kInputHA/kHAGain/3", 10, 44);
    Set(*m, "kMatrixFader", 0, 650);
    Set(*m, "kEffect/kEffectType", 0, 5);
    Set(*m, "kEffect/kEffectParam3/0", 1, 7);                 // type 0: 0-9
    Set(*m, "kEffect/kEffectType", 2, 49);
    Set(*m, "kEffect/kEffectParam1/0", 2, 900);
    Set(*m, "kEffect/kEffectParam4/0", 2, 77);                 // type 49: to TQ 15 and back
    m->StoreCurrentSceneMemory(kScene);
    SetSceneMetadata(*m);
    m->ResetMixerMemory(nullptr);
    return model_files::Encode(*m);
}

void ExpectRoundTrip(IMixer& m, bool matrix) {
    ExpectSceneMetadata(m);
    EXPECT_EQ(Get(m, "kInputFader", 0), 700);
    EXPECT_EQ(Get(m, "kInputEQ", 1, 4), 20);
    EXPECT_EQ(Get(m, "kInputAttenuator", 3), 40);
    EXPECT_EQ(Get(m, "kInputDynamics1/kDynaKeyIn", 5), 1);
    EXPECT_EQ(Get(m, "kInputHA/kHAGain/3", 10), 44);
    if (known_faults::TQInitialRacksUnmounted()) {
        known_faults::Report("the effects of racks 5 to 8 through TQ and back (TQ racks unmounted)");
    } else {
        EXPECT_EQ(Get(m, "kEffect/kEffectType", 0), 5);
        EXPECT_EQ(Get(m, "kEffect/kEffectParam3/0", 1), 7);
        EXPECT_EQ(Get(m, "kEffect/kEffectType", 2), 49);
        EXPECT_EQ(Get(m, "kEffect/kEffectParam1/0", 2), 900);
        EXPECT_EQ(Get(m, "kEffect/kEffectParam4/0", 2), 77);
    }
    if (matrix)
        EXPECT_EQ(Get(m, "kMatrixFader", 0), 650);
}

TEST_F(TQEndToEndTest, JN8SToTQToJN8SKeepsWhatBothWaysCarry) {
    WriteFile(Path("show.JN8"), JN8SSentinelShow(JN8S::create()));
    ExpectConvertedToTQ(Path("show.JN8"), Path("mid.TQF"), 0, {"Convert between JN8S Matrix1-8 and TQ Mix17-24=1"});
    ExpectConverted(Path("mid.TQF"), Path("back.JN8"), {QString(kMatrixOption) + "=1"});
    Model back = ReadBack(JN8S::create(), Path("back.JN8"), kScene);
    ExpectRoundTrip(*back, true);
}

TEST_F(TQEndToEndTest, DV5ToTQToDV5KeepsWhatBothWaysCarry) {
    WriteFile(Path("show.D5A"), JN8SSentinelShow(DV5::create()));
    ExpectConvertedToTQ(Path("show.D5A"), Path("mid.TQF"), 0);
    ExpectConverted(Path("mid.TQF"), Path("back.D5A"));
    Model back = ReadBack(DV5::create(), Path("back.D5A"), kScene);
    ExpectRoundTrip(*back, false);
}

// Scene 1 of a TQ show with what the TQ to KX3B rules undo. (Stage-box
// gains are left out: a KX3B file keeps its head-amp gains in neither its
// scenes nor its current data.)
std::vector<uint8_t> TQShowForKX3B() {
    Model m(TQ::create());
    Set(*m, "kInputFader", 0, 700);
    Set(*m, "kInputOn", 4, 0);
    Set(*m, "kInputOn", 5, 1);
    Set(*m, "kInputDCA/kDCAAssign/3", 1, 1);                      // bit 2 of the KX3B word
    Set(*m, "kInputDCA/kDCAAssign/5", 1, 1);                      // bit 4
    Set(*m, "kInputDynamics2/kDynaType", 2, 4);                   // KX3B compressor type 2
    Set(*m, "kInputDynamics2/kDynaThreshold", 2, 30);             // on TQ's grid of 10
    Set(*m, "kInputDynamics2/kDynaType", 3, 3);                   // no KX3B compressor type
    Set(*m, "kInputInsert/kInsertLocation", 6, 2);               // KX3B location 3
    Set(*m, "kMixBusType/kBusType", 1, 1);                        // KX3B mix type 0
    Set(*m, "kInputDigitalGain/kDigiGain", 3, 40);
    Set(*m, "kEffect/kEffectType", 1, 5);
    Set(*m, "kEffect/kEffectType", 2, 18);                        // no KX3B type to come back to
    Set(*m, "kEffect/kEffectType", 3, 49);
    Set(*m, "kEffect/kEffectParam4/0", 3, 60);                    // type 49: KX3B 1/1 - 840
    m->StoreCurrentSceneMemory(kScene);
    SetSceneMetadata(*m);
    m->ResetMixerMemory(nullptr);
    return tq::testing::EncodeShow(*m);
}

TEST_F(TQEndToEndTest, TQToKX3B) {
    WriteFile(Path("show.TQF"), TQShowForKX3B());
    ExpectConverted(Path("show.TQF"), Path("out.KX3"));
    Model kx3b = ReadBack(KX3B::create(), Path("out.KX3"), kScene);
    ExpectSceneMetadata(*kx3b);
    EXPECT_EQ(Get(*kx3b, "kInputFader", 0), 700);
    EXPECT_EQ(Get(*kx3b, "kInputOn", 4), 0);
    EXPECT_EQ(Get(*kx3b, "kInputOn", 5), 1);
    EXPECT_EQ(Get(*kx3b, "kInputDCA/kDCAAssign/1", 1), 0x14);
    EXPECT_EQ(Get(*kx3b, "kInputComp/kCompType", 2), 2);
    EXPECT_EQ(Get(*kx3b, "kInputComp/kCompThreshold", 2), 30);
    Model fresh(KX3B::create());
    EXPECT_EQ(Get(*kx3b, "kInputComp/kCompType", 3), Get(*fresh, "kInputComp/kCompType", 3));
    EXPECT_EQ(Get(*kx3b, "kInputInsert/kInsertLocation", 6), 3);
    EXPECT_EQ(Get(*kx3b, "kMixType/kMixTypeFix", 1), 0);
    EXPECT_EQ(Get(*kx3b, "kInputAttenuator", 3), 40);
    EXPECT_EQ(Get(*kx3b, "kEffect/kEffectType", 1), 5);
    EXPECT_NE(Get(*kx3b, "kEffect/kEffectType", 2), 18);
    EXPECT_EQ(Get(*kx3b, "kEffect/kEffectType", 3), 49);
    EXPECT_EQ(Get(*kx3b, "kEffect/kEffectParam1/1", 3), 900);
}

// Scene 1 of a KX3B show with values both ways carry.
std::vector<uint8_t> KX3BSentinelShow() {
    Model m(KX3B::create());
    Set(*m, "kInputFader", 0, 100);
    Set(*m, "kInputOn", 4, 0);
    Set(*m, "kInputDCA/kDCAAssign/1", 1, 0x14);                   // DCAs 3 and 5
    // Channels from 48 on: the KX3B to TQ converter also copies the first 48
    // inputs' compressor values and insert locations raw under their "/1-48"
    // names.
    Set(*m, "kInputComp/kCompType", 50, 3);                       // TQ 5 and back
    Set(*m, "kInputComp/kCompThreshold", 50, 30);                 // on TQ's grid of 10
    Set(*m, "kMixType/kMixTypeFix", 1, 0);
    Set(*m, "kInputInsert/kInsertLocation", 56, 3);
    Set(*m, "kEffect/kEffectType", 1, 5);
    Set(*m, "kEffect/kEffectParam3/0", 1, 6);
    m->StoreCurrentSceneMemory(kScene);
    SetSceneMetadata(*m);
    m->ResetMixerMemory(nullptr);
    return model_files::Encode(*m);
}

TEST_F(TQEndToEndTest, KX3BToTQToKX3BKeepsWhatBothWaysCarry) {
    WriteFile(Path("show.KX3"), KX3BSentinelShow());
    ExpectConvertedToTQ(Path("show.KX3"), Path("mid.TQF"), 0);
    ExpectConverted(Path("mid.TQF"), Path("back.KX3"));
    Model back = ReadBack(KX3B::create(), Path("back.KX3"), kScene);
    ExpectSceneMetadata(*back);
    EXPECT_EQ(Get(*back, "kInputFader", 0), 100);
    EXPECT_EQ(Get(*back, "kInputOn", 4), 0);
    EXPECT_EQ(Get(*back, "kInputDCA/kDCAAssign/1", 1), 0x14);
    EXPECT_EQ(Get(*back, "kInputComp/kCompType", 50), 3);
    EXPECT_EQ(Get(*back, "kInputComp/kCompThreshold", 50), 30);
    EXPECT_EQ(Get(*back, "kMixType/kMixTypeFix", 1), 0);
    EXPECT_EQ(Get(*back, "kInputInsert/kInsertLocation", 56), 3);
    EXPECT_EQ(Get(*back, "kEffect/kEffectType", 1), 5);
    EXPECT_EQ(Get(*back, "kEffect/kEffectParam3/0", 1), 6);
}

}  // namespace

// Conversions from TQ end to end: a TQ show with sentinel values, written
// by the TQ model's own encoder, goes through convert_driver; the written
// JN8S and DV5 files are read back with their models' decoders and every
// sentinel is checked where the converters from TQ put it. Then the round
// trips JN8S -> TQ -> JN8S and DV5 -> TQ -> DV5 keep what both ways carry.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "DV5.h"
#include "JN8S.h"
#include "KX3B.h"
#include "ModelFiles.h"
#include "TQ.h"
#include "TQShowIO.h"
#include "support/EndToEnd.h"
#include "mixport/OptionKeys.h"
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
    EXPECT_EQ(Get(m, "kEffect/kEffectType", 0), 5);
    EXPECT_EQ(Get(m, "kEffect/kEffectParam3/0", 1), 7);
    EXPECT_EQ(Get(m, "kEffect/kEffectType", 2), 49);
    EXPECT_EQ(Get(m, "kEffect/kEffectParam1/0", 2), 900);
    EXPECT_EQ(Get(m, "kEffect/kEffectParam4/0", 2), 77);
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

// ---- whole shows: scenes with their names, setup and every library kind ----

constexpr int kKick = 0x4B69636B;  // "Kick"
constexpr int kSnar = 0x536E6172;  // "Snar"

// A value the target holds after conversion, where a fresh target (and a
// fresh TQ memory) holds something else: a value that arrived, not one that
// was there anyway.
// sub: the parameter's sub-index, -1 for the label's first one.
void ExpectArrived(IMixer& target, const char* label, int index, int sub, int sentinel) {
    Model fresh(target.GetMixerId() == "KX3B" ? KX3B::create()
                : target.GetMixerId() == "DV5"  ? DV5::create()
                                                : JN8S::create());
    auto get = [&](IMixer& m) { return sub < 0 ? Get(m, label, index) : Get(m, label, index, sub); };
    EXPECT_NE(get(*fresh), sentinel) << label << " is the target's default";
    EXPECT_EQ(get(target), sentinel) << label << " " << index << "/" << sub;
}

// A library entry as a conversion makes it: values written into the
// current memory, then stored under the other model's kind and titled.
void StoreEntry(IMixer& m, const char* other, int category, int entry, int kind, const char* title) {
    m.StoreCurrentLibraryMemory(other, category, entry, kind);
    m.SetTitle(title, category, entry);
    m.ResetMixerMemory(nullptr);
}

// What a TQ show holds for a target: fader and input name per scene, mute
// safes, an effect of a real type on a rack mounted as an effect, and one
// titled entry of each library kind the pair converts, each with a value
// that neither model holds on its own.
std::vector<uint8_t> TQFullShow(const char* other) {
    const bool kx3b = std::string(other) == "KX3B";
    const int rack = kx3b ? 1 : 4;  // JN8S and DV5 take TQ's second effect set
    Model m(TQ::create());
    for (int scene : {1, 2}) {
        m->ResetMixerMemory(nullptr);
        Set(*m, "kInputFader", 0, scene == 1 ? 700 : 710);
        Set(*m, "kNameInputChannel/kNameShort1", 0, scene == 1 ? kKick : kSnar);
        Set(*m, "kRackMountEffect/kRackMountType", rack, 3);  // an effect is mounted
        if (!kx3b)
            Set(*m, "kRackMountEffect/kRackMountType", 1, 2);  // a two-sided graphic EQ
        Set(*m, "kEffect/kEffectType", rack, 10, scene == 1 ? 5 : 9);
        Set(*m, "kEffect/kEffectBypass", rack, 1);
        m->StoreCurrentSceneMemory(scene);
        m->SetTitle(scene == 1 ? "First" : "Second", scene);
    }
    SetSceneMetadata(*m);
    m->ResetMixerMemory(nullptr);
    m->PreLibraryConversionSetup();
    Set(*m, "kInputFader", 0, 612);
    StoreEntry(*m, other, 53, 2, 0, "Input Ch");
    Set(*m, "kMixFader", 0, 600);
    StoreEntry(*m, other, 61, 3, 0, "Mix Ch");
    Set(*m, "kMatrixFader", 0, 610);
    StoreEntry(*m, other, 61, 4, 1, "Matrix Ch");
    Set(*m, "kStereoFader", 0, 620);
    StoreEntry(*m, other, 61, 5, 2, "Stereo Ch");
    Set(*m, "kInputEQ", 0, 4, 40);
    StoreEntry(*m, other, 49, 45, 0, "Input EQ");
    Set(*m, "kMixEQ", 0, 4, 41);
    StoreEntry(*m, other, 60, 10, 0, "Mix EQ");
    Set(*m, "kMatrixEQ", 0, 4, 42);
    StoreEntry(*m, other, 60, 11, 1, "Matrix EQ");
    Set(*m, "kInputDynamics1/kDynaThreshold", 0, -300);
    StoreEntry(*m, other, 62, 50, 0, "Gate");
    Set(*m, "kInputDynamics2/kDynaType", 0, 4);
    Set(*m, "kInputDynamics2/kDynaThreshold", 0, -290);
    StoreEntry(*m, other, 62, 51, 1, "Comp");
    Set(*m, "kMixDynamics/kDynaThreshold", 0, -280);
    StoreEntry(*m, other, 62, 52, 2, "Mix Dyn");
    Set(*m, "kStereoDynamics/kDynaThreshold", 0, -260);
    StoreEntry(*m, other, 62, 54, 4, "Stereo Dyn");
    Set(*m, "kRackMount/kRackMountType", 0, 2);  // a two-sided graphic EQ
    Set(*m, "kGEQ/kGEQGainL1", 0, 30);
    Set(*m, "kGEQ/kGEQGainR1", 0, -30);
    StoreEntry(*m, other, 54, 6, 0, "Dual GEQ");
    Set(*m, "kRackMount/kRackMountType", 0, 1);  // a one-sided graphic EQ
    Set(*m, "kGEQ/kGEQGainL1", 0, 20);
    StoreEntry(*m, other, 54, 7, 0, "Mono GEQ");
    Set(*m, "kEffect/kEffectType", kx3b ? 0 : 4, 10, 7);
    StoreEntry(*m, other, 52, 60, 0, "Flanger");
    // Setup: mute safes live in the current memory record. The current
    // scene names input 1 "Kick".
    Set(*m, "kMuteSafeInput/kMuteSafeOn", 3, 1);
    Set(*m, "kMuteSafeMix/kMuteSafeOn", 2, 1);
    Set(*m, "kNameInputChannel/kNameShort1", 0, kKick);
    return tq::testing::EncodeShow(*m);
}

// Scenes 1 and 2, with the libraries and the current memory.
DriverResult ConvertBothScenes(const QString& source, const QString& target) {
    return RunDriver({"--source", source, "--target", target, "--from", "1", "--to", "2"});
}

// Recalls a library entry of the target the way a conversion from it would.
int Recall(IMixer& m, int category, int entry, int otherCategory) {
    int result = 0;
    m.ResetMixerMemory(nullptr);
    m.SetCurrentLibraryMemory("TQ", category, entry, otherCategory, &result);
    return result;
}

// The stored record of a library entry (byte 19: its variant).
std::vector<uint8_t> EntryRecord(IMixer& m, int library, int entry) {
    std::vector<uint8_t> record(m.GetLibraryDataSize(library));
    unsigned size = unsigned(record.size());
    EXPECT_TRUE(m.GetLibraryData(library, entry, record.data(), &size)) << library << "/" << entry;
    record.resize(size);
    return record;
}

void ExpectTitle(IMixer& m, int category, int entry, const std::string& title) {
    std::string t = m.GetTitle(category, entry);
    t.erase(t.find_last_not_of(std::string(" \0", 2)) + 1);
    EXPECT_EQ(t, title) << "category " << category << " entry " << entry;
}

// Scenes and setup of the whole show in a JN8S-shaped target.
void ExpectJN8SShape(IMixer& m) {
    m.SetCurrentSceneMemory(1);
    ExpectSceneMetadata(m);
    ExpectArrived(m, "kInputFader", 0, -1, 700);
    ExpectArrived(m, "kNameInputChannel/kNameShort1", 0, -1, kKick);
    ExpectArrived(m, "kEffect/kEffectType", 0, 10, 5);
    ExpectArrived(m, "kEffect/kEffectBypass", 0, 6, 1);
    ExpectArrived(m, "kRackMount/kRackMountType", 1, -1, 2);
    m.SetCurrentSceneMemory(2);
    EXPECT_EQ(m.GetTitle(2).substr(0, 6), "Second");
    ExpectArrived(m, "kInputFader", 0, -1, 710);
    ExpectArrived(m, "kNameInputChannel/kNameShort1", 0, -1, kSnar);
    ExpectArrived(m, "kEffect/kEffectType", 0, 10, 9);
    ExpectArrived(m, "kMuteSafeInput/kMuteSafeOn", 3, -1, 1);
    ExpectArrived(m, "kMuteSafeMix/kMuteSafeOn", 2, -1, 1);

    ExpectTitle(m, 53, 2, "Input Ch");
    EXPECT_EQ(Recall(m, 53, 2, 53), 0);
    ExpectArrived(m, "kInputFader", 0, -1, 612);
    struct Bus {
        int entry, variant;
        const char* title;
        const char* fader;
        int value;
    };
    for (const Bus& b : {Bus{3, 0, "Mix Ch", "kMixFader", 600}, Bus{4, 1, "Matrix Ch", "kMatrixFader", 610},
                         Bus{5, 2, "Stereo Ch", "kStereoFader", 620}}) {
        ExpectTitle(m, 61, b.entry, b.title);
        EXPECT_EQ(Recall(m, 61, b.entry, 61), b.variant) << b.title;
        ExpectArrived(m, b.fader, 0, -1, b.value);
    }
    ExpectTitle(m, 49, 45, "Input EQ");
    Recall(m, 49, 45, 49);
    ExpectArrived(m, "kInputEQ", 0, 4, 40);
    ExpectTitle(m, 60, 10, "Mix EQ");
    Recall(m, 60, 10, 60);
    ExpectArrived(m, "kMixEQ", 0, 4, 41);
    // The matrix EQ entry keeps its kind (the target recalls every output EQ
    // entry as a mix EQ).
    ExpectTitle(m, 60, 11, "Matrix EQ");
    EXPECT_EQ(EntryRecord(m, 6, 11).at(19), 1);
    Recall(m, 60, 11, 60);
    EXPECT_EQ(Get(m, "kMixEQ", 0, 4), 42);
    struct Dyn {
        int entry, variant;
        const char* title;
        const char* threshold;
        int value;
    };
    for (const Dyn& d : {Dyn{50, 0, "Gate", "kInputDynamics1/kDynaThreshold", -300},
                         Dyn{51, 1, "Comp", "kInputDynamics2/kDynaThreshold", -290},
                         Dyn{52, 2, "Mix Dyn", "kMixDynamics/kDynaThreshold", -280},
                         Dyn{54, 4, "Stereo Dyn", "kStereoDynamics/kDynaThreshold", -260}}) {
        ExpectTitle(m, 62, d.entry, d.title);
        EXPECT_EQ(Recall(m, 62, d.entry, 62), d.variant) << d.title;
        ExpectArrived(m, d.threshold, 0, -1, d.value);
    }
    ExpectTitle(m, 54, 6, "Dual GEQ");
    Recall(m, 54, 6, 54);
    ExpectArrived(m, "kGEQ/Type-OnR", 0, -1, 1);
    ExpectArrived(m, "kGEQ/Gain", 0, 9, 30);
    ExpectArrived(m, "kGEQ/Gain", 0, 40, -30);
    ExpectTitle(m, 54, 7, "Mono GEQ");
    Recall(m, 54, 7, 54);
    EXPECT_EQ(Get(m, "kGEQ/Type-OnR", 0, 0), 0);
    ExpectArrived(m, "kGEQ/Gain", 0, 9, 20);
    // The effect entry's type, from the record (byte 29, after the header and
    // the effect mix; the target recalls effects on a rack it cannot mount).
    ExpectTitle(m, 52, 60, "Flanger");
    EXPECT_EQ(EntryRecord(m, 9, 60).at(29), 7);
}

TEST_F(TQEndToEndTest, AWholeTQShowToJN8SAndDV5) {
    for (const char* target : {"whole.JN8", "whole.D5A"}) {
        WriteFile(Path("whole.TQF"), TQFullShow("JN8S"));
        const DriverResult r = ConvertBothScenes(Path("whole.TQF"), Path(target));
        ExpectDone(r);
        Model m = ReadBack(std::string(target) == "whole.JN8" ? JN8S::create() : DV5::create(), Path(target), 1);
        ExpectJN8SShape(*m);
    }
}

TEST_F(TQEndToEndTest, AWholeTQShowToKX3B) {
    WriteFile(Path("whole.TQF"), TQFullShow("KX3B"));
    const DriverResult r = ConvertBothScenes(Path("whole.TQF"), Path("whole.KX3"));
    ExpectDone(r);
    Model m = ReadBack(KX3B::create(), Path("whole.KX3"), 1);
    ExpectSceneMetadata(*m);
    ExpectArrived(*m, "kInputFader", 0, -1, 700);
    ExpectArrived(*m, "kEffect/kEffectType", 1, -1, 5);
    ExpectArrived(*m, "kEffect", 1, 6, 1);  // the bypass
    m->SetCurrentSceneMemory(2);
    ExpectArrived(*m, "kInputFader", 0, -1, 710);
    ExpectArrived(*m, "kEffect/kEffectType", 1, -1, 9);
    // KX3B keeps one set of input names, in its current input patch: the
    // current scene's.
    Model patch(KX3B::create());
    EXPECT_EQ(model_files::Read(*patch, ReadFile(Path("whole.KX3"))), 0);
    ExpectArrived(*patch, "kNameInputChannel/kNameShort", 0, -1, kKick);
    ExpectArrived(*m, "kMuteSafeInput/kMuteSafeOn", 3, -1, 1);
    ExpectArrived(*m, "kMuteSafeMix/kMuteSafeOn", 2, -1, 1);

    ExpectTitle(*m, 53, 2, "Input Ch");
    Recall(*m, 53, 2, 53);
    ExpectArrived(*m, "kInputFader", 0, -1, 612);
    ExpectTitle(*m, 61, 3, "Mix Ch");
    Recall(*m, 61, 3, 61);
    ExpectArrived(*m, "kMixFader", 0, -1, 600);
    ExpectTitle(*m, 61, 4, "Matrix Ch");
    Recall(*m, 61, 4, 61);
    ExpectArrived(*m, "kMatrixFader", 0, -1, 610);
    ExpectTitle(*m, 49, 45, "Input EQ");
    Recall(*m, 49, 45, 49);
    ExpectArrived(*m, "kInputEQ", 0, 4, 40);
    ExpectTitle(*m, 60, 10, "Mix EQ");
    Recall(*m, 60, 10, 60);
    ExpectArrived(*m, "kMixEQ", 0, 4, 41);
    ExpectTitle(*m, 52, 60, "Flanger");
    Recall(*m, 52, 60, 52);
    ExpectArrived(*m, "kEffect/kEffectType", 0, -1, 7);
    // Dynamics entries go to the KX3B compressor library; the gate entry,
    // no compressor, is left out and named.
    ExpectTitle(*m, 51, 52, "Mix Dyn");
    Recall(*m, 51, 52, 51);
    ExpectArrived(*m, "kMixComp/kCompThreshold", 0, -1, -280);
    ExpectTitle(*m, 51, 54, "Stereo Dyn");
    EXPECT_FALSE(m->LibraryHasValidData(8, 50));
}

TEST_F(TQEndToEndTest, AFreshTQMemoryConvertsToEveryModelWithoutARefusal) {
    Model m(TQ::create());
    m->StoreCurrentSceneMemory(1);
    m->SetTitle("Fresh", 1);
    WriteFile(Path("fresh.TQF"), tq::testing::EncodeShow(*m));
    for (const char* target : {"fresh.JN8", "fresh.D5A", "fresh.KX3"})
        ExpectDone(Convert(Path("fresh.TQF"), {Path(target)}));
}

// Into TQ: an effect on a rack mounted as an effect keeps its type and
// bypass, and the mute safes reach the TQ file's current memory record.
TEST_F(TQEndToEndTest, EffectsAndMuteSafesArriveInTQ) {
    struct Source {
        const char* file;
        IMixer* (*create)();
        int rack;        // the source's effect rack
        int mountIndex;  // its mount type's index, -1: none
        int tqRack;
        int refused;     // the source's EQ band frequencies of 0 (its own initial data)
    };
    const Source sources[] = {{"fx.JN8", &JN8S::create, 0, 4, 4, 0},
                              {"fx.D5A", &DV5::create, 0, 4, 4, 0},
                              {"fx.KX3", &KX3B::create, 1, -1, 1, 0}};
    for (const Source& s : sources) {
        Model m(s.create());
        if (s.mountIndex >= 0)
            Set(*m, "kRackMount/kRackMountType", s.mountIndex, 3);
        Set(*m, "kEffect/kEffectType", s.rack, 5);
        Set(*m, "kEffect", s.rack, 6, 1);  // the bypass
        Set(*m, "kMuteSafeInput/kMuteSafeOn", 3, 1);
        Set(*m, "kMuteSafeMatrix/kMuteSafeOn", 1, 1);
        m->StoreCurrentSceneMemory(kScene);
        SetSceneMetadata(*m);
        WriteFile(Path(s.file), model_files::Encode(*m));
        ExpectConvertedToTQ(Path(s.file), Path("fx.TQF"), s.refused);
        Model tq = ReadBack(TQ::create(), Path("fx.TQF"), kScene);
        Model fresh(TQ::create());
        EXPECT_NE(Get(*fresh, "kEffect/kEffectType", s.tqRack), 5);
        EXPECT_EQ(Get(*tq, "kEffect/kEffectType", s.tqRack), 5) << s.file;
        EXPECT_EQ(Get(*tq, "kEffect/kEffectBypass", s.tqRack), 1) << s.file;
        EXPECT_EQ(Get(*tq, "kMuteSafeInput/kMuteSafeOn", 3), 1) << s.file;
        EXPECT_EQ(Get(*tq, "kMuteSafeMatrix/kMuteSafeOn", 1), 1) << s.file;
        EXPECT_EQ(Get(*fresh, "kMuteSafeInput/kMuteSafeOn", 3), 0);
    }
}

// KX3B's effects go to TQ racks 1-4, which a fresh TQ memory mounts with
// graphic EQs: the conversion mounts them as effects before their values
// arrive, so the effects are there (and not reset by the mount) on TQ.
TEST_F(TQEndToEndTest, KX3BEffectsArriveOnTQRacksMountedAsEffects) {
    struct Effect {
        int type;
        int param3;  // kEffect/kEffectParam3/0
    };
    const Effect effects[4] = {{5, 7}, {11, 3}, {2, 9}, {30, 4}};
    Model fresh(TQ::create());
    Model m(KX3B::create());
    for (int rack = 0; rack < 4; ++rack) {
        ASSERT_NE(Get(*fresh, "kRackMountEffect/kRackMountType", rack), 3) << rack;
        ASSERT_NE(Get(*fresh, "kEffect/kEffectType", rack, 10), effects[rack].type) << rack;
        Set(*m, "kEffect/kEffectType", rack, 10, effects[rack].type);
        Set(*m, "kEffect", rack, 6, 1);  // the bypass
        Set(*m, "kEffect/kEffectParam3/0", rack, 13, effects[rack].param3);
    }
    m->StoreCurrentSceneMemory(kScene);
    SetSceneMetadata(*m);
    WriteFile(Path("fx.KX3"), model_files::Encode(*m));
    ExpectConvertedToTQ(Path("fx.KX3"), Path("fx.TQF"), 0);
    Model tq = ReadBack(TQ::create(), Path("fx.TQF"), kScene);
    for (int rack = 0; rack < 4; ++rack) {
        EXPECT_EQ(Get(*tq, "kRackMountEffect/kRackMountType", rack), 3) << "rack " << rack + 1;
        EXPECT_EQ(Get(*tq, "kEffect/kEffectType", rack, 10), effects[rack].type) << "rack " << rack + 1;
        EXPECT_EQ(Get(*tq, "kEffect/kEffectBypass", rack, 6), 1) << "rack " << rack + 1;
        EXPECT_EQ(Get(*tq, "kEffect/kEffectParam3/0", rack, 13), effects[rack].param3) << "rack " << rack + 1;
    }
}

// Graphic EQ entries of both kinds arrive in TQ's graphic EQ library: a
// two-sided one with the gains of both sides, a one-sided one without a
// refused right-side switch (it has no right side).
TEST_F(TQEndToEndTest, GraphicEQEntriesOfBothKindsArriveInTQ) {
    Model m(JN8S::create());
    m->ResetMixerMemory(nullptr);
    Set(*m, "kRackMount/kRackMountType", 0, 2);
    Set(*m, "kGEQ/Type-OnR", 0, 0, 1);  // two-sided
    Set(*m, "kGEQ/Gain", 0, 12, 30);    // left band 4
    Set(*m, "kGEQ/Gain", 0, 43, -20);   // right band 4
    m->StoreCurrentLibraryMemory("TQ", 54, 8, 0);
    m->SetTitle("Both sides", 54, 8);
    m->ResetMixerMemory(nullptr);
    ASSERT_EQ(Get(*m, "kGEQ/Type-OnR", 0, 0), 0);  // one-sided
    Set(*m, "kGEQ/Gain", 0, 12, 25);
    m->StoreCurrentLibraryMemory("TQ", 54, 9, 0);
    m->SetTitle("Left only", 54, 9);
    m->ResetMixerMemory(nullptr);
    m->StoreCurrentSceneMemory(kScene);
    WriteFile(Path("geq.JN8"), model_files::Encode(*m));
    ExpectConvertedToTQ(Path("geq.JN8"), Path("geq.TQF"), 0);
    Model tq = ReadBack(TQ::create(), Path("geq.TQF"), kScene);
    ExpectTitle(*tq, 54, 8, "Both sides");
    EXPECT_EQ(EntryRecord(*tq, 8, 8).at(19), 1) << "a two-sided entry";
    EXPECT_EQ(Recall(*tq, 54, 8, 54), 0);
    EXPECT_EQ(Get(*tq, "kGEQ/Type-OnR", 0, 0), 1);
    EXPECT_EQ(Get(*tq, "kGEQ/Gain", 0, 12), 30);
    EXPECT_EQ(Get(*tq, "kGEQ/Gain", 0, 43), -20);
    ExpectTitle(*tq, 54, 9, "Left only");
    EXPECT_EQ(EntryRecord(*tq, 8, 9).at(19), 0) << "a one-sided entry";
    EXPECT_EQ(Recall(*tq, 54, 9, 54), 0);
    EXPECT_EQ(Get(*tq, "kGEQ/Type-OnR", 0, 0), 0);
    EXPECT_EQ(Get(*tq, "kGEQ/Gain", 0, 12), 25);
}

// Nothing of a conversion into or out of TQ reaches standard error unless a
// trace is asked for: the console software's lines go to the trace only.
TEST_F(TQEndToEndTest, AConversionWritesNothingToStandardError) {
    WriteFile(Path("quiet.TQF"), TQFullShow("JN8S"));
    WriteFile(Path("quiet.JN8"), JN8SSentinelShow(JN8S::create()));
    struct Run {
        const char* source;
        const char* target;
    };
    for (const Run& run : {Run{"quiet.TQF", "out.JN8"}, Run{"quiet.JN8", "out.TQF"}}) {
        QProcess driver;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("MIXPORT_TRACE"));
        driver.setProcessEnvironment(environment);
        driver.start(QStringLiteral(CONVERT_DRIVER), {"--source", Path(run.source), "--target", Path(run.target),
                                                      "--from", "1", "--to", "2"});
        ASSERT_TRUE(driver.waitForFinished(-1)) << run.source;
        EXPECT_EQ(driver.exitCode(), 0) << run.source;
        EXPECT_EQ(driver.readAllStandardError().toStdString(), "") << run.source;
    }
}

// ---- the eight-band EQ library ----

// The eight-band EQ values both models name, with the KX3B name of each
// (KX3B keeps them in its mix EQ, which its output EQ library stores), and a
// value neither model holds on its own.
struct PeqValue {
    const char* tq;
    const char* kx3b;
    int value;
};
constexpr PeqValue kPeqValues[] = {
    {"kPEQ/kPEQOn", "kPEQ/kEQOn", 1},           {"kPEQ/kPEQBypass1", "kPEQ/kEQ1Bypass", 1},
    {"kPEQ/kPEQQ1", "kPEQ/kEQ1Q", 21},          {"kPEQ/kPEQFreq1", "kPEQ/kEQ1F", 101},
    {"kPEQ/kPEQGain1", "kPEQ/kEQ1G", 61},       {"kPEQ/kPEQQ4", "kPEQ/kEQ4Q", 24},
    {"kPEQ/kPEQGain5", "kPEQ/kEQ5G", 65},       {"kPEQ/kPEQBypass6", "kPEQ/kEQ6Bypass", 1},
    {"kPEQ/kPEQFreq7", "kPEQ/kEQ7F", 107},      {"kPEQ/kPEQQ8", "kPEQ/kEQ8Q", 28},
    {"kPEQ/kPEQFreq8", "kPEQ/kEQ8F", 108},      {"kPEQ/kPEQGain8", "kPEQ/kEQ8G", 68},
};

int SubOf(IMixer& m, const char* label) {
    int first = 0, last = 0, firstSub = -1, lastSub = -1;
    m.LookupParameterRanges(label, first, last, firstSub, lastSub);
    return firstSub;
}

// A KX3B output EQ entry becomes a TQ eight-band EQ entry, and back.
TEST_F(TQEndToEndTest, EightBandEQLibraryEntriesBetweenKX3BAndTQ) {
    Model fromKX3B(KX3B::create());
    Model freshKX3B(KX3B::create());
    Model freshTQ(TQ::create());
    for (const PeqValue& v : kPeqValues) {
        ASSERT_NE(Get(*freshKX3B, v.kx3b, 0), v.value) << v.kx3b;
        ASSERT_NE(Get(*freshTQ, v.tq, 0), v.value) << v.tq;
        Set(*fromKX3B, v.kx3b, 0, v.value);
    }
    fromKX3B->StoreCurrentLibraryMemory("TQ", 60, 10, 0);
    fromKX3B->SetTitle("Eight bands", 60, 10);
    fromKX3B->ResetMixerMemory(nullptr);
    fromKX3B->StoreCurrentSceneMemory(kScene);
    WriteFile(Path("peq.KX3"), model_files::Encode(*fromKX3B));
    ExpectDone(Convert(Path("peq.KX3"), {Path("peq.TQF")}, {QString(OptionKeys::To8BandPEQLibrary) + "=1"}));
    Model tq = ReadBack(TQ::create(), Path("peq.TQF"), kScene);
    EXPECT_EQ(tq->GetTitle(63, 10), "Eight bands");
    int result = -1;
    tq->ResetMixerMemory(nullptr);
    tq->SetCurrentLibraryMemory("KX3B", 63, 10, 60, &result);
    EXPECT_EQ(result, 0);
    for (const PeqValue& v : kPeqValues)
        EXPECT_EQ(Get(*tq, v.tq, 0, SubOf(*tq, v.tq)), v.value) << v.tq << " in TQ";

    // The TQ file's entry, into KX3B's output EQ library.
    ExpectDone(Convert(Path("peq.TQF"), {Path("back.KX3")}, {QString(OptionKeys::From8BandPEQLibrary) + "=1"}));
    Model back = ReadBack(KX3B::create(), Path("back.KX3"), kScene);
    ExpectTitle(*back, 60, 10, "Eight bands");
    back->ResetMixerMemory(nullptr);
    back->SetCurrentLibraryMemory("TQ", 60, 10, 60, &result);
    for (const PeqValue& v : kPeqValues)
        EXPECT_EQ(Get(*back, v.kx3b, 0), v.value) << v.kx3b << " back in KX3B";
}

}  // namespace

// KX3B conversions end to end: a KX3B show with sentinel values, written by
// the KX3B model's own encoder, goes through convert_driver to TQ and JN8S;
// the written files are read back with the target models' decoders and every
// sentinel is checked where the KX3B factories put it. A JN8S show goes the
// other way through the JN8S model's factory.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "JN8S.h"
#include "KX3B.h"
#include "KX3BModel.h"
#include "ModelFiles.h"
#include "mixport/OptionKeys.h"
#include "TQ.h"
#include "support/EndToEnd.h"
#include "utilities/Utilities.h"

namespace {

using namespace testing_support;
using Model = ModelPtr;

constexpr int kScene = 1;
constexpr int kRefusedByJN8SWithoutTheMatrixOption = 4;
const DateTime kWhen{26, 3, 14, 20, 15, 9};
constexpr int kKick = 0x4B49434B;  // "KICK", first character in the high byte
// Output names: a mix, a stereo output and a matrix. By default the KX3B
// mixes 17-24 and the JN8S matrices take each other's place, so a matrix
// name keeps its place only without that option.
struct OutputName {
    const char* kx3b;  // the KX3B name; the JN8S one adds "1"
    int channel;
    int value;
};
const OutputName kOutputNames[] = {{"kNameMixModule/kNameShort", 5, 0x4D495835},         // "MIX5"
                                   {"kNameStereoOutModule/kNameShort", 1, 0x53544552}};  // "STER"
const OutputName kMatrixName{"kNameMatrixModule/kNameShort", 2, 0x4D545832};             // "MTX2"

std::string Named(const OutputName& n, const char* suffix) { return std::string(n.kx3b) + suffix; }
void SetOutputNames(IMixer& m, const char* suffix) {
    for (const OutputName& n : kOutputNames)
        Set(m, Named(n, suffix).c_str(), n.channel, 0, n.value);
    Set(m, Named(kMatrixName, suffix).c_str(), kMatrixName.channel, 0, kMatrixName.value);
}
void ExpectOutputNames(IMixer& m, const char* suffix, bool matrix) {
    for (const OutputName& n : kOutputNames)
        EXPECT_EQ(Get(m, Named(n, suffix).c_str(), n.channel, 0), n.value) << n.kx3b;
    if (matrix)
        EXPECT_EQ(Get(m, Named(kMatrixName, suffix).c_str(), kMatrixName.channel, 0), kMatrixName.value);
}

struct DestroyEncoder {
    void operator()(IDataEncoder* e) const { e->Destroy(); }
};

// The show as a KX3B file holds it: the stored entries and, as the engine
// writes them, the current copies of the scene and of the libraries a scene
// links (the input patch copy carries the channel names).
std::vector<uint8_t> EncodeWithCurrentCopies(IMixer& m) {
    std::unique_ptr<IDataEncoder, DestroyEncoder> encoder(m.CreateEncoder());
    encoder->Start();
    std::vector<uint8_t> setup(m.GetCollectionDataSize());
    unsigned size = static_cast<unsigned>(setup.size());
    if (m.GetCollectionData(0, setup.data(), &size))
        encoder->AddCollectionData(0, 0, setup.data(), static_cast<int>(size));
    for (int library : m.GetLibrariesToSave()) {
        std::vector<uint8_t> buffer(m.GetLibraryDataSize(library));
        for (int entry = m.GetLibraryMin(library); entry <= m.GetLibraryMax(library); ++entry) {
            size = static_cast<unsigned>(buffer.size());
            if (m.LibraryHasValidData(library, entry) && !m.LibraryIsReadOnly(library, entry) &&
                m.GetLibraryData(library, entry, buffer.data(), &size))
                encoder->AddLibraryData(library, entry, buffer.data(), static_cast<int>(size));
        }
        size = static_cast<unsigned>(buffer.size());
        const bool linked = library == 0 || library == 1 || library == 2 || library == 11;
        if (linked && m.GetCurrentData(library, CurrentCopyEntry, buffer.data(), &size))
            encoder->AddLibraryData(library, 0xFFFE, buffer.data(), static_cast<int>(size));
    }
    int length = 0;
    auto* bytes = static_cast<const uint8_t*>(encoder->Finish(&length));
    return std::vector<uint8_t>(bytes, bytes + length);
}

// Scene 1 of a KX3B show.
std::vector<uint8_t> KX3BShow() {
    Model m(KX3B::create());
    Set(*m, "kInputFader", 0, 0, 100);
    Set(*m, "kInputOn", 4, 0, 0);
    Set(*m, "kInputDCA/kDCAAssign/1", 1, 0, 0x04);  // DCA 3 only
    // Compressor types 0, 2 and 3 become dynamics types 2, 4 and 5, type 1
    // is not converted; channels 0 to 47 also go under their "/1-48" names,
    // which take the same conversion into TQ (and copy into JN8S).
    Set(*m, "kInputComp/kCompType", 2, 3, 3);
    Set(*m, "kInputComp/kCompType", 6, 3, 2);
    Set(*m, "kInputComp/kCompType", 7, 3, 1);
    // Insert locations 2 and 3 become TQ locations 1 and 2.
    Set(*m, "kInputInsert/kInsertLocation", 5, 1, 3);
    Set(*m, "kInputComp/kCompType", 50, 3, 3);
    Set(*m, "kInputComp/kCompType", 51, 3, 1);
    Set(*m, "kMixType/kMixTypeFix", 1, 0, 0);       // becomes bus type 1
    Set(*m, "kEffect/kEffectType", 0, 10, 62);      // becomes 58, bypassed, fixed title
    Set(*m, "kEffect/kEffectType", 1, 10, 5);       // copied
    // Channel names live with the input patch, which a scene links; output
    // names with the setup memory.
    Set(*m, "kNameInputChannel/kNameShort", 3, 0, kKick);
    SetOutputNames(*m, "");
    // The console's pair rules: pairing mix 2 pairs mix 3, and the fader
    // written on mix 2 is followed by mix 3.
    Set(*m, "kMixPair", 2, 0, 1);
    Set(*m, "kMixFader", 2, 0, 700);
    // A reverb's second parameter reaches 83 at most: 200 is kept as 83.
    Set(*m, "kEffect/kEffectType", 2, 10, 2);
    Set(*m, "kEffect/kEffectParam2/0", 2, 12, 200);
    m->StoreCurrentSceneMemory(kScene);
    m->SetTitle("Sentinel", kScene);
    m->SetComment("Sentinel comment", kScene);
    m->SetDateTime(kWhen, kScene);
    m->SetProtect(true, kScene);
    return EncodeWithCurrentCopies(*m);
}

std::vector<uint8_t> JN8SShow() {
    Model m(JN8S::create());
    Set(*m, "kInputFader", 0, 0, 100);
    Set(*m, "kInputOn", 4, 0, 0);
    // A balance on a paired mix: KX3B refuses balances on unpaired mixes, so
    // the pair must arrive first for the balance to be kept.
    Set(*m, "kMixPair", 4, 0, 1);
    Set(*m, "kMixBalance", 4, 0, 7);
    m->StoreCurrentSceneMemory(kScene);
    m->SetTitle("Sentinel", kScene);
    m->ResetMixerMemory(nullptr);
    // Names in the current memory, which the engine converts last.
    Set(*m, "kNameInputChannel/kNameShort1", 3, 0, kKick);
    SetOutputNames(*m, "1");
    return model_files::Encode(*m);
}

// Settings the model has no parameter names for, written as the console
// writes them.
void SetElement(kx3b::KX3BModel& m, uint32_t element, uint32_t channel, uint32_t parameter, int32_t value) {
    ASSERT_EQ(m.Memory().Element(element)->SetValueAndMark(channel, parameter, value, kx3b::kAllPlanes,
                                                           kx3b::CElement::kAutomatic),
              kx3b::kOk);
}

// Input 4 recall-safe and focus on every input but 7: on a console a scene
// recall leaves both as they are. Their faders per scene; 600 in the current
// memory.
constexpr int kSafeInputs[] = {4, 7};
constexpr int kSceneFaders[][2] = {{1, 100}, {2, 300}};
std::vector<uint8_t> SafeAndFocusShow() {
    auto* kx3b = new kx3b::KX3BModel;
    Model m(kx3b);
    SetElement(*kx3b, 251, 4, 1, 1);
    SetElement(*kx3b, 251, 4, 0, 1);
    SetElement(*kx3b, 5, 0, 1, 1);  // focus on every channel,
    SetElement(*kx3b, 6, 7, 0, 0);  // but input 7,
    SetElement(*kx3b, 5, 0, 0, 1);  // and focus recall on
    for (const auto& [scene, fader] : kSceneFaders) {
        for (int ch : kSafeInputs)
            Set(*m, "kInputFader", ch, 0, fader);
        m->StoreCurrentSceneMemory(scene);
    }
    for (int ch : kSafeInputs)
        Set(*m, "kInputFader", ch, 0, 600);
    return EncodeWithCurrentCopies(*m);
}

// An input channel library entry in dynamics link group 1 with its own
// threshold; input 5, recall-safe, is alone in that group with another
// threshold. A console recalling the entry joins input 5's group and takes
// its settings.
constexpr int kEntryThreshold = -200;
constexpr int kGroupThreshold = -100;
std::vector<uint8_t> LinkedChannelEntryShow(int* entry) {
    auto* kx3b = new kx3b::KX3BModel;
    Model m(kx3b);
    *entry = m->GetLibraryMin(3) + m->GetLibraryPreset(53);
    SetElement(*kx3b, 44, 0, 0, 1);
    Set(*m, "kInputComp/kCompThreshold", 0, 9, kEntryThreshold);
    m->StoreCurrentLibraryMemory("", 53, *entry, 0);
    m->SetTitle("Linked", 53, *entry);
    SetElement(*kx3b, 44, 0, 0, 0);
    SetElement(*kx3b, 251, 5, 1, 1);
    SetElement(*kx3b, 251, 5, 0, 1);
    SetElement(*kx3b, 44, 5, 0, 1);
    Set(*m, "kInputComp/kCompThreshold", 5, 9, kGroupThreshold);
    return EncodeWithCurrentCopies(*m);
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
    EXPECT_EQ(Get(*m, "kNameInputChannel/kNameShort", 3, 0), kKick);
    ExpectOutputNames(*m, "", true);
    EXPECT_EQ(Get(*m, "kMixFader", 3, 0), 700);
    EXPECT_EQ(Get(*m, "kEffect/kEffectParam2/0", 2, 12), 83);
}

TEST_F(KX3BEndToEndTest, KX3BToTQ) {
    ExpectDone(Convert(Path("show.KX3"), {Path("out.TQF")}));
    int refused = -1;
    Model tq = ReadBack(TQ::create(), Path("out.TQF"), kScene, &refused);
    EXPECT_EQ(refused, 0);
    ExpectSceneMetadata(*tq);
    EXPECT_EQ(Get(*tq, "kInputFader", 0, 0), 100);
    EXPECT_EQ(Get(*tq, "kInputOn", 4, 0), 0);
    EXPECT_EQ(Get(*tq, "kInputDCA/kDCAAssign/3", 1, 2), 1);
    EXPECT_EQ(Get(*tq, "kInputDCA/kDCAAssign/1", 1, 0), 0);
    EXPECT_EQ(Get(*tq, "kInputDynamics2/kDynaType", 50, 1), 5);
    // Channels 1 to 48 too: their "/1-48" values convert, never copy raw.
    EXPECT_EQ(Get(*tq, "kInputDynamics2/kDynaType", 2, 1), 5);
    EXPECT_EQ(Get(*tq, "kInputDynamics2/kDynaType", 6, 1), 4);
    EXPECT_EQ(Get(*tq, "kInputDynamics2/kDynaType", 7, 1), 0);
    EXPECT_EQ(Get(*tq, "kInputInsert/kInsertLocation/1-48", 5, 1), 2);
    EXPECT_EQ(Get(*tq, "kInputDynamics2/kDynaType", 51, 1), 0);
    EXPECT_EQ(Get(*tq, "kMixBusType/kBusType", 1, 0), 1);
    EXPECT_EQ(Get(*tq, "kEffect/kEffectType", 0, 10), 58);
    EXPECT_EQ(Get(*tq, "kEffect/kEffectBypass", 0, 6), 1);
    EXPECT_EQ(Get(*tq, "kEffect/kEffectType", 1, 10), 5);
    EXPECT_EQ(Get(*tq, "kNameInputChannel/kNameShort1", 3, 0), kKick);
    EXPECT_EQ(Get(*tq, "kMixFader", 3, 0), 700);
    EXPECT_EQ(Get(*tq, "kEffect/kEffectParam2/0", 2, 12), 83);
}

TEST_F(KX3BEndToEndTest, KX3BToJN8S) {
    // The JN8S model refuses the send to stereo of both mixes of the pair
    // (mixes 2 and 3), as its pair rule says; each is written twice.
    ExpectDone(Convert(Path("show.KX3"), {Path("out.JN8")}, {QString(OptionKeys::KX3BFxRtnToJN8SStIn) + "=1"}), 4);
    int refused = -1;
    Model jn8s = ReadBack(JN8S::create(), Path("out.JN8"), kScene, &refused);
    EXPECT_EQ(refused, 0);
    ExpectSceneMetadata(*jn8s);
    EXPECT_EQ(Get(*jn8s, "kInputFader", 0, 0), 100);
    EXPECT_EQ(Get(*jn8s, "kInputOn", 4, 0), 0);
    EXPECT_EQ(Get(*jn8s, "kInputDCA/kDCAAssign/3", 1, 2), 1);
    // With the FX RTN option set only the "/1-48" form
    // of the input dynamics converts, as a copy.
    EXPECT_EQ(Get(*jn8s, "kInputDynamics2/kDynaType", 2, 1), 3);
    EXPECT_EQ(Get(*jn8s, "kMixBusType/kBusType", 1, 0), 1);
    EXPECT_EQ(Get(*jn8s, "kEffect/kEffectType", 0, 10), 58);
    EXPECT_EQ(Get(*jn8s, "kEffect/kEffectBypass", 0, 6), 1);
    EXPECT_EQ(Get(*jn8s, "kEffect/kEffectType", 1, 10), 5);
    EXPECT_EQ(Get(*jn8s, "kNameInputChannel/kNameShort1", 3, 0), kKick);
    ExpectOutputNames(*jn8s, "1", false);
    EXPECT_EQ(Get(*jn8s, "kMixFader", 3, 0), 700);
    EXPECT_EQ(Get(*jn8s, "kEffect/kEffectParam2/0", 2, 12), 83);
}

// A conversion reads every stored value of a scene: each target scene has
// its own source scene's faders on the safe and the unfocused input.
TEST_F(KX3BEndToEndTest, SafeAndUnfocusedInputsCarryEachScenesOwnValues) {
    WriteFile(Path("safe.KX3"), SafeAndFocusShow());
    ExpectDone(RunDriver({"--source", Path("safe.KX3"), "--target", Path("safe.JN8"), "--from", "1", "--to", "2"}));
    for (const auto& [scene, fader] : kSceneFaders) {
        Model jn8s = ReadBack(JN8S::create(), Path("safe.JN8"), scene);
        for (int ch : kSafeInputs)
            EXPECT_EQ(Get(*jn8s, "kInputFader", ch, 0), fader) << "scene " << scene << " input " << ch;
    }
}

// A channel library entry carries its own settings, not those of a link
// group it would join on a console.
TEST_F(KX3BEndToEndTest, AChannelEntryCarriesItsOwnDynamics) {
    int entry = 0;
    WriteFile(Path("entry.KX3"), LinkedChannelEntryShow(&entry));
    const DriverResult r = Convert(Path("entry.KX3"), {Path("entry.JN8")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.refusedRecords, 0);
    Model jn8s(JN8S::create());
    ASSERT_EQ(model_files::Read(*jn8s, ReadFile(Path("entry.JN8"))), 0);
    int variant = 0;
    jn8s->SetCurrentLibraryMemory("JN8S", 53, entry, 53, &variant);
    EXPECT_EQ(jn8s->GetTitle(53, entry).substr(0, 6), "Linked");
    EXPECT_EQ(Get(*jn8s, "kInputDynamics2/kDynaThreshold", 0, 16), kEntryThreshold);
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
    EXPECT_EQ(Get(*kx3b, "kMixPair", 4, 0), 1);
    // Kept, not refused; JN8S holds the partner's balance opposite (-7) and
    // KX3B one balance for the pair: the even mix's, on both mixes.
    EXPECT_EQ(Get(*kx3b, "kMixBalance", 4, 0), 7);
    EXPECT_EQ(Get(*kx3b, "kMixBalance", 5, 0), 7);
    ExpectOutputNames(*kx3b, "", false);
}

// A value the KX3B rules do not take is a refused value of the run, named
// with its count, while the scene's other values arrive: the LFE send of an
// input outside a surround mode is left unwritten by the KX3B.
TEST_F(KX3BEndToEndTest, AValueTheKX3BRulesDoNotTakeIsCountedAsRefused) {
    Model m(TQ::create());
    Set(*m, "kInputFader", 0, 0, 100);
    Set(*m, "kSceneInputSurroundPan/kLFELevel", 2, 9, 1);
    ASSERT_EQ(Get(*m, "kSceneInputSurroundPan/kLFELevel", 2, 9), 1);
    m->StoreCurrentSceneMemory(kScene);
    WriteFile(Path("lfe.TQF"), model_files::Encode(*m));
    const DriverResult r = Convert(Path("lfe.TQF"), {Path("lfe.KX3")});
    ExpectDone(r, 2);  // the scene's and the current memory's
    EXPECT_NE(r.output.find("left-out Input Surround / Surround LFE"), std::string::npos) << r.output;
    Model kx3b = ReadBack(KX3B::create(), Path("lfe.KX3"), kScene);
    EXPECT_EQ(Get(*kx3b, "kInputFader", 0, 0), 100);
    EXPECT_EQ(Get(*kx3b, "kInputSurround/kSurroundLFE", 2, 3), 0);
}

// Output names live in the KX3B setup memory, which travels beside the scenes.
TEST_F(KX3BEndToEndTest, MatrixNamesKeepTheirPlaceWithoutTheMix17To24Option) {
    ExpectDone(Convert(Path("show.KX3"), {Path("out.JN8")}, {QString(OptionKeys::KX3BMix17To24ToJN8SMatrix) + "=0"}),
               kRefusedByJN8SWithoutTheMatrixOption);
    Model jn8s = ReadBack(JN8S::create(), Path("out.JN8"), kScene);
    ExpectOutputNames(*jn8s, "1", true);

    WriteFile(Path("show.JN8"), JN8SShow());
    ExpectDone(Convert(Path("show.JN8"), {Path("out.KX3")}, {QString(OptionKeys::JN8SMatrixToKX3BMix17To24) + "=0"}));
    Model kx3b = ReadBack(KX3B::create(), Path("out.KX3"), kScene);
    ExpectOutputNames(*kx3b, "", true);
}

// A request without options converts as the window's with every box left
// unchecked: the KX3B stereo inputs reach the JN8S stereo inputs, the input
// dynamics convert under their full names, and the matrices stay matrices.
TEST_F(KX3BEndToEndTest, KX3BToJN8SWithoutOptionsTakesTheWindowsDefaults) {
    ExpectDone(Convert(Path("show.KX3"), {Path("out.JN8")}), kRefusedByJN8SWithoutTheMatrixOption);
    Model jn8s = ReadBack(JN8S::create(), Path("out.JN8"), kScene);
    EXPECT_EQ(Get(*jn8s, "kInputDynamics2/kDynaType", 2, 1), 5);
    EXPECT_EQ(Get(*jn8s, "kInputDynamics2/kDynaType", 50, 1), 5);
    ExpectOutputNames(*jn8s, "1", true);
}

TEST_F(KX3BEndToEndTest, JN8SNamesReachTheKX3BInputPatch) {
    WriteFile(Path("show.JN8"), JN8SShow());
    ExpectDone(Convert(Path("show.JN8"), {Path("out.KX3")}));
    // Names belong to the input patch: the file's current input patch holds
    // them (a scene brings back the patch entry it links instead).
    Model kx3b(KX3B::create());
    EXPECT_EQ(model_files::Read(*kx3b, ReadFile(Path("out.KX3"))), 0);
    EXPECT_EQ(Get(*kx3b, "kNameInputChannel/kNameShort", 3, 0), kKick);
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
    EXPECT_NE(r.output.find("Start returned false: the file comes from a newer KX3B version"), std::string::npos)
        << r.output;
    EXPECT_FALSE(QFile::exists(Path("never.TQF")));
}

// A file from a KX3B console carries the model id alone in its root name: its
// records may be laid out otherwise than our reconstructed layouts, so it is
// refused as a whole rather than read as if they fitted.
TEST_F(KX3BEndToEndTest, AKX3BFileFromAConsoleIsRefusedAndNothingIsWritten) {
    std::vector<uint8_t> show = ReadFile(Path("show.KX3"));
    ASSERT_GT(show.size(), 48u);
    // The root name after the 8-byte chunk header and 8 bytes of header fields.
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(show.data()) + 16, 12), std::string("KX3B\0Mixport", 12));
    std::fill(show.begin() + 20, show.begin() + 48, 0);
    WriteFile(Path("console.KX3"), show);
    const DriverResult r = RunDriver({"--source", Path("console.KX3"), "--target", Path("never.JN8")});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("error This KX3B file was not written by this program; its layouts are not known"),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(QFile::exists(Path("never.JN8")));
}

// A whole KX3B show, every checked value apart from both targets' defaults:
// two scenes with their own faders, names and effect types, setup names,
// and a titled entry in every library kind the pairs convert.
constexpr int kSnare = 0x534E4152;  // "SNAR"
struct SceneValues {
    int scene;
    int fader;
    int name;
    int effectType;  // rack 1's type
};
const SceneValues kShowScenes[] = {{1, 100, kKick, 5}, {2, 200, kSnare, 3}};
// One entry of a library kind, with the value that makes it its own; the
// target reads it under its own name.
struct LibraryValue {
    int category;      // KX3B category
    int variant;       // the block the entry is stored as
    const char* name;  // KX3B name
    int channel, word, value;
    const char* title;
};
constexpr int kEntry = 120;
const LibraryValue kLibraryValues[] = {
    {53, 0, "kInputFader", 0, 0, 345, "Input Channel"},
    {61, 0, "kMixFader", 0, 0, 456, "Output Channel"},
    {49, 0, "kInputEQ", 0, 9, 50, "Input EQ"},
    {60, 0, "kMixEQ", 0, 13, 60, "Output EQ"},
    {52, 0, "kEffect/kEffectType", 0, 10, 11, "Effect"},
    {51, 1, "kMixComp/kCompThreshold", 0, 9, -150, "Compressor"},
};

std::vector<uint8_t> WholeKX3BShow() {
    Model m(KX3B::create());
    SetOutputNames(*m, "");
    Set(*m, "kEffect/kEffectType", 0, 10, 62);
    for (const SceneValues& v : kShowScenes) {
        Set(*m, "kInputFader", 0, 0, v.fader);
        Set(*m, "kNameInputChannel/kNameShort", 3, 0, v.name);
        Set(*m, "kEffect/kEffectType", 1, 10, v.effectType);
        m->StoreCurrentSceneMemory(v.scene);
        m->SetTitle(v.scene == 1 ? "First" : "Second", v.scene);
    }
    for (const LibraryValue& v : kLibraryValues) {
        Set(*m, v.name, v.channel, v.word, v.value);
        m->StoreCurrentLibraryMemory("", v.category, kEntry, v.variant);
        m->SetTitle(v.title, v.category, kEntry);
    }
    return EncodeWithCurrentCopies(*m);
}

// Reads the entry back from the target as the engine recalls one.
void ExpectEntry(IMixer& m, int category, const char* title, const char* name, int channel, int word, int value) {
    EXPECT_EQ(m.GetTitle(category, kEntry).substr(0, std::strlen(title)), title) << m.GetMixerId() << " " << category;
    if (!name)
        return;
    int variant = 0;
    m.SetCurrentLibraryMemory("KX3B", category, kEntry, category, &variant);
    EXPECT_EQ(Get(m, name, channel, word), value) << m.GetMixerId() << " " << name;
}

// The target's category, name and word of each library value, in table
// order; a null name: the target gives no way to read the entry's values
// back, so only its title is checked.
struct TargetLibrary {
    int category;
    const char* name;
    int word;
};
struct TargetCase {
    const char* file;
    IMixer* (*create)();
    TargetLibrary libraries[6];
};
const TargetCase kShowTargets[] = {
    // The TQ model recalls no library entry of its own files.
    {"whole.TQF", &TQ::create, {{53, nullptr, 0}, {61, nullptr, 0}, {49, nullptr, 0}, {60, nullptr, 0},
                                {52, nullptr, 0}, {62, nullptr, 0}}},
    // The effect entry's type reads back as stored, not as the rack's
    // default: the JN8S library recalls only entries of available types.
    {"whole.JN8", &JN8S::create,
     {{53, "kInputFader", 0}, {61, "kMixFader", 0}, {49, "kInputEQ", 9}, {60, "kMixEQ", 13},
      {52, "kEffect/kEffectType", 10}, {62, "kMixDynamics/kDynaThreshold", 16}}},
};

TEST_F(KX3BEndToEndTest, AWholeShowReachesTQAndJN8S) {
    WriteFile(Path("whole.KX3"), WholeKX3BShow());
    for (const TargetCase& t : kShowTargets) {
        SCOPED_TRACE(t.file);
        ExpectDone(RunDriver({"--source", Path("whole.KX3"), "--target", Path(t.file), "--from", "1", "--to", "2"}));
        for (const SceneValues& v : kShowScenes) {
            int refused = -1;
            Model out = ReadBack(t.create(), Path(t.file), v.scene, &refused);
            EXPECT_EQ(refused, 0);
            EXPECT_EQ(out->GetTitle(v.scene).substr(0, 5), v.scene == 1 ? "First" : "Secon");
            EXPECT_EQ(Get(*out, "kInputFader", 0, 0), v.fader) << "scene " << v.scene;
            EXPECT_EQ(Get(*out, "kNameInputChannel/kNameShort1", 3, 0), v.name) << "scene " << v.scene;
            EXPECT_EQ(Get(*out, "kEffect/kEffectType", 1, 10), v.effectType) << "scene " << v.scene;
            EXPECT_EQ(Get(*out, "kEffect/kEffectType", 0, 10), 58) << "scene " << v.scene;
            ExpectOutputNames(*out, "1", false);
        }
        Model out = ReadBack(t.create(), Path(t.file), 1);
        for (size_t i = 0; i < std::size(kLibraryValues); ++i) {
            const LibraryValue& v = kLibraryValues[i];
            const TargetLibrary& to = t.libraries[i];
            ExpectEntry(*out, to.category, v.title, to.name, v.channel, to.word, v.value);
        }
    }
}

// The entries of libraries no conversion takes are named to the user.
TEST_F(KX3BEndToEndTest, EntriesNoConversionTakesAreNamed) {
    Model m(KX3B::create());
    m->StoreCurrentLibraryMemory("", 59, 5, 0);
    m->StoreCurrentLibraryMemory("", 54, 120, 0);
    m->StoreCurrentSceneMemory(kScene);
    WriteFile(Path("kept.KX3"), EncodeWithCurrentCopies(*m));
    const DriverResult r = Convert(Path("kept.KX3"), {Path("kept.JN8")});
    ExpectDone(r);
    for (const char* library : {"HA Library: 1 entry", "GEQ Library: 1 entry"})
        EXPECT_NE(r.output.find(std::string("left-out Reading kept.KX3: ") + library +
                                " was not converted: no library of another model takes them"),
                  std::string::npos)
            << r.output;
}

// A memory as the console starts holds every value inside the targets' ranges,
// and its equalizer band frequencies arrive as the targets' own defaults.
TEST_F(KX3BEndToEndTest, AFreshMemoryConvertsWithoutARefusal) {
    Model fresh(KX3B::create());
    fresh->StoreCurrentSceneMemory(kScene);
    WriteFile(Path("fresh.KX3"), EncodeWithCurrentCopies(*fresh));
    ExpectDone(Convert(Path("fresh.KX3"), {Path("fresh.TQF"), Path("fresh.JN8")}));
    const std::pair<const char*, IMixer* (*)()> targets[] = {{"fresh.TQF", &TQ::create}, {"fresh.JN8", &JN8S::create}};
    for (const auto& [file, create] : targets) {
        Model out = ReadBack(create(), Path(file), kScene);
        Model own(create());
        for (const char* eq : {"kInputEQ", "kMixEQ", "kMatrixEQ", "kStereoEQ"})
            for (int channel : {0, 3})
                for (int band : {9, 13, 17, 21})
                    EXPECT_EQ(Get(*out, eq, channel, band), Get(*own, eq, channel, band))
                        << file << " " << eq << " " << channel << "/" << band;
    }
}

// A JN8S show into KX3B: each scene keeps its own input names, and the
// dynamics library entries arrive in the KX3B compressor library.
constexpr int kDynamicsEntry = 150;
std::vector<uint8_t> JN8SShowWithEntries() {
    Model m(JN8S::create());
    for (const SceneValues& v : kShowScenes) {
        Set(*m, "kInputFader", 0, 0, v.fader);
        Set(*m, "kNameInputChannel/kNameShort1", 3, 0, v.name);
        m->StoreCurrentSceneMemory(v.scene);
    }
    Set(*m, "kMixDynamics/kDynaType", 0, 1, 3);
    Set(*m, "kMixDynamics/kDynaThreshold", 0, 16, -150);
    m->StoreCurrentLibraryMemory("", 62, kDynamicsEntry, 2);
    m->SetTitle("Dynamics", 62, kDynamicsEntry);
    Set(*m, "kInputDynamics2/kDynaType", 0, 1, 3);
    Set(*m, "kInputDynamics2/kDynaThreshold", 0, 16, -170);
    m->StoreCurrentLibraryMemory("", 62, kDynamicsEntry + 1, 1);
    m->SetTitle("Input Dynamics", 62, kDynamicsEntry + 1);
    return model_files::Encode(*m);
}

TEST_F(KX3BEndToEndTest, JN8SScenesNamesAndDynamicsReachKX3B) {
    WriteFile(Path("entries.JN8"), JN8SShowWithEntries());
    ExpectDone(RunDriver({"--source", Path("entries.JN8"), "--target", Path("entries.KX3"), "--from", "1", "--to", "2"}));
    for (const SceneValues& v : kShowScenes) {
        Model kx3b = ReadBack(KX3B::create(), Path("entries.KX3"), v.scene);
        EXPECT_EQ(Get(*kx3b, "kInputFader", 0, 0), v.fader) << "scene " << v.scene;
        EXPECT_EQ(Get(*kx3b, "kNameInputChannel/kNameShort", 3, 0), v.name) << "scene " << v.scene;
    }
    Model kx3b = ReadBack(KX3B::create(), Path("entries.KX3"), 1);
    EXPECT_TRUE(kx3b->LibraryHasValidData(8, kDynamicsEntry));
    EXPECT_EQ(kx3b->GetTitle(51, kDynamicsEntry).substr(0, 8), "Dynamics");
    int variant = 0;
    kx3b->SetCurrentLibraryMemory("KX3B", 51, kDynamicsEntry, 51, &variant);
    EXPECT_EQ(Get(*kx3b, "kMixComp/kCompThreshold", 0, 9), -150);
    EXPECT_TRUE(kx3b->LibraryHasValidData(8, kDynamicsEntry + 1));
    EXPECT_EQ(kx3b->GetTitle(51, kDynamicsEntry + 1).substr(0, 14), "Input Dynamics");
}

// JN8S dynamics entries into the KX3B gate or compressor library, with the
// values that make each its own. A channel compressor goes where both
// models carry compressor entries between them, the compressor of a mix
// (which any channel of a KX3B recalls): a type the input compressor names
// leave out (3, the expander) arrives too. A gate kept as a channel's second
// dynamics arrives with its own values, not the current memory's gate.
struct DynamicsValue {
    const char* name;
    int word, value;
};
struct DynamicsEntry {
    int entry, variant;
    const char* title;
    std::vector<DynamicsValue> values;  // JN8S names
    bool gate;                          // arrives in the gate library, else in the compressor library
    std::vector<DynamicsValue> arrived; // KX3B names
};
const DynamicsEntry kDynamicsEntries[] = {
    {160, 1, "Vocal Comp",
     {{"kInputDynamics2/kDynaType", 1, 2}, {"kInputDynamics2/kDynaThreshold", 16, -170},
      {"kInputDynamics2/kDynaRatio", 13, 5}, {"kInputDynamics2/kDynaAttack", 9, 30},
      {"kInputDynamics2/kDynaGain", 14, 12}},
     false,
     {{"kMixComp/kCompType", 3, 0}, {"kMixComp/kCompThreshold", 9, -170}, {"kMixComp/kCompRatio", 6, 5},
      {"kMixComp/kCompAttack", 4, 30}, {"kMixComp/kCompGain", 7, 12}}},
    {161, 1, "Bass Compander",
     {{"kInputDynamics2/kDynaType", 1, 5}, {"kInputDynamics2/kDynaThreshold", 16, -220}},
     false,
     {{"kMixComp/kCompType", 3, 3}, {"kMixComp/kCompThreshold", 9, -220}}},
    {162, 0, "Kick Expander",
     {{"kInputDynamics1/kDynaType", 1, 3}, {"kInputDynamics1/kDynaThreshold", 16, -90}},
     false,
     {{"kMixComp/kCompType", 3, 1}, {"kMixComp/kCompThreshold", 9, -90}}},
    {163, 0, "Tom Gate",
     {{"kInputDynamics1/kDynaType", 1, 0}, {"kInputDynamics1/kDynaThreshold", 16, -250},
      {"kInputDynamics1/kDynaHold", 11, 40}},
     true,
     {{"kInputGate/kGateType", 7, 0}, {"kInputGate/kGateThreshold", 12, -250}, {"kInputGate/kGateHold", 10, 40}}},
    {164, 1, "Second Ducker",
     {{"kInputDynamics2/kDynaType", 1, 1}, {"kInputDynamics2/kDynaThreshold", 16, -300}},
     true,
     {{"kInputGate/kGateType", 7, 1}, {"kInputGate/kGateThreshold", 12, -300}}},
};

std::vector<uint8_t> JN8SDynamicsShow() {
    Model m(JN8S::create());
    for (const DynamicsEntry& e : kDynamicsEntries) {
        m->ResetMixerMemory(nullptr);
        for (const DynamicsValue& v : e.values)
            Set(*m, v.name, 0, v.word, v.value);
        m->StoreCurrentLibraryMemory("", 62, e.entry, e.variant);
        m->SetTitle(e.title, 62, e.entry);
    }
    // The scene's own gate, which no entry may take instead of its own.
    m->ResetMixerMemory(nullptr);
    Set(*m, "kInputDynamics1/kDynaThreshold", 0, 16, -111);
    Set(*m, "kInputDynamics2/kDynaThreshold", 0, 16, -111);
    m->StoreCurrentSceneMemory(kScene);
    return model_files::Encode(*m);
}

TEST_F(KX3BEndToEndTest, JN8SDynamicsEntriesKeepTheirValuesInKX3B) {
    WriteFile(Path("dynamics.JN8"), JN8SDynamicsShow());
    for (const bool toGate : {false, true}) {
        SCOPED_TRACE(toGate ? "into the gate library" : "into the compressor library");
        const DriverResult r = Convert(Path("dynamics.JN8"), {Path("dynamics.KX3")},
                                       {QString(OptionKeys::ToGateLibrary) + (toGate ? "=1" : "=0")});
        ExpectDone(r);
        // An entry the other library cannot hold is named with the reason.
        const std::string gateLeftOut = "left-out DYNAMICS library entry 163 \"Tom Gate\": its dynamics type 0 is not "
                                        "one the other model's compressor library holds";
        EXPECT_EQ(r.output.find(gateLeftOut) != std::string::npos, !toGate) << r.output;
        Model kx3b = ReadBack(KX3B::create(), Path("dynamics.KX3"), kScene);
        const int category = toGate ? 50 : 51, library = toGate ? 7 : 8;
        for (const DynamicsEntry& e : kDynamicsEntries) {
            SCOPED_TRACE(e.title);
            if (e.gate != toGate) {
                EXPECT_FALSE(kx3b->LibraryHasValidData(library, e.entry));
                continue;
            }
            ASSERT_TRUE(kx3b->LibraryHasValidData(library, e.entry));
            EXPECT_EQ(kx3b->GetTitle(category, e.entry).substr(0, std::strlen(e.title)), e.title);
            int variant = 0;
            kx3b->SetCurrentLibraryMemory("KX3B", category, e.entry, category, &variant);
            for (const DynamicsValue& v : e.arrived)
                EXPECT_EQ(Get(*kx3b, v.name, 0, v.word), v.value) << v.name;
        }
    }
}

// Equalizer cuts and negative Qs keep their sign both ways: in a scene and
// in an input EQ library entry (read back by recalling it, where the target
// model recalls entries).
struct EqualizerValue {
    const char* name;
    int index, word, value;
};
const EqualizerValue kSceneEqualizer[] = {
    {"kInputEQ", 2, 14, -60}, {"kInputEQ", 2, 12, -3}, {"kMixEQ", 1, 14, -45}, {"kMixEQ", 1, 9, 50}};
const EqualizerValue kEntryEqualizer[] = {{"kInputEQ", 0, 10, -80}, {"kInputEQ", 0, 20, -5}};
constexpr int kEqualizerEntry = 60;

std::vector<uint8_t> EqualizerShow(IMixer* model) {
    Model m(model);
    for (const EqualizerValue& v : kEntryEqualizer)
        Set(*m, v.name, v.index, v.word, v.value);
    m->StoreCurrentLibraryMemory("", 49, kEqualizerEntry, 0);
    m->SetTitle("Scoop", 49, kEqualizerEntry);
    m->ResetMixerMemory(nullptr);
    for (const EqualizerValue& v : kSceneEqualizer)
        Set(*m, v.name, v.index, v.word, v.value);
    m->StoreCurrentSceneMemory(kScene);
    return m->GetMixerId() == "KX3B" ? EncodeWithCurrentCopies(*m) : model_files::Encode(*m);
}

void ExpectEqualizer(IMixer* model, const QString& file, bool entries) {
    Model m = ReadBack(model, file, kScene);
    for (const EqualizerValue& v : kSceneEqualizer)
        EXPECT_EQ(Get(*m, v.name, v.index, v.word), v.value) << m->GetMixerId() << " " << v.name << " " << v.word;
    if (!entries)
        return;
    int variant = 0;
    m->SetCurrentLibraryMemory("", 49, kEqualizerEntry, 49, &variant);
    for (const EqualizerValue& v : kEntryEqualizer)
        EXPECT_EQ(Get(*m, v.name, v.index, v.word), v.value) << m->GetMixerId() << " entry word " << v.word;
}

TEST_F(KX3BEndToEndTest, EqualizerCutsKeepTheirSignBothWays) {
    WriteFile(Path("eq.KX3"), EqualizerShow(KX3B::create()));
    ExpectDone(Convert(Path("eq.KX3"), {Path("eq.TQF"), Path("eq.JN8")}));
    ExpectEqualizer(TQ::create(), Path("eq.TQF"), false);  // the TQ model recalls no library entry
    ExpectEqualizer(JN8S::create(), Path("eq.JN8"), true);

    WriteFile(Path("eq-back.JN8"), EqualizerShow(JN8S::create()));
    ExpectDone(Convert(Path("eq-back.JN8"), {Path("eq-back.KX3")}));
    ExpectEqualizer(KX3B::create(), Path("eq-back.KX3"), true);
}

}  // namespace

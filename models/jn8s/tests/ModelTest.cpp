// The JN8S model object behind IMixer: parameters, values, scenes and their
// metadata, files, library numbering and the default contents.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "JN8S.h"
#include "JN8SModel.h"
#include "JN8SModelTable.h"
#include "ModelFiles.h"
#include "Jn8sMemory.h"
#include "Jn8sPatch.h"
#include "utilities/Utilities.h"

namespace {

struct Destroy {
    void operator()(IMixer* m) const { m->Destroy(); }
};
using Model = std::unique_ptr<IMixer, Destroy>;

Model Make() { return Model(JN8S::create()); }

template <class Exception>
std::unique_ptr<Exception> Catch(const std::function<void()>& run) {
    try {
        run();
    } catch (Exception* e) {
        return std::unique_ptr<Exception>(e);
    }
    return nullptr;
}

using model_files::Encode;
using model_files::Read;

}  // namespace

namespace {

TEST(JN8SModelTest, ParametersResolveByNameWithinTheElement) {
    Model m = Make();
    EXPECT_EQ(m->GetMixerId(), "JN8S");
    std::unique_ptr<IParameter> fader(m->CreateParameter("kInputFader"));
    EXPECT_EQ(fader->GetId(), 50);
    int a = -1, b = -1, c = -1, d = -1;
    m->LookupParameterRanges("kInputFader", a, b, c, d);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({0, 55, 0, 0}));
    std::unique_ptr<IParameter> hpf(m->CreateParameter("kInputHA/kESHPF/4"));
    EXPECT_EQ(hpf->GetId(), 41);
    EXPECT_EQ(hpf->SubIndexStart(), 3);
    for (const char* unknown : {"kinputfader", "kInputFader "}) {
        EXPECT_NE(Catch<ParameterNotFoundException>([&] { delete m->CreateParameter(unknown); }), nullptr);
        // Unknown names give the model's own exception, not a bare standard one.
        EXPECT_NE(Catch<ParameterNotFoundException>([&] { m->LookupParameterRanges(unknown, a, b, c, d); }), nullptr);
    }
    // Ranges past the element's channels are cut to them.
    std::unique_ptr<IParameter> att(m->CreateParameter("kMatrixAttenuator/kAtt"));
    EXPECT_EQ(att->GetEnd(), 7);
    EXPECT_NE(Catch<ParameterNotFoundException>([&] { delete m->CreateParameter("kMixInsert/17-24"); }), nullptr)
        << "a range wholly past the element is not served";
    EXPECT_TRUE(m->IsOutputParameter(std::unique_ptr<IParameter>(m->CreateParameter("kMixEQ")).get()));
    EXPECT_FALSE(m->IsOutputParameter(fader.get()));
}

TEST(JN8SModelTest, ValuesAndTheirErrors) {
    Model m = Make();
    std::unique_ptr<IParameter> fader(m->CreateParameter("kInputFader"));
    m->SetValue(fader.get(), 3, 823, 0);
    EXPECT_EQ(m->GetValue(fader.get(), 3, 0), 823);
    m->SetValue(fader.get(), 3, 823, 0);  // the same value again is no error
    EXPECT_EQ(m->GetMaxValue(fader.get(), 3, 0), 1023);
    auto e = Catch<MixerException>([&] { m->SetValue(fader.get(), 56, 1, 0); });
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->what(), "Setting value error");
    EXPECT_EQ(m->GetValue(fader.get(), 99, 0), 0);
}

TEST(JN8SModelTest, NumberingOfScenesAndLibraries) {
    Model m = Make();
    EXPECT_EQ(m->GetSceneLibraryMin(), 1);
    EXPECT_EQ(m->GetSceneLibraryMax(), 300);
    EXPECT_EQ(m->GetLibraryPreset(49), 40);
    EXPECT_EQ(m->GetLibraryPreset(62), 41);
    EXPECT_EQ(m->GetLibraryPreset(52), 57);
    EXPECT_EQ(m->GetLibraryPreset(70), 0);
    EXPECT_EQ(m->GetDynamicsCh(2), 56);
    EXPECT_EQ(m->GetDynamicsCh(1), 0);
    EXPECT_EQ(m->LibraryIndexToCategoryId(11), -1);
    EXPECT_EQ(m->LibraryIndexToCategoryId(7), 62);
    EXPECT_EQ(m->GetLibraryMin(42), 0);
    EXPECT_FALSE(m->LibraryHasValidData(42, 1));
    unsigned size = 16;
    uint8_t buffer[16];
    EXPECT_FALSE(m->GetLibraryData(42, 1, buffer, &size)) << "an index the model never handed out";
    EXPECT_EQ(m->GetLibraryDataSize(-1), 0u);
    EXPECT_TRUE(m->LibraryIsReadOnly(5, 1));
    EXPECT_EQ(m->GetTitle(49, 1).substr(0, 11), "Bass Drum 1");
    EXPECT_EQ(m->GetTitle(62, 41).substr(0, 11), "Total Comp2");
    EXPECT_EQ(m->GetTitle(70, 1), std::string(16, '\0'));
    EXPECT_EQ(m->GetComment(70, 1), "");
}

TEST(JN8SModelTest, DefaultContentsAfterConstruction) {
    Model m = Make();
    auto& store = static_cast<jn8s::JN8SModel&>(*m).Store();
    auto raw = [&](unsigned e, unsigned ch, unsigned p) { return uint32_t(store.Element(e)->GetRawValue(ch, p)); };
    EXPECT_EQ(raw(201, 0, 0), 0x41442031u);  // "AD 1"
    EXPECT_EQ(raw(201, 47, 0), 0x41443438u); // "AD48"
    EXPECT_EQ(raw(201, 55, 0), 0x53543452u); // "ST4R"
    EXPECT_EQ(raw(202, 47, 0), 0x53333136u); // "S316"
    EXPECT_EQ(raw(204, 1, 0), 0x32443152u);  // "2D1R"
    // The slot outputs carry the same 48 names as the slot inputs, each with
    // its blank second word, and the output patcher finds them by port.
    for (unsigned c : {0u, 15u, 16u, 47u}) {
        EXPECT_EQ(raw(203, c, 0), raw(202, c, 0)) << c;
        EXPECT_EQ(raw(203, c, 1), 0x20202020u) << c;
    }
    const jn8s::CPatcher::Port* slot3 = store.Memory().GetPatcher(2)->Matches(false, "SLOT3 OUT", 15);
    ASSERT_NE(slot3, nullptr);
    EXPECT_EQ(slot3->address.element, 203);
    EXPECT_EQ(raw(slot3->address.element, slot3->address.channel, slot3->address.parameter),
              0x53333136u);  // "S316"
    EXPECT_EQ(raw(201, 0, 1), 0x20202020u);
    for (unsigned c = 0; c < 8; ++c) {
        EXPECT_EQ(int8_t(raw(320, c, 1)), int(c)) << "the layer map shows layer 0";
        EXPECT_EQ(int8_t(raw(320, c, 0)), int(c));
    }
    EXPECT_EQ(raw(319, 10, 0), 80u);
    EXPECT_EQ(raw(173, 5, 7), 88u);
    EXPECT_EQ(raw(438, 0, 1), jn8s::kFirstEditionCode);
    const int16_t* levels = jn8s::FaderLevels();
    EXPECT_EQ(levels[0], INT16_MIN);
    for (auto [position, level] : {std::pair{1, -13800}, {2, -13500}, {16, -9500}, {128, -5900}, {256, -3670},
                                   {512, -1555}, {768, -275}, {823, 0}, {896, 365}, {1000, 885}, {1023, 1000}})
        EXPECT_EQ(levels[position], level) << position;
}

TEST(JN8SModelTest, PortNamesKeepTheirFourCharacters) {
    Model m = Make();
    auto& store = static_cast<jn8s::JN8SModel&>(*m).Store();
    const int32_t code = 0x4B69636B;  // "Kick"
    for (unsigned element : {201u, 202u, 203u, 204u}) {
        jn8s::CElement* e = store.Element(element);
        EXPECT_EQ(e->SetValueForced(1, 0, code, 2047, 0) & 0xFFFF, 0u) << element;
        EXPECT_EQ(e->GetRawValue(1, 0), code) << element;
        EXPECT_EQ(e->GetValueNoLock(1, 0, false), code) << element;
    }
}

TEST(JN8SModelTest, ScenesCarryTitlesCommentsProtectionAndTimeAndRoundTripThroughAFile) {
    Model m = Make();
    std::unique_ptr<IParameter> fader(m->CreateParameter("kInputFader"));
    m->SetValue(fader.get(), 0, 700, 0);
    m->StoreCurrentSceneMemory(5);
    std::string title = "  Verse  ";
    m->SetTitle(title, 5);
    m->SetComment("A comment", 5);
    const DateTime when{26, 11, 13, 12, 30, 45};
    m->SetDateTime(when, 5);
    m->SetProtect(true, 5);  // last, as the engine does: a protected scene keeps its time stamp
    EXPECT_EQ(m->GetTitle(5), std::string("Verse") + std::string(11, '\0'));
    EXPECT_EQ(m->GetComment(5), "A comment");
    EXPECT_TRUE(m->GetProtect(5));
    EXPECT_EQ(m->GetDateTime(5), when);
    EXPECT_NE(Catch<MixerException>([&] { m->SetCurrentSceneMemory(7); }), nullptr) << "scene 7 holds nothing";

    const std::vector<uint8_t> file = Encode(*m);
    Model copy = Make();
    EXPECT_EQ(Read(*copy, file), 0);
    EXPECT_EQ(copy->GetTitle(5), m->GetTitle(5));
    EXPECT_EQ(copy->GetComment(5), "A comment");
    EXPECT_TRUE(copy->GetProtect(5));
    EXPECT_EQ(copy->GetDateTime(5), when);
    copy->SetCurrentSceneMemory();  // the file's current scene
    EXPECT_EQ(Encode(*copy), file) << "decode and encode give the same bytes";
    std::unique_ptr<IParameter> copyFader(copy->CreateParameter("kInputFader"));
    EXPECT_EQ(copy->GetValue(copyFader.get(), 0, 0), 700);
    copy->ResetMixerMemory(nullptr);
    EXPECT_EQ(copy->GetValue(copyFader.get(), 0, 0), 0);
    copy->SetCurrentSceneMemory(5);
    EXPECT_EQ(copy->GetValue(copyFader.get(), 0, 0), 700);
}

TEST(JN8SModelTest, LibraryEntriesStoreUnderTheirVariant) {
    Model m = Make();
    // The dynamics library keeps the variant the engine passes on.
    m->StoreCurrentLibraryMemory("TQ", 62, 50, 3);
    EXPECT_TRUE(m->LibraryHasValidData(7, 50));
    int result = -5;
    m->SetCurrentLibraryMemory("TQ", 62, 50, 62, &result);
    EXPECT_EQ(result, 3);
    // A one-variant library takes an entry whatever variant another model named.
    m->StoreCurrentLibraryMemory("KX3B", 53, 7, 2);
    EXPECT_TRUE(m->LibraryHasValidData(3, 7));
    EXPECT_NE(Catch<MixerException>([&] { m->StoreCurrentLibraryMemory("TQ", 62, 51, 9); }), nullptr)
        << "a variant the library lacks";
    // Dynamics entries towards a gate or compressor library.
    result = -5;
    m->SetCurrentLibraryMemory("KX3B", 62, 50, 51, &result);
    EXPECT_EQ(result, 2) << "an output dynamics entry goes to the compressor library as its variant - 1";
    result = -5;
    m->SetCurrentLibraryMemory("KX3B", 62, 50, 50, &result);
    EXPECT_EQ(result, -1) << "and is left out of a gate library";
}

TEST(JN8SModelTest, DamagedRecordsAreRefusedAndCounted) {
    Model m = Make();
    m->StoreCurrentSceneMemory(2);
    std::vector<uint8_t> scene(m->GetLibraryDataSize(0));
    unsigned size = static_cast<unsigned>(scene.size());
    ASSERT_TRUE(m->GetLibraryData(0, 2, scene.data(), &size));
    Model target = Make();
    EXPECT_TRUE(target->AddCurrentData(16, 3, size, scene.data()));
    std::vector<uint8_t> damaged(scene.begin(), scene.begin() + size);
    damaged[100] ^= 0xFF;
    EXPECT_FALSE(target->AddCurrentData(16, 4, size, damaged.data())) << "a bad checksum";
    EXPECT_FALSE(target->AddCurrentData(16, 4, size - 2, scene.data())) << "a short record";
    EXPECT_FALSE(target->AddCurrentData(16, CurrentCopyEntry, size, damaged.data())) << "a damaged current scene";
    EXPECT_TRUE(target->AddCurrentData(16, CurrentCopyEntry, size, scene.data()));
    EXPECT_FALSE(target->AddCurrentData(99, 1, size, scene.data())) << "a category the model has no place for";
}

}  // namespace

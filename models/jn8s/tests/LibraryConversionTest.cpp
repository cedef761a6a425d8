// Library entries recalled for a conversion (IMixer::SetCurrentLibraryMemory)
// and what the model writes as a conversion target.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelFixture.h"
#include "mixport/IModelNotes.h"

namespace library_conversion_test {

class LibraryConversionTest : public JN8SModelFixture {
protected:
    void Set(const char* name, int index, int sub, int value) {
        std::unique_ptr<IParameter> p(model->CreateParameter(name));
        model->SetValue(p.get(), index, value, sub);
    }
    int Get(const char* name, int index, int sub) {
        std::unique_ptr<IParameter> p(model->CreateParameter(name));
        return model->GetValue(p.get(), index, sub);
    }
    std::vector<std::string> LeftOut() { return dynamic_cast<IModelNotes&>(*model).TakeLeftOut(); }
};

// An effect entry is recalled into the rack of the first effect whatever
// effect type the console runs; one of a type the console does not have is
// left out and named with its reason.
TEST_F(LibraryConversionTest, EffectEntriesAreRecalledAndARefusalIsNamed) {
    for (int type : {5, 41, 53, 59}) {
        SCOPED_TRACE(type);
        model->ResetMixerMemory(nullptr);
        Set("kEffect/kEffectType", 0, 10, type);
        Set("kEffect/kEffectParam1/0", 0, 11, 1);
        model->StoreCurrentLibraryMemory("TQ", 52, 60, 0);
        model->ResetMixerMemory(nullptr);
        int result = 0;  // as the engine starts it
        model->SetCurrentLibraryMemory("TQ", 52, 60, 52, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Get("kEffect/kEffectType", 0, 10), type);
        EXPECT_EQ(Get("kEffect/kEffectParam1/0", 0, 11), 1);
    }
    EXPECT_TRUE(LeftOut().empty());

    // Type 65 runs only where its unit is installed (none at first).
    store.Element(127)->WriteRawValue(0, 10, 65, 0);
    model->StoreCurrentLibraryMemory("TQ", 52, 61, 0);
    model->SetTitle("Frozen", 52, 61);
    int result = 0;
    model->SetCurrentLibraryMemory("TQ", 52, 61, 52, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LeftOut(), std::vector<std::string>{"its effect type 65 is not available on this console"});
    EXPECT_TRUE(LeftOut().empty()) << "a text is handed out once";
}

// The engine writes a rack's effect before the rack's mount type; the mount
// type then keeps the effect instead of resetting it.
TEST_F(LibraryConversionTest, AMountTypeWrittenByAConversionKeepsTheRacksEffect) {
    Set("kEffect", 1, 6, 1);  // bypass of the effect in rack 5
    Set("kEffect/kEffectType", 1, 10, 5);
    for (int mount : {1, 0, 3}) {
        Set("kRackMount/kRackMountType", 5, 0, mount);
        EXPECT_EQ(Get("kRackMount/kRackMountType", 5, 0), mount);
        EXPECT_EQ(Get("kEffect/kEffectType", 1, 10), 5) << mount;
        EXPECT_EQ(Get("kEffect", 1, 6), 1) << mount;
    }
    // The console's own change of a mount type still resets the rack's effect.
    Write(125, 6, 0, 1);
    EXPECT_EQ(Get("kEffect/kEffectType", 2, 10), 3) << "the default type of the effect of rack 7";
    Set("kEffect/kEffectType", 2, 10, 9);
    Write(125, 6, 0, 3);
    EXPECT_EQ(Get("kEffect/kEffectType", 2, 10), 3);
}

// A dynamics entry going to another model's gate or compressor library: the
// entry's variant and dynamics type decide whether and how it is recalled.
// A channel entry lands where the other model's names read it: a gate in
// the first dynamics, a compressor in the mix dynamics.
TEST_F(LibraryConversionTest, DynamicsEntriesFollowTheGateAndCompressorTable) {
    constexpr int kElementOfVariant[5] = {54, 57, 81, 98, 112};
    struct Case {
        int otherCategory, variant, type, result, recalledVariant;  // -1: nothing recalled
    };
    const Case cases[] = {
        {50, 0, 1, 0, 0},  {50, 1, 0, 0, 0},  {50, 1, 2, -1, -1}, {50, 2, 0, -1, -1}, {50, 4, 1, -1, -1},
        {51, 0, 2, 1, 2},  {51, 1, 5, 1, 2},  {51, 0, 7, 1, 2},   {51, 0, 6, -1, -1}, {51, 1, 1, -1, -1},
        {51, 2, 0, 1, 2},  {51, 3, 4, 2, 3},  {51, 4, 6, 3, 4},   {62, 3, 0, 3, 3},   {60, 1, 6, 1, 1},
    };
    int entry = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE("other " + std::to_string(c.otherCategory) + " variant " + std::to_string(c.variant) +
                     " type " + std::to_string(c.type));
        model->ResetMixerMemory(nullptr);
        jn8s::CElement* dynamics = store.Element(kElementOfVariant[c.variant]);
        dynamics->WriteRawValue(0, 1, c.type, 0);
        dynamics->WriteRawValue(0, 12, 77, 0);  // a sentinel the recall carries
        model->StoreCurrentLibraryMemory("KX3B", 62, entry, c.variant);
        model->ResetMixerMemory(nullptr);
        int result = -5;
        model->SetCurrentLibraryMemory("KX3B", 62, entry, c.otherCategory, &result);
        EXPECT_EQ(result, c.result);
        for (int v = 0; v < 5; ++v)
            EXPECT_EQ(Raw(kElementOfVariant[v], 0, 12) == 77, v == c.recalledVariant) << "variant " << v;
        // An entry left out comes with its reason (the engine names the entry).
        EXPECT_EQ(LeftOut().size(), c.result == -1 ? 1u : 0u);
        ++entry;
    }
    model->StoreCurrentLibraryMemory("KX3B", 62, 90, 0);
    model->SetTitle("Kick Gate", 62, 90);
    int result = 0;
    model->SetCurrentLibraryMemory("KX3B", 62, 90, 51, &result);
    EXPECT_EQ(LeftOut(), std::vector<std::string>{"its dynamics type 0 is not one the other model's compressor "
                                                  "library holds (\"Convert to Gate Library\" takes gates into its "
                                                  "gate library)"});
}

// A model that read a file names the entries of it that no conversion takes
// (the patch and head-amp libraries), once; a target, which read no file,
// names nothing.
TEST_F(LibraryConversionTest, EntriesNoConversionTakesAreNamed) {
    std::unique_ptr<IMixer, Destroy> source{JN8S::create()};
    for (const auto& [category, index] : {std::pair{55, 1}, std::pair{59, 10}}) {
        model->StoreCurrentLibraryMemory("", category, 1, 0);
        std::vector<uint8_t> record(model->GetLibraryDataSize(index));
        unsigned size = static_cast<unsigned>(record.size());
        ASSERT_TRUE(model->GetLibraryData(index, 1, record.data(), &size));
        ASSERT_TRUE(source->AddCurrentData(static_cast<std::uint16_t>(category), 1, size, record.data()));
    }
    auto& notes = dynamic_cast<IModelNotes&>(*source);
    EXPECT_EQ(notes.TakeLeftOut(),
              (std::vector<std::string>{
                  "Input Patch Library: 1 entry was not converted: no library of another model takes them",
                  "HA Library: 1 entry was not converted: no library of another model takes them"}));
    EXPECT_TRUE(notes.TakeLeftOut().empty());
    EXPECT_TRUE(LeftOut().empty());
}

}  // namespace library_conversion_test

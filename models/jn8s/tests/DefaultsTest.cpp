// The memory a fresh JN8S or DV5 model holds, and holds again after a reset:
// the console's default values, inside each parameter's range, and the
// preset entries those defaults are read from.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "DV5.h"
#include "JN8S.h"
#include "JN8SModel.h"
#include "Jn8sMemory.h"

namespace defaults_test {

struct Destroy {
    void operator()(IMixer* m) const { m->Destroy(); }
};
using Model = std::unique_ptr<IMixer, Destroy>;

int Get(IMixer& m, const char* name, int index, int sub) {
    std::unique_ptr<IParameter> p(m.CreateParameter(name));
    return m.GetValue(p.get(), index, sub);
}

constexpr int Code(const char (&text)[5]) {
    return int((uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
               (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3])));
}

struct Default {
    const char* name;
    int index, sub, value;
};
const Default kDefaults[] = {
    {"kInputOn", 0, 0, 1},
    {"kInputOn", 55, 0, 1},
    {"kInputFader", 3, 0, 0},
    {"kDCAFader", 7, 0, 823},
    {"kNameInputChannel/kNameShort1", 0, 0, Code("ch 1")},
    {"kNameInputChannel/kNameShort1", 47, 0, Code("ch48")},
    {"kNameInputChannel/kNameShort1", 48, 0, Code("Rt1L")},
    {"kNameInputChannel/kNameShort1", 55, 0, Code("Rt4R")},
    {"kNameMixModule/kNameShort1", 11, 0, Code("MX12")},
    {"kNameMixModule/kNameShort1", 12, 0, Code("Fx 1")},
    {"kNameMatrixModule/kNameShort1", 7, 0, Code("MT 8")},
    {"kNameStereoOutModule/kNameShort1", 2, 0, Code("MONO")},
    {"kIconInputChannel/kIconID", 47, 0, 22},
    {"kIconInputChannel/kIconID", 48, 0, 29},
    {"kIconMixChannel/kIconID", 11, 0, 39},
    {"kIconMixChannel/kIconID", 12, 0, 29},
    {"kRackMount/kRackMountType", 3, 0, 1},
    {"kRackMount/kRackMountType", 4, 0, 3},
    {"kEffect/kEffectType", 0, 10, 58},
    {"kEffect/kEffectType", 1, 10, 59},
    {"kEffect/kEffectType", 2, 10, 3},
    {"kEffect/kEffectType", 3, 10, 7},
    // An effect's title is that of the preset of its type.
    {"kEffect/kTitle", 0, 0, Code("VRB-")},
    {"kEffect/kTitle", 2, 0, Code("Reve")},
    {"kEffect/kTitle", 3, 0, Code("Mono")},
    {"kInputEQ", 0, 9, 4},
    {"kMixEQ", 15, 13, 4},
    {"kMatrixEQ", 7, 17, 4},
    {"kStereoEQ", 2, 21, 4},
    // A mounted graphic equalizer's left side switch is on (a one-sided one
    // has no right side), an unmounted one's off.
    {"kGEQ/Type-OnR", 0, 3, 1},
    {"kGEQ/Type-OnR", 3, 4, 0},
    {"kGEQ/Type-OnR", 4, 3, 0},
};

class FreshMemoryTest : public ::testing::TestWithParam<IMixer* (*)()> {};

TEST_P(FreshMemoryTest, HoldsTheConsoleDefaultsAfterConstructionAndReset) {
    Model m(GetParam()());
    for (int pass = 0; pass < 2; ++pass) {
        for (const Default& d : kDefaults)
            EXPECT_EQ(Get(*m, d.name, d.index, d.sub), d.value) << d.name << " " << d.index << "/" << d.sub;
        // A scene changes values; the reset recalls the defaults.
        std::unique_ptr<IParameter> on(m->CreateParameter("kInputOn"));
        m->SetValue(on.get(), 0, 0, 0);
        std::unique_ptr<IParameter> type(m->CreateParameter("kEffect/kEffectType"));
        m->SetValue(type.get(), 0, 5, 10);
        m->ResetMixerMemory(nullptr);
    }
}

// The memory holds what it reads back: no stored value lies outside the
// limits of its parameter, where it would be replaced on reading and
// refused by a model that shares the parameter's scale.
TEST_P(FreshMemoryTest, EveryStoredValueLiesInsideItsParameter) {
    Model m(GetParam()());
    jn8s::CMixerMemory& memory = static_cast<jn8s::JN8SModel&>(*m).Store().Memory();
    int outside = 0;
    for (uint32_t id = 0; id < memory.GetElementCount(); ++id) {
        jn8s::CElement* e = memory.GetElement(id);
        if (!e || !e->HasStorage())
            continue;
        for (uint32_t c = 0; c < e->GetChannelCount(); ++c)
            for (uint32_t p = 0; p < e->GetParamCount(); ++p) {
                const int32_t v = e->GetRawValue(c, p), lo = e->GetMin(p, c), hi = e->GetMax(p, c);
                const bool inside = e->GetValueType(p) == 4
                                        ? uint32_t(lo) <= uint32_t(v) && uint32_t(v) <= uint32_t(hi)
                                        : lo <= v && v <= hi;
                if (!inside && ++outside <= 10)
                    ADD_FAILURE() << "element " << id << " channel " << c << " parameter " << p << ": " << v
                                  << " outside " << lo << ".." << hi;
            }
    }
    EXPECT_EQ(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(JN8SAndDV5, FreshMemoryTest, ::testing::Values(&JN8S::create, &DV5::create));

TEST(PresetTest, DynamicsAndEffectPresetsHoldTheTypesTheDefaultRulesLookFor) {
    Model m(JN8S::create());
    jn8s::MemoryStore& store = static_cast<jn8s::JN8SModel&>(*m).Store();
    // Dynamics types 0 to 6 are read from entries 1, 2, 6, 7, 8, 9 and 5.
    const int entryOfType[7] = {1, 2, 6, 7, 8, 9, 5};
    for (int type = 0; type < 7; ++type) {
        int32_t stored = -1;
        ASSERT_EQ(store.Library(7)->GetValueFromEntry(uint32_t(entryOfType[type]), 54, 1, 0, &stored), 0u);
        EXPECT_EQ(stored, type) << "entry " << entryOfType[type];
    }
    // One effect preset per effect type the console runs, titled by its type.
    bool seen[68] = {};
    for (uint32_t entry = 1; entry <= 57; ++entry) {
        int32_t type = -1;
        ASSERT_EQ(store.Library(9)->GetValueFromEntry(entry, 127, 10, 0, &type), 0u) << entry;
        ASSERT_TRUE(type >= 0 && type < 68) << entry;
        EXPECT_FALSE(seen[type]) << "type " << type << " twice";
        seen[type] = true;
    }
    for (int type : {0, 18, 41, 42, 49, 52, 57, 58, 61, 65, 67})
        EXPECT_TRUE(seen[type]) << type;
    for (int type : {43, 48, 50, 51, 62, 64})
        EXPECT_FALSE(seen[type]) << type;
    EXPECT_EQ(m->GetTitle(52, 1).substr(0, 11), "Reverb Hall");
    EXPECT_EQ(m->GetTitle(52, 51).substr(0, 10), "VRB-Q Hall");
}

}  // namespace defaults_test

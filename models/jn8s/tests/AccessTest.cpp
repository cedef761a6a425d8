// The access rules of the JN8S memory: which permission elements decide a
// console write under an access level.

#include <gtest/gtest.h>

#include <memory>

#include "JN8S.h"
#include "JN8SModel.h"
#include "Jn8sMemory.h"
#include "PortRuleTable.h"

namespace {

using jn8s::CPortRuleTable;

class AccessTest : public ::testing::Test {
protected:
    struct Destroy {
        void operator()(IMixer* m) const { m->Destroy(); }
    };
    std::unique_ptr<IMixer, Destroy> model{JN8S::create()};
    jn8s::MemoryStore& store = static_cast<jn8s::JN8SModel&>(*model).Store();
    CPortRuleTable rules{&store.Memory()};

    // Every permission flag of both level columns on.
    void SetUp() override {
        for (uint32_t e = 363; e <= 407; ++e)
            if (jn8s::CElement* p = store.Element(e))
                for (uint32_t ch = 0; ch < p->GetChannelCount(); ++ch)
                    for (uint32_t col = 0; col < 2 && col < p->GetParamCount(); ++col)
                        p->SetValueForced(ch, col, 1, 0, 0);
    }
    // A permission element's flags repeat over its channels.
    void Deny(uint32_t element, uint32_t channel, uint32_t column) {
        jn8s::CElement* e = store.Element(element);
        ASSERT_EQ(e->SetValueForced(channel % e->GetChannelCount(), column, 0, 0, 0) & 0xFFFF, 0u);
    }
    bool Check(uint32_t level, uint16_t element, int16_t parameter, uint32_t channel, int32_t value = 1) {
        return rules.CheckPort(level, 2, {element, parameter}, channel, value);
    }
};

TEST_F(AccessTest, RulesAreSortedInAPrivateCopyAndFound) {
    const auto& sorted = CPortRuleTable::SortedRules();
    EXPECT_EQ(sorted.size(), 342u);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](const jn8s::AccessRule& a, const jn8s::AccessRule& b) {
        return a.element != b.element ? a.element < b.element : a.parameter < b.parameter;
    }));
    EXPECT_EQ(jn8s::kAccessRules[0].element, 1) << "the stored table keeps its order";
    EXPECT_EQ(jn8s::kAccessRules[1].element, 3);
    EXPECT_EQ(CPortRuleTable::FindRule({50, 0})->a, 365);
    EXPECT_EQ(CPortRuleTable::FindRule({50, 1}), nullptr) << "no row for that parameter";
    EXPECT_EQ(CPortRuleTable::FindRule({62, 7})->a, 375) << "a row of every parameter";
    EXPECT_EQ(CPortRuleTable::FindRule({66, -1})->a, 366) << "a key of the whole element finds its first row";
    EXPECT_EQ(CPortRuleTable::FindRule({52, 0}), nullptr);
}

TEST_F(AccessTest, LevelsReadTheirColumnOfThePermissionElement) {
    Deny(365, 3, 0);
    EXPECT_TRUE(Check(0, 50, 0, 3)) << "level 0 is unrestricted";
    EXPECT_FALSE(Check(1, 50, 0, 3));
    EXPECT_TRUE(Check(2, 50, 0, 3));
    Deny(365, 3, 1);
    EXPECT_FALSE(Check(2, 50, 0, 3));
    EXPECT_FALSE(Check(3, 50, 0, 3));
    EXPECT_TRUE(Check(3, 50, 0, 4));
    EXPECT_TRUE(Check(1, 52, 0, 3)) << "an element without rules is never restricted";
}

TEST_F(AccessTest, SendsPansGroupsAndPatchesPickTheirChannels) {
    // Send position of mix 1 from input 3: 364 at the input, 368 at mix 1.
    Deny(368, 1, 0);
    EXPECT_FALSE(Check(1, 66, 7, 3));
    EXPECT_TRUE(Check(1, 66, 10, 3)) << "mix 2's send";
    // The pan to mix pair 2 (parameter 2): 368 at channel 4.
    EXPECT_TRUE(Check(1, 67, 2, 3));
    Deny(368, 4, 0);
    EXPECT_FALSE(Check(1, 67, 2, 3));
    // A mute-group assignment checks 375 at the group number.
    Deny(375, 5, 0);
    EXPECT_FALSE(Check(1, 62, 5, 0));
    EXPECT_TRUE(Check(1, 62, 4, 5));
    // An output patch from port 0 to 40 checks 381 only; from 40 to 200 also 382.
    Deny(382, 2, 0);
    EXPECT_TRUE(Check(1, 149, 0, 2, 40)) << "382 is not asked";
    store.Element(149)->SetValueForced(2, 0, 40, 0, 0);
    EXPECT_FALSE(Check(1, 149, 0, 2, 200));
    EXPECT_TRUE(Check(1, 149, 0, 2, 50));
    // Library operations take their fixed permission element.
    Deny(386, 0, 0);
    EXPECT_FALSE(rules.CheckPort(1, 3, {0, 0}, 0, 0));
    EXPECT_TRUE(rules.CheckPort(1, 4, {0, 0}, 0, 0));
}

TEST_F(AccessTest, TheMemoryAsksOnlyForConsoleWrites) {
    Deny(365, 0, 0);
    store.Element(362)->SetValueForced(0, 0, 1, 0, 0);  // access level 1
    jn8s::CElement* fader = store.Element(50);
    EXPECT_EQ(fader->SetValue(0, 0, 500, 2047, 1) & 0xFFFF, 0xFFEEu) << "a console write is refused";
    EXPECT_EQ(fader->GetRawValue(0, 0), 0);
    std::unique_ptr<IParameter> p(model->CreateParameter("kInputFader"));
    model->SetValue(p.get(), 0, 500, 0);  // the engine's write is never checked
    EXPECT_EQ(model->GetValue(p.get(), 0, 0), 500);
}

}  // namespace

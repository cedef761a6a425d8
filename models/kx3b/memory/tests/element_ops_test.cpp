// The element's operations beyond the set and get paths: the third value
// set, bulk values, marking differences between the value sets, the context
// switches and the slot table.
#include <set>
#include <string>

#include "ElementSlots.h"
#include "memory_fixture.h"

namespace kx3b::test {
namespace {

constexpr uint32_t M2 = CElement::kAutomatic;

// Element 0 (one channel, thirteen 16-bit words, word 6 defaults to 20) with a
// third set, and words 2 and 3 sharing group 2.
class ElementOpsTest : public MemoryTest {
protected:
    void SetUp() override
    {
        m_table.Descriptor(0)[0] |= 1u << 26;
        uint32_t& w3 = m_table.Descriptor(0)[3 + 3];
        w3 = (w3 & 0xFFFF) | 2u << 16;
        Build(&m_table.table);
    }
    TestTable m_table;
};

TEST_F(ElementOpsTest, TheThirdSetHoldsClampedValuesOfItsOwn)
{
    CElement& e = E(3);  // one 8-bit word and one bit
    EXPECT_EQ(e.SetThirdValue(0, 0, 300), kOk);
    EXPECT_EQ(e.GetThirdValue(0, 0), 255);
    EXPECT_EQ(e.SetThirdValue(0, 0, 255), kUnchanged);
    EXPECT_EQ(e.GetValue(0, 0, M2), 0) << "the set path's values are not touched";
    EXPECT_EQ(e.SetThirdValue(0, 1, 1), kOk);
    EXPECT_EQ(e.GetThirdValue(0, 1), 1);
    EXPECT_EQ(e.SetThirdValue(1, 0, 1), kOutOfRange);
    EXPECT_EQ(E(39).SetThirdValue(0, 0, 1), kOutOfRange) << "no third set";
    EXPECT_EQ(E(39).GetThirdValue(0, 0), 0);
    EXPECT_EQ(E(39).CopyToThirdSet(), kOutOfRange);

    uint32_t offset = 0, size = 9, bit = 9;
    ASSERT_EQ(e.GetThirdValueOffset(0, 1, &offset, &size, &bit), kOk);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(bit, 0u);
    uint32_t offset0 = 0;
    ASSERT_EQ(e.GetThirdValueOffset(0, 0, &offset0, &size, &bit), kOk);
    EXPECT_EQ(offset, offset0 + 1);
    EXPECT_EQ(E(39).GetThirdValueOffset(0, 0, &offset, &size, &bit), kOutOfRange);
}

TEST_F(ElementOpsTest, CopyToThirdSetCarriesValuesNotBytes)
{
    ASSERT_EQ(E(0).GetValue(0, 6, M2), 20);
    E(0).WriteRawValue(0, 0, 0x1234, CElement::kPrimary);
    ASSERT_EQ(E(0).CopyToThirdSet(), kOk);
    EXPECT_EQ(E(0).GetThirdValue(0, 6), 20);
    EXPECT_EQ(E(0).GetThirdValue(0, 0), 0x1234);
}

TEST_F(ElementOpsTest, GroupValuesListTheParametersOfOneGroup)
{
    CElement& e = E(0);
    EXPECT_EQ(e.GetMaxGroupSize(), 2u);
    e.WriteRawValue(0, 2, 7, CElement::kPrimary);
    e.WriteRawValue(0, 3, 9, CElement::kPrimary);
    int32_t buffer[4] = {-1, -1, -1, -1};
    uint32_t first = 99;
    ASSERT_EQ(e.GetGroupValues(2, 0, &first, buffer), kOk);
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(buffer[1], 7);
    EXPECT_EQ(buffer[2], 9);
    EXPECT_EQ(e.GetGroupValues(13, 0, &first, buffer), kOutOfRange);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[2], 0);
}

TEST_F(MemoryTest, ClearingEveryChangedBitClearsTheLastPartByteToo)
{
    uint32_t partByte = 0;
    for (uint32_t id = 0; id < M().ElementCount(); ++id) {
        CElement& e = E(id);
        const uint32_t bits = e.ChannelCount() * e.ParamCount();
        if (e.GetAreaCode() != vega::kAreaCurrent || bits % 8 == 0)
            continue;
        ++partByte;
        for (uint32_t c = 0; c < e.ChannelCount(); ++c)
            for (uint32_t p = 0; p < e.ParamCount(); ++p)
                e.SetChangedBit(c, p, true);
        ASSERT_TRUE(e.IsChanged(e.ChannelCount() - 1, e.ParamCount() - 1)) << id;
        e.ClearEveryChangedBit();
        for (uint32_t c = 0; c < e.ChannelCount(); ++c)
            for (uint32_t p = 0; p < e.ParamCount(); ++p)
                ASSERT_FALSE(e.IsChanged(c, p)) << id << " " << c << "/" << p;
    }
    EXPECT_GT(partByte, 0u);
}

TEST_F(MemoryTest, BulkValuesAndAddresses)
{
    E(39).WriteRawValue(5, 0, 0x0102, CElement::kPrimary);
    uint8_t out[128] = {};
    EXPECT_EQ(E(39).GetParamValues(0, 127, out), kBufferTooSmall);
    ASSERT_EQ(E(39).GetParamValues(0, 128, out), kOk);
    EXPECT_EQ(out[10], 1);
    EXPECT_EQ(out[11], 2);
    EXPECT_EQ(E(39).GetParamValues(1, 128, out), kOutOfRange);

    // Same channel count and type: the array is copied; otherwise refused.
    ASSERT_EQ(E(0).CopyParamArray(39, 0, 333, 0), kOk);
    EXPECT_EQ(E(333).GetValue(5, 0, CElement::kPrimary), 0x0102);
    EXPECT_EQ(E(0).CopyParamArray(39, 0, 62, 0), kNotAvailable);
    EXPECT_EQ(E(0).CopyParamArray(39, 0, 338, 0), kNotAvailable);

    uint8_t* at = nullptr;
    uint32_t size = 0, bit = 0;
    ASSERT_EQ(E(39).GetValueLocation(5, 0, &at, &size, &bit), kOk);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(at[0], 1);
    EXPECT_EQ(E(39).GetValueLocation(64, 0, &at, &size, &bit), kOutOfRange);
    EXPECT_EQ(at, nullptr);

    // A list of raw writes stops at the first failure.
    const uint32_t list[] = {3, 39, 6, 0, 500, 39, 64, 0, 1, 39, 7, 0, 600};
    EXPECT_EQ(E(0).SetElementValues(list, kAllPlanes), kOutOfRange);
    EXPECT_EQ(E(39).GetValue(6, 0, M2), 500);
    EXPECT_EQ(E(39).GetValue(7, 0, M2), 0);
}

TEST_F(MemoryTest, AlternateDifferencesAreMarkedInTheAllowedPlanesOnly)
{
    CElement& e = E(39);
    e.ClearAllChanged(kAllPlanes);
    e.WriteRawValue(5, 0, 100, CElement::kPrimary);
    std::vector<uint32_t> events;
    M().Callbacks().Add(kAllPlanes, [&](uint32_t, const StackedEvent& ev) { events.push_back(ev.event); });
    ASSERT_EQ(e.MarkAlternateDifferences(0x13), kOk);
    EXPECT_TRUE(e.IsPlaneBitSet(5, 0, 1));
    EXPECT_FALSE(e.IsPlaneBitSet(5, 0, 0)) << "plane 0 is outside the alternate plane mask";
    EXPECT_FALSE(e.IsPlaneBitSet(4, 0, 1));
    EXPECT_TRUE(events.empty()) << "marking differences is quiet";
    EXPECT_FALSE(M().IsQuiet());
    EXPECT_EQ(E(125).MarkAlternateDifferences(2), kNotAvailable);
}

TEST_F(MemoryTest, SwitchesAndNoticesReachTheContextAndTheCallbacks)
{
    std::vector<StackedEvent> events;
    M().Callbacks().Add(kAllPlanes, [&](uint32_t, const StackedEvent& ev) { events.push_back(ev); });
    CElement& e = E(39);
    e.SetRelatedProcsEnabled(false);
    EXPECT_FALSE(E(0).AreRelatedProcsEnabled());
    e.SetRelatedProcsEnabled(true);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, 32u);
    EXPECT_EQ(events[0].words[0], 0u);
    EXPECT_EQ(events[1].words[0], 1u);

    events.clear();
    e.ClearAllChanged(kAllPlanes);
    EXPECT_EQ(e.NotifyMarkRequest(3, 0, 0x7), kOk);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, 30u);
    EXPECT_EQ(events[0].words[0], 0x7u & e.GetPlaneMask());
    EXPECT_FALSE(e.IsPlaneBitSet(3, 0, 1)) << "a mark request marks nothing";
    ASSERT_EQ(L(0).StoreEntry(0, 0, 3, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(e.RedirectToRecord(3), kOk);
    events.clear();
    EXPECT_FALSE(e.IsContextAtBase(M2));
    e.NotifyMarkRequest(3, 0, 0x7);
    EXPECT_TRUE(events.empty()) << "no notice while the context is redirected";
    e.SetContextData(e.GetAreaBase());
    EXPECT_TRUE(e.IsContextAtBase(M2));

    for (auto [set, get] : {std::pair{&CElement::SetContextFlag6, &CElement::GetContextFlag6},
                            std::pair{&CElement::SetContextFlag7, &CElement::GetContextFlag7},
                            std::pair{&CElement::SetMarkOnSet, &CElement::IsMarkOnSet},
                            std::pair{&CElement::SetPrimaryOnly, &CElement::IsPrimaryOnly}}) {
        (e.*set)(true);
        EXPECT_TRUE((E(0).*get)());
        (e.*set)(false);
        EXPECT_FALSE((E(0).*get)());
    }
    e.SetScratchWord(77);
    EXPECT_EQ(E(1).GetScratchWord(), 77u);
    EXPECT_EQ(E(0).GetStoreVersion(0), 2u);                                  // scene library
    EXPECT_EQ(E(0).GetStoreVersion(M().LibraryCount()), 2u);                 // collection 0
    EXPECT_EQ(E(0).GetStoreVersion(M().LibraryCount() + M().CollectionCount()), 0u);
    EXPECT_EQ(e.GetLibraryTable()[3], &L(3));
    EXPECT_EQ(e.GetCollectionTable()[1], &C(1));
}

// A parameter's summary bit stands for both value sets: marked in the
// alternate set, the parameter counts as changed also while the primary
// set is in use; it goes when the last channel's bit in the plane goes.
TEST_F(MemoryTest, PlaneSummariesAreSharedByBothSets)
{
    CElement& comp = E(45);  // 64 channels, both sets
    comp.ClearAllChanged(kAllPlanes);
    comp.MarkPlanes(3, 2, 2, CElement::kAlternate);
    EXPECT_FALSE(comp.IsPlaneBitSet(3, 2, 1));
    EXPECT_TRUE(comp.IsParamChanged(2, 2));
    EXPECT_FALSE(comp.IsParamChanged(3, 2));
    EXPECT_FALSE(comp.IsParamChanged(2, 0x10)) << "plane 4 decides";

    comp.MarkChanged(0, 5, 2);
    comp.MarkChanged(1, 5, 2);
    EXPECT_TRUE(comp.TestAndClearChanged(0, 5, 2, true));
    EXPECT_TRUE(comp.IsParamChanged(5, 2));
    EXPECT_TRUE(comp.TestAndClearChanged(1, 5, 2, true));
    EXPECT_FALSE(comp.IsParamChanged(5, 2));
    EXPECT_FALSE(comp.IsAnyChanged(2));
}

// The slot table names every operation once, in slot order; a slot that is
// not served says with which status and why.
TEST(Kx3bElementSlots, EverySlotIsNamedOnceAndRefusalsSayWhy)
{
    std::set<std::string> names;
    for (uint32_t i = 0; i < kElementSlotCount; ++i) {
        const ElementSlot& s = kElementSlots[i];
        EXPECT_EQ(s.slot, i + 1);
        EXPECT_TRUE(names.insert(s.name).second) << s.name;
        EXPECT_EQ(s.refusal == kOk, s.reason == nullptr) << s.name;
    }
    EXPECT_STREQ(kElementSlots[42].name, "SetThirdValue");
    EXPECT_STREQ(kElementSlots[127].name, "WriteRawValueIfChanged");
}

} // namespace
} // namespace kx3b::test

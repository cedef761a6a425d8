// The KX3B memory: building, areas, the element set path and change planes,
// record packing and import, and the usage counters.
#include "memory_fixture.h"

#include <typeinfo>

namespace kx3b::test {
namespace {

TEST_F(MemoryTest, BuildsFromTheReconstructedTablesWithoutOverflow)
{
    EXPECT_EQ(M().ElementCount(), 402u);
    EXPECT_EQ(M().LibraryCount(), 12u);
    EXPECT_EQ(M().CollectionCount(), 20u);
    EXPECT_EQ(M().GetAreaUsed(1), 0u) << "an area was too small for what the tables ask";
    for (uint32_t id = 0; id < M().ElementCount(); ++id) {
        const bool vsc = id == 125 || id == 126 || id == 133 || id == 134;
        EXPECT_EQ(dynamic_cast<CElementVSC*>(M().Element(id)) != nullptr, vsc) << id;
    }
    // After Init: callbacks on, related procs on, quiet and no-dirty off.
    EXPECT_TRUE(M().CallbacksOn());
    EXPECT_FALSE(M().IsQuiet());
    EXPECT_FALSE(M().IsNoDirtyNotify());
    EXPECT_TRUE(M().Context().flags & kCtxRelatedOn);
    EXPECT_EQ(M().Context().altPlaneMask, 26u);
    // The initial values: the scene image's title, the image records as presets.
    char title[17];
    ASSERT_EQ(L(5).GetTitle(1, title), kOk);
    EXPECT_STREQ(title, "Bass Drum 1     ");
    EXPECT_EQ(E(117).GetValue(0, 0, CElement::kAutomatic), 8);
}

TEST_F(MemoryTest, AreaAllocatorAlignsAndOverflowsToTheCountedHeap)
{
    CMixerMemory memory;
    std::vector<uint8_t> a(CMixerMemory::kBufferASize), b(CMixerMemory::kBufferBSize), c(CMixerMemory::kBufferCSize),
        counters(CMixerMemory::kCountersSize);
    ASSERT_EQ(memory.Init(nullptr, a.data(), b.data(), c.data(), counters.data(), 0, 0, 0), 0);
    EXPECT_EQ(memory.ContextCount(), 1u);
    const uint32_t area = AreaCode(6);
    const uint32_t used = memory.GetAreaUsed(area);
    uint8_t* first = memory.AllocateInArea(1, 1, area);
    EXPECT_EQ(memory.GetAreaUsed(area), used + 1);
    uint8_t* aligned = memory.AllocateInArea(1, 4, area);
    EXPECT_EQ((aligned - first) % 1, 0);
    EXPECT_EQ(memory.GetAreaUsed(area) % 4, 0u);
    const uint32_t left = 1024 - memory.GetAreaUsed(area);
    const uint32_t heapBefore = memory.GetAreaUsed(1);
    uint8_t* exact = memory.AllocateInArea(left, 1, area);  // ends exactly at the area's end: heap
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(memory.GetAreaUsed(1), heapBefore + left);
    EXPECT_NE(memory.AllocateInArea(left - 1, 1, area), nullptr);
    EXPECT_EQ(memory.AllocateInArea(1, 1, 0x90000000u), nullptr);
    EXPECT_EQ(memory.Init(nullptr, a.data(), b.data(), c.data(), counters.data(), 0, 0, 7), 7);
}

TEST_F(MemoryTest, SelectionIndexAcceptsOnlyEntryZeroValueZero)
{
    EXPECT_EQ(M().SetSelectionIndex(0, 0, kAllPlanes), kUnchanged);
    EXPECT_EQ(M().SetSelectionIndex(1, 0, kAllPlanes), kOutOfRange);
    EXPECT_EQ(M().SetSelectionIndex(0, 5, kAllPlanes), kOutOfRange);
}

TEST_F(MemoryTest, ChecksumOfTheDocumentedVector)
{
    const uint8_t record[12] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0};
    const uint32_t stored = memRecordChecksum(record, sizeof record);
    uint8_t bytes[4];
    std::memcpy(bytes, &stored, 4);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xFC);
}

// ---- the set path ----

class SetPathTest : public MemoryTest {
protected:
    void SetUp() override
    {
        data::ParamInfoRow& u8 = t.OwnInfo(376, 0);
        u8.minimum = 0;
        u8.maximum = 100;
        data::ParamInfoRow& u32 = t.OwnInfo(113, 0);
        u32.minimum = 0;
        u32.maximum = 100;
        u32.defaultValue = 0;
        data::ParamInfoRow& stepped = t.OwnInfo(39, 0);
        stepped.exceptionProc = 31;
        data::ParamInfoRow& skip = t.OwnInfo(36, 0);
        skip.exceptionProc = 40;
        t.exceptions[31] = [](ElementTable e, ValueRecord* r, uint32_t) -> Status {
            // Moves the value from the current one in whole steps of 5.
            const int32_t cur = e[r->elementId]->GetValue(r->channel, r->parameter, CElement::kAutomatic);
            r->value = cur + (r->value > cur ? 5 : -5);
            return r->value > 20 ? kRefused : kOk;
        };
        t.exceptions[40] = [](ElementTable, ValueRecord*, uint32_t) -> Status { return kSkipWrite; };
        Build(&t.table);
    }
    TestTable t;
};

TEST_F(SetPathTest, ClampsComparesAndStoresByType)
{
    CElement& e = E(376);  // 0..100, starts at its default 100
    ASSERT_EQ(e.SetValueCore(0, 0, 50, kAllPlanes, CElement::kAutomatic), kOk);
    EXPECT_EQ(e.SetValueCore(0, 0, 200, kAllPlanes, CElement::kAutomatic), kOk);
    EXPECT_EQ(e.GetValue(0, 0, CElement::kAutomatic), 100);
    EXPECT_EQ(e.SetValueCore(0, 0, 150, kAllPlanes, CElement::kAutomatic), kUnchanged);

    CElement& att = E(40);  // word 1: signed 16-bit
    EXPECT_EQ(att.SetValueCore(3, 1, -5, kAllPlanes, CElement::kAutomatic), kOk);
    EXPECT_EQ(att.GetValue(3, 1, CElement::kAutomatic), -5);
    uint32_t offset, size, bit;
    ASSERT_EQ(att.GetValueOffset(3, 1, &offset, &size, &bit), kOk);
    EXPECT_EQ(M().PrimaryBase()[offset], 0xFF);
    EXPECT_EQ(M().PrimaryBase()[offset + 1], 0xFB);

    CElement& name = E(113);  // unsigned 32-bit compares unsigned
    EXPECT_EQ(name.GetValue(0, 0, CElement::kAutomatic), 0x20202020);
    EXPECT_EQ(name.SetValueCore(0, 0, int32_t(0x80000000u), kAllPlanes, CElement::kAutomatic), kOk);
    EXPECT_EQ(name.GetValue(0, 0, CElement::kAutomatic), 100);

    e.SetUnchecked(true);
    EXPECT_EQ(e.SetValueCore(1, 0, 250, kAllPlanes, CElement::kAutomatic), kOk);
    EXPECT_EQ(e.GetValue(1, 0, CElement::kAutomatic), 250);
    EXPECT_EQ(e.SetValueCore(1, 0, 250, kAllPlanes, CElement::kAutomatic), kUnchanged);
    e.SetUnchecked(false);

    EXPECT_EQ(e.SetValueCore(3, 0, 1, kAllPlanes, CElement::kAutomatic), kOutOfRange);
    EXPECT_EQ(e.SetValueCore(0, 3, 1, kAllPlanes, CElement::kAutomatic), kOutOfRange);
    // A channel or word the element does not have reads as no value, not as
    // the storage beside it.
    EXPECT_EQ(e.GetValue(e.ChannelCount(), 0, CElement::kAutomatic), 0);
    EXPECT_EQ(att.GetValue(3, att.ParamCount(), CElement::kAutomatic), 0);
}

TEST_F(SetPathTest, ExceptionProcsStepRefuseAndSkip)
{
    CElement& phase = E(36);
    EXPECT_EQ(phase.SetValueCore(0, 0, 1, kAllPlanes, CElement::kAutomatic), kOk);
    EXPECT_EQ(phase.GetValue(0, 0, CElement::kAutomatic), 0);

    CElement& fader = E(39);
    EXPECT_EQ(fader.IncrementValue(2, 0, 3, kAllPlanes), kOk);
    EXPECT_EQ(fader.GetValue(2, 0, CElement::kAutomatic), 15);
    std::vector<StackedEvent> refusals;
    M().Callbacks().Add(kAllPlanes, [&](uint32_t, const StackedEvent& ev) {
        if (ev.event == 44)
            refusals.push_back(ev);
    });
    EXPECT_EQ(fader.IncrementValue(2, 0, 5, kAllPlanes), kRefused);  // stops at the first refused step
    EXPECT_EQ(fader.GetValue(2, 0, CElement::kAutomatic), 20);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].words[1], 39u);
}

// Asking a word's value rule writes nothing, even where the rule would
// step or refuse the value; a word without a rule lets any value go on.
TEST_F(SetPathTest, AValueRuleCanBeAskedWithoutWriting)
{
    CElement& fader = E(39);
    EXPECT_EQ(fader.CheckException(2, 0, 3, kAllPlanes), kOk);
    EXPECT_EQ(fader.CheckException(2, 0, 30, kAllPlanes), kOk);  // steps to 5 from 0
    ASSERT_EQ(fader.SetValueCore(2, 0, 30, kAllPlanes, CElement::kAutomatic), kOk);
    ASSERT_EQ(fader.SetValueCore(2, 0, 30, kAllPlanes, CElement::kAutomatic), kOk);
    ASSERT_EQ(fader.SetValueCore(2, 0, 30, kAllPlanes, CElement::kAutomatic), kOk);
    ASSERT_EQ(fader.SetValueCore(2, 0, 30, kAllPlanes, CElement::kAutomatic), kOk);
    EXPECT_EQ(fader.CheckException(2, 0, 30, kAllPlanes), kRefused);  // 25 would be past 20
    EXPECT_EQ(fader.GetValue(2, 0, CElement::kAutomatic), 20);
    EXPECT_EQ(E(36).CheckException(0, 0, 1, kAllPlanes), kSkipWrite);
    EXPECT_EQ(E(376).CheckException(0, 0, 12345, kAllPlanes), kOk);
    EXPECT_EQ(E(376).CheckException(E(376).ChannelCount(), 0, 0, kAllPlanes), kOutOfRange);
}

TEST_F(MemoryTest, ModeTwoFollowsTheAlternateSwitch)
{
    CElement& fader = E(39);
    ASSERT_TRUE(fader.HasAlternateSet());
    ASSERT_EQ(E(287).SetValueCore(0, 42, 1, kAllPlanes, CElement::kAutomatic), kOk);
    EXPECT_TRUE(fader.IsAlternateActive());
    EXPECT_EQ(fader.SetValueCore(0, 0, 77, kAllPlanes, CElement::kAutomatic), kOk);
    EXPECT_EQ(fader.GetValue(0, 0, CElement::kAlternate), 77);
    EXPECT_EQ(fader.GetValue(0, 0, CElement::kPrimary), 0);
    M().Context().flags |= kCtxPrimaryOnly;
    EXPECT_FALSE(fader.IsAlternateActive());
    EXPECT_EQ(fader.SetValueCore(0, 0, 55, kAllPlanes, CElement::kAutomatic), kOk);
    EXPECT_EQ(fader.GetValue(0, 0, CElement::kPrimary), 55);
    EXPECT_EQ(fader.GetValue(0, 0, CElement::kAlternate), 77);
}

// A raw checked read answers what GetValue reads, in every mode and for
// every kind of element (with and without an alternate set, the VSC ones),
// at the base and with the context on a stored scene, and past the last
// channel while the element is unchecked.
TEST_F(MemoryTest, CheckedRawReadsAnswerWhatGetValueReads)
{
    ASSERT_EQ(L(0).StoreEntry(0, 0, 3, kAllPlanes, 0, false), kOk);
    const auto pattern = [](uint32_t id, uint32_t c, uint32_t p, int32_t shift) {
        return int32_t((id * 31 + c * 7 + p * 3) % 97) + 1 + shift;
    };
    for (const int32_t shift : {0, 100}) {
        if (shift != 0)
            ASSERT_EQ(E(0).RedirectToRecord(3), kOk);
        for (uint32_t id = 0; id < M().ElementCount(); ++id) {
            CElement& e = E(id);
            if (!e.HasStorage() || e.ChannelCount() == 0)
                continue;
            const uint32_t last = e.ChannelCount() - 1;
            for (uint32_t p = 0; p < e.ParamCount(); ++p)
                for (uint32_t c : {0u, last}) {
                    if (id == 287 && p == 42)
                        continue;  // the alternate switch: read as stored, whatever the mode
                    e.WriteRawValue(c, p, pattern(id, c, p, shift), CElement::kPrimary);
                    if (e.HasAlternateSet())
                        e.WriteRawValue(c, p, pattern(id, c, p, shift + 50), CElement::kAlternate);
                    for (uint32_t mode : {CElement::kPrimary, CElement::kAlternate, CElement::kAutomatic})
                        ASSERT_EQ(e.GetValueChecked(c, p, true, mode), e.GetValue(c, p, mode))
                            << id << " " << c << " " << p << " " << mode << " " << shift;
                }
            e.SetUnchecked(true);
            for (uint32_t mode : {CElement::kPrimary, CElement::kAutomatic})
                EXPECT_EQ(e.GetValueChecked(last + 1, 0, true, mode), e.GetValue(last + 1, 0, mode)) << id;
            e.SetUnchecked(false);
            EXPECT_EQ(e.GetValueChecked(last + 1, 0, true, CElement::kAutomatic), e.GetStaticDefault(0)) << id;
        }
    }
    M().SetContextData(M().PrimaryBase());
}

// The checked read takes a short way where the element's read plan covers a
// parameter and the full way elsewhere; the two answer alike for every
// element, parameter and channel (one past each end too), in every mode, raw
// or not. The values lie in and out of their limits; among the parameters
// are a get procedure, a limit procedure and an unsigned 32-bit word whose
// maximum only an unsigned compare orders; the alternate switch is off and
// on, the memory's raw mode and the primary-only flag off and on, and the
// context (both sets) at its base and on a stored scene that holds other
// values. Element 376 is moved to the current area, where every other element
// has an alternate set, and the switch's element is given an alternate set.
class PlannedReadTest : public MemoryTest {
protected:
    static constexpr uint32_t kGetWord = 0, kGetElement = 37;        // 64 channel on switches
    static constexpr uint32_t kLimitWord = 0, kLimitElement = 39;    // faders, with an alternate set
    static constexpr uint32_t kWideWord = 0, kWideElement = 113;     // an unsigned 32-bit word
    static constexpr uint32_t kMoved = 376;

    void SetUp() override
    {
        gets.assign(t.table.gets.procs, t.table.gets.procs + t.table.gets.count);
        gets.push_back([](ElementTable, ValueRecord* r) -> Status {
            if (r->channel % 2)
                return kNotAvailable;  // the value as read
            r->value = r->value * 3 + 1;
            return kOk;
        });
        limits.assign(t.table.minMax.procs, t.table.minMax.procs + t.table.minMax.count);
        limits.push_back([](ElementTable, ValueRecord* r, int maximum) {
            return int32_t(r->channel % 5) + (maximum ? 40 : 3);
        });
        t.OwnInfo(kGetElement, kGetWord).getProc = uint8_t(gets.size() - 1);
        t.OwnInfo(kLimitElement, kLimitWord).minMaxProc = uint8_t(limits.size() - 1);
        data::ParamInfoRow& wide = t.OwnInfo(kWideElement, kWideWord);
        ASSERT_EQ(wide.valueType, 4);
        wide.minimum = 0;
        wide.maximum = int32_t(0xFFFFFFF0u);
        t.table.gets = {gets.data(), uint32_t(gets.size())};
        t.table.minMax = {limits.data(), uint32_t(limits.size())};
        t.Descriptor(kMoved)[0] &= ~uint32_t(kAreaNone);
        t.Descriptor(287)[0] |= 1u << 24;
        Build(&t.table);
        ASSERT_TRUE(E(kMoved).IsCurrentArea());
        ASSERT_FALSE(E(kMoved).HasAlternateSet());
        ASSERT_TRUE(E(287).HasAlternateSet());
        ASSERT_EQ(M().GetAreaUsed(1), 0u);
    }

    // Values around the static limits, and far outside them.
    static int32_t Pattern(const CElement& e, uint32_t c, uint32_t p, uint32_t salt)
    {
        const int64_t lo = e.GetStaticMin(p), hi = e.GetStaticMax(p);
        const int64_t choices[] = {lo, hi, lo - 1, hi + 1, (lo + hi) / 2, 0x80000005, 50, -3};
        return int32_t(uint32_t(choices[(e.Id() * 31 + c * 7 + p * 3 + salt) % 8]));
    }

    TestTable t;
    std::vector<GetProc> gets;
    std::vector<MinMaxProc> limits;
};

TEST_F(PlannedReadTest, ThePlannedReadAnswersWhatTheFullReadAnswers)
{
    // The stored scene keeps the values from before the fill below.
    ASSERT_EQ(L(0).StoreEntry(0, 0, 3, kAllPlanes, 0, false), kOk);
    M().SetRawMode(true);
    for (uint32_t id = 0; id < M().ElementCount(); ++id) {
        CElement& e = E(id);
        for (uint32_t p = 0; p < e.ParamCount(); ++p)
            for (uint32_t c = 0; c < e.ChannelCount(); ++c) {
                if (id == 287 && p == 42)
                    continue;  // the alternate switch, set below
                e.WriteRawValue(c, p, Pattern(e, c, p, 0), CElement::kPrimary);
                if (e.HasAlternateSet())
                    e.WriteRawValue(c, p, Pattern(e, c, p, 3), CElement::kAlternate);
            }
    }
    M().SetRawMode(false);
    // Out of its static limits, in those of its procedure, and the other way round.
    ASSERT_EQ(E(kLimitElement).WriteRawValue(1, kLimitWord, 30, CElement::kPrimary), kOk);
    ASSERT_EQ(E(kLimitElement).WriteRawValue(2, kLimitWord, 1, CElement::kPrimary), kOk);
    ASSERT_EQ(E(kWideElement).WriteRawValue(0, kWideWord, int32_t(0x80000005u), CElement::kPrimary), kOk);

    uint64_t reads = 0;
    uint32_t mismatches = 0;
    for (const bool stored : {false, true}) {
        if (stored) {
            ASSERT_EQ(E(0).RedirectToRecord(3), kOk);
            ASSERT_EQ(E(0).RedirectAltToRecord(3), kOk);
        }
        for (const int32_t alternate : {0, 1}) {
            ASSERT_EQ(E(287).WriteRawValue(0, 42, alternate, CElement::kPrimary), kOk);
            for (const bool rawMode : {false, true})
                for (const bool primaryOnly : {false, true}) {
                    M().SetRawMode(rawMode);
                    M().Context().flags = primaryOnly ? M().Context().flags | kCtxPrimaryOnly
                                                      : M().Context().flags & ~kCtxPrimaryOnly;
                    for (uint32_t id = 0; id < M().ElementCount(); ++id) {
                        const CElement& e = E(id);
                        for (uint32_t p = 0; p <= e.ParamCount(); ++p)
                            for (uint32_t c = 0; c <= e.ChannelCount(); ++c)
                                for (const uint32_t mode : {CElement::kPrimary, CElement::kAlternate, CElement::kAutomatic})
                                    for (const bool raw : {false, true}) {
                                        ++reads;
                                        const int32_t planned = e.GetValueChecked(c, p, raw, mode);
                                        const int32_t full = e.GetValueCheckedFull(c, p, raw, mode);
                                        if (planned != full && ++mismatches <= 10)
                                            ADD_FAILURE() << "element " << id << " word " << p << " channel " << c
                                                          << " mode " << mode << " raw " << raw << " stored " << stored
                                                          << " switch " << alternate << " raw mode " << rawMode
                                                          << " primary only " << primaryOnly << ": " << planned
                                                          << " != " << full;
                                    }
                    }
                }
        }
    }
    M().SetRawMode(false);
    M().Context().flags &= ~kCtxPrimaryOnly;
    M().SetContextData(M().PrimaryBase());
    M().SetContextAlternateData(M().AlternateBase());
    EXPECT_EQ(mismatches, 0u) << "of " << reads << " reads";
}

TEST_F(MemoryTest, LockedValuesAreRefusedUnlessQuiet)
{
    CElement& on = E(37);
    ASSERT_EQ(on.SetLockBit(4, 0, true), kOk);
    EXPECT_EQ(on.SetValueCore(4, 0, 1, kAllPlanes, CElement::kAutomatic), kLocked);
    M().SetQuiet(true);
    EXPECT_EQ(on.SetValueCore(4, 0, 1, kAllPlanes, CElement::kAutomatic), kOk);
}

TEST_F(MemoryTest, SetElementValueMarksOnlyRealChanges)
{
    CElement& e0 = E(0);
    CElement& on = E(37);
    on.ClearAllChanged(kAllPlanes);
    EXPECT_EQ(e0.SetElementValue(37, 5, 0, 0, 2), kUnchanged);
    EXPECT_FALSE(on.IsPlaneBitSet(5, 0, 1));
    EXPECT_EQ(e0.SetElementValue(37, 5, 0, 1, 2), kOk);
    EXPECT_TRUE(on.IsPlaneBitSet(5, 0, 1));
    EXPECT_EQ(e0.SetElementValue(37, 64, 0, 1, 2), kOutOfRange);
    EXPECT_EQ(e0.SetElementValue(402, 0, 0, 1, 2), kOutOfRange);
}

// The alternate switch is read as GetValue reads it: where the context
// points, when the switch lies in the current area (here moved there).
TEST(AlternateSwitchTest, IsReadWhereTheContextPointsInTheCurrentArea)
{
    TestTable t;
    t.Descriptor(287)[0] &= ~uint32_t(kAreaNone);
    MemoryStore store(&t.table);
    ASSERT_EQ(store.InitStatus(), 0);
    CMixerMemory& m = store.Memory();
    CElement& sw = *m.Element(287);
    CElement& fader = *m.Element(39);
    ASSERT_TRUE(sw.IsCurrentArea());
    ASSERT_TRUE(fader.HasAlternateSet());
    ASSERT_EQ(sw.GetValue(0, 42, CElement::kPrimary), 0);
    ASSERT_EQ(m.Library(0)->StoreEntry(0, 0, 3, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(sw.RedirectToRecord(3), kOk);
    ASSERT_EQ(sw.WriteRawValue(0, 42, 1, CElement::kPrimary), kOk);
    EXPECT_TRUE(fader.IsAlternateActive());
    m.SetContextData(m.PrimaryBase());
    EXPECT_FALSE(fader.IsAlternateActive());
    ASSERT_EQ(sw.RedirectToRecord(3), kOk);
    EXPECT_TRUE(fader.IsAlternateActive());
    m.SetContextData(m.PrimaryBase());
}

TEST_F(MemoryTest, WritesThroughARedirectedContextChangeTheRecordOnly)
{
    ASSERT_EQ(L(0).StoreEntry(0, 0, 3, kAllPlanes, 0, false), kOk);
    CElement& fader = E(39);
    fader.ClearAllChanged(kAllPlanes);
    E(302).SetValueCore(0, 2, 0, kAllPlanes, CElement::kAutomatic);
    std::vector<uint32_t> events;
    M().Callbacks().Add(kAllPlanes, [&](uint32_t, const StackedEvent& ev) { events.push_back(ev.event); });
    ASSERT_EQ(E(0).RedirectToRecord(3), kOk);
    EXPECT_EQ(fader.WriteRawValue(1, 0, 500, CElement::kPrimary), kOk);
    fader.MarkPlanes(1, 0, kAllPlanes, CElement::kPrimary);
    M().SetContextData(M().PrimaryBase());
    EXPECT_EQ(fader.GetValue(1, 0, CElement::kPrimary), 0);
    int32_t stored = 0;
    ASSERT_EQ(L(0).GetValueFromEntry(3, 39, 0, 1, &stored), kOk);
    EXPECT_EQ(stored, 500);
    EXPECT_FALSE(fader.IsAnyChanged(kAllPlanes));
    EXPECT_EQ(E(302).GetValue(0, 2, CElement::kAutomatic), 0);
    EXPECT_NE(std::find(events.begin(), events.end(), 28u), events.end());
}

// ---- change planes ----

TEST_F(MemoryTest, PlanesMarkAndClearByValue)
{
    CElement& comp = E(45);  // 10 words, 64 channels
    comp.ClearAllChanged(kAllPlanes);
    EXPECT_EQ(comp.ChangedSummary() & 2u, 0u);
    EXPECT_EQ(comp.MarkChanged(3, 2, 2), kOk);
    EXPECT_TRUE(comp.IsPlaneBitSet(3, 2, 1));
    EXPECT_TRUE(comp.IsParamChanged(2, 2));
    EXPECT_TRUE(comp.IsAnyChanged(2));
    comp.MarkChanged(0, 4, 2);
    comp.MarkChanged(1, 4, 2);
    comp.ClearChanged(0, 4, 2);
    EXPECT_TRUE(comp.IsParamChanged(4, 2));
    comp.ClearChanged(1, 4, 2);
    EXPECT_FALSE(comp.IsParamChanged(4, 2));
    comp.ClearChanged(3, 2, 2);
    EXPECT_EQ(comp.ChangedSummary() & 2u, 0u);
    EXPECT_EQ(comp.MarkChanged(0, 0, 0), kOutOfRange);
    // Tests one plane only: the lowest present one requested.
    comp.MarkChanged(5, 5, 0x10);
    EXPECT_FALSE(comp.TestAndClearChanged(5, 5, 0x12, false));
    EXPECT_TRUE(comp.TestAndClearChanged(5, 5, 0x10, true));
    EXPECT_FALSE(comp.TestAndClearChanged(5, 5, 0x10, false));
}

TEST_F(MemoryTest, SetAllChangedTrimsTheLastByte)
{
    CElement& e = E(376);  // 3 channels, 3 words: 9 bits
    e.ClearAllChanged(kAllPlanes);
    e.MarkAllChanged(2);
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t p = 0; p < 3; ++p)
            EXPECT_TRUE(e.IsPlaneBitSet(c, p, 1));
    e.ClearChanged(2, 2, 2);
    e.ClearChanged(2, 1, 2);
    e.ClearChanged(2, 0, 2);
    EXPECT_TRUE(e.IsAnyChanged(2));
}

TEST_F(MemoryTest, LockedValueLosesPlaneTwoUnlessQuiet)
{
    TestTable t;
    t.Descriptor(37)[0] |= 0x1FFF;
    Build(&t.table);
    CElement& on = E(37);
    on.ClearAllChanged(kAllPlanes);
    on.SetLockBit(2, 0, true);
    on.MarkChanged(2, 0, 0x7);
    EXPECT_TRUE(on.IsPlaneBitSet(2, 0, 0));
    EXPECT_TRUE(on.IsPlaneBitSet(2, 0, 1));
    EXPECT_FALSE(on.IsPlaneBitSet(2, 0, 2));
    M().SetQuiet(true);
    on.MarkChanged(2, 0, 0x7);
    EXPECT_TRUE(on.IsPlaneBitSet(2, 0, 2));
}

TEST_F(MemoryTest, BytesRoundTripAndUnchangedBytesMarkNothing)
{
    CElement& e = E(128);  // 16 byte words
    e.ClearAllChanged(kAllPlanes);
    ASSERT_EQ(e.SetBytes(0, 0, 3, reinterpret_cast<const uint8_t*>("ABCD"), 2), kOk);
    uint8_t out[5];
    ASSERT_EQ(e.GetBytes(0, 0, 3, out), kOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "ABCD");
    e.ClearAllChanged(kAllPlanes);
    int events = 0;
    M().Callbacks().Add(kAllPlanes, [&](uint32_t, const StackedEvent&) { ++events; });
    ASSERT_EQ(e.SetBytes(0, 0, 3, reinterpret_cast<const uint8_t*>("ABCD"), 2), kOk);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(e.IsAnyChanged(2));
}

// ---- VSC elements, update procedures, counters ----

TEST_F(MemoryTest, ShadowingAndUsageCountsLeaveTheEditedFlagsAlone)
{
    for (uint32_t lib = 0; lib < 12; ++lib)
        E(302).SetValueCore(lib, 2, 0, kAllPlanes, CElement::kAutomatic);
    auto* vsc = dynamic_cast<CElementVSC*>(M().Element(125));
    ASSERT_NE(vsc, nullptr);
    vsc->SetValueCore(0, 0, 5, kAllPlanes, CElement::kAutomatic);
    E(302).SetValueCore(1, 2, 0, kAllPlanes, CElement::kAutomatic);
    E(272).SetValueCore(5, 0, 9, kAllPlanes, CElement::kAutomatic);
    E(271).SetValueCore(0, 0, 1, kAllPlanes, CElement::kAutomatic);
    vsc->ClearAllChanged(kAllPlanes);
    vsc->SyncShadow(2);
    EXPECT_EQ(vsc->GetValue(0, 0, CElement::kAutomatic), 9);
    EXPECT_EQ(vsc->GetValueChecked(0, 0, false, CElement::kAutomatic), 9);
    EXPECT_TRUE(vsc->IsPlaneBitSet(0, 0, 1));
    // A write while the switch is on changes only the shadow.
    vsc->WriteRawValue(0, 0, 11, CElement::kAutomatic);
    E(271).SetValueCore(0, 0, 0, kAllPlanes, CElement::kAutomatic);
    EXPECT_EQ(vsc->GetValue(0, 0, CElement::kAutomatic), 5);
    CountVscValueUsage(M().Elements());
    CountValueUsage(M().Elements());
    for (uint32_t lib = 0; lib < 12; ++lib)
        EXPECT_EQ(E(302).GetValue(lib, 2, CElement::kAutomatic), 0) << lib;
    // The update procedures touch element 302 and leave its edited flags as they were.
    E(302).SetValueCore(4, 2, 1, kAllPlanes, CElement::kAutomatic);
    E(39).SetValueCore(8, 0, 512, kAllPlanes, CElement::kAutomatic);  // edits the scene: library 0's flag
    RunUpdateProcs(M().Elements());
    for (uint32_t lib = 0; lib < 12; ++lib)
        EXPECT_EQ(E(302).GetValue(lib, 2, CElement::kAutomatic), lib == 4 || lib == 0 ? 1 : 0) << lib;
    EXPECT_EQ(E(333).GetValue(8, 0, CElement::kAutomatic), 512);  // the fader mirror
}

// Store mode lets reads see the sources, recall mode lets writes reach them,
// both while the substitution is on; store mode stays as it is while quiet.
TEST_F(MemoryTest, StoreAndRecallModesBypassTheShadow)
{
    auto* vsc = dynamic_cast<CElementVSC*>(M().Element(126));
    ASSERT_NE(vsc, nullptr);
    vsc->SetValueCore(2, 0, 5, kAllPlanes, CElement::kAutomatic);
    E(272).SetValueCore(5, 0, 9, kAllPlanes, CElement::kAutomatic);
    E(271).SetValueCore(0, 0, 1, kAllPlanes, CElement::kAutomatic);
    vsc->SyncShadow(0);
    ASSERT_EQ(vsc->GetValue(2, 0, CElement::kAutomatic), 9);
    M().SetQuiet(true);
    vsc->SetReadBypass(true);
    EXPECT_FALSE(vsc->ReadBypass());
    M().SetQuiet(false);
    vsc->SetReadBypass(true);
    EXPECT_EQ(vsc->GetValue(2, 0, CElement::kAutomatic), 5);
    vsc->SetReadBypass(false);
    vsc->SetWriteBypass(true);
    vsc->WriteRawValue(2, 0, 7, CElement::kAutomatic);
    EXPECT_EQ(vsc->GetValue(2, 0, CElement::kAutomatic), 7);
    vsc->SetWriteBypass(false);
    EXPECT_EQ(vsc->GetValue(2, 0, CElement::kAutomatic), 9);
}

TEST_F(MemoryTest, UsageCountsMapValuesAndSaturate)
{
    for (uint32_t id : {127u, 128u, 129u, 130u, 131u, 135u, 136u, 137u, 138u, 139u})
        for (uint32_t c = 0; c < E(id).ChannelCount(); ++c)
            for (uint32_t p = 0; p < E(id).ParamCount(); ++p)
                E(id).SetValueCore(c, p, 0, kAllPlanes, CElement::kAutomatic);
    E(129).SetValueCore(0, 0, 30, kAllPlanes, CElement::kAutomatic);
    E(129).SetValueCore(1, 0, 200, kAllPlanes, CElement::kAutomatic);
    CountValueUsage(M().Elements());
    EXPECT_EQ(E(344).GetValue(98, 0, CElement::kAutomatic), 1);  // 30 counts as 98
    // Most of the 260 counted values are 0: the count stays at 255.
    EXPECT_EQ(E(344).GetValue(0, 0, CElement::kAutomatic), 255);
}

} // namespace
} // namespace kx3b::test

namespace kx3b::test {
namespace {

// ---- channel pairs ----

TEST_F(MemoryTest, LinkPairRefusesPairsThatAreNotAdjacent)
{
    const int32_t before = E(28).GetValue(4, 0, CElement::kAutomatic);
    EXPECT_EQ(E(0).LinkPair(28, 4, 6, false, kAllPlanes), kOutOfRange);
    EXPECT_EQ(E(0).LinkPair(29, 4, 5, false, kAllPlanes), kOutOfRange);
    EXPECT_EQ(E(0).LinkPair(28, 23, 24, false, kAllPlanes), kOutOfRange);
    EXPECT_EQ(E(0).LinkPair(28, 4, 4, false, kAllPlanes), kOk);
    EXPECT_EQ(E(28).GetValue(4, 0, CElement::kAutomatic), before);
    uint32_t pair = 0;
    EXPECT_EQ(E(62).GetPairElement(0, &pair), kOk);
    EXPECT_EQ(pair, 28u);
    EXPECT_EQ(E(29).GetPairElement(0, &pair), kNotAvailable);
}

TEST_F(MemoryTest, LinkingAMixPairCopiesSendsPansAndPairedValues)
{
    for (uint32_t input : {0u, 9u})
        for (uint32_t k = 0; k < 3; ++k)
            E(54).SetValueCore(input, 3 * 2 + 3 + k, k == 2 ? 500 + int32_t(input) : 1, kAllPlanes, CElement::kAutomatic);
    ASSERT_EQ(E(62).SetValueCore(2, 0, 700, kAllPlanes, CElement::kAutomatic), kOk);  // mix fader
    ASSERT_EQ(E(59).SetValueCore(2, 1, 9, kAllPlanes, CElement::kAutomatic), kOk);    // insert location
    std::vector<StackedEvent> linked;
    M().Callbacks().Add(kAllPlanes, [&](uint32_t, const StackedEvent& ev) {
        if (ev.event == 26)
            linked.push_back(ev);
    });
    ASSERT_EQ(E(0).LinkPair(28, 2, 3, false, kAllPlanes), kOk);
    EXPECT_EQ(E(54).GetValue(9, 3 * 3 + 5, CElement::kAutomatic), 509);
    EXPECT_EQ(E(54).GetValue(0, 3 * 3 + 3, CElement::kAutomatic), 1);
    EXPECT_EQ(E(62).GetValue(3, 0, CElement::kAutomatic), 700);
    EXPECT_EQ(E(59).GetValue(3, 1, CElement::kAutomatic), 9);
    EXPECT_EQ(E(28).GetValue(2, 0, CElement::kAutomatic), 1);
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0].words[0], 28u);
    EXPECT_EQ(linked[0].words[3], 0u);
}

TEST_F(MemoryTest, LinkingWithResetSpreadsPansAndRestoresDefaults)
{
    E(38).SetValueCore(6, 1, 5, kAllPlanes, CElement::kAutomatic);
    E(39).SetValueCore(7, 0, 400, kAllPlanes, CElement::kAutomatic);
    ASSERT_EQ(E(0).LinkPair(30, 6, 7, true, kAllPlanes), kOk);
    EXPECT_EQ(E(38).GetValue(6, 1, CElement::kAutomatic), -128);  // even channel: minimum
    EXPECT_EQ(E(38).GetValue(7, 1, CElement::kAutomatic), 127);   // odd channel: maximum
    EXPECT_EQ(E(39).GetValue(7, 0, CElement::kAutomatic), 0);
    EXPECT_EQ(E(30).GetValue(6, 0, CElement::kAutomatic), 1);
}

TEST_F(MemoryTest, LinkingAnAlreadyFlaggedChannelMarksTheFlagAgain)
{
    ASSERT_EQ(E(28).SetValueCore(4, 0, 1, kAllPlanes, CElement::kAutomatic), kOk);
    E(28).ClearAllChanged(kAllPlanes);
    ASSERT_EQ(E(0).LinkPair(28, 4, 5, false, 2), kOk);
    EXPECT_EQ(E(28).GetValue(4, 0, CElement::kAutomatic), 1);
    EXPECT_TRUE(E(28).IsPlaneBitSet(4, 0, 1));
}

TEST_F(MemoryTest, UnlinkingAnInputPairClearsTheSelectedPairPartner)
{
    ASSERT_EQ(E(0).LinkPair(30, 0, 1, false, kAllPlanes), kOk);
    E(287).SetValueCore(0, 16, 4, kAllPlanes, CElement::kAutomatic);
    E(212).SetValueCore(4, 0, 1, kAllPlanes, CElement::kAutomatic);
    E(212).SetValueCore(5, 0, 1, kAllPlanes, CElement::kAutomatic);
    ASSERT_EQ(E(0).UnlinkPair(30, 0, 1, kAllPlanes), kOk);
    EXPECT_EQ(E(30).GetValue(0, 0, CElement::kAutomatic), 0);
    EXPECT_EQ(E(212).GetValue(4, 0, CElement::kAutomatic), 1);
    EXPECT_EQ(E(212).GetValue(5, 0, CElement::kAutomatic), 0);
}

} // namespace
} // namespace kx3b::test

namespace kx3b::test {
namespace {

TEST_F(MemoryTest, InitRefusesAnImageThatDoesNotUnpackToItsSize)
{
    std::vector<uint8_t> a(CMixerMemory::kBufferASize), b(CMixerMemory::kBufferBSize), c(CMixerMemory::kBufferCSize),
        counters(CMixerMemory::kCountersSize);
    for (int fault = 0; fault < 3; ++fault) {
        data::InitialImage images[data::kImageCount];
        std::copy(std::begin(data::kInitialImages), std::end(data::kInitialImages), images);
        if (fault == 1)
            images[8].byteCount /= 2;  // a blob cut short
        if (fault == 2)
            images[2].unpackedSize += 4;  // a size that disagrees with the blob's own
        TestTable t;
        t.table.images = images;
        CMixerMemory memory;
        EXPECT_EQ(memory.Init(&t.table, a.data(), b.data(), c.data(), counters.data(), 1, 0, 0),
                  fault == 0 ? 0 : CMixerMemory::kInitBadImage)
            << fault;
    }
}

TEST_F(MemoryTest, ImagesArePerMemory)
{
    MemoryStore other;
    ASSERT_EQ(other.InitStatus(), 0);
    EXPECT_NE(M().Image(1), other.Memory().Image(1));
    EXPECT_EQ(std::memcmp(M().Image(1), other.Memory().Image(1), 15776), 0);
}

TEST_F(MemoryTest, ClearAllReturnsToTheInitialContents)
{
    ASSERT_EQ(L(0).StoreEntry(0, 0, 7, kAllPlanes, 0, false), kOk);
    E(39).SetValueCore(3, 0, 900, kAllPlanes, CElement::kAutomatic);
    E(376).SetValueCore(0, 1, 5, kAllPlanes, CElement::kAutomatic);
    E(166).SetValueCore(50, 3, 5, kAllPlanes, CElement::kAutomatic);
    M().ClearAll(false);
    EXPECT_EQ(E(39).GetValue(3, 0, CElement::kAutomatic), 0);
    EXPECT_EQ(E(376).GetValue(0, 1, CElement::kAutomatic), 100);
    EXPECT_EQ(E(166).GetValue(50, 3, CElement::kAutomatic), -1);
    EXPECT_TRUE(L(0).HasData(7, false));
    M().ClearAll(true);
    EXPECT_FALSE(L(0).HasData(7, false));
    EXPECT_TRUE(M().CallbacksOn());
    EXPECT_FALSE(M().RawMode());
}

// The store hands the library entries over zeroed and does not clear them
// again; an entry once used must still be cleared by a reset, and a memory
// given its buffers as they are still clears them.
TEST_F(MemoryTest, UserEntriesAreZeroUntilUsedAndClearedByAReset)
{
    const auto allZero = [](CLibraryBase& lib, uint32_t n) {
        uint8_t* at = nullptr;
        if (lib.GetEntryPointer(n, &at) != kOk || at == nullptr)
            return false;
        for (uint32_t i = 0; i < lib.GetEntrySize(); ++i)
            if (at[i] != 0)
                return false;
        return true;
    };
    for (uint32_t lib : {0u, 1u, 11u})
        for (uint32_t n = L(lib).GetLastPresetEntry() + 1; n <= L(lib).GetLastEntry(); ++n)
            ASSERT_TRUE(allZero(L(lib), n)) << lib << " " << n;

    const uint32_t scene = 7, patch = L(1).GetLastPresetEntry() + 2;
    ASSERT_EQ(L(0).StoreEntry(0, 0, scene, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(L(1).StoreEntry(0, 0, patch, kAllPlanes, 0, false), kOk);
    ASSERT_FALSE(allZero(L(0), scene));
    ASSERT_FALSE(allZero(L(1), patch));
    M().ClearAll(true);
    EXPECT_TRUE(allZero(L(0), scene));
    EXPECT_TRUE(allZero(L(1), patch));

    CMixerMemory memory;
    std::vector<uint8_t> a(CMixerMemory::kBufferASize), b(CMixerMemory::kBufferBSize, 0xA5),
        c(CMixerMemory::kBufferCSize), counters(CMixerMemory::kCountersSize);
    ASSERT_EQ(memory.Init(nullptr, a.data(), b.data(), c.data(), counters.data(), 1, 0, 0), 0);
    EXPECT_TRUE(allZero(*memory.Library(0), scene));
    EXPECT_TRUE(allZero(*memory.Library(1), patch));
}

} // namespace
} // namespace kx3b::test

namespace kx3b::test {
namespace {

TEST_F(MemoryTest, MemoryUtilities)
{
    uint32_t kind = 9, index = 9;
    ASSERT_EQ(memSplitChannel(70, &kind, &index), kOk);
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(index, 6u);
    ASSERT_EQ(memSplitChannel(99, &kind, &index), kOk);
    EXPECT_EQ(kind, 3u);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(memSplitChannel(100, &kind, &index), kOutOfRange);

    EXPECT_EQ(memGetLibraryLimit(M().Elements(), 1, 0, true), 500u);
    for (uint32_t lib = 0; lib < 12; ++lib)
        EXPECT_EQ(memGetLibraryLimit(M().Elements(), 4, lib, true), L(lib).GetFirstEntry()) << lib;
    EXPECT_EQ(memGetLibraryLimit(M().Elements(), 1, 12, true), 0u);

    E(143).SetValueCore(0, 0, 1, kAllPlanes, CElement::kAutomatic);
    E(145).SetValueCore(10, 5, 77, kAllPlanes, CElement::kAutomatic);
    PortUnit unit{};
    bool found = false;
    memGetPortUnit(M().Elements(), 9, &unit, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(unit.unit, 10);
    EXPECT_EQ(unit.input, 0);
    EXPECT_EQ(unit.gain, 77);
    memGetPortUnit(M().Elements(), 0, &unit, &found);
    EXPECT_FALSE(found);

    ValueRecord r{0, 10, 0, 0};
    EXPECT_EQ(MinMaxRange64(M().Elements(), &r, 1), 120);
    r.channel = 3;
    EXPECT_EQ(MinMaxRange64(M().Elements(), &r, 1), 64);
}

} // namespace
} // namespace kx3b::test

namespace kx3b::test {
namespace {

TEST_F(MemoryTest, ResetRunsTheInitialProceduresAndMirrorsReadLiveValues)
{
    EXPECT_EQ(E(135).GetValue(21, 0, CElement::kAutomatic), 22);
    EXPECT_EQ(E(135).GetValue(22, 0, CElement::kAutomatic), 33);
    EXPECT_EQ(E(272).GetValue(1, 0, CElement::kAutomatic), 57);
    EXPECT_EQ(E(272).GetValue(60, 0, CElement::kAutomatic), 4);
    EXPECT_EQ(E(146).GetValue(12, 0, CElement::kAutomatic), 1);
    EXPECT_EQ(E(150).GetValue(0, 0, CElement::kAutomatic), 1);
    // While the alternate set is active the fader mirror reads the live fader.
    E(39).SetValueCore(4, 0, 250, kAllPlanes, CElement::kAutomatic);
    RunUpdateProcs(M().Elements());
    E(287).SetValueCore(0, 42, 1, kAllPlanes, CElement::kAutomatic);
    E(39).SetValueCore(4, 0, 260, kAllPlanes, CElement::kAutomatic);  // into the alternate set
    EXPECT_EQ(E(333).GetValueChecked(4, 0, false, CElement::kAutomatic), 260);
    EXPECT_EQ(E(333).GetValue(4, 0, CElement::kAutomatic), 250);
}

} // namespace
} // namespace kx3b::test

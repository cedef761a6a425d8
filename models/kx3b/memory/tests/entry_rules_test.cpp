// Where the KX3B memory refuses or counts at a boundary: record sizes on
// import, entries below a library's first entry, the recall lock's status,
// the usage counters' mapping edges, the effect racks' entries and the
// effect availability, and the values the update procedures derive.
#include <string>

#include "memory_fixture.h"

namespace kx3b::test {
namespace {

using Record = std::vector<uint8_t>;

int32_t V(CElement& e, uint32_t channel, uint32_t word) { return e.GetValue(channel, word, CElement::kAutomatic); }
void Raw(CElement& e, uint32_t channel, uint32_t word, int32_t value)
{
    ASSERT_NE(e.SetValueCore(channel, word, value, kAllPlanes, CElement::kAutomatic), kOutOfRange);
}

// A record one byte longer or shorter than its layout was laid out by
// another layout: refused and counted, whichever way it differs.
TEST_F(MemoryTest, ARecordOfAnyOtherSizeIsRefusedAndCounted)
{
    for (uint32_t n : {0u, 5u, 11u}) {
        CCollectionBase& c = n == 0 ? C(0) : static_cast<CCollectionBase&>(L(n));
        Record r(c.GetEntrySize());
        ASSERT_EQ(c.GetCurrentImage(0, 0, r.data(), uint32_t(r.size())), kOk);
        Record out(c.GetScratchSize() + 8);
        for (int delta : {-1, +1}) {
            Record other = r;
            other.resize(r.size() + delta, 0);
            vega::WriteRecordChecksum(other.data(), other.size());
            const uint32_t before = M().RefusedRecordCount();
            EXPECT_EQ(c.ImportStoredRecord(other.data(), uint32_t(other.size()), out.data(), uint32_t(out.size())),
                      kSizeMismatch)
                << "record of " << n << ", " << delta;
            EXPECT_EQ(M().RefusedRecordCount(), before + 1);
        }
        // The record as it is imports.
        EXPECT_EQ(c.ImportStoredRecord(r.data(), uint32_t(r.size()), out.data(), uint32_t(out.size())), kOk) << n;
    }
}

// Libraries whose entries start at 1 refuse a store into entry 0, and every
// library refuses its presets; the entry below keeps what it had.
TEST_F(MemoryTest, NoStoreBelowALibrarysFirstUserEntry)
{
    for (uint32_t n = 0; n < M().LibraryCount(); ++n) {
        CLibraryBase& lib = L(n);
        const bool had = lib.HasData(0, false);
        EXPECT_EQ(lib.StoreEntry(0, 0, 0, kAllPlanes, 0, false), kReadOnly) << "library " << n;
        EXPECT_EQ(lib.HasData(0, false), had) << "library " << n;
        EXPECT_EQ(lib.StoreEntry(0, 0, lib.GetLastPresetEntry(), kAllPlanes, 0, false), kReadOnly) << "library " << n;
        EXPECT_EQ(lib.StoreEntry(0, 0, lib.GetLastPresetEntry() + 1, kAllPlanes, 0, false), kOk) << "library " << n;
    }
    EXPECT_EQ(L(5).GetFirstEntry(), 1u);
}

// The console's recall lock on the patch libraries refuses with 0xFFEE, which
// reaches the caller; the current memory and the current entry stay.
// Its listeners hear the refused recall start and end, as any other.
TEST_F(MemoryTest, TheRecallLockRefusalReachesTheCaller)
{
    ASSERT_EQ(L(1).StoreEntry(0, 0, 3, kAllPlanes, 0, false), kOk);
    Raw(E(125), 2, 0, 9);
    Raw(E(302), 1, 1, 0);
    for (uint32_t p : {4u, 17u, 8u})
        Raw(E(328), 0, p, 1);
    std::vector<std::vector<uint32_t>> heard;
    M().Callbacks().Add(kAllPlanes, [&](uint32_t, const StackedEvent& ev) {
        if (ev.event == 1 || ev.event == 29)
            heard.push_back({ev.event, ev.words[0], ev.words[1]});
    });
    EXPECT_EQ(L(1).RecallEntry(0, 0, 3, kAllPlanes, false), kRefused);
    EXPECT_TRUE(L(1).WasRecallRefused());
    EXPECT_EQ(heard, (std::vector<std::vector<uint32_t>>{{29, 1, 3}, {1, 1, 3}}));
    EXPECT_EQ(V(E(125), 2, 0), 9);
    EXPECT_EQ(V(E(302), 1, 1), 0);
    // The output patch has its own lock word.
    ASSERT_EQ(L(2).StoreEntry(0, 0, 3, kAllPlanes, 0, false), kOk);
    EXPECT_EQ(L(2).RecallEntry(0, 0, 3, kAllPlanes, false), kOk);
    Raw(E(328), 0, 9, 1);
    EXPECT_EQ(L(2).RecallEntry(0, 0, 3, kAllPlanes, false), kRefused);
    Raw(E(328), 0, 17, 0);
    EXPECT_EQ(L(1).RecallEntry(0, 0, 3, kAllPlanes, false), kOk);
}

// Store and recall by list position name entry position - first + 1, so a
// library whose entries start at 0 and one whose entries start at 1 differ by
// one; a store that titles its entry titles it only when the store is done.
TEST_F(MemoryTest, PositionsAndTitledStores)
{
    for (uint32_t n : {1u, 5u}) {
        CLibraryBase& lib = L(n);
        SCOPED_TRACE("library " + std::to_string(n));
        const uint32_t position = lib.GetLastPresetEntry() + 2;
        const uint32_t entry = position - lib.GetFirstEntry() + 1;
        ASSERT_FALSE(lib.HasData(entry, false));
        EXPECT_EQ(lib.StoreEntryAt(0, 0, position), kOk);
        EXPECT_TRUE(lib.HasData(entry, false));
        EXPECT_EQ(lib.RecallEntryAt(0, 0, position, kAllPlanes), kOk);
        EXPECT_EQ(V(E(302), n, 1), int32_t(entry));

        char title[17];
        EXPECT_EQ(lib.StoreEntryWithTitle(0, 0, entry + 1, "Titled entry    ", kAllPlanes), kOk);
        ASSERT_EQ(lib.GetTitle(entry + 1, title), kOk);
        EXPECT_STREQ(title, "Titled entry    ");
        ASSERT_EQ(lib.GetBackupTitle(title), kOk);
        EXPECT_STREQ(title, "Titled entry    ");
        EXPECT_EQ(lib.StoreEntryWithTitle(0, 0, lib.GetLastPresetEntry(), "Not a preset    ", kAllPlanes), kReadOnly);
        ASSERT_EQ(lib.GetBackupTitle(title), kOk);
        EXPECT_STREQ(title, "Titled entry    ");
    }
}

// Each counted element maps its values at the edges the memory gives.
TEST_F(MemoryTest, UsageCountersCountAtTheirMappingEdges)
{
    struct Case {
        uint32_t element;
        int32_t value;
        uint32_t counter;  // 344's channel that counts it
    };
    const Case cases[] = {{129, 24, 24}, {129, 25, 93}, {137, 25, 93}, {130, 1, 93}, {138, 1, 93},
                          {130, 163, 255}, {128, 255, 255}, {131, 7, 7}};
    for (const Case& c : cases) {
        for (uint32_t id : {127u, 128u, 129u, 130u, 131u, 135u, 136u, 137u, 138u, 139u})
            for (uint32_t ch = 0; ch < E(id).ChannelCount(); ++ch)
                for (uint32_t p = 0; p < E(id).ParamCount(); ++p)
                    Raw(E(id), ch, p, 0);
        Raw(E(c.element), 0, 0, c.value);
        CountValueUsage(M().Elements());
        EXPECT_EQ(V(E(344), c.counter, 0), 1) << c.element << " = " << c.value;
        EXPECT_EQ(V(E(344), c.counter - 1, 0), c.counter - 1 == 0 ? 255 : 0) << c.element << " = " << c.value;
    }
    // A value of 130 that is 0 counts as 0, not as 92.
    Raw(E(130), 0, 0, 0);
    CountValueUsage(M().Elements());
    EXPECT_EQ(V(E(344), 92, 0), 0);

    // The patch usage: channel v of 343 counts the destinations holding v;
    // the last channel is counted, values past it are not written anywhere.
    const uint32_t last = E(343).ChannelCount() - 1;
    for (uint32_t id : {125u, 126u, 133u, 134u})
        for (uint32_t ch = 0; ch < E(id).ChannelCount(); ++ch)
            Raw(E(id), ch, 0, 1);
    Raw(E(125), 0, 0, int32_t(last));
    Raw(E(125), 1, 0, int32_t(last));
    Raw(E(126), 0, 0, int32_t(last + 1));
    CountVscValueUsage(M().Elements());
    EXPECT_EQ(V(E(343), last, 0), 2);
    EXPECT_EQ(V(E(343), 0, 0), 0);
}

// The effect library keeps per rack the entry last stored into or recalled
// for it, so next and previous step from there.
TEST_F(MemoryTest, EffectRacksStepFromTheirOwnEntries)
{
    CLibraryBase& effects = L(10);
    const uint32_t a = effects.GetLastPresetEntry() + 2, b = a + 3;
    ASSERT_EQ(effects.StoreEntry(0, 2, a, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(effects.StoreEntry(0, 5, b, kAllPlanes, 0, false), kOk);
    EXPECT_EQ(V(E(303), 2, 0), int32_t(a));
    EXPECT_EQ(V(E(303), 5, 0), int32_t(b));
    ASSERT_EQ(effects.RecallEntry(0, 2, 0x1000, kAllPlanes, false), kOk);
    EXPECT_EQ(V(E(303), 2, 0), int32_t(b));
    ASSERT_EQ(effects.RecallEntry(0, 5, 0x2000, kAllPlanes, false), kOk);
    EXPECT_EQ(V(E(303), 5, 0), int32_t(a));
    EXPECT_EQ(V(E(303), 2, 0), int32_t(b));
}

// Every effect type is usable on a fresh memory, the special types 52-57
// among them; an entry of a type marked unavailable is not recalled.
TEST_F(MemoryTest, EffectAvailabilityDecidesTheRecall)
{
    for (int32_t type : {52, 57, 62, 5}) {
        ASSERT_EQ(E(118).SetValueAndMark(0, 10, type, kAllPlanes, CElement::kAutomatic) & 0xFFF0, 0) << type;
        EXPECT_EQ(V(E(118), 0, 10), type);
    }
    CLibraryBase& effects = L(10);
    const uint32_t entry = effects.GetLastPresetEntry() + 1;
    Raw(E(118), 0, 10, 62);
    ASSERT_EQ(effects.StoreEntry(0, 0, entry, kAllPlanes, 0, false), kOk);
    Raw(E(118), 1, 10, 3);
    Raw(E(278), 62, 0, 0);
    EXPECT_EQ(effects.RecallEntry(0, 1, entry, kAllPlanes, false), kEffectUnusable);
    EXPECT_EQ(V(E(118), 1, 10), 3);
    EXPECT_EQ(V(E(303), 1, 0), int32_t(entry));
    Raw(E(278), 62, 0, 1);
    EXPECT_EQ(effects.RecallEntry(0, 1, entry, kAllPlanes, false), kOk);
    EXPECT_EQ(V(E(118), 1, 10), 62);
}

// The update procedures mirror every head-amp unit.
TEST_F(MemoryTest, UpdateProceduresMirrorEveryHeadAmpUnit)
{
    EXPECT_EQ(E(144).ChannelCount(), 16u);
    EXPECT_EQ(E(144).ParamCount(), E(167).ParamCount());
    Raw(E(167), 15, 0, 2);
    Raw(E(167), 15, 1, 1);
    RunUpdateProcs(M().Elements());
    EXPECT_EQ(V(E(144), 15, 0), 2);
    EXPECT_EQ(V(E(144), 15, 1), 1);
}

} // namespace
} // namespace kx3b::test

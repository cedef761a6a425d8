// The collection base on a synthetic model: sizes and offsets, store and
// recall, import with upgrade, validation and repair, values inside records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "records_fixture.h"

namespace vega::test {
namespace {

using Bytes = std::vector<uint8_t>;

class Collection : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(f.Init(), 0) << f.memory->GetInitError(); }

    // A plain record packed from memory after the header elements are set.
    Bytes PackPlain(uint32_t c = 0)
    {
        f.SetHeader(2, 1, 0);
        Bytes record(kPlainSize);
        EXPECT_EQ(f.Plain()->GetData(0, c, record.data(), uint32_t(record.size())), kMemOk);
        return record;
    }

    RecordsFixture f;
};

// Offsets follow the packing rules: header, 2-byte runs aligned, a bit run
// on a fresh byte, 1-byte runs unaligned, a share of 16 channels, the setup
// word aligned to 4, the checksum in the last word.
TEST_F(Collection, SizesAndOffsetsFollowThePackingRules)
{
    EXPECT_EQ(f.Plain()->GetDataSize(), kPlainSize);
    EXPECT_EQ(f.Image()->GetDataSize(), kImageSize);
    EXPECT_EQ(f.Plain()->CalcLayoutSize(&f.model.plainV0Layout), kPlainV0Size);
    EXPECT_EQ(f.Plain()->GetWorkRecordSize(), kPlainSize);
    EXPECT_EQ(f.Plain()->GetExtraBufferSize(), 16u);
    ASSERT_NE(f.Plain()->GetExtraBuffer(), nullptr);

    struct Case {
        uint32_t element, prm, ch;
        MemStatus status;
        uint32_t offset, bit, count;
    };
    const Case cases[] = {
        {kTitle, 3, 0, kMemOk, 12, 0, 1},
        {kVersion, 0, 0, kMemOk, 16, 0, 1},
        {kTypeWords, 0, 0, kMemOk, 19, 0, 1},
        {kTypeWords, 2, 0, kMemOk, 24, 0, 1},
        {kLevels, 0, 7, kMemOk, 42, 0, 8},
        {kLevels, 1, 2, kMemOk, 48, 0, 8},
        {kLevels, 2, 5, kMemOk, 60, 5, 8},
        {kFlags, 0, 3, kMemOk, 61, 3, 4},
        {kShares, 0, 15, kMemOk, 77, 0, 16},
        {kSetup, 0, 1, kMemOk, 84, 0, 2},
        {kSetup, 1, 1, kMemOk, 89, 0, 2},
        {kChecksum, 0, 0, kMemOk, 92, 0, 1},
        {kLevels, 0, 8, kMemOutOfRange, 0, 0, 0},  // past the item's channels
        {kFlags, 0, 4, kMemOutOfRange, 0, 0, 0},
        {kMode, 0, 0, kMemOutOfRange, 0, 0, 0},    // not in the layout
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "element " << c.element << " prm " << c.prm << " ch " << c.ch);
        uint32_t offset = 99, bit = 99, count = 99;
        EXPECT_EQ(f.Plain()->LocateInLayout(&f.model.plainV1Layout, c.element, c.prm, c.ch, &offset, &bit, &count),
                  c.status);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(bit, c.bit);
        EXPECT_EQ(count, c.count);
    }
}

// A layout with an item the memory cannot lay out holds what comes before
// that item and nothing after it; a layout given new items is read anew.
TEST_F(Collection, ValuesPastAnItemThatCannotBeLaidOutAreNotFound)
{
    std::vector<RecordLayoutItem> items = f.model.header;
    items.push_back({8, kLevels, 2, 0, kItemRecalled | Mode(0), 0});
    items.push_back({1, 999, 0, 0, kItemRecalled | Mode(0), 0});
    items.push_back({4, kFlags, 0, 0, kItemRecalled | Mode(2), 0});
    RecordLayout layout{uint32_t(items.size()), items.data()};
    struct Case {
        uint32_t element, prm, ch;
        MemStatus status;
        uint32_t offset;
    };
    const Case cases[] = {
        {kLevels, 0, 7, kMemOk, 42},
        {kLevels, 0, 8, kMemUnknownLayout, 0},
        {kFlags, 0, 0, kMemUnknownLayout, 0},
        {kMode, 0, 0, kMemUnknownLayout, 0},
    };
    for (const Case& c : cases) {
        uint32_t offset = 99;
        EXPECT_EQ(f.Plain()->LocateInLayout(&layout, c.element, c.prm, c.ch, &offset, nullptr, nullptr), c.status)
            << c.element << "/" << c.ch;
        EXPECT_EQ(offset, c.offset) << c.element << "/" << c.ch;
    }
    std::vector<RecordLayoutItem> fixed = items;
    fixed[fixed.size() - 2] = fixed.back();
    layout = {uint32_t(fixed.size()), fixed.data()};
    uint32_t offset = 99;
    EXPECT_EQ(f.Plain()->LocateInLayout(&layout, kFlags, 0, 3, &offset, nullptr, nullptr), kMemOk);
    EXPECT_EQ(offset, 61u);
}

// A layout walk over bare shapes: 24 bit values and 24 16-bit values take
// 3 + 1 + 48 bytes; an element the shapes do not know makes the layout invalid.
TEST(RecordLayoutWalk, BitRunThenAlignedRun)
{
    class TwoElements : public IRecordShapes {
    public:
        bool GetShape(uint32_t id, uint32_t* channels, uint32_t* params) const override
        {
            if (id > 1)
                return false;
            *channels = 24;
            *params = 1;
            return true;
        }
        uint8_t GetValueType(uint32_t id, uint32_t) const override { return id == 0 ? kTypeBit : kTypeS16; }
    } shapes;
    const RecordLayoutItem items[] = {{24, 0, 0, 0, 0, 0}, {24, 1, 0, 0, 0, 0}};
    RecordLayout layout{2, items};
    std::vector<uint32_t> offsets;
    uint32_t length = WalkRecordLayout(layout, shapes, 1, [&](const LayoutRun& r) {
        offsets.push_back(r.offset);
        return true;
    });
    EXPECT_EQ(length, 3u + 1u + 48u);
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 4}));
    EXPECT_EQ(CalcLayoutSize(&layout, shapes, 1), 52u);
    const RecordLayoutItem unknown[] = {{1, 7, 0, 0, 0, 0}};
    RecordLayout bad{1, unknown};
    EXPECT_EQ(CalcLayoutSize(&bad, shapes, 1), 0u);
    EXPECT_EQ(CalcLayoutSize(nullptr, shapes, 1), 0u);
}

TEST_F(Collection, PackStoresValuesBigEndianWithHeaderAndChecksum)
{
    f.E(kLevels)->WriteRawValue(1, 0, 0x1234, 0);
    f.E(kLevels)->WriteRawValue(2, 1, -2, 0);
    f.E(kLevels)->WriteRawValue(3, 2, 0, 0);
    f.E(kFlags)->WriteRawValue(2, 0, 1, 0);   // channel argument 1: channels 1..4, this is value 1
    f.E(kShares)->WriteRawValue(35, 0, 77, 0);  // share 2 holds channels 32..47
    f.E(kSetup)->WriteRawValue(1, 0, -5, 0);
    Bytes record(kPlainSize);
    f.SetHeader(2, 1, 0);
    f.E(kAttr)->WriteRawValue(2, 0, 0x5A, 0);
    ASSERT_EQ(f.Plain()->GetData(0, 1, record.data(), kPlainSize), kMemOk);
    // Share items follow the channel argument too; pack share 2 separately below.
    EXPECT_EQ(LoadBE32(record.data()), uint32_t(FourCC("Rec ")));
    EXPECT_EQ(LoadBE16(record.data() + 16), 1);
    EXPECT_EQ(record[18], 0x5A);
    EXPECT_EQ(record[19], 0);
    EXPECT_EQ(record[kOffLevels + 2], 0x12);
    EXPECT_EQ(record[kOffLevels + 3], 0x34);
    EXPECT_EQ(LoadBE16(record.data() + kOffLevels), 100) << "default fill";
    EXPECT_EQ(int16_t(LoadBE16(record.data() + kOffTrims + 4)), -2);
    EXPECT_EQ(record[kOffOn], 0xF7) << "on bits: all set but channel 3";
    EXPECT_EQ(record[kOffFlags], 0x02) << "channel 2 is the second of channels 1..4";
    EXPECT_EQ(int32_t(LoadBE32(record.data() + kOffSetupWords + 4)), -5);
    EXPECT_TRUE(IsRecordChecksumValid(record.data(), kPlainSize));
    EXPECT_TRUE(f.Plain()->VerifyChecksum(record.data()));

    Bytes share2(kPlainSize);
    ASSERT_EQ(f.Plain()->GetData(0, 2, share2.data(), kPlainSize), kMemOk);
    EXPECT_EQ(share2[kOffShares + 3], 77) << "channel 35 is the fourth of share 2";
    EXPECT_EQ(share2[kOffShares], 7);

    Bytes small(kPlainSize - 1);
    EXPECT_EQ(f.Plain()->GetData(0, 0, small.data(), uint32_t(small.size())), kMemOutOfRange);
    EXPECT_EQ(f.Plain()->GetData(1, 0, record.data(), kPlainSize), kMemOutOfRange);
}

// A record handed out by GetData says what it is even when the memory's
// header elements hold other marks (as after start-up, when nothing sets
// them): its current layout version and record type with a valid checksum,
// so it imports back as a current record, copied and not upgraded.
TEST_F(Collection, HandedOutRecordsCarryTheirCurrentMarks)
{
    f.E(kLevels)->WriteRawValue(5, 0, 321, 0);
    for (const auto& [version, type] : {std::pair<uint16_t, uint8_t>{0, 0}, {7, 1}}) {
        SCOPED_TRACE(version);
        f.E(kVersion)->WriteRawValue(2, 0, version, 0);
        f.E(kTypeWords)->WriteRawValue(2, 0, type, 0);
        Bytes record(kPlainSize);
        ASSERT_EQ(f.Plain()->GetData(0, 0, record.data(), kPlainSize), kMemOk);
        EXPECT_EQ(GetRecordLayoutVersion(record.data()), 1);
        EXPECT_EQ(record[19], 0);
        EXPECT_TRUE(IsRecordChecksumValid(record.data(), kPlainSize));

        Bytes target(kPlainSize, 0xEE);
        ASSERT_EQ(f.Plain()->ImportRecord(record.data(), kPlainSize, target.data(), kPlainSize), kMemOk);
        EXPECT_FALSE(f.Plain()->WasLastImportConverted());
        EXPECT_EQ(std::count(g_procs.calls.begin(), g_procs.calls.end(), "upgrade"), 0);
        EXPECT_TRUE(target == record);
    }
}

TEST_F(Collection, DefaultRecordKeepsOnlyItemsMarkedFromMemory)
{
    f.SetHeader(2, 1, 0);
    f.E(kLevels)->WriteRawValue(0, 0, 555, 0);
    Bytes record(kPlainSize);
    ASSERT_EQ(f.Plain()->ReadRecord(0, 0, record.data(), false), kMemOk);
    EXPECT_EQ(LoadBE16(record.data() + kOffLevels), 100) << "the default, not 555";
    EXPECT_EQ(LoadBE32(record.data()), uint32_t(FourCC("Rec "))) << "header items always come from memory";
    EXPECT_EQ(LoadBE16(record.data() + 16), 1);
    EXPECT_TRUE(IsRecordChecksumValid(record.data(), kPlainSize));
}

TEST_F(Collection, StoreAndRecallRoundTripWithProcsFilterAndEvents)
{
    f.E(kLevels)->WriteRawValue(3, 0, 333, 0);
    f.E(kLevels)->WriteRawValue(4, 0, 444, 0);
    f.E(kSetup)->WriteRawValue(0, 1, 2, 0);
    Bytes record = PackPlain();
    EXPECT_EQ(g_procs.calls, (std::vector<std::string>{"prestore 0", "poststore 0"}));

    static uint32_t recalledEvents;
    static uint32_t recalledValue;
    recalledEvents = 0;
    ASSERT_TRUE(f.Plain()->AddEventCallback(kEventCollectionRecalled, kAllPlanes, [](MemEventRecord* e) {
        ++recalledEvents;
        recalledValue = e->value;
        return 0;
    }));
    static uint32_t valueEvents;
    valueEvents = 0;
    ASSERT_TRUE(f.Plain()->AddEventCallback(kEventValueChanged, kAllPlanes, [](MemEventRecord*) {
        ++valueEvents;
        return 0;
    }));

    // Recalling a record equal to memory writes nothing.
    g_procs.calls.clear();
    g_procs.exceptionCalls = 0;
    ASSERT_EQ(f.Plain()->SetData(0, 0, kAllPlanes, record.data(), kPlainSize, 7, 0), kMemOk);
    EXPECT_EQ(g_procs.exceptionCalls, 0u);
    EXPECT_EQ(valueEvents, 0u);
    EXPECT_EQ(g_procs.calls, (std::vector<std::string>{"prerecall 65535 7", "postrecall"}));
    EXPECT_EQ(recalledEvents, 1u);
    EXPECT_EQ(recalledValue, 0u) << "collection number";

    // Change memory, refuse one value by the filter, recall the rest.
    f.E(kLevels)->WriteRawValue(3, 0, 1, 0);
    f.E(kLevels)->WriteRawValue(4, 0, 1, 0);
    f.E(kSetup)->WriteRawValue(0, 1, 0, 0);
    f.E(kFlags)->WriteRawValue(1, 0, 1, 0);
    g_procs.refuseLevelChannel3 = true;
    ASSERT_EQ(f.Plain()->SetData(0, 0, kAllPlanes, record.data(), kPlainSize, 0, 0), kMemOk);
    EXPECT_EQ(f.E(kLevels)->GetRawValue(3, 0), 1) << "refused by the recall filter";
    EXPECT_EQ(f.E(kLevels)->GetRawValue(4, 0), 444);
    EXPECT_EQ(f.E(kSetup)->GetRawValue(0, 1), 2);
    EXPECT_EQ(f.E(kFlags)->GetRawValue(1, 0), 0);
    EXPECT_GT(g_procs.exceptionCalls, 0u) << "recall goes through the set path";
    // The excluded planes of a collection recall are not marked.
    EXPECT_EQ(f.Plain()->GetRecallExcludedPlanes(), f.revision.recallExcludedPlanes);
    EXPECT_TRUE(f.E(kLevels)->IsChanged(4, 0, 1u << 1));
    EXPECT_FALSE(f.E(kLevels)->IsChanged(4, 0, 1u << 2));
    EXPECT_FALSE(f.E(kLevels)->GetBulkWriteFlag()) << "switches restored";
}

// A memory shared between threads has a real lock: a whole record is read
// out of memory, and written into it, under the lock, so no write of another
// thread lands in the middle of the record.
TEST(CollectionLock, WholeRecordsMoveUnderTheMemorysLock)
{
    static int depth;
    depth = 0;
    class CountingLock final : public TLock {
    public:
        void Lock() override { ++depth; }
        void Unlock() override { --depth; }
        uint16_t GetId() const override { return 0; }
        uint8_t GetContextIndex() const override { return 0; }
    };
    class LockingFactory final : public CCollectionFactory {
    public:
        using CCollectionFactory::CCollectionFactory;
        TLock* CreateLock() override { return new CountingLock; }
    };
    RecordsFixture f;
    LockingFactory factory{f.recordRevision};
    ASSERT_EQ(f.memory->Init(f.table, f.areas.set, 1, nullptr, &factory), 0) << f.memory->GetInitError();
    g_procs.lockDepth = &depth;
    f.SetHeader(2, 1, 0);
    Bytes record(kPlainSize);
    ASSERT_EQ(f.Plain()->GetData(0, 0, record.data(), kPlainSize), kMemOk);
    EXPECT_GT(g_procs.lockDepthAtPreStore, 0) << "read under the lock";
    ASSERT_EQ(f.Plain()->SetData(0, 0, kAllPlanes, record.data(), kPlainSize, 0, 0), kMemOk);
    EXPECT_GT(g_procs.lockDepthAtPreRecall, 0) << "written under the lock";
    EXPECT_EQ(depth, 0) << "released on the way out";
    g_procs.lockDepth = nullptr;
}

TEST_F(Collection, ShareItemRecallsOneShareOrEvery)
{
    f.E(kShares)->WriteRawValue(32, 0, 50, 0);
    f.E(kShares)->WriteRawValue(47, 0, 51, 0);
    Bytes record = PackPlain(2);
    EXPECT_EQ(record[kOffShares], 50);
    EXPECT_EQ(record[kOffShares + 15], 51);
    f.E(kShares)->WriteRawValue(32, 0, 7, 0);
    f.E(kShares)->WriteRawValue(47, 0, 7, 0);
    ASSERT_EQ(f.Plain()->SetData(0, 2, kAllPlanes, record.data(), kPlainSize, 0, 0), kMemOk);
    EXPECT_EQ(f.E(kShares)->GetRawValue(32, 0), 50);
    EXPECT_EQ(f.E(kShares)->GetRawValue(47, 0), 51);
    EXPECT_EQ(f.E(kShares)->GetRawValue(0, 0), 7) << "other shares untouched";
    // Every share takes the record's share.
    ASSERT_EQ(f.Plain()->WriteRecord(0, 0, kEveryShare, kAllPlanes, record.data(), 0), kMemOk);
    for (uint32_t share = 0; share < 4; ++share)
        EXPECT_EQ(f.E(kShares)->GetRawValue(share * 16, 0), 50) << share;
}

TEST_F(Collection, InitialDataLoadsIntoMemory)
{
    ASSERT_EQ(f.Plain()->LoadInitialData(0, 0, kAllPlanes), kMemOk);
    EXPECT_EQ(f.E(kLevels)->GetRawValue(5, 0), 205);
    EXPECT_EQ(f.E(kLevels)->GetRawValue(5, 1), -5);
    EXPECT_EQ(f.E(kLevels)->GetRawValue(1, 2), 0);
    EXPECT_EQ(f.E(kLevels)->GetRawValue(2, 2), 1);
    EXPECT_EQ(f.E(kSetup)->GetRawValue(1, 0), 12);
    EXPECT_EQ(f.E(kSetup)->GetRawValue(1, 1), 2);
    EXPECT_EQ(f.Image()->LoadInitialData(0, 0, kAllPlanes), kMemNotSupported) << "no initial data";
    EXPECT_EQ(f.model.initialImage[kOffLevels + 1], 200) << "the model's image stays as it is";
}

// ClearAll loads the initial image into every share of a share item.
TEST(CollectionClearAll, LoadsTheInitialImage)
{
    RecordsFixture f(8192, true);
    ASSERT_EQ(f.Init(), 0) << f.memory->GetInitError();
    f.E(kLevels)->WriteRawValue(0, 0, 1, 0);
    f.memory->ClearAll(false);
    EXPECT_EQ(f.E(kLevels)->GetRawValue(0, 0), 200);
    EXPECT_EQ(f.E(kLevels)->GetRawValue(7, 1), -7);
    EXPECT_EQ(f.E(kShares)->GetRawValue(63, 0), 9);
    EXPECT_EQ(f.E(kSetup)->GetRawValue(0, 0), 11);
}

TEST_F(Collection, MarkRecordItemsMarksRecalledValuesOnly)
{
    EXPECT_EQ(f.Plain()->MarkRecordItems(0, 0, 0), kMemOk);
    f.E(kLevels)->ClearAllChanged(kAllPlanes);
    ASSERT_EQ(f.Plain()->MarkRecordItems(0, 0, 1u << 3), kMemOk);
    EXPECT_TRUE(f.E(kLevels)->IsChanged(7, 1, 1u << 3));
    EXPECT_FALSE(f.E(kLevels)->IsChanged(7, 1, 1u << 1));
}

// Every way ImportRecord handles a record, as a table.
TEST_F(Collection, ImportRecord)
{
    const Bytes current = PackPlain();
    Bytes v0(kPlainV0Size, 0);
    std::memcpy(v0.data(), current.data(), kOffOn);
    SetRecordLayoutVersion(v0.data(), 0);
    WriteRecordChecksum(v0.data(), kPlainV0Size);
    auto withVersion = [](Bytes r, uint16_t version) {
        SetRecordLayoutVersion(r.data(), version);
        WriteRecordChecksum(r.data(), r.size());
        return r;
    };
    auto longer = [](Bytes r, size_t extra) {
        r.resize(r.size() + extra, 0xAB);
        WriteRecordChecksum(r.data(), r.size());
        return r;
    };
    Bytes badChecksum = current;
    badChecksum[kOffLevels] ^= 1;
    Bytes otherType = current;
    otherType[19] = 1;
    WriteRecordChecksum(otherType.data(), otherType.size());

    struct Case {
        const char* what;
        Bytes source;
        MemStatus status;
        bool targetChanged;
        bool converted;
    };
    const Case cases[] = {
        {"current version is copied", current, kMemOk, true, false},
        {"bad checksum", badChecksum, kMemNoData, false, false},
        {"longer than its layout", longer(current, 8), kMemUnknownLayout, false, false},
        {"newer layout", withVersion(longer(current, 8), 2), kMemUnknownLayout, false, false},
        {"older layout is upgraded", v0, kMemOk, true, true},
        {"record type the collection lacks", otherType, kMemOutOfRange, false, false},
        {"shorter than the record marks", Bytes(current.begin(), current.begin() + 16), kMemNoData, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes target(kPlainSize, 0xEE);
        EXPECT_EQ(f.Plain()->ImportRecord(c.source.data(), uint32_t(c.source.size()), target.data(), kPlainSize),
                  c.status);
        EXPECT_EQ(target != Bytes(kPlainSize, 0xEE), c.targetChanged);
        if (c.status == kMemOk) {
            EXPECT_EQ(GetRecordLayoutVersion(target.data()), 1);
            EXPECT_TRUE(IsRecordChecksumValid(target.data(), kPlainSize));
            EXPECT_EQ(f.Plain()->WasLastImportConverted(), c.converted);
            EXPECT_EQ(std::memcmp(target.data() + kOffLevels, current.data() + kOffLevels, 32), 0);
        }
    }

    // An upgrade routine's refusal comes back unchanged.
    g_procs.upgradeStatus = 0x1234;
    Bytes target(kPlainSize);
    EXPECT_EQ(f.Plain()->ImportRecord(v0.data(), kPlainV0Size, target.data(), kPlainSize), 0x1234u);
    g_procs.upgradeStatus = 0;

    // Newer layouts read by their prefix where a record type only appends:
    // cut to the current size, relabelled and checksummed; a shorter one is refused.
    f.Plain()->SetNewerLayoutsByPrefix(true);
    Bytes newer = withVersion(longer(current, 8), 2);
    ASSERT_EQ(f.Plain()->ImportRecord(newer.data(), uint32_t(newer.size()), target.data(), kPlainSize), kMemOk);
    EXPECT_EQ(GetRecordLayoutVersion(target.data()), 1);
    EXPECT_TRUE(IsRecordChecksumValid(target.data(), kPlainSize));
    EXPECT_TRUE(f.Plain()->WasLastImportConverted());
    Bytes newerShort = withVersion(Bytes(current.begin(), current.end() - 4), 2);
    EXPECT_EQ(f.Plain()->ImportRecord(newerShort.data(), uint32_t(newerShort.size()), target.data(), kPlainSize),
              kMemUnknownLayout);
}

// A collection of two record types whose second type is the shorter: its
// records live in slots as long as the first type's and carry a second
// checksum at the slot's end, so they come back at either length.
class TwoTypeCollection : public CCollectionBase {
public:
    using CCollectionBase::CCollectionBase;
    uint32_t GetRecordTypeCount() const override { return 2; }
};

TEST(CollectionSlots, ShorterRecordTypeImportsAtItsOwnOrTheSlotLength)
{
    for (bool exact : {false, true}) {
        SCOPED_TRACE(exact ? "exact current length" : "shorter records completed");
        RecordsFixture f;
        f.recordRevision.exactCurrentLength = exact;
        ASSERT_EQ(f.Init(), 0) << f.memory->GetInitError();
        RecordTypeDesc rows[2] = {f.model.plainRow, f.model.plainRow};
        rows[1].lastVersion = 0;  // record type 1 is the 64-byte layout
        rows[1].currentVersion = 0;
        TwoTypeCollection slots(f.memory.get(), f.recordRevision);
        slots.Init(f.memory.get(), rows, 4);
        ASSERT_TRUE(slots.IsInitialised());
        ASSERT_EQ(slots.GetDataSizeOf(1), kPlainV0Size);

        f.SetHeader(2, 0, 1);
        f.E(kLevels)->WriteRawValue(6, 0, 606, 0);
        Bytes slot(kPlainSize);
        ASSERT_EQ(slots.GetData(1, 0, slot.data(), kPlainSize), kMemOk);
        ASSERT_TRUE(IsRecordChecksumValid(slot.data(), kPlainV0Size));
        ASSERT_TRUE(IsRecordChecksumValid(slot.data(), kPlainSize));
        const Bytes own(slot.begin(), slot.begin() + kPlainV0Size);
        Bytes shorter(own.begin(), own.begin() + 40);
        WriteRecordChecksum(shorter.data(), shorter.size());
        Bytes longer = slot;
        longer.resize(kPlainSize + 4, 0);
        WriteRecordChecksum(longer.data(), longer.size());

        struct Case {
            const char* what;
            const Bytes& source;
            MemStatus status;
        };
        const Case cases[] = {
            {"its own length", own, kMemOk},
            {"the slot's length", slot, kMemOk},
            {"shorter than its layout", shorter, exact ? MemStatus(0xFFFA) : kMemOk},
            {"longer than the slot", longer, exact ? MemStatus(0xFFFA) : kMemUnknownLayout},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Bytes target(kPlainSize, 0xEE);
            EXPECT_EQ(slots.ImportRecord(c.source.data(), uint32_t(c.source.size()), target.data(), kPlainSize),
                      c.status);
            if (c.status == kMemOk) {
                EXPECT_TRUE(slots.VerifyChecksum(target.data()));
                EXPECT_EQ(target[19], 1);
            }
            if (c.status == kMemOk && c.source.size() >= own.size())
                EXPECT_EQ(LoadBE16(target.data() + kOffLevels + 12), 606);
        }
    }
}

TEST_F(Collection, SetDataRefusesWhatImportRefusesAndLeavesMemory)
{
    Bytes record = PackPlain();
    f.E(kLevels)->WriteRawValue(0, 0, 1, 0);
    record[kOffLevels + 1] ^= 0xFF;  // checksum no longer matches
    EXPECT_EQ(f.Plain()->SetData(0, 0, kAllPlanes, record.data(), kPlainSize, 0, 0), kMemNoData);
    EXPECT_EQ(f.E(kLevels)->GetRawValue(0, 0), 1);
    EXPECT_EQ(g_procs.calls, (std::vector<std::string>{"prestore 0", "poststore 0"})) << "no recall procs ran";
}

TEST_F(Collection, RepairReplacesOutOfRangeValuesByTheResetRule)
{
    Bytes record = PackPlain();
    StoreBE16(record.data() + kOffLevels + 2, 2000);          // above 1000: kind 0 gives the default
    StoreBE16(record.data() + kOffTrims, uint16_t(-900));     // below -500
    record[kOffSetupBytes] = 9;                               // above 3
    ASSERT_EQ(f.Plain()->RepairRecord(record.data(), kPlainSize, 0), kMemOk);
    EXPECT_EQ(LoadBE16(record.data() + kOffLevels + 2), 100);
    EXPECT_EQ(int16_t(LoadBE16(record.data() + kOffTrims)), -10);
    EXPECT_EQ(record[kOffSetupBytes], 0);
    EXPECT_EQ(f.Plain()->RepairRecord(nullptr, kPlainSize, 0), 0xFFFAu);

    // A limit rule gives the limit the value crossed.
    static const ResetValueRow rows[] = {{0, 1, nullptr, 0, nullptr}};
    MemModelExtras extras;
    extras.resetValues = rows;
    extras.resetValueCount = 1;
    f.memory->SetModelExtras(extras);
    StoreBE16(record.data() + kOffLevels + 2, 2000);
    ASSERT_EQ(f.Plain()->RepairRecord(record.data(), kPlainSize, 0), kMemOk);
    EXPECT_EQ(LoadBE16(record.data() + kOffLevels + 2), 1000);
}

TEST_F(Collection, ValidateRecordDoesNotChangeItsInput)
{
    Bytes record = PackPlain();
    StoreBE16(record.data() + kOffLevels, 2000);  // element 0 parameter 0 above its maximum
    WriteRecordChecksum(record.data(), kPlainSize);
    const Bytes before = record;
    EXPECT_EQ(f.Plain()->ValidateRecord(record.data(), kPlainSize), kMemOk);
    EXPECT_EQ(record, before);

    Bytes badChecksum = record;
    badChecksum[kOffTrims] ^= 1;
    EXPECT_EQ(f.Plain()->ValidateRecord(badChecksum.data(), kPlainSize), kMemNoData);
    Bytes otherType = record;
    otherType[19] = 3;
    EXPECT_EQ(f.Plain()->ValidateRecord(otherType.data(), kPlainSize), kMemOutOfRange);
}

TEST(CollectionRevision, WithoutRepairOnImportValidationReportsOutOfRange)
{
    RecordsFixture f;
    f.recordRevision.repairOnImport = false;
    ASSERT_EQ(f.Init(), 0);
    f.SetHeader(2, 1, 0);
    Bytes record(kPlainSize);
    ASSERT_EQ(f.Plain()->GetData(0, 0, record.data(), kPlainSize), kMemOk);
    record[kOffSetupBytes] = 9;
    WriteRecordChecksum(record.data(), kPlainSize);
    const Bytes before = record;
    EXPECT_EQ(f.Plain()->ValidateRecord(record.data(), kPlainSize), kMemOutOfRange);
    EXPECT_EQ(record, before);
    // Element 0 parameter 0 alone does not make a record invalid.
    record[kOffSetupBytes] = 1;
    StoreBE16(record.data() + kOffLevels, 2000);
    WriteRecordChecksum(record.data(), kPlainSize);
    EXPECT_EQ(f.Plain()->ValidateRecord(record.data(), kPlainSize), kMemOk);
}

TEST_F(Collection, ValuesInsideAPlainRecord)
{
    Bytes record = PackPlain();
    CCollectionBase& c = *f.Plain();
    int32_t value = 0;
    ASSERT_EQ(c.SetValueInRecord(record.data(), kLevels, 5, 1, -123, 0, 0), kMemOk);
    EXPECT_EQ(c.GetValueInRecord(record.data(), kLevels, 5, 1, &value), kMemOk);
    EXPECT_EQ(value, -123);
    EXPECT_TRUE(c.VerifyChecksum(record.data()));
    EXPECT_EQ(c.SetValueInRecord(record.data(), kLevels, 5, 1, -123, 0, 0), kMemUnchanged);
    EXPECT_EQ(c.SetLayoutValue(record.data(), kFlags, 0, 2, 1), kMemOk);
    EXPECT_EQ(c.GetLayoutValue(record.data(), kFlags, 0, 2, &value), kMemOk);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(record[kOffFlags], 0x04);
    EXPECT_TRUE(c.VerifyChecksum(record.data()));
    EXPECT_EQ(c.GetValueInRecord(record.data(), kMode, 0, 0, &value), kMemOutOfRange);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(f.E(kLevels)->GetRawValue(5, 1), -10) << "memory untouched";

    // Whole parameters in host order.
    uint16_t levels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(c.SetParamValuesInRecord(record.data(), kLevels, 0, sizeof levels, levels, 0), kMemOk);
    EXPECT_EQ(LoadBE16(record.data() + kOffLevels + 14), 8);
    uint16_t back[8] = {};
    ASSERT_EQ(c.GetParamValuesInRecord(record.data(), kLevels, 0, sizeof back, back), kMemOk);
    EXPECT_EQ(std::memcmp(levels, back, sizeof back), 0);
    EXPECT_EQ(c.SetParamValuesInRecord(record.data(), kLevels, 0, sizeof levels - 1, levels, 0), kMemBufferTooSmall);
    EXPECT_TRUE(c.VerifyChecksum(record.data()));

    // One channel's parameters in stored form, a bit as one byte, ending with a zero byte.
    const uint8_t in[] = {0x01, 0x02, 0xFF, 0xFE, 0x00};
    ASSERT_EQ(c.SetChannelValuesInRecord(record.data(), kLevels, 6, 0, 2, in, 0, 0), kMemOk);
    uint8_t out[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    ASSERT_EQ(c.GetChannelValuesInRecord(record.data(), kLevels, 6, 0, 2, out), kMemOk);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{0x01, 0x02, 0xFF, 0xFE, 0x00, 0x00}));
    EXPECT_EQ(c.GetValueInRecordAt(kLevels, 1, 6, &value, record.data()), kMemOk);
    EXPECT_EQ(value, -2);
    EXPECT_TRUE(c.VerifyChecksum(record.data()));
    c.SetKeepRecordContext(true);
    EXPECT_EQ(c.GetChannelValuesInRecord(record.data(), kLevels, 6, 0, 2, out), 0xFFF8u);
    EXPECT_EQ(out[0], 0);
    c.SetKeepRecordContext(false);

    // A record of an unknown version has no layout to read.
    SetRecordLayoutVersion(record.data(), 5);
    EXPECT_EQ(c.GetValueInRecord(record.data(), kLevels, 0, 0, &value), kMemUnknownLayout);
}

TEST_F(Collection, ImageRecordsAreReadAndWrittenThroughTheElements)
{
    f.SetHeader(3, 0, 0);
    f.E(kLevels)->WriteRawValue(2, 0, 321, 0);
    Bytes record(kImageSize);
    ASSERT_EQ(f.Image()->GetData(0, 0, record.data(), kImageSize), kMemOk);
    EXPECT_EQ(LoadBE16(record.data() + kOffLevels + 4), 321);
    // The image mirrors current memory from the header on.
    EXPECT_EQ(std::memcmp(record.data() + 28, f.memory->GetAreaData(kAreaCurrent), kImageSize - 28 - 4), 0);

    f.E(kLevels)->ClearAllChanged(kAllPlanes);
    int32_t value = 0;
    ASSERT_EQ(f.Image()->SetValueInRecord(record.data(), kLevels, 2, 0, 654, kAllPlanes, 0), kMemOk);
    EXPECT_EQ(f.Image()->GetValueInRecord(record.data(), kLevels, 2, 0, &value), kMemOk);
    EXPECT_EQ(value, 654);
    EXPECT_EQ(LoadBE16(record.data() + kOffLevels + 4), 654);
    EXPECT_EQ(f.E(kLevels)->GetRawValue(2, 0), 321) << "memory keeps its value";
    EXPECT_FALSE(f.E(kLevels)->IsAnyChanged(kAllPlanes)) << "writes inside a record mark nothing";
    EXPECT_TRUE(f.E(kLevels)->IsHomeContext());
    EXPECT_TRUE(f.Image()->VerifyChecksum(record.data()));
    EXPECT_EQ(f.Image()->GetValueInRecord(record.data(), kLevels, 8, 0, &value), kMemOutOfRange);

    // Recall: equal spans are passed over, a difference is written raw and marked.
    static uint32_t exceptions;
    exceptions = g_procs.exceptionCalls;
    ASSERT_EQ(f.Image()->SetData(0, 0, kAllPlanes, record.data(), kImageSize, 0, 0), kMemOk);
    EXPECT_EQ(f.E(kLevels)->GetRawValue(2, 0), 654);
    EXPECT_EQ(g_procs.exceptionCalls, exceptions) << "image records are written raw";
    EXPECT_TRUE(f.E(kLevels)->IsChanged(2, 0, 1u << 1));
    EXPECT_TRUE(f.E(kLevels)->GetProcsEnabled());

    // Recalled again, every span equals memory and nothing is touched.
    static uint32_t rawWrites;
    rawWrites = 0;
    ASSERT_TRUE(f.Image()->AddEventCallback(kEventRawWrite, kAllPlanes, [](MemEventRecord*) {
        ++rawWrites;
        return 0;
    }));
    f.E(kLevels)->ClearAllChanged(kAllPlanes);
    ASSERT_EQ(f.Image()->WriteRecord(0, 0, 0, kAllPlanes, record.data(), 0), kMemOk);
    ASSERT_EQ(f.Image()->SetData(0, 0, kAllPlanes, record.data(), kImageSize, 0, 0), kMemOk);
    EXPECT_EQ(rawWrites, 0u);
    EXPECT_FALSE(f.E(kLevels)->IsAnyChanged(kAllPlanes));
}

// What a run of values set in a record leaves: the record, the memory with
// the words beside it, the write procs run, the storage misses reported and
// where the levels' context is.
struct ValuesOutcome {
    Bytes record;
    MemImage memory;
    uint32_t exceptions = 0;
    uint32_t misses = 0;
    uint8_t* context = nullptr;
};
uint32_t g_misses = 0;

// Sets the values in a copy of the record from the memory state start,
// together or one by one; away points the levels' context elsewhere first.
ValuesOutcome SetValues(RecordsFixture& f, CCollectionBase* collection, const Bytes& record,
                        const std::vector<CCollectionBase::RecordValue>& values, const MemImage& start, bool away,
                        bool together)
{
    f.memory->RestoreImage(start);
    f.memory->SetStorageMissHook([](void*, uint32_t, uint32_t, uint32_t) { ++g_misses; }, nullptr);
    g_procs.exceptionCalls = 0;
    g_misses = 0;
    Bytes elsewhere = record;
    if (away)
        f.E(kLevels)->RedirectToRecord(elsewhere.data());
    ValuesOutcome o;
    o.record = record;
    if (together) {
        collection->SetValuesInRecord(o.record.data(), values.data(), values.size(), kAllPlanes, 0);
    } else {
        for (const auto& v : values)
            collection->SetValueInRecord(o.record.data(), v.elementId, v.ch, v.prm, v.value, kAllPlanes, 0);
    }
    f.memory->CaptureImage(o.memory);
    o.exceptions = g_procs.exceptionCalls;
    o.misses = g_misses;
    o.context = f.E(kLevels)->GetContextData();
    f.memory->SetStorageMissHook(nullptr, nullptr);
    f.E(kLevels)->SetContextData(f.memory->GetAreaData(kAreaCurrent), false);
    return o;
}

void ExpectSameOutcome(RecordsFixture& f, const ValuesOutcome& together, const ValuesOutcome& single)
{
    EXPECT_EQ(together.record, single.record);
    EXPECT_EQ(f.memory->DescribeDifferences(together.memory, single.memory), "");
    EXPECT_EQ(together.memory.words, single.memory.words);
    EXPECT_EQ(together.exceptions, single.exceptions);
    EXPECT_EQ(together.misses, single.misses);
    EXPECT_EQ(together.context, single.context);
}

// Values set together land as set one by one. Each record gets values it
// holds already (some only once clamped), values it needs (some that memory
// holds), and values no write can place; a run of held values alone leaves
// the memory as the writes would.
TEST_F(Collection, ValuesSetTogetherLandAsSetOneByOne)
{
    f.SetHeader(3, 0, 0);
    CElement* levels = f.E(kLevels);
    levels->WriteRawValue(0, 0, 321, 0);
    levels->WriteRawValue(1, 0, 1000, 0);
    levels->WriteRawValue(4, 0, 0, 0);
    levels->WriteRawValue(0, 1, 1, 0);
    levels->WriteRawValue(3, 1, -7, 0);
    levels->WriteRawValue(5, 1, -500, 0);
    levels->WriteRawValue(7, 1, 20, 0);
    levels->WriteRawValue(6, 2, 1, 0);
    f.E(kFlags)->WriteRawValue(9, 0, 0, 0);
    f.E(kFlags)->WriteRawValue(10, 0, 0, 0);
    f.E(kShares)->WriteRawValue(40, 0, 200, 0);
    f.E(kShares)->WriteRawValue(41, 0, 7, 0);
    f.E(kShares)->WriteRawValue(42, 0, 0, 0);
    Bytes image(kImageSize);
    ASSERT_EQ(f.Image()->GetData(0, 0, image.data(), kImageSize), kMemOk);
    Bytes plain = PackPlain();
    Bytes older = plain;
    SetRecordLayoutVersion(older.data(), 0);
    // The memory moves on after the store: what the records hold differs.
    levels->WriteRawValue(0, 0, 999, 0);
    f.E(kShares)->WriteRawValue(41, 0, 100, 0);

    const std::vector<CCollectionBase::RecordValue> held = {
        {kShares, 40, 0, 250},  // held once clamped
        {kShares, 41, 0, 7},    // held
        {kFlags, 10, 0, 0},     // held bit
        {kLevels, 0, 0, 321},   // held
        {kLevels, 1, 0, 5000},  // held once clamped to the maximum
        {kLevels, 3, 1, -7},    // held, signed
        {kLevels, 5, 1, -800},  // held once clamped to the minimum
        {kLevels, 6, 2, 1},     // held bit
    };
    std::vector<CCollectionBase::RecordValue> mixed = {
        {kLevels, 4, 0, 5000},  // held value is the minimum: written as the maximum
        {kLevels, 2, 0, 654},   // written
        {kLevels, 7, 1, -800},  // written as the minimum
        {kLevels, 6, 2, 0},     // written bit, the element found again after a write
        {kLevels, 8, 0, 1},     // no such channel (the next array holds 1)
        {kLevels, 0, 3, 1},     // no such parameter
        {kFlags, 9, 0, 1},      // written bit
        {kShares, 42, 0, 250},  // written as the maximum
        {kShares, 41, 0, 100},  // written: memory holds it, the record does not
        {kSetup, 0, 0, 5},      // not in the image
        {kSetup, 1, 1, 2},
        {99, 0, 0, 1},          // no such element
        {kLevels, 0, 0, 999},   // written: memory holds it, the record does not
    };
    mixed.insert(mixed.begin() + 4, held.begin(), held.end());
    struct Case {
        const char* what;
        CCollectionBase* collection;
        const Bytes& record;
        const std::vector<CCollectionBase::RecordValue>& values;
        bool away;  // the levels' context points elsewhere before the writes
    };
    const Case cases[] = {
        {"image record", f.Image(), image, mixed, false},
        {"image record, context away", f.Image(), image, mixed, true},
        {"image record, held values", f.Image(), image, held, false},
        {"image record, held values, context away", f.Image(), image, held, true},
        {"plain record", f.Plain(), plain, mixed, false},
        {"plain record of the older version", f.Plain(), older, mixed, false},
    };
    // A set's accumulated planes are left over from an earlier one.
    levels->GetContextBlock()->accumulatedPlanes = 0x5;
    MemImage start;
    f.memory->CaptureImage(start);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ValuesOutcome single = SetValues(f, c.collection, c.record, c.values, start, c.away, false);
        const ValuesOutcome together = SetValues(f, c.collection, c.record, c.values, start, c.away, true);
        if (&c.values == &mixed)
            EXPECT_NE(single.record, c.record) << "some values need writing";
        ExpectSameOutcome(f, together, single);
    }
}

// Limits a proc works out are the write's to apply: a value held only
// within the fixed limits is written.
TEST(CollectionValues, ValuesWithLimitsOfTheirOwnLandAsSetOneByOne)
{
    RecordsFixture f;
    static const MinMaxProc procs[2] = {nullptr, [](CElement* const*, const LimitQuery&, bool upper) {
                                            return upper ? 100 : -100;
                                        }};
    std::vector<ParamInfo> infos(f.table.paramInfoTable, f.table.paramInfoTable + f.table.paramInfoCount);
    for (ParamInfo& info : infos)
        if (info.valueType == kTypeS16)
            info.minMaxProc = 1;
    f.table.paramInfoTable = infos.data();
    f.table.minMaxProcs = {procs, 2};
    ASSERT_EQ(f.Init(), 0) << f.memory->GetInitError();
    f.SetHeader(3, 0, 0);
    f.E(kLevels)->WriteRawValue(5, 1, -500, 0);
    f.E(kLevels)->WriteRawValue(6, 1, 100, 0);
    Bytes image(kImageSize);
    ASSERT_EQ(f.Image()->GetData(0, 0, image.data(), kImageSize), kMemOk);
    const std::vector<CCollectionBase::RecordValue> values = {{kLevels, 5, 1, -800}, {kLevels, 6, 1, 800}};
    MemImage start;
    f.memory->CaptureImage(start);
    const ValuesOutcome single = SetValues(f, f.Image(), image, values, start, false, false);
    const ValuesOutcome together = SetValues(f, f.Image(), image, values, start, false, true);
    EXPECT_NE(single.record, image) << "the first value needs writing";
    ExpectSameOutcome(f, together, single);
}

TEST_F(Collection, OperationChecksAskThePermissionRules)
{
    class RefuseStore : public IParamPermission {
    public:
        bool IsAllowed(uint32_t mode, uint32_t operation, uint32_t, uint32_t, uint32_t, int32_t) override
        {
            lastMode = mode;
            return operation != 12;
        }
        uint32_t lastMode = 0;
    } rules;
    f.memory->SetPermission(&rules);
    EXPECT_FALSE(f.Plain()->CheckOperation(1, 9, 12)) << "mode 0 asks nothing";
    f.E(kMode)->WriteRawValue(0, 0, 2, 0);
    static uint32_t refused;
    refused = 0;
    ASSERT_TRUE(f.Plain()->AddEventCallback(kEventChangeNotice, kAllPlanes, [](MemEventRecord* e) {
        refused = e->value;
        return 0;
    }));
    // Operation 1 is the scene code for type word 0 and the other code otherwise.
    EXPECT_FALSE(f.Plain()->CheckOperation(1, 9, 12));
    EXPECT_EQ(rules.lastMode, 2u);
    EXPECT_TRUE(f.Image()->CheckOperation(1, 9, 12));
    EXPECT_EQ(refused, 12u);
    EXPECT_FALSE(f.Image()->CheckOperation(0, 9, 12));
    EXPECT_FALSE(f.Image()->CheckOperation(5, 9, 12)) << "an unknown operation is asked as 9";
    f.memory->SetPermission(nullptr);
}

TEST(CollectionInit, WorkRecordThatDoesNotFitFailsTheMemory)
{
    // Room for the elements' pointer arrays and the first work record, not the second.
    RecordsFixture f(350);
    EXPECT_EQ(f.Init(), kMemInitAreaOverflow) << f.memory->GetInitError();
    EXPECT_FALSE(f.memory->IsActive());
}

} // namespace
} // namespace vega::test

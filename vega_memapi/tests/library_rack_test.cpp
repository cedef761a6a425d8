// The rack wrapper of the scene list over a fake rack store: chunked entries,
// store and recall of rack data, the scene recall mask, the paste merge, the
// mount lock and rack edits with undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "EntryChunks.h"
#include "library_fixture.h"

namespace vega::test {
namespace {

constexpr uint32_t kAll = 8191;

std::vector<uint8_t> Chunk(const char* name, const std::vector<uint8_t>& data, char order = 'l')
{
    std::vector<uint8_t> out(kChunkHeaderBytes, 0);
    out[0] = 0xFF;
    out[1] = uint8_t(order);
    const uint32_t words[2] = {kChunkHeaderBytes, uint32_t(data.size())};
    const uint32_t at[2] = {4, 16};
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b)
            out[at[i] + b] = uint8_t(order == 'l' ? words[i] >> (8 * b) : words[i] >> (24 - 8 * b));
    std::strncpy(reinterpret_cast<char*>(out.data() + 8), name, 8);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(EntryChunks, EveryHeaderAndLengthIsCheckedAgainstTheBuffer)
{
    std::vector<uint8_t> list = Chunk("MEMAPI", std::vector<uint8_t>(8, 1));
    const std::vector<uint8_t> mms = Chunk("MMS", std::vector<uint8_t>(4, 2), 'b');
    list.insert(list.end(), mms.begin(), mms.end());
    ChunkView v;
    ASSERT_EQ(FindChunk(list.data(), uint32_t(list.size()), kChunkRack, &v), ChunkFind::Found);
    EXPECT_EQ(v.length, 4u);
    EXPECT_EQ(v.data[0], 2);
    EXPECT_EQ(FindChunk(list.data(), uint32_t(list.size()), "OTHER", &v), ChunkFind::Missing);
    const uint8_t plain[4] = {1, 2, 3, 4};
    EXPECT_EQ(FindChunk(plain, 4, kChunkMemApi, &v), ChunkFind::Found);
    EXPECT_EQ(v.length, 4u);
    EXPECT_EQ(FindChunk(plain, 4, kChunkRack, &v), ChunkFind::Missing);

    struct Case {
        const char* what;
        uint32_t size;
        uint32_t offset;
        int value;  // -1: only cut to size
    };
    const Case cases[] = {
        {"first length one past the end", uint32_t(list.size()), 16, 9 + 24},
        {"second length one past the end", uint32_t(list.size()), 28 + 19, 5},
        {"header cut short", 28 + 10, 0, -1},
        {"data cut short", uint32_t(list.size()) - 1, 0, -1},
        {"header size 19", uint32_t(list.size()), 4, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = list;
        if (c.value >= 0) bad[c.offset] = uint8_t(c.value);
        bad.resize(c.size);
        EXPECT_EQ(FindChunk(bad.data(), c.size, kChunkRack, &v), ChunkFind::Damaged);
        EXPECT_FALSE(v.found());
        EXPECT_FALSE(IsChunkListValid(bad.data(), c.size));
    }
    std::vector<uint8_t> out(40);
    uint32_t used = 0;
    EXPECT_EQ(AppendChunk(out.data(), 40, &used, kChunkRack, plain, 4), 0u);
    EXPECT_EQ(AppendChunk(out.data(), 40, &used, kChunkRack, plain, 4), 0x80000000u);  // would overflow
    EXPECT_EQ(used, 24u);
}

class Rack : public ::testing::Test {
protected:
    Rack() : f(true) {}
    void SetUp() override
    {
        ASSERT_EQ(f.Init(), 0) << f.memory->GetInitError();
        ASSERT_NE(W(), nullptr);
        ASSERT_TRUE(W()->HasRack());
        for (uint32_t s = 0; s < kRackSlotCount; ++s) f.rack.SetSlotName(s, "Delay");
    }
    CCoralRackLibWrapper* W() { return f.Scenes(); }
    std::vector<uint8_t> Export(uint32_t entry)
    {
        std::vector<uint8_t> out(W()->GetDataSize());
        uint32_t len = uint32_t(out.size());
        EXPECT_EQ(W()->GetEntryData(entry, out.data(), &len), kMemOk);
        EXPECT_EQ(len, out.size());
        return out;
    }
    void FillSide(std::vector<uint8_t>& data, uint32_t slot, uint32_t side, uint8_t v)
    {
        std::memset(f.rack.Side(data, slot, side), v, kSideBytes);
    }
    LibraryFixture f;
};

TEST_F(Rack, ChunkedEntrySizesRoundTripThroughTheRack)
{
    const uint32_t rackSize = f.rack.Rounded(0);
    EXPECT_EQ(W()->GetDataSize(), W()->GetEntrySize() + rackSize + 40);
    f.rack.FillSide(2, 1, 0x5A);
    f.SetLevel(0, 333);
    ASSERT_EQ(W()->StoreEntry(0, 0, 4, kAll, 0), kMemOk);
    EXPECT_EQ(f.rack.mountLock, 0u);
    EXPECT_EQ(f.rack.maxLockSeen, 1u);
    const std::vector<uint8_t> data = Export(4);
    ChunkView memapi, mms;
    ASSERT_EQ(FindChunk(data.data(), uint32_t(data.size()), kChunkMemApi, &memapi), ChunkFind::Found);
    ASSERT_EQ(FindChunk(data.data(), uint32_t(data.size()), kChunkRack, &mms), ChunkFind::Found);
    EXPECT_EQ(memapi.length, W()->GetEntrySize());
    EXPECT_EQ(mms.length, rackSize);
    EXPECT_EQ(mms.data + mms.length, data.data() + data.size());
    EXPECT_TRUE(IsChunkListValid(data.data(), uint32_t(data.size())));

    // Into another entry, and back out the same.
    ASSERT_EQ(W()->SetEntryData(6, data.data(), uint32_t(data.size()), kAll, false, 0, false), kMemOk);
    std::vector<uint8_t> again = Export(6);
    EXPECT_EQ(std::vector<uint8_t>(again.begin() + kChunkHeaderBytes + W()->GetEntrySize(), again.end()),
              std::vector<uint8_t>(data.begin() + kChunkHeaderBytes + W()->GetEntrySize(), data.end()));
    int32_t v = 0;
    ASSERT_EQ(W()->GetEntryValue(6, eLevels, 0, 0, &v), kMemOk);
    EXPECT_EQ(v, 333);
}

TEST_F(Rack, BigEndianHeadersArePlainRecordsAreMemapiAlone)
{
    ASSERT_EQ(W()->StoreEntry(0, 0, 4, kAll, 0), kMemOk);
    const std::vector<uint8_t> data = Export(4);
    const uint32_t size = W()->GetEntrySize();
    std::vector<uint8_t> record(data.begin() + kChunkHeaderBytes, data.begin() + kChunkHeaderBytes + size);
    std::vector<uint8_t> rack(data.end() - f.rack.Rounded(0), data.end());
    f.rack.Side(rack, 0, 0)[0] = 0x42;
    std::vector<uint8_t> big = Chunk("MEMAPI", record, 'b');
    const std::vector<uint8_t> mms = Chunk("MMS", rack, 'b');
    big.insert(big.end(), mms.begin(), mms.end());
    ASSERT_EQ(W()->SetEntryData(5, big.data(), uint32_t(big.size()), kAll, false, 0, false), kMemOk);
    EXPECT_EQ(f.rack.Side(f.rack.entries[std::make_pair(0u, 5u)], 0, 0)[0], 0x42);

    EXPECT_EQ(W()->ValidateRecord(big.data(), uint32_t(big.size())), kMemOk);
    EXPECT_EQ(W()->ValidateRecord(big.data(), uint32_t(big.size()) - 1), kMemNoData);
    // A plain record has no rack part, and a rack part longer than a rack
    // entry does not fit: either is refused before the record is taken, so
    // no entry is left with a new record beside its old rack entry.
    std::vector<uint8_t> longer = Chunk("MEMAPI", record);
    std::vector<uint8_t> longRack = rack;
    longRack.resize(rack.size() + 4, 0);
    const std::vector<uint8_t> longMms = Chunk("MMS", longRack);
    longer.insert(longer.end(), longMms.begin(), longMms.end());
    ASSERT_EQ(W()->SetTitle(5, "Kept title      ", kAll, 0), kMemOk);
    const std::vector<uint8_t> kept = Export(5);
    struct Case {
        const char* what;
        const std::vector<uint8_t>& data;
    };
    for (const Case& c : {Case{"plain record", record}, Case{"rack part too long", longer}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(W()->SetEntryData(7, c.data.data(), uint32_t(c.data.size()), kAll, false, 0, false),
                  kLibRackFailed);
        EXPECT_FALSE(W()->HasData(7));
        EXPECT_EQ(W()->SetEntryData(5, c.data.data(), uint32_t(c.data.size()), kAll, true, 0, false),
                  kLibRackFailed);
        EXPECT_EQ(Export(5), kept);
    }
}

TEST_F(Rack, DamagedChunkListsAreRefusedAndChangeNothing)
{
    ASSERT_EQ(W()->StoreEntry(0, 0, 4, kAll, 0), kMemOk);
    const std::vector<uint8_t> good = Export(4);
    struct Case {
        const char* what;
        uint32_t offset;  // byte changed, or the new length when cut
        int value;        // -1: cut the buffer there
    };
    const uint32_t second = kChunkHeaderBytes + W()->GetEntrySize();
    const Case cases[] = {
        {"truncated in the rack data", uint32_t(good.size() - 3), -1},
        {"truncated in the second header", second + 10, -1},
        {"length past the end", 16 + 3, 0x7F},
        {"second length past the end", second + 16, 0xFF},
        {"header size not 20", 4, 21},
        {"unknown byte order", 1, 'x'},
        {"missing mark on the second chunk", second, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        if (c.value < 0)
            bad.resize(c.offset);
        else
            bad[c.offset] = uint8_t(c.value);
        EXPECT_EQ(W()->SetEntryData(6, bad.data(), uint32_t(bad.size()), kAll, false, 0, false), kMemNoData);
        EXPECT_FALSE(W()->HasData(6));
        EXPECT_EQ((f.rack.entries.count(std::make_pair(0u, 6u))), 0u);
    }
}

// Rack data whose chunk list is sound but which the rack's parameter memory
// does not import (a damaged image mark, another tree) is reported, and
// neither the rack entry nor the live rack takes it.
TEST_F(Rack, RackDataTheParameterMemoryRefusesIsReported)
{
    f.rack.FillSide(2, 1, 0x5A);
    ASSERT_EQ(W()->StoreEntry(0, 0, 4, kAll, 0), kMemOk);
    const std::vector<uint8_t> good = Export(4);
    ChunkView mms;
    ASSERT_EQ(FindChunk(good.data(), uint32_t(good.size()), kChunkRack, &mms), ChunkFind::Found);
    const uint32_t at = uint32_t(mms.data - good.data());
    // The image header states the size of the values that follow it.
    uint32_t sized = at;
    auto word = [&](uint32_t i) {
        return uint32_t(good[i]) | uint32_t(good[i + 1]) << 8 | uint32_t(good[i + 2]) << 16 | uint32_t(good[i + 3]) << 24;
    };
    while (sized + 4 <= at + f.rack.Head(0) && word(sized) != kSceneRackBytes) sized += 4;
    ASSERT_LT(sized + 4, at + f.rack.Head(0));
    f.rack.FillSide(2, 1, 0x11);

    struct Case {
        const char* what;
        uint32_t offset;
    };
    const Case cases[] = {{"image mark", at}, {"size of the values", sized}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        bad[c.offset] ^= 0x20;
        ASSERT_TRUE(IsChunkListValid(bad.data(), uint32_t(bad.size())));
        EXPECT_EQ(W()->SetEntryData(6, bad.data(), uint32_t(bad.size()), kAll, false, 0, false), kLibRackFailed);
        EXPECT_EQ((f.rack.entries.count(std::make_pair(0u, 6u))), 0u);
        EXPECT_FALSE(W()->HasData(6));
        // An entry that held data keeps its own record when the rack refuses.
        ASSERT_EQ(W()->SetTitle(4, "Kept title      ", kAll, 0), kMemOk);
        const std::vector<uint8_t> before = Export(4);
        ASSERT_NE(before, good);
        EXPECT_EQ(W()->SetEntryData(4, bad.data(), uint32_t(bad.size()), kAll, true, 0, false), kLibRackFailed);
        EXPECT_EQ(Export(4), before);
        EXPECT_EQ(W()->RecallFromData(0, 0, kAll, bad.data(), uint32_t(bad.size()), 0, 0, kRackModeCurrentScene),
                  kLibRackFailed);
        EXPECT_EQ(f.rack.LiveValue(2, 1), 0x11);
        EXPECT_EQ(f.rack.mountLock, 0u);
    }
    // The same list unharmed goes through.
    ASSERT_EQ(W()->RecallFromData(0, 0, kAll, good.data(), uint32_t(good.size()), 0, 0, kRackModeCurrentScene),
              kMemOk);
    EXPECT_EQ(f.rack.LiveValue(2, 1), 0x5A);
}

TEST_F(Rack, RackValuesOfEntriesAreReadFromTheRackAndNeverWrittenInRecords)
{
    f.rack.SetSlotName(1, "Chorus");
    f.rack.FillSide(1, 0, 9);
    ASSERT_EQ(W()->StoreEntry(0, 0, 3, kAll, 0), kMemOk);
    int32_t v = 0;
    ASSERT_EQ(W()->GetEntryValue(3, eCoral, 1, 0, &v), kMemOk);
    EXPECT_EQ(uint32_t(v), LoadBE32(reinterpret_cast<const uint8_t*>("Chor")));
    ASSERT_EQ(W()->GetEntryValue(3, eCoral, 1, 6, &v), kMemOk);
    EXPECT_EQ(v, 9);
    uint8_t text[20] = {};
    ASSERT_EQ(W()->GetEntryChannelValues(3, eCoral, 1, 0, 3, text), kMemOk);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "Chorus");
    EXPECT_EQ(W()->SetEntryValue(3, eCoral, 1, 6, 1, kAll, false, 0), kMemNotSupported);
}

TEST_F(Rack, ExportReportsAFailedRackRead)
{
    ASSERT_EQ(W()->StoreEntry(0, 0, 3, kAll, 0), kMemOk);
    f.rack.failReads = true;
    std::vector<uint8_t> out(W()->GetDataSize());
    uint32_t len = uint32_t(out.size());
    EXPECT_EQ(W()->GetEntryData(3, out.data(), &len), kLibRackFailed);
    EXPECT_EQ(f.rack.mountLock, 0u);
}

TEST_F(Rack, SceneRecallKeepsSafeSidesAndRecallsTheRest)
{
    auto fillAll = [&](uint8_t v) {
        for (uint32_t s = 0; s < kRackSlotCount; ++s) f.rack.FillSide(s, 0, v), f.rack.FillSide(s, 1, v);
    };
    fillAll(1);
    ASSERT_EQ(W()->StoreEntry(0, 0, 2, kAll, 0), kMemOk);  // every slot side holds 1
    fillAll(7);
    f.E(eSafeRack)->SetValue(2 * 3 + 0, 0, 1, kAll, 0);  // slot 3, left side safe
    ASSERT_EQ(W()->RecallEntry(0, 0, 2, kAll, false, 0), kMemOk);
    EXPECT_EQ(f.rack.lastMode, kRackModeScene);
    EXPECT_EQ(f.rack.LiveValue(3, 0), 7);  // kept
    EXPECT_EQ(f.rack.LiveValue(3, 1), 1);  // recalled
    for (uint32_t s : {0u, 2u, 4u, 7u}) {
        EXPECT_EQ(f.rack.LiveValue(s, 0), 1) << s;
        EXPECT_EQ(f.rack.LiveValue(s, 1), 1) << s;
    }
    std::vector<uint8_t> expectMask(f.rack.Rounded(0));
    ASSERT_EQ(f.rack.clearMask(expectMask.data(), uint32_t(expectMask.size())), 0u);
    std::memset(f.rack.Side(expectMask, 3, 0) - kRackNameBytes, 1, kRackNameBytes);
    std::memset(f.rack.Side(expectMask, 3, 0), 1, kSideBytes);
    EXPECT_EQ(f.rack.lastMask, expectMask);

    // A recall of every value (a conversion's) takes the safe side too.
    fillAll(7);
    ASSERT_EQ(W()->RecallEntryAll(0, 0, 2, kAll), kMemOk);
    EXPECT_EQ(f.rack.LiveValue(3, 0), 1);
    EXPECT_EQ(f.rack.LiveValue(3, 1), 1);
    ASSERT_EQ(f.rack.clearMask(expectMask.data(), uint32_t(expectMask.size())), 0u);
    EXPECT_EQ(f.rack.lastMask, expectMask);

    // Another plug-in in the slot: a single-slot plug-in comes back whole or not at all.
    fillAll(7);
    f.rack.SetSlotName(3, "Chorus");
    ASSERT_EQ(W()->RecallEntry(0, 0, 2, kAll, false, 0), kMemOk);
    char name[17] = {};
    f.rack.getRackSlotName(name, sizeof name, 3, false);
    EXPECT_STREQ(name, "Chorus");
    EXPECT_EQ(f.rack.LiveValue(3, 1), 7);
}

TEST_F(Rack, SpanningPluginsAreRecalledWithAllTheirSlotsOrNone)
{
    // Stored: a two-slot plug-in in slots 2-3; present: single-slot plug-ins.
    std::vector<uint8_t> stored = f.rack.Live();
    f.rack.SetSlotName(stored, 2, "BigVerb");
    f.rack.SetSlotName(stored, 3, "BigVerb");
    FillSide(stored, 2, 0, 3);
    FillSide(stored, 3, 0, 3);
    f.rack.entries[std::make_pair(0u, 2u)] = stored;
    ASSERT_EQ(W()->StoreEntry(0, 0, 2, kAll, 0), kMemOk);
    f.rack.entries[std::make_pair(0u, 2u)] = stored;
    f.E(eSafeRack)->SetValue(2 * 3 + 1, 0, 1, kAll, 0);  // one side of slot 3 safe
    ASSERT_EQ(W()->RecallEntry(0, 0, 2, kAll, false, 0), kMemOk);
    char name[17] = {};
    f.rack.getRackSlotName(name, sizeof name, 2, false);
    EXPECT_STREQ(name, "Delay");  // slot 3 cannot follow, so slot 2 stays too
    f.rack.getRackSlotName(name, sizeof name, 3, false);
    EXPECT_STREQ(name, "Delay");
}

TEST_F(Rack, UnknownPluginNamesAreEmptiedAfterARecall)
{
    f.settings.hooks.isRackPluginName = [](const char* name) { return std::strcmp(name, "Ghost") != 0; };
    ASSERT_EQ(W()->StoreEntry(0, 0, 2, kAll, 0), kMemOk);
    std::vector<uint8_t>& stored = f.rack.entries[std::make_pair(0u, 2u)];
    f.rack.SetSlotName(stored, 0, "Ghost");
    ASSERT_EQ(W()->RecallEntry(0, 0, 2, kAll, false, 0), kMemOk);
    char name[17] = {};
    f.rack.getRackSlotName(name, sizeof name, 0, false);
    EXPECT_STREQ(name, "");
    f.rack.getRackSlotName(name, sizeof name, 1, false);
    EXPECT_STREQ(name, "Delay");
}

// A rack that refuses the recall leaves the current memory as it was too.
TEST_F(Rack, RefusedRackRecallChangesNothing)
{
    f.SetLevel(0, 10);
    ASSERT_EQ(W()->StoreEntry(0, 0, 2, kAll, 0), kMemOk);
    f.SetLevel(0, 20);
    f.rack.failRecall = true;
    EXPECT_EQ(W()->RecallEntry(0, 0, 2, kAll, false, 0), kLibRackFailed);
    EXPECT_EQ(f.Level(0), 20);
    EXPECT_EQ(f.rack.mountLock, 0u);
}

// The mount lock comes back also when the framework part refuses the data.
TEST_F(Rack, RecallFromDataRestoresTheMountLockOnFailure)
{
    ASSERT_EQ(W()->StoreEntry(0, 0, 2, kAll, 0), kMemOk);
    std::vector<uint8_t> data = Export(2);
    f.SetLevel(0, 20);
    ASSERT_EQ(W()->RecallFromData(0, 0, kAll, data.data(), uint32_t(data.size()), 0, 0, kRackModeCurrentScene),
              kMemOk);
    EXPECT_EQ(f.rack.lastMode, kRackModeCurrentScene);
    EXPECT_EQ(f.Level(0), 100);
    data[kChunkHeaderBytes + 30] ^= 0xFF;  // framework record checksum broken
    EXPECT_NE(W()->RecallFromData(0, 0, kAll, data.data(), uint32_t(data.size()), 0, 0, kRackModeCurrentScene),
              kMemOk);
    EXPECT_EQ(f.rack.mountLock, 0u);
    f.rack.mountLock = 3;  // a value of the host's own stays
    data[kChunkHeaderBytes + 30] ^= 0xFF;
    ASSERT_EQ(W()->SetData(0, 0, kAll, data.data(), uint32_t(data.size()), 0, 0), kMemOk);
    EXPECT_EQ(f.rack.mountLock, 3u);
    EXPECT_EQ(f.rack.lastMode, kRackModeRecord);
}

// The insert reuses the last entry's slot; its rack entry is kept and the undo puts it back.
TEST_F(Rack, InsertKeepsTheReusedRackEntryForUndo)
{
    f.rack.FillSide(0, 0, 0x11);
    ASSERT_EQ(W()->StoreEntry(0, 0, 1, kAll, 0), kMemOk);
    f.rack.FillSide(0, 0, 0x99);
    ASSERT_EQ(W()->StoreEntry(0, 0, kSceneLast, kAll, 0), kMemOk);
    ASSERT_EQ(W()->CopyEntry(1, kAll, 0), kMemOk);
    ASSERT_EQ(W()->InsertEntry(2, kAll, 0), kMemOk);
    EXPECT_EQ(f.rack.Side(f.rack.entries[std::make_pair(0u, uint32_t(kSceneLast))], 0, 0)[0], 0x11);  // the slot now holds the copy
    ASSERT_EQ(W()->UndoEdit(kAll, 0), kMemOk);
    EXPECT_EQ(f.rack.Side(f.rack.entries[std::make_pair(0u, uint32_t(kSceneLast))], 0, 0)[0], 0x99);
    EXPECT_TRUE(W()->HasData(kSceneLast));

    ASSERT_EQ(W()->CutEntry(1, false, kAll, 0), kMemOk);
    EXPECT_EQ((f.rack.entries.count(std::make_pair(0u, 1u))), 0u);
    ASSERT_EQ(W()->UndoEdit(kAll, 0), kMemOk);
    EXPECT_EQ(f.rack.Side(f.rack.entries[std::make_pair(0u, uint32_t(1))], 0, 0)[0], 0x11);
}

// The undo buffers of a rack library carry the rack part of the undo beside
// the framework's, out and back in; a store that cannot hand its copies out,
// or a buffer without its rack part, is refused and changes nothing.
TEST_F(Rack, UndoBuffersCarryTheirRackPart)
{
    const uint32_t size = W()->GetDataSize();
    auto rackPart = [&](std::vector<uint8_t>& buffer) {
        ChunkView mms;
        EXPECT_EQ(FindChunk(buffer.data(), uint32_t(buffer.size()), kChunkRack, &mms), ChunkFind::Found);
        return const_cast<uint8_t*>(mms.data);
    };
    auto sideOf = [&](uint8_t* rack, uint32_t slot) { return rack[f.rack.Head(0) + slot * kSlotBytes + kRackNameBytes]; };
    auto storedSide = [&](uint32_t entry, uint32_t slot) {
        std::vector<uint8_t> data = Export(entry);
        return sideOf(rackPart(data), slot);
    };

    // Store undo: what entry 4 held before it was stored over.
    f.rack.FillSide(1, 0, 0x11);
    f.SetLevel(0, 111);
    ASSERT_EQ(W()->StoreEntry(0, 0, 4, kAll, 0), kMemOk);
    f.rack.FillSide(1, 0, 0x22);
    f.SetLevel(0, 222);
    ASSERT_EQ(W()->StoreEntry(0, 0, 4, kAll, 0), kMemOk);
    std::vector<uint8_t> undo(size, 0);
    std::vector<uint8_t> small(W()->GetEntrySize(), 0);
    EXPECT_EQ(W()->GetUndoBuffer(kUndoStore, small.data(), uint32_t(small.size())), kMemBufferTooSmall);
    ASSERT_EQ(W()->GetUndoBuffer(kUndoStore, undo.data(), size), kMemOk);
    ASSERT_TRUE(IsChunkListValid(undo.data(), size));
    EXPECT_EQ(sideOf(rackPart(undo), 1), 0x11);
    // A changed rack part goes back in and is what the undo restores.
    std::memset(rackPart(undo) + f.rack.Head(0) + 1 * kSlotBytes + kRackNameBytes, 0x33, kSideBytes);
    ASSERT_EQ(W()->SetUndoBuffer(kUndoStore, undo.data(), size), kMemOk);
    ASSERT_EQ(W()->UndoStore(kAll, 0), kMemOk);
    EXPECT_EQ(storedSide(4, 1), 0x33);

    // Recall undo: the rack as it was before the recall.
    f.rack.FillSide(3, 1, 0x55);
    ASSERT_EQ(W()->RecallEntry(0, 0, 4, kAll, false, 0), kMemOk);
    ASSERT_EQ(W()->GetUndoBuffer(kUndoRecall, undo.data(), size), kMemOk);
    EXPECT_EQ(rackPart(undo)[f.rack.Head(0) + 3 * kSlotBytes + kRackNameBytes + kSideBytes], 0x55);

    // Edit undo: the rack entry a cut removed.
    ASSERT_EQ(W()->CutEntry(4, false, kAll, 0), kMemOk);
    ASSERT_EQ(W()->GetUndoBuffer(kUndoEdit, undo.data(), size), kMemOk);
    EXPECT_EQ(sideOf(rackPart(undo), 1), 0x33);
    std::memset(rackPart(undo) + f.rack.Head(0) + 1 * kSlotBytes + kRackNameBytes, 0x44, kSideBytes);
    ASSERT_EQ(W()->SetUndoBuffer(kUndoEdit, undo.data(), size), kMemOk);
    ASSERT_EQ(W()->UndoEdit(kAll, 0), kMemOk);
    EXPECT_EQ(storedSide(4, 1), 0x44);

    // Refusals change nothing.
    std::vector<uint8_t> before(size, 0), after(size, 0);
    ASSERT_EQ(W()->GetUndoBuffer(kUndoStore, before.data(), size), kMemOk);
    EXPECT_EQ(W()->SetUndoBuffer(kUndoStore, small.data(), uint32_t(small.size())), kLibRackFailed);
    f.rack.hidesUndo = true;
    EXPECT_EQ(W()->GetUndoBuffer(kUndoStore, after.data(), size), kLibRackFailed);
    EXPECT_EQ(W()->SetUndoBuffer(kUndoStore, undo.data(), size), kLibRackFailed);
    f.rack.hidesUndo = false;
    ASSERT_EQ(W()->GetUndoBuffer(kUndoStore, after.data(), size), kMemOk);
    EXPECT_EQ(after, before);
}

TEST_F(Rack, PasteMergeCopiesTheSlotsTheGlobalPasteSelects)
{
    ASSERT_EQ(W()->StoreEntry(0, 0, 5, kAll, 0), kMemOk);  // target: every side 0
    std::vector<uint8_t> pasted = f.rack.Live();
    for (uint32_t s = 0; s < kRackSlotCount; ++s) FillSide(pasted, s, 0, 4), FillSide(pasted, s, 1, 4);
    f.rack.SetSlotName(pasted, 1, "Chorus");
    f.rack.SetSlotName(f.rack.entries[std::make_pair(0u, 5u)], 1, "Chorus");
    f.E(ePasteRack)->SetValue(0, 0, 1, kAll, 0);      // slot 0 left: a single plug-in pastes both sides
    f.E(ePasteRack)->SetValue(2 * 1 + 1, 0, 1, kAll, 0);  // slot 1 right of a dual-mono plug-in
    std::vector<uint8_t> record(W()->GetEntrySize());
    ASSERT_EQ(W()->GetData(0, 0, std::vector<uint8_t>(W()->GetDataSize()).data(), W()->GetDataSize()), kMemOk);
    ASSERT_EQ(W()->CLibraryBase::GetData(0, 0, record.data(), uint32_t(record.size())), kMemOk);
    std::vector<uint8_t> chunked = Chunk("MEMAPI", record);
    const std::vector<uint8_t> mms = Chunk("MMS", pasted);
    chunked.insert(chunked.end(), mms.begin(), mms.end());

    W()->SetGlobalPasteScene(5);
    ASSERT_EQ(W()->WriteRecord(0, 0, 0, kAll, chunked.data(), 0), kMemOk);
    W()->SetGlobalPasteScene(0);
    std::vector<uint8_t>& target = f.rack.entries[std::make_pair(0u, 5u)];
    EXPECT_EQ(f.rack.Side(target, 0, 0)[0], 4);
    EXPECT_EQ(f.rack.Side(target, 0, 1)[0], 4);
    EXPECT_EQ(f.rack.Side(target, 1, 0)[0], 0);
    EXPECT_EQ(f.rack.Side(target, 1, 1)[0], 4);
    EXPECT_EQ(f.rack.Side(target, 2, 0)[0], 0);
}

// Record-level operations on an exported chunk list reach its framework
// record and never touch the rack part; a list without a leading "MEMAPI"
// chunk is refused with each operation's own code.
TEST_F(Rack, RecordOperationsWorkOnTheFrameworkChunk)
{
    f.SetLevel(3, 444);
    f.rack.FillSide(4, 1, 0x3C);
    ASSERT_EQ(W()->StoreEntry(0, 0, 4, kAll, 0), kMemOk);
    std::vector<uint8_t> data = Export(4);
    const std::vector<uint8_t> rackPart(data.begin() + kChunkHeaderBytes + W()->GetEntrySize(), data.end());
    uint8_t* rec = data.data();
    uint8_t* inner = rec + kChunkHeaderBytes;

    ASSERT_EQ(W()->SetTitleInRecord(rec, "Chunked title   "), kMemOk);
    char title[17] = {};
    ASSERT_EQ(W()->GetTitleFromRecord(rec, title), kMemOk);
    EXPECT_STREQ(title, "Chunked title   ");
    EXPECT_EQ(std::memcmp(inner, "Chunked title   ", 16), 0);
    ASSERT_EQ(W()->SetCommentInRecord(rec, "a note", 6), kMemOk);
    char comment[33] = {};
    ASSERT_EQ(W()->GetCommentFromRecord(rec, comment), kMemOk);
    EXPECT_EQ(std::string(comment, 6), "a note");
    const uint8_t stamp[6] = {26, 12, 14, 16, 50, 7};
    ASSERT_EQ(W()->SetDateTimeInRecord(rec, stamp), kMemOk);
    uint8_t back[6] = {};
    ASSERT_EQ(W()->GetDateTimeFromRecord(rec, back), kMemOk);
    EXPECT_EQ(std::memcmp(back, stamp, 6), 0);
    ASSERT_EQ(W()->SetProtectInRecord(rec, true), kMemOk);
    EXPECT_TRUE(W()->IsProtectedRecord(rec));
    EXPECT_EQ(W()->GetRecordVersion(rec), W()->CLibraryBase::GetRecordVersion(inner));

    int32_t v = 0;
    ASSERT_EQ(W()->GetValueInRecord(rec, eLevels, 3, 0, &v), kMemOk);
    EXPECT_EQ(v, 444);
    ASSERT_EQ(W()->SetValueInRecord(rec, eLevels, 3, 0, 555, kAll, 0), kMemOk);
    ASSERT_EQ(W()->CLibraryBase::GetValueInRecord(inner, eLevels, 3, 0, &v), kMemOk);
    EXPECT_EQ(v, 555);
    ASSERT_EQ(W()->SetLayoutValue(rec, eLevels, 1, 2, -7), kMemOk);
    ASSERT_EQ(W()->GetLayoutValue(rec, eLevels, 1, 2, &v), kMemOk);
    EXPECT_EQ(v, -7);
    uint16_t levels[8] = {};
    ASSERT_EQ(W()->GetParamValuesInRecord(rec, eLevels, 0, sizeof levels, levels), kMemOk);
    EXPECT_EQ(levels[3], 555);
    levels[5] = 600;
    ASSERT_EQ(W()->SetParamValuesInRecord(rec, eLevels, 0, sizeof levels, levels, kAll), kMemOk);
    uint8_t channel[8] = {};
    ASSERT_EQ(W()->GetChannelValuesInRecord(rec, eLevels, 5, 0, 0, channel), kMemOk);
    EXPECT_EQ(LoadBE16(channel), 600);
    EXPECT_EQ(W()->SetParamValuesInRecord(rec, eCoral, 0, 4, levels, kAll), kMemNotSupported);
    EXPECT_EQ(W()->GetParamValuesInRecord(rec, eCoral, 0, 4, levels), kMemNotSupported);
    EXPECT_EQ(W()->SetValueInRecord(rec, eCoral, 4, 6, 1, kAll, 0), kMemNotSupported);
    ASSERT_EQ(W()->GetValueInRecord(rec, eCoral, 4, 6 + kSideBytes, &v), kMemOk);  // right side, first value
    EXPECT_EQ(v, 0x3C);
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + kChunkHeaderBytes + W()->GetEntrySize(), data.end()), rackPart);

    // The edited framework part imports as it stands.
    W()->CLibraryBase::UpdateChecksum(inner);
    ASSERT_EQ(W()->SetEntryData(6, data.data(), uint32_t(data.size()), kAll, false, 0, false), kMemOk);
    ASSERT_EQ(W()->GetEntryValue(6, eLevels, 5, 0, &v), kMemOk);
    EXPECT_EQ(v, 600);

    // Rack data first: no framework record to work on.
    std::vector<uint8_t> rackFirst = Chunk("MMS", std::vector<uint8_t>(rackPart.begin() + kChunkHeaderBytes,
                                                                      rackPart.end()));
    const std::vector<uint8_t> memapi(data.begin(), data.begin() + kChunkHeaderBytes + W()->GetEntrySize());
    rackFirst.insert(rackFirst.end(), memapi.begin(), memapi.end());
    uint8_t* r = rackFirst.data();
    EXPECT_EQ(W()->GetTitleFromRecord(r, title), kLibRackFailed);
    EXPECT_EQ(W()->SetTitleInRecord(r, "x               "), kLibRackFailed);
    EXPECT_EQ(W()->GetCommentFromRecord(r, comment), kLibRackFailed);
    EXPECT_EQ(W()->SetDateTimeInRecord(r, stamp), kLibRackFailed);
    EXPECT_EQ(W()->SetProtectInRecord(r, true), kLibRackFailed);
    EXPECT_FALSE(W()->IsProtectedRecord(r));
    EXPECT_EQ(W()->GetRecordVersion(r), 0xFFFF);
    EXPECT_EQ(W()->GetLayoutValue(r, eLevels, 0, 0, &v), kMemNotSupported);
    EXPECT_EQ(W()->SetLayoutValue(r, eLevels, 0, 0, 1), kMemNotSupported);
    EXPECT_EQ(W()->SetValueInRecord(r, eLevels, 0, 0, 1, kAll, 0), kLibRackFailed);
    EXPECT_EQ(W()->GetValueInRecord(r, eLevels, 0, 0, &v), kLibRackFailed);
    EXPECT_EQ(W()->GetParamValuesInRecord(r, eLevels, 0, sizeof levels, levels), kLibRackFailed);
    std::memset(channel, 0xAA, sizeof channel);
    EXPECT_EQ(W()->GetChannelValuesInRecord(r, eLevels, 0, 0, 0, channel), kMemOk);
    EXPECT_EQ(channel[0], 0xAA);  // nothing copied
    // A framework chunk shorter than a record is no record either.
    std::vector<uint8_t> shortList = Chunk("MEMAPI", std::vector<uint8_t>(inner, inner + 8));
    EXPECT_EQ(W()->GetTitleFromRecord(shortList.data(), title), kLibRackFailed);
}

// Values set together in a chunked record land as set one by one: in the
// framework part, the rack's values never, and nothing without a framework part.
TEST_F(Rack, ValuesSetTogetherLandAsSetOneByOne)
{
    f.SetLevel(3, 444);
    ASSERT_EQ(W()->StoreEntry(0, 0, 4, kAll, 0), kMemOk);
    const std::vector<uint8_t> chunked = Export(4);
    const std::vector<uint8_t> plain(chunked.begin() + kChunkHeaderBytes,
                                     chunked.begin() + kChunkHeaderBytes + W()->GetEntrySize());
    const std::vector<uint8_t> rackPart(chunked.begin() + kChunkHeaderBytes + W()->GetEntrySize(), chunked.end());
    std::vector<uint8_t> rackFirst = rackPart;
    rackFirst.insert(rackFirst.end(), chunked.begin(), chunked.begin() + kChunkHeaderBytes + W()->GetEntrySize());
    const std::vector<CCollectionBase::RecordValue> values = {
        {eLevels, 3, 0, 444}, {eCoral, 4, 6, 1}, {eLevels, 4, 0, 600}, {eCoral, 0, 0, 9}, {eStamp, 2, 0, 7},
        {eLevels, 3, 0, 445},
    };
    const std::vector<CCollectionBase::RecordValue> levelsOnly = {{eLevels, 3, 0, 444}, {eLevels, 5, 0, 17}};
    struct Case {
        const char* what;
        const std::vector<uint8_t>& record;
        const std::vector<CCollectionBase::RecordValue>& values;
        bool changes;
    };
    const Case cases[] = {
        {"chunked record", chunked, values, true},
        {"chunked record, no rack values", chunked, levelsOnly, true},
        {"plain record", plain, values, true},
        {"rack data first", rackFirst, values, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> single = c.record;
        for (const auto& v : c.values)
            W()->SetValueInRecord(single.data(), v.elementId, v.ch, v.prm, v.value, kAll, 0);
        std::vector<uint8_t> together = c.record;
        W()->SetValuesInRecord(together.data(), c.values.data(), c.values.size(), kAll, 0);
        EXPECT_EQ(together, single);
        EXPECT_EQ(single != c.record, c.changes);
    }
}

TEST_F(Rack, ChunkedImportKeepsTheRackChunkAndRefusedSourcesChangeNothing)
{
    f.SetLevel(1, 321);
    f.rack.FillSide(6, 0, 0x6D);
    ASSERT_EQ(W()->StoreEntry(0, 0, 4, kAll, 0), kMemOk);
    const std::vector<uint8_t> data = Export(4);
    std::vector<uint8_t> out(W()->GetDataSize(), 0xEE);
    ASSERT_EQ(W()->ImportRecord(data.data(), uint32_t(data.size()), out.data(), uint32_t(out.size())), kMemOk);
    EXPECT_EQ(out, data);
    ChunkView memapi;
    ASSERT_EQ(FindChunk(out.data(), uint32_t(out.size()), kChunkMemApi, &memapi), ChunkFind::Found);
    int32_t v = 0;
    ASSERT_EQ(W()->GetValueInRecord(out.data(), eLevels, 1, 0, &v), kMemOk);
    EXPECT_EQ(v, 321);

    const std::vector<uint8_t> untouched(out.size(), 0xEE);
    struct Case {
        const char* what;
        std::vector<uint8_t> source;
        uint32_t room;
        MemStatus code;
    };
    std::vector<uint8_t> cut(data.begin(), data.end() - 1);
    std::vector<uint8_t> broken = data;
    broken[kChunkHeaderBytes + 30] ^= 0xFF;  // framework checksum
    const Case cases[] = {
        {"list cut short", cut, uint32_t(out.size()), kMemNoData},
        {"no room for the rack chunk", data, uint32_t(out.size()) - 1, kMemBufferTooSmall},
        {"framework record damaged", broken, uint32_t(out.size()), W()->CLibraryBase::ImportRecord(
             broken.data() + kChunkHeaderBytes, W()->GetEntrySize(), std::vector<uint8_t>(W()->GetEntrySize()).data(),
             W()->GetEntrySize())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> target(out.size(), 0xEE);
        EXPECT_NE(c.code, kMemOk);
        EXPECT_EQ(W()->ImportRecord(c.source.data(), uint32_t(c.source.size()), target.data(), c.room), c.code);
        EXPECT_EQ(target, untouched);
    }
    // A record alone would leave its rack part behind: refused, nothing copied.
    uint32_t len = uint32_t(out.size());
    std::fill(out.begin(), out.end(), 0xEE);
    EXPECT_EQ(W()->GetEntryRecord(0, 4, out.data(), &len, true), kLibRackFailed);
    EXPECT_EQ(out, untouched);
}

TEST_F(Rack, RackReleaseAsksTheLookedUpHostFirst)
{
    // Three mounts and one insert patch element of the synthetic model.
    f.settings.rackReleaseElements[0] = ePasteRack;
    f.settings.rackReleaseElements[1] = eRecallRack;
    f.settings.rackReleaseElements[2] = eSafeRack;
    for (uint32_t& id : f.settings.insertPatchElements) id = 0xFFFF;
    f.settings.insertPatchElements[0] = eStamp;
    const int32_t port = int32_t(f.settings.rackReleasePortBases[2] + 2 * 2);
    auto arm = [&] {
        f.E(eSafeRack)->SetValue(2, 0, 9, kAll, 0);
        f.E(eStamp)->SetValue(0, 0, port, kAll, 0);
        f.E(eStamp)->SetValue(1, 0, port + 1, kAll, 0);
        f.E(eStamp)->SetValue(2, 0, port + 2, kAll, 0);
    };
    arm();
    // Slot 2 holds a plug-in: the mount stays.
    ASSERT_EQ(W()->ReleaseRackOfHost(0, eSafeRack, 2, kAll), kMemOk);
    EXPECT_EQ(f.E(eSafeRack)->GetRawValue(2, 0), 9);
    EXPECT_EQ(f.E(eStamp)->GetRawValue(0, 0), port);
    // No host of that index: nothing answers and the mount is released.
    ASSERT_EQ(W()->ReleaseRackOfHost(7, eSafeRack, 2, kAll), kMemOk);
    EXPECT_EQ(f.E(eSafeRack)->GetRawValue(2, 0), 0);
    EXPECT_EQ(f.E(eStamp)->GetRawValue(0, 0), 0);
    EXPECT_EQ(f.E(eStamp)->GetRawValue(1, 0), 0);
    EXPECT_EQ(f.E(eStamp)->GetRawValue(2, 0), port + 2);
    // An empty slot answers nothing: released through the rack's own host too.
    arm();
    f.rack.SetSlotName(2, "");
    ASSERT_EQ(W()->ReleaseRackOfHost(0, eSafeRack, 2, kAll), kMemOk);
    EXPECT_EQ(f.E(eSafeRack)->GetRawValue(2, 0), 0);
    EXPECT_EQ(W()->ReleaseRackOfHost(0, eLevels, 2, kAll), kMemOutOfRange);
}

}  // namespace
}  // namespace vega::test

// The library base on a synthetic model: store and recall, titles, comments,
// time stamps, protection, presets, navigation, import and export, value
// access, and the recall-all path used by conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "library_fixture.h"

namespace vega::test {
namespace {

constexpr uint32_t kAll = 8191;

std::string Title(CLibraryBase* lib, uint32_t entry)
{
    char t[17] = {};
    lib->GetTitle(entry, t);
    return std::string(t, 16);
}

class Library : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(f.Init(), 0) << f.memory->GetInitError(); }
    CLibraryBase* Scenes() { return f.Lib(kLibScenes); }
    CLibraryBase* Channels() { return f.Lib(kLibChannel); }
    LibraryFixture f;
};

TEST_F(Library, StoreThenRecallRoundTripsValuesTitleCommentProtectAndTimeStamp)
{
    f.SetLevel(2, 321);
    f.SetCurrentTitle(kLibScenes, "Opening");
    ASSERT_EQ(Scenes()->SetComment(kEntryCurrent, "hello", 5, kAll, 0), kMemOk);
    const uint8_t stamp[6] = {26, 11, 13, 12, 30, 5};
    ASSERT_EQ(Scenes()->SetDateTime(kEntryCurrent, stamp, kAll), kMemOk);
    ASSERT_EQ(Scenes()->StoreEntry(0, 0, 3, kAll, 0), kMemOk);
    EXPECT_TRUE(Scenes()->HasData(3));
    EXPECT_EQ(f.Status(kLibScenes, kStatusCurrentEntry), 3);
    EXPECT_EQ(Title(Scenes(), 3), "Opening         ");

    char comment[32];
    ASSERT_EQ(Scenes()->GetComment(3, comment), kMemOk);
    EXPECT_EQ(std::memcmp(comment, "hello", 5), 0);
    for (int i = 5; i < 32; ++i) EXPECT_EQ(comment[i], 0) << i;
    uint8_t back[6];
    ASSERT_EQ(Scenes()->GetDateTime(3, back), kMemOk);
    EXPECT_EQ(std::memcmp(back, stamp, 6), 0);

    ASSERT_EQ(Scenes()->SetProtect(3, true, kAll, 0), kMemOk);
    EXPECT_TRUE(Scenes()->IsProtected(3));
    uint8_t* record = nullptr;
    ASSERT_EQ(Scenes()->GetEntryPointer(3, &record), kMemOk);
    EXPECT_TRUE(Scenes()->IsProtectedRecord(record));  // the checksum followed the protect bit

    f.SetLevel(2, 5);
    f.SetCurrentTitle(kLibScenes, "Changed");
    ASSERT_EQ(Scenes()->RecallEntry(0, 0, 3, kAll, false, 0), kMemOk);
    EXPECT_EQ(f.Level(2), 321);
    char current[17] = {};
    Scenes()->GetTitle(kEntryCurrent, current);
    EXPECT_STREQ(current, "Opening         ");
    EXPECT_EQ(f.Status(kLibScenes, kStatusLastEntry), 3);
}

TEST_F(Library, TitlesCommentsAndTimeStampsRefuseWhatTheyCannotHold)
{
    EXPECT_EQ(Title(Scenes(), 4), std::string(16, ' '));  // empty entry
    EXPECT_EQ(Scenes()->GetTitle(kSceneLast + 1, nullptr), kMemNotSupported);
    char t[17];
    EXPECT_EQ(Scenes()->GetTitle(kSceneLast + 1, t), kMemOutOfRange);
    const char longText[33] = "0123456789012345678901234567890X";
    EXPECT_EQ(Scenes()->SetComment(kEntryCurrent, longText, 33, kAll, 0), kMemOutOfRange);
    EXPECT_EQ(Scenes()->SetComment(0, "x", 1, kAll, 0), kMemReadOnly);          // preset
    EXPECT_EQ(Scenes()->SetComment(4, "x", 1, kAll, 0), kMemNotSupported);      // no data
    EXPECT_EQ(Channels()->SetComment(kEntryCurrent, "x", 1, kAll, 0), kMemNotSupported);  // not a scene list
    EXPECT_EQ(Scenes()->SetTitle(4, "abcdefghijklmnop", kAll, 0), kMemNotSupported);
    EXPECT_EQ(Scenes()->SetTitle(0, "abcdefghijklmnop", kAll, 0), kMemReadOnly);
}

// A refused value in a stored time stamp is reported, not hidden (the entry is protected).
TEST_F(Library, SetDateTimeReportsTheFirstRefusedWrite)
{
    ASSERT_EQ(Scenes()->StoreEntry(0, 0, 2, kAll, 0), kMemOk);
    const uint8_t stamp[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Scenes()->SetDateTime(2, stamp, kAll), kMemOk);
    ASSERT_EQ(Scenes()->SetProtect(2, true, kAll, 0), kMemOk);
    const uint8_t other[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(Scenes()->SetDateTime(2, other, kAll), kMemProtected);
    uint8_t back[6];
    ASSERT_EQ(Scenes()->GetDateTime(2, back), kMemOk);
    EXPECT_EQ(std::memcmp(back, stamp, 6), 0);
}

TEST_F(Library, StoreChecksFollowTheirOrder)
{
    struct Case {
        uint32_t library, entryArg;
        MemStatus status;
    };
    const Case cases[] = {
        {kLibScenes, 0, kMemReadOnly},                   // preset
        {kLibScenes, kSceneLast + 1, kMemOutOfRange},
        {kLibChannel, 0x8000 | 2, kMemOk},               // accepted where high entries are
        {kLibPresets, 0x8000 | 4, kMemOutOfRange},       // refused elsewhere
        {kLibPresets, 2, kMemReadOnly},                  // preset 2 of a list from entry 1
        {kLibPresets, 3, kMemOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "library " << c.library << " entry " << std::hex << c.entryArg);
        EXPECT_EQ(f.Lib(c.library)->StoreEntry(0, 0, c.entryArg, kAll, 0), c.status);
    }
    EXPECT_TRUE(Channels()->HasData(2));
    // Protection: only an entry that holds data is protected against a store.
    ASSERT_EQ(Channels()->SetProtect(2, true, kAll, 0), kMemOk);
    EXPECT_EQ(Channels()->StoreEntry(0, 0, 2, kAll, 0), kMemProtected);
    EXPECT_TRUE(Channels()->IsProtected(kChannelLast + 1));
}

TEST_F(Library, PresetsTakeNoStoreSpaceAndReadFromTheInitialImage)
{
    const uint32_t words = (Channels()->GetEntrySize() + 3) / 4;
    const uint32_t presetWords = (f.Lib(kLibPresets)->GetEntrySize() + 3) / 4;
    EXPECT_EQ(f.memory->GetAreaUsed(kAreaLibraryStore), (kChannelLast * words + 4 * presetWords) * 4);
    EXPECT_EQ(Title(f.Lib(kLibPresets), 2), "Preset 1        ");
    EXPECT_TRUE(f.Lib(kLibPresets)->HasData(1));
    EXPECT_EQ(f.Lib(kLibPresets)->GetPresetCount(), 2);
    EXPECT_EQ(f.Lib(kLibPresets)->FindFreeEntry(), 3);
}

TEST_F(Library, NavigationFindsNeighboursWithDataButNeverEntryZero)
{
    for (uint32_t e : {2u, 5u}) ASSERT_EQ(Scenes()->StoreEntry(0, 0, e, kAll, 0), kMemOk);
    ASSERT_EQ(Scenes()->RecallEntry(0, 0, 2, kAll, false, 0), kMemOk);
    EXPECT_EQ(Scenes()->RecallEntry(0, 0, 0x1000, kAll, false, 0), kMemOk);
    EXPECT_EQ(f.Status(kLibScenes, kStatusCurrentEntry), 5);
    EXPECT_EQ(Scenes()->RecallEntry(0, 0, 0x1000, kAll, false, 0), kMemNotSupported);  // nothing after
    EXPECT_EQ(Scenes()->RecallEntry(0, 0, 0x2000, kAll, false, 0), kMemOk);
    EXPECT_EQ(f.Status(kLibScenes, kStatusCurrentEntry), 2);
    EXPECT_EQ(Scenes()->RecallEntry(0, 0, 0x2000, kAll, false, 0), kMemNotSupported);  // not to scene 0
    EXPECT_EQ(Scenes()->RecallEntry(0, 0, 4, kAll, false, 0), kMemNoData);
    ASSERT_EQ(Channels()->StoreEntry(0, 0, 1, kAll, 0), kMemOk);
    EXPECT_EQ(Channels()->RecallEntry(0, 0, 0x1001, kAll, false, 0), kMemOutOfRange);  // no navigation here
}

// A store whose packing fails keeps the entry it would have replaced.
TEST_F(Library, FailedStoreLeavesTheEntryAsItWas)
{
    f.SetLevel(0, 77);
    ASSERT_EQ(Channels()->StoreEntry(1, 0, 3, kAll, 0), kMemOk);
    std::vector<uint8_t> before(Channels()->GetEntrySize());
    uint32_t len = uint32_t(before.size());
    ASSERT_EQ(Channels()->GetEntryData(3, before.data(), &len), kMemOk);
    f.model.versionTable[2] = nullptr;  // record type 1 loses its layout
    EXPECT_NE(Channels()->StoreEntry(1, 0, 3, kAll, 0), kMemOk);
    f.model.versionTable[2] = f.model.channel1Versions;
    EXPECT_TRUE(Channels()->HasData(3));
    std::vector<uint8_t> after(before.size());
    ASSERT_EQ(Channels()->GetEntryData(3, after.data(), &len), kMemOk);
    EXPECT_EQ(before, after);
}

TEST_F(Library, ExportAndImportForTheCodec)
{
    CLibraryBase* lib = Channels();
    const uint32_t size = lib->GetEntrySize();
    f.SetLevel(1, 600);
    ASSERT_EQ(lib->StoreEntry(1, 1, 4, kAll, 0), kMemOk);  // the smaller record type
    std::vector<uint8_t> out(size, 0xAA);
    uint32_t len = size - 1;
    EXPECT_EQ(lib->GetEntryData(4, out.data(), &len), kMemBufferTooSmall);
    len = size;
    ASSERT_EQ(lib->GetEntryData(4, out.data(), &len), kMemOk);
    const uint32_t small = lib->GetDataSizeOf(1);
    ASSERT_LT(small, size);
    for (uint32_t i = small; i < size; ++i) EXPECT_EQ(out[i], 0) << i;

    ASSERT_EQ(lib->SetEntryData(5, out.data(), small, kAll, false, 0, false), kMemOk);
    int32_t v = 0;
    ASSERT_EQ(lib->GetEntryValue(5, eLevels, 0, 0, &v), kMemOk);
    EXPECT_EQ(v, 600);
    // A damaged record is refused and the entry keeps what it held.
    out[30] ^= 0xFF;
    EXPECT_EQ(lib->SetEntryData(5, out.data(), small, kAll, false, 0, false), kMemNoData);
    ASSERT_EQ(lib->GetEntryValue(5, eLevels, 0, 0, &v), kMemOk);
    EXPECT_EQ(v, 600);
    EXPECT_EQ(lib->SetEntryData(0, out.data(), small, kAll, false, 0, false), kMemReadOnly);
}

TEST_F(Library, ValuesInsideEntries)
{
    CLibraryBase* lib = Channels();
    ASSERT_EQ(lib->StoreEntry(0, 2, 1, kAll, 0), kMemOk);
    EXPECT_EQ(lib->SetEntryValue(1, eLevels, 0, 1, -44, kAll, false, 0), kMemOk);
    int32_t v = 0;
    ASSERT_EQ(lib->GetEntryValue(1, eLevels, 0, 1, &v), kMemOk);
    EXPECT_EQ(v, -44);
    EXPECT_EQ(lib->GetEntryValue(2, eLevels, 0, 1, &v), kMemNoData);
    EXPECT_EQ(v, -10);  // the default when there is nothing to read
    EXPECT_EQ(lib->SetEntryValue(0, eLevels, 0, 1, 1, kAll, false, 0), kMemReadOnly);
    ASSERT_EQ(lib->SetProtect(1, true, kAll, 0), kMemOk);
    EXPECT_EQ(lib->SetEntryValue(1, eLevels, 0, 1, 1, kAll, false, 0), kMemProtected);
    EXPECT_EQ(lib->SetEntryValue(1, eLevels, 0, 1, 1, kAll, true, 0), kMemOk);
}

// A row of an entry's values reads as the values read one by one, values
// and statuses alike (no data, past the last entry, parameters past the
// element's, an element the memory lacks): in the scene library's image
// records, with and without the rack wrapper, in the channel library's two
// record types and in the presets; and a row read after the entry changed
// reads the change.
TEST(LibraryRows, RowReadsAsEachValueAlone)
{
    for (bool withRack : {false, true}) {
        LibraryFixture f(withRack);
        ASSERT_EQ(f.Init(), 0) << f.memory->GetInitError();
        for (uint32_t ch = 0; ch < 8; ++ch) {
            f.SetLevel(ch, int32_t(10 * ch + 3));
            f.E(eLevels)->SetValue(ch, 1, -int32_t(ch) - 7, kAll, 0);
        }
        ASSERT_EQ(f.Lib(kLibScenes)->StoreEntry(0, 0, 1, kAll, 0), kMemOk);
        ASSERT_EQ(f.Lib(kLibChannel)->StoreEntry(0, 2, 1, kAll, 0), kMemOk);
        ASSERT_EQ(f.Lib(kLibChannel)->StoreEntry(1, 5, 2, kAll, 0), kMemOk);
        auto compare = [&](CLibraryBase* lib, uint32_t entry, uint32_t id, uint32_t ch, uint32_t first,
                           uint32_t count) {
            std::vector<int32_t> row(count, -7);
            std::vector<MemStatus> status(count, 0xBEEF);
            lib->GetEntryValuesAt(entry, id, first, count, ch, row.data(), status.data());
            uint32_t read = 0;
            for (uint32_t i = 0; i < count; ++i) {
                int32_t v = -7;
                const MemStatus s = lib->GetEntryValueAt(entry, id, first + i, ch, &v);
                const std::string where = std::to_string(lib->GetNumber()) + " " + std::to_string(entry) + " " +
                                          std::to_string(id) + "/" + std::to_string(ch) + "/" +
                                          std::to_string(first + i);
                EXPECT_EQ(status[i], s) << where;
                EXPECT_EQ(row[i], v) << where;
                if (s == kMemOk && v != 0) ++read;
            }
            return read;
        };
        uint32_t read = 0;
        for (uint32_t n : {uint32_t(kLibScenes), uint32_t(kLibChannel), uint32_t(kLibPresets)}) {
            CLibraryBase* lib = f.Lib(n);
            for (uint32_t entry = 0; entry <= uint32_t(lib->GetLastEntry()) + 1; ++entry)
                for (uint32_t id : {uint32_t(eLevels), uint32_t(eComment), uint32_t(eStamp), uint32_t(eRecallRack),
                                    99u})
                    for (uint32_t ch : {0u, 2u, 5u, 40u})
                        for (auto [first, count] :
                             {std::pair{0u, 9u}, std::pair{0u, 2u}, std::pair{1u, 1u}, std::pair{3u, 2u}})
                            read += compare(lib, entry, id, ch, first, count);
        }
        EXPECT_GT(read, 10u) << withRack;
        // A record of a layout version the model lacks, where a row of the
        // same element and parameters was read before.
        uint8_t* record = nullptr;
        ASSERT_EQ(f.Lib(kLibChannel)->GetEntryPointer(1, &record), kMemOk);
        const uint16_t version = GetRecordLayoutVersion(record);
        SetRecordLayoutVersion(record, 0xFFFE);
        compare(f.Lib(kLibChannel), 1, eLevels, 0, 0, 2);
        int32_t unknown[2] = {};
        MemStatus unknownStatus[2] = {};
        f.Lib(kLibChannel)->GetEntryValuesAt(1, eLevels, 0, 2, 0, unknown, unknownStatus);
        EXPECT_EQ(unknownStatus[0], kMemUnknownLayout);
        SetRecordLayoutVersion(record, version);
        ASSERT_EQ(f.Lib(kLibScenes)->SetEntryValue(1, eLevels, 4, 0, 555, kAll, true, 0), kMemOk);
        ASSERT_EQ(f.Lib(kLibChannel)->SetEntryValue(1, eLevels, 0, 0, 444, kAll, true, 0), kMemOk);
        int32_t v[2] = {};
        MemStatus s[2] = {};
        f.Lib(kLibScenes)->GetEntryValuesAt(1, eLevels, 0, 2, 4, v, s);
        EXPECT_EQ(v[0], 555);
        EXPECT_EQ(s[0], kMemOk);
        f.Lib(kLibChannel)->GetEntryValuesAt(1, eLevels, 0, 2, 0, v, s);
        EXPECT_EQ(v[0], 444);
        EXPECT_EQ(s[0], kMemOk);
    }
}

TEST_F(Library, ClearUndoBringsTheEntryBack)
{
    CLibraryBase* lib = Channels();
    f.SetLevel(0, 42);
    ASSERT_EQ(lib->StoreEntry(0, 0, 2, kAll, 0), kMemOk);
    EXPECT_EQ(Scenes()->ClearEntry(3, kAll, 0), kMemNotSupported);  // the list deletes instead
    EXPECT_EQ(lib->ClearEntry(3, kAll, 0), kMemNoData);
    ASSERT_EQ(lib->ClearEntry(2, kAll, 0), kMemOk);
    EXPECT_FALSE(lib->HasData(2));
    EXPECT_EQ(f.Status(kLibChannel, kStatusUndoBits) & kUndoClear, int32_t(kUndoClear));
    ASSERT_EQ(lib->UndoClear(kAll, 0), kMemOk);
    EXPECT_TRUE(lib->HasData(2));
    int32_t v = 0;
    ASSERT_EQ(lib->GetEntryValue(2, eLevels, 0, 0, &v), kMemOk);
    EXPECT_EQ(v, 42);
}

TEST_F(Library, RecallUndoTwiceReturnsToTheRecalledState)
{
    CLibraryBase* lib = Channels();
    f.SetLevel(0, 10);
    ASSERT_EQ(lib->StoreEntry(0, 0, 1, kAll, 0), kMemOk);
    f.SetLevel(0, 20);
    ASSERT_EQ(lib->RecallEntry(0, 0, 1, kAll, false, 0), kMemOk);
    EXPECT_EQ(f.Level(0), 10);
    ASSERT_EQ(lib->UndoRecall(kAll, false, 0), kMemOk);
    EXPECT_EQ(f.Level(0), 20);
    ASSERT_EQ(lib->UndoRecall(kAll, false, 0), kMemOk);
    EXPECT_EQ(f.Level(0), 10);
    EXPECT_EQ(f.Status(kLibChannel, kStatusEdited), 1);
}

TEST_F(Library, RecordMarksOfEntries)
{
    CLibraryBase* lib = Channels();
    ASSERT_EQ(lib->StoreEntry(0, 0, 1, kAll, 0), kMemOk);
    const uint32_t before = lib->GetEntryChecksum(1, 0);
    ASSERT_EQ(lib->SetEntryVersion(1, 7), kMemOk);
    uint16_t version = 0;
    ASSERT_EQ(lib->GetEntryVersion(1, &version), kMemOk);
    EXPECT_EQ(version, 7);
    EXPECT_NE(lib->GetEntryChecksum(1, 0), before);
    EXPECT_TRUE(lib->IsChecksumValidAt(1, lib->GetDataSizeOf(0)));
    EXPECT_EQ(lib->SetEntryVersion(0, 7), kMemReadOnly);
    ASSERT_EQ(lib->SetEntryVersion(1, 0), kMemOk);
    EXPECT_EQ(lib->CopyEntryRecord(1, 0), kMemOutOfRange);
    ASSERT_EQ(lib->CopyEntryRecord(1, 4), kMemOk);
    lib->RecheckHasData(4);
    EXPECT_TRUE(lib->HasData(4));
    uint8_t bit = 9;
    ASSERT_EQ(lib->SetEntryProtectBit(4, true), kMemOk);
    ASSERT_EQ(lib->GetEntryProtectBit(4, &bit), kMemOk);
    EXPECT_EQ(bit, 1);
    EXPECT_TRUE(lib->IsProtected(4));
    uint8_t* at = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(lib->LocateEntryValue(4, eLevels, 0, &at, &count), kMemOk);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(lib->LocateEntryValue(5, eLevels, 0, &at, &count), kMemNoData);
}

class CrossType : public ::testing::Test {
protected:
    CrossType() : f()
    {
        f.settings.outputEqLibrary = kLibChannel;
        f.settings.outputChannelLibrary = kLibPresets;
    }
    void SetUp() override { ASSERT_EQ(f.Init(), 0) << f.memory->GetInitError(); }
    LibraryFixture f;
};

// The cross-type recall of the EQ-like library still checks the stored
// record, against the size of the type it was stored as.
TEST_F(CrossType, CrossTypeRecallChecksTheStoredRecord)
{
    CLibraryBase* lib = f.Lib(kLibChannel);
    f.SetLevel(0, 55);
    ASSERT_EQ(lib->StoreEntry(0, 0, 1, kAll, 0), kMemOk);
    f.SetLevel(0, 1);
    EXPECT_EQ(lib->RecallEntry(1, 0, 1, kAll, false, 0), kMemOk);
    EXPECT_EQ(f.Level(0), 55);
    EXPECT_EQ(lib->RecallEntry(3, 0, 1, kAll, false, 0), kMemOutOfRange);
    uint8_t* record = nullptr;
    ASSERT_EQ(lib->GetEntryPointer(1, &record), kMemOk);
    record[lib->GetDataSizeOf(0) - 6] ^= 1;  // a byte that record type 1 does not read
    EXPECT_EQ(lib->RecallEntry(1, 0, 1, kAll, false, 0), kMemNoData);
    EXPECT_FALSE(lib->IsCrossTypeRecall());
}

// The output-channel-like library refuses to recall a record into another
// record type: the conversion between them is not described.
TEST_F(CrossType, OutputChannelCrossTypeRecallIsRefused)
{
    CLibraryBase* lib = f.Lib(kLibPresets);
    ASSERT_EQ(lib->StoreEntry(0, 0, 3, kAll, 0), kMemOk);
    const int32_t before = f.Status(kLibPresets, kStatusLastEntry);
    EXPECT_EQ(lib->RecallEntry(1, 0, 3, kAll, false, 0), kLibNotCompatible);
    EXPECT_EQ(f.Status(kLibPresets, kStatusLastEntry), before);
    EXPECT_EQ(lib->RecallEntry(0, 0, 3, kAll, false, 0), kMemOk);
}

// A memory built over another shares its entries, has-data bits and order table.
TEST(LibraryShared, SecondMemorySharesEntries)
{
    LibraryFixture f;
    ASSERT_EQ(f.Init(), 0);
    MemAreaStorage areas(LibraryFixture::Sizes());
    CMixerMemory second(0, f.revision);
    ASSERT_EQ(second.InitShared(f.table, areas.set, 1, nullptr, &f.factory, f.memory.get()), 0)
        << second.GetInitError();
    auto* theirs = static_cast<CLibraryBase*>(second.GetLibrary(kLibScenes));
    f.SetLevel(1, 444);
    ASSERT_EQ(f.Lib(kLibScenes)->StoreEntry(0, 0, 6, 8191, 0), kMemOk);
    EXPECT_TRUE(theirs->HasData(6));
    int32_t v = 0;
    ASSERT_EQ(theirs->GetEntryValue(6, eLevels, 1, 0, &v), kMemOk);
    EXPECT_EQ(v, 444);
    ASSERT_EQ(f.Lib(kLibScenes)->CutEntry(6, false, 8191, 0), kMemOk);
    EXPECT_EQ(theirs->GetOrderSlot(6), f.Lib(kLibScenes)->GetOrderSlot(6));
}

// Conversion recalls every cell: a scene converted after another keeps its
// own values even where the recall filter keeps current ones.
bool KeepChannel3(CElement* const*, uint32_t id, uint32_t prm, uint32_t ch, uint32_t)
{
    return !(id == eLevels && prm == 0 && ch == 3);
}

TEST(LibraryRecallAll, TwoScenesConvertedInARowKeepTheirOwnValues)
{
    LibraryFixture f;
    RecallFilter filters[2] = {nullptr, KeepChannel3};
    f.table.recallFilters = {filters, 2};
    const_cast<RecordTypeDesc*>(reinterpret_cast<const RecordTypeDesc*>(
        reinterpret_cast<const LibraryDescHead*>(f.table.libraryDescTable + 1) + 1))->recallFilter = 1;
    ASSERT_EQ(f.Init(), 0);
    CLibraryBase* scenes = f.Lib(kLibScenes);
    f.SetLevel(3, 111);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 1, kAll, 0), kMemOk);
    f.SetLevel(3, 222);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 2, kAll, 0), kMemOk);

    ASSERT_EQ(scenes->RecallEntry(0, 0, 1, kAll, false, 0), kMemOk);
    EXPECT_EQ(f.Level(3), 222);  // a console recall keeps the filtered cell
    static int switches = 0;
    f.settings.hooks.setRecallAll = [](CMixerMemory&, bool on) { switches += on ? 1 : 10; };
    ASSERT_EQ(scenes->RecallEntryAll(0, 0, 1, kAll), kMemOk);
    EXPECT_EQ(f.Level(3), 111);
    EXPECT_EQ(switches, 11);  // on for the recall, off after it
    ASSERT_EQ(scenes->RecallEntryAll(0, 0, 2, kAll), kMemOk);
    EXPECT_EQ(f.Level(3), 222);
    EXPECT_FALSE(IsRecallAllActive(*f.memory));
    EXPECT_NE(scenes->GetRecallFilter(), nullptr);  // put back
}

}  // namespace
}  // namespace vega::test

// KX3B records: packing every record type, import with its refusals of
// foreign records, the upgraders, and the library operations the model uses.
#include "memory_fixture.h"

#include "Kx3bMemory.h"

#include <map>
#include <string>

namespace kx3b::test {
namespace {

using Record = std::vector<uint8_t>;

// A record of an older (or the current) version of a record type, with the
// given values, laid out by that version's layout.
Record OldRecord(const CCollectionBase& c, uint32_t version,
                 std::initializer_list<std::tuple<uint32_t, uint32_t, uint32_t, int32_t>> values, uint8_t block = 0)
{
    Record r(c.CalcLayoutSize(c.GetRecordType(), version), 0);
    std::memcpy(r.data(), "Old Record      ", 16);
    vega::SetRecordLayoutVersion(r.data(), uint16_t(version));
    r[19] = block;
    for (const auto& [element, word, channel, value] : values)
        EXPECT_NE(c.SetValueInRecord(element, word, channel, value, r.data()), kOutOfRange) << element;
    vega::WriteRecordChecksum(r.data(), r.size());
    return r;
}

int32_t ValueIn(const CCollectionBase& c, const Record& r, uint32_t element, uint32_t word, uint32_t channel)
{
    int32_t v = -12345;
    EXPECT_EQ(c.GetValueInRecord(element, word, channel, &v, r.data()), kOk) << element << "/" << word << "/" << channel;
    return v;
}

TEST_F(MemoryTest, EveryRecordTypePacksToItsSizeAndReadsBack)
{
    for (uint32_t i = 0; i < M().CollectionCount(); ++i) {
        CCollectionBase& c = C(i);
        const uint32_t size = c.GetEntrySize();
        ASSERT_EQ(size, c.CalcLayoutSize(c.GetRecordType(), c.GetCurrentVersion()));
        Record r(size);
        ASSERT_EQ(c.GetCurrentImage(0, 0, r.data(), size), kOk) << i;
        EXPECT_TRUE(vega::IsRecordChecksumValid(r.data(), size)) << i;
        EXPECT_EQ(vega::GetRecordLayoutVersion(r.data()), c.GetCurrentVersion()) << i;
        EXPECT_EQ(c.SetCurrentImage(0, kAllPlanes, r.data(), size, 0), kOk) << i;
    }
    for (uint32_t n = 0; n < M().LibraryCount(); ++n) {
        CLibraryBase& lib = L(n);
        const uint32_t entry = lib.FindFirstFreeEntry();
        for (uint32_t b = 0; b < lib.GetBlockCount(); ++b) {
            ASSERT_EQ(lib.StoreEntry(b, 0, entry, kAllPlanes, 0, false), kOk) << n << "/" << b;
            Record r(lib.GetEntrySize());
            ASSERT_EQ(lib.GetEntryData(b, entry, r.data(), uint32_t(r.size())), kOk);
            EXPECT_TRUE(vega::IsRecordChecksumValid(r.data(), lib.GetBlockRecordSize(b))) << n << "/" << b;
            EXPECT_EQ(r[19], b);
        }
    }
}

TEST_F(MemoryTest, SceneRoundTripsThroughStoreExportImportAndRecall)
{
    CElement& fader = E(39);
    ASSERT_EQ(fader.SetValueCore(7, 0, 321, kAllPlanes, CElement::kAutomatic), kOk);
    // A balance needs its mix paired.
    for (uint32_t mix : {2u, 3u})
        E(28).SetValueCore(mix, 0, 1, kAllPlanes, CElement::kAutomatic);
    ASSERT_EQ(E(28).GetValue(3, 0, CElement::kAutomatic), 1);
    ASSERT_EQ(E(61).SetValueCore(3, 0, -12, kAllPlanes, CElement::kAutomatic), kOk);
    ASSERT_EQ(L(0).StoreEntry(0, 0, 5, kAllPlanes, 0, false), kOk);
    Record r(L(0).GetEntrySize());
    ASSERT_EQ(L(0).GetEntryData(0, 5, r.data(), uint32_t(r.size())), kOk);
    EXPECT_EQ(r.size(), 15776u);
    // The scene record holds the current area byte for byte after its header.
    EXPECT_EQ(std::memcmp(r.data() + 20, M().PrimaryBase(), 15752), 0);
    ASSERT_EQ(L(0).SetEntryData(9, r.data(), uint32_t(r.size()), kAllPlanes, false, false), kOk);
    fader.SetValueCore(7, 0, 0, kAllPlanes, CElement::kAutomatic);
    E(61).SetValueCore(3, 0, 0, kAllPlanes, CElement::kAutomatic);
    ASSERT_EQ(L(0).RecallEntry(0, 0, 9, kAllPlanes, false), kOk);
    EXPECT_EQ(fader.GetValue(7, 0, CElement::kAutomatic), 321);
    EXPECT_EQ(E(61).GetValue(3, 0, CElement::kAutomatic), -12);
    EXPECT_EQ(E(302).GetValue(0, 1, CElement::kAutomatic), 9);
}

TEST_F(MemoryTest, BitWordThenSixteenBitWordTakeThreeOnePaddingAndFortyEightBytes)
{
    CCollectionBase& c = C(0);
    const vega::RecordLayout* layout = M().Table().layouts[20].layouts[2];
    uint32_t bitWord, wideWord, next, bit, count;
    ASSERT_EQ(c.LocateValue(layout, 20, 2, 275, 0, 0, &bitWord, &bit, &count), kOk);
    ASSERT_EQ(c.LocateValue(layout, 20, 2, 275, 1, 0, &wideWord, &bit, &count), kOk);
    ASSERT_EQ(c.LocateValue(layout, 20, 2, 276, 0, 0, &next, &bit, &count), kOk);
    ASSERT_EQ(count, 8u);
    ASSERT_EQ(bitWord % 2, 0u);
    EXPECT_EQ(wideWord - bitWord, 3u + 1u);
    EXPECT_EQ(next - wideWord, 48u);
}

TEST_F(MemoryTest, RecordSizesAndPositionsByRecordType)
{
    EXPECT_EQ(RecordSize(M(), 0, 2), 15776u);
    EXPECT_EQ(RecordSize(M(), 2, 1), 340u);
    EXPECT_EQ(RecordSize(M(), 23, 1), 60u);
    EXPECT_EQ(RecordSize(M(), 23, 2), 0u);
    uint32_t block = 9;
    EXPECT_EQ(RecordOwner(M(), 10, &block), M().Library(6));
    EXPECT_EQ(block, 2u);
    uint32_t offset = 0, bit = 0;
    ASSERT_EQ(LocateParameter(M(), 0, 2, 39, 0, 7, &offset, &bit), kOk);
    uint32_t arena = 0, size = 0;
    ASSERT_EQ(E(39).GetValueOffset(7, 0, &arena, &size, &bit), kOk);
    EXPECT_EQ(offset, arena + 20);
    EXPECT_EQ(LocateParameter(M(), 0, 2, 39, 0, 64, &offset, &bit), kOutOfRange);
}

TEST_F(MemoryTest, ImportRefusesDamagedAndForeignRecords)
{
    CCollectionBase& c = C(0);
    Record r(c.GetEntrySize());
    ASSERT_EQ(c.GetCurrentImage(0, 0, r.data(), uint32_t(r.size())), kOk);
    Record out(c.GetScratchSize());
    const uint32_t refusedBefore = M().RefusedRecordCount();

    Record badSum = r;
    badSum[40] ^= 1;
    EXPECT_EQ(c.ImportStoredRecord(badSum.data(), uint32_t(badSum.size()), out.data(), uint32_t(out.size())), kNoData);

    Record newer = r;
    vega::SetRecordLayoutVersion(newer.data(), 3);
    vega::WriteRecordChecksum(newer.data(), newer.size());
    EXPECT_EQ(c.ImportStoredRecord(newer.data(), uint32_t(newer.size()), out.data(), uint32_t(out.size())), kNoLayout);

    // One byte short of the current layout: refused and counted.
    Record shortRecord(r.begin(), r.end() - 4);
    shortRecord.push_back(0);
    shortRecord.resize(r.size() - 1);
    vega::WriteRecordChecksum(shortRecord.data(), shortRecord.size());
    EXPECT_EQ(c.ImportStoredRecord(shortRecord.data(), uint32_t(shortRecord.size()), out.data(), uint32_t(out.size())),
              kSizeMismatch);
    // An older version shorter than its layout never reaches its upgrader.
    Record old = OldRecord(c, 0, {});
    old.resize(old.size() - 4);
    vega::WriteRecordChecksum(old.data(), old.size());
    EXPECT_EQ(c.ImportStoredRecord(old.data(), uint32_t(old.size()), out.data(), uint32_t(out.size())), kSizeMismatch);
    EXPECT_EQ(M().RefusedRecordCount(), refusedBefore + 2);
    // The library path refuses the same way and leaves the entry empty.
    EXPECT_EQ(L(0).SetEntryData(7, shortRecord.data(), uint32_t(shortRecord.size()), kAllPlanes, false, false),
              kSizeMismatch);
    EXPECT_FALSE(L(0).HasData(7, false));
}

TEST_F(MemoryTest, RecallWritesOnlyRestorableRowsAndWholeElementsForInitialImages)
{
    CCollectionBase& c = C(1);
    ASSERT_EQ(E(166).SetValueCore(80, 3, 5, kAllPlanes, CElement::kAutomatic), kOk);
    ASSERT_EQ(c.RecallInitialImage(kAllPlanes), kOk);
    EXPECT_EQ(E(166).GetValue(80, 3, CElement::kAutomatic), -1);  // every slice, not entry 0's alone

    CCollectionBase& setup = C(0);
    E(292).WriteRawValue(12, 0, 9, CElement::kPrimary);
    Record r(setup.GetEntrySize());
    vega::SetRecordLayoutVersion(r.data(), 2);
    setup.SetValueInRecord(376, 0, 1, 33, r.data());
    vega::WriteRecordChecksum(r.data(), r.size());
    ASSERT_EQ(setup.SetCurrentImage(0, kAllPlanes, r.data(), uint32_t(r.size()), 0), kOk);
    EXPECT_EQ(E(376).GetValue(1, 0, CElement::kAutomatic), 33);
    EXPECT_EQ(E(292).GetValue(12, 0, CElement::kPrimary), 9);
}

TEST_F(MemoryTest, ValuesInRecordsAndValidation)
{
    CCollectionBase& c = C(0);
    Record r(c.GetEntrySize());
    ASSERT_EQ(c.GetCurrentImage(0, 0, r.data(), uint32_t(r.size())), kOk);
    const Record before = r;
    EXPECT_EQ(c.SetValueInRecord(376, 2, 0, 100, r.data()), kUnchanged);
    EXPECT_EQ(r, before);
    EXPECT_EQ(c.SetValueInRecord(376, 2, 0, 7, r.data()), kOk);
    EXPECT_EQ(ValueIn(c, r, 376, 2, 0), 7);
    EXPECT_EQ(c.SetValueInRecord(999, 0, 0, 7, r.data()), kOutOfRange);
    vega::WriteRecordChecksum(r.data(), r.size());
    EXPECT_EQ(c.ValidateRecord(r.data(), uint32_t(r.size())), kOk);
    r[18] = 2;  // the flag byte holds 0 or 1
    vega::WriteRecordChecksum(r.data(), r.size());
    EXPECT_EQ(c.ValidateRecord(r.data(), uint32_t(r.size())), kOutOfRange);
}

// ---- upgraders ----

TEST_F(MemoryTest, SceneVersionZeroUpgradesToTheCurrentPositions)
{
    CLibraryBase& scenes = L(0);
    Record old = OldRecord(scenes, 0,
                           {{61, 0, 0, 7}, {61, 0, 1, -3}, {26, 2, 0, 5}, {0, 6, 0, 99}, {0, 3, 0, 1234}, {39, 0, 4, 700},
                            {115, 4, 11, 9}, {91, 1, 2, 44}});
    ASSERT_LT(old.size(), 15776u);
    ASSERT_EQ(scenes.SetEntryData(20, old.data(), uint32_t(old.size()), kAllPlanes, false, false), kOk);
    EXPECT_TRUE(scenes.WasUpgraded());
    Record r(scenes.GetEntrySize());
    ASSERT_EQ(scenes.GetEntryData(0, 20, r.data(), uint32_t(r.size())), kOk);
    EXPECT_EQ(vega::GetRecordLayoutVersion(r.data()), 1);
    EXPECT_TRUE(vega::IsRecordChecksumValid(r.data(), 15776));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data()), 16), "Old Record      ");
    EXPECT_EQ(ValueIn(scenes, r, 61, 0, 1), 7);
    EXPECT_EQ(ValueIn(scenes, r, 26, 2, 0), 768 + 5);
    EXPECT_EQ(ValueIn(scenes, r, 0, 6, 0), 20);
    EXPECT_EQ(ValueIn(scenes, r, 0, 12, 0), 20);
    EXPECT_EQ(ValueIn(scenes, r, 0, 3, 0), 1234);
    EXPECT_EQ(ValueIn(scenes, r, 39, 0, 4), 700);
    EXPECT_EQ(ValueIn(scenes, r, 115, 4, 11), 9);
    EXPECT_EQ(ValueIn(scenes, r, 115, 4, 12), 0);
    EXPECT_EQ(ValueIn(scenes, r, 91, 1, 2), 0);
    EXPECT_EQ(ValueIn(scenes, r, 116, 2, 5), 1);
    EXPECT_EQ(ValueIn(scenes, r, 116, 9, 3), 36);
    EXPECT_EQ(ValueIn(scenes, r, 116, 41, 19), 112);
    EXPECT_EQ(ValueIn(scenes, r, 117, 0, 0), 8);
    // The upgraded scene recalls like any other.
    ASSERT_EQ(scenes.RecallEntry(0, 0, 20, kAllPlanes, false), kOk);
    EXPECT_EQ(E(39).GetValue(4, 0, CElement::kAutomatic), 700);
}

TEST_F(MemoryTest, SceneVersionOneChangesOnlyOddPairChannels)
{
    CLibraryBase& scenes = L(0);
    Record old = OldRecord(scenes, 1, {{61, 0, 2, 7}, {61, 0, 3, -3}, {80, 0, 0, 4}, {94, 0, 3, 6}, {39, 0, 4, 700}});
    Record out(scenes.GetScratchSize());
    ASSERT_EQ(scenes.ImportStoredRecord(old.data(), uint32_t(old.size()), out.data(), uint32_t(out.size())), kOk);
    out.resize(old.size());
    EXPECT_EQ(ValueIn(scenes, out, 61, 0, 3), 7);
    EXPECT_EQ(ValueIn(scenes, out, 80, 0, 1), 4);
    EXPECT_EQ(ValueIn(scenes, out, 94, 0, 3), 0);
    uint32_t differing = 0;
    for (size_t i = 0; i + 4 < old.size(); ++i)
        differing += old[i] != out[i];
    EXPECT_EQ(differing, 3u);  // 61 channel 3, 80 channel 1, 94 channel 3
    EXPECT_EQ(vega::GetRecordLayoutVersion(out.data()), 1);
}

TEST_F(MemoryTest, SetupRecordUpgradesFromVersionsZeroAndOne)
{
    CCollectionBase& c = C(0);
    for (uint32_t version : {0u, 1u}) {
        Record old = OldRecord(c, version, {{354, 1, 0, 5}, {354, 3, 0, 6}, {251, 1, 10, 200}, {197, 6, 0, 3}, {267, 12, 0, 4}});
        // Element 256 had 12 channels: set every bit of its two bytes, padding included.
        uint32_t at, bit, count;
        ASSERT_EQ(c.LocateValue(M().Table().layouts[20].layouts[version], 20, version, 256, 0, 0, &at, &bit, &count), kOk);
        old[at] = old[at + 1] = 0xFF;
        vega::WriteRecordChecksum(old.data(), old.size());
        Record out(c.GetScratchSize());
        ASSERT_EQ(c.ImportStoredRecord(old.data(), uint32_t(old.size()), out.data(), uint32_t(out.size())), kOk);
        out.resize(1720);
        EXPECT_TRUE(vega::IsRecordChecksumValid(out.data(), 1720));
        EXPECT_EQ(vega::GetRecordLayoutVersion(out.data()), 2);
        EXPECT_EQ(ValueIn(c, out, 354, 1, 0), version == 1 ? 5 : 0);
        EXPECT_EQ(ValueIn(c, out, 354, 3, 0), 6);
        EXPECT_EQ(ValueIn(c, out, 251, 1, 10), 200);
        EXPECT_EQ(ValueIn(c, out, 197, 7, 0), 0);
        EXPECT_EQ(ValueIn(c, out, 206, 0, 0), 1);
        EXPECT_EQ(ValueIn(c, out, 206, 14, 0), 823);
        EXPECT_EQ(ValueIn(c, out, 267, 8, 0), 1);
        EXPECT_EQ(ValueIn(c, out, 267, 12, 0), 4);
        EXPECT_EQ(ValueIn(c, out, 267, 13, 0), 823);
        EXPECT_EQ(ValueIn(c, out, 272, 0, 120), 120);
        EXPECT_EQ(ValueIn(c, out, 199, 0, 3), 0);
        EXPECT_EQ(ValueIn(c, out, 275, 0, 23), 1);
        EXPECT_EQ(ValueIn(c, out, 276, 1, 7), 1);
        EXPECT_EQ(ValueIn(c, out, 376, 2, 2), 100);
        // A bit set that grew keeps the bits of its old last byte; the rest is 0.
        EXPECT_EQ(ValueIn(c, out, 256, 0, 13), 1);
        EXPECT_EQ(ValueIn(c, out, 256, 0, 15), 1);
        EXPECT_EQ(ValueIn(c, out, 256, 0, 16), 0);
    }
}

TEST_F(MemoryTest, PatchAndSmallCollectionUpgrades)
{
    CLibraryBase& out = L(2);
    Record old = OldRecord(out, 0, {{138, 0, 11, 17}, {133, 0, 3, 40}});
    ASSERT_EQ(out.SetEntryData(4, old.data(), uint32_t(old.size()), kAllPlanes, false, false), kOk);
    int32_t v = 0;
    for (uint32_t k = 0; k < 24; ++k) {
        ASSERT_EQ(out.GetValueFromEntry(4, 135, 0, k, &v), kOk);
        EXPECT_EQ(v, k < 22 ? int32_t(k + 1) : k == 22 ? 33 : 34) << k;
    }
    out.GetValueFromEntry(4, 138, 0, 11, &v);
    EXPECT_EQ(v, 17);
    out.GetValueFromEntry(4, 138, 0, 12, &v);
    EXPECT_EQ(v, 0);

    CCollectionBase& c1 = C(1);
    Record r1 = OldRecord(c1, 0, {{166, 0, 0, 3}, {166, 1, 24, 4}});
    for (uint32_t i = 0; i < 25; ++i)
        vega::StoreBE32(r1.data() + 70 + 4 * i, 1000 + i);  // word 2 unaligned, right after word 1
    vega::WriteRecordChecksum(r1.data(), r1.size());
    Record o1(c1.GetScratchSize());
    ASSERT_EQ(c1.ImportStoredRecord(r1.data(), uint32_t(r1.size()), o1.data(), uint32_t(o1.size())), kOk);
    o1.resize(304);
    EXPECT_EQ(ValueIn(c1, o1, 166, 1, 24), 4);
    EXPECT_EQ(ValueIn(c1, o1, 166, 2, 0), 1000);
    EXPECT_EQ(ValueIn(c1, o1, 166, 2, 24), 1024);
    EXPECT_EQ(ValueIn(c1, o1, 166, 3, 7), -1);
    EXPECT_EQ(ValueIn(c1, o1, 166, 4, 7), 0);

    CCollectionBase& c3 = C(3);
    Record r3 = OldRecord(c3, 0, {{157, 0, 0, 200}, {157, 9, 0, 5}});
    Record o3(c3.GetScratchSize());
    ASSERT_EQ(c3.ImportStoredRecord(r3.data(), uint32_t(r3.size()), o3.data(), uint32_t(o3.size())), kOk);
    o3.resize(60);
    EXPECT_EQ(ValueIn(c3, o3, 157, 0, 0), 200);
    EXPECT_EQ(ValueIn(c3, o3, 157, 9, 0), 0);
}

// ---- libraries ----

TEST_F(MemoryTest, LibraryEntryNumbersPresetsAndStoreRefusals)
{
    CLibraryBase& eq = L(5);
    EXPECT_TRUE(eq.HasData(0, false));
    EXPECT_TRUE(eq.HasData(40, false));
    EXPECT_FALSE(eq.HasData(41, false));
    uint8_t* p41 = nullptr;
    uint8_t* p42 = nullptr;
    ASSERT_EQ(eq.GetEntryPointer(41, &p41), kOk);
    ASSERT_EQ(eq.GetEntryPointer(42, &p42), kOk);
    EXPECT_EQ(size_t(p42 - p41), eq.GetEntrySize());

    EXPECT_EQ(L(0).StoreEntry(0, 0, 0, kAllPlanes, 0, false), kReadOnly);
    ASSERT_EQ(L(0).StoreEntry(0, 0, 4, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(L(0).SetProtect(4, true, kAllPlanes), kOk);
    EXPECT_EQ(L(0).StoreEntry(0, 0, 4, kAllPlanes, 0, false), kProtected);
    for (uint32_t n : {1u, 2u, 11u})
        EXPECT_EQ(L(n).StoreEntry(0, 0, 0x8005, kAllPlanes, 0, false), kOk) << n;
    EXPECT_EQ(L(3).StoreEntry(0, 0, 0x8005, kAllPlanes, 0, false), kOutOfRange);
}

TEST_F(MemoryTest, SceneRecallStepsToNextAndPreviousStoredEntries)
{
    CLibraryBase& scenes = L(0);
    for (uint32_t n : {3u, 8u})
        ASSERT_EQ(scenes.StoreEntry(0, 0, n, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(scenes.RecallEntry(0, 0, 3, kAllPlanes, false), kOk);
    ASSERT_EQ(scenes.RecallEntry(0, 0, 0x1000, kAllPlanes, false), kOk);
    EXPECT_EQ(E(302).GetValue(0, 1, CElement::kAutomatic), 8);
    ASSERT_EQ(scenes.RecallEntry(0, 0, 0x2000, kAllPlanes, false), kOk);
    EXPECT_EQ(E(302).GetValue(0, 1, CElement::kAutomatic), 3);
    EXPECT_EQ(scenes.RecallEntry(0, 0, 0x2000, kAllPlanes, false), kNotAvailable);
    EXPECT_EQ(scenes.RecallEntry(0, 0, 9, kAllPlanes, false), kNoData);
}

TEST_F(MemoryTest, OutputEqBlocksCrossRecallAndByteNineteenDecides)
{
    CLibraryBase& eq = L(6);
    ASSERT_EQ(eq.StoreEntry(1, 0, 10, kAllPlanes, 0, false), kOk);
    EXPECT_EQ(eq.RecallEntry(2, 0, 10, kAllPlanes, false), kOk);
    uint8_t* record = nullptr;
    ASSERT_EQ(eq.GetEntryPointer(10, &record), kOk);
    EXPECT_TRUE(eq.HasData(10, true));
    record[19] = 2;  // names another block than the one whose checksum matches
    EXPECT_FALSE(eq.HasData(10, true));
    EXPECT_EQ(L(4).StoreEntry(0, 0, 10, kAllPlanes, 0, false), kOk);
    EXPECT_EQ(L(4).RecallEntry(1, 0, 10, kAllPlanes, false), kOtherBlock);
}

TEST_F(MemoryTest, FailedStoreKeepsThePreviousEntry)
{
    TestTable t;
    data::LayoutVersions layouts[data::kRecordTypeCount];
    std::copy(std::begin(data::kLayoutVersions), std::end(data::kLayoutVersions), layouts);
    t.table.layouts = layouts;
    Build(&t.table);
    ASSERT_EQ(E(48).SetValueCore(0, 3, 77, kAllPlanes, CElement::kAutomatic), kOk);
    ASSERT_EQ(L(5).StoreEntry(0, 0, 50, kAllPlanes, 0, false), kOk);
    layouts[7].layouts[0] = nullptr;  // packing now fails
    EXPECT_NE(L(5).StoreEntry(0, 0, 50, kAllPlanes, 0, false), kOk);
    layouts[7] = data::kLayoutVersions[7];
    EXPECT_TRUE(L(5).HasData(50, true));
    int32_t v = 0;
    ASSERT_EQ(L(5).GetValueFromEntry(50, 48, 3, 0, &v), kOk);
    EXPECT_EQ(v, 77);
}

TEST_F(MemoryTest, TitlesProtectionCommentsAndTimeStamps)
{
    CLibraryBase& scenes = L(0);
    char title[17];
    ASSERT_EQ(scenes.GetTitle(12, title), kOk);
    EXPECT_STREQ(title, "[   No Data!   ]");
    ASSERT_EQ(scenes.StoreEntry(0, 0, 12, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(scenes.SetTitle(12, "Verse One       ", kAllPlanes), kOk);
    scenes.SetProtect(12, true, kAllPlanes);
    EXPECT_EQ(scenes.SetTitle(12, "Chorus          ", kAllPlanes), kProtected);
    scenes.GetTitle(12, title);
    EXPECT_STREQ(title, "Verse One       ");
    EXPECT_TRUE(scenes.IsProtected(501));
    ASSERT_EQ(scenes.SetTitle(CLibraryBase::kCurrentMemory, "Backup Title    ", kAllPlanes), kOk);
    scenes.GetTitle(CLibraryBase::kCurrentMemory, title);
    EXPECT_STREQ(title, "Backup Title    ");
    scenes.GetTitle(12, title);
    EXPECT_STREQ(title, "Verse One       ");

    ASSERT_EQ(scenes.StoreEntry(0, 0, 13, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(scenes.SetComment(13, "Intro", 5, kAllPlanes), kOk);
    char comment[33];
    ASSERT_EQ(scenes.GetComment(13, comment), kOk);
    EXPECT_EQ(std::string(comment), "Intro" + std::string(27, ' '));
    EXPECT_EQ(scenes.SetComment(13, "123456789012345678901234567890123", 33, kAllPlanes), kOutOfRange);
    uint8_t* stored = nullptr;
    ASSERT_EQ(scenes.GetEntryPointer(13, &stored), kOk);
    EXPECT_TRUE(vega::IsRecordChecksumValid(stored, 15776));

    const uint8_t when[6] = {26, 11, 13, 12, 30, 5};
    ASSERT_EQ(scenes.SetDateTime(13, when, kAllPlanes), kOk);
    uint8_t back[6];
    ASSERT_EQ(scenes.GetDateTime(13, back), kOk);
    EXPECT_EQ(std::memcmp(back, when, 6), 0);
    const uint8_t now[6] = {26, 0, 1, 2, 3, 4};
    ASSERT_EQ(scenes.SetDateTime(0, now, kAllPlanes), kOk);  // scene 0: the current memory
    EXPECT_EQ(E(2).GetValue(5, 0, CElement::kAutomatic), 4);

    EXPECT_EQ(scenes.SetSceneLink(1, 0, 3, true, kAllPlanes), kOutOfRange);  // the preset scene
    EXPECT_EQ(scenes.SetSceneLink(1, 13, L(1).GetLastEntry() + 2, true, kAllPlanes), kOutOfRange);
    ASSERT_EQ(scenes.SetSceneLink(1, 13, 5, true, kAllPlanes), kOk);
    uint32_t linked = 0;
    bool on = false;
    ASSERT_EQ(scenes.GetSceneLink(1, 13, &linked, &on), kOk);
    EXPECT_TRUE(on);
    EXPECT_EQ(linked, 5u);
    EXPECT_EQ(scenes.GetSceneLink(3, 13, &linked, &on), kOutOfRange);

    char number[5];
    ASSERT_EQ(scenes.GetNumberText(301, number), kOk);
    EXPECT_STREQ(number, "300.");
    ASSERT_EQ(L(5).GetNumberText(7, number), kOk);
    EXPECT_STREQ(number, "  7.");
}

// A recall compares each stored value with the one the element reads now and
// writes only those that differ. A write that turns the alternate switch on
// part way through an element's channels makes the later channels read, and
// compare with, the alternate set.
class RecallSwitchTest : public MemoryTest {
protected:
    void SetUp() override
    {
        t.OwnInfo(39, 0).exceptionProc = 31;
        t.exceptions[31] = [](ElementTable e, ValueRecord* r, uint32_t) -> Status {
            if (r->channel == 0)
                e[287]->SetValueCore(0, 42, 1, kAllPlanes, CElement::kAutomatic);
            return kOk;
        };
        Build(&t.table);
    }
    TestTable t;
};

TEST_F(RecallSwitchTest, ChannelsAfterTheSwitchCompareWithTheAlternateSet)
{
    CElement& fader = E(39);
    ASSERT_TRUE(fader.HasAlternateSet());
    CCollectionBase* holder = nullptr;
    int32_t v = 0;
    std::vector<CCollectionBase*> holders;
    for (uint32_t i = 0; i < M().CollectionCount(); ++i)
        holders.push_back(&C(i));
    for (uint32_t i = 0; i < M().LibraryCount(); ++i)
        holders.push_back(&L(i));
    for (CCollectionBase* c : holders) {
        Record r(c->GetEntrySize());
        if (!holder && c->GetCurrentImage(0, 0, r.data(), uint32_t(r.size())) == kOk &&
            c->GetValueInRecord(39, 0, 0, &v, r.data()) == kOk && c->GetValueInRecord(39, 0, 1, &v, r.data()) == kOk)
            holder = c;
    }
    ASSERT_NE(holder, nullptr);
    const int32_t low = fader.GetMin(0, 0);
    const int32_t high = fader.GetMax(0, 0);
    ASSERT_LT(low + 1, high);
    // Channel 0 reads primary low; channel 1 reads primary high, alternate low.
    E(287).SetValueCore(0, 42, 1, kAllPlanes, CElement::kAutomatic);
    fader.SetValueCore(1, 0, low, kAllPlanes, CElement::kAutomatic);
    E(287).SetValueCore(0, 42, 0, kAllPlanes, CElement::kAutomatic);
    fader.SetValueCore(0, 0, low, kAllPlanes, CElement::kAutomatic);
    fader.SetValueCore(1, 0, high, kAllPlanes, CElement::kAutomatic);
    ASSERT_FALSE(fader.IsAlternateActive());

    Record r(holder->GetEntrySize());
    ASSERT_EQ(holder->GetCurrentImage(0, 0, r.data(), uint32_t(r.size())), kOk);
    holder->SetValueInRecord(39, 0, 0, high, r.data());
    holder->SetValueInRecord(39, 0, 1, high, r.data());
    vega::WriteRecordChecksum(r.data(), r.size());
    ASSERT_EQ(holder->WriteRecord(0, 0, kAllPlanes, r.data()), kOk);

    ASSERT_TRUE(fader.IsAlternateActive());
    EXPECT_EQ(fader.GetValue(0, 0, CElement::kPrimary), high);
    EXPECT_EQ(fader.GetValue(1, 0, CElement::kAlternate), high);
    EXPECT_EQ(fader.GetValue(1, 0, CElement::kPrimary), high);
}

} // namespace
} // namespace kx3b::test

namespace kx3b::test {
namespace {

TEST_F(MemoryTest, StoreAndRecallUndoSwapBackAndForth)
{
    CLibraryBase& scenes = L(0);
    E(39).SetValueCore(0, 0, 100, kAllPlanes, CElement::kAutomatic);
    ASSERT_EQ(scenes.StoreEntry(0, 0, 6, kAllPlanes, 0, false), kOk);
    EXPECT_EQ(scenes.UndoStore(kAllPlanes), kNotAvailable);  // the entry was empty
    E(39).SetValueCore(0, 0, 200, kAllPlanes, CElement::kAutomatic);
    ASSERT_EQ(scenes.StoreEntry(0, 0, 6, kAllPlanes, 0, false), kOk);
    int32_t v = 0;
    ASSERT_EQ(scenes.UndoStore(kAllPlanes), kOk);
    scenes.GetValueFromEntry(6, 39, 0, 0, &v);
    EXPECT_EQ(v, 100);
    ASSERT_EQ(scenes.UndoStore(kAllPlanes), kOk);
    scenes.GetValueFromEntry(6, 39, 0, 0, &v);
    EXPECT_EQ(v, 200);

    E(39).SetValueCore(0, 0, 300, kAllPlanes, CElement::kAutomatic);
    ASSERT_EQ(scenes.RecallEntry(0, 0, 6, kAllPlanes, false), kOk);
    EXPECT_EQ(E(39).GetValue(0, 0, CElement::kAutomatic), 200);
    ASSERT_EQ(scenes.UndoRecall(kAllPlanes, false), kOk);
    EXPECT_EQ(E(39).GetValue(0, 0, CElement::kAutomatic), 300);
    ASSERT_EQ(scenes.UndoRecall(kAllPlanes, false), kOk);
    EXPECT_EQ(E(39).GetValue(0, 0, CElement::kAutomatic), 200);
    EXPECT_EQ(E(302).GetValue(0, 1, CElement::kAutomatic), 6);
}

// A converting memory does not keep recall undo: the recall itself is the
// same, and an undo never restores a buffer that was not packed.
TEST_F(MemoryTest, WithoutRecallUndoTheRecallIsTheSameAndUndoIsUnavailable)
{
    CLibraryBase& scenes = L(0);
    E(39).SetValueCore(0, 0, 200, kAllPlanes, CElement::kAutomatic);
    ASSERT_EQ(scenes.StoreEntry(0, 0, 6, kAllPlanes, 0, false), kOk);
    scenes.SetRecallUndoKept(false);
    E(39).SetValueCore(0, 0, 300, kAllPlanes, CElement::kAutomatic);
    ASSERT_EQ(scenes.RecallEntry(0, 0, 6, kAllPlanes, false), kOk);
    EXPECT_EQ(E(39).GetValue(0, 0, CElement::kAutomatic), 200);
    EXPECT_EQ(E(302).GetValue(0, 1, CElement::kAutomatic), 6);
    EXPECT_EQ(scenes.GetUndoAvailable() & 2, 0u);
    EXPECT_EQ(scenes.UndoRecall(kAllPlanes, false), kNotAvailable);
    EXPECT_EQ(E(39).GetValue(0, 0, CElement::kAutomatic), 200);
}

TEST_F(MemoryTest, CutMovesTheSlotToTheEndAndUndoRestoresIt)
{
    CLibraryBase& scenes = L(0);
    ASSERT_TRUE(scenes.HasOrderTable());
    uint8_t buffer[16];
    EXPECT_EQ(scenes.GetUndoBuffer(8, buffer, sizeof buffer), kNotAvailable);
    E(39).SetValueCore(1, 0, 444, kAllPlanes, CElement::kAutomatic);
    ASSERT_EQ(scenes.StoreEntry(0, 0, 10, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(scenes.StoreEntry(0, 0, 11, kAllPlanes, 0, false), kOk);
    const uint32_t slot10 = scenes.MapEntryToStorage(10);
    const uint32_t slot11 = scenes.MapEntryToStorage(11);
    ASSERT_EQ(scenes.CutEntry(10, false, kAllPlanes), kOk);
    EXPECT_EQ(scenes.MapEntryToStorage(10), slot11);
    EXPECT_EQ(scenes.GetOrderedEntry(500), slot10);
    EXPECT_FALSE(scenes.HasData(500, false));
    EXPECT_TRUE(scenes.HasData(10, false));  // the former scene 11
    ASSERT_EQ(scenes.UndoEdit(kAllPlanes), kOk);
    EXPECT_EQ(scenes.MapEntryToStorage(10), slot10);
    int32_t v = 0;
    ASSERT_EQ(scenes.GetValueFromEntry(10, 39, 0, 1, &v), kOk);
    EXPECT_EQ(v, 444);

    ASSERT_EQ(scenes.StoreEntry(0, 0, 500, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(scenes.CopyToClipboard(10, kAllPlanes), kOk);
    EXPECT_EQ(scenes.InsertFromClipboard(500, kAllPlanes), kNotAvailable);  // acts as a paste onto data
    EXPECT_EQ(scenes.SetLastReadOnly(scenes.GetLastPresetEntry() + 20 - 20, kAllPlanes, false), kOk);
    EXPECT_EQ(scenes.SetLastReadOnly(20, kAllPlanes, false), kOk);
    EXPECT_EQ(scenes.DeleteEntry(15, false, kAllPlanes), kOutOfRange);
    EXPECT_EQ(scenes.DeleteEntry(15, true, kAllPlanes), kOk);
}

// The order table leaves and comes back as the byte image a saved memory
// keeps; a table that would map an entry outside the entry store is refused.
TEST_F(MemoryTest, TheOrderTableCopiesOutAndBackIn)
{
    CLibraryBase& scenes = L(0);
    const uint32_t size = scenes.GetOrderTableSize();
    ASSERT_EQ(size, 2u * 501 + 2);
    ASSERT_EQ(scenes.StoreEntry(0, 0, 10, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(scenes.CutEntry(10, false, kAllPlanes), kOk);
    ASSERT_EQ(scenes.SetLastReadOnly(20, kAllPlanes, false), kOk);
    std::vector<uint8_t> saved(size);
    EXPECT_EQ(scenes.CopyOrderTable(saved.data(), size - 1), kBufferTooSmall);
    ASSERT_EQ(scenes.CopyOrderTable(saved.data(), size), kOk);
    EXPECT_EQ(std::memcmp(saved.data(), scenes.GetOrderTable(), size), 0);
    const uint32_t moved = scenes.GetOrderedEntry(500);

    scenes.InitOrderTable();
    EXPECT_EQ(scenes.GetOrderedEntry(500), 500u);
    EXPECT_EQ(scenes.SetOrderTable(saved.data(), size + 1), kSizeMismatch);
    ASSERT_EQ(scenes.SetOrderTable(saved.data(), size), kOk);
    EXPECT_EQ(scenes.GetOrderedEntry(500), moved);
    EXPECT_EQ(scenes.GetOrderedEntry(10), 11u);
    EXPECT_EQ(scenes.GetLastReadOnly(), 20u);

    struct Broken {
        const char* what;
        uint32_t position;  // in 16-bit words; 501 is the read-only boundary
        uint16_t value;
    };
    const Broken broken[] = {{"a slot past the store", 7, 501},
                             {"a slot named twice", 7, 8},
                             {"a preset moved", 0, 3},
                             {"a user entry on the preset slot", 7, 0},
                             {"a read-only boundary past the last entry", 501, 501}};
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.what);
        std::vector<uint8_t> bad = saved;
        vega::StoreBE16(bad.data() + 2 * b.position, b.value);
        EXPECT_EQ(scenes.SetOrderTable(bad.data(), size), kOutOfRange);
        EXPECT_EQ(std::memcmp(saved.data(), scenes.GetOrderTable(), size), 0);
    }
    // A library without the table has nothing to copy.
    EXPECT_EQ(L(3).GetOrderTableSize(), 0u);
    EXPECT_EQ(L(3).CopyOrderTable(saved.data(), size), kNotAvailable);
    EXPECT_EQ(L(3).SetOrderTable(saved.data(), size), kNotAvailable);
}


// A record read from the current memory carries the value set the alternate
// switch selects.
TEST_F(MemoryTest, CurrentImagesCarryTheSetTheAlternateSwitchSelects)
{
    // The first record holding an element with an alternate set.
    CCollectionBase* holder = nullptr;
    uint32_t id = 0;
    for (uint32_t i = 0; i < M().CollectionCount() && !holder; ++i) {
        Record r(C(i).GetEntrySize());
        int32_t v = 0;
        ASSERT_EQ(C(i).GetCurrentImage(0, 0, r.data(), uint32_t(r.size())), kOk);
        for (uint32_t el = 0; el < M().ElementCount() && !holder; ++el)
            if (E(el).HasAlternateSet() && C(i).GetValueInRecord(el, 0, 0, &v, r.data()) == kOk) {
                holder = &C(i);
                id = el;
            }
    }
    ASSERT_NE(holder, nullptr);
    CElement& e = E(id);
    const int32_t low = e.GetMin(0, 0);
    const int32_t high = e.GetMax(0, 0);
    ASSERT_LT(low, high);
    e.SetValueCore(0, 0, high, kAllPlanes, CElement::kAutomatic);
    E(287).SetValueCore(0, 42, 1, kAllPlanes, CElement::kAutomatic);
    ASSERT_TRUE(e.IsAlternateActive());
    e.SetValueCore(0, 0, low, kAllPlanes, CElement::kAutomatic);
    ASSERT_EQ(e.GetValue(0, 0, CElement::kPrimary), high);
    ASSERT_EQ(e.GetValue(0, 0, CElement::kAlternate), low);
    struct Case {
        int32_t alternateSwitch;
        int32_t firstValue;
    };
    for (const Case& c : {Case{1, low}, Case{0, high}}) {
        E(287).SetValueCore(0, 42, c.alternateSwitch, kAllPlanes, CElement::kAutomatic);
        Record r(holder->GetEntrySize());
        ASSERT_EQ(holder->GetCurrentImage(0, 0, r.data(), uint32_t(r.size())), kOk);
        EXPECT_EQ(ValueIn(*holder, r, id, 0, 0), c.firstValue) << "element " << id << " switch " << c.alternateSwitch;
    }
}

} // namespace
} // namespace kx3b::test

namespace kx3b::test {
namespace {

// A recall compares whole runs of stored values at once, and a store copies
// them: one value changed anywhere in a run, even in its low byte only or in
// one bit of a byte, is still written, and nothing else is; the record packed
// afterwards holds it.
class RecallCompareTest : public MemoryTest {
protected:
    void SetUp() override { Build(&t.table); }  // no value rules: every value lands as recorded
    TestTable t;
};

TEST_F(RecallCompareTest, OneChangedValueAnywhereInARunIsRecalledAndPacked)
{
    CCollectionBase& scenes = L(0);
    Record base(scenes.GetEntrySize());
    ASSERT_EQ(scenes.GetCurrentImage(0, 0, base.data(), uint32_t(base.size())), kOk);
    // One parameter of each stored width that the scene record holds on 16 or more channels.
    std::map<uint8_t, std::pair<uint32_t, uint32_t>> picked;
    for (uint32_t id = 0; id < M().ElementCount(); ++id) {
        CElement* e = M().Element(id);
        if (e == nullptr || e->ChannelCount() < 16 || e->GetAreaCode() != 0)
            continue;
        for (uint32_t p = 0; p < e->ParamCount(); ++p) {
            int32_t v = 0;
            const uint8_t type = e->GetValueType(p);
            if (!picked.count(type) && e->GetMin(p, 0) < e->GetMax(p, 0) &&
                scenes.GetValueInRecord(id, p, 0, &v, base.data()) == kOk &&
                scenes.GetValueInRecord(id, p, e->ChannelCount() - 1, &v, base.data()) == kOk)
                picked[type] = {id, p};
        }
    }
    for (uint8_t type : {vega::kTypeBit, vega::kTypeU8, vega::kTypeU16})
        ASSERT_TRUE(picked.count(type)) << int(type);

    for (const auto& [type, where] : picked) {
        const auto [id, p] = where;
        CElement& e = E(id);
        const uint32_t last = e.ChannelCount() - 1;
        uint32_t plane = 1;
        while (plane < 13 && !(e.GetPlaneMask() & (1u << plane)))
            ++plane;
        ASSERT_LT(plane, 13u);
        for (uint32_t channel : {0u, 1u, 7u, 8u, 9u, 15u, last / 2, last - 1, last}) {
            SCOPED_TRACE(testing::Message() << "element " << id << " word " << p << " type " << int(type)
                                            << " channel " << channel);
            std::vector<int32_t> before;
            for (uint32_t c = 0; c <= last; ++c)
                before.push_back(e.GetValue(c, p, CElement::kAutomatic));
            const int32_t now = before[channel];
            const int32_t changed = now + 1 <= e.GetMax(p, channel) ? now + 1 : now - 1;
            ASSERT_GE(changed, e.GetMin(p, channel));
            Record r = base;
            ASSERT_EQ(scenes.SetValueInRecord(id, p, channel, changed, r.data()), kOk);
            vega::WriteRecordChecksum(r.data(), r.size());
            ASSERT_EQ(e.ClearAllChanged(kAllPlanes), kOk);
            ASSERT_EQ(scenes.WriteRecord(0, 0, kAllPlanes, r.data()), kOk);
            Record packed(scenes.GetEntrySize());
            ASSERT_EQ(scenes.GetCurrentImage(0, 0, packed.data(), uint32_t(packed.size())), kOk);
            for (uint32_t c = 0; c <= last; ++c) {
                const int32_t expected = c == channel ? changed : before[c];
                EXPECT_EQ(e.GetValue(c, p, CElement::kAutomatic), expected) << c;
                EXPECT_EQ(e.IsPlaneBitSet(c, p, plane), c == channel) << c;
                EXPECT_EQ(ValueIn(scenes, packed, id, p, c), expected) << c;
            }
            ASSERT_EQ(scenes.WriteRecord(0, 0, kAllPlanes, base.data()), kOk);
            EXPECT_EQ(e.GetValue(channel, p, CElement::kAutomatic), now);
        }
    }
}

// Record sizes come from each layout's walk taken once: they stay what a
// fresh walk of the layout answers, for every block and version, in any order.
TEST_F(MemoryTest, RecordSizesAreWhatAFreshWalkOfTheLayoutAnswers)
{
    std::vector<CCollectionBase*> holders;
    for (uint32_t i = 0; i < M().CollectionCount(); ++i)
        holders.push_back(&C(i));
    for (uint32_t i = 0; i < M().LibraryCount(); ++i)
        holders.push_back(&L(i));
    for (int pass = 0; pass < 2; ++pass)
        for (CCollectionBase* c : holders)
            for (uint32_t block = c->GetBlockCount(); block-- > 0;) {
                ASSERT_EQ(c->SelectBlock(block), kOk);
                const uint32_t type = c->GetRecordType();
                for (uint32_t version = 0; version < 3; ++version) {
                    const vega::RecordLayout* layout =
                        version < M().Table().layouts[type].versionCount ? M().Table().layouts[type].layouts[version]
                                                                         : nullptr;
                    EXPECT_EQ(c->CalcLayoutSize(type, version),
                              vega::CalcLayoutSize(layout, RecordShapes(M(), type, version), c->GetEntryCount()))
                        << c->GetIndex() << "/" << block << "/" << version;
                }
            }
    for (CCollectionBase* c : holders)
        c->SelectBlock(0);
}

// A recall lays a record out by its own version: records of two versions
// recalled in turn each land where their layout puts them.
TEST_F(RecallCompareTest, RecordsOfEachVersionRecallByTheirOwnLayout)
{
    CLibraryBase& scenes = L(0);
    ASSERT_NE(scenes.GetCurrentVersion(), 0u);
    Record current(scenes.GetEntrySize());
    ASSERT_EQ(scenes.GetCurrentImage(0, 0, current.data(), uint32_t(current.size())), kOk);
    for (int32_t level : {700, 650, 600}) {
        SCOPED_TRACE(level);
        const bool old = level != 650;
        Record r = old ? OldRecord(scenes, 0, {{39, 0, 4, level}, {61, 0, 0, 7}}) : current;
        if (!old) {
            ASSERT_EQ(scenes.SetValueInRecord(39, 0, 4, level, r.data()), kOk);
            ASSERT_EQ(scenes.SetValueInRecord(61, 0, 1, 5, r.data()), kOk);
            vega::WriteRecordChecksum(r.data(), r.size());
        }
        ASSERT_EQ(scenes.WriteRecord(0, 0, kAllPlanes, r.data()), kOk);
        EXPECT_EQ(E(39).GetValue(4, 0, CElement::kAutomatic), level);
        EXPECT_EQ(E(61).GetValue(old ? 0 : 1, 0, CElement::kAutomatic), old ? 7 : 5);
    }
}

} // namespace
} // namespace kx3b::test

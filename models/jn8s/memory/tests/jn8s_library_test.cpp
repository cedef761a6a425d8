// Libraries of the JN8S memory: numbering, store and recall, metadata,
// undo, entry order editing and output channel variants.
#include "jn8s_fixture.h"

#include "RecordChecksum.h"

namespace jn8s::test {
namespace {

using LibraryTest = Jn8sTest;

// A value is found in the run of its layout that holds its channel; a
// channel past the run, or a layout given other items, is looked up anew.
TEST_F(LibraryTest, ValuesAreFoundInTheRunThatHoldsTheirChannel)
{
    CLibraryBase* scenes = L(0);
    const vega::RecordLayout* layout = scenes->CurrentLayout();
    ASSERT_NE(layout, nullptr);
    const vega::RecordLayoutItem* fader = nullptr;
    for (uint32_t i = 0; i < layout->itemCount && !fader; ++i)
        if (vega::ItemChannelMode(layout->items[i].flags) == 0 && layout->items[i].count > 1)
            fader = &layout->items[i];
    ASSERT_NE(fader, nullptr);
    const uint32_t last = fader->count - 1;
    uint32_t offset = 0, bit = 0, channels = 0;
    ASSERT_EQ(scenes->LocateValue(layout, fader->element, fader->first, last, &offset, &bit, &channels), kOk);
    EXPECT_EQ(channels, fader->count);
    uint32_t first = 0;
    ASSERT_EQ(scenes->LocateValue(layout, fader->element, fader->first, 0, &first, &bit, nullptr), kOk);
    EXPECT_GT(offset, first);
    EXPECT_EQ(scenes->LocateValue(layout, fader->element, fader->first, fader->count, &offset, &bit, nullptr),
              kBadRange);

    // The same layout object given items from the fader's on: the value moves.
    std::vector<vega::RecordLayoutItem> items(layout->items, layout->items + layout->itemCount);
    vega::RecordLayout copy{layout->itemCount, items.data()};
    uint32_t before = 0;
    ASSERT_EQ(scenes->LocateValue(&copy, fader->element, fader->first, 0, &before, &bit, nullptr), kOk);
    EXPECT_EQ(before, first);
    std::vector<vega::RecordLayoutItem> moved(items.begin() + (fader - layout->items), items.end());
    moved.resize(items.size(), moved.back());
    copy.items = moved.data();
    uint32_t after = 0;
    ASSERT_EQ(scenes->LocateValue(&copy, fader->element, fader->first, 0, &after, &bit, nullptr), kOk);
    EXPECT_LT(after, first);
}

TEST_F(LibraryTest, RecallNextAndPreviousSkipEmptyScenes)
{
    CLibraryBase* scenes = L(0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 5, kAllPlanes, 0), kOk);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 10, kAllPlanes, 0), kOk);
    ASSERT_EQ(scenes->RecallEntry(0, 0, 5, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(scenes->RecallEntry(0, 0, 0x1000, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(V(kStatusElement, 0, 0), 10);
    EXPECT_EQ(scenes->RecallEntry(0, 0, 0x1000, kAllPlanes, false, 0), kBadRange);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 1, kAllPlanes, 0), kOk);
    EXPECT_EQ(scenes->RecallEntry(0, 0, 0x2000, kAllPlanes, false, 0), kNotPossible);
}

TEST_F(LibraryTest, StoreFailureKeepsThePreviousEntry)
{
    RecordVersionTable versions;
    const MemModelTable table = MakeModelTable(versions);
    MemoryStore store(&table);
    CLibraryBase* eq = store.Library(5);
    store.Element(60)->SetValue(0, 4, 77, kAllPlanes, 0);
    ASSERT_EQ(eq->StoreEntry(0, 0, 50, kAllPlanes, 0), kOk);
    std::vector<uint8_t> before(eq->GetEntryAddress(50), eq->GetEntryAddress(50) + eq->GetEntrySize());
    // Without its layout the input equalizer record cannot be packed.
    uint32_t version = 0;
    CurrentRecordLayout(7, &version, nullptr);
    versions.Set(7, version, nullptr, nullptr);
    EXPECT_EQ(eq->StoreEntry(0, 0, 50, kAllPlanes, 0), kBadRange);
    EXPECT_TRUE(eq->HasData(50, false));
    EXPECT_EQ(0, std::memcmp(before.data(), eq->GetEntryAddress(50), before.size()));
}

TEST_F(LibraryTest, EffectLibraryPresetsAndRackRules)
{
    CLibraryBase* effects = L(9);
    uint8_t title[17];
    EXPECT_EQ(effects->GetTitle(56, title), kOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title)), "Reserved        ");
    E(127)->SetValue(0, 10, 41, kAllPlanes, 0);
    ASSERT_EQ(effects->StoreEntry(0, 0, 60, kAllPlanes, 0), kOk);
    EXPECT_EQ(effects->RecallEntry(0, 1, 60, kAllPlanes, false, 0), kRackRefused);
    EXPECT_EQ(V(337, 1, 0), 60);
    EXPECT_EQ(V(kStatusElement, 9, 1), 60);
}

TEST_F(LibraryTest, EqualizerVariantsRecallAcrossVariantsWithoutChecksum)
{
    CLibraryBase* outEq = L(6);
    ASSERT_EQ(outEq->StoreEntry(0, 0, 10, kAllPlanes, 0), kOk);
    EXPECT_EQ(outEq->RecallEntry(1, 0, 10, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(outEq->RecallEntry(3, 0, 10, kAllPlanes, false, 0), kBadRange);
    uint8_t* slot = outEq->GetEntryAddress(10);
    slot[19] = 3;
    outEq->UpdateEntryChecksum(10);
    EXPECT_EQ(outEq->RecallEntry(0, 0, 10, kAllPlanes, false, 0), kBadVariant);
    EXPECT_FALSE(outEq->HasData(10, true));
}

TEST_F(LibraryTest, ValidFlagsFollowTheStoredChecksums)
{
    CLibraryBase* scenes = L(0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 3, kAllPlanes, 0), kOk);
    scenes->ResetValidFlags();
    EXPECT_FALSE(scenes->HasData(3, false));
    EXPECT_TRUE(scenes->HasData(0, false));
    scenes->RebuildValidFlags();
    EXPECT_TRUE(scenes->HasData(3, false));
    EXPECT_EQ(scenes->FindFirstFreeEntry(), 1u);
    uint32_t size = scenes->GetEntrySize();
    std::vector<uint8_t> buffer(size);
    EXPECT_EQ(scenes->GetEntryData(0, 4, buffer.data(), &size, false), kOk);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(LibraryTest, ProtectedScenesAcceptOnlyTheProtectFlag)
{
    CLibraryBase* scenes = L(0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 8, kAllPlanes, 0), kOk);
    ASSERT_EQ(scenes->SetProtect(8, true, kAllPlanes, 0), kOk);
    EXPECT_EQ(scenes->SetEntryValue(8, 50, 0, 0, 5, kAllPlanes, false, 0), kProtected);
    EXPECT_EQ(scenes->SetEntryValue(8, 326, 0, 0, 0, kAllPlanes, false, 0), kOk);
    EXPECT_FALSE(scenes->IsProtected(8));
    const uint8_t date[6] = {20, 1, 2, 3, 4, 5};
    scenes->SetProtect(8, true, kAllPlanes, 0);
    EXPECT_EQ(scenes->SetDateTime(8, date, kAllPlanes), kProtected);
}

TEST_F(LibraryTest, SceneItemsInRecordsAndStoredScenes)
{
    CLibraryBase* scenes = L(0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 12, kAllPlanes, 0), kOk);
    EXPECT_EQ(scenes->SetLink(0, 12, 2, 1, kAllPlanes), kOk);  // one past the input patch library's last entry
    EXPECT_EQ(scenes->SetLink(0, 12, 3, 1, kAllPlanes), kBadRange);
    uint16_t entry = 0;
    uint8_t on = 0;
    EXPECT_EQ(scenes->GetLink(0, 12, &entry, &on), kOk);
    EXPECT_EQ(entry, 2);
    EXPECT_EQ(on, 1);
    EXPECT_TRUE(scenes->HasData(12, true));

    std::vector<uint8_t> record(scenes->GetEntrySize());
    uint32_t size = uint32_t(record.size());
    ASSERT_EQ(scenes->GetEntryDataAsStored(12, record.data(), &size), kOk);
    ASSERT_EQ(scenes->SetCommentInRecord(record.data(), "in a record", 11), kOk);
    EXPECT_TRUE(vega::IsRecordChecksumValid(record.data(), 14856));
    char comment[33] = {};
    EXPECT_EQ(scenes->GetCommentInRecord(record.data(), comment), kOk);
    EXPECT_STREQ(comment, "in a record");
    uint8_t title[17];
    record[100] ^= 1;
    EXPECT_EQ(scenes->GetTitleInRecord(record.data(), title), kNoData);
    // The current memory is untouched by record forms.
    EXPECT_EQ(V(1, 0, 0), 0);
}

TEST_F(LibraryTest, UndoRecallTwiceReturnsToTheFirstState)
{
    CLibraryBase* patches = L(1);
    Set(138, 0, 0, 5);
    ASSERT_EQ(patches->StoreEntry(0, 0, 1, kAllPlanes, 0), kOk);
    Set(138, 0, 0, 9);
    ASSERT_EQ(patches->RecallEntry(0, 0, 1, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(V(138, 0, 0), 5);
    const int32_t p0 = V(kStatusElement, 1, 0), p1 = V(kStatusElement, 1, 1), p6 = V(kStatusElement, 1, 6);
    ASSERT_EQ(patches->UndoRecall(kAllPlanes, false, 0), kOk);
    EXPECT_EQ(V(138, 0, 0), 9);
    ASSERT_EQ(patches->UndoRecall(kAllPlanes, false, 0), kOk);
    EXPECT_EQ(V(138, 0, 0), 5);
    EXPECT_EQ(V(kStatusElement, 1, 0), p0);
    EXPECT_EQ(V(kStatusElement, 1, 1), p1);
    EXPECT_EQ(V(kStatusElement, 1, 6), p6);
}

// A converting memory does not keep recall undo: the recall itself is the
// same, and an undo never restores a buffer that was not packed.
TEST_F(LibraryTest, WithoutRecallUndoTheRecallIsTheSameAndUndoIsUnavailable)
{
    CLibraryBase* patches = L(1);
    Set(138, 0, 0, 5);
    ASSERT_EQ(patches->StoreEntry(0, 0, 1, kAllPlanes, 0), kOk);
    patches->SetRecallUndoKept(false);
    Set(138, 0, 0, 9);
    ASSERT_EQ(patches->RecallEntry(0, 0, 1, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(V(138, 0, 0), 5);
    EXPECT_EQ(patches->GetUndoAvailable() & 2, 0u);
    EXPECT_EQ(patches->UndoRecall(kAllPlanes, false, 0), kNotPossible);
    EXPECT_EQ(V(138, 0, 0), 5);
}

TEST_F(LibraryTest, RecallUndoCanBeSuppressed)
{
    CLibraryBase* patches = L(1);
    Set(306, 0, 44, 1);
    ASSERT_EQ(patches->StoreEntry(0, 0, 1, kAllPlanes, 0), kOk);
    ASSERT_EQ(patches->RecallEntry(0, 0, 1, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(patches->GetUndoAvailable() & 2, 0u);
}

TEST_F(LibraryTest, CutAndInsertMoveSlotsAndUndoRestoresThem)
{
    CLibraryBase* scenes = L(0);
    E(50)->SetValue(0, 0, 400, kAllPlanes, 0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 10, kAllPlanes, 0), kOk);
    const uint32_t slot11 = scenes->GetOrderedEntry(11);
    ASSERT_EQ(scenes->CutEntry(10, false, kAllPlanes, 0), kOk);
    EXPECT_EQ(scenes->GetOrderedEntry(10), slot11);
    EXPECT_EQ(scenes->GetOrderedEntry(300), 10u);
    EXPECT_FALSE(scenes->HasData(300, false));
    ASSERT_EQ(scenes->UndoEdit(kAllPlanes, 0), kOk);
    EXPECT_EQ(scenes->GetOrderedEntry(10), 10u);
    int32_t fader = 0;
    EXPECT_EQ(scenes->GetEntryValue(10, 50, 0, 0, &fader), kOk);
    EXPECT_EQ(fader, 400);

    ASSERT_EQ(scenes->CopyToClipboard(10, kAllPlanes, 0), kOk);
    ASSERT_EQ(scenes->InsertFromClipboard(300, kAllPlanes, 0), kOk);
    EXPECT_TRUE(scenes->HasData(300, true));
    ASSERT_EQ(scenes->UndoEdit(kAllPlanes, 0), kOk);
    EXPECT_FALSE(scenes->HasData(300, true));
    EXPECT_EQ(scenes->PasteFromClipboard(0, kAllPlanes, 0), kBadRange);
    std::vector<uint8_t> buffer(scenes->GetEntrySize());
    scenes->InitOrderTable();
    EXPECT_EQ(scenes->GetUndoBuffer(8, buffer.data(), uint32_t(buffer.size())), kNotPossible);
}

TEST_F(LibraryTest, ClipboardCopyOfAProtectedSceneIsUnprotected)
{
    CLibraryBase* scenes = L(0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 20, kAllPlanes, 0), kOk);
    ASSERT_EQ(scenes->SetProtect(20, true, kAllPlanes, 0), kOk);
    ASSERT_EQ(scenes->CopyToClipboard(20, kAllPlanes, 0), kOk);
    ASSERT_EQ(scenes->PasteFromClipboard(21, kAllPlanes, 0), kOk);
    EXPECT_FALSE(scenes->IsProtected(21));
    EXPECT_TRUE(scenes->HasData(21, true));
}

// ---- output channel variants ----

std::vector<uint8_t> Pattern(uint32_t size)
{
    std::vector<uint8_t> r(172, 0);
    for (uint32_t i = 0; i < size; ++i) r[i] = uint8_t(i + 1);
    return r;
}

TEST_F(LibraryTest, OutputVariantMapsInAllSixDirections)
{
    struct Case {
        uint32_t from, to;
        std::vector<std::array<uint32_t, 2>> copied;  // {target, source}
        std::vector<uint32_t> zero;
    };
    const uint32_t sizes[3] = {172, 124, 164};
    const Case cases[] = {
        {0, 1, {{20, 20}, {28, 32}, {30, 34}, {89, 93}, {90, 138}, {116, 164}}, {29, 55, 87, 106, 117, 123}},
        {0, 2, {{28, 32}, {88, 92}, {96, 100}, {129, 133}, {130, 138}, {157, 165}}, {29, 95, 146, 158, 163}},
        {1, 0, {{27, 27}, {32, 28}, {34, 30}, {92, 88}, {138, 90}, {164, 116}}, {33, 59, 99, 154, 171}},
        {1, 2, {{28, 28}, {88, 88}, {130, 90}, {156, 116}}, {29, 95, 146, 158, 163}},
        {2, 0, {{32, 28}, {92, 88}, {98, 94}, {100, 96}, {133, 129}, {138, 130}, {165, 157}}, {33, 99, 154, 171}},
        {2, 1, {{28, 28}, {88, 88}, {90, 130}, {116, 156}}, {29, 106, 117, 123}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> source = Pattern(sizes[c.from]);
        std::vector<uint8_t> target(172, 0xEE);
        CLibraryBase::ConvertOutputVariant(El(), source.data(), c.from, target.data(), c.to);
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        EXPECT_EQ(0, std::memcmp(target.data(), source.data(), 19));
        EXPECT_EQ(target[19], c.to);
        for (auto [t, s] : c.copied) EXPECT_EQ(target[t], source[s]) << "target byte " << t;
        for (uint32_t z : c.zero) EXPECT_EQ(target[z], 0) << "target byte " << z;
    }
}

TEST_F(LibraryTest, OutputVariantDefaultsComeFromTheCurrentMemory)
{
    std::vector<uint8_t> source = Pattern(124);
    std::vector<uint8_t> target(172, 0xEE);
    CLibraryBase::ConvertOutputVariant(El(), source.data(), 1, target.data(), 0);
    for (uint32_t b : {28u, 29u, 30u, 31u, 94u, 98u, 130u, 137u, 165u}) EXPECT_EQ(target[b], 0) << b;
    EXPECT_EQ(target[100], 0);
    EXPECT_EQ(target[101], 0);
    // 0 -> 2 -> 0 keeps the shared fields and resets the mix-to-stereo and mono fields.
    std::vector<uint8_t> v0 = Pattern(172), v2(172, 0), back(172, 0);
    CLibraryBase::ConvertOutputVariant(El(), v0.data(), 0, v2.data(), 2);
    CLibraryBase::ConvertOutputVariant(El(), v2.data(), 2, back.data(), 0);
    for (uint32_t b = 20; b < 134; ++b)
        if (b != 28 && b != 29 && b != 30 && b != 31 && b != 33 && b != 59 && b != 73 && b != 79 && b != 85 &&
            b != 91 && b != 99)
            EXPECT_EQ(back[b], v0[b]) << b;
    for (uint32_t b = 134; b <= 137; ++b) EXPECT_EQ(back[b], 0) << b;
}

TEST_F(LibraryTest, OutputChannelRecallConvertsTheStoredVariant)
{
    CLibraryBase* outputs = L(4);
    Set(77, 2, 0, 500);  // mix fader, variant 0 field
    ASSERT_EQ(outputs->StoreEntry(0, 2, 30, kAllPlanes, 0), kOk);
    Set(94, 2, 0, 100);
    ASSERT_EQ(outputs->RecallEntry(1, 2, 30, kAllPlanes, false, 0), kOk);
    // Variant 0's byte 40-41 (mix fader) lands at variant 1's bytes 36-37, the matrix fader.
    EXPECT_EQ(V(94, 2, 0), 500);
}

}  // namespace
}  // namespace jn8s::test

// Library operations around the entries: clearing user entries, the header
// fields of stored records, titles by position, undo upkeep and the small
// pieces of state a library keeps for the memory.
#include "memory_fixture.h"

#include <functional>
#include <string>

namespace kx3b::test {
namespace {

constexpr uint32_t M2 = CElement::kAutomatic;

std::string Title(CLibraryBase& l, uint32_t n)
{
    char t[17] = {};
    l.GetTitle(n, t);
    return t;
}

TEST_F(MemoryTest, ClearingUserEntriesKeepsTheReadOnlyOnes)
{
    CLibraryBase& scenes = L(0);
    for (uint32_t n : {3u, 5u, 6u, 9u})
        ASSERT_EQ(scenes.StoreEntry(0, 0, n, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(scenes.SetLastReadOnly(5, kAllPlanes, false), kOk);
    ASSERT_EQ(scenes.ClearUserEntries(), kOk);
    for (uint32_t n : {3u, 5u}) {
        EXPECT_TRUE(scenes.HasData(n, false)) << n;
        EXPECT_TRUE(scenes.HasData(n, true)) << n;
    }
    for (uint32_t n : {6u, 9u}) {
        EXPECT_FALSE(scenes.HasData(n, false)) << n;
        EXPECT_FALSE(scenes.HasData(n, true)) << n;
    }
}

// Clearing an entry: in a library without an order table the read-only
// entries are the presets, up to and including the last one.
TEST_F(MemoryTest, ClearEntryRefusesReadOnlyEntries)
{
    CLibraryBase& eq = L(5);  // presets 0..40, last 199
    ASSERT_EQ(eq.StoreEntry(0, 0, 41, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(eq.StoreEntry(0, 0, 43, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(eq.SetProtect(43, true, kAllPlanes), kOk);
    struct Case {
        CLibraryBase& library;
        uint32_t entry;
        Status status;
        bool dataAfter;
    };
    const Case cases[] = {
        {eq, 0, kReadOnly, true},     {eq, 1, kReadOnly, true},       {eq, 40, kReadOnly, true},
        {eq, 43, kProtected, true},   {eq, 42, kNoData, false},       {eq, 200, kOutOfRange, false},
        {eq, 41, kOk, false},         {L(0), 0, kNotAvailable, true},  // the scene library edits instead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.library.GetNumber() << " " << c.entry);
        EXPECT_EQ(c.library.ClearEntry(c.entry, kAllPlanes), c.status);
        EXPECT_EQ(c.library.HasData(c.entry, true), c.dataAfter);
    }
}

// Output channel library: blocks of 136, 84 and 128 bytes. Entry 5 holds
// block 1 while block 0 is selected; every header write keeps entry 5
// readable, as the checksum covers the block the record holds.
TEST_F(MemoryTest, HeaderWritesKeepARecordOfAnotherBlockReadable)
{
    CLibraryBase& out = L(4);
    ASSERT_EQ(out.GetBlockRecordSize(0), 136u);
    ASSERT_EQ(out.GetBlockRecordSize(1), 84u);
    struct Case {
        const char* what;
        std::function<Status()> write;
        std::function<void()> check;
        bool recalls;  // a layout version the memory does not know is not recalled
    };
    const Case cases[] = {
        {"SetProtect", [&] { return out.SetProtect(5, true, kAllPlanes); },
         [&] { EXPECT_TRUE(out.IsProtected(5)); }, true},
        {"SetStorageProtect", [&] { return out.SetStorageProtect(5, true); },
         [&] {
             bool on = false;
             ASSERT_EQ(out.GetStorageProtect(5, &on), kOk);
             EXPECT_TRUE(on);
         }, true},
        {"SetStorageVersion", [&] { return out.SetStorageVersion(5, 0x1234); },
         [&] {
             uint32_t v = 0;
             ASSERT_EQ(out.GetStorageVersion(5, &v), kOk);
             EXPECT_EQ(v, 0x1234u);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        out.SetProtect(5, false, kAllPlanes);
        ASSERT_EQ(out.StoreEntry(1, 0, 5, kAllPlanes, 0, true), kOk);
        ASSERT_EQ(out.StoreEntry(0, 0, 6, kAllPlanes, 0, true), kOk);
        ASSERT_EQ(out.GetSelectedBlock(), 0u);
        ASSERT_EQ(c.write(), kOk);
        c.check();
        EXPECT_TRUE(out.HasData(5, true));
        if (c.recalls)
            EXPECT_EQ(out.RecallEntry(1, 0, 5, kAllPlanes, false), kOk);
        EXPECT_TRUE(out.HasData(6, true));
    }
}

TEST_F(MemoryTest, HeaderPrimitivesRefusePresetsAndNumbersPastTheLibrary)
{
    CLibraryBase& eq = L(5);  // presets 0..40, last 199
    bool on = true;
    uint32_t v = 0;
    EXPECT_EQ(eq.SetStorageProtect(40, true), kReadOnly);
    EXPECT_EQ(eq.SetStorageVersion(0, 7), kReadOnly);
    ASSERT_EQ(eq.GetStorageProtect(40, &on), kOk);
    EXPECT_FALSE(on);
    EXPECT_TRUE(eq.HasData(40, true));
    EXPECT_EQ(eq.SetStorageProtect(200, true), kOutOfRange);
    EXPECT_EQ(eq.SetStorageVersion(200, 1), kOutOfRange);
    EXPECT_EQ(eq.GetStorageProtect(200, &on), kOutOfRange);
    EXPECT_EQ(eq.GetStorageVersion(200, &v), kOutOfRange);
}

TEST_F(MemoryTest, TitlesByPositionAndTheStoreTitle)
{
    // Position p names entry p - first + 1, in libraries from 0 and from 1.
    ASSERT_EQ(L(0).StoreEntry(0, 0, 10, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(L(0).SetTitleAt(9, "Ninth place     "), kOk);
    EXPECT_EQ(Title(L(0), 10), "Ninth place     ");
    ASSERT_EQ(L(5).StoreEntry(0, 0, 42, kAllPlanes, 0, false), kOk);
    ASSERT_EQ(L(5).SetTitleAt(42, "Forty-two       "), kOk);
    EXPECT_EQ(Title(L(5), 42), "Forty-two       ");
    EXPECT_EQ(L(5).SetTitleAt(40, "Preset          "), kReadOnly);

    // In the scene library the store title shares its slot with scene 1: a
    // stored scene 1 stays readable, an empty one stays empty.
    CLibraryBase& scenes = L(0);
    ASSERT_EQ(scenes.WriteEntryStoreTitle("Empty slot      ", kAllPlanes), kOk);
    EXPECT_FALSE(scenes.HasData(1, true));
    ASSERT_EQ(scenes.StoreEntryWithTitle(0, 0, 1, "Scene one       ", kAllPlanes), kOk);
    ASSERT_EQ(scenes.WriteEntryStoreTitle("Next store      ", kAllPlanes), kOk);
    EXPECT_TRUE(scenes.HasData(1, true));
    EXPECT_EQ(scenes.RecallEntry(0, 0, 1, kAllPlanes, false), kOk);
}

// After a cut the clipboard may take another entry; undoing the cut brings
// back the record that was cut, with or without data.
TEST_F(MemoryTest, UndoingACutBringsBackTheCutRecordAfterAClipboardCopy)
{
    CLibraryBase& scenes = L(0);
    ASSERT_EQ(scenes.StoreEntryWithTitle(0, 0, 10, "Scene ten       ", kAllPlanes), kOk);
    ASSERT_EQ(scenes.StoreEntryWithTitle(0, 0, 20, "Scene twenty    ", kAllPlanes), kOk);
    ASSERT_EQ(scenes.CutEntry(10, false, kAllPlanes), kOk);
    ASSERT_EQ(scenes.CopyToClipboard(19, kAllPlanes), kOk);
    ASSERT_EQ(scenes.UndoEdit(kAllPlanes), kOk);
    EXPECT_EQ(Title(scenes, 10), "Scene ten       ");
    EXPECT_EQ(Title(scenes, 20), "Scene twenty    ");
    EXPECT_TRUE(scenes.HasData(10, true));

    // An empty entry cut, then a copy of a stored one: the entry stays empty.
    ASSERT_EQ(scenes.CutEntry(30, false, kAllPlanes), kOk);
    ASSERT_EQ(scenes.CopyToClipboard(20, kAllPlanes), kOk);
    ASSERT_EQ(scenes.UndoEdit(kAllPlanes), kOk);
    EXPECT_FALSE(scenes.HasData(30, false));
    EXPECT_FALSE(scenes.HasData(30, true));
}

class UndoUpkeepTest : public MemoryTest {
protected:
    int32_t Status302(uint32_t p) { return E(302).GetValue(0, p, M2); }
    // Scene 6 stored twice (store undo of 6) and recalled (recall undo),
    // and the edit undo of a deletion of scene 15 as a loaded memory may
    // hold it (a store over data drops the edit undo, an edit the store undo).
    void MakeAllUndo()
    {
        CLibraryBase& scenes = L(0);
        ASSERT_EQ(scenes.StoreEntry(0, 0, 6, kAllPlanes, 0, false), kOk);
        ASSERT_EQ(scenes.StoreEntry(0, 0, 6, kAllPlanes, 0, false), kOk);
        ASSERT_EQ(scenes.RecallEntry(0, 0, 6, kAllPlanes, false), kOk);
        ASSERT_EQ(E(302).SetValueCore(0, 11, 2, kAllPlanes, M2), kOk);
        ASSERT_EQ(E(302).SetValueCore(0, 12, 15, kAllPlanes, M2), kOk);
        ASSERT_EQ(scenes.GetUndoAvailable(), 3u);
    }
};

TEST_F(UndoUpkeepTest, LoadingAnEntryDropsTheUndoThatWouldOverwriteIt)
{
    CLibraryBase& scenes = L(0);
    std::vector<uint8_t> record(scenes.GetEntrySize());
    struct Case {
        uint32_t entry;
        bool refresh;
        uint32_t undoLeft;
        int32_t editLeft;
    };
    // Store undo goes only for the entry it saved; recall and edit undo always.
    const Case cases[] = {{6, true, 0, 0}, {7, true, 1, 0}, {6, false, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << (c.refresh ? " refresh" : ""));
        MakeAllUndo();
        ASSERT_EQ(scenes.GetEntryDataAsStored(6, record.data(), uint32_t(record.size())), kOk);
        ASSERT_EQ(scenes.SetEntryData(c.entry, record.data(), uint32_t(record.size()), kAllPlanes, false, c.refresh),
                  kOk);
        EXPECT_EQ(scenes.GetUndoAvailable(), c.undoLeft);
        EXPECT_EQ(Status302(11), c.editLeft);
    }
}

TEST_F(UndoUpkeepTest, DropsForOneEntryLeaveOthers)
{
    CLibraryBase& scenes = L(0);
    MakeAllUndo();
    scenes.DropStoreUndoFor(7);
    scenes.DropEditUndoFor(14);
    EXPECT_EQ(scenes.GetUndoAvailable() & 1, 1u);
    EXPECT_EQ(Status302(11), 2);
    scenes.DropStoreUndoFor(6);
    scenes.DropEditUndoFor(15);
    EXPECT_EQ(scenes.GetUndoAvailable() & 1, 0u);
    EXPECT_EQ(Status302(11), 0);
    EXPECT_EQ(Status302(12), 0);
    EXPECT_EQ(scenes.UndoEdit(kAllPlanes), kNotAvailable);
}

// With the alternate switch on the drops write once more on the primary
// set only, and leave the primary-only flag as they found it.
TEST_F(UndoUpkeepTest, DropsUnderTheAlternateSwitchRestoreThePrimaryOnlyFlag)
{
    CLibraryBase& scenes = L(0);
    MakeAllUndo();
    ASSERT_EQ(E(287).WriteRawValue(0, 42, 1, CElement::kPrimary), kOk);
    for (bool primaryOnly : {false, true}) {
        SCOPED_TRACE(primaryOnly);
        E(0).SetPrimaryOnly(primaryOnly);
        scenes.DropRecallUndo();
        EXPECT_EQ(E(0).IsPrimaryOnly(), primaryOnly);
        scenes.DropEditUndo();
        EXPECT_EQ(E(0).IsPrimaryOnly(), primaryOnly);
    }
    E(0).SetPrimaryOnly(false);
    EXPECT_EQ(Status302(4) & 2, 0);
    EXPECT_EQ(Status302(6), 0);
    EXPECT_EQ(Status302(11), 0);
}

TEST_F(MemoryTest, SaveRecallUndoKeepsTheCurrentMemoryOrUndoesTheRecall)
{
    CLibraryBase& scenes = L(0);
    E(39).SetValueCore(0, 0, 200, kAllPlanes, M2);
    ASSERT_EQ(scenes.StoreEntry(0, 0, 6, kAllPlanes, 0, false), kOk);
    E(39).SetValueCore(0, 0, 300, kAllPlanes, M2);
    ASSERT_EQ(scenes.RecallEntry(0, 0, 6, kAllPlanes, false), kOk);
    ASSERT_EQ(E(39).GetValue(0, 0, M2), 200);
    ASSERT_EQ(scenes.SaveRecallUndo(0, 0, true, kAllPlanes), kOk);  // the undo
    EXPECT_EQ(E(39).GetValue(0, 0, M2), 300);

    E(39).SetValueCore(0, 0, 555, kAllPlanes, M2);
    E(302).SetValueCore(0, 6, 77, kAllPlanes, M2);
    ASSERT_EQ(scenes.SaveRecallUndo(0, 0, false, kAllPlanes), kOk);
    EXPECT_EQ(E(302).GetValue(0, 6, M2), 6);
    std::vector<uint8_t> kept(scenes.GetEntrySize()), now(scenes.GetEntrySize());
    ASSERT_EQ(scenes.GetUndoBuffer(2, kept.data(), uint32_t(kept.size())), kOk);
    ASSERT_EQ(scenes.GetCurrentImage(0, 0, now.data(), uint32_t(now.size())), kOk);
    EXPECT_EQ(kept, now);
    EXPECT_EQ(L(3).SaveRecallUndo(0, 0, false, kAllPlanes), kNotAvailable);
}

TEST_F(MemoryTest, TheRawReadOnlyBoundaryIsStoredUnchecked)
{
    CLibraryBase& scenes = L(0);
    ASSERT_EQ(scenes.StoreEntry(0, 0, 12, kAllPlanes, 0, false), kOk);
    EXPECT_EQ(scenes.SetLastReadOnly(501, kAllPlanes, false), kOutOfRange);
    ASSERT_EQ(scenes.SetLastReadOnlyRaw(501), kOk);
    EXPECT_EQ(scenes.GetLastReadOnly(), 501u);
    EXPECT_EQ(scenes.DeleteEntry(12, false, kAllPlanes), kOutOfRange);
    EXPECT_EQ(L(3).SetLastReadOnlyRaw(5), kNotAvailable);
}

TEST_F(MemoryTest, PlaneFilterSceneExtraAndLibraryFlag)
{
    // The memory starts with planes 3, 5, 6 and 9 filtered.
    EXPECT_EQ(L(0).GetPlaneFilter(), 616u);
    EXPECT_EQ(L(2).SetPlaneFilter(0x28), ~0x28u);
    EXPECT_EQ(M().StorePlaneMask(), ~0x28u);
    EXPECT_EQ(L(0).GetPlaneFilter(), 0x28u);

    struct Case {
        uint32_t library;
        uint32_t index;
        uint16_t kept;
    };
    // Only the scene library has the table; it holds 108 values.
    const Case cases[] = {{0, 0, 7}, {0, 107, 7}, {0, 108, 0}, {3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.library << " " << c.index);
        L(c.library).SetSceneExtra(c.index, 7);
        EXPECT_EQ(L(c.library).GetSceneExtra(c.index), c.kept);
    }
    EXPECT_EQ(L(0).GetSceneExtra(1), 0);

    L(4).SetLibraryFlagByte(true);
    EXPECT_TRUE(M().LibraryFlag());
    L(4).SetLibraryFlagByte(false);
    EXPECT_FALSE(M().LibraryFlag());
}

} // namespace
} // namespace kx3b::test

// The user's files in a library list's folder, kept through refreshes,
// crowded folders, crafted and undeletable files, imports and the locking
// decorator; the built-in lists.
#include <gtest/gtest.h>

#include "library_list_fixture.h"

using namespace liblist_test;

namespace {

TEST_F(LibraryListTest, RefreshKeepsTheUsersFiles)
{
    setEq(0, 40);
    {
        LibraryListForNimbus list;
        ASSERT_EQ(init(list), 0u);
        ASSERT_EQ(store(list, "0", 0, "A"), 0u);
        ASSERT_EQ(store(list, "1", 0, "B"), 0u);
    }
    const std::string a = entry(0), b = entry(1);
    writeBytes(folder / "garbage.pst", {'x', 'y', 'z'});
    writeBytes(folder / "unlisted.pst", {'u'});
    fs::create_directories(folder.parent_path() / "outside");
    writeBytes(folder.parent_path() / "outside" / "x.pst", {'o'});
    fs::remove(folder / b);
    setEntry(2, "garbage.pst");
    setEntry(3, "../outside/x.pst");
    setEntry(4, "/etc/passwd");

    LibraryListForNimbus list;
    ASSERT_EQ(init(list), 0u);
    EXPECT_EQ(entry(0), a);
    EXPECT_EQ(entry(1), "");  // its file is gone
    EXPECT_EQ(list.skippedEntries(), 2u);
    ListItemHandle handle;
    ASSERT_EQ(list.findItem(&handle, "2"), 0u);  // unreadable: listed, invalid
    EXPECT_FALSE(list.isItemValid(handle));
    EXPECT_EQ(list.findItem(&handle, "3"), kLibFailed);
    EXPECT_TRUE(list.hasUnusedFiles());
    EXPECT_EQ(list.unusedFiles(), std::vector<std::string>{"unlisted.pst"});
    ASSERT_EQ(list.refresh(true), 0u);
    ASSERT_EQ(list.refresh(false), 0u);
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{a, "garbage.pst", "unlisted.pst"}));
    EXPECT_TRUE(fs::exists(folder.parent_path() / "outside" / "x.pst"));
    fs::remove_all(folder.parent_path() / "outside");

    // Removing an entry deletes its own file and blanks its number only.
    ASSERT_EQ(list.findItem(&handle, "0"), 0u);
    ASSERT_EQ(list.remove(handle), 0u);
    EXPECT_EQ(entry(0), "");
    EXPECT_EQ(entry(2), "garbage.pst");
    EXPECT_FALSE(fs::exists(folder / a));
    EXPECT_EQ(list.getItemHandle(handle.index).index, -1);  // a freed slot

    // Files no entry names go only when asked for, one or all.
    writeBytes(folder / "second.pst", {'s'});
    ASSERT_EQ(list.refresh(true), 0u);
    ASSERT_EQ(list.unusedFiles(), (std::vector<std::string>{"second.pst", "unlisted.pst"}));
    EXPECT_EQ(list.removeFirstUnusedFile(), 0u);
    EXPECT_EQ(list.unusedFiles().size(), 1u);
    EXPECT_EQ(list.removeUnusedFiles(), 0u);
    EXPECT_FALSE(list.hasUnusedFiles());
    EXPECT_FALSE(fs::exists(folder / "unlisted.pst"));
    EXPECT_FALSE(fs::exists(folder / "second.pst"));
    EXPECT_TRUE(fs::exists(folder / "garbage.pst"));
}

// A folder crowded past the list's listing limit (its capacity and 100)
// lists only part of its files: the entries whose files it cut off are
// still the user's and stay, and they do not count as unused. An entry that
// names a link is left out, never followed, and kept.
TEST_F(LibraryListTest, ACrowdedFolderBlanksNoEntry)
{
    setEq(0, 40);
    LibraryListForNimbus list;
    ASSERT_EQ(init(list), 0u);
    for (const char* number : {"0", "1", "2", "3", "4"})
        ASSERT_EQ(store(list, number, 0, "A"), 0u);
    std::vector<std::string> stored;
    for (uint32_t n = 0; n < 5; ++n)
        stored.push_back(entry(n));
    for (int i = 0; i < 1000; ++i)
        writeBytes(folder / ("extra-" + std::to_string(i) + ".pst"), {'x'});
    fs::create_directories(folder.parent_path() / "outside");
    writeBytes(folder.parent_path() / "outside" / "x.pst", {'o'});
    fs::create_symlink(folder.parent_path() / "outside" / "x.pst", folder / "link.pst");
    setEntry(5, "link.pst");

    // At start-up, and at a refresh of a list already started.
    for (bool refresh : {false, true}) {
        LibraryListForNimbus again;
        ASSERT_EQ(init(again), 0u);
        if (refresh)
            ASSERT_EQ(again.refresh(true), 0u);
        for (uint32_t n = 0; n < 5; ++n) {
            EXPECT_EQ(entry(n), stored[n]) << n;
            ListItemHandle handle;
            ASSERT_EQ(again.findItem(&handle, std::to_string(n).c_str()), 0u) << n;
            EXPECT_TRUE(again.isItemValid(handle)) << n;
        }
        EXPECT_EQ(entry(5), "link.pst");
        ListItemHandle link;
        EXPECT_EQ(again.findItem(&link, "5"), kLibFailed);
        EXPECT_EQ(again.skippedEntries(), 1u);
        for (const std::string& unused : again.unusedFiles())
            EXPECT_EQ(std::find(stored.begin(), stored.end(), unused), stored.end()) << unused;
    }
    EXPECT_TRUE(fs::is_symlink(folder / "link.pst"));
    fs::remove_all(folder.parent_path() / "outside");
}

// Another task reaches the list through its locking decorator only: every
// operation it needs goes through, and the list's actions reach the
// decorator's observer naming the decorator.
TEST_F(LibraryListTest, TheExclusiveListServesTheRealList)
{
    struct Lists : ILibraryListObserver {
        uint32_t onLibraryListAction(ILibraryList* list, const ListItemHandle&, uint32_t code, uint32_t,
                                     const void*) override
        {
            lists.push_back(list);
            codes.push_back(code);
            return 0;
        }
        std::vector<ILibraryList*> lists;
        std::vector<uint32_t> codes;
    } seen;
    setEq(0, 40);
    LibraryListForNimbus list;
    RecursiveMutex mutex;
    ExclusiveLibraryList exclusive(&list, &mutex);
    exclusive.setObserver(&seen);
    ASSERT_EQ(init(list, &exclusive), 0u);
    const PlaceholderMap map = eqMap(0);
    ASSERT_EQ(exclusive.store("3", "InputChannel", 0, "Three", 0, &map, "", "", 0, 0, 0, 0), 0u);
    EXPECT_EQ(seen.codes, (std::vector<uint32_t>{kLibraryStoreBegins, kLibraryStoreEnded}));
    EXPECT_EQ(seen.lists, (std::vector<ILibraryList*>{&exclusive, &exclusive}));
    ListItemHandle handle;
    ASSERT_EQ(exclusive.findItem(&handle, "3"), 0u);
    char number[8] = {};
    ASSERT_EQ(exclusive.getItemNumber(handle, number, sizeof number), 0u);
    EXPECT_STREQ(number, "3");
    EXPECT_TRUE(exclusive.isItemValid(handle));
    EXPECT_FALSE(exclusive.isItemReadOnly(handle));
    EXPECT_EQ(exclusive.getCurrentItemTitle(), "Three");
    EXPECT_EQ(exclusive.getDirectoryPath(), folder.string());
    EXPECT_EQ(exclusive.refresh(), 0u);
    ASSERT_EQ(exclusive.findItem(&handle, "3"), 0u);
    const std::string file = entry(3);
    ASSERT_EQ(exclusive.remove(handle), 0u);
    EXPECT_EQ(entry(3), "");
    EXPECT_FALSE(fs::exists(folder / file));
    EXPECT_EQ(seen.lists.back(), &exclusive);
}

// An entry whose file cannot be deleted (here a folder of the user's under
// the entry's name) is not removed: it keeps its number and its file, and the
// user is told.
TEST_F(LibraryListTest, AnEntryWhoseFileCannotBeDeletedStaysListed)
{
    fs::create_directories(folder / "kept.pst");
    writeBytes(folder / "kept.pst" / "inside.txt", {'k'});
    setEntry(2, "kept.pst");
    LibraryListForNimbus list;
    ASSERT_EQ(init(list), 0u);
    ListItemHandle handle;
    ASSERT_EQ(list.findItem(&handle, "2"), 0u);
    EXPECT_EQ(list.remove(handle), kLibReadWrite);
    EXPECT_EQ(entry(2), "kept.pst");
    EXPECT_TRUE(fs::exists(folder / "kept.pst" / "inside.txt"));
    ListItemHandle again;
    ASSERT_EQ(list.findItem(&again, "2"), 0u);
    EXPECT_TRUE(isSameItem(handle, again));
    EXPECT_EQ(list.getStoredItemCount(), 1u);
}

TEST_F(LibraryListTest, CraftedPresetFilesAreRefusedAndKept)
{
    setEq(0, 40);
    LibraryListForNimbus list;
    ASSERT_EQ(init(list), 0u);
    ASSERT_EQ(store(list, "0", 0, "A"), 0u);
    const std::string good = entry(0);
    const auto bytes = bytesOf(folder / good);
    ASSERT_GT(bytes.size(), 200u);

    // An output-EQ entry in the input-EQ folder: another library's values.
    std::vector<char> otherKind;
    {
        LibraryItemImplForNimbus item(&factory);
        ASSERT_EQ(item.initialize(1, &console, nullptr, folder.string()), 0u);
        PlaceholderMap map = eqMap(2);
        ASSERT_EQ(item.store("0", "Mix", "other.pst", "Mix EQ", map, "", "", 0), 0u);
        otherKind = bytesOf(folder / "other.pst");
        fs::remove(folder / "other.pst");
    }
    // The information block follows the 72-byte top block: its stored
    // length beyond the file, and its compressed data spoilt.
    std::vector<char> longBlock = bytes;
    longBlock[72 + 28] = 0x7F;
    std::vector<char> damaged = bytes;
    for (size_t i = 72 + 36 + 12; i < 72 + 36 + 20; ++i)
        damaged[i] ^= 0x5A;
    std::vector<char> foreign = bytes;
    std::memcpy(foreign.data() + 36, "Other", 6);  // the product name
    std::vector<char> scene = bytes;
    std::memcpy(scene.data() + 12, "Scene\0", 6);
    std::vector<char> oversize(size_t(kMaxPresetFileSize) + 1, '\0');
    std::memcpy(oversize.data(), bytes.data(), bytes.size());
    const std::vector<char> truncated(bytes.begin(), bytes.begin() + long(bytes.size() / 2));

    const struct {
        const char* what;
        std::vector<char> file;
        uint32_t code;
    } cases[] = {
        {"block beyond the file", longBlock, kLibReadWrite},
        {"damaged block", damaged, kLibReadWrite},
        {"foreign product", foreign, kLibWrongFile},
        {"scene container", scene, kLibWrongFile},
        {"another library", otherKind, kLibWrongFile},
        {"oversize", oversize, kLibReadWrite},
        {"truncated", truncated, kLibReadWrite},
    };
    for (const auto& c : cases) {
        writeBytes(folder / good, c.file);
        LibraryListForNimbus again;
        ASSERT_EQ(init(again), 0u) << c.what;
        ListItemHandle handle;
        ASSERT_EQ(again.findItem(&handle, "0"), 0u) << c.what;
        EXPECT_FALSE(again.isItemValid(handle)) << c.what;
        setEq(5, 0);
        const PlaceholderMap onto5 = eqMap(5);
        const uint32_t r = again.recall(handle, "InputChannel", 0, 0, &onto5, "", 0, 0, nullptr, nullptr);
        EXPECT_TRUE(r & 0x80000000u) << c.what << std::hex << " 0x" << r;
        if (c.code == kLibWrongFile)
            EXPECT_EQ(r, c.code) << c.what;
        EXPECT_EQ(getInt(console[0], "InputChannel/HPF/Frequency", {5, 0, 0}), 800) << c.what;
        EXPECT_EQ(bytesOf(folder / good), c.file) << c.what;
        EXPECT_EQ(entry(0), good) << c.what;
    }

    // Moving an entry to another file drops the old one only once the new
    // one was read.
    writeBytes(folder / good, bytes);
    writeBytes(folder / "bad.pst", {'x'});
    fs::copy_file(folder / good, folder / "copy.pst");
    LibraryItemImplForNimbus item(&factory);
    ASSERT_EQ(item.initialize(0, &console, nullptr, folder.string()), 0u);
    ASSERT_EQ(item.attachFile("0", good), 0u);
    EXPECT_TRUE(item.attachFile("0", "bad.pst") & 0x80000000u);
    EXPECT_TRUE(fs::exists(folder / good));
    ASSERT_EQ(item.attachFile("0", good), 0u);
    ASSERT_EQ(item.attachFile("0", "copy.pst"), 0u);
    EXPECT_FALSE(fs::exists(folder / good));
    EXPECT_TRUE(fs::exists(folder / "bad.pst"));
}

TEST_F(LibraryListTest, ImportCopiesAndMovesBetweenLists)
{
    setEq(0, 40);
    const fs::path other = folder / "other";
    LibraryListForNimbus list;
    ASSERT_EQ(init(list), 0u);
    ASSERT_EQ(store(list, "1", 0, "A"), 0u);
    ASSERT_EQ(list.importItem(&list, "1", "2", false), 0u);
    EXPECT_NE(entry(2), "");
    EXPECT_NE(entry(2), entry(1));
    EXPECT_TRUE(fs::exists(folder / entry(2)));
    ListItemHandle handle;
    ASSERT_EQ(list.findItem(&handle, "2"), 0u);
    EXPECT_TRUE(list.isItemValid(handle));
    const std::string first = entry(1);
    ASSERT_EQ(list.importItem(&list, "1", "4", true), 0u);
    EXPECT_EQ(entry(1), "");
    EXPECT_FALSE(fs::exists(folder / first));
    EXPECT_TRUE(fs::exists(folder / entry(4)));
    EXPECT_EQ(list.importItem(&list, "1", "5", false), kLibFailed);  // no such source
}

TEST_F(LibraryListTest, BuiltInListsListTheFactoryPresetsOnce)
{
    LibraryListForNimbus list;
    ASSERT_EQ(list.initialize(89, &console, nullptr, &factory, std::string(), 199, nullptr), 0u);
    const uint32_t count = list.getStoredItemCount();
    ASSERT_EQ(count, 38u);
    ASSERT_EQ(list.refresh(true), 0u);
    EXPECT_EQ(list.getStoredItemCount(), count);
    ListItemHandle handle;
    ASSERT_EQ(list.findItem(&handle, "0"), 0u);
    EXPECT_STREQ(handle.fileName, "ROM");
    EXPECT_TRUE(list.isItemValid(handle));
    EXPECT_EQ(list.store("0", "InputChannel", 0, "x", 0, nullptr, "", "", 0, 0, 0, 0), kLibFailed);
}

} // namespace

// A library list read anew takes its entries' files as read on a few
// workers: every entry comes out as an item reading its own file would make
// it, a damaged file is refused with the same answer, and a file changed
// after its read ahead is read again.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "library_list_fixture.h"

using namespace liblist_test;

namespace {

struct Seen {
    uint32_t answer = 0;
    std::string title;
    std::vector<uint8_t> hash;
    bool operator==(const Seen&) const = default;
};

Seen seenOf(LibraryItemImplForNimbus& item, uint32_t answer)
{
    Seen seen{answer, "", {}};
    OVariant value;
    const uint32_t zeros[2] = {};
    if (item.getInfo("Info/Title", zeros, 2, &value) == 0 && value.getString())
        seen.title = value.getString();
    const DataHash& hash = item.getHash();
    seen.hash.assign(hash.bytes(), hash.bytes() + hash.length());
    return seen;
}

class LibraryReadAheadTest : public LibraryListTest {
protected:
    Seen readAlone(const std::string& name)
    {
        LibraryItemImplForNimbus item(&factory);
        EXPECT_EQ(item.initialize(0, &console, nullptr, folder.string()), 0u);
        const uint32_t r = item.attachFile("0", name);
        return seenOf(item, r);
    }
};

TEST_F(LibraryReadAheadTest, AListReadAnewEqualsItsEntriesReadOneByOne)
{
    {
        LibraryListForNimbus list;
        ASSERT_EQ(init(list), 0u);
        for (uint32_t n = 0; n < 4; ++n) {
            setEq(0, int32_t(40 * n));
            ASSERT_EQ(store(list, std::to_string(n).c_str(), 0, ("T" + std::to_string(n)).c_str()), 0u);
        }
    }
    const auto bytes = bytesOf(folder / entry(0));
    std::vector<char> damaged = bytes;
    for (size_t i = 72 + 36 + 12; i < 72 + 36 + 20; ++i)
        damaged[i] ^= 0x5A;
    writeBytes(folder / "damaged.pst", damaged);
    writeBytes(folder / "cut.pst", {bytes.begin(), bytes.begin() + long(bytes.size() / 2)});
    setEntry(4, "damaged.pst");
    setEntry(5, "cut.pst");
    std::vector<std::string> names;
    for (uint32_t n = 0; n < 6; ++n)
        names.push_back(entry(n));
    const std::vector<std::string> files = filesInFolder();

    LibraryListForNimbus list;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 0)
            ASSERT_EQ(init(list), 0u);
        else
            ASSERT_EQ(list.refresh(true), 0u);
        for (uint32_t n = 0; n < 6; ++n) {
            SCOPED_TRACE(names[n]);
            const Seen alone = readAlone(names[n]);
            EXPECT_EQ(alone.answer == 0, n < 4);
            ListItemHandle handle;
            ASSERT_EQ(list.findItem(&handle, std::to_string(n).c_str()), 0u);
            EXPECT_EQ(list.isItemValid(handle), alone.answer == 0);
            OVariant title;
            const uint32_t zeros[2] = {};
            uint32_t result = 0;
            if (alone.answer == 0) {
                ASSERT_EQ(list.getItemInfo(handle, "Info/Title", zeros, 2, &title, &result), 0u);
                EXPECT_EQ(std::string(title.getString()), alone.title);
            }
        }
    }
    EXPECT_EQ(filesInFolder(), files);
}

TEST_F(LibraryReadAheadTest, ReadAheadServesOnlyTheFileAsRead)
{
    std::string a, b;
    {
        LibraryListForNimbus list;
        ASSERT_EQ(init(list), 0u);
        setEq(0, 40);
        ASSERT_EQ(store(list, "0", 0, "A"), 0u);
        setEq(0, 90);
        ASSERT_EQ(store(list, "1", 0, "B"), 0u);
        a = entry(0);
        b = entry(1);
    }
    const Seen seenA = readAlone(a), seenB = readAlone(b);
    ASSERT_EQ(seenA.answer, 0u);
    ASSERT_NE(seenA.hash, seenB.hash);

    // Taken as read: b's read offered under a's name shows.
    LibraryItemImplForNimbus item(&factory);
    ASSERT_EQ(item.initialize(0, &console, nullptr, folder.string()), 0u);
    auto ahead = LibraryItemImplForNimbus::readPresetAhead(folder.string(), b);
    ASSERT_NE(ahead, nullptr);
    ahead->fileName = a;
    struct stat st;
    ASSERT_EQ(::lstat((folder / a).c_str(), &st), 0);
    const uint64_t stampA[7] = {uint64_t(st.st_dev),         uint64_t(st.st_ino),          uint64_t(st.st_size),
                                uint64_t(st.st_mtim.tv_sec), uint64_t(st.st_mtim.tv_nsec), uint64_t(st.st_ctim.tv_sec),
                                uint64_t(st.st_ctim.tv_nsec)};
    std::memcpy(ahead->stamp, stampA, sizeof stampA);
    ASSERT_EQ(item.attachFile("0", a, std::move(ahead)), 0u);
    EXPECT_EQ(seenOf(item, 0), seenB);

    // Read ahead, then replaced: the file as it stands is read.
    ahead = LibraryItemImplForNimbus::readPresetAhead(folder.string(), a);
    ASSERT_NE(ahead, nullptr);
    fs::copy_file(folder / b, folder / "a.new");
    fs::rename(folder / "a.new", folder / a);
    LibraryItemImplForNimbus fresh(&factory);
    ASSERT_EQ(fresh.initialize(0, &console, nullptr, folder.string()), 0u);
    ASSERT_EQ(fresh.attachFile("0", a, std::move(ahead)), 0u);
    EXPECT_EQ(seenOf(fresh, 0), seenB);

    // Damaged files are never read ahead; links neither.
    writeBytes(folder / "x.pst", {'x'});
    EXPECT_EQ(LibraryItemImplForNimbus::readPresetAhead(folder.string(), "x.pst"), nullptr);
    fs::create_symlink(folder / b, folder / "link.pst");
    EXPECT_EQ(LibraryItemImplForNimbus::readPresetAhead(folder.string(), "link.pst"), nullptr);
    EXPECT_EQ(LibraryItemImplForNimbus::readPresetAhead(folder.string(), "../" + b), nullptr);
}

} // namespace

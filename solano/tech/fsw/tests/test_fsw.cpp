// File layer on a temporary folder.
#include "fsw.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Fsw : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/fsw-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string at(const std::string& name) const { return root + "/" + name; }
    void write(const std::string& name, const std::string& content) const
    {
        std::ofstream(at(name), std::ios::binary) << content;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(at(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string root;
};

}  // namespace

TEST(FswErrors, SystemErrorsMapToTheLayersResults)
{
    struct Case {
        int error;
        uint32_t result;
    } cases[] = {
        {0, FSW_OK},
        {ENOENT, FSW_E_NOTFOUND},
        {ENOTDIR, FSW_E_NOTFOUND},
        {EEXIST, FSW_E_EXISTS},
        {EBADF, FSW_E_HANDLE},
        {EINVAL, FSW_E_NAME},
        {EACCES, FSW_E_ACCESS},
        {EPERM, FSW_E_ACCESS},
        {EROFS, FSW_E_ACCESS},
        {EBUSY, FSW_E_BUSY},
        {ETXTBSY, FSW_E_BUSY},
        {ENAMETOOLONG, FSW_E_NAMETOOLONG},
        {EMFILE, FSW_E_TOOMANYFILES},
        {ENFILE, FSW_E_TOOMANYFILES},
        {ENOSPC, FSW_E_DISKFULL},
        {ENOMEM, FSW_E_NOMEMORY},
        {ENOTEMPTY, FSW_E_OTHER},
        {EXDEV, FSW_E_OTHER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fsw_mapError(c.error), c.result) << c.error;
}

TEST_F(Fsw, OpenModes)
{
    write("data", "abcdef");
    int32_t h = 7;
    // Read access always opens an existing file, and never empties it.
    ASSERT_EQ(fsw_open(&h, at("data").c_str(), FSW_MODE_READ | FSW_MODE_ALWAYSNEW), FSW_OK);
    EXPECT_EQ(fsw_close(&h), FSW_OK);
    EXPECT_EQ(h, FSW_INVALID_HANDLE);
    EXPECT_EQ(read("data"), "abcdef");
    EXPECT_EQ(fsw_open(&h, at("missing").c_str(), FSW_MODE_READ | FSW_MODE_ALWAYSNEW), FSW_E_NOTFOUND);
    EXPECT_EQ(h, FSW_INVALID_HANDLE);
    EXPECT_FALSE(fs::exists(at("missing")));

    EXPECT_EQ(fsw_open(&h, at("missing").c_str(), FSW_MODE_WRITE | FSW_MODE_EXISTING), FSW_E_NOTFOUND);
    ASSERT_EQ(fsw_open(&h, at("data").c_str(), FSW_MODE_WRITE | FSW_MODE_OPEN), FSW_OK);
    fsw_close(&h);
    EXPECT_EQ(read("data"), "abcdef");
    // The strongest creation bit wins.
    ASSERT_EQ(fsw_open(&h, at("data").c_str(), FSW_MODE_WRITE | FSW_MODE_EXISTING | FSW_MODE_ALWAYSNEW), FSW_OK);
    fsw_close(&h);
    EXPECT_EQ(read("data"), "");
    ASSERT_EQ(fsw_open(&h, at("new").c_str(), FSW_MODE_WRITE | FSW_MODE_OPEN), FSW_OK);
    fsw_close(&h);
    EXPECT_TRUE(fs::exists(at("new")));

    EXPECT_EQ(fsw_open(&h, at("data").c_str(), 0), FSW_E_ARGUMENT);
    EXPECT_EQ(fsw_open(&h, root.c_str(), FSW_MODE_READ), FSW_E_ACCESS);  // a folder is no file
    EXPECT_EQ(fsw_open(&h, (root + "/\xC0\x80").c_str(), FSW_MODE_READ), FSW_E_NAME);
    EXPECT_EQ(fsw_open(&h, at(std::string(300, 'n')).c_str(), FSW_MODE_READ), FSW_E_NAMETOOLONG);
    EXPECT_EQ(fsw_open(&h, at("nodir/x").c_str(), FSW_MODE_WRITE | FSW_MODE_OPEN), FSW_E_NOTFOUND);
    EXPECT_EQ(fsw_close(&h), FSW_E_ARGUMENT);
}

// Only a regular file opens. A named pipe or a device answers at once with
// an error for every mode (opened blocking, a pipe with no writer would hold
// the caller, and every other open with it); a file that does open reads
// and writes blocking as usual.
TEST_F(Fsw, OnlyRegularFilesOpenAndNoOpenWaits)
{
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    const struct {
        const char* path;
        uint32_t mode;
    } cases[] = {
        {"pipe", FSW_MODE_READ | FSW_MODE_EXISTING},
        {"pipe", FSW_MODE_READ | FSW_MODE_WRITE | FSW_MODE_OPEN},
        {"pipe", FSW_MODE_WRITE | FSW_MODE_ALWAYSNEW},
        {"/dev/null", FSW_MODE_READ | FSW_MODE_EXISTING},
    };
    for (const auto& c : cases) {
        const std::string path = c.path[0] == '/' ? std::string(c.path) : at(c.path);
        int32_t h = 7;
        EXPECT_NE(fsw_open(&h, path.c_str(), c.mode), FSW_OK) << c.path << " " << c.mode;
        EXPECT_EQ(h, FSW_INVALID_HANDLE) << c.path << " " << c.mode;
    }
    // Nothing was left registered: a file opens for writing beside them.
    write("data", "abc");
    int32_t h = FSW_INVALID_HANDLE;
    ASSERT_EQ(fsw_open(&h, at("data").c_str(), FSW_MODE_READ | FSW_MODE_WRITE | FSW_MODE_OPEN), FSW_OK);
    EXPECT_EQ(::fcntl(h, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(fsw_close(&h), FSW_OK);
}

TEST_F(Fsw, ReadWriteSeekTell)
{
    int32_t h = FSW_INVALID_HANDLE;
    ASSERT_EQ(fsw_open(&h, at("f").c_str(), FSW_MODE_READ | FSW_MODE_WRITE | FSW_MODE_ALWAYSNEW), FSW_OK);
    uint32_t count = 0;
    ASSERT_EQ(fsw_write("0123456789", &count, 10, &h), FSW_OK);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(fsw_seek(-1, FSW_SEEK_END, &h), FSW_OK);
    char c[4] = {};
    EXPECT_EQ(fsw_read(c, &count, 4, &h), FSW_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(c[0], '9');
    EXPECT_EQ(fsw_read(c, &count, 4, &h), 1u);  // end of file
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(fsw_read(c, &count, 0, &h), FSW_OK);
    uint32_t pos = 0;
    EXPECT_EQ(fsw_seek(3, FSW_SEEK_BEGIN, &h), FSW_OK);
    EXPECT_EQ(fsw_seek(2, FSW_SEEK_CURRENT, &h), FSW_OK);
    EXPECT_EQ(fsw_tell(&pos, &h), FSW_OK);
    EXPECT_EQ(pos, 5u);
    EXPECT_EQ(fsw_seek(0, 3, &h), FSW_E_ARGUMENT);
    EXPECT_EQ(fsw_close(&h), FSW_OK);
    EXPECT_EQ(fsw_read(c, &count, 4, &h), FSW_E_ARGUMENT);  // closed

    uint32_t size = 0;
    EXPECT_EQ(fsw_getSize(&size, at("f").c_str()), FSW_OK);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(fsw_getSize(&size, at("none").c_str()), FSW_E_NOTFOUND);
}

TEST_F(Fsw, SharingRuleBetweenTasks)
{
    write("show", "keep me");
    write("other", "x");
    int32_t writer = FSW_INVALID_HANDLE, second = FSW_INVALID_HANDLE;
    ASSERT_EQ(fsw_open(&writer, at("show").c_str(), FSW_MODE_WRITE | FSW_MODE_OPEN), FSW_OK);
    // A second opener is refused without emptying the file the first one holds.
    EXPECT_EQ(fsw_open(&second, at("show").c_str(), FSW_MODE_WRITE | FSW_MODE_ALWAYSNEW), FSW_E_BUSY);
    EXPECT_EQ(fsw_open(&second, at("show").c_str(), FSW_MODE_READ), FSW_E_BUSY);
    EXPECT_EQ(read("show"), "keep me");
    EXPECT_EQ(fsw_rename(at("other").c_str(), at("show").c_str()), FSW_E_BUSY);
    EXPECT_EQ(fsw_remove(at("show").c_str()), FSW_E_BUSY);
    EXPECT_EQ(fsw_copy(at("other").c_str(), at("show").c_str()), FSW_E_BUSY);
    EXPECT_EQ(read("show"), "keep me");
    ASSERT_EQ(fsw_close(&writer), FSW_OK);

    // Readers share; a writer waits until they are gone.
    int32_t r1 = FSW_INVALID_HANDLE, r2 = FSW_INVALID_HANDLE;
    ASSERT_EQ(fsw_open(&r1, at("show").c_str(), FSW_MODE_READ), FSW_OK);
    ASSERT_EQ(fsw_open(&r2, at("show").c_str(), FSW_MODE_READ), FSW_OK);
    EXPECT_EQ(fsw_open(&second, at("show").c_str(), FSW_MODE_WRITE | FSW_MODE_OPEN), FSW_E_BUSY);
    fsw_close(&r1);
    fsw_close(&r2);
    EXPECT_EQ(fsw_rename(at("other").c_str(), at("show").c_str()), FSW_OK);
    EXPECT_EQ(read("show"), "x");
}

TEST_F(Fsw, CopyReplacesOnlyWhenComplete)
{
    write("src", "new content");
    write("dst", "old content");
    EXPECT_EQ(fsw_copy(at("src").c_str(), at("dst").c_str()), FSW_OK);
    EXPECT_EQ(read("dst"), "new content");
    EXPECT_EQ(fsw_copy(at("absent").c_str(), at("dst").c_str()), FSW_E_NOTFOUND);
    EXPECT_EQ(read("dst"), "new content");
    fs::create_directory(at("dir"));
    EXPECT_EQ(fsw_copy(at("src").c_str(), at("dir").c_str()), FSW_E_ACCESS);
    size_t entries = 0;
    for (auto& e : fs::directory_iterator(root)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 3u);  // no temporary left behind
}

TEST_F(Fsw, MakeAndRemoveFolders)
{
    fs::create_directory(at("a"));
    EXPECT_EQ(fsw_makeDir(at("a/b/c").c_str()), FSW_OK);
    EXPECT_TRUE(fs::is_directory(at("a/b/c")));
    EXPECT_EQ(fsw_makeDir(at("a/b/c").c_str()), 2u);
    EXPECT_EQ(fsw_makeDir((root + "\\a\\b\\d").c_str()), FSW_OK);  // either separator
    EXPECT_TRUE(fs::is_directory(at("a/b/d")));
    EXPECT_EQ(fsw_makeDir(at(std::string(270, 'x')).c_str()), FSW_E_NAME);
    write("file", "");
    EXPECT_EQ(fsw_makeDir(at("file/sub").c_str()), FSW_E_NAME);

    write("a/b/c/f.txt", "1");
    EXPECT_EQ(fsw_removeDir(at("a").c_str(), 0), FSW_E_OTHER);  // not empty
    EXPECT_EQ(fsw_removeDir(at("a").c_str(), 1), FSW_OK);
    EXPECT_FALSE(fs::exists(at("a")));
    EXPECT_EQ(fsw_removeDir(at("a").c_str(), 1), FSW_E_NOTFOUND);
}

TEST_F(Fsw, RecursiveRemovalNeverFollowsLinks)
{
    fs::create_directories(at("outside/keep"));
    write("outside/keep/precious", "data");
    fs::create_directories(at("work/sub"));
    fs::create_directory_symlink(at("outside"), at("work/sub/link"));
    EXPECT_EQ(fsw_removeDir(at("work").c_str(), 1), FSW_OK);
    EXPECT_FALSE(fs::exists(at("work")));
    EXPECT_EQ(read("outside/keep/precious"), "data");
    // A link named as the folder itself is not followed either, however the
    // name ends.
    fs::create_directory_symlink(at("outside"), at("alias"));
    for (const char* spelling : {"alias", "alias/", "alias//", "alias/.", "alias/./", "alias\\"}) {
        EXPECT_NE(fsw_removeDir(at(spelling).c_str(), 1), FSW_OK) << spelling;
        EXPECT_EQ(read("outside/keep/precious"), "data") << spelling;
    }
    EXPECT_TRUE(fs::is_symlink(at("alias")));
    // A real folder named with a trailing separator is still removed.
    fs::create_directories(at("plain/sub"));
    EXPECT_EQ(fsw_removeDir(at("plain/").c_str(), 1), FSW_OK);
    EXPECT_FALSE(fs::exists(at("plain")));
}

TEST_F(Fsw, DirectoryListing)
{
    write("one", "");
    write("two.txt", "");
    FSW_DIR* d = nullptr;
    EXPECT_EQ(fsw_openDir(&d, at("none").c_str()), FSW_E_NOTFOUND);
    ASSERT_EQ(fsw_openDir(&d, root.c_str()), FSW_OK);
    std::set<std::string> names;
    for (;;) {
        uint32_t size = 0;
        if (fsw_getDirEntrySize(d, &size) != FSW_OK)
            break;
        std::string name(size, '\0');
        ASSERT_EQ(fsw_readDir(d, name.data(), int32_t(size)), FSW_OK);
        name.resize(size - 1);
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "one", "two.txt"}));
    char buf[4];
    EXPECT_EQ(fsw_readDir(d, buf, sizeof buf), FSW_E_NOTFOUND);
    EXPECT_EQ(fsw_readDir(d, buf, 0), FSW_E_ARGUMENT);
    EXPECT_EQ(fsw_closeDir(d), FSW_OK);
    EXPECT_EQ(fsw_closeDir(nullptr), FSW_E_HANDLE);

    // A short buffer gets the name cut and terminated.
    ASSERT_EQ(fsw_openDir(&d, at("").c_str()), FSW_OK);
    char tiny[3];
    EXPECT_EQ(fsw_readDir(d, tiny, sizeof tiny), FSW_OK);
    EXPECT_LE(std::string(tiny).size(), 2u);
    fsw_closeDir(d);

    uint32_t search = 0;
    char name[64];
    ASSERT_EQ(fsw_findFirst(&search, name, sizeof name, at("*.txt").c_str()), FSW_OK);
    EXPECT_STREQ(name, "two.txt");
    EXPECT_EQ(fsw_findNext(search, name, sizeof name), FSW_E_NOTFOUND);
    EXPECT_EQ(fsw_findClose(&search), FSW_OK);
    EXPECT_EQ(search, 0u);
    EXPECT_EQ(fsw_findFirst(&search, name, sizeof name, at("*.xml").c_str()), FSW_E_NOTFOUND);
}

TEST_F(Fsw, NamesThatAreNotUtf8AreReportedNotPassedOn)
{
    write("bad\xFFname", "");
    FSW_DIR* d = nullptr;
    ASSERT_EQ(fsw_openDir(&d, root.c_str()), FSW_OK);
    int others = 0, good = 0;
    char name[64];
    for (int i = 0; i < 10; ++i) {
        const uint32_t r = fsw_readDir(d, name, sizeof name);
        if (r == FSW_E_NOTFOUND)
            break;
        if (r == FSW_E_OTHER) {
            ++others;
            EXPECT_STREQ(name, "");
        } else {
            ++good;
        }
    }
    EXPECT_EQ(others, 1);
    EXPECT_EQ(good, 2);  // "." and ".."
    fsw_closeDir(d);
    // The folder cannot be emptied through names it cannot give.
    EXPECT_EQ(fsw_removeDir(root.c_str(), 1), FSW_E_NAME);
}

TEST_F(Fsw, AttributesAndTouch)
{
    EXPECT_EQ(fsw_touch(at("t").c_str()), FSW_OK);
    write("t", "abc");
    EXPECT_EQ(fsw_touch(at("t").c_str()), FSW_OK);
    EXPECT_EQ(read("t"), "abc");  // an existing file keeps its contents
    uint32_t flags = 0;
    EXPECT_EQ(fsw_getAttributes(&flags, at("t").c_str()), FSW_OK);
    EXPECT_EQ(flags, FSW_ATTR_NORMAL);
    EXPECT_EQ(fsw_setAttributes(FSW_ATTR_READONLY | FSW_ATTR_HIDDEN, at("t").c_str()), FSW_OK);
    EXPECT_EQ(fsw_getAttributes(&flags, at("t").c_str()), FSW_OK);
    EXPECT_EQ(flags, FSW_ATTR_READONLY);
    EXPECT_EQ(fsw_setAttributes(FSW_ATTR_NORMAL, at("t").c_str()), FSW_OK);
    EXPECT_EQ(fsw_getAttributes(&flags, at("t").c_str()), FSW_OK);
    EXPECT_EQ(flags, FSW_ATTR_NORMAL);
    EXPECT_EQ(fsw_getAttributes(&flags, root.c_str()), FSW_OK);
    EXPECT_EQ(flags, FSW_ATTR_DIRECTORY);
    EXPECT_EQ(fsw_getAttributes(&flags, at("none").c_str()), FSW_E_NOTFOUND);
    EXPECT_EQ(fsw_remove(at("t").c_str()), FSW_OK);
    EXPECT_EQ(fsw_remove(at("t").c_str()), FSW_E_NOTFOUND);
    EXPECT_EQ(fsw_format("C:"), FSW_E_OTHER);
}

TEST_F(Fsw, TimesAndConversions)
{
    write("t", "x");
    FSW_DATETIME written{};
    EXPECT_EQ(fsw_getFileTime(nullptr, nullptr, nullptr, at("t").c_str()), FSW_E_ARGUMENT);
    ASSERT_EQ(fsw_getFileTime(nullptr, nullptr, &written, at("t").c_str()), FSW_OK);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    EXPECT_EQ(written.year, utc.tm_year + 1900);
    EXPECT_EQ(written.month, utc.tm_mon + 1);
    EXPECT_EQ(fsw_getFileTime(&written, nullptr, nullptr, at("none").c_str()), FSW_E_NOTFOUND);

    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    FSW_DATETIME local{}, back{};
    const FSW_DATETIME summer{2020, 7, 1, 12, 0, 30};
    EXPECT_EQ(fsw_utcToLocal(&local, &summer), 0u);
    EXPECT_EQ(local.hour, 14);
    EXPECT_EQ(local.second, 30);
    EXPECT_EQ(fsw_localToUtc(&back, &local), 0u);
    EXPECT_EQ(back.hour, 12);
    EXPECT_EQ(back.day, 1);
    const FSW_DATETIME impossible{2021, 2, 30, 0, 0, 0};
    EXPECT_EQ(fsw_utcToLocal(&local, &impossible), 0x80000000u);
    EXPECT_EQ(local.year, 2000);
    EXPECT_EQ(local.month, 1);
    EXPECT_EQ(local.day, 1);
    EXPECT_EQ(fsw_localToUtc(&back, &impossible), 0x80000000u);
    EXPECT_EQ(back.year, 2000);
    if (oldTz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    tzset();
}

TEST(FswPaths, ConvertPath)
{
    wchar_t* wide = nullptr;
    ASSERT_EQ(fsw_convertPath(&wide, "a/\xC3\xA9/\xF0\x9F\x8E\xB5"), FSW_OK);
    EXPECT_EQ(std::wstring(wide), std::wstring(L"a/\u00E9/\U0001F3B5"));
    fsw_freePath(wide);
    const char* bad[] = {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"};
    for (const char* b : bad)
        EXPECT_EQ(fsw_convertPath(&wide, b), FSW_E_NAME) << b;
    EXPECT_EQ(fsw_convertPath(&wide, nullptr), FSW_E_ARGUMENT);
}

// Binary field functions, the path checks and the file accessor's states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BinaryField.h"
#include "FileAccessor.h"
#include "TestSupport.h"

using namespace FILECACHE;
using namespace fctest;

TEST(Fields, TextAndByteFields)
{
    uint8_t field[16];
    std::memset(field, 0xEE, sizeof field);
    ASSERT_EQ(setTextField(field, 16, "Scene"), kOk);
    EXPECT_EQ(std::memcmp(field, "Scene\0\0\0\0\0\0\0\0\0\0\0", 16), 0);
    ASSERT_EQ(setTextField(field, 16, "twenty characters!!!"), kOk);
    EXPECT_EQ(std::memcmp(field, "twenty character", 16), 0);
    EXPECT_EQ(setTextField(field, 0, "x"), kFailed);
    EXPECT_EQ(setBytesField(field, 4, "abcde", 5), kFailed);

    char target[4];
    ASSERT_EQ(copyTextBounded(target, 4, "abcdef", 6), kOk);
    EXPECT_STREQ(target, "abc");

    uint8_t be[4];
    setBinaryValue(be, 4, 0x5203010A, true);
    EXPECT_EQ(std::memcmp(be, "\x52\x03\x01\x0A", 4), 0);
    EXPECT_EQ(getBinaryValue(be, 4, true), 0x5203010Au);
    EXPECT_EQ(getBinaryValue(be, 2, true), 0x5203u);
    EXPECT_EQ(getBinaryValue(be, 3, true), 0u);

    uint8_t x[3] = {'a', 'b', 'c'};
    xorBytes(x, 3, 0x5A);
    EXPECT_EQ(std::memcmp(x, "\x3B\x38\x39", 3), 0);
}

TEST(Fields, PaddingAndDateClamp)
{
    const uint64_t sizes[] = {0, 1, 2, 3, 4, 5, 0xFFFFFFFF};
    const uint32_t pads[] = {0, 3, 2, 1, 0, 3, 1};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        EXPECT_EQ(paddingTo4(sizes[i]), pads[i]) << sizes[i];
        EXPECT_EQ(roundUpTo4(sizes[i]) % 4, 0u);
    }
    const struct {
        FSW_DATETIME in;
        FSW_DATETIME out;
    } cases[] = {
        {{2024, 5, 6, 7, 8, 61}, {2024, 5, 6, 7, 8, 61}},
        {{2024, 5, 6, 7, 8, 62}, {2024, 5, 6, 7, 8, 0}},
        {{1999, 13, 0, 24, 60, 0}, {2000, 1, 1, 0, 0, 0}},
        {{3001, 12, 31, 23, 59, 59}, {2000, 12, 31, 23, 59, 59}},
    };
    for (const auto& c : cases) {
        FSW_DATETIME t{};
        ASSERT_EQ(clampDateTime(&t, &c.in), kOk);
        auto fields = [](const FSW_DATETIME& d) {
            return std::vector<int>{d.year, d.month, d.day, d.hour, d.minute, d.second};
        };
        EXPECT_EQ(fields(t), fields(c.out)) << c.in.year << "-" << int(c.in.second);
    }
}

TEST(Fields, PathJoinAndNameChecks)
{
    EXPECT_EQ(joinPath("", "a"), "a");
    EXPECT_EQ(joinPath(nullptr, nullptr), "");
    EXPECT_EQ(joinPath("dir", "a/b"), "dir/a/b");
    // A bare name stands for one entry directly inside a folder.
    const struct {
        const char* name;
        bool valid;
        bool safe;
        bool bare;
    } cases[] = {
        {"a.txt", true, true, true},
        {"sub/./a.txt", true, true, false},
        {"a..b", true, true, true},
        {".", true, true, false},
        {"..", true, false, false},
        {"../x", true, false, false},
        {"a/../../x", true, false, false},
        {"/etc/passwd", true, false, false},
        {"a\\..\\b", true, false, false},
        {"a\\b", true, false, false},
        {"C:/x", false, false, false},
        {"what?", false, false, false},
        {"tab\there", false, false, false},
        {"", false, false, false},
        {"caf\xC3\xA9", true, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidFileName(c.name), c.valid) << c.name;
        EXPECT_EQ(isSafeRelativePath(c.name), c.safe) << c.name;
        EXPECT_EQ(isBareFileName(c.name), c.bare) << c.name;
    }
    EXPECT_FALSE(isValidFileName(nullptr));
}

TEST(Fields, LinksBelowTheDestinationAreNotFollowed)
{
    TempDir dir;
    TempDir outside;
    std::filesystem::create_directory(dir / "real");
    std::filesystem::create_directory_symlink(outside.path(), dir / "link");
    EXPECT_TRUE(staysInside(dir.path().c_str(), "real/file"));
    EXPECT_TRUE(staysInside(dir.path().c_str(), "new/deeper/file"));
    EXPECT_FALSE(staysInside(dir.path().c_str(), "link/file"));
    EXPECT_FALSE(staysInside(dir.path().c_str(), "link"));
    EXPECT_FALSE(staysInside(dir.path().c_str(), "../x"));
}

// Removal by a name inside a folder of a root: only the entry itself, never
// through a link, never outside the root.
TEST(Fields, RemovalStaysInsideItsFolder)
{
    TempDir root;
    TempDir outside;
    writeAll(outside / "keep", text("keep"));
    std::filesystem::create_directories(root / "items/sub");
    writeAll(root / "items/sub/inner", text("inner"));
    writeAll(root / "items/a", text("a"));
    writeAll(root / "other", text("other"));
    std::filesystem::create_directory_symlink(outside.path(), root / "items/link");
    std::filesystem::create_directory_symlink(outside.path(), root / "linked");
    const std::string items = root / "items";
    const struct {
        const char* folder;
        const char* name;
        bool recursive;
        Result result;
    } cases[] = {
        {"items", "../other", false, kBadArgument},
        {"items", "link/keep", false, kBadArgument},
        {"linked", "keep", false, kBadArgument},
        {"items/../..", "keep", false, kBadArgument},
        {"items", "sub", false, kIoError},
        {"items", "missing", false, kNotFound},
        {"items", "link", false, kOk},  // the link itself goes, not what it names
        {"items", "a", false, kOk},
        {"items", "sub", true, kOk},
    };
    for (const auto& c : cases)
        EXPECT_EQ(removeEntryInside(root.path().c_str(), (root / c.folder).c_str(), c.name, c.recursive), c.result)
            << c.folder << "/" << c.name;
    EXPECT_EQ(readAll(outside / "keep"), text("keep"));
    EXPECT_EQ(readAll(root / "other"), text("other"));
    EXPECT_TRUE(std::filesystem::is_empty(items));
    EXPECT_TRUE(isFolderInside(root.path().c_str(), root.path().c_str()));
    EXPECT_FALSE(isFolderInside(root.path().c_str(), outside.path().c_str()));
    EXPECT_FALSE(isFolderInside((root / "item").c_str(), items.c_str()));
}

TEST(Fields, AccessorStates)
{
    TempDir dir;
    writeAll(dir / "f", text("abc"));
    FileAccessor file;
    EXPECT_EQ(file.read(nullptr, 0, nullptr), kCorrupt);
    EXPECT_EQ(file.open((dir / "f").c_str(), 4), kBadHandle);
    ASSERT_EQ(file.open((dir / "f").c_str(), FileAccessor::kReadOnly), kOk);
    EXPECT_EQ(file.open((dir / "f").c_str(), FileAccessor::kReadOnly), kCorrupt);
    EXPECT_TRUE(file.isOpen());
    char buffer[8];
    uint32_t got = 0;
    EXPECT_EQ(file.read(buffer, 8, &got), kOk);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(file.read(buffer, 8, &got), 1u);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(file.seek(3, 0), kBadHandle);
    EXPECT_EQ(file.close(), kOk);
    EXPECT_EQ(file.close(), kCorrupt);
    EXPECT_EQ(file.tell(), 0u);
}

TEST(Fields, ReplacingFileTouchesTheTargetOnlyOnCommit)
{
    TempDir dir;
    const std::string target = dir / "t";
    writeAll(target, text("old"));
    {
        ReplacingFile out;
        ASSERT_EQ(out.open(target.c_str()), kOk);
        uint32_t put = 0;
        out.accessor().write("new!", 4, &put);
    }
    EXPECT_EQ(readAll(target), text("old"));
    EXPECT_EQ(dir.names().size(), 1u);
    ReplacingFile out;
    ASSERT_EQ(out.open(target.c_str()), kOk);
    uint32_t put = 0;
    out.accessor().write("new!", 4, &put);
    ASSERT_EQ(out.commit(), kOk);
    EXPECT_EQ(readAll(target), text("new!"));

    setAttributes(target.c_str(), true, false, false);
    ReplacingFile refused;
    EXPECT_EQ(refused.open(target.c_str()), kIoError);
}

namespace {

// The number of a process that has ended.
pid_t endedProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

bool isShow(const std::string& target) { return target == "show" || target == "link"; }

} // namespace

// A temporary file is locked while it is in use; one a process that ended
// left behind goes, when its name is of the kind asked for, it is a plain
// file and nothing holds it.
TEST(Fields, AbandonedTemporaryFilesGoAndOnlyThey)
{
    TempDir dir;
    const std::string ended = std::to_string(endedProcess());
    const std::string self = std::to_string(getpid());
    writeAll(dir / "elsewhere", text("keep"));
    struct Case {
        std::string name;
        bool goes;
    };
    const Case cases[] = {
        {"show.part-" + ended + "-0", true},
        {"show.part-" + ended + "-1", false},  // still locked
        {"show.part-" + self + "-0", false},   // its process runs
        {"other.part-" + ended + "-0", false}, // not asked for
        {"link.part-" + ended + "-0", false},  // a link
        {"show.part-" + ended, false},
        {"show.part-" + ended + "-0x", false},
        {"show.part--0", false},
    };
    for (const Case& c : cases)
        if (c.name.rfind("link", 0) == 0)
            std::filesystem::create_symlink(dir / "elsewhere", dir / c.name);
        else
            writeAll(dir / c.name, text("part"));
    const int held = open((dir / cases[1].name).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

    ReplacingFile inUse;
    ASSERT_EQ(inUse.open((dir / "show").c_str()), kOk);
    const int probe = open(inUse.temporaryPath().c_str(), O_RDONLY);
    ASSERT_GE(probe, 0);
    EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0) << "a file in use is locked";
    close(probe);

    EXPECT_EQ(removeAbandonedParts(dir.path().c_str(), isShow), 1u);
    const std::vector<std::string> names = dir.names();
    for (const Case& c : cases)
        EXPECT_EQ(std::find(names.begin(), names.end(), c.name) == names.end(), c.goes) << c.name;
    EXPECT_EQ(readAll(dir / "elsewhere"), text("keep"));
    EXPECT_TRUE(std::filesystem::exists(inUse.temporaryPath()));
    close(held);
    ASSERT_EQ(inUse.commit(), kOk);
    EXPECT_EQ(readAll(dir / "show"), std::vector<uint8_t>());
}

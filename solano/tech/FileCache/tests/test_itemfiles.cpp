// Item file functions: digests, listings and removal of item files, names of
// vanished files, fields with the roots of another, channel roots.
#include <gtest/gtest.h>

#include <cstring>

#include "FieldImpl.h"
#include "ItemFiles.h"
#include "TestSupport.h"
#include "VDir.h"
#include "olib_OVariant.h"

using namespace FILECACHE;
using namespace MMSFUNC;
using namespace fctest;

namespace {

std::string hex(const uint8_t* d)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        out += digits[d[i] >> 4];
        out += digits[d[i] & 15];
    }
    return out;
}

}  // namespace

TEST(ItemFiles, DigestsOfDataAndFiles)
{
    const struct {
        const char* text;
        const char* md5;
    } vectors[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    TempDir dir;
    for (const auto& v : vectors) {
        uint8_t digest[16];
        ASSERT_EQ(digestOfData(v.text, uint32_t(std::strlen(v.text)), digest, 16), kOk);
        EXPECT_EQ(hex(digest), v.md5);
        writeAll(dir / "f", text(v.text));
        uint8_t fileDigest[20] = {};
        const std::string path = dir / "f";
        ASSERT_EQ(digestOfFile(path.c_str(), uint32_t(path.size()), fileDigest, 20), kOk);
        EXPECT_EQ(hex(fileDigest), v.md5);
    }
    writeAll(dir / "empty", {});
    uint8_t digest[16];
    const std::string empty = dir / "empty";
    ASSERT_EQ(digestOfFile(empty.c_str(), uint32_t(empty.size()), digest, 16), kOk);
    EXPECT_EQ(hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(digestOfData("a", 1, digest, 15), kBadArgument);
    EXPECT_EQ(digestOfFile(empty.c_str(), uint32_t(empty.size()), digest, 15), kBadArgument);
    const std::string longPath(1024, 'x');
    EXPECT_EQ(digestOfFile(longPath.c_str(), 1024, digest, 16), kBadArgument);
    const std::string missing = dir / "missing";
    EXPECT_EQ(digestOfFile(missing.c_str(), uint32_t(missing.size()), digest, 16), 0x80000009u);
    // A folder cannot be read: a failure, never a digest.
    uint8_t untouched[16] = {7};
    EXPECT_TRUE(failed(digestOfFile(dir.path().c_str(), uint32_t(dir.path().size()), untouched, 16)));
    EXPECT_EQ(untouched[0], 7);
}

// A file that opens and then fails to read is an I/O error, and the digest
// of what was read before is never handed out. The process's own memory
// file opens as a regular file and its first page, never mapped, reads as
// an I/O error.
TEST(ItemFiles, AReadFailingAfterTheOpenGivesNoDigest)
{
    const std::string mem = "/proc/self/mem";
    uint8_t digest[16];
    std::memset(digest, 7, sizeof digest);
    EXPECT_EQ(digestOfFile(mem.c_str(), uint32_t(mem.size()), digest, sizeof digest), kIoError);
    for (uint8_t b : digest)
        EXPECT_EQ(b, 7);
}

TEST(ItemFiles, ListingAndRemovingItemFiles)
{
    TempDir dir;
    for (const char* name : {"InitialSceneData.dms", "A.dms", "B.dms", "RecallUndoSceneData.dms", "C.dms"})
        writeAll(dir / name, {});
    VDir cache(false);
    ASSERT_EQ(cache.open(dir.path().c_str(), 20, false), kOk);
    cache.sortItems(true);
    std::vector<std::string> names;
    const std::vector<OVariant> excluded = {OVariant("B.dms", 16)};
    collectItemFiles(names, cache, &excluded, true);
    EXPECT_EQ(names, (std::vector<std::string>{"A.dms", "C.dms"}));
    collectItemFiles(names, cache, nullptr, false);
    EXPECT_EQ(names.size(), 5u);

    collectItemFiles(names, cache, nullptr, true);
    EXPECT_EQ(removeFirstItemFile(names, cache), kOk);
    EXPECT_FALSE(fileExists((dir / "A.dms").c_str()));
    EXPECT_EQ(names, (std::vector<std::string>{"B.dms", "C.dms"}));
    EXPECT_EQ(removeItemFiles(names, cache), kOk);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(cache.getItemCount(), 2u);
    EXPECT_TRUE(fileExists((dir / "InitialSceneData.dms").c_str()));
    EXPECT_EQ(removeFirstItemFile(names, cache), kOk) << "nothing to remove";

    // A name the cache does not hold removes nothing and says so; the other
    // names still go.
    writeAll(dir / "D.dms", {});
    ASSERT_EQ(cache.makeFile("D.dms", false), kOk);
    names = {"D.dms", "gone.dms"};
    EXPECT_TRUE(failed(removeItemFiles(names, cache)));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(fileExists((dir / "D.dms").c_str()));
    names = {"gone.dms", "RecallUndoSceneData.dms"};
    EXPECT_TRUE(failed(removeFirstItemFile(names, cache)));
    EXPECT_EQ(names, (std::vector<std::string>{"RecallUndoSceneData.dms"}));
    EXPECT_TRUE(fileExists((dir / "RecallUndoSceneData.dms").c_str()));
}

TEST(ItemFiles, MissingFileNamesAreClearedWithTheirPartner)
{
    TempDir dir;
    writeAll(dir / "here.dms", {});
    VDir cache(false);
    ASSERT_EQ(cache.open(dir.path().c_str(), 20, false), kOk);
    std::vector<std::string> names = {"here.dms", "gone.dms", ""};
    std::vector<std::string> titles = {"Scene 1", "Scene 2", "Scene 3"};
    ASSERT_EQ(clearMissingFileNames(names, &titles, cache), kOk);
    EXPECT_EQ(names, (std::vector<std::string>{"here.dms", "", ""}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Scene 1", "", "Scene 3"}));
}

TEST(ItemFiles, ChannelRootsOfNameAndAssignKinds)
{
    const struct {
        int kind;
        std::vector<std::string> roots;
    } cases[] = {{8, {"InputChannel", "Mix", "Matrix", "Stereo"}},
                 {9, {"InputChannel", "Mix", "Matrix", "Stereo"}},
                 {10, {"InputChannel"}},
                 {11, {"Mix", "Stereo"}},
                 {12, {"Matrix"}},
                 {7, {}},
                 {13, {}}};
    for (const auto& c : cases) {
        uint32_t count = 99;
        const ChannelRoot* rows = libraryChannelRoots(c.kind, &count);
        ASSERT_EQ(count, c.roots.size()) << c.kind;
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(rows[i].root, c.roots[i]);
            EXPECT_EQ(rows[i].stereo, c.roots[i] == "Stereo" ? 1 : 0);
        }
    }
}

TEST(ItemFiles, FieldWithTheRootsOfAnother)
{
    MMS::Field source{nullptr, nullptr};
    ASSERT_EQ(source.beginDefinition(), 0u);
    for (const char* root : {"Mixing", "Setup"}) {
        ASSERT_EQ(source.defineRoot(root, root, 0, 0, 64), 0u);
        uint32_t id = 0;
        const OVariant lo(-10), hi(10), zero(0);
        ASSERT_EQ(source.defineParameterById(&id, root, nullptr, 0, "Gain", 4, 1, &lo, &hi, &zero, nullptr, nullptr,
                                             nullptr, 0, 1, 0, nullptr, 0),
                  0u);
    }
    ASSERT_EQ(source.endDefinition(true), 0u);

    MMS::Field target{nullptr, nullptr};
    ASSERT_EQ(defineSameRoots(&target, &source), 0u);
    uint32_t count = 0;
    ASSERT_EQ(target.getRootNum(&count), 0u);
    ASSERT_EQ(count, 2u);
    char id[24] = {};
    ASSERT_EQ(target.getRootId(id, 1), 0u);
    EXPECT_STREQ(id, "Setup");
    uint32_t sourceSize = 0, targetSize = 0;
    ASSERT_EQ(source.getElementCount(&sourceSize, "Setup"), 0u);
    ASSERT_EQ(target.getElementCount(&targetSize, "Setup"), 0u);
    EXPECT_EQ(targetSize, 4u);
    EXPECT_EQ(targetSize, sourceSize);
    EXPECT_EQ(defineSameRoots(nullptr, &source), kFailed);
}

// The source's lock is held while a root's layout is copied from it: a lock
// refused fails the definition instead of copying unguarded.
TEST(ItemFiles, FieldWithTheRootsOfAnotherWhoseLockIsRefused)
{
    // Refuses the access lock the copy takes of its own, after the source's
    // root count, root id and root definition were read (each under it).
    struct Lock : MMS::IMutex {
        int calls = 0, held = 0;
        MMS::Result lockRead() override { return ++held, 0; }
        MMS::Result unlockRead() override { return --held, 0; }
        MMS::Result lockWrite() override { return ++held, 0; }
        MMS::Result unlockWrite() override { return --held, 0; }
        MMS::Result lock() override { return ++calls == 4 ? 0x80000007u : (++held, 0u); }
        MMS::Result unlock() override { return --held, 0; }
    } lock;
    MMS::Field source{nullptr, &lock};
    ASSERT_EQ(source.beginDefinition(), 0u);
    ASSERT_EQ(source.defineRoot("Mixing", "Mixing", 0, 0, 64), 0u);
    ASSERT_EQ(source.endDefinition(true), 0u);
    lock.calls = 0;
    MMS::Field target{nullptr, nullptr};
    EXPECT_EQ(defineSameRoots(&target, &source), 0x80000007u);
    EXPECT_EQ(lock.calls, 4);
    EXPECT_EQ(lock.held, 0);
    uint32_t count = 9;
    EXPECT_TRUE(failed(target.getRootNum(&count)) || count == 0) << "no root copied unguarded";
}

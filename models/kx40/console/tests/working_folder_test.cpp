// The working folder is emptied only when it is the console's own "Working"
// folder, and never through a link: what a link points at survives.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "WorkingFolder.h"

namespace fs = std::filesystem;
using Kx40Host::wipeWorkingFolder;

namespace {

void touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

struct Scratch {
    fs::path root = fs::temp_directory_path() / ("kx40-working-" + std::to_string(getpid()));
    Scratch()
    {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~Scratch() { fs::remove_all(root); }
};

} // namespace

TEST(WorkingFolder, EmptiesTheFilesBelowWorkingAndFollowsNoLink)
{
    Scratch s;
    const fs::path working = s.root / "settings" / "Working";
    const fs::path outside = s.root / "elsewhere";
    touch(outside / "keep.txt");
    touch(outside / "inner" / "deep.txt");
    touch(working / "Snapshot" / "0001.dms");
    touch(working / "Backup" / "Mixing.bak");
    touch(working / "Snapshot" / "InitialSceneData.dms");
    touch(working / "top.dat");
    touch(working / ".hidden");
    touch(working / "Mixport.ini");
    touch(working / "Backup" / "old.ini");
    fs::create_directories(working / "Preset");
    fs::create_symlink(outside / "keep.txt", working / "Preset" / "linked-file");
    fs::create_directories(working / "Eventlog");
    fs::create_directory_symlink(outside / "inner", working / "Eventlog" / "linked-folder");

    Kx40Host::WipeOutcome second = wipeWorkingFolder(working / "", true);
    ASSERT_TRUE(second.wiped) << second.refusedBecause;
    EXPECT_TRUE(fs::exists(working / "Snapshot" / "InitialSceneData.dms")) << "a running console keeps using it";
    EXPECT_FALSE(fs::exists(working / "Snapshot" / "0001.dms"));

    Kx40Host::WipeOutcome first = wipeWorkingFolder(working, false);
    ASSERT_TRUE(first.wiped) << first.refusedBecause;
    EXPECT_TRUE(first.notRemoved.empty());
    EXPECT_FALSE(fs::exists(working / "Snapshot" / "InitialSceneData.dms"));
    EXPECT_FALSE(fs::exists(working / "Backup" / "Mixing.bak"));
    EXPECT_FALSE(fs::exists(working / "top.dat"));
    // The links went as links; what they pointed at is untouched.
    EXPECT_FALSE(fs::exists(fs::symlink_status(working / "Preset" / "linked-file")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(working / "Eventlog" / "linked-folder")));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "inner" / "deep.txt"));
    // Folders stay; hidden entries are not the console's.
    EXPECT_TRUE(fs::is_directory(working / "Snapshot"));
    EXPECT_TRUE(fs::exists(working / ".hidden"));
    EXPECT_TRUE(fs::exists(working / "Mixport.ini")) << "the program's settings";
    EXPECT_FALSE(fs::exists(working / "Backup" / "old.ini"));
}

TEST(WorkingFolder, AnythingButTheConsolesOwnFolderIsLeftAlone)
{
    Scratch s;
    const fs::path real = s.root / "data";
    touch(real / "show.KX40ALL");
    fs::create_directories(s.root / "a");
    fs::create_directory_symlink(real, s.root / "a" / "Working");
    touch(s.root / "b" / "Working" / "x.dat");
    const struct {
        fs::path folder;
        const char* why;
    } refused[] = {
        {fs::path(), "not an absolute path"},
        {fs::path("Working"), "not an absolute path"},
        {real, "not the console's Working folder"},
        {s.root / "b" / "Working" / ".." / "Working", "not a plain path"},
        {s.root / "a" / "Working", "not a folder of its own"},
    };
    for (const auto& r : refused) {
        const Kx40Host::WipeOutcome out = wipeWorkingFolder(r.folder, false);
        EXPECT_FALSE(out.wiped) << r.folder;
        EXPECT_EQ(out.refusedBecause, r.why) << r.folder;
    }
    EXPECT_TRUE(fs::exists(real / "show.KX40ALL"));
    EXPECT_TRUE(fs::exists(s.root / "b" / "Working" / "x.dat"));
    // A folder that is not there is not made.
    const Kx40Host::WipeOutcome absent = wipeWorkingFolder(s.root / "c" / "Working", false);
    EXPECT_TRUE(absent.wiped);
    EXPECT_FALSE(fs::exists(s.root / "c"));
}

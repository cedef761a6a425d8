// The working folder is emptied only when it is the console's own "Working"
// folder, and never through a link: what a link points at survives. The
// folder is the process's own area: made new and owner only, and removed
// without following a link or touching what is no longer the area.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "WorkingFolder.h"
#include "plfu_paths.h"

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

namespace {

std::string workingFolder()
{
    char folder[PLFU_PATH_SIZE] = "";
    EXPECT_EQ(plfu_getWorkingFolder(folder, sizeof folder), 0u);
    return folder;
}

std::string settingsFolder()
{
    char folder[PLFU_PATH_SIZE] = "";
    EXPECT_EQ(plfu_getSettingsFolder(folder, sizeof folder), 0u);
    return folder;
}

} // namespace

TEST(WorkingArea, IsANewOwnerOnlyFolderOfThisProcessAndTheSettingsStayTheUsers)
{
    ASSERT_EQ(plfu_openWorkingArea(), 0u);
    std::string area;
    ASSERT_TRUE(plfu_getWorkingArea(&area));
    EXPECT_TRUE(fs::equivalent(fs::path(area).parent_path(), fs::temp_directory_path())) << area;
    for (const fs::path& folder : {fs::path(area), fs::path(area) / "Working"}) {
        struct stat st {};
        ASSERT_EQ(lstat(folder.c_str(), &st), 0) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
        EXPECT_EQ(st.st_uid, geteuid()) << folder;
    }
    EXPECT_EQ(workingFolder(), area + "/Working/");
    // Opened once: a later call keeps the area.
    ASSERT_EQ(plfu_openWorkingArea(), 0u);
    std::string again;
    ASSERT_TRUE(plfu_getWorkingArea(&again));
    EXPECT_EQ(again, area);
    // The program's settings file is the user's, not the area's.
    char ini[PLFU_PATH_SIZE] = "";
    ASSERT_EQ(plfu_getIniPath(ini, sizeof ini, 2), 0u);
    EXPECT_EQ(std::string(ini).rfind(settingsFolder(), 0), 0u) << ini;
    EXPECT_EQ(std::string(ini).find(area), std::string::npos) << ini;
    EXPECT_EQ(plfu_closeWorkingArea(), 0u);
}

TEST(WorkingArea, RemovalStaysInsideTheAreaAndFollowsNoLink)
{
    Scratch s;
    touch(s.root / "outside" / "keep.txt");
    ASSERT_EQ(plfu_openWorkingArea(), 0u);
    std::string area;
    ASSERT_TRUE(plfu_getWorkingArea(&area));
    const fs::path working = fs::path(area) / "Working";
    touch(working / "Snapshot" / "0001.dms");
    touch(working / "Backup" / "CurrentParam" / "Mixing.bak");
    fs::create_symlink(s.root / "outside" / "keep.txt", working / "linked-file");
    fs::create_directory_symlink(s.root / "outside", working / "Backup" / "linked-folder");
    EXPECT_EQ(plfu_closeWorkingArea(), 0u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(area)));
    EXPECT_TRUE(fs::exists(s.root / "outside" / "keep.txt"));
    EXPECT_FALSE(plfu_getWorkingArea(nullptr));
    EXPECT_EQ(workingFolder(), settingsFolder()) << "no area: the console's platform alone";

    // A name that no longer leads to the area that was made is left alone:
    // a link put in its place, and the folder moved away.
    ASSERT_EQ(plfu_openWorkingArea(), 0u);
    std::string second;
    ASSERT_TRUE(plfu_getWorkingArea(&second));
    EXPECT_NE(second, area) << "every area is made new";
    touch(fs::path(second) / "Working" / "x.dat");
    fs::rename(second, s.root / "moved");
    fs::create_directory_symlink(s.root / "outside", second);
    EXPECT_NE(plfu_closeWorkingArea(), 0u);
    EXPECT_TRUE(fs::exists(s.root / "outside" / "keep.txt"));
    EXPECT_TRUE(fs::exists(s.root / "moved" / "Working" / "x.dat"));
    fs::remove(second);
}

// The working folder is emptied only when it is the console's own "Working"
// folder, and never through a link: what a link points at survives. The
// folder is the process's own area: made new and owner only, and removed
// without following a link or touching what is no longer the area.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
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
    std::string where;
    ASSERT_TRUE(plfu_getWorkingAreaLocation(&where));
    EXPECT_TRUE(fs::equivalent(fs::path(where).parent_path(), fs::temp_directory_path())) << where;
    EXPECT_TRUE(fs::equivalent(area, where)) << area;
    for (const fs::path& folder : {fs::path(where), fs::path(where) / "Working"}) {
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
    EXPECT_EQ(std::string(ini).find(where), std::string::npos) << ini;
    EXPECT_EQ(plfu_closeWorkingArea(), 0u);
}

TEST(WorkingArea, RemovalStaysInsideTheAreaAndFollowsNoLink)
{
    Scratch s;
    touch(s.root / "outside" / "keep.txt");
    ASSERT_EQ(plfu_openWorkingArea(), 0u);
    std::string area;
    ASSERT_TRUE(plfu_getWorkingAreaLocation(&area));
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
    ASSERT_TRUE(plfu_getWorkingAreaLocation(&second));
    EXPECT_NE(second, area) << "every area is made new";
    touch(fs::path(second) / "Working" / "x.dat");
    fs::rename(second, s.root / "moved");
    fs::create_directory_symlink(s.root / "outside", second);
    EXPECT_NE(plfu_closeWorkingArea(), 0u);
    EXPECT_TRUE(fs::exists(s.root / "outside" / "keep.txt"));
    EXPECT_TRUE(fs::exists(s.root / "moved" / "Working" / "x.dat"));
    fs::remove(second);
}

// A killed process leaves its area behind; a later start removes such areas
// of this user, proved abandoned by their free lock. An area in use, a link,
// a file and anything not named as an area stay, and nothing is followed.
TEST(WorkingArea, AStartRemovesOnlyThisUsersAbandonedAreas)
{
    Scratch s;
    const fs::path temporary = s.root / "tmp";
    const fs::path outside = s.root / "outside";
    touch(outside / "keep.txt");
    touch(outside / "Working" / "keep.dat");

    const fs::path abandoned = temporary / "mixport-console-a1b2c3";
    touch(abandoned / "Working" / "Snapshot" / "0001.dms");
    fs::create_symlink(outside / "keep.txt", abandoned / "Working" / "linked-file");
    fs::create_directory_symlink(outside, abandoned / "Working" / "linked-folder");
    const fs::path inUse = temporary / "mixport-console-inuse1";
    touch(inUse / "Working" / "x.dat");
    const int lock = open(inUse.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    fs::create_directory_symlink(outside, temporary / "mixport-console-link01");
    touch(temporary / "mixport-console-file01");
    touch(temporary / "other-program" / "x.dat");
    bool othersTested = false;
    if (geteuid() == 0) {
        touch(temporary / "mixport-console-other1" / "Working" / "x.dat");
        othersTested = chown((temporary / "mixport-console-other1").c_str(), 65534, 65534) == 0;
    }

    uint32_t removed = 0;
    EXPECT_EQ(plfu_removeAbandonedAreas(temporary.c_str(), &removed), 0u);
    EXPECT_EQ(removed, 1u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(abandoned)));
    EXPECT_TRUE(fs::exists(inUse / "Working" / "x.dat"));
    EXPECT_TRUE(fs::is_symlink(temporary / "mixport-console-link01"));
    EXPECT_TRUE(fs::exists(temporary / "mixport-console-file01"));
    EXPECT_TRUE(fs::exists(temporary / "other-program" / "x.dat"));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "Working" / "keep.dat"));
    if (othersTested)
        EXPECT_TRUE(fs::exists(temporary / "mixport-console-other1" / "Working" / "x.dat"));

    // Once its process lets go, the area is abandoned too.
    close(lock);
    EXPECT_EQ(plfu_removeAbandonedAreas(temporary.c_str(), &removed), 0u);
    EXPECT_EQ(removed, 1u);
    EXPECT_FALSE(fs::exists(inUse));
}

TEST(WorkingArea, AnOpenAreaIsHeldAgainstOtherStartsAndReachedByItsDescriptor)
{
    ASSERT_EQ(plfu_openWorkingArea(), 0u);
    std::string where;
    ASSERT_TRUE(plfu_getWorkingAreaLocation(&where));
    uint32_t removed = 0;
    EXPECT_EQ(plfu_removeAbandonedAreas(fs::path(where).parent_path().c_str(), &removed), 0u);
    EXPECT_TRUE(fs::is_directory(fs::path(where) / "Working"));

    // The name swapped for a link: the console's path still leads to the area.
    Scratch s;
    touch(s.root / "decoy" / "Working" / "keep.txt");
    const std::string folder = workingFolder();
    fs::rename(where, s.root / "moved");
    fs::create_directory_symlink(s.root / "decoy", where);
    touch(fs::path(folder) / "written.dat");
    EXPECT_TRUE(fs::exists(s.root / "moved" / "Working" / "written.dat"));
    EXPECT_FALSE(fs::exists(s.root / "decoy" / "Working" / "written.dat"));
    EXPECT_NE(plfu_closeWorkingArea(), 0u);
    EXPECT_TRUE(fs::exists(s.root / "decoy" / "Working" / "keep.txt"));
    fs::remove(where);
}

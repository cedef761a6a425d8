// Clearing the working folder's data and the reset-on-start request when a
// folder below the working folder is a link to somewhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "plfu_paths.h"
#include "settings_root.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

struct LinkedWorkingFolder : ::testing::Test {
    void SetUp() override
    {
        root = settingstest::freshSettingsRoot("plfu-reset");
        char folder[PLFU_PATH_SIZE];
        ASSERT_EQ(plfu_getWorkingFolder(folder, sizeof folder), 0u);
        working = folder;
        fs::create_directories(working);
        outside = root / "outside";
        put(outside / "show.dms", "not the working folder's");
        put(outside / "SceneListParam" / "list", "not the working folder's either");
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root, working, outside;
};

} // namespace

// A folder below the working folder that is a link is refused, not cleared
// through; the others are still cleared, and the answer is the failure.
TEST_F(LinkedWorkingFolder, ClearingRefusesAFolderThatIsALink)
{
    struct Case {
        const char* what;
        fs::path link;
    };
    const Case cases[] = {
        {"the scene folder", working / "Snapshot"},
        {"a folder on the way", working / "Backup"},
    };
    for (const Case& c : cases) {
        fs::remove_all(working);
        fs::create_directories(working);
        put(working / "Preset" / "p", "p");
        fs::create_directory_symlink(outside, c.link);
        EXPECT_NE(plfu_clearWorkingData(true, true, false), 0u) << c.what;
        EXPECT_TRUE(fs::exists(outside / "show.dms")) << c.what;
        EXPECT_TRUE(fs::exists(outside / "SceneListParam" / "list")) << c.what;
        EXPECT_FALSE(fs::exists(working / "Preset" / "p")) << c.what;
        EXPECT_NE(plfu_deleteFolderContents(c.link.c_str(), PLFU_PATH_SIZE), 0u) << c.what;
        EXPECT_TRUE(fs::exists(outside / "show.dms")) << c.what;
    }
}

// A reset that could not clear what it was asked to stays requested for the
// next start, and says so.
TEST_F(LinkedWorkingFolder, FailedResetKeepsItsRequest)
{
    fs::create_directory_symlink(outside, working / "Snapshot");
    put(working / "Backup" / "SceneListParam" / "SceneList_2", "list");
    ASSERT_EQ(plfu_requestWorkingReset(true, false, false, false), 0u);
    uint32_t flags = 0;
    EXPECT_NE(plfu_applyWorkingReset(&flags, true, nullptr), 0u);
    EXPECT_EQ(flags, 1u);
    EXPECT_TRUE(fs::exists(working / "Initialized"));
    EXPECT_TRUE(fs::exists(outside / "show.dms"));
    EXPECT_FALSE(fs::exists(working / "Backup" / "SceneListParam" / "SceneList_2"));

    // Once the link is gone the request is carried out and forgotten.
    fs::remove(working / "Snapshot");
    put(working / "Snapshot" / "s.dms", "s");
    EXPECT_EQ(plfu_applyWorkingReset(&flags, true, nullptr), 0u);
    EXPECT_FALSE(fs::exists(working / "Snapshot" / "s.dms"));
    EXPECT_FALSE(fs::exists(working / "Initialized"));
}

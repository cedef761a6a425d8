// Which backup generation a restore takes, over the backup files the
// history backup writes.
#include <gtest/gtest.h>

#include <fstream>

#include "BackupChoice.h"
#include "console_harness.h"

using namespace devctrl_test;

TEST(ConsoleRestore, TheLaterValidGenerationIsTakenAndTheSecondOnEqualStamps)
{
    ConsoleHarness console("backups");
    ASSERT_TRUE(console.boot());
    ASSERT_EQ(console.saveFile(console.showFolder(), "b.KX40ALL"), 0u);  // the history backup writes everything
    ASSERT_TRUE(console.shutdown());
    const fs::path folder = console.workingFolder() / "Backup" / "CurrentParam";
    const fs::path first = folder / "CurrentParam_1", second = folder / "CurrentParam_2";
    ASSERT_TRUE(fs::exists(second));
    fs::copy_file(second, first, fs::copy_options::overwrite_existing);
    const auto now = fs::last_write_time(second);
    const std::string f = first.string(), s = second.string();
    const struct {
        int firstAge, secondAge;  // seconds before now
        bool preferSecond;
        bool damageSecond;
        std::string chosen;
    } cases[] = {
        {0, 0, false, false, s},   {0, 10, false, false, f}, {0, 10, true, false, s},
        {10, 0, false, false, s},  {10, 0, false, true, f},  {0, 10, true, true, f},
    };
    const std::string good = fileBytes(second);
    ASSERT_FALSE(good.empty());
    for (const auto& c : cases) {
        std::ofstream(second, std::ios::binary) << (c.damageSecond ? good.substr(0, good.size() / 2) : good);
        fs::last_write_time(first, now - std::chrono::seconds(c.firstAge));
        fs::last_write_time(second, now - std::chrono::seconds(c.secondAge));
        DeviceControl::forgetBackupReads();
        EXPECT_EQ(DeviceControl::chooseLatestBackupItem(folder.string(), "CurrentParam_%d", c.preferSecond), c.chosen)
            << c.firstAge << " " << c.secondAge << " " << c.preferSecond << " " << c.damageSecond;
    }
    fs::remove(first);
    fs::remove(second);
    DeviceControl::forgetBackupReads();
    EXPECT_EQ(DeviceControl::chooseLatestBackupItem(folder.string(), "CurrentParam_%d", false), "");
}

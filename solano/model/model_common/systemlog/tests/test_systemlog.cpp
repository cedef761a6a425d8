// The system-log queue and the log analyzer over log files in a temporary
// working folder; the graphic EQ gain ranges.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "geq_range.h"
#include "krnl_services.h"
#include "plfu_paths.h"
#include "systemlog.h"
#include "../../tests/settings_root.h"

namespace fs = std::filesystem;

namespace fixtures {

struct Queue : ::testing::Test {
    void SetUp() override { eventBuf_reset(); }
    void TearDown() override { eventBuf_reset(); }
};

} // namespace fixtures
using namespace fixtures;

TEST_F(Queue, RefusesLevelsAndCodesOutOfRange)
{
    struct Case {
        int32_t level;
        uint32_t code;
        uint32_t result;
    };
    const Case cases[] = {{-1, 0, 0x80000003}, {6, 0, 0x80000003}, {0, 80, 0x80000003}, {5, 79, 0}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(eventBuf_putLog(c.level, c.code, "x"), c.result) << c.level << "/" << c.code;
    EXPECT_EQ(eventBuf_getWaitingCount(), 2u);
}

TEST_F(Queue, CleansTheTextAndCutsItTo78Characters)
{
    ASSERT_EQ(eventBuf_putLog(2, 7, "a|b\tc%s", "\x7f"), 0u);
    ASSERT_EQ(eventBuf_putLog(3, 0, "%s", std::string(100, 'z').c_str()), 0u);
    SystemLogEntry e{};
    ASSERT_EQ(eventBuf_takeLog(&e), 0u);
    EXPECT_EQ(e.level, 2);
    EXPECT_EQ(e.code, 7u);
    EXPECT_STREQ(e.text, "a b c ");
    ASSERT_EQ(eventBuf_takeLog(&e), 0u);
    EXPECT_EQ(std::string(e.text), std::string(78, 'z'));
    EXPECT_EQ(eventBuf_takeLog(&e), 0x8000000Cu);
}

// Nothing drains the queue in this program: it must never stop taking
// entries, so the oldest gives way and the latest 99 are kept.
TEST_F(Queue, KeepsTheLatest99EntriesWhenNothingDrainsIt)
{
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(eventBuf_putLog(3, 0, "entry %d", i), 0u) << i;
    EXPECT_EQ(eventBuf_getWaitingCount(), 99u);
    EXPECT_EQ(eventBuf_getDroppedCount(), 51u);
    SystemLogEntry e{};
    ASSERT_EQ(eventBuf_takeLog(&e), 0u);
    EXPECT_STREQ(e.text, "entry 51");
}

TEST(GeqRange, RowsAndTheEndOfTheTable)
{
    struct Case {
        uint32_t index;
        const char* name;
        int32_t minimum, maximum;
    };
    const Case cases[] = {{0, "+15dB_-15dB", -1500, 1500},
                          {1, "+12dB_-12dB", -1200, 1200},
                          {2, "+6dB_-6dB", -600, 600},
                          {3, "0dB_-24dB", -2400, 0}};
    for (const Case& c : cases) {
        EXPECT_STREQ(geqRange_getName(c.index), c.name);
        EXPECT_EQ(geqRange_getMin(c.index), c.minimum);
        EXPECT_EQ(geqRange_getMax(c.index), c.maximum);
    }
    EXPECT_EQ(geqRange_getName(4), nullptr);
    EXPECT_EQ(geqRange_getMin(4), 0);
    EXPECT_EQ(geqRange_getMax(4), 0);
}

namespace fixtures {

// One 128-byte log line.
std::string line(const char* date, const char* time, const char* level, const char* text = "")
{
    std::string l(128, ' ');
    l.replace(0, 5, "TLV01");
    l.replace(6, 10, date);
    l.replace(17, 8, time);
    l.replace(39, 8, level);
    l.replace(48, std::min<size_t>(std::strlen(text), 20), text);
    l.replace(68, 6, "ABCDEF");
    l[127] = '\n';
    return l;
}

struct Analyzer : ::testing::Test {
    void SetUp() override
    {
        root = settingstest::freshSettingsRoot("systemlog");
        ASSERT_EQ(plfu_prepareSystemlogFolders(), 0u);
        char folder[PLFU_PATH_SIZE];
        ASSERT_EQ(plfu_getWorkingFolder(folder, sizeof folder), 0u);
        working = folder;
        log = plfu_getFolderPath("Systemlog");
        dspA = plfu_getSystemlogPath("Systemlog", 0);
        dspB = plfu_getSystemlogPath("Systemlog", 1);
        fs::create_directories(dspA);
        fs::create_directories(dspB);
        LogAnalyzer::reset();
    }
    void TearDown() override
    {
        LogAnalyzer::reset();
        fs::remove_all(root);
    }
    static void write(const fs::path& p, const std::vector<std::string>& lines)
    {
        std::ofstream out(p, std::ios::binary);
        for (const std::string& l : lines)
            out << l;
    }

    fs::path root, working, log, dspA, dspB;
};

} // namespace fixtures
using namespace fixtures;

TEST_F(Analyzer, MergesBySourceAndTimeAndCountsEachLevel)
{
    write(log / "halden_systemlog_tlv_user_a.txt",
          {line("2024/05/06", "10:00:00", "WARNING ", "s0-first"), line("2024/05/06", "10:00:10", "FATAL   ", "s0-tie")});
    // Generation b is newer: it is the one merged.
    write(log / "halden_systemlog_tlv_user_b.txt",
          {line("2024/05/06", "11:00:00", "WARNING ", "s0-b1"), line("2024/05/06", "11:00:10", "CAUTION ", "s0-b2")});
    write(dspB / "halden_systemlog_dsp_user_a.txt",
          {line("2024/05/06", "11:00:10", "SYSINFO ", "s2-tie"), line("2024/05/06", "11:00:20", "SYSINFO ", "s2-last")});
    write(log / "halden_systemlog_tlv_dvlp_a.txt", {line("2024/05/06", "09:00:00", "INTERNAL", "dev")});

    ASSERT_EQ(LogAnalyzer::update(), 0);
    std::ifstream merged(log / "halden_systemlog_user.txt", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(merged)), std::istreambuf_iterator<char>());
    ASSERT_EQ(all.size(), 4 * 128u);
    const char* order[] = {"s0-b1", "s0-b2", "s2-tie", "s2-last"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(all.substr(i * 128 + 48, std::strlen(order[i])), order[i]) << i;

    uint32_t n = 0;
    ASSERT_EQ(LogAnalyzer::getEventNum(0x2, &n), 0u);  // warnings of the surface
    EXPECT_EQ(n, 1u);
    ASSERT_EQ(LogAnalyzer::getEventNum(0x80000 | 0x10, &n), 0u);  // engines' SYSINFO, surface INTERNAL
    EXPECT_EQ(n, 3u);
    uint8_t texts[2 * 128];
    ASSERT_EQ(LogAnalyzer::getEventText(0x80000, 1, 1, texts), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(texts) + 48, 7), "s2-last");
    EXPECT_EQ(LogAnalyzer::getEventText(0x80000, 1, 2, texts), 0x80000004u);

    // Nothing changed: 1, and the counts stay.
    EXPECT_EQ(LogAnalyzer::update(), 1);
    ASSERT_EQ(LogAnalyzer::getEventNum(0x2, &n), 0u);
    EXPECT_EQ(n, 1u);
}

TEST_F(Analyzer, DamagedFilesAreRefusedAndTheOldMergeStays)
{
    uint32_t n = 0;
    EXPECT_EQ(LogAnalyzer::getEventNum(0x1, &n), 0x80000005u);
    write(log / "halden_systemlog_tlv_user_a.txt", {line("2024/05/06", "10:00:00", "WARNING ")});
    ASSERT_EQ(LogAnalyzer::update(), 0);
    const struct {
        const char* what;
        std::string contents;
    } cases[] = {
        {"a partial line", line("2024/05/07", "10:00:00", "WARNING ").substr(0, 100)},
        {"a time out of range", line("2024/13/07", "10:00:00", "WARNING ")},
        {"an unknown level", line("2024/05/07", "10:00:00", "VERBOSE ")},
    };
    for (const auto& c : cases) {
        std::ofstream(log / "halden_systemlog_tlv_user_b.txt", std::ios::binary) << c.contents;
        // Counts of the earlier update stay valid: the top bit is cleared.
        EXPECT_EQ(LogAnalyzer::update(), 0x00000003) << c.what;
        ASSERT_EQ(LogAnalyzer::getEventNum(0x2, &n), 0u) << c.what;
        EXPECT_EQ(n, 1u) << c.what;
    }
}

TEST_F(Analyzer, EraseBacksUpKeepsTenBackupsAndLeavesThePanelLog)
{
    const fs::path backups = working / "SystemlogBackup";
    for (int i = 0; i < 11; ++i)
        fs::create_directories(backups / ("2000010100" + std::string(i < 10 ? "000" : "00") + std::to_string(i)));
    write(log / "halden_systemlog_tlv_user_a.txt", {line("2024/05/06", "10:00:00", "WARNING ")});
    write(log / "halden_systemlog_tlv_panl_a.txt", {line("2024/05/06", "10:00:00", "WARNING ")});
    write(dspA / "halden_systemlog_dsp_dvlp_b.txt", {line("2024/05/06", "10:00:00", "INTERNAL")});
    write(log / "halden_systemlog_user.txt", {line("2024/05/06", "10:00:00", "WARNING ")});
    write(log / "SystemDump_KX40.dmp", {"dump"});

    EXPECT_EQ(LogAnalyzer::deleteLogFiles(), 0u);
    EXPECT_FALSE(fs::exists(log / "halden_systemlog_tlv_user_a.txt"));
    EXPECT_FALSE(fs::exists(dspA / "halden_systemlog_dsp_dvlp_b.txt"));
    EXPECT_FALSE(fs::exists(log / "halden_systemlog_user.txt"));
    EXPECT_TRUE(fs::exists(log / "halden_systemlog_tlv_panl_a.txt"));
    // Dumps go only when their flag file marks them.
    EXPECT_TRUE(fs::exists(log / "SystemDump_KX40.dmp"));

    // 11 old ones and the new one: the two oldest by name went.
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(backups))
        kept.push_back(e.path().filename().string());
    EXPECT_EQ(kept.size(), 10u);
    EXPECT_FALSE(fs::exists(backups / "20000101000000"));
    EXPECT_FALSE(fs::exists(backups / "20000101000001"));
    EXPECT_TRUE(fs::exists(backups / "20000101000002"));
    bool newOne = false;
    for (const std::string& k : kept)
        if (k.rfind("2000", 0) != 0) {
            newOne = true;
            EXPECT_TRUE(fs::exists(backups / k / "halden_systemlog_tlv_user_a.txt"));
            EXPECT_TRUE(fs::exists(backups / k / "dsp_A" / "halden_systemlog_dsp_dvlp_b.txt"));
        }
    EXPECT_TRUE(newOne);

    std::ofstream(log / "SystemDump.flg") << "1";
    EXPECT_EQ(LogAnalyzer::deleteLogFiles(), 0u);
    EXPECT_FALSE(fs::exists(log / "SystemDump_KX40.dmp"));
    EXPECT_FALSE(fs::exists(log / "SystemDump.flg"));
}

TEST_F(Analyzer, CopyTakesTheMergedLogsAndTheNewerPanelLog)
{
    write(log / "halden_systemlog_user.txt", {line("2024/05/06", "10:00:00", "WARNING ")});
    write(log / "halden_systemlog_tlv_panl_b.txt", {line("2024/05/06", "10:00:00", "WARNING ", "panel-b")});
    const fs::path target = root / "copy" / "deeper";
    ASSERT_EQ(LogAnalyzer::copyLogFilesWithPath(target.c_str(), true, false), 0u);
    EXPECT_TRUE(fs::exists(target / "halden_systemlog_user.txt"));
    std::ifstream panel(target / "halden_systemlog_panl.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(panel)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.substr(48, 7), "panel-b");
    EXPECT_EQ(LogAnalyzer::copyLogFilesWithPath((log / "halden_systemlog_user.txt").c_str(), true, false),
              0x8000000Au);
    EXPECT_EQ(LogAnalyzer::copyLogFilesWithPath(nullptr, true, false), 0x80000004u);
}

TEST(LineStamp, TakesTheUnitDateTimeAndTrailer)
{
    const std::string l = line("2024/05/06", "12:34:56", "WARNING ");
    uint8_t stamp[32];
    ASSERT_EQ(systemlog_makeLineStamp(reinterpret_cast<const uint8_t*>(l.data()), stamp), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stamp), 32), "TLV0120240506123456ABCDEF       ");
    EXPECT_EQ(systemlog_makeLineStamp(nullptr, stamp), 0x80000004u);
    uint32_t packed = 0;
    ASSERT_TRUE(systemlog_packedTime(reinterpret_cast<const uint8_t*>(l.data()), &packed));
    EXPECT_EQ(packed, 24u << 25 | 5u << 21 | 6u << 16 | 12u << 11 | 34u << 5 | 28u);
}

// The communication task's small rules: unit names, the program versions
// that synchronise parameters, the root tags, the empty-scene-file filter,
// the notification adjuster and the repository trigger.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ComCtrlTask.h"

using namespace ComControl;

namespace {

TEST(TaskRules, UnitNamesOfEveryKind)
{
    const std::vector<std::pair<uint32_t, const char*>> rows = {
        {0x000, "DSP"},          {0x101, "DSP 1 (or 1A)"}, {0x102, "DSP 1B"},   {0x105, "DSP 2 (or 2A)"},
        {0x106, "DSP 2B"},       {0x109, "DSP 3 (or 3A)"}, {0x10A, "DSP 3B"},   {0x10D, "DSP 4 (or 4A)"},
        {0x10E, "DSP 4B"},       {0x103, "DSP ???"},       {0x203, "HKio M3"},  {0x20D, "HKio S1"},
        {0x218, "HKio S12"},     {0x200, "HKio M0"},       {0x702, "CS2 I/O"},  {0x305, "??? 5"},
    };
    for (const auto& [id, text] : rows) {
        char buffer[32] = {};
        EXPECT_EQ(comctrl_unitName(buffer, sizeof buffer, id), 0u);
        EXPECT_STREQ(buffer, text) << std::hex << id;
    }
    // At most 15 characters and the terminator, whatever the buffer.
    char big[64] = {};
    comctrl_unitName(big, sizeof big, 0x101);
    EXPECT_LE(std::string(big).size(), 15u);
}

TEST(TaskRules, ProgramVersionsThatSynchroniseParameters)
{
    const std::map<std::string, bool> rows = {
        {"V2.50", true},  {"V3.00", true},  {"V2.49", false}, {"V1.99", false}, {"R0.77c", true},
        {"R0.77p", true}, {"R0.78", true},  {"R0.80a", true}, {"R1.00", true},  {"R0.77b", false},
        {"R0.77", false}, {"R0.76z", false}, {"V3", false},   {"R0.00a", false}, {"", false},
        {"X2.50", false}, {"V8.00", false}, {"V2.5", false},  {"V2.50q", false}, {"V2.50ab", false},
    };
    for (const auto& [text, capable] : rows)
        EXPECT_EQ(comctrl_isMmsSyncCapable(text.c_str()), capable) << text;
    EXPECT_FALSE(comctrl_isMmsSyncCapable(nullptr));
}

TEST(TaskRules, RootTagsNameTypeNumberAndRoot)
{
    struct Row {
        uint32_t index;
        char bytes[3];
    };
    const Row rows[] = {
        {0, {0x01, 0x01, 'Y'}},   {18, {0x01, 0x01, 'M'}},           {19, {0x02, 0x01, 'P'}},
        {24, {0x02, 0x01, 'C'}},  {19 + 6 * 11 + 1, {0x02, 12, 'U'}}, {19 + 6 * 12, {0x02, char(0x81), 'P'}},
        {162, {0x02, char(0x8C), 'C'}}, {163, {0x07, 0x01, 'P'}},      {174, {0x07, 0x02, 'C'}},
    };
    for (const Row& r : rows) {
        char name[4] = {};
        ASSERT_TRUE(comctrl_rootTagName(r.index, name));
        EXPECT_EQ(std::string(name, 3), std::string(r.bytes, 3)) << r.index;
    }
    char name[4];
    EXPECT_FALSE(comctrl_rootTagName(175, name));
}

// A folder of three scene files, one of them empty.
class SizeOnly : public FileAccessor {
public:
    uint32_t getSize(uint32_t, const char* path, uint32_t* size) override
    {
        auto it = sizes.find(path);
        if (it == sizes.end())
            return 0x80000007;
        *size = it->second;
        return 0;
    }
    std::map<std::string, uint32_t> sizes{{"empty.dms", 0}, {"EMPTY.DMS", 0}, {"full.dms", 12}, {"empty.Dms", 0},
                                          {"empty.dmsx", 0}, {"noextension", 0}, {"dir/empty.dms", 0}};
};

TEST(TaskRules, EmptySceneFilesAreLeftOut)
{
    SizeOnly folder;
    DirSyncNbsStrategy strategy;
    EXPECT_FALSE(strategy.isIgnored("empty.dms")) << "without a folder nothing is known";
    strategy.setAccessor(&folder);
    const std::map<std::string, bool> rows = {
        {"empty.dms", true},   {"EMPTY.DMS", true},    {"dir/empty.dms", true}, {"full.dms", false},
        {"missing.dms", false}, {"empty.Dms", false},  {"empty.dmsx", false},   {"noextension", false},
        {"", false},
    };
    for (const auto& [name, ignored] : rows)
        EXPECT_EQ(strategy.isIgnored(name.c_str()), ignored) << name;
    EXPECT_FALSE(strategy.isIgnored(nullptr));
}

TEST(TaskRules, NotificationAdjusterOnlyForPurposeOne)
{
    ComCtrlAbstractTask::ComCtrlNotificationAdjuster adjuster;
    adjuster.purpose[0] = 1;
    adjuster.purpose[1] = 2;
    EXPECT_EQ(adjuster.adjust(false, 0, true), 0xA0000000u);
    EXPECT_EQ(adjuster.adjust(false, 0, false), 0x80000000u);
    EXPECT_EQ(adjuster.adjust(false, 1, true), 0x80000000u);
    EXPECT_EQ(adjuster.adjust(false, 2, true), 0x80000000u);
    EXPECT_EQ(adjuster.adjust(false, -1, true), 0x80000000u);
    adjuster.purpose[1] = 1;
    EXPECT_EQ(adjuster.adjust(true, 1, true), 0xA0000000u);
}

class PostRecorder : public ITaskLink {
public:
    uint32_t postEvent(int32_t task, uint32_t bits) override
    {
        posts.emplace_back(task, bits);
        return 0;
    }
    uint32_t request(uint32_t, const char*, const KRNL_REQUEST_PARAMS&) override { return 0; }
    uint32_t command(KRNL_COMMAND*) override { return 0; }
    uint32_t registerCyclic(KRNL_CYCLIC_EVENT*, uint32_t, uint32_t, uint32_t) override { return 0; }
    uint32_t unregisterCyclic(KRNL_CYCLIC_EVENT*) override { return 0; }
    std::vector<std::pair<int32_t, uint32_t>> posts;
};

TEST(TaskRules, RepositoryTriggerWakesTheTaskAndTheClient)
{
    PostRecorder link;
    TcmTrigger trigger(&link, 8);
    trigger.posted(3);
    trigger.finished(8);
    trigger.finished(5);
    const std::vector<std::pair<int32_t, uint32_t>> expected = {{8, 0x10000}, {8, 0x4}, {5, 0x10000}};
    EXPECT_EQ(link.posts, expected);
}

} // namespace

// The history backup over a registry of real parameter memories: when it
// writes, which kinds go to which file, what it acknowledges, and how a
// failed write or export reaches the device-control task.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "MBDF.h"
#include "MBDFBlock.h"
#include "backup_fixture.h"
#include "systemlog.h"

using namespace histbck_test;
using HistoryBackup::Acknowledgement;
using HistoryBackup::Task;

namespace fixtures {

struct Backup : ::testing::Test {
    Backup() : folder("histbck") { publishConsole(registry); }
    void SetUp() override
    {
        eventBuf_reset();
        // As every reader of backups does, so that blocks read back as their kinds.
        MMSFUNC::registerMMSFacadeBlockFactory();
        MMSFUNC::MBDFMMSMFieldBlock::registerFactory();
    }

    bool exists(const char* relative) const { return fs::exists(folder.backup / relative); }
    void removeFiles() { fs::remove_all(folder.backup); }

    // Sub-names of the blocks of a backup file, with its top block checked.
    std::vector<std::string> blocks(const char* relative)
    {
        std::vector<std::string> names;
        FILECACHE::MBDF file;
        EXPECT_EQ(file.readFile((folder.backup / relative).c_str(), true, nullptr, nullptr, 0), 0u) << relative;
        EXPECT_TRUE(file.isProduct("KX40"));
        for (auto it = file.begin(); it != file.end(); ++it) {
            FILECACHE::MBDFAbstractBlock* b = file.getBlock(it);
            if (b->getTag() == "#MMS FACADE" || b->getTag() == "#MMS MFIELD")
                names.push_back(b->getSubName());
        }
        return names;
    }

    WorkingFolder folder;
    FakeRegistry registry;
};

bool hasAck(const std::vector<Acknowledgement>& acks, int32_t task, uint32_t bits)
{
    return std::any_of(acks.begin(), acks.end(), [&](const Acknowledgement& a) { return a.task == task && a.bits == bits; });
}

} // namespace fixtures
using namespace fixtures;

TEST(BackupVersion, WordOfTheProgramsShortVersion)
{
    EXPECT_EQ(HistoryBackup::versionWord("R3.01k"), 0x9980806Bu);
    Task task(nullptr);
    EXPECT_EQ(task.version(), 0x9980806Bu);
}

TEST_F(Backup, WritesNothingUntilAllTwoHundredMemoriesArePublished)
{
    registry.withdraw("TARN111/Backup");
    Task task(&registry);
    task.syncFacades();
    EXPECT_FALSE(task.isReady());
    EXPECT_EQ(task.presentCount(), 199u);
    const auto acks = task.handleEvents(HistoryBackup::kEventWriteAll);
    // Still acknowledged: device control waits for the answer.
    EXPECT_TRUE(hasAck(acks, 6, 0x1000000));
    EXPECT_FALSE(fs::exists(folder.backup));
    const HistoryBackup::RequestOutcome outcome = HistoryBackup::getLastRequestOutcome();
    EXPECT_EQ(outcome.result, HistoryBackup::kNotReady);
    EXPECT_EQ(outcome.missing, 1u);
    EXPECT_GE(eventBuf_getWaitingCount(), 1u);
    for (int i = 0; i < 15; ++i)
        task.handleEvents(HistoryBackup::kEventTick);
    EXPECT_EQ(task.elapsed(), 0u);
    EXPECT_FALSE(fs::exists(folder.backup));
}

TEST_F(Backup, ASaveRequestWritesAllFiveKindsToFileTwo)
{
    Task task(&registry);
    task.syncFacades();
    ASSERT_TRUE(task.isReady());
    const auto acks = task.handleEvents(HistoryBackup::kEventWriteAll);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_TRUE(hasAck(acks, 6, 0x1000000));
    EXPECT_EQ(HistoryBackup::getLastRequestOutcome().result, 0u);
    for (const char* f : {"CurrentParam/CurrentParam_2", "CurrentParam/Status_2", "SceneListParam/SceneList_2",
                          "SetupParam/SetupParam_2", "PresetListParam/LibraryList_2"})
        EXPECT_TRUE(exists(f)) << f;
    EXPECT_FALSE(exists("CurrentParam/CurrentParam_1"));

    // Current memories in table order: engines, racks of kind 5 then 6, CSIO.
    const std::vector<std::string> current = blocks("CurrentParam/CurrentParam_2");
    ASSERT_EQ(current.size(), 2u * 4 + 24 + 2);
    EXPECT_EQ(current.front(), "EN00/mix");
    EXPECT_EQ(current[4], "EN01/mix");
    EXPECT_EQ(current[8], "TARN000/proc");
    EXPECT_EQ(current[31], "TARN111/proc");
    EXPECT_EQ(current.back(), "CSIO01/proc");
    const std::vector<std::string> setup = blocks("SetupParam/SetupParam_2");
    EXPECT_EQ(setup.front(), "stup");
    EXPECT_NE(std::find(setup.begin(), setup.end(), "TARN103/bkup"), setup.end());
    EXPECT_EQ(blocks("PresetListParam/LibraryList_2"), (std::vector<std::string>{"EN00/llst", "EN01/llst"}));

    for (uint32_t kind = 0; kind < HistoryBackup::kKinds; ++kind)
        EXPECT_EQ(task.fileNumber(kind), 1u) << kind;
}

TEST_F(Backup, TenSecondsWriteOnlyChangedKindsAlternatingFiles)
{
    Task task(&registry);
    task.syncFacades();
    // Marks left by the memories' set-up are read once and dropped.
    for (uint32_t kind = 0; kind < HistoryBackup::kKinds; ++kind)
        while (task.isKindChanged(kind)) {
        }
    for (int i = 0; i < 10; ++i)
        task.handleEvents(HistoryBackup::kEventTick);
    EXPECT_FALSE(fs::exists(folder.backup));

    const char* expected[] = {"CurrentParam/CurrentParam_1", "CurrentParam/CurrentParam_2",
                              "CurrentParam/CurrentParam_1"};
    int32_t value = 0;
    for (const char* file : expected) {
        removeFiles();
        registry.change("Engine00/Mixing", ++value);
        for (int i = 0; i < 9; ++i)
            task.handleEvents(HistoryBackup::kEventTick);
        EXPECT_FALSE(fs::exists(folder.backup)) << file;
        task.handleEvents(HistoryBackup::kEventTick);
        EXPECT_TRUE(exists(file)) << file;
        EXPECT_FALSE(exists("SetupParam")) << file;
        EXPECT_FALSE(exists("CurrentParam/Status_1")) << file;
    }
}

TEST_F(Backup, PauseStopsTheCycleAndResumeWritesWhatChanged)
{
    Task task(&registry);
    task.syncFacades();
    for (uint32_t kind = 0; kind < HistoryBackup::kKinds; ++kind)
        while (task.isKindChanged(kind)) {
        }
    // Resume without a pause writes nothing but still answers.
    EXPECT_FALSE(HistoryBackup::isPaused());
    EXPECT_TRUE(hasAck(task.handleEvents(HistoryBackup::kEventResume), 6, 0x8000000));
    EXPECT_FALSE(HistoryBackup::isPaused());
    EXPECT_TRUE(hasAck(task.handleEvents(HistoryBackup::kEventPause), 6, 0x2000000));
    EXPECT_TRUE(HistoryBackup::isPaused()) << "the pause taken shows to other tasks";
    registry.change("Engine01/Setup", 3);
    for (int i = 0; i < 12; ++i)
        task.handleEvents(HistoryBackup::kEventTick);
    EXPECT_FALSE(fs::exists(folder.backup));
    EXPECT_TRUE(HistoryBackup::isPaused());
    EXPECT_TRUE(hasAck(task.handleEvents(HistoryBackup::kEventResume), 6, 0x8000000));
    EXPECT_FALSE(HistoryBackup::isPaused());
    EXPECT_TRUE(exists("SetupParam/SetupParam_1"));
    EXPECT_FALSE(exists("CurrentParam/CurrentParam_1"));

    // Write-and-pause for a load: all but status, then paused.
    removeFiles();
    const auto acks = task.handleEvents(HistoryBackup::kEventWriteAndPause);
    EXPECT_TRUE(hasAck(acks, 6, 0x2000000));
    EXPECT_TRUE(task.isSuspended());
    EXPECT_TRUE(HistoryBackup::isPaused());
    // A task started anew is not paused.
    Task fresh(&registry);
    EXPECT_FALSE(HistoryBackup::isPaused());
    EXPECT_TRUE(exists("CurrentParam/CurrentParam_2"));
    EXPECT_FALSE(exists("CurrentParam/Status_2"));
}

TEST_F(Backup, RequestsTakenWhileNotRunningStayPending)
{
    Task task(&registry);
    task.syncFacades();
    EXPECT_TRUE(task.serve(HistoryBackup::kEventWriteAll | HistoryBackup::kEventTick, false).empty());
    EXPECT_FALSE(fs::exists(folder.backup));
    EXPECT_EQ(task.pending(), HistoryBackup::kEventWriteAll | HistoryBackup::kEventTick);
    const auto acks = task.serve(0, true);
    EXPECT_TRUE(hasAck(acks, 6, 0x1000000));
    EXPECT_TRUE(exists("CurrentParam/Status_2"));
    EXPECT_EQ(task.pending(), 0u);
}

TEST_F(Backup, AFailedExportIsNamedAndReachesTheOutcome)
{
    Task task(&registry);
    task.syncFacades();
    registry.facade("Engine01/Processing")->failExport = true;
    task.handleEvents(HistoryBackup::kEventWriteAll);
    const HistoryBackup::RequestOutcome outcome = HistoryBackup::getLastRequestOutcome();
    EXPECT_EQ(outcome.request, 0x1000000u);
    EXPECT_EQ(outcome.result, 0x80000001u);
    EXPECT_EQ(outcome.failedExports, 1u);
    // The other memories are still written.
    const std::vector<std::string> current = blocks("CurrentParam/CurrentParam_2");
    EXPECT_EQ(current.size(), 2u * 4 + 24 + 2 - 1);
    EXPECT_EQ(std::find(current.begin(), current.end(), "EN01/proc"), current.end());
    SystemLogEntry e{};
    bool named = false;
    while (eventBuf_takeLog(&e) == 0)
        named = named || std::string(e.text).find("Engine01/Processing") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(Backup, AFileThatCannotBeWrittenStillGetsItsAcknowledgement)
{
    Task task(&registry);
    task.syncFacades();
    fs::create_directories(folder.backup.parent_path());
    std::ofstream(folder.backup) << "a file where the folder should be";
    const auto acks = task.handleEvents(HistoryBackup::kEventWriteForScenes);
    EXPECT_TRUE(hasAck(acks, 6, 0x10000000));
    EXPECT_NE(HistoryBackup::getLastRequestOutcome().result & 0x80000000u, 0u);
    // Its file number flipped all the same: the next write goes to the other.
    EXPECT_EQ(task.fileNumber(0), 1u);
}

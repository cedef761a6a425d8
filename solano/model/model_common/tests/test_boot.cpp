// A console with stub task bodies: boot to mode 1, routed commands, cyclic
// events from the 10 ms time base, a mode change, and an orderly end that
// leaves no thread behind. Timing is only ever bounded generously.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

#include "console_test_task.h"
#include "krnl_host.h"
#include "olib_log.h"
#include "plfu_paths.h"
#include "plfu_unit.h"

namespace {

struct Record {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, int>> stateChanges;  // task id, new state
    std::vector<uint32_t> sysModeAtChange;
    std::vector<uint16_t> devctrlCommands;
    int devctrlEvents = 0;
    int started = 0;
    int stopped = 0;
    bool gateOpen = true;
    bool stateGateOpen = true;
    int inStateGate = 0;
    bool keepMoving = false;  // DEVCTRL does visible work at each of its cyclic events

    // Waits until pred holds, however long the machine takes; a record that
    // never gets there is left to the test's own time-out.
    template <class Pred>
    bool waitFor(Pred pred)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, pred);
        return true;
    }
};
Record* g_record = nullptr;

// DEVCTRL has a cyclic event every 10 ms.
const PLATFORM_CYCLIC_EVENT kTenMs{{}, 0, 10, 0x1};

class StubTask : public ConsoleTestTask {
public:
    explicit StubTask(const char* name)
        : ConsoleTestTask(0xFFFFFFFF, std::strcmp(name, "DEVCTRL") == 0 ? &kTenMs : nullptr),
          devctrl_(std::strcmp(name, "DEVCTRL") == 0)
    {
    }
    void onStart() override { bump([](Record& r) { ++r.started; }); }
    void onIdle() override {}
    void onStop() override { bump([](Record& r) { ++r.stopped; }); }
    void onEvent(uint32_t events) override
    {
        if (devctrl_ && (events & 0x1)) {
            bump([](Record& r) { ++r.devctrlEvents; });
            bool moving = false;
            {
                std::lock_guard<std::mutex> lock(g_record->mutex);
                moving = g_record->keepMoving;
            }
            if (moving)
                krnl_postEvent(6, 0x2);
        }
    }
    void onStateChanged(uint16_t oldState, uint16_t newState, uint32_t parameter) override
    {
        int32_t id = 0;
        getTaskId(&id);
        {
            std::unique_lock<std::mutex> lock(g_record->mutex);
            ++g_record->inStateGate;
            g_record->changed.notify_all();
            g_record->changed.wait(lock, [] { return g_record->stateGateOpen; });
            --g_record->inStateGate;
        }
        const uint32_t mode = krnl_getSysMode();
        bump([&](Record& r) {
            r.stateChanges.emplace_back(id, newState);
            r.sysModeAtChange.push_back(mode);
        });
        PlatformTask::onStateChanged(oldState, newState, parameter);
    }
    uint32_t onCommand(KRNL_COMMAND* command) override
    {
        const uint16_t word = command->commandWord;
        bump([&](Record& r) { r.devctrlCommands.push_back(word); });
        if (word == 0x01) {
            std::unique_lock<std::mutex> lock(g_record->mutex);
            g_record->changed.wait(lock, [] { return g_record->gateOpen; });
        }
        if (word & 0x80) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            return 0x42;
        }
        return 0;
    }

private:
    template <class F>
    void bump(F f)
    {
        {
            std::lock_guard<std::mutex> lock(g_record->mutex);
            f(*g_record);
        }
        g_record->changed.notify_all();
    }

    bool devctrl_;
};

int stubBody(const char* parent, const char* own, void*)
{
    StubTask task(own);
    return task.run(parent, own);
}


const KRNL_TASK_BINDING kBodies[] = {
    {"DBGMON", waitUntilTerminated}, {"FRMWAR", stubBody},  {"PRMTR", stubBody},   {"DEVCTRL", stubBody},
    {"COMCLI", stubBody},    {"GUIB", stubBody},    {"HUI", stubBody},     {"KESHST", stubBody},
    {"HISTBCK", stubBody},   {"CALIB", stubBody},   {"PREFTCH", stubBody}, {"FADCOM", stubBody},
    {"MIRROR", stubBody},    {"", nullptr},
};
constexpr int kPlatformBodies = 12;

int threadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// A joined thread may still be listed for a moment while the system finishes
// its end. The count of threads before a console: a first thread is started
// and joined (a sanitizer starts a background thread of its own at the first
// thread creation), and the count is taken once that thread is gone.
int threadsBeforeConsole()
{
    std::atomic<long> id{0};
    std::thread([&] { id = ::syscall(SYS_gettid); }).join();
    const std::string listed = "/proc/self/task/" + std::to_string(id.load());
    while (access(listed.c_str(), F_OK) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return threadCount();
}

// The count once the threads that ended are gone from the list: it comes
// down to `expected` unless a thread was left, which never goes, and the
// test's own time-out reports that.
int threadsOnceEnded(int expected)
{
    int n = threadCount();
    for (; n > expected; n = threadCount())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return n;
}

// Boot answers before every task runs, and the kernel refuses a command to a
// task that does not run yet: waits until every task runs (mode 1).
void waitUntilEveryTaskRuns()
{
    while (krnl_getSysMode() != 1)
        oswrap_sleep(5);
}

uint32_t send(uint16_t word, KRNL_PROGRESS* progress = nullptr, uint16_t size = KRNL_COMMAND_SIZE)
{
    KRNL_COMMAND c{};
    c.size = size;
    c.commandWord = word;
    return krnl_sendCommand(KRNL_MBX_KERNEL, KRNL_MBX_HOST_REPLY, &c, progress);
}

struct Console : ::testing::Test {
    void SetUp() override
    {
        threadsBefore = threadsBeforeConsole();
        g_record = &record;
        ASSERT_EQ(krnl_bootConsole(kBodies), 0u);
        ASSERT_TRUE(record.waitFor([&] { return record.started == kPlatformBodies; }));
        waitUntilEveryTaskRuns();
    }
    void TearDown() override
    {
        EXPECT_EQ(krnl_shutdownConsole(), 0u);
        EXPECT_FALSE(TMS::OSTimer::getInstance().running());
        EXPECT_EQ(threadsOnceEnded(threadsBefore), threadsBefore);
        DeviceControl::Broker::getInstance().reset();
        g_record = nullptr;
    }
    // Waits until the change to mode 3 ended: the mode is reached, or a task
    // is back to running because the change was given up.
    void waitForModeChangeEnd()
    {
        for (;;) {
            if (krnl_getSysMode() == 3)
                return;
            {
                std::lock_guard<std::mutex> lock(record.mutex);
                for (const auto& change : record.stateChanges)
                    if (change.second == 3)
                        return;
            }
            oswrap_sleep(5);
        }
    }
    Record record;
    int threadsBefore = 0;
};

} // namespace

TEST_F(Console, BootsRoutesTicksAndShutsDown)
{
    EXPECT_EQ(krnl_getSysMode(), 1u);
    EXPECT_EQ(krnl_getModelNo(), 3u);

    EXPECT_EQ(send(0x0605), 1u);
    ASSERT_TRUE(record.waitFor([&] { return !record.devctrlCommands.empty(); }));
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        EXPECT_EQ(record.devctrlCommands.front(), 0x05);
    }

    // Asynchronous: accepted (8), then the target's result once it finished.
    KRNL_PROGRESS progress;
    EXPECT_EQ(send(0x0685, &progress), 0x42u);
    EXPECT_EQ(progress.status.state.load(), KRNL_STATUS_FINISHED);

    // A completion that does not come within the limit ends the wait with an
    // error; the record stays alive for the target's late answer.
    KRNL_PROGRESS limited;
    limited.limitMs = 50;
    EXPECT_EQ(send(0x0685, &limited), 0x80000007u);
    std::atomic<bool> cancel{true};
    KRNL_PROGRESS cancelled;
    cancelled.cancel = &cancel;
    EXPECT_EQ(send(0x0685, &cancelled), 0x80000007u);
    ASSERT_TRUE(record.waitFor([&] { return record.devctrlCommands.size() >= 4; }));
    while (cancelled.status.state.load() != KRNL_STATUS_FINISHED)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(limited.status.result.load(), 0x42u);

    // A command that the target has not taken yet keeps it busy.
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        record.gateOpen = false;
    }
    EXPECT_EQ(send(0x0601), 1u);
    ASSERT_TRUE(record.waitFor([&] { return record.devctrlCommands.back() == 0x01; }));
    EXPECT_EQ(send(0x0602), 1u);
    EXPECT_EQ(send(0x0603), 0x80000004u);
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        record.gateOpen = true;
    }
    record.changed.notify_all();
    ASSERT_TRUE(record.waitFor([&] { return record.devctrlCommands.back() == 0x02; }));

    // Refused at once, never left unanswered: no command byte, a size outside
    // the slot, a task without a body (never running).
    EXPECT_EQ(send(0x0600), 0x80000004u);
    EXPECT_EQ(send(0x0604, nullptr, 600), 0x80000004u);
    EXPECT_EQ(send(0x0604, nullptr, 4), 0x80000004u);
    EXPECT_EQ(send(0x0701), 0x80000004u);
    KRNL_PROGRESS refused;
    EXPECT_EQ(send(0x0781, &refused), 0x80000004u);
    EXPECT_EQ(refused.status.result.load(), 0x80000004u);

    // The 10 ms time base drives DEVCTRL's cyclic event.
    EXPECT_TRUE(record.waitFor([&] { return record.devctrlEvents >= 5; }));
}

TEST_F(Console, ModeChangeMovesTasksOneAtATimeInListOrder)
{
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        record.stateGateOpen = false;
    }
    EXPECT_EQ(krnl_requestSystemMode(KRNL_MBX_KERNEL, KRNL_MBX_HOST_REPLY, 3), 2u);
    // While the first task is still on its way, another mode and routed
    // commands are refused.
    EXPECT_EQ(krnl_requestSystemMode(KRNL_MBX_KERNEL, KRNL_MBX_HOST_REPLY, 1), 0x80000005u);
    EXPECT_EQ(send(0x0605), 0x80000004u);
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        record.stateGateOpen = true;
    }
    record.changed.notify_all();
    // The list of modes 3 and 7, without the tasks that have no body here.
    const std::vector<std::pair<int, int>> expected = {{13, 2}, {12, 2}, {5, 2}, {4, 2}, {14, 2}, {8, 4}, {6, 4}};
    ASSERT_TRUE(record.waitFor([&] { return record.stateChanges.size() >= expected.size(); }));
    waitForModeChangeEnd();
    EXPECT_EQ(krnl_getSysMode(), 3u);
    std::lock_guard<std::mutex> lock(record.mutex);
    EXPECT_EQ(record.stateChanges, expected);
    for (uint32_t mode : record.sysModeAtChange)
        EXPECT_EQ(mode, 1u);  // the mode changes only after the last task
}

// A task that still holds an undelivered command when a mode change reaches
// it gets its state message once it took the command, and the mode changes
// only after the task reported its new state.
TEST_F(Console, ModeChangeWaitsForATaskThatHoldsACommand)
{
    krnl_setStateChangeLimitMs(20000);
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        record.gateOpen = false;
    }
    // DEVCTRL stops inside the first command; the second stays in its mailbox.
    EXPECT_EQ(send(0x0601), 1u);
    ASSERT_TRUE(record.waitFor([&] { return !record.devctrlCommands.empty(); }));
    EXPECT_EQ(send(0x0602), 1u);
    EXPECT_EQ(krnl_requestSystemMode(KRNL_MBX_KERNEL, KRNL_MBX_HOST_REPLY, 3), 2u);
    // The walk reaches DEVCTRL (last of the list) while it is still busy.
    ASSERT_TRUE(record.waitFor([&] { return record.stateChanges.size() >= 6; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(krnl_getSysMode(), 1u);
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        record.gateOpen = true;
    }
    record.changed.notify_all();
    ASSERT_TRUE(record.waitFor([&] {
        for (const auto& change : record.stateChanges)
            if (change == std::make_pair(6, 4))
                return true;
        return false;
    }));
    waitForModeChangeEnd();
    EXPECT_EQ(krnl_getSysMode(), 3u);
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        EXPECT_EQ(record.devctrlCommands, (std::vector<uint16_t>{0x01, 0x02}));
    }
    krnl_setStateChangeLimitMs(10000);
}

// A task that never reaches the state of a mode change is not recorded in it:
// the change goes back to the mode it came from.
TEST_F(Console, ModeChangeWithAStuckTaskGoesBack)
{
    using Changes = std::vector<std::pair<int, int>>;
    krnl_setStateChangeLimitMs(2000);
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        record.gateOpen = false;
    }
    EXPECT_EQ(send(0x0601), 1u);
    const bool taken = record.waitFor([&] { return !record.devctrlCommands.empty(); });
    EXPECT_EQ(send(0x0602), 1u);
    EXPECT_EQ(krnl_requestSystemMode(KRNL_MBX_KERNEL, KRNL_MBX_HOST_REPLY, 3), 2u);
    // Every task moved so far comes back to running (in table order);
    // DEVCTRL never moves, and the mode stays 1.
    const Changes forth = {{13, 2}, {12, 2}, {5, 2}, {4, 2}, {14, 2}, {8, 4}};
    const Changes back = {{4, 3}, {5, 3}, {8, 3}, {12, 3}, {13, 3}, {14, 3}};
    const bool returned = record.waitFor([&] { return record.stateChanges.size() >= forth.size() + back.size(); });
    uint32_t answer = 0;
    while ((answer = krnl_requestSystemMode(KRNL_MBX_KERNEL, KRNL_MBX_HOST_REPLY, 1)) != 2)
        oswrap_sleep(10);
    Changes changes;
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        changes = record.stateChanges;
        record.gateOpen = true;
    }
    record.changed.notify_all();
    krnl_setStateChangeLimitMs(10000);
    ASSERT_TRUE(taken);
    ASSERT_TRUE(returned);
    EXPECT_EQ(answer, 2u);  // mode changes are taken again
    EXPECT_EQ(krnl_getSysMode(), 1u);
    ASSERT_EQ(changes.size(), forth.size() + back.size());
    EXPECT_EQ(Changes(changes.begin(), changes.begin() + 6), forth);
    Changes returning(changes.begin() + 6, changes.end());
    std::sort(returning.begin(), returning.end());
    EXPECT_EQ(returning, back);
}

// A task on its way to a new state is waited for as long as the console
// moves, however long that takes: only a console that stood still for the
// limit gives it up.
TEST_F(Console, ModeChangeWaitsForASlowTaskWhileTheConsoleMoves)
{
    krnl_setStateChangeLimitMs(2000);
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        record.stateGateOpen = false;
        record.keepMoving = true;
    }
    EXPECT_EQ(krnl_requestSystemMode(KRNL_MBX_KERNEL, KRNL_MBX_HOST_REPLY, 3), 2u);
    // HUI, the first of the list, stays on its way well past the limit.
    ASSERT_TRUE(record.waitFor([&] { return record.inStateGate > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(5000));
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        record.keepMoving = false;
        record.stateGateOpen = true;
    }
    record.changed.notify_all();
    waitForModeChangeEnd();
    krnl_setStateChangeLimitMs(10000);
    EXPECT_EQ(krnl_getSysMode(), 3u) << "the slow task was given up";
}

namespace {

int g_threadsBeforeBoot = 0;

// Registered before the console boots, so it runs after the console's own
// exit hook: the process ends with 0 only when no console thread is left.
void checkNoThreadLeft()
{
    std::_Exit(threadsOnceEnded(g_threadsBeforeBoot) == g_threadsBeforeBoot && !krnl_isConsoleUp() ? 0 : 3);
}

} // namespace

// The program's quit path ends the console: its application object goes.
TEST(ConsoleEnd, EndsWithTheApplicationObject)
{
    const int before = threadsBeforeConsole();
    Record record;
    g_record = &record;
    int argc = 1;
    char name[] = "console-end";
    char* argv[] = {name, nullptr};
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    ASSERT_EQ(krnl_bootConsole(kBodies), 0u);
    ASSERT_TRUE(record.waitFor([&] { return record.started == kPlatformBodies; }));
    app.reset();
    EXPECT_FALSE(krnl_isConsoleUp());
    EXPECT_FALSE(TMS::OSTimer::getInstance().running());
    EXPECT_EQ(threadsOnceEnded(before), before);
    EXPECT_EQ(record.stopped, kPlatformBodies);
    DeviceControl::Broker::getInstance().reset();
    g_record = nullptr;
}

// A program that leaves without ending the console still exits cleanly.
TEST(ConsoleEnd, EndsAtProcessExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_threadsBeforeBoot = threadsBeforeConsole();
            std::atexit(checkNoThreadLeft);
            static Record record;
            g_record = &record;
            if (krnl_bootConsole(kBodies) != 0 || !record.waitFor([&] { return record.started == kPlatformBodies; }))
                std::_Exit(2);
            std::exit(1);  // the checker turns a clean end into 0
        },
        ::testing::ExitedWithCode(0), "");
}

// Boot returns with every task of both phases started, and a shutdown right
// after it is prompt and leaves no thread: the console boots again in the
// same process.
TEST(ConsoleRestart, BootShutdownAndBootAgain)
{
    const int before = threadsBeforeConsole();
    Record record;
    g_record = &record;
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(krnl_bootConsole(kBodies), 0u) << round;
        int listed = 0;
        for (const KRNL_TASK_ENTRY* e = krnl_getTaskTable(); e->attribute != 0; ++e)
            ++listed;
        EXPECT_EQ(listed, KRNL_TASK_DEFS - 1);  // every task but the kernel itself
        // A stalled end would wait out the whole request limit, here far
        // beyond the test's own time-out: a prompt end is one that comes.
        const uint32_t limit = krnl_getWaitLimitMs();
        krnl_setWaitLimitMs(24u * 60 * 60 * 1000);
        EXPECT_EQ(krnl_shutdownConsole(), 0u);
        krnl_setWaitLimitMs(limit);
        EXPECT_EQ(threadsOnceEnded(before), before);
        EXPECT_EQ(krnl_countAbandoned(), 0u);
        DeviceControl::Broker::getInstance().reset();
    }
    // And once more, with every task at work before the end.
    ASSERT_EQ(krnl_bootConsole(kBodies), 0u);
    ASSERT_TRUE(record.waitFor([&] { return record.started >= kPlatformBodies; }));
    waitUntilEveryTaskRuns();
    // Offered again while the kernel refuses it, as the console's callers do.
    uint32_t sent = KRNL_E_REFUSED;
    while ((sent = send(0x0605)) == KRNL_E_REFUSED)
        oswrap_sleep(5);
    EXPECT_EQ(sent, 1u);
    EXPECT_EQ(krnl_shutdownConsole(), 0u);
    EXPECT_EQ(threadsOnceEnded(before), before);
    DeviceControl::Broker::getInstance().reset();
    g_record = nullptr;
}

void collectLines(void* context, const char* line)
{
    static_cast<std::string*>(context)->append(line);
}

// The console's lines (here the timer task's last words) reach the log sink
// the program attached, and never the program's own output.
TEST(ConsoleLog, LinesGoOnlyToTheAttachedSink)
{
    Record record;
    g_record = &record;
    for (const bool attached : {false, true}) {
        std::string log;
        if (attached)
            olib_setLogSink(collectLines, &log);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const uint32_t booted = krnl_bootConsole(kBodies);
        const uint32_t ended = krnl_shutdownConsole();
        const std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        olib_setLogSink(nullptr, nullptr);
        EXPECT_EQ(booted, 0u);
        EXPECT_EQ(ended, 0u);
        EXPECT_EQ(output, "");
        EXPECT_EQ(log.find("Task (TIMKRNL) is terminated.\n") != std::string::npos, attached) << log;
        DeviceControl::Broker::getInstance().reset();
    }
    g_record = nullptr;
}

// The unit set-up at boot, in a settings folder of its own: the unit's
// identity from the INI file, the folder aliases, the list backups and a
// pending reset, with the result in system information.
TEST(ConsoleUnit, BootSetsUpTheWorkingFolderAndTheUnit)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("console-unit-" + std::to_string(getpid()));
    fs::remove_all(root);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(root.string()));
    char folder[PLFU_PATH_SIZE] = "";
    ASSERT_EQ(plfu_getWorkingFolder(folder, sizeof folder), 0u);
    const fs::path working = folder;
    fs::create_directories(working / "Preset");
    fs::create_directories(working / "Backup");
    std::ofstream(working / "Preset" / "old.pst") << "x";
    std::ofstream(working / "Backup" / "SceneList_1") << "list";
    ASSERT_EQ(plfu_writeIniString("UNIT_CATEGORY", 14, "3"), 0u);
    ASSERT_EQ(plfu_writeIniString("UNIT_MODE", 10, "1"), 0u);
    ASSERT_EQ(plfu_requestWorkingReset(false, true, false, false), 0u);

    Record record;
    g_record = &record;
    plfu_installUnitInit();
    ASSERT_EQ(krnl_bootConsole(kBodies), 0u);
    ASSERT_TRUE(record.waitFor([&] { return record.started == kPlatformBodies; }));
    SysInfo copy;
    ASSERT_EQ(krnl_openSysInfo(&copy), 0u);
    const struct {
        const char *collection, *parameter;
        uint32_t value;
    } values[] = {{"UnitInfo", "ID", 0x0301}, {"UnitInfo", "UnitMode", 1}, {"Initialization", "Result", 2}};
    for (const auto& v : values) {
        uint32_t value = 0;
        EXPECT_EQ(copy.getInt(v.collection, 0, v.parameter, 0, &value), 0u);
        EXPECT_EQ(value, v.value) << v.collection << "/" << v.parameter;
    }
    ASSERT_NE(plfu_getFolderPath("Eventlog"), nullptr);
    EXPECT_EQ(std::string(plfu_getFolderPath("Eventlog")), working.string() + "Eventlog");
    EXPECT_FALSE(fs::exists(working / "Preset" / "old.pst"));
    EXPECT_TRUE(fs::exists(working / "Backup" / "SceneListParam" / "SceneList_1"));
    EXPECT_FALSE(fs::exists(working / "Initialized"));

    EXPECT_EQ(krnl_shutdownConsole(), 0u);
    krnl_setUnitInitHook(nullptr);
    DeviceControl::Broker::getInstance().reset();
    g_record = nullptr;
    fs::remove_all(root);
}

// One platform task in a booted console: the order in which a wake-up's task
// flags reach the task's operations, its facades across state changes, and
// what it gives back when it is ended.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "FieldImpl.h"
#include "console_test_task.h"
#include "krnl_host.h"
#include "PrefetchedSceneList.h"

namespace {

// The memory published as "Mixing"; the test marks a change by writing it.
struct MixingMemory {
    MixingMemory()
    {
        static const MMS::StructArrayParser::Record records[] = {
            {"InputChannel", 4, MMS::StructArrayParser::kCollection, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
            {"Level", 1, MMS::StructArrayParser::kParameter, 258, "0", "1000", "0", "1", nullptr},
        };
        MMS::FieldDefinitionTarget target(field);
        MMS::StructArrayParser::defineRoot(&target, "Mixing", records, 2, nullptr, 0);
    }
    uint32_t publish() { return DeviceControl::Broker::getInstance().addFieldItem(&field, "Mixing", 0, 0); }
    uint32_t withdraw() { return DeviceControl::Broker::getInstance().removeFieldItem(nullptr, "Mixing"); }
    void mark(int value)
    {
        const uint32_t indices[2] = {1, 0};
        field.setPrm(OVariant(value), "Mixing", "InputChannel/Level", 18, indices, 2, false, 0, 0, 0, nullptr);
    }
    void clearMarks(uint32_t task)
    {
        uint8_t changed = 0;
        field.checkChangedFlags(&changed, "Mixing", nullptr, nullptr, 0, 1, task);
    }
    MMS::RecursiveMutex mutex;
    MMS::Field field{nullptr, &mutex};
};

struct Log {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;

    void add(std::string line)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(std::move(line));
        }
        changed.notify_all();
    }
    // Waits until the line has been written n times in all, however long
    // the machine takes; a line that never comes is left to the test's own
    // time-out.
    bool waitFor(const std::string& line, size_t n = 1)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] {
            size_t seen = 0;
            for (const std::string& l : lines)
                seen += l == line;
            return seen >= n;
        });
        return true;
    }
    // The lines written since the mark, and a new mark.
    std::vector<std::string> since(size_t* mark)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out(lines.begin() + long(*mark), lines.end());
        *mark = lines.size();
        return out;
    }
};

Log* g_log = nullptr;
bool g_withoutFacades = false;

const PLATFORM_CYCLIC_EVENT kSlowTick{{}, 0, 100000, 0x8000};

class RecordingTask : public ConsoleTestTask {
public:
    RecordingTask() : ConsoleTestTask(0xFFFF, &kSlowTick) {}

    void getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count) override
    {
        if (g_withoutFacades) {
            *list = nullptr;
            *count = 0;
            return;
        }
        PlatformTask::getFacadeList(list, count);
    }
    void onStart() override
    {
        DeviceControl::IFacade* f = nullptr;
        g_log->add("start " + hex(getFacade("Mixing", &f)));
    }
    void onIdle() override { g_log->add("idle"); }
    void onSysInfoChanged(SysInfo* info) override
    {
        uint32_t progress = 0;
        info->getInt("Save", 0, "Progress", 0, &progress);
        const bool save = info->isChanged("Save", 0, "Progress", 0);
        const bool load = info->isChanged("Load", 0, "Progress", 0);
        if (progress != 0)  // other changes (the system mode) are not this test's
            g_log->add("sysinfo " + std::to_string(progress) + (save ? " save changed" : "") + (load ? " load changed" : ""));
    }
    void onStop() override { g_log->add("stop"); }
    void onEvent(uint32_t events) override { g_log->add("event " + hex(events)); }
    void setUpdateMode(bool on) override { g_log->add(on ? "update on" : "update off"); }
    void onFacadesUpdating() override { g_log->add("updating"); }
    void onFacadesSynced(bool end) override { g_log->add(end ? "synced end" : "synced"); }
    void onFacadeChanged(const char* root, DeviceControl::IFacade*) override { g_log->add("changed " + std::string(root)); }
    void onFacadeAttached(const char* root, DeviceControl::IFacade*) override { g_log->add("attached " + std::string(root)); }
    void onFacadeDetached(const char* root, DeviceControl::IFacade*) override { g_log->add("detached " + std::string(root)); }
    void onNotify400000() override { g_log->add("400000"); }
    void onNotify200000() override { g_log->add("200000"); }
    void onNotify40000() override { g_log->add("40000"); }
    void onNotify100000() override { g_log->add("100000"); }
    void onNotify2000000() override { g_log->add("2000000"); }
    void onStateChanged(uint16_t oldState, uint16_t newState, uint32_t parameter) override
    {
        PlatformTask::onStateChanged(oldState, newState, parameter);
        DeviceControl::IFacade* f = nullptr;
        getFacade("Mixing", &f);
        g_log->add("state " + std::to_string(newState) + (f ? " held" : " released"));
    }

    // After the loop: whether anything is still registered or held.
    void reportEnd()
    {
        DeviceControl::IFacade* f = nullptr;
        getFacade("Mixing", &f);
        g_log->add(std::string("ended ") + std::to_string(state()) + (f ? " held" : " released")
                   + (krnl_unregisterCyclicEvent(&tick().record) == 0 ? " registered" : " unregistered"));
    }

private:
    static std::string hex(uint32_t v)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%X", v);
        return text;
    }
};

int recordingBody(const char* parent, const char* own, void*)
{
    RecordingTask task;
    task.run(parent, own);
    task.reportEnd();
    return 0;
}

// The console scene list as the prefetch task sees it: it sees the request's
// values and reports the read as the test sets it up.
struct PrefetchScenes : IPrefetchSceneSource {
    uint32_t prefetch(bool, uint32_t kind, const char* number, uint32_t mode, uint32_t, uintptr_t cancel,
                      FILECACHE::IMBDFObserver* observer) override
    {
        const bool stop = reinterpret_cast<const std::atomic<bool>*>(cancel)->load();
        if (stop)
            observer->onMBDFProgressChanged(0, 1, 2, number, "Aborted.", true);
        g_log->add("prefetch " + std::string(number) + " kind " + std::to_string(kind) + " mode "
                   + std::to_string(mode));
        return stop ? 0x80000013 : 0;
    }
};

const KRNL_TASK_BINDING kPrefetchBodies[] = {
    {"DBGMON", waitUntilTerminated}, {"PRMTR", recordingBody}, {"PREFTCH", PrefetchTask::taskBody}, {"", nullptr}};

const KRNL_TASK_BINDING kOneTaskBodies[] = {{"DBGMON", waitUntilTerminated}, {"PRMTR", recordingBody}, {"", nullptr}};
constexpr int32_t kTask = 5;        // PRMTR
constexpr int32_t kEventFlag = 2;   // its event flag

struct OneTask : ::testing::Test {
    void SetUp() override
    {
        g_log = &log;
    }
    void boot(const char* startLine = "start 0", const KRNL_TASK_BINDING* bodies = kOneTaskBodies)
    {
        // Bodies bound by an earlier boot in this process stay bound: unbind
        // every name first, so that only this test's two tasks run.
        std::vector<KRNL_TASK_BINDING> none;
        for (const KRNL_TASK_BINDING* b = krnl_getTaskBindings(); b->name[0]; ++b)
            none.push_back({b->name, nullptr});
        none.push_back({"", nullptr});
        krnl_bindTaskEntries(none.data());
        ASSERT_EQ(krnl_bootConsole(bodies), 0u);
        ASSERT_TRUE(log.waitFor(startLine));
        if (publishAtBoot)
            ASSERT_EQ(memory.publish(), 0u);
    }
    void TearDown() override
    {
        EXPECT_EQ(krnl_shutdownConsole(), 0u);
        DeviceControl::Broker::getInstance().reset();
        g_log = nullptr;
        g_withoutFacades = false;
    }
    // Boot answers before every task runs; the kernel refuses a command to
    // a task that does not run yet. The waits below poll until their
    // condition holds: a slow machine only makes them longer.
    static bool waitUntilRunning(int32_t taskId)
    {
        for (;;) {
            {
                std::lock_guard<std::mutex> rows(krnl_taskTableLock());
                int32_t index = 0;
                if (krnl_findTaskEntry(&index, taskId, krnl_getTaskTable()) == 0
                    && krnl_getTaskTable()[index].state == KRNL_STATE_RUNNING)
                    return true;
            }
            oswrap_sleep(5);
        }
    }
    bool waitForMode(uint32_t mode)
    {
        while (krnl_getSysMode() != mode)
            oswrap_sleep(5);
        return true;
    }
    // Until the task has taken the flags from its task flag.
    static bool waitTaken(uint32_t bits)
    {
        for (;;) {
            OSWRAP_TASK_STATUS status{};
            if (oswrap_referTask(&status, kTask) != 0)
                return false;
            if ((status.flagPattern & bits) == 0)
                return true;
            oswrap_sleep(1);
        }
    }
    Log log;
    MixingMemory memory;
    bool publishAtBoot = true;
    size_t mark = 0;
};

} // namespace

// Every notification of one wake-up, in the fixed order; an update opened in
// the wake-up keeps the end-of-update sync for 0x400000 alone.
TEST_F(OneTask, FlagsOfOneWakeUpComeInTheirFixedOrder)
{
    boot();
    ASSERT_TRUE(log.waitFor("attached Mixing"));
    ASSERT_TRUE(log.waitFor("idle"));  // the wake-up that attached it
    log.since(&mark);
    memory.mark(7);
    ASSERT_EQ(oswrap_setEventFlag(kEventFlag, 0x4), 0u);
    ASSERT_EQ(oswrap_setTaskFlag(kTask, 0x10000000 | 0x1000000 | 0x800000 | 0x200000 | 0x40000 | 0x100000
                                            | 0x2000000 | 0x400000),
              0u);
    ASSERT_TRUE(log.waitFor("idle", 2));
    const std::vector<std::string> expected = {
        "event 4", "update on", "updating", "200000", "40000", "100000", "2000000",
        "400000", "changed Mixing", "synced end", "idle",
    };
    EXPECT_EQ(log.since(&mark), expected);

    // Outside an update, 0x2000000 syncs on its own; a facade without a
    // change mark is not reported.
    ASSERT_EQ(oswrap_setTaskFlag(kTask, 0x2000000), 0u);
    ASSERT_TRUE(log.waitFor("idle", 3));
    EXPECT_EQ(log.since(&mark),
              (std::vector<std::string>{"update off", "changed Mixing", "synced", "2000000", "idle"}));
    memory.clearMarks(kTask);
    ASSERT_EQ(oswrap_setTaskFlag(kTask, 0x2000000), 0u);
    ASSERT_TRUE(log.waitFor("idle", 4));
    EXPECT_EQ(log.since(&mark), (std::vector<std::string>{"update off", "synced", "2000000", "idle"}));
}

// A change of system information reaches the task as a new copy, in which
// it finds what changed.
TEST_F(OneTask, SystemInformationChangeReachesTheTask)
{
    boot();
    ASSERT_EQ(krnl_getSysInfo()->setInt("Save", 0, "Progress", 0, 40), 0u);
    ASSERT_TRUE(log.waitFor("sysinfo 40 save changed"));
}

// Stopped by a mode change the task lets its facades go and ignores
// notifications; running again it takes them back; ended, it has given back
// its cyclic event and facades.
TEST_F(OneTask, StoppedTaskReleasesFacadesAndIgnoresNotifications)
{
    boot();
    ASSERT_TRUE(log.waitFor("attached Mixing"));
    EXPECT_EQ(krnl_requestSystemMode(KRNL_MBX_KERNEL, KRNL_MBX_HOST_REPLY, 3), 2u);
    ASSERT_TRUE(log.waitFor("state 2 released"));
    ASSERT_TRUE(waitForMode(3));
    log.since(&mark);
    ASSERT_EQ(oswrap_setTaskFlag(kTask, 0x200000 | 0x10000000), 0u);
    ASSERT_TRUE(waitTaken(0x200000 | 0x10000000));
    // A routed command is refused outside mode 1.
    KRNL_COMMAND command{};
    command.size = KRNL_COMMAND_SIZE;
    command.commandWord = 0x0501;
    EXPECT_EQ(krnl_sendCommand(KRNL_MBX_KERNEL, KRNL_MBX_HOST_REPLY, &command, nullptr), 0x80000004u);

    EXPECT_EQ(krnl_requestSystemMode(KRNL_MBX_KERNEL, KRNL_MBX_HOST_REPLY, 1), 2u);
    ASSERT_TRUE(log.waitFor("state 3 held"));
    ASSERT_TRUE(waitForMode(1));
    // Wake-ups while running end idle; how many there were depends on timing.
    std::vector<std::string> back = log.since(&mark);
    std::erase(back, "idle");
    EXPECT_EQ(back, (std::vector<std::string>{"updating", "attached Mixing", "state 3 held"}));

    ASSERT_EQ(oswrap_terminateTask(kTask), 0u);
    ASSERT_TRUE(log.waitFor("ended 5 released unregistered"));
    std::vector<std::string> end = log.since(&mark);
    std::erase(end, "idle");
    EXPECT_EQ(end, (std::vector<std::string>{"stop", "ended 5 released unregistered"}));
}

// A task that takes no facades runs all the same; asking for one answers
// that it has none.
TEST_F(OneTask, TaskWithoutFacadesRuns)
{
    g_withoutFacades = true;
    boot("start 80000007");
    // The plug-in host's notice reaches the task as 0x2000000.
    Kestrel::PlatformAdapter adapter;
    EXPECT_EQ(adapter.notifyTask(kTask), 0u);
    ASSERT_TRUE(log.waitFor("2000000"));
}

// A root published or withdrawn while the task runs reaches it through the
// broker's notice (0x800000).
TEST_F(OneTask, BrokerNoticeAttachesAndDetachesFacades)
{
    publishAtBoot = false;
    boot();
    ASSERT_TRUE(log.waitFor("updating"));  // the task's first update found nothing
    ASSERT_EQ(memory.publish(), 0u);
    ASSERT_TRUE(log.waitFor("updating", 2));
    ASSERT_TRUE(log.waitFor("attached Mixing"));
    // In use: withdrawn in two steps, the task lets go on the broker's notice.
    EXPECT_EQ(memory.withdraw(), 0x80000004u);
    ASSERT_TRUE(log.waitFor("detached Mixing"));
    while (memory.withdraw() == 0x80000004u)
        oswrap_sleep(5);
    int32_t state = 0;
    EXPECT_EQ(DeviceControl::Broker::getInstance().getItemState(&state, "Mixing"), 0x80000006u);
}

// A prefetch request routed to PREFTCH: the scene list reads the scene, and
// the requester learns through its event bits whether it arrived.
TEST_F(OneTask, PrefetchRequestRoutedToThePrefetchTask)
{
    boot("start 0", kPrefetchBodies);
    ASSERT_TRUE(waitUntilRunning(21));
    PrefetchScenes scenes;
    std::atomic<bool> cancel{false};
    for (bool stop : {false, true}) {
        cancel = stop;
        KRNL_COMMAND command{};
        command.size = KRNL_COMMAND_SIZE;
        command.commandWord = 0x1581;  // task 21, asynchronous, command 1
        const PREFETCH_REQUEST request{"12.05", &scenes, reinterpret_cast<uintptr_t>(&cancel), 1, kTask, kTask,
                                       0x8, 0x10, 25};
        std::memcpy(command.payload, &request, sizeof request);
        KRNL_PROGRESS progress;
        EXPECT_EQ(krnl_sendCommand(KRNL_MBX_KERNEL, KRNL_MBX_HOST_REPLY, &command, &progress),
                  stop ? 0x80000013u : 0u);
        ASSERT_TRUE(log.waitFor("prefetch 12.05 kind 1 mode 1", stop ? 2 : 1));
        ASSERT_TRUE(log.waitFor(stop ? "event 10" : "event 8"));
        uint32_t pattern = 0;
        oswrap_pollEventFlag(&pattern, 25, 0xFFFFFFFF, OSWRAP_WAIT_OR);
        EXPECT_EQ(pattern, stop ? 0x10u : 0x8u);
    }
}

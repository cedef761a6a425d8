// MIXKRNL, the kernel task: boot in two phases, command routing, state
// reports, system-mode changes and the system-information interface.
#include <cstdarg>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "krnl.h"
#include "olib_log.h"
#include "krnl_services.h"
#include "sysinfo.h"

namespace {

struct KernelState {
    std::atomic<uint32_t> current{0};
    uint32_t target = 0;
    uint32_t previous = 0;  // the mode the running change started from
    // A change runs until every listed task reached its state, also one that
    // goes back to the mode it started from.
    bool changing = false;
    const int32_t* list = nullptr;
    uint64_t asked = 0;      // tasks sent their state message in the running change
    int32_t waitingFor = 0;  // the task the walk waits on, and since when the console stood still
    uint32_t waitingSince = 0;
    uint64_t activitySeen = 0;
    uint64_t givenUp = 0;    // tasks the running change no longer waits for
    // One state message per started task: a task that reported late may be
    // asked while an earlier one has not yet read its message, so they
    // cannot share one.
    KRNL_MESSAGE stateMessages[KRNL_STARTED_TASKS]{};
};

KernelState g_kernel;
std::atomic<bool> g_serving{false};
std::atomic<uint32_t> g_boot{KRNL_BOOT_NONE};
std::mutex g_bootMutex;
std::condition_variable g_bootChanged;

// The mutex is taken between the store and the notice, so a waiter between
// its test and its sleep cannot miss the change.
void setBootState(uint32_t state)
{
    g_boot.store(state);
    { std::lock_guard<std::mutex> lock(g_bootMutex); }
    g_bootChanged.notify_all();
}
// A task on its way to a new state may work for long (device control builds
// every memory before it runs): it is given up only once the console has
// stood still for the limit. Ending asks less patience of a task: one that
// does not end holds up the program's own end.
std::atomic<uint32_t> g_stateChangeLimitMs{KRNL_STALL_LIMIT_MS};
constexpr uint32_t kEndLimitMs = 10000;

const int32_t kServiceList[] = {27, 13, 12, 28, 5, 4, 14, 9, 8, 7, 10, 6, 0};
const int32_t kShutdownList[] = {27, 12, 13, 24, 25, 23, 21, 18, 5, 4, 14, 8, 20, 6, 0};

uint8_t g_logArea[1284];

uint32_t nowMs()
{
    uint32_t ms = 0;
    oswrap_getTimeMs(&ms);
    return ms;
}

// True when every task of the phase was started and took its start.
bool bootPhase(uint32_t mask)
{
    krnl_createEventFlags(mask, krnl_flagDefs);
    krnl_createSemaphores(mask, krnl_semDefs);
    krnl_createMailboxes(mask, krnl_mbxDefs);
    krnl_createTasks(mask, krnl_taskDefs);
    uint32_t wanted = 0;
    for (const OSWRAP_TASK_DEF* d = krnl_taskDefs; d->attribute != 0; ++d)
        wanted += (d->attribute & mask) != 0;
    return krnl_startTasks(krnl_getTaskTable(), "MIXKRNL", 0, mask, krnl_taskDefs) == wanted;
}

KRNL_TASK_ENTRY* entryOf(int32_t taskId)
{
    int32_t index = 0;
    if (taskId == 0 || krnl_findTaskEntry(&index, taskId, krnl_getTaskTable()) != 0)
        return nullptr;
    return &krnl_getTaskTable()[index];
}

// A routed command; answers what goes back to the sender, or 0 for none.
uint32_t route(KRNL_MESSAGE* m)
{
    KRNL_COMMAND* c = m->commandRecord;
    if (c == nullptr)
        return KRNL_E_REFUSED;
    // A command without a command byte names nothing to do; its sender waits
    // for an answer all the same.
    if ((c->commandWord & 0xFF) == 0) {
        krnl_finishCommand(KRNL_E_REFUSED, m);
        return KRNL_E_REFUSED;
    }
    KRNL_TASK_ENTRY* target = entryOf((c->commandWord >> 8) & 0x3F);
    if (g_kernel.changing || g_kernel.current.load() == KRNL_MODE_SHUTDOWN || target == nullptr || target->busy != 0
        || target->state != KRNL_STATE_RUNNING || target->mailbox == 0) {
        krnl_finishCommand(KRNL_E_REFUSED, m);
        return KRNL_E_REFUSED;
    }
    // The slot holds a command of the protocol size: a record claiming more
    // (or less than its header) is refused, never copied.
    if (oswrap_copyCommand(&target->command, c) != 0) {
        krnl_finishCommand(KRNL_E_REFUSED, m);
        return KRNL_E_REFUSED;
    }
    target->message = *m;
    target->message.commandRecord = &target->command;
    target->command.commandWord &= 0xFF;
    target->message.link = nullptr;
    target->message.sender = KRNL_TASK_MIXKRNL;
    target->message.replyMailbox = KRNL_MBX_KERNEL;
    target->message.result = 0;
    target->busy = target->command.commandWord & 0xFF;
    if (oswrap_sendMailbox(target->mailbox, &target->message) != 0) {
        target->busy = 0;
        krnl_finishCommand(KRNL_E_REFUSED, m);
        return KRNL_E_REFUSED;
    }
    if (krnl_isPlatformTask(*target))
        oswrap_setTaskFlag(target->taskId, KRNL_FLAG_MESSAGE);
    return (c->commandWord & 0x80) ? KRNL_ACCEPTED_ASYNC : KRNL_DELIVERED;
}

uint64_t taskBit(int32_t taskId)
{
    return (taskId >= 0 && taskId < 64) ? uint64_t(1) << taskId : 0;
}

void beginModeChange(uint32_t mode)
{
    g_kernel.previous = g_kernel.current.load();
    g_kernel.target = mode;
    g_kernel.list = plfu_getModeTaskList(mode);
    g_kernel.asked = 0;
    g_kernel.waitingFor = 0;
    g_kernel.givenUp = 0;
    g_kernel.changing = true;
}

// A task that does not reach its state within the limit. Its entry keeps the
// state it reported: the kernel never records a state a task is not in. At
// shutdown the task is ended and then counts as terminated; any other change
// goes back to the mode it started from. Answers true when the walk goes on.
bool giveUp(KRNL_TASK_ENTRY* e, uint16_t want)
{
    olib_log("kernel: task %d did not reach state %d\n", int(e->taskId), int(want));
    g_kernel.givenUp |= taskBit(e->taskId);
    g_kernel.waitingFor = 0;
    if (g_kernel.target == KRNL_MODE_SHUTDOWN) {
        OSWRAP_TASK_STATUS status{};
        if (oswrap_terminateTask(e->taskId) == 0
            || (oswrap_referTask(&status, e->taskId) == 0 && status.state == OSWRAP_TASK_DORMANT)) {
            std::lock_guard<std::mutex> rows(krnl_taskTableLock());
            e->state = KRNL_STATE_TERMINATED;
        }
        return true;
    }
    const uint32_t back = g_kernel.previous;
    const uint64_t keep = g_kernel.givenUp;
    beginModeChange(back);
    g_kernel.previous = back;
    g_kernel.givenUp = keep;
    return false;
}

void stepModeChange(SysInfo* info)
{
    if (!g_kernel.changing)
        return;
    const uint32_t mode = g_kernel.target;
    // Answers true while the walk has to wait for this task.
    auto consider = [&](KRNL_TASK_ENTRY* e) -> bool {
        if (e == nullptr || (g_kernel.givenUp & taskBit(e->taskId)))
            return false;
        const uint16_t want = plfu_getTaskStateForMode(mode, e->taskId);
        if (e->state == 0 || e->state == 1 || e->state == KRNL_STATE_TERMINATED || e->state == want)
            return false;
        const uint32_t now = nowMs();
        const uint64_t activity = oswrap_activity();
        if (e->taskId != g_kernel.waitingFor || activity != g_kernel.activitySeen) {
            g_kernel.waitingFor = e->taskId;
            g_kernel.waitingSince = now;
            g_kernel.activitySeen = activity;
        }
        // Each task is asked once. One that still holds a routed command
        // cannot take its state message yet: it is asked again on a later
        // step, once it took the command.
        KRNL_MESSAGE* message = &g_kernel.stateMessages[e - krnl_getTaskTable()];
        if (!(g_kernel.asked & taskBit(e->taskId)) && krnl_requestTaskState(want, message, e, mode) == 0)
            g_kernel.asked |= taskBit(e->taskId);
        const uint32_t limit = mode == KRNL_MODE_SHUTDOWN ? kEndLimitMs : g_stateChangeLimitMs.load();
        if (now - g_kernel.waitingSince > limit)
            return !giveUp(e, want);
        return true;
    };
    bool pending = false;
    if (g_kernel.list) {
        for (const int32_t* id = g_kernel.list; *id != 0 && !pending; ++id)
            pending = consider(entryOf(*id));
    } else {
        for (KRNL_TASK_ENTRY* e = krnl_getTaskTable(); e->attribute != 0 && !pending; ++e)
            pending = consider(e);
    }
    if (!pending && g_kernel.target == mode) {
        g_kernel.changing = false;
        g_kernel.current.store(mode);
        if (info)
            info->setInt("sys", 0, "sysmode", 0, int32_t(mode));
    }
}

// Requests that reach the kernel after it stopped serving get an answer, so
// no sender waits for one that never comes.
void refuseLeftRequests()
{
    void* raw = nullptr;
    while (oswrap_receiveMailboxTimeout(&raw, KRNL_MBX_KERNEL, 0) == 0 && raw != nullptr) {
        auto* m = static_cast<KRNL_MESSAGE*>(raw);
        if (m->command == KRNL_CMD_COMMAND && m->result == 0)
            krnl_finishCommand(KRNL_E_REFUSED, m);
        if (m->replyMailbox == 0 || (m->command == KRNL_CMD_COMMAND && m->result != 0))
            continue;
        const int32_t to = m->replyMailbox;
        m->link = nullptr;
        m->sender = KRNL_TASK_MIXKRNL;
        m->result = m->command == KRNL_CMD_COMMAND ? KRNL_E_REFUSED : KRNL_E_MODE;
        m->replyMailbox = 0;
        oswrap_sendMailbox(to, m);
    }
}

void shutdown()
{
    plfu_stopServices();
    KRNL_TASK_ENTRY* table = krnl_getTaskTable();
    int n = 0;
    while (n < KRNL_STARTED_TASKS && table[n].attribute != 0)
        ++n;
    for (int i = n - 1; i >= 0; --i) {
        const uint32_t a = table[i].attribute;
        if ((a & 0x80000000u) && !(a & 0x10000000u) && table[i].state != KRNL_STATE_TERMINATED)
            oswrap_terminateTask(table[i].taskId);
    }
    krnl_clearCyclicEvents();
    krnl_deleteSysInfo();
}

} // namespace

void krnl_setStateChangeLimitMs(uint32_t ms)
{
    g_stateChangeLimitMs.store(ms);
}

bool krnl_isServing()
{
    return g_serving.load();
}

uint32_t krnl_getBootState()
{
    return g_boot.load();
}

uint32_t krnl_waitBootStateChange(uint32_t seen, uint32_t limitMs)
{
    std::unique_lock<std::mutex> lock(g_bootMutex);
    g_bootChanged.wait_for(lock, std::chrono::milliseconds(limitMs), [seen] { return g_boot.load() != seen; });
    return g_boot.load();
}

uint32_t krnl_getCurrentMode()
{
    return g_kernel.current.load();
}

uint32_t plfu_getInitialSysMode(uint32_t flag, uint32_t* out)
{
    if (out)
        *out = 0;
    return (flag & 0xFFFF) ? 2 : 1;
}

const int32_t* plfu_getModeTaskList(uint32_t mode)
{
    if (mode == 3 || mode == 7)
        return kServiceList;
    if (mode == 9)
        return kShutdownList;
    return nullptr;
}

uint16_t plfu_getTaskStateForMode(uint32_t mode, int32_t taskId)
{
    if (mode >= 3 && mode <= 7)
        return (taskId == 6 || taskId == 8 || taskId == 10) ? KRNL_STATE_SERVICE : KRNL_STATE_STOPPED;
    if (mode == 9)
        return KRNL_STATE_TERMINATED;
    return KRNL_STATE_RUNNING;
}

uint32_t plfu_initBroker()
{
    return DeviceControl::Broker::getInstance().initialize(13, &BrokerNotifier::getInstance());
}

uint32_t plfu_startServices()
{
    startSocketService();
    startDiscoveryService();
    UI::installNotifyCallbacks();
    return 0;
}

uint32_t plfu_stopServices()
{
    stopDiscoveryService();
    stopSocketService();
    return 0;
}

uint32_t krnl_clearLogArea()
{
    const bool locked = oswrap_waitSemaphore(KRNL_SEM_SYSLOG) == 0;
    std::memset(g_logArea, 0, sizeof g_logArea);
    if (locked)
        oswrap_signalSemaphore(KRNL_SEM_SYSLOG);
    return 0;
}

uint32_t krnl_requestTaskState(uint16_t state, KRNL_MESSAGE* buffer, KRNL_TASK_ENTRY* entry, uint32_t value)
{
    if (entry == nullptr || buffer == nullptr)
        return KRNL_E_GENERAL;
    if (entry->mailbox == 0) {
        switch (state) {
        case KRNL_STATE_STOPPED: oswrap_suspendTask(entry->taskId); break;
        case KRNL_STATE_RUNNING:
        case KRNL_STATE_SERVICE: oswrap_resumeTask(entry->taskId); break;
        case KRNL_STATE_TERMINATED: oswrap_terminateTask(entry->taskId); break;
        default: break;
        }
        return 0;
    }
    if (entry->busy != 0)
        return KRNL_E_GENERAL;
    uint32_t command;
    switch (state) {
    case KRNL_STATE_STOPPED: command = 3; break;
    case KRNL_STATE_RUNNING: command = 2; break;
    case KRNL_STATE_SERVICE: command = 4; break;
    case KRNL_STATE_TERMINATED: command = 5; break;
    default: return KRNL_E_GENERAL;
    }
    std::memset(buffer, 0, sizeof *buffer);
    buffer->command = command;
    buffer->sender = KRNL_TASK_MIXKRNL;
    buffer->param0 = uint16_t(value);
    const uint32_t r = oswrap_sendMailbox(entry->mailbox, buffer);
    if (r == 0 && krnl_isPlatformTask(*entry))
        oswrap_setTaskFlag(entry->taskId, KRNL_FLAG_MESSAGE);
    return r;
}

int krnl_main(uint32_t flag, void*)
{
    setBootState(KRNL_BOOT_RUNNING);
    krnl_createSysInfo();
    SysInfo* info = krnl_getSysInfo();
    krnl_createSysInfoRoot(info);
    initUnitInfo(info);

    {
        std::lock_guard<std::mutex> rows(krnl_taskTableLock());
        std::memset(krnl_getTaskTable(), 0, sizeof(KRNL_TASK_ENTRY) * KRNL_STARTED_TASKS);
    }
    g_kernel.current.store(0);
    beginModeChange(0);
    g_kernel.changing = false;
    bool complete = bootPhase(KRNL_CREATE_BOOT);
    initConsoleModules();

    krnl_setModelNo(3);
    krnl_getModelNo();
    uint32_t ignored = 0;
    const uint32_t mode = plfu_getInitialSysMode(flag, &ignored);
    krnl_setSysMode(mode);
    beginModeChange(mode);
    g_kernel.changing = false;
    g_kernel.current.store(mode);

    plfu_initBroker();
    plfu_startServices();
    complete = bootPhase(KRNL_CREATE_ALWAYS | (mode == KRNL_MODE_NORMAL ? KRNL_CREATE_MODE1 : 0)) && complete;

    KRNL_TASK_ENTRY scratch{};
    g_serving.store(true);
    setBootState(complete ? KRNL_BOOT_COMPLETE : KRNL_BOOT_INCOMPLETE);
    while (g_kernel.current.load() != KRNL_MODE_SHUTDOWN) {
        void* raw = nullptr;
        // The kernel also wakes without mail to see whether a mode change stalls.
        const uint32_t received = oswrap_receiveMailboxTimeout(&raw, KRNL_MBX_KERNEL, 100);
        // The host ends the kernel itself when it does not take mode 9.
        if (received == OSWRAP_E_TERMINATED)
            break;
        if (received == 0 && raw != nullptr) {
            auto* m = static_cast<KRNL_MESSAGE*>(raw);
            KRNL_TASK_ENTRY* sender = entryOf(m->sender);
            if (sender == nullptr) {
                std::memset(&scratch, 0, sizeof scratch);
                sender = &scratch;
            }
            uint32_t answer = 0;
            switch (m->command) {
            case KRNL_CMD_COMMAND:
                if (m->result == 0)
                    answer = route(m);
                else
                    sender->busy = 0;
                break;
            case KRNL_CMD_STATE: {
                // Hosts read the rows under the table lock while tasks report.
                std::lock_guard<std::mutex> rows(krnl_taskTableLock());
                sender->state = m->param0;
                sender->stateMode = m->param1;
                answer = KRNL_DONE;
                break;
            }
            case KRNL_CMD_SYSMODE:
                if (!g_kernel.changing) {
                    beginModeChange(m->param0);
                    answer = KRNL_DONE;
                } else {
                    answer = KRNL_E_MODE;
                }
                break;
            default: {
                const uint32_t r = plfu_sysif(m, info);
                answer = r == 5 ? KRNL_E_MODE : r;
                break;
            }
            }
            // Every message that has an answer goes back where it names; one
            // without a reply mailbox has nobody waiting for it.
            if (answer != 0 && m->replyMailbox != 0) {
                const int32_t to = m->replyMailbox;
                m->link = nullptr;
                m->sender = KRNL_TASK_MIXKRNL;
                m->result = answer;
                m->replyMailbox = 0;
                oswrap_sendMailbox(to, m);
            }
        }
        stepModeChange(info);
    }
    g_serving.store(false);
    refuseLeftRequests();
    shutdown();
    setBootState(KRNL_BOOT_NONE);
    oswrap_exitTask();
    return 0;
}

// ------------------------------------------------------------ system interface

namespace {

struct SysifRow {
    uint32_t command;
    int32_t sender;
};
constexpr SysifRow kSysifRows[] = {
    {13, 14}, {14, 8}, {15, 6}, {16, 6}, {17, 6}, {18, 6}, {19, 6}, {20, 8},
    {21, 13}, {22, 16}, {23, 17}, {24, 6}, {25, 4}, {26, 24}, {27, 17}, {28, 27},
};

uint32_t connection(SysInfo* info, const KRNL_MESSAGE* m, bool rack)
{
    const char* name = m->name;
    const uint32_t entry = m->param0, element = m->param1;
    const int32_t value = int32_t(m->param2), unit = int32_t(m->param3);
    uint32_t r = 0;
    auto set = [&](const char* parameter, int32_t v) {
        r |= info->setInt("Communication", entry, parameter, element, v);
    };
    if (!rack && std::strcmp(name, "Direction") == 0) {
        set("TargetUnitID", unit);
        set("Direction", value);
        return r;
    }
    if (!rack && std::strcmp(name, "ConnectProgress") != 0) {
        set(name, value);
        return r;
    }
    const char* idName = !rack ? "TargetUnitID"
                               : (std::strcmp(name, "ConnectTARNProgress") == 0 ? "TargetTARNID" : "TargetCSIOID");
    if (value != 0)
        set(idName, unit);
    set(name, value);
    if (value == 0) {
        set(idName, 0);
        if (!rack)
            set("ConnectPurpose", 0);
    }
    dbgPrint("plfu_sysif InfoName[%s], ownerIndex[%d], unitIndex[%d], unitId[0x%x], state[%d]\n", name,
             int(entry), int(element), unsigned(unit), int(value));
    return r;
}

} // namespace

uint32_t plfu_sysif(KRNL_MESSAGE* m, SysInfo* info)
{
    if (m == nullptr || info == nullptr)
        return 5;
    bool known = false;
    for (const SysifRow& row : kSysifRows)
        known = known || (row.command == m->command && row.sender == m->sender);
    if (!known)
        return 5;
    const int32_t p0 = m->param0, p2 = int32_t(m->param2), p3 = int32_t(m->param3);
    char name[25] = "";
    std::memcpy(name, m->name, 24);
    uint32_t r = 0;
    switch (m->command) {
    case 13: r = info->setInt("DSP", 0, "KestrelHostReady", 0, p0); break;
    case 14: r = connection(info, m, false); break;
    case 15:
        if (m->param4)
            r |= info->setString("Snapshot", 0, "RequestedSceneNo", 0, static_cast<const char*>(m->param4));
        if (m->param5)
            r |= info->setString("Snapshot", 0, "SceneNo", 0, static_cast<const char*>(m->param5));
        break;
    case 16: r = info->setInt("Snapshot", 0, "ListReady", 0, p2); break;
    case 17:
        r = info->setInt("Snapshot", 0, "ConvertStatus", 0, p2);
        r |= info->setInt("Snapshot", 0, "ConvertProgress", 0, p3);
        break;
    case 18: r = info->setInt("Snapshot", 0, "ReceiveSync", 0, p2); break;
    case 19: r = info->setInt("StartUp", 0, "Condition", 0, p0); break;
    case 20: r = connection(info, m, true); break;
    case 21: r = info->setInt("HUI_SubCpu", 0, name, p0, p2); break;
    case 22: r = info->setInt("MIDIGPI_SubCpu", 0, name, p0, p2); break;
    case 23: r = info->setInt("LocalIO_SubCpu", 0, name, p0, p2); break;
    case 24:
        if (p3 != 0 && p3 != 1)
            return 5;
        r = info->setInt(p3 == 0 ? "Save" : "Load", 0, "Progress", 0, p2);
        break;
    case 25:
        r = info->setInt("FirmwareUpdate", 0, "Progress", 0, p2);
        r |= info->setInt("FirmwareUpdate", 0, "CurrentStep", 0, p3);
        r |= info->setInt("FirmwareUpdate", 0, "Status", 0, p0);
        r |= info->setInt("FirmwareUpdate", 0, "AllStep", 0, m->param1);
        break;
    case 26: r = info->setInt("Mirror", 0, "APIReady", 0, p2); break;
    case 27: r = info->setInt("TLE-V4", 0, "BuiltInPartnerID", 0, p2); break;
    case 28:
        if (m->param4)
            r |= info->setString("ExLog", 0, name, 0, static_cast<const char*>(m->param4));
        r |= info->setInt("ExLog", 0, "Progress", 0, p2);
        r |= info->setInt("ExLog", 0, "Status", 0, p3);
        break;
    default: return 5;
    }
    if (r & 0x80000000u)
        return 5;
    krnl_broadcastEvent(0, 1, krnl_getAllTasksMask(), KRNL_FLAG_SYSINFO, 0);
    return KRNL_DONE;
}

// Kernel services of the console software on top of the kernel object layer:
// the definition tables of every task, event flag, semaphore and mailbox, the
// start handshake, the kernel task with its system modes and command routing,
// requests, commands, events, cyclic events and the 10 ms time base.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "Broker.h"
#include "oswrap.h"

// ------------------------------------------------------------ result words
constexpr uint32_t KRNL_OK = 0;
constexpr uint32_t KRNL_E_GENERAL = 0x80000000;
constexpr uint32_t KRNL_E_ARGUMENT = 0x80000001;
constexpr uint32_t KRNL_E_TERMINATED = 0x80000002;
constexpr uint32_t KRNL_E_REQUEST = 0x80000003;
constexpr uint32_t KRNL_E_REFUSED = 0x80000004;
constexpr uint32_t KRNL_E_MODE = 0x80000005;
constexpr uint32_t KRNL_E_SIZE = 0x80000006;
constexpr uint32_t KRNL_E_TIMEOUT = 0x80000007;
constexpr uint32_t KRNL_E_NOANSWER = 0x80000008;
constexpr uint32_t KRNL_E_FULL = 0x80000009;
constexpr uint32_t KRNL_E_EMPTY = 0x8000000C;
constexpr uint32_t KRNL_E_UNKNOWN = 0x8000000D;

// Answers of the kernel task.
constexpr uint32_t KRNL_DELIVERED = 1;
constexpr uint32_t KRNL_DONE = 2;
constexpr uint32_t KRNL_ACCEPTED_ASYNC = 8;

// ------------------------------------------------------------ definitions
constexpr uint32_t KRNL_CREATE_BOOT = 0x80000000;
constexpr uint32_t KRNL_CREATE_ALWAYS = 0x40000000;
constexpr uint32_t KRNL_CREATE_MODE1 = 0x20000000;
constexpr uint32_t KRNL_CREATE_KEEP = 0x10000000;
constexpr uint32_t KRNL_PLATFORM_FEATURES = 0x00090000;

constexpr int KRNL_TASK_DEFS = 26;
constexpr int KRNL_FLAG_DEFS = 25;
constexpr int KRNL_SEM_DEFS = 29;
constexpr int KRNL_MBX_DEFS = 58;
constexpr int KRNL_TASK_BODIES = 25;
constexpr int KRNL_STARTED_TASKS = 30;

// Each table ends with a row whose attribute word is 0.
extern const OSWRAP_TASK_DEF krnl_taskDefs[KRNL_TASK_DEFS + 1];
extern const OSWRAP_FLAG_DEF krnl_flagDefs[KRNL_FLAG_DEFS + 1];
extern const OSWRAP_SEM_DEF krnl_semDefs[KRNL_SEM_DEFS + 1];
extern const OSWRAP_MBX_DEF krnl_mbxDefs[KRNL_MBX_DEFS + 1];

// Task ids the kernel refers to.
constexpr int32_t KRNL_TASK_MIXKRNL = 1;
constexpr int32_t KRNL_TASK_TIMKRNL = 2;
constexpr int32_t KRNL_MBX_KERNEL = 1;
// The kernel's own reply mailbox: it takes the start messages of the tasks.
constexpr int32_t KRNL_MBX_KERNEL_REPLY = 2;
// The reply mailbox of the threads that are no console task (the host),
// beyond the ids of the definition table.
constexpr int32_t KRNL_MBX_HOST_REPLY = 99;
constexpr int32_t KRNL_SEM_SYSINFO = 1;
constexpr int32_t KRNL_SEM_SYSLOG = 2;

// A task body bound by name: (parent task name, own task name, start argument).
using KRNL_TASK_BODY = int (*)(const char* parent, const char* own, void* startArgument);
struct KRNL_TASK_BINDING {
    const char* name;
    KRNL_TASK_BODY body;
};

struct KRNL_START_ARG {
    const char* parentName;
    const char* ownName;
    uint32_t value;
    KRNL_MESSAGE* startMessage;
};

// One task the kernel started.
struct KRNL_TASK_ENTRY {
    uint32_t attribute;
    uint16_t state;
    uint16_t stateMode;
    uint16_t taskId;
    uint16_t priority;
    uint16_t spare0;
    uint16_t mailbox;
    uint16_t eventFlag;
    uint16_t replyMailbox;
    uint16_t busy;
    uint16_t spare1;
    KRNL_MESSAGE message;
    KRNL_COMMAND command;
};

uint32_t krnl_createEventFlags(uint32_t mask, const OSWRAP_FLAG_DEF* table);
uint32_t krnl_createSemaphores(uint32_t mask, const OSWRAP_SEM_DEF* table);
uint32_t krnl_createMailboxes(uint32_t mask, const OSWRAP_MBX_DEF* table);
uint32_t krnl_createTasks(uint32_t mask, const OSWRAP_TASK_DEF* table);
uint32_t krnl_startTasks(KRNL_TASK_ENTRY* table, const char* parentName, uint32_t value, uint32_t mask,
                         const OSWRAP_TASK_DEF* definitions);
uint32_t krnl_acceptStart(const char** parentName, const char** ownName, uint32_t* value, void* startArgument);
uint32_t krnl_resolveTask(const char* name, int32_t* taskId, int32_t* mailbox, int32_t* replyMailbox,
                          int32_t* eventFlag);
uint32_t krnl_findTaskEntry(int32_t* index, int32_t taskId, const KRNL_TASK_ENTRY* table);
KRNL_TASK_ENTRY* krnl_getTaskTable();
// The kernel adds rows to the started-task table while the tasks it started
// first already walk it to flag the others. A row's identity (attribute, id,
// mailboxes, event flag) and the end mark are written under this lock, and
// other threads walk the rows under it. A plain mutex: the tasks flag each
// other often, and a reader-preferring lock would keep the kernel's start-up
// waiting. The state and busy words are the kernel task's own.
std::mutex& krnl_taskTableLock();
uint32_t krnl_bindTaskEntries(const KRNL_TASK_BINDING* bindings);
uint32_t krnl_findTaskEntryFunction(KRNL_TASK_BODY* body, const KRNL_TASK_BINDING* table, const char* name);
const KRNL_TASK_BINDING* krnl_getTaskBindings();
bool krnl_isPlatformTask(const KRNL_TASK_ENTRY& entry);

void plfu_mixkrnlEntry(void* startArgument);
void plfu_timkrnlEntry(void* startArgument);
void plfu_taskEntry(void* startArgument);

// ------------------------------------------------------------ kernel task
constexpr uint16_t KRNL_STATE_NONE = 0;
constexpr uint16_t KRNL_STATE_STOPPED = 2;
constexpr uint16_t KRNL_STATE_RUNNING = 3;
constexpr uint16_t KRNL_STATE_SERVICE = 4;
constexpr uint16_t KRNL_STATE_TERMINATED = 5;

constexpr uint32_t KRNL_CMD_START = 1;
constexpr uint32_t KRNL_CMD_COMMAND = 6;
constexpr uint32_t KRNL_CMD_STATE = 8;
constexpr uint32_t KRNL_CMD_SYSMODE = 9;

constexpr uint32_t KRNL_MODE_NORMAL = 1;
constexpr uint32_t KRNL_MODE_SHUTDOWN = 9;

int krnl_main(uint32_t flag, void* startArgument);
uint32_t krnl_requestTaskState(uint16_t state, KRNL_MESSAGE* buffer, KRNL_TASK_ENTRY* entry, uint32_t value);
uint32_t krnl_finishCommand(uint32_t result, KRNL_MESSAGE* message);
uint32_t plfu_getInitialSysMode(uint32_t flag, uint32_t* out);
uint32_t plfu_initBroker();
uint32_t plfu_startServices();
uint32_t plfu_stopServices();
// The task ids a change to the mode walks (zero-terminated), null for every started task.
const int32_t* plfu_getModeTaskList(uint32_t mode);
uint16_t plfu_getTaskStateForMode(uint32_t mode, int32_t taskId);
class SysInfo;
uint32_t plfu_sysif(KRNL_MESSAGE* message, SysInfo* info);
uint32_t krnl_clearLogArea();
// The current and target system mode as the kernel task keeps them.
uint32_t krnl_getCurrentMode();
// True while the kernel task takes requests (from boot until mode 9 is reached).
bool krnl_isServing();
// The kernel's boot: 0 not started or ended, 1 booting, 2 serving with every
// task of both phases started, 3 serving after a phase that could not start
// all of its tasks.
constexpr uint32_t KRNL_BOOT_NONE = 0;
constexpr uint32_t KRNL_BOOT_RUNNING = 1;
constexpr uint32_t KRNL_BOOT_COMPLETE = 2;
constexpr uint32_t KRNL_BOOT_INCOMPLETE = 3;
uint32_t krnl_getBootState();
// Sleeps until the boot state changes from `seen` or the limit passes, and
// answers the state then: a host waiting for the boot is woken by each
// change instead of looking again and again.
uint32_t krnl_waitBootStateChange(uint32_t seen, uint32_t limitMs);

// How long the kernel waits, while the console stands still, for a task that
// was asked to change state before it takes the task as gone and goes on (a
// wait the console leaves open); the stall limit unless set. The shutdown
// gives a task that does not end 10 s of stillness.
void krnl_setStateChangeLimitMs(uint32_t ms);

// ------------------------------------------------------------ messaging
// Status block of an asynchronous command: the target writes the result, then
// the state, which the sender polls; both atomic.
struct KRNL_STATUS {
    std::atomic<uint16_t> state{0};
    std::atomic<uint32_t> result{0};
    uint32_t words[4] = {0, 1, 0, 0};
};
constexpr uint16_t KRNL_STATUS_FINISHED = 3;

using KRNL_PROGRESS_CALLBACK = void (*)(void* user, KRNL_STATUS* status);
struct KRNL_PROGRESS {
    uint32_t firstWaitMs = 100;
    uint32_t pollMs = 100;
    uint32_t limitMs = 0;  // 0: the process's command wait limit
    KRNL_PROGRESS_CALLBACK callback = nullptr;
    void* user = nullptr;
    // Set by the sender's owner to give up waiting (the answer is then 0x80000007).
    const std::atomic<bool>* cancel = nullptr;
    KRNL_STATUS status;
};

struct KRNL_REQUEST_PARAMS {
    uint16_t p0 = 0;
    uint16_t p1 = 0;
    uint32_t p2 = 0;
    uint32_t p3 = 0;
    void* p4 = nullptr;
    void* p5 = nullptr;
};

// Waits the console leaves without an end: a request's answer and an
// asynchronous command's completion end after this limit with an error.
void krnl_setWaitLimitMs(uint32_t ms);
uint32_t krnl_getWaitLimitMs();

// A wait for something only the console can end (a request's end, a task
// reaching its state, the console coming up) is given up only when the
// console has stalled: none of its tasks did anything another task could see
// (oswrap_activity) for the stall limit. However slow the machine, a console
// still working keeps moving, so such a wait never ends by the clock alone.
constexpr uint32_t KRNL_STALL_LIMIT_MS = 5 * 60 * 1000;
void krnl_setStallLimitMs(uint32_t ms);
uint32_t krnl_getStallLimitMs();

// Watches the console from its making on: stalled() holds once the console
// has stood still for the limit, each move it sees starting the count anew.
class KrnlStallWatch {
public:
    explicit KrnlStallWatch(uint32_t limitMs = krnl_getStallLimitMs());
    bool stalled();
    // How long the console may still stand still before it counts as stalled.
    std::chrono::milliseconds left() const;
    uint32_t limitMs() const { return limitMs_; }

private:
    uint64_t seen_;
    std::chrono::steady_clock::time_point since_;
    uint32_t limitMs_;
};

uint32_t krnl_sendRequest(int32_t kernelMailbox, int32_t replyMailbox, uint32_t command,
                          const KRNL_REQUEST_PARAMS* params);
uint32_t krnl_sendNamedRequest(int32_t kernelMailbox, int32_t replyMailbox, uint32_t command, const char* name,
                               const KRNL_REQUEST_PARAMS* params);
uint32_t krnl_requestSystemMode(int32_t kernelMailbox, int32_t replyMailbox, uint32_t mode);
uint32_t krnl_requestShutdown(int32_t kernelMailbox, int32_t replyMailbox);
// An asynchronous command sent without a progress record completes into a
// default record of its own, kept as long as the kernel or the target may
// still write it. A caller's own record must stay alive until its state is
// finished or the console has ended.
uint32_t krnl_sendCommand(int32_t kernelMailbox, int32_t replyMailbox, KRNL_COMMAND* command,
                          KRNL_PROGRESS* progress);
// Requests and default records left behind by senders that stopped waiting:
// how many are held, and freeing them once no console thread is left.
uint32_t krnl_countAbandoned();
void krnl_releaseAbandoned();
// The buffer's size field says how many bytes of the record the caller takes.
uint32_t krnl_receiveMessage(int32_t mailbox, KRNL_COMMAND* buffer, uint16_t* state, uint32_t* parameter);
uint32_t krnl_receiveMessageSimple(int32_t mailbox, KRNL_COMMAND* buffer, uint16_t* state);

constexpr uint32_t KRNL_FLAG_MESSAGE = 0x40000000;
constexpr uint32_t KRNL_FLAG_SYSINFO = 0x20000000;
constexpr uint32_t KRNL_FLAG_EVENT = 0x10000000;
constexpr uint32_t KRNL_FLAG_REFRESH = 0x00800000;

uint32_t krnl_waitEvent(uint32_t* flags, uint32_t eventPattern, int32_t ms, int32_t eventFlag, uint32_t* events);
uint32_t krnl_waitTaskEvent(uint32_t* flags, uint32_t eventPattern, int32_t ms, int32_t eventFlag,
                            uint32_t* events);
uint32_t krnl_postEvent(int32_t taskId, uint32_t bits);
uint32_t krnl_broadcastEvent(int self, int others, const uint32_t* mask, uint32_t taskFlagBits, uint32_t eventBits);
uint32_t krnl_notifyTasks(int self, uint32_t bits, const int32_t* tasks);
uint32_t krnl_setMaskAll(uint32_t* mask);
uint32_t krnl_setMaskTask(uint32_t* mask, int32_t id);
const uint32_t* krnl_getAllTasksMask();

struct KRNL_CYCLIC_EVENT {
    uint16_t used;
    uint16_t owner;
    uint32_t bits;
    uint32_t elapsed;
    uint32_t period;
    KRNL_CYCLIC_EVENT* self;
};
constexpr int KRNL_CYCLIC_SLOTS = 64;
uint32_t krnl_registerCyclicEvent(uint32_t bits, uint32_t initialMs, uint32_t periodMs, KRNL_CYCLIC_EVENT* record);
uint32_t krnl_unregisterCyclicEvent(KRNL_CYCLIC_EVENT* record);
uint32_t krnl_runCyclicEvents(uint32_t elapsedMs);
void krnl_clearCyclicEvents();

uint32_t krnl_sleep(uint32_t ms);
uint32_t krnl_getTaskId(int32_t* id);
uint32_t krnl_startTimeout(uint32_t ms, OSWRAP_TIMEOUT* deadline);
bool krnl_isTimeoutExpired(OSWRAP_TIMEOUT* deadline);
uint32_t krnl_msToTicks(uint32_t ms, uint32_t tickMicroseconds);
uint32_t krnl_timerTick();
int krnl_timerMain(const char* parent, const char* own, void* startArgument);

namespace TMS {

class IOSTimerCallback {
public:
    virtual ~IOSTimerCallback() = default;
    virtual void onTimer() = 0;
};

class OSTimerCallback : public IOSTimerCallback {
public:
    void onTimer() override;
};

// The periodic time base, on a thread of its own.
class OSTimer {
public:
    static OSTimer& getInstance();
    uint32_t start(uint32_t resolution, uint32_t periodMs, IOSTimerCallback* callback);
    // Stops and joins the timer thread; the callback is not called afterwards.
    uint32_t stop();
    bool running() const;
    ~OSTimer();

private:
    OSTimer() = default;
    struct Impl;
    Impl* impl_ = nullptr;
};

} // namespace TMS


class BrokerNotifier : public DeviceControl::IBrokerNotifier {
public:
    static BrokerNotifier& getInstance();
    uint32_t notify(uint32_t taskId, uint32_t kind) override;
};

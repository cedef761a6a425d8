// Kernel object layer of the console software: numbered tasks, semaphores,
// event flags and mailboxes in fixed process-wide tables, on std::thread,
// one kernel mutex and condition variables. Every operation answers a 32-bit
// result word: 0 for success, 0x8000xxxx for failure, a few small positive
// values for remarks.
#pragma once

#include <cstdint>

// Result words of the kernel object layer.
constexpr uint32_t OSWRAP_E_ID = 0x80000005;          // bad id or missing argument
constexpr uint32_t OSWRAP_E_MBXID = 0x80000006;       // bad mailbox id (send, receive)
constexpr uint32_t OSWRAP_E_NOTCREATED = 0x80000007;  // object not created
constexpr uint32_t OSWRAP_E_STATE = 0x80000008;       // wrong state (exists, started, no thread, lock)
constexpr uint32_t OSWRAP_E_TIMEOUT = 0x8000000C;     // condition not met, time-out, mailbox empty
constexpr uint32_t OSWRAP_E_NOTFOUND = 0x8000000E;    // name not found
constexpr uint32_t OSWRAP_E_NOAUTOID = 0x80000010;    // no free automatic id
constexpr uint32_t OSWRAP_E_TERMINATED = 0x80000011;  // wait ended by a termination request
constexpr uint32_t OSWRAP_E_SYSTEM = 0x80000013;      // the system refused
constexpr uint32_t OSWRAP_E_COMMANDSIZE = 0x80000004; // command record of a size outside [8, 532]

// Table sizes and id ranges.
constexpr int OSWRAP_MAX_SEMAPHORE = 100;  // created from a definition: 1..79; automatic 80..100
constexpr int OSWRAP_MAX_EVENTFLAG = 100;  // created: 1..59
constexpr int OSWRAP_MAX_MAILBOX = 120;    // created: 1..99
constexpr int OSWRAP_MAX_TASK = 70;        // created from a definition: 1..59; automatic 60..70
constexpr int OSWRAP_FOREIGN_THREADS = 100;
constexpr uint32_t OSWRAP_FOREIGN_BASE = 0x8000;

// Task states.
constexpr uint16_t OSWRAP_TASK_RUNNING = 1;
constexpr uint16_t OSWRAP_TASK_WAITING = 4;  // with SUSPENDED too when suspended while waiting
constexpr uint16_t OSWRAP_TASK_SUSPENDED = 8;
constexpr uint16_t OSWRAP_TASK_DORMANT = 16;

// Why a task waits (the wait cause of its status), one bit per kind of wait.
constexpr uint32_t OSWRAP_WAIT_DELAY = 1u << 1;      // oswrap_sleep
constexpr uint32_t OSWRAP_WAIT_SEMAPHORE = 1u << 2;
constexpr uint32_t OSWRAP_WAIT_EVENTFLAG = 1u << 3;
constexpr uint32_t OSWRAP_WAIT_MAILBOX = 1u << 6;
constexpr uint32_t OSWRAP_WAIT_MUTEX = 1u << 7;      // the kernel lock (oswrap_lock)
constexpr uint32_t OSWRAP_WAIT_TASKFLAG = 1u << 15;

// Task-flag bit of a termination request.
constexpr uint32_t OSWRAP_TERMINATE_BIT = 0x10000;
// Event-flag attribute: a satisfied wait or poll clears the whole pattern.
constexpr uint32_t OSWRAP_FLAG_CLEAR = 4;
// Wait mode bit 0: any bit of the wait pattern (OR); else all of them (AND).
constexpr uint32_t OSWRAP_WAIT_OR = 1;
constexpr uint32_t OSWRAP_WAIT_AND = 0;
// Waits of "ms" operations: -1 waits without limit, 0 tests once.
constexpr int32_t OSWRAP_FOREVER = -1;

// How long terminateTask waits for a task's thread to end, and deleteTask
// for a task that is not dormant, before answering with an error.
constexpr uint32_t OSWRAP_TASK_END_TIMEOUT_MS = 5000;

using OSWRAP_TASK_ENTRY = void (*)(void* startArgument);

// Definitions: the attribute word carries the object id in its low 16 bits.
struct OSWRAP_TASK_DEF {
    uint32_t attribute;
    uint32_t extendedInfo;
    OSWRAP_TASK_ENTRY entry;
    int32_t priority;     // recorded only
    uint32_t stackSize;   // recorded only: threads get the platform's default stack
    uint32_t reserved;
    const char* name;     // at most 8 characters are kept
};

struct OSWRAP_SEM_DEF {
    uint32_t attribute;
    uint32_t reserved;
    int32_t initialCount;
    const char* name;
};

struct OSWRAP_FLAG_DEF {
    uint32_t attribute;
    uint32_t flagAttribute;
    uint32_t initialPattern;
    const char* name;
};

struct OSWRAP_MBX_DEF {
    uint32_t attribute;
    uint32_t reserved;
    const char* name;
};

// A software deadline.
struct OSWRAP_TIMEOUT {
    uint32_t state;  // 0 idle, 1 refused, 2 running, 3 expired
    uint32_t start;
    uint32_t duration;
};
constexpr uint32_t OSWRAP_TIMEOUT_IDLE = 0;
constexpr uint32_t OSWRAP_TIMEOUT_REFUSED = 1;
constexpr uint32_t OSWRAP_TIMEOUT_RUNNING = 2;
constexpr uint32_t OSWRAP_TIMEOUT_EXPIRED = 3;

struct OSWRAP_TASK_STATUS {
    uint32_t attribute;
    int32_t currentPriority;
    uint16_t state;
    uint32_t waitCause;  // OSWRAP_WAIT_* bits while the state holds OSWRAP_TASK_WAITING, else 0
    uint32_t time[2];
    uint8_t zero8[8];
    uint32_t zero3[3];
    uint32_t flagPattern;
    OSWRAP_TASK_ENTRY entry;
    int32_t priority;
    uint32_t reserved;
    char* nameBuffer;  // caller's buffer of at least 9 bytes; null for no name
};

struct KRNL_PROGRESS;

// A routed console task command. Its size field carries the protocol size
// (532), whatever the in-memory size of this record is.
constexpr uint16_t KRNL_COMMAND_SIZE = 532;
constexpr uint32_t KRNL_COMMAND_PAYLOAD = 520;
constexpr uint16_t KRNL_COMMAND_MIN_SIZE = 8;
struct KRNL_COMMAND {
    uint16_t size;
    uint16_t sender;
    uint16_t commandWord;  // bits 13-8 target task, bit 7 asynchronous, bits 6-0 command
    uint16_t spare;
    KRNL_PROGRESS* progress;
    uint8_t payload[KRNL_COMMAND_PAYLOAD];
};

// The record that tasks send to mailboxes, passed by pointer.
struct KRNL_MESSAGE {
    void* link;
    uint16_t sender;
    uint16_t replyMailbox;
    uint32_t command;
    uint32_t result;
    uint16_t param0;
    uint16_t param1;
    uint32_t param2;
    uint32_t param3;
    void* param4;
    void* param5;
    KRNL_COMMAND* commandRecord;
    uint32_t reserved;
    char name[24];
};

// Start and end.
uint32_t oswrap_init();
uint32_t oswrap_exit();
uint32_t oswrap_initLock();
uint32_t oswrap_deleteLock();
// The kernel lock is recursive for its holder; kernel waits release it.
uint32_t oswrap_lock();
uint32_t oswrap_unlock();

// Semaphores.
uint32_t oswrap_createSemaphore(int32_t id, const OSWRAP_SEM_DEF* definition);
uint32_t oswrap_createSemaphoreAuto(uint16_t* id, const OSWRAP_SEM_DEF* definition);
uint32_t oswrap_deleteSemaphore(int32_t id);
uint32_t oswrap_waitSemaphore(int32_t id);
uint32_t oswrap_signalSemaphore(int32_t id);

// Event flags.
uint32_t oswrap_createEventFlag(int32_t id, const OSWRAP_FLAG_DEF* definition);
uint32_t oswrap_setEventFlag(int32_t id, uint32_t bits);
uint32_t oswrap_pollEventFlag(uint32_t* pattern, int32_t id, uint32_t waitPattern, uint32_t mode);
uint32_t oswrap_waitEventFlag(uint32_t* pattern, int32_t id, uint32_t waitPattern, uint32_t mode);
uint32_t oswrap_checkFlagCondition(uint32_t pattern, uint32_t waitPattern, uint32_t mode);
uint32_t oswrap_findEventFlag(int32_t* id, const char* name);

// Mailboxes: the mailbox keeps the caller's pointer; the sender keeps the
// message alive until the receiver is done with it.
uint32_t oswrap_createMailbox(int32_t id, const OSWRAP_MBX_DEF* definition);
uint32_t oswrap_sendMailbox(int32_t id, void* message);
uint32_t oswrap_receiveMailboxTimeout(void** message, int32_t id, int32_t ms);
uint32_t oswrap_receiveMailbox(void** message, int32_t id);
uint32_t oswrap_findMailbox(int32_t* id, const char* name);
// Copies a routed command into a command slot of the protocol size; refuses
// (0x80000004, nothing copied) a size field outside [8, 532].
uint32_t oswrap_copyCommand(KRNL_COMMAND* slot, const KRNL_COMMAND* source);

// Tasks.
uint32_t oswrap_createTask(int32_t id, const OSWRAP_TASK_DEF* definition);
uint32_t oswrap_createTaskAuto(int32_t* id, const OSWRAP_TASK_DEF* definition);
uint32_t oswrap_startTask(int32_t id, void* startArgument);
uint32_t oswrap_suspendTask(int32_t id);
uint32_t oswrap_resumeTask(int32_t id);
// Sets the terminate request (task-flag bit 0x10000) and waits, at most the
// task-end time-out, for the task's thread to end; 0x8000000C when it did not
// (the record stays, with its thread).
uint32_t oswrap_terminateTask(int32_t id);
// Ends the calling task's thread; it must be called on a task thread, and
// task bodies must let it pass (no catch (...) that swallows it).
uint32_t oswrap_exitTask();
// Waits up to the task-end time-out for a task that is not dormant; a task
// whose thread still runs keeps its record (0x8000000C).
uint32_t oswrap_deleteTask(int32_t id);
uint32_t oswrap_setTaskFlag(int32_t id, uint32_t bits);
uint32_t oswrap_waitTaskFlag(uint32_t* flags, uint32_t waitPattern, int32_t ms);
uint32_t oswrap_referTask(OSWRAP_TASK_STATUS* status, int32_t id);
// The calling thread's task id (1..70), or for another thread 0x8000 + n
// (n = 1..100, given back when that thread ends); 9 with id 0 when all are
// taken.
uint32_t oswrap_getTaskId(int32_t* id);
uint32_t oswrap_findTask(int32_t* id, const char* name);
uint32_t oswrap_waitKernelTaskEnd();

// What the console's tasks did that another task can see: every message
// sent, event flag set and task flag set by a task other than the kernel
// task, except what the time base sets on its own. It moves while any task
// works through a request and stands still while they all only wait, so a
// wait on the console can tell a slow console (still moving) from a stalled
// one without a clock of its own.
uint64_t oswrap_activity();
// Sets on this thread whether what it sets counts as activity; answers the
// setting before. The time base's ticks are no one's work.
bool oswrap_setCountsActivity(bool counts);
// The task-end time-out of terminateTask and deleteTask (default 5000 ms).
void oswrap_setTaskEndTimeoutMs(uint32_t ms);

// Time, time-outs and atomics.
uint32_t oswrap_getTimeMs(uint32_t* ms);
// The same clock as a signed count, for callers that take it as a value.
inline int32_t oswrap_getTimeMs()
{
    uint32_t ms = 0;
    oswrap_getTimeMs(&ms);
    return static_cast<int32_t>(ms);
}
// Replaces the millisecond clock (null restores the steady clock).
void oswrap_setClockHook(uint32_t (*clock)());
uint32_t oswrap_sleep(uint32_t ms);
uint32_t oswrap_clearTimeout(OSWRAP_TIMEOUT* t);
uint32_t oswrap_startTimeout(OSWRAP_TIMEOUT* t, uint32_t ms);
// 0 while running, 12 once expired.
uint32_t oswrap_checkTimeout(OSWRAP_TIMEOUT* t);
uint32_t oswrap_isTimeoutSet(const OSWRAP_TIMEOUT* t);
int32_t oswrap_atomicIncrement(int32_t* address);
int32_t oswrap_atomicDecrement(int32_t* address);
int32_t oswrap_atomicExchange(int32_t* address, int32_t value);
int32_t oswrap_atomicCompareExchange(int32_t* address, int32_t newValue, int32_t comparand);

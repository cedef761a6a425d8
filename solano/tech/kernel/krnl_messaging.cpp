// Requests to the kernel task, routed commands with completion polling,
// events, cyclic events and the time base.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <map>
#include <thread>
#include <vector>

#include "krnl.h"

namespace {

std::atomic<uint32_t> g_waitLimitMs{60000};
std::atomic<uint32_t> g_stallLimitMs{KRNL_STALL_LIMIT_MS};

int32_t callerTask()
{
    int32_t id = 0;
    oswrap_getTaskId(&id);
    return id;
}

// A request in flight. The kernel holds it by pointer until it answers, so
// it lives on the heap: a sender that stops waiting leaves it behind, and
// whoever later takes the late answer from the reply mailbox frees it.
struct Pending {
    KRNL_MESSAGE message{};
    KRNL_COMMAND command{};
    // The default completion record of an asynchronous command, which the
    // kernel or the target may still write once the sender has gone.
    std::unique_ptr<KRNL_PROGRESS> fallback;
};

std::mutex g_abandonedMutex;
std::map<const KRNL_MESSAGE*, std::unique_ptr<Pending>> g_abandoned;
// Default completion records whose command was taken: the target writes them
// when it finishes, however late; each is freed once it shows finished.
std::vector<std::unique_ptr<KRNL_PROGRESS>> g_orphans;

bool finished(const KRNL_PROGRESS& p)
{
    return p.status.state.load(std::memory_order_acquire) == KRNL_STATUS_FINISHED;
}

// Under g_abandonedMutex.
void keepOrphan(std::unique_ptr<KRNL_PROGRESS> record)
{
    std::erase_if(g_orphans, [](const std::unique_ptr<KRNL_PROGRESS>& p) { return finished(*p); });
    if (record && !finished(*record))
        g_orphans.push_back(std::move(record));
}

// Frees an answer that came after its sender stopped waiting; false for a
// message that was never left behind.
bool dropAbandoned(void* answer)
{
    std::lock_guard<std::mutex> lock(g_abandonedMutex);
    auto it = g_abandoned.find(static_cast<const KRNL_MESSAGE*>(answer));
    if (it == g_abandoned.end())
        return false;
    // A refusal was written before the answer; an accepted command is still
    // to be finished by its target.
    keepOrphan(std::move(it->second->fallback));
    g_abandoned.erase(it);
    return true;
}

// Requests that share a reply mailbox (threads that are no task all use the
// host's) take their answers one at a time: an answer taken by the wrong
// sender would be lost.
std::mutex g_replyMutex[OSWRAP_MAX_MAILBOX + 1];

// Sends the request to the kernel and takes its answer from the reply
// mailbox, waiting at most the wait limit. Once sent, the request is the
// kernel's until it answers: a sender that stops waiting for any reason
// leaves it behind.
uint32_t exchange(int32_t kernelMailbox, int32_t replyMailbox, std::unique_ptr<Pending>& request,
                  uint32_t sendFailure)
{
    if (replyMailbox < 1 || replyMailbox > OSWRAP_MAX_MAILBOX)
        return sendFailure;
    std::lock_guard<std::mutex> turn(g_replyMutex[replyMailbox]);
    KRNL_MESSAGE* message = &request->message;
    if (oswrap_sendMailbox(kernelMailbox, message) != 0)
        return sendFailure;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(krnl_getWaitLimitMs());
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        void* answer = nullptr;
        const uint32_t r = oswrap_receiveMailboxTimeout(&answer, replyMailbox, int32_t(std::max<long long>(left, 0)));
        if (r == 0 && answer == message)
            return message->result;
        if (r == 0 && answer != nullptr && dropAbandoned(answer))
            continue;
        if (r == 0 && answer != nullptr)
            continue;  // nobody's answer to this request
        std::lock_guard<std::mutex> lock(g_abandonedMutex);
        g_abandoned.emplace(message, std::move(request));
        return r != 0 ? r : KRNL_E_NOANSWER;
    }
}

void fillParams(KRNL_MESSAGE& m, const KRNL_REQUEST_PARAMS* params)
{
    if (params == nullptr)
        return;
    m.param0 = params->p0;
    m.param1 = params->p1;
    m.param2 = params->p2;
    m.param3 = params->p3;
    m.param4 = params->p4;
    m.param5 = params->p5;
}

KRNL_TASK_ENTRY* entryOf(int32_t taskId)
{
    int32_t index = 0;
    if (krnl_findTaskEntry(&index, taskId, krnl_getTaskTable()) != 0)
        return nullptr;
    return &krnl_getTaskTable()[index];
}

} // namespace

void krnl_setWaitLimitMs(uint32_t ms)
{
    g_waitLimitMs.store(ms, std::memory_order_relaxed);
}

uint32_t krnl_getWaitLimitMs()
{
    return g_waitLimitMs.load(std::memory_order_relaxed);
}

void krnl_setStallLimitMs(uint32_t ms)
{
    g_stallLimitMs.store(ms, std::memory_order_relaxed);
}

uint32_t krnl_getStallLimitMs()
{
    return g_stallLimitMs.load(std::memory_order_relaxed);
}

KrnlStallWatch::KrnlStallWatch(uint32_t limitMs)
    : seen_(oswrap_activity()), since_(std::chrono::steady_clock::now()), limitMs_(limitMs)
{
}

bool KrnlStallWatch::stalled()
{
    const auto now = std::chrono::steady_clock::now();
    const uint64_t activity = oswrap_activity();
    if (activity != seen_) {
        seen_ = activity;
        since_ = now;
        return false;
    }
    return now - since_ >= std::chrono::milliseconds(limitMs_);
}

std::chrono::milliseconds KrnlStallWatch::left() const
{
    const auto still = std::chrono::steady_clock::now() - since_;
    const auto limit = std::chrono::milliseconds(limitMs_);
    return still >= limit ? std::chrono::milliseconds(0)
                          : std::chrono::duration_cast<std::chrono::milliseconds>(limit - still);
}

uint32_t krnl_sendRequest(int32_t kernelMailbox, int32_t replyMailbox, uint32_t command,
                          const KRNL_REQUEST_PARAMS* params)
{
    if (kernelMailbox == 0 || replyMailbox == 0)
        return KRNL_E_REQUEST;
    auto request = std::make_unique<Pending>();
    KRNL_MESSAGE& m = request->message;
    m.sender = uint16_t(callerTask());
    m.replyMailbox = uint16_t(replyMailbox);
    m.command = command;
    fillParams(m, params);
    const uint32_t r = exchange(kernelMailbox, replyMailbox, request, KRNL_E_REQUEST);
    return r == OSWRAP_E_TIMEOUT ? KRNL_E_REQUEST : r;
}

uint32_t krnl_sendNamedRequest(int32_t kernelMailbox, int32_t replyMailbox, uint32_t command, const char* name,
                               const KRNL_REQUEST_PARAMS* params)
{
    auto request = std::make_unique<Pending>();
    KRNL_MESSAGE& m = request->message;
    m.sender = uint16_t(callerTask());
    m.replyMailbox = uint16_t(replyMailbox);
    m.command = command;
    fillParams(m, params);
    if (name)
        std::strncpy(m.name, name, 23);
    return exchange(kernelMailbox, replyMailbox, request, KRNL_E_REQUEST);
}

uint32_t krnl_requestSystemMode(int32_t kernelMailbox, int32_t replyMailbox, uint32_t mode)
{
    KRNL_REQUEST_PARAMS p;
    p.p0 = uint16_t(mode);
    return krnl_sendRequest(kernelMailbox, replyMailbox, KRNL_CMD_SYSMODE, &p);
}

uint32_t krnl_requestShutdown(int32_t kernelMailbox, int32_t replyMailbox)
{
    return krnl_requestSystemMode(kernelMailbox, replyMailbox, KRNL_MODE_SHUTDOWN);
}

uint32_t krnl_sendCommand(int32_t kernelMailbox, int32_t replyMailbox, KRNL_COMMAND* command,
                          KRNL_PROGRESS* progress)
{
    if (command == nullptr)
        return KRNL_E_ARGUMENT;
    const bool async = (command->commandWord & 0x80) != 0;
    // The kernel reads the record it routes from the request's own copy.
    auto request = std::make_unique<Pending>();
    // The default record lives on the heap with the request: the kernel's
    // refusal or the target's result may come after the sender gave up.
    KRNL_PROGRESS* p = nullptr;
    if (async) {
        if (progress == nullptr)
            request->fallback = std::make_unique<KRNL_PROGRESS>();
        p = progress ? progress : request->fallback.get();
        p->status.result.store(0, std::memory_order_relaxed);
        p->status.state.store(0, std::memory_order_release);
    }
    command->progress = p;
    command->sender = uint16_t(callerTask());
    request->command = *command;
    KRNL_MESSAGE& m = request->message;
    m.sender = command->sender;
    m.replyMailbox = uint16_t(replyMailbox);
    m.command = KRNL_CMD_COMMAND;
    m.commandRecord = &request->command;
    // Once answered, the request is ours again; a request the kernel still
    // holds is left behind with its default record (exchange).
    const uint32_t answer = exchange(kernelMailbox, replyMailbox, request, KRNL_E_REQUEST);
    if (answer != KRNL_ACCEPTED_ASYNC || !request)
        return answer;
    if (p == nullptr)
        return KRNL_E_UNKNOWN;
    const uint32_t limit = p->limitMs ? p->limitMs : krnl_getWaitLimitMs();
    const uint32_t poll = p->pollMs ? p->pollMs : 100;
    auto cancelled = [p] { return p->cancel && p->cancel->load(std::memory_order_acquire); };
    oswrap_sleep(p->firstWaitMs);
    if (!finished(*p) && p->callback)
        p->callback(p->user, &p->status);
    uint32_t elapsed = poll;
    while (!finished(*p)) {
        oswrap_sleep(poll);
        elapsed += poll;
        if (elapsed > limit || cancelled()) {
            // The target may still finish: a default record waits for it.
            std::lock_guard<std::mutex> lock(g_abandonedMutex);
            keepOrphan(std::move(request->fallback));
            return KRNL_E_TIMEOUT;
        }
        if (p->callback)
            p->callback(nullptr, &p->status);
    }
    return p->status.result.load(std::memory_order_acquire);
}

void krnl_releaseAbandoned()
{
    std::lock_guard<std::mutex> lock(g_abandonedMutex);
    g_abandoned.clear();
    g_orphans.clear();
}

uint32_t krnl_countAbandoned()
{
    std::lock_guard<std::mutex> lock(g_abandonedMutex);
    keepOrphan(nullptr);
    return uint32_t(g_abandoned.size() + g_orphans.size());
}

uint32_t krnl_finishCommand(uint32_t result, KRNL_MESSAGE* message)
{
    if (message == nullptr || message->commandRecord == nullptr)
        return KRNL_E_GENERAL;
    KRNL_COMMAND* c = message->commandRecord;
    if ((c->commandWord & 0x80) == 0 || c->progress == nullptr)
        return KRNL_E_GENERAL;
    c->progress->status.result.store(result, std::memory_order_relaxed);
    c->progress->status.state.store(KRNL_STATUS_FINISHED, std::memory_order_release);
    return 0;
}

uint32_t krnl_receiveMessage(int32_t mailbox, KRNL_COMMAND* buffer, uint16_t* state, uint32_t* parameter)
{
    if (buffer == nullptr || state == nullptr)
        return KRNL_E_ARGUMENT;
    const uint16_t capacity = buffer->size;
    std::memset(reinterpret_cast<uint8_t*>(buffer) + sizeof buffer->size, 0, sizeof *buffer - sizeof buffer->size);
    void* raw = nullptr;
    if (oswrap_receiveMailboxTimeout(&raw, mailbox, 0) != 0 || raw == nullptr)
        return KRNL_E_EMPTY;
    auto* m = static_cast<KRNL_MESSAGE*>(raw);
    uint32_t result;
    if (m->commandRecord) {
        if (m->commandRecord->size > capacity || capacity > KRNL_COMMAND_SIZE) {
            result = KRNL_E_SIZE;
        } else if (oswrap_copyCommand(buffer, m->commandRecord) != 0) {
            result = KRNL_E_SIZE;
        } else {
            buffer->size = capacity;
            if (*state != KRNL_STATE_RUNNING)
                result = KRNL_E_REFUSED;
            else
                result = (buffer->commandWord & 0x80) ? KRNL_ACCEPTED_ASYNC : KRNL_DELIVERED;
        }
    } else {
        result = KRNL_DELIVERED;
        switch (m->command) {
        case 2: *state = KRNL_STATE_RUNNING; break;
        case 3: *state = KRNL_STATE_STOPPED; break;
        case 4: *state = KRNL_STATE_SERVICE; break;
        case 5: *state = KRNL_STATE_TERMINATED; break;
        default: result = KRNL_E_SIZE; break;
        }
        if (result == KRNL_DELIVERED && parameter)
            *parameter = m->param0;
    }
    uint32_t handBack = result;
    if (m->replyMailbox != 0) {
        const int32_t to = m->replyMailbox;
        m->link = nullptr;
        m->sender = uint16_t(callerTask());
        m->replyMailbox = 0;
        m->result = result;
        handBack = oswrap_sendMailbox(to, m);
    }
    if (result & 0x80000000u)
        return result;
    return handBack == 0 ? result : handBack;
}

uint32_t krnl_receiveMessageSimple(int32_t mailbox, KRNL_COMMAND* buffer, uint16_t* state)
{
    return krnl_receiveMessage(mailbox, buffer, state, nullptr);
}

// ------------------------------------------------------------ events

namespace {

uint32_t waitFor(uint32_t taskPattern, uint32_t* flags, uint32_t eventPattern, int32_t ms, int32_t eventFlag,
                 uint32_t* events)
{
    uint32_t got = 0;
    if (flags)
        *flags = 0;
    if (events)
        *events = 0;
    const int32_t self = callerTask();
    if (self < 1 || self > OSWRAP_MAX_TASK)
        return KRNL_E_REQUEST;
    const uint32_t r = oswrap_waitTaskFlag(&got, taskPattern, ms);
    if (r == OSWRAP_E_TERMINATED)
        return KRNL_E_TERMINATED;
    if (r != 0)
        return 0;
    if (flags)
        *flags = got;
    if ((got & KRNL_FLAG_EVENT) && eventFlag != 0) {
        uint32_t pattern = 0;
        if (oswrap_pollEventFlag(&pattern, eventFlag, eventPattern, OSWRAP_WAIT_OR) == 0 && events)
            *events = pattern;
    }
    return 0;
}

} // namespace

uint32_t krnl_waitEvent(uint32_t* flags, uint32_t eventPattern, int32_t ms, int32_t eventFlag, uint32_t* events)
{
    return waitFor(0xFFFE0000, flags, eventPattern, ms, eventFlag, events);
}

uint32_t krnl_waitTaskEvent(uint32_t* flags, uint32_t eventPattern, int32_t ms, int32_t eventFlag,
                            uint32_t* events)
{
    return waitFor(0xF0000000, flags, eventPattern, ms, eventFlag, events);
}

namespace {

int32_t eventFlagOf(int32_t taskId)
{
    {
        std::lock_guard<std::mutex> rows(krnl_taskTableLock());
        if (const KRNL_TASK_ENTRY* e = entryOf(taskId))
            return e->eventFlag;
    }
    OSWRAP_TASK_STATUS status{};
    char name[9] = "";
    status.nameBuffer = name;
    if (oswrap_referTask(&status, taskId) != 0)
        return 0;
    int32_t flag = 0;
    oswrap_findEventFlag(&flag, name);
    return flag;
}

} // namespace

uint32_t krnl_postEvent(int32_t taskId, uint32_t bits)
{
    if (bits == 0)
        return KRNL_E_ARGUMENT;
    const int32_t flag = eventFlagOf(taskId);
    if (flag == 0)
        return KRNL_E_UNKNOWN;
    if (oswrap_setEventFlag(flag, bits) != 0)
        return KRNL_E_UNKNOWN;
    oswrap_setTaskFlag(taskId, KRNL_FLAG_EVENT);
    return 0;
}

uint32_t krnl_broadcastEvent(int self, int others, const uint32_t* mask, uint32_t taskFlagBits, uint32_t eventBits)
{
    taskFlagBits &= 0x6FFE0000;
    if (mask == nullptr || (taskFlagBits == 0 && eventBits == 0))
        return KRNL_E_ARGUMENT;
    const int32_t caller = callerTask();
    const bool all = mask[0] == 0xFFFFFFFFu;
    uint32_t count = 0;
    std::lock_guard<std::mutex> rows(krnl_taskTableLock());
    for (KRNL_TASK_ENTRY* e = krnl_getTaskTable(); e->attribute != 0; ++e) {
        if (!krnl_isPlatformTask(*e) || e->taskId >= 32)
            continue;
        if (!all && (mask[0] & (1u << e->taskId)) == 0)
            continue;
        const bool isCaller = e->taskId == caller;
        if (isCaller && !self)
            continue;
        if (!isCaller && e->eventFlag != 0 && eventBits != 0)
            oswrap_setEventFlag(e->eventFlag, eventBits);
        if ((others || isCaller) && taskFlagBits != 0) {
            oswrap_setTaskFlag(e->taskId, taskFlagBits);
            ++count;
        }
    }
    return count;
}

uint32_t krnl_notifyTasks(int self, uint32_t bits, const int32_t* tasks)
{
    if (self > 1 || bits == 0)
        return KRNL_E_ARGUMENT;
    const int32_t caller = callerTask();
    uint32_t result = 0;
    std::lock_guard<std::mutex> rows(krnl_taskTableLock());
    for (KRNL_TASK_ENTRY* e = krnl_getTaskTable(); e->attribute != 0; ++e) {
        if (!krnl_isPlatformTask(*e))
            continue;
        if (e->taskId == caller && !self)
            continue;
        if (tasks) {
            bool listed = false;
            for (const int32_t* t = tasks; *t != 0; ++t)
                listed = listed || *t == e->taskId;
            if (!listed)
                continue;
        }
        result = oswrap_setTaskFlag(e->taskId, bits);
    }
    return result;
}

uint32_t krnl_setMaskAll(uint32_t* mask)
{
    if (mask == nullptr)
        return KRNL_E_ARGUMENT;
    mask[0] = 0xFFFFFFFFu;
    return 0;
}

uint32_t krnl_setMaskTask(uint32_t* mask, int32_t id)
{
    if (mask == nullptr || id < 0 || id >= 32)
        return KRNL_E_GENERAL;
    mask[0] = 1u << id;
    return 0;
}

const uint32_t* krnl_getAllTasksMask()
{
    static const uint32_t all[1] = {0xFFFFFFFFu};
    return all;
}

// ------------------------------------------------------------ cyclic events

namespace {

// The table's lock: registrations come from every task, runs from the timer
// task, so both sides take it.
std::mutex g_cyclicMutex;
KRNL_CYCLIC_EVENT g_cyclic[KRNL_CYCLIC_SLOTS];

} // namespace

uint32_t krnl_registerCyclicEvent(uint32_t bits, uint32_t initialMs, uint32_t periodMs, KRNL_CYCLIC_EVENT* record)
{
    if (periodMs == 0 || record == nullptr)
        return KRNL_E_ARGUMENT;
    if (initialMs > periodMs)
        initialMs = 0;
    const int32_t owner = callerTask();
    std::lock_guard<std::mutex> lock(g_cyclicMutex);
    for (const KRNL_CYCLIC_EVENT& s : g_cyclic)
        if (s.used && s.self == record)
            return KRNL_E_ARGUMENT;
    for (KRNL_CYCLIC_EVENT& s : g_cyclic) {
        if (s.used)
            continue;
        s = KRNL_CYCLIC_EVENT{1, uint16_t(owner), bits, initialMs, periodMs, record};
        *record = s;
        return 0;
    }
    return KRNL_E_FULL;
}

uint32_t krnl_unregisterCyclicEvent(KRNL_CYCLIC_EVENT* record)
{
    if (record == nullptr)
        return KRNL_E_ARGUMENT;
    const int32_t owner = callerTask();
    std::lock_guard<std::mutex> lock(g_cyclicMutex);
    for (KRNL_CYCLIC_EVENT& s : g_cyclic) {
        if (s.used && s.self == record && s.owner == owner) {
            s.used = 0;
            *record = s;
            return 0;
        }
    }
    return KRNL_E_ARGUMENT;
}

uint32_t krnl_runCyclicEvents(uint32_t elapsedMs)
{
    struct Due {
        int32_t owner;
        uint32_t bits;
    } due[KRNL_CYCLIC_SLOTS];
    int n = 0;
    {
        std::lock_guard<std::mutex> lock(g_cyclicMutex);
        for (KRNL_CYCLIC_EVENT& s : g_cyclic) {
            if (!s.used)
                continue;
            s.elapsed += elapsedMs;
            if (s.elapsed >= s.period) {
                s.elapsed = 0;
                due[n++] = {s.owner, s.bits};
            }
        }
    }
    for (int i = 0; i < n; ++i)
        krnl_postEvent(due[i].owner, due[i].bits);
    return 0;
}

void krnl_clearCyclicEvents()
{
    std::lock_guard<std::mutex> lock(g_cyclicMutex);
    for (KRNL_CYCLIC_EVENT& s : g_cyclic)
        s = KRNL_CYCLIC_EVENT{};
}

// ------------------------------------------------------------ time

uint32_t krnl_sleep(uint32_t ms)
{
    return oswrap_sleep(ms);
}

uint32_t krnl_getTaskId(int32_t* id)
{
    return oswrap_getTaskId(id);
}

uint32_t krnl_startTimeout(uint32_t ms, OSWRAP_TIMEOUT* deadline)
{
    if (oswrap_clearTimeout(deadline) != 0 || oswrap_startTimeout(deadline, ms) != 0)
        return KRNL_E_UNKNOWN;
    return 0;
}

bool krnl_isTimeoutExpired(OSWRAP_TIMEOUT* deadline)
{
    return oswrap_checkTimeout(deadline) == 12;
}

uint32_t krnl_msToTicks(uint32_t ms, uint32_t tickMicroseconds)
{
    if (ms == 0 || tickMicroseconds == 0)
        return 0;
    return uint32_t(std::ceil(double(ms) * 1000.0 / double(tickMicroseconds)));
}

uint32_t krnl_timerTick()
{
    return oswrap_setTaskFlag(KRNL_TASK_TIMKRNL, KRNL_FLAG_REFRESH);
}

int krnl_timerMain(const char*, const char*, void*)
{
    // The cyclic events it posts are the time base's, not work of a task.
    oswrap_setCountsActivity(false);
    uint32_t previous = 0;
    bool havePrevious = oswrap_getTimeMs(&previous) == 0;
    for (;;) {
        uint32_t flags = 0;
        const uint32_t r = oswrap_waitTaskFlag(&flags, KRNL_FLAG_REFRESH, OSWRAP_FOREVER);
        if (r == OSWRAP_E_TERMINATED)
            return 0;
        uint32_t now = 0;
        if (oswrap_getTimeMs(&now) != 0) {
            havePrevious = false;
            continue;
        }
        if (havePrevious)
            krnl_runCyclicEvents(now - previous);
        previous = now;
        havePrevious = true;
    }
}

void TMS::OSTimerCallback::onTimer()
{
    krnl_timerTick();
}

struct TMS::OSTimer::Impl {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    IOSTimerCallback* callback = nullptr;
    std::thread thread;
};

TMS::OSTimer& TMS::OSTimer::getInstance()
{
    static OSTimer timer;
    return timer;
}

uint32_t TMS::OSTimer::start(uint32_t, uint32_t periodMs, IOSTimerCallback* callback)
{
    if (impl_ != nullptr || periodMs == 0)
        return KRNL_E_GENERAL;
    impl_ = new Impl;
    impl_->callback = callback;
    Impl* impl = impl_;
    try {
        impl_->thread = std::thread([impl, periodMs] {
            auto next = std::chrono::steady_clock::now();
            std::unique_lock<std::mutex> lock(impl->mutex);
            for (;;) {
                next += std::chrono::milliseconds(periodMs);
                if (impl->wake.wait_until(lock, next, [impl] { return impl->stopping; }))
                    return;
                // A late tick is not made up for: the next one follows one period later.
                const auto now = std::chrono::steady_clock::now();
                if (now > next + std::chrono::milliseconds(periodMs))
                    next = now;
                if (impl->callback)
                    impl->callback->onTimer();
            }
        });
    } catch (const std::system_error&) {
        delete impl_;
        impl_ = nullptr;
        return KRNL_E_GENERAL;
    }
    return 0;
}

uint32_t TMS::OSTimer::stop()
{
    if (impl_ == nullptr)
        return KRNL_E_GENERAL;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
        impl_->callback = nullptr;
    }
    impl_->wake.notify_all();
    impl_->thread.join();
    delete impl_;
    impl_ = nullptr;
    return 0;
}

bool TMS::OSTimer::running() const
{
    return impl_ != nullptr;
}

TMS::OSTimer::~OSTimer()
{
    if (impl_)
        stop();
}

BrokerNotifier& BrokerNotifier::getInstance()
{
    static BrokerNotifier notifier;
    return notifier;
}

uint32_t BrokerNotifier::notify(uint32_t taskId, uint32_t kind)
{
    if (kind > 2)
        return 0;
    if ((taskId & 0xFFFF) == 0) {
        krnl_notifyTasks(0, KRNL_FLAG_REFRESH, nullptr);
    } else {
        const int32_t list[2] = {int32_t(taskId & 0xFFFF), 0};
        krnl_notifyTasks(0, KRNL_FLAG_REFRESH, list);
    }
    return 0;
}

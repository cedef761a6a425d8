#include "PlatformTask.h"

#include <cstring>
#include <new>

namespace {

const PLATFORM_FACADE_ENTRY kDefaultFacades[] = {
    {"Mixing", 7, 1},
    {"Setup", 6, 1},
    {"Status", 7, 1},
    {"Backup", 7, 1},
};

class TaskNotifier : public DeviceControl::IFacadeNotifier {
public:
    explicit TaskNotifier(PlatformTask& task) : task_(task) {}
    void attached(const char* rootName, DeviceControl::IFacade* facade) override
    {
        task_.onFacadeAttached(rootName, facade);
    }
    void detached(const char* rootName, DeviceControl::IFacade* facade) override
    {
        task_.onFacadeDetached(rootName, facade);
    }

private:
    PlatformTask& task_;
};

} // namespace

PlatformTask::PlatformTask() = default;

PlatformTask::~PlatformTask()
{
    delete[] facades_;
}

void PlatformTask::onInitialize(SysInfo*) {}
void PlatformTask::onSysInfoChanged(SysInfo*) {}
uint32_t PlatformTask::onCommand(KRNL_COMMAND*) { return 0; }
void PlatformTask::onEvent(uint32_t) {}
void PlatformTask::onFacadeChanged(const char*, DeviceControl::IFacade*) {}
void PlatformTask::setUpdateMode(bool) {}
void PlatformTask::onFacadesSynced(bool) {}
void PlatformTask::onNotify400000() {}
void PlatformTask::onNotify200000() {}
void PlatformTask::onNotify40000() {}
void PlatformTask::onNotify100000() {}
void PlatformTask::onNotify2000000() {}
uint32_t PlatformTask::getFacadeClassMask(const char*) { return 0; }
void PlatformTask::onFacadeAttached(const char*, DeviceControl::IFacade*) {}
void PlatformTask::onFacadesUpdating() {}
void PlatformTask::onFacadeDetached(const char*, DeviceControl::IFacade*) {}

void PlatformTask::getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count)
{
    if (list)
        *list = kDefaultFacades;
    if (count)
        *count = 4;
}

uint32_t PlatformTask::refreshFacades()
{
    return updateFacades();
}

void PlatformTask::onStateChanged(uint16_t oldState, uint16_t newState, uint32_t)
{
    if (oldState == KRNL_STATE_RUNNING && (newState == KRNL_STATE_STOPPED || newState == KRNL_STATE_SERVICE))
        releaseFacades();
    else if ((oldState == KRNL_STATE_STOPPED || oldState == KRNL_STATE_SERVICE) && newState == KRNL_STATE_RUNNING)
        updateFacades();
}

void PlatformTask::report(uint16_t state, uint32_t parameter)
{
    KRNL_REQUEST_PARAMS p;
    p.p0 = state;
    p.p1 = uint16_t(parameter);
    krnl_sendRequest(kernelMailbox_, replyMailbox_, KRNL_CMD_STATE, &p);
}

int PlatformTask::run(const char* parentName, const char* ownName)
{
    int32_t kernelMailbox = 0, reply = 0;
    krnl_resolveTask(parentName, nullptr, &kernelMailbox, nullptr, nullptr);
    krnl_resolveTask(ownName, &taskId_, &mailbox_, &reply, &eventFlag_);
    kernelMailbox_ = uint16_t(kernelMailbox);
    replyMailbox_ = uint16_t(reply);
    krnl_openSysInfo(&sysInfo_);
    onInitialize(&sysInfo_);
    int32_t timeout = -1;
    getEventTimeout(&timeout);
    report(KRNL_STATE_RUNNING, 0);
    state_ = KRNL_STATE_RUNNING;

    PLATFORM_CYCLIC_EVENT* cyclic = nullptr;
    uint32_t cyclicCount = 0;
    getCyclicEvents(&cyclic, &cyclicCount);
    for (uint32_t i = 0; cyclic && i < cyclicCount; ++i)
        krnl_registerCyclicEvent(cyclic[i].bits, cyclic[i].initialMs, cyclic[i].periodMs, &cyclic[i].record);
    uint32_t pattern = 0;
    if (getEventPattern(&pattern) & 0x80000000u)
        pattern = 0;
    const PLATFORM_FACADE_ENTRY* list = nullptr;
    getFacadeList(&list, &facadeCount_);
    if (facadeCount_ > 0)
        facades_ = new (std::nothrow) DeviceControl::IFacade*[facadeCount_]();
    onStart();
    updateFacades();
    inUpdate_ = false;

    bool end = false;
    while (!end) {
        uint32_t flags = 0, events = 0;
        if (krnl_waitEvent(&flags, pattern, timeout, eventFlag_, &events) == KRNL_E_TERMINATED)
            break;
        if (flags & KRNL_FLAG_SYSINFO) {
            krnl_openSysInfo(&sysInfo_);
            if (state_ == KRNL_STATE_RUNNING)
                onSysInfoChanged(&sysInfo_);
        }
        if (flags & KRNL_FLAG_MESSAGE)
            takeMessages(&end);
        if (!end && state_ == KRNL_STATE_RUNNING)
            dispatch(flags, events);
    }

    onStop();
    for (uint32_t i = cyclicCount; cyclic && i > 0; --i)
        krnl_unregisterCyclicEvent(&cyclic[i - 1].record);
    releaseFacades();
    // A task ended after the kernel itself has nobody to report to.
    if (krnl_isServing())
        report(KRNL_STATE_TERMINATED, 0);
    state_ = KRNL_STATE_TERMINATED;
    return 0;
}

// One wake-up may stand for several messages (the flag is one bit), so the
// mailbox is emptied before the task waits again.
void PlatformTask::takeMessages(bool* end)
{
    for (;;) {
        KRNL_COMMAND buffer{};
        buffer.size = KRNL_COMMAND_SIZE;
        uint16_t newState = state_;
        uint32_t parameter = 0;
        const uint32_t r = krnl_receiveMessage(mailbox_, &buffer, &newState, &parameter);
        if (r == KRNL_E_EMPTY)
            return;
        if (newState == KRNL_STATE_TERMINATED) {
            *end = true;
            return;
        }
        if (newState != state_) {
            onStateChanged(state_, newState, parameter);
            state_ = newState;
            parameter_ = parameter;
            report(state_, parameter);
            continue;
        }
        if ((r == KRNL_DELIVERED || r == KRNL_ACCEPTED_ASYNC) && state_ == KRNL_STATE_RUNNING
            && buffer.commandWord != 0) {
            const uint32_t result = onCommand(&buffer);
            if ((buffer.commandWord & 0x80) && buffer.progress) {
                buffer.progress->status.result.store(result, std::memory_order_relaxed);
                buffer.progress->status.state.store(KRNL_STATUS_FINISHED, std::memory_order_release);
            }
        }
    }
}

void PlatformTask::dispatch(uint32_t flags, uint32_t events)
{
    if (flags & KRNL_FLAG_EVENT)
        onEvent(events);
    if (flags & 0x1000000) {
        inUpdate_ = true;
        setUpdateMode(true);
    }
    if (flags & 0x800000)
        refreshFacades();
    if (flags & 0x200000)
        onNotify200000();
    if (flags & 0x40000)
        onNotify40000();
    if (flags & 0x100000)
        onNotify100000();
    if (flags & 0x2000000) {
        if (!inUpdate_) {
            setUpdateMode(false);
            syncFacades();
            onFacadesSynced(false);
        }
        onNotify2000000();
    }
    if (flags & 0x400000) {
        onNotify400000();
        syncFacades();
        onFacadesSynced(true);
        inUpdate_ = false;
    }
    onIdle();
}

uint32_t PlatformTask::sendCommand(uint16_t commandWord, const uint8_t* payload, KRNL_PROGRESS* progress)
{
    if (payload == nullptr)
        return KRNL_E_ARGUMENT;
    KRNL_COMMAND command{};
    command.size = KRNL_COMMAND_SIZE;
    command.commandWord = commandWord;
    std::memcpy(command.payload, payload, KRNL_COMMAND_PAYLOAD);
    const uint32_t r = krnl_sendCommand(kernelMailbox_, replyMailbox_, &command, progress);
    return r == KRNL_E_REQUEST ? KRNL_E_SIZE : r;
}

uint32_t PlatformTask::sendRequest(uint32_t command, const KRNL_REQUEST_PARAMS* params)
{
    const uint32_t r = krnl_sendNamedRequest(kernelMailbox_, replyMailbox_, command, nullptr, params);
    return r == KRNL_E_REQUEST ? KRNL_E_SIZE : r;
}

uint32_t PlatformTask::getTaskId(int32_t* id) const
{
    if (id == nullptr)
        return KRNL_E_ARGUMENT;
    *id = taskId_;
    return 0;
}

uint32_t PlatformTask::getUnitId(uint32_t* value)
{
    return sysInfo_.getInt("UnitInfo", 0, "ID", 0, value);
}

uint32_t PlatformTask::getUnitCategory(uint8_t* value)
{
    if (value == nullptr)
        return KRNL_E_ARGUMENT;
    uint32_t id = 0;
    const uint32_t r = getUnitId(&id);
    *value = uint8_t(id >> 8);
    return r;
}

uint32_t PlatformTask::getFacade(const char* rootName, DeviceControl::IFacade** facade)
{
    if (rootName == nullptr || facade == nullptr)
        return KRNL_E_ARGUMENT;
    if (facades_ == nullptr)
        return KRNL_E_TIMEOUT;
    *facade = nullptr;
    const PLATFORM_FACADE_ENTRY* list = nullptr;
    uint32_t count = 0;
    getFacadeList(&list, &count);
    for (uint32_t i = 0; list && i < count && i < facadeCount_; ++i) {
        if (std::strncmp(list[i].rootName, rootName, list[i].nameLength) == 0) {
            *facade = facades_[i];
            break;
        }
    }
    return 0;
}

uint32_t PlatformTask::updateFacades()
{
    if (facades_ == nullptr)
        return 0;
    onFacadesUpdating();
    const PLATFORM_FACADE_ENTRY* list = nullptr;
    uint32_t count = 0;
    getFacadeList(&list, &count);
    TaskNotifier notifier(*this);
    uint32_t result = 0;
    for (uint32_t i = 0; list && i < count && i < facadeCount_; ++i)
        result = DeviceControl::Broker::getInstance().syncFacade(
            &facades_[i], list[i].rootName, getFacadeClassMask(list[i].rootName), list[i].option, 0, &notifier);
    return result;
}

uint32_t PlatformTask::releaseFacades()
{
    if (facades_ == nullptr)
        return 0;
    const PLATFORM_FACADE_ENTRY* list = nullptr;
    uint32_t count = 0;
    getFacadeList(&list, &count);
    uint32_t result = 0;
    for (uint32_t i = 0; i < facadeCount_; ++i) {
        if (facades_[i] == nullptr)
            continue;
        const uint32_t r = DeviceControl::Broker::getInstance().releaseFacade(
            &facades_[i], list && i < count ? list[i].rootName : nullptr);
        if (r == 0)
            facades_[i] = nullptr;
        else
            result = r;
    }
    return result;
}

uint32_t PlatformTask::syncFacades()
{
    const PLATFORM_FACADE_ENTRY* list = nullptr;
    uint32_t count = 0;
    getFacadeList(&list, &count);
    for (uint32_t i = 0; facades_ && i < facadeCount_; ++i) {
        DeviceControl::IFacade* f = facades_[i];
        if (f == nullptr)
            continue;
        uint32_t roots = 0;
        f->getRootNum(&roots);
        for (uint32_t r = 0; r < roots; ++r) {
            char rootId[24] = {};
            uint8_t changed = 0;
            // The whole root, without clearing: the task's handler reads and clears what changed.
            if (f->getRootId(rootId, r) == 0 && f->checkChangedFlags(&changed, rootId, nullptr, nullptr, 0, 0) == 0
                && changed) {
                onFacadeChanged(list && i < count ? list[i].rootName : "", f);
                break;
            }
        }
    }
    return 0;
}

uint32_t Kestrel::PlatformAdapter::notifyTask(int32_t taskId)
{
    const int32_t list[2] = {taskId, 0};
    krnl_notifyTasks(0, 0x2000000, list);
    return 0;
}

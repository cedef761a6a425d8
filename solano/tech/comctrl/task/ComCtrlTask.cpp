// The communication task's skeleton: start, event loop, the one-second tick,
// keep-alive, queued commands, AutoSync permission, status dump and the
// small helpers handed to the components.
#include "ComCtrlTask.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "ModelSetting.h"
#include "comctrl_Factor.h"
#include "comctrl_Result.h"
#include "krnl_services.h"
#include "olib_OVariant.h"
#include "plfu_nic.h"
#include "plfu_paths.h"
#include "plfu_utilities.h"
#include "snapshot_api.h"

namespace ComControl {

// ---- tables -------------------------------------------------------------------------------------

const ComCtrlRootEntry kComCtrlEngineRoots[COMCLI_ENGINE_ROOTS] = {
    {"Property", 'Y', 1, 2, 2},   {"SnakeNetwork", 'K', 1, 2, 2}, {"ConsoleNetwork", 'I', 1, 2, 2},
    {"PresetList", 'T', 0, 0, 0}, {"PresetInfo", 'E', 0, 0, 0},   {"SceneList", 'L', 0, 0, 0},
    {"SceneInfo", 'N', 0, 0, 0},  {"CardSetup", 'H', 0, 0, 0},    {"CardStatus", 'C', 0, 2, 2},
    {"RemoteInfo", 'Z', 0, 3, 0}, {"Overlay", 'O', 0, 0, 0},      {"Backup", 'B', 0, 0, 0},
    {"Volatile", 'V', 0, 0, 0},   {"Status", 'S', 0, 2, 2},       {"Setup", 'U', 0, 0, 0},
    {"Trigger", 'G', 0, 2, 0},    {"CoralRack", 'R', 0, 0, 0},    {"Processing", 'P', 0, 0, 0},
    {"Mixing", 'M', 0, 0, 0},
};

const ComCtrlRootEntry kComCtrlIoRoots[COMCLI_IO_ROOTS] = {
    {"Processing", 'P', 0, 0, 0}, {"Setup", 'U', 0, 0, 0},     {"Status", 'S', 0, 2, 2},
    {"Backup", 'B', 0, 0, 0},     {"CardSetup", 'H', 0, 0, 0}, {"CardStatus", 'C', 0, 2, 2},
};

bool comctrl_rootTagName(uint32_t rootIndex, char name[4])
{
    if (rootIndex >= COMCLI_ROOTS)
        return false;
    if (rootIndex < COMCLI_ENGINE_ROOTS) {
        name[0] = 0x01;
        name[1] = 0x01;
        name[2] = kComCtrlEngineRoots[rootIndex].code;
    } else if (rootIndex < COMCLI_CSIO_BASE) {
        const uint32_t n = (rootIndex - COMCLI_RACK_BASE) / COMCLI_IO_ROOTS + 1;
        name[0] = 0x02;
        name[1] = char(n <= 12 ? n : ((n - 12) | 0x80));
        name[2] = kComCtrlIoRoots[(rootIndex - COMCLI_RACK_BASE) % COMCLI_IO_ROOTS].code;
    } else {
        const uint32_t n = (rootIndex - COMCLI_CSIO_BASE) / COMCLI_IO_ROOTS + 1;
        name[0] = 0x07;
        name[1] = char(n);
        name[2] = kComCtrlIoRoots[(rootIndex - COMCLI_CSIO_BASE) % COMCLI_IO_ROOTS].code;
    }
    name[3] = '\0';
    return true;
}

uint32_t comctrl_unitName(char* buffer, uint32_t size, uint32_t unitId)
{
    if (buffer == nullptr || size == 0)
        return 0x80000000;
    const uint32_t size16 = size < 16 ? size : 16;
    const uint32_t type = (unitId >> 8) & 0xFF, number = unitId & 0xFF;
    if (unitId == 0) {
        std::snprintf(buffer, size16, "DSP");
    } else if (type == 1) {
        const char* name = "???";
        switch (number) {
        case 1: name = "1 (or 1A)"; break;
        case 2: name = "1B"; break;
        case 5: name = "2 (or 2A)"; break;
        case 6: name = "2B"; break;
        case 9: name = "3 (or 3A)"; break;
        case 10: name = "3B"; break;
        case 13: name = "4 (or 4A)"; break;
        case 14: name = "4B"; break;
        default: break;
        }
        std::snprintf(buffer, size16, "DSP %s", name);
    } else if (type == 2) {
        std::snprintf(buffer, size16, "HKio %s%u", number < 13 ? "M" : "S", number == 0 ? 0u : (number - 1) % 12 + 1);
    } else if (type == 7) {
        std::snprintf(buffer, size16, "CS%u I/O", number);
    } else {
        std::snprintf(buffer, size16, "??? %u", number);
    }
    return 0;
}

bool comctrl_isMmsSyncCapable(const char* v)
{
    // 'V' or 'R', one digit 0-7, '.', two digits, an optional letter a-p.
    if (v == nullptr || (v[0] != 'V' && v[0] != 'R') || v[1] < '0' || v[1] > '7' || v[2] != '.' || v[3] < '0'
        || v[3] > '9' || v[4] < '0' || v[4] > '9')
        return false;
    char letter = 'a';
    if (v[5] != '\0') {
        if (v[5] < 'a' || v[5] > 'p' || v[6] != '\0')
            return false;
        letter = v[5];
    }
    const int major = v[1] - '0', first = v[3] - '0', second = v[4] - '0';
    if (v[0] == 'V')
        return major > 2 || (major == 2 && first >= 5);
    return major >= 1
           || (major == 0 && (first > 7 || (first == 7 && (second > 7 || (second == 7 && letter >= 'c')))));
}

// ---- hooks --------------------------------------------------------------------------------------

namespace {

std::mutex g_hooksMutex;
ComCtrlTaskHooks g_hooks;
std::atomic<bool> g_dumpRequest{false};
std::mutex g_tcmFallback;
// Whether this thread's repository lock is the kernel's semaphore.
thread_local bool t_tcmKernel = false;

uint32_t defaultNic(uint32_t, uint32_t* address)
{
    uint32_t mask = 0;
    return plfu_getNicAddress(0, 0, address, &mask);
}

bool defaultConsoleModel2()
{
    MODELSETTING::ModelSettingController& m = MODELSETTING::ModelSettingController::getInstance();
    return m.isConsoleMode() && m.isConsoleModel(2);
}

const char* defaultOperatingMode()
{
    return OPERATINGMODE::OperatingModeController::getInstance().getModeTypeNameOf();
}

const char* defaultFolder(const char* name, uint32_t order)
{
    return std::strcmp(name, "Systemlog") == 0 ? plfu_getSystemlogPath(name, order) : plfu_getFolderPath(name);
}

// The kernel itself as the task's link.
class KernelTaskLink : public ITaskLink {
public:
    KernelTaskLink(uint16_t kernelMailbox, uint16_t replyMailbox) : kernel_(kernelMailbox), reply_(replyMailbox) {}
    uint32_t postEvent(int32_t taskId, uint32_t bits) override { return krnl_postEvent(taskId, bits); }
    uint32_t request(uint32_t command, const char* name, const KRNL_REQUEST_PARAMS& params) override
    {
        // A task ended after the kernel itself has nobody to report to.
        if (!krnl_isServing())
            return KRNL_E_TERMINATED;
        return krnl_sendNamedRequest(kernel_, reply_, command, name, &params);
    }
    uint32_t command(KRNL_COMMAND* c) override { return krnl_sendCommand(kernel_, reply_, c, nullptr); }
    uint32_t registerCyclic(KRNL_CYCLIC_EVENT* record, uint32_t bits, uint32_t initialMs,
                            uint32_t periodMs) override
    {
        return krnl_registerCyclicEvent(bits, initialMs, periodMs, record);
    }
    uint32_t unregisterCyclic(KRNL_CYCLIC_EVENT* record) override { return krnl_unregisterCyclicEvent(record); }

private:
    uint16_t kernel_;
    uint16_t reply_;
};

uint32_t answerCode(uint32_t r)
{
    switch (r) {
    case 0x80000003:
    case 0x80000007: return 2;
    case 0x80000004:
    case 0x80000006: return 1;
    case 0x80000005:
    case 0x80000008:
    case 0x80000009: return 7;
    default: return 3;
    }
}

TCM_COMMAND* commandAt(TCM::CommandRepository* repository, uint32_t index)
{
    uint32_t* word = nullptr;
    if (repository->parameters(&word, index) != 0 || word == nullptr)
        return nullptr;
    return reinterpret_cast<TCM_COMMAND*>(reinterpret_cast<uint8_t*>(word) - offsetof(TCM_COMMAND, requestWord));
}

} // namespace

void comctrl_setTaskHooks(const ComCtrlTaskHooks& hooks)
{
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    g_hooks = hooks;
}

const ComCtrlTaskHooks& comctrl_taskHooks()
{
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    static thread_local ComCtrlTaskHooks copy;
    copy = g_hooks;
    if (copy.nicAddress == nullptr)
        copy.nicAddress = defaultNic;
    if (copy.sceneListReady == nullptr)
        copy.sceneListReady = snapshot_isSceneListReady;
    if (copy.consoleModelType2 == nullptr)
        copy.consoleModelType2 = defaultConsoleModel2;
    if (copy.operatingModeName == nullptr)
        copy.operatingModeName = defaultOperatingMode;
    if (copy.folderPath == nullptr)
        copy.folderPath = defaultFolder;
    return copy;
}

void comctrl_requestStatusDump()
{
    g_dumpRequest.store(true);
}

// ---- small helpers ------------------------------------------------------------------------------

void TcmMutex::lock()
{
    // Outside a running console (no kernel semaphores) the repositories still
    // need their lock.
    t_tcmKernel = oswrap_waitSemaphore(7) == 0;
    if (!t_tcmKernel)
        g_tcmFallback.lock();
}

void TcmMutex::unlock()
{
    if (t_tcmKernel)
        oswrap_signalSemaphore(7);
    else
        g_tcmFallback.unlock();
}

void TcmTrigger::posted(uint32_t)
{
    if (link_)
        link_->postEvent(taskId_, COMCLI_EVT_COMMANDS);
}

void TcmTrigger::finished(uint32_t clientId)
{
    if (link_ == nullptr)
        return;
    if (int32_t(clientId) == taskId_)
        link_->postEvent(taskId_, 0x4);
    else
        link_->postEvent(int32_t(clientId), COMCLI_EVT_COMMANDS);
}

bool DirSyncNbsStrategy::isIgnored(const char* path)
{
    if (path == nullptr || *path == '\0')
        return false;
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr || (std::strcmp(dot, ".dms") != 0 && std::strcmp(dot, ".DMS") != 0))
        return false;
    uint32_t size = 0;
    return accessor_ && !failed(accessor_->getSize(0, path, &size)) && size == 0;
}

bool ComCtrlSyncRecord::hasMarks() const
{
    if (resync)
        return true;
    for (uint8_t f : rootChanged)
        if (f)
            return true;
    return false;
}

uint32_t ComCtrlAbstractTask::ComCtrlNotificationAdjuster::adjust(bool, int32_t unitOrder, bool notify)
{
    return notify && unitOrder >= 0 && unitOrder < 2 && purpose[unitOrder] == 1 ? 0xA0000000 : 0x80000000;
}

// ---- the task -----------------------------------------------------------------------------------

ComCtrlAbstractTask::ComCtrlAbstractTask() = default;

ComCtrlAbstractTask::~ComCtrlAbstractTask()
{
    removeRepositories();
    if (ownBroker_ && itemBroker() == localBroker_.get())
        setItemBroker(nullptr);
}

uint32_t ComCtrlAbstractTask::toDirection(uint32_t kind)
{
    return kind == 1 || kind == 3 ? 1 : kind == 2 || kind == 4 ? 2 : 0;
}

uint32_t ComCtrlAbstractTask::wakeup(uint16_t, VCOM::IVCom*)
{
    return postEvent(ownTask_, COMCLI_EVT_SOCKET);
}

uint32_t ComCtrlAbstractTask::postEvent(int32_t taskId, uint32_t bits)
{
    return link_ ? link_->postEvent(taskId, bits) : 0x80000000;
}

uint32_t ComCtrlAbstractTask::readSysInfo(const char* collection, uint32_t index, const char* name, uint32_t element)
{
    uint32_t value = 0;
    if (info_ == nullptr || info_->getInt(collection, index, name, element, &value) != 0)
        return 0;
    return value;
}

void ComCtrlAbstractTask::reportState(uint16_t state)
{
    KRNL_REQUEST_PARAMS p;
    p.p0 = state;
    if (link_)
        link_->request(KRNL_CMD_STATE, nullptr, p);
    reportedState_ = state;
}

uint32_t ComCtrlAbstractTask::writeCommunication(uint32_t unitOrder, const char* name, uint32_t value,
                                                 uint32_t unitId)
{
    KRNL_REQUEST_PARAMS p;
    p.p0 = uint16_t(unitOrder);
    p.p1 = 0;
    p.p2 = value;
    p.p3 = unitId;
    return link_ ? link_->request(14, name, p) : 0x80000000;
}

uint32_t ComCtrlAbstractTask::writeCommunication2(uint32_t unitOrder, uint32_t index, const char* name,
                                                  uint32_t value, uint32_t unitId)
{
    KRNL_REQUEST_PARAMS p;
    p.p0 = uint16_t(unitOrder);
    p.p1 = uint16_t(index);
    p.p2 = value;
    p.p3 = unitId;
    return link_ ? link_->request(20, name, p) : 0x80000000;
}

uint32_t ComCtrlAbstractTask::controlFaderCommunication(uint32_t enable, uint32_t engineAddress, uint16_t port)
{
    dbgPrint("\tComCtrlAbstractTask::controlFaderCommunication [%d]\n", int(enable));
    KRNL_COMMAND c{};
    c.size = KRNL_COMMAND_SIZE;
    c.commandWord = uint16_t(COMCLI_FADER_TASK << 8 | 1);
    // The payload starts at byte 12 of the command.
    const uint32_t code = ownUnitCode_;
    const uint32_t portWord = port;
    std::memcpy(c.payload + 0, &enable, 4);
    std::memcpy(c.payload + 4, &code, 4);
    std::memcpy(c.payload + 8, &engineAddress, 4);
    std::memcpy(c.payload + 12, &portWord, 4);
    const uint32_t r = link_ ? link_->command(&c) : 0x80000000;
    return failed(r) ? (enable | 0x80000000u) : 0;
}

uint32_t ComCtrlAbstractTask::start(ITaskLink* link, int32_t ownTask, uint16_t ownMailbox, uint16_t kernelMailbox,
                                    uint16_t replyMailbox, SysInfo* info)
{
    link_ = link;
    ownTask_ = ownTask;
    ownMailbox_ = ownMailbox;
    kernelMailbox_ = kernelMailbox;
    replyMailbox_ = replyMailbox;
    if (info)
        info_ = info;
    stopped_ = false;

    executor_ = &EventExecutor::getInstance();
    executor_->setMailboxes(ownMailbox, kernelMailbox, replyMailbox);
    executor_->setEventObserver(this);

    if (link_->registerCyclic(&tickEvent_, COMCLI_EVT_TICK, 0, 1000) == 0)
        tickRegistered_ = true;

    const uint32_t id = readSysInfo("UnitInfo", 0, "ID");
    uint16_t code = 0;
    if (system_unitIdToCode(uint16_t(id), &code) == 0 && code != 0) {
        ownUnitId_ = id;
        onUnitCodeChanged(code);
        onUnitIdChanged(id);
    }
    uint32_t entries = 0;
    if (info_ && info_->getCollectionCount("Communication", &entries) == 0)
        for (uint32_t o = 0; o < entries && o < COMCLI_UNIT_ORDERS; ++o)
            onConnectProgressChanged(o, readSysInfo("Communication", o, "ConnectProgress"));
    checkStartUpCondition(true);

    // The command repositories live in the broker the console names; where
    // none is named (no device control runs) the task keeps its own.
    if (itemBroker() == nullptr) {
        localBroker_ = std::make_unique<LocalItemBroker>();
        setItemBroker(localBroker_.get());
        ownBroker_ = true;
    }
    trigger_ = std::make_unique<TcmTrigger>(link_, ownTask_);
    createRepositories(trigger_.get(), &mutex_);

    reportState(KRNL_STATE_RUNNING);
    onStarted();
    // Items published before the task started are not announced again.
    refreshRoots();
    requestResync();
    return 0;
}

bool ComCtrlAbstractTask::onMessage(uint32_t receipt, KRNL_COMMAND* buffer, uint16_t state)
{
    if (state == KRNL_STATE_TERMINATED)
        return true;
    uint32_t result = receipt;
    if (state != reportedState_) {
        reportState(state);
    } else if ((receipt == KRNL_DELIVERED || receipt == KRNL_ACCEPTED_ASYNC) && buffer && buffer->commandWord != 0) {
        onCommand(buffer);
    }
    if (buffer && (buffer->commandWord & 0x80) && buffer->progress) {
        buffer->progress->status.result.store(result, std::memory_order_relaxed);
        buffer->progress->status.state.store(KRNL_STATUS_FINISHED, std::memory_order_release);
    }
    return false;
}

int ComCtrlAbstractTask::run(const char* parent, const char* own, uint32_t)
{
    int32_t kernelTask = 0, kernelMailbox = 0, ownTask = 0, ownMailbox = 0, reply = 0, flag = 0;
    if (krnl_resolveTask(parent, &kernelTask, &kernelMailbox, nullptr, nullptr) != 0
        || krnl_resolveTask(own, &ownTask, &ownMailbox, &reply, &flag) != 0)
        return -1;
    kernelTask_ = uint16_t(kernelTask);
    ownLink_ = std::make_unique<KernelTaskLink>(uint16_t(kernelMailbox), uint16_t(reply));
    krnl_openSysInfo(&ownSysInfo_);
    start(ownLink_.get(), ownTask, uint16_t(ownMailbox), uint16_t(kernelMailbox), uint16_t(reply), &ownSysInfo_);
    const uint32_t pattern = getEventPattern() | COMCLI_EVT_COMMANDS;
    for (;;) {
        uint32_t flags = 0, events = 0;
        if (krnl_waitEvent(&flags, pattern, -1, flag, &events) == KRNL_E_TERMINATED)
            break;
        bool end = false;
        if (flags & KRNL_FLAG_MESSAGE) {
            // One wake-up may stand for several messages.
            for (;;) {
                KRNL_COMMAND buffer{};
                buffer.size = KRNL_COMMAND_SIZE;
                uint16_t state = reportedState_;
                const uint32_t r = krnl_receiveMessage(ownMailbox_, &buffer, &state, nullptr);
                if (r == KRNL_E_EMPTY)
                    break;
                if (onMessage(r, &buffer, state)) {
                    end = true;
                    break;
                }
            }
            flags &= ~KRNL_FLAG_MESSAGE;
        }
        if (end)
            break;
        if (flags & KRNL_FLAG_SYSINFO)
            krnl_openSysInfo(&ownSysInfo_);
        handle(flags, events);
    }
    stop();
    return 0;
}

void ComCtrlAbstractTask::handle(uint32_t flags, uint32_t events)
{
    if (hold_ != 0) {
        withheldEvents_ |= events & COMCLI_EVT_SOCKET;
        events &= ~COMCLI_EVT_SOCKET;
        withheldFlags_ |= flags & 0x02200000u;
        flags &= ~0x02200000u;
    } else if (withheldEvents_ || withheldFlags_) {
        events |= withheldEvents_;
        flags |= withheldFlags_;
        if (withheldEvents_)
            flags |= KRNL_FLAG_EVENT;
        withheldEvents_ = withheldFlags_ = 0;
    }
    if (flags & KRNL_FLAG_SYSINFO) {
        const uint32_t id = readSysInfo("UnitInfo", 0, "ID");
        if (id != ownUnitId_) {
            ownUnitId_ = id;
            uint16_t code = 0;
            if (system_unitIdToCode(uint16_t(id), &code) != 0)
                code = 0;
            onUnitCodeChanged(code);
            onUnitIdChanged(id);
        }
        for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o)
            if (info_ && info_->isChanged("Communication", o, "ConnectProgress", 0))
                onConnectProgressChanged(o, readSysInfo("Communication", o, "ConnectProgress"));
        checkStartUpCondition(false);
    }
    if (flags & 0x04000000u)
        updateTargetUnits(unitList_, false);
    if (flags & KRNL_FLAG_EVENT) {
        if (events & COMCLI_EVT_COMMANDS)
            processQueuedCommands();
        handleEvents(events);
    }
    if (flags & 0x02200000u)
        handleUnitFlags(flags);
    if (flags & KRNL_FLAG_REFRESH) {
        refreshRoots();
        requestResync();
    }
    afterEvents();
}

void ComCtrlAbstractTask::stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    onStopping();
    removeRepositories();
    if (tickRegistered_ && link_)
        link_->unregisterCyclic(&tickEvent_);
    tickRegistered_ = false;
    releaseUnits();
    reportState(KRNL_STATE_TERMINATED);
    if (executor_) {
        executor_->setEventObserver(nullptr);
        executor_ = nullptr;
    }
}

// ---- event observer ---------------------------------------------------------------------------

uint32_t ComCtrlAbstractTask::publishDirection(uint32_t unitOrder, uint32_t unitId, uint32_t ownUnitId,
                                               uint32_t direction, uint32_t purpose)
{
    if (ownUnitId != ownUnitId_ || unitOrder >= COMCLI_UNIT_ORDERS)
        return 0;
    uint32_t r = writeCommunication(unitOrder, "Direction", direction, unitId);
    r |= writeCommunication(unitOrder, "ConnectPurpose", purpose, unitId);
    lastDirection_[unitOrder] = direction;
    adjuster_.purpose[unitOrder] = purpose;
    return r;
}

uint32_t ComCtrlAbstractTask::hold()
{
    if (hold_ == 0)
        holdSinceMs_ = uint32_t(oswrap_getTimeMs());
    ++hold_;
    return 0;
}

bool ComCtrlAbstractTask::isSynchronisedAndPaired(uint32_t unitOrder)
{
    return unitOrder < COMCLI_UNIT_ORDERS && getConnectProgress(unitOrder) == 5 && snapshotState_[unitOrder] == 2;
}

bool ComCtrlAbstractTask::isUnitMode(const char* text, uint32_t length)
{
    if (text == nullptr)
        return false;
    char name[16] = {};
    if (system_unitModeToName(name, 9, int32_t(readSysInfo("UnitInfo", 0, "UnitMode"))) != 0)
        return false;
    return std::strncmp(name, text, length < 8 ? length : 8) == 0;
}

uint32_t ComCtrlAbstractTask::getConnectState(uint32_t unitOrder, uint32_t* progress, uint32_t* snapshotState)
{
    if (progress == nullptr || snapshotState == nullptr || unitOrder >= COMCLI_UNIT_ORDERS)
        return 0x80000000;
    *progress = getConnectProgress(unitOrder);
    *snapshotState = snapshotState_[unitOrder];
    return 0;
}

uint32_t ComCtrlAbstractTask::onConnectProgressChanged(uint32_t, uint32_t)
{
    return 0;
}

uint32_t ComCtrlAbstractTask::checkStartUpCondition(bool)
{
    return 0;
}

// ---- AutoSync permission ----------------------------------------------------------------------

uint32_t ComCtrlAbstractTask::setAutoSyncPermission(uint32_t value)
{
    if (value == autoSyncPermission_)
        return 0;
    if (cache_ == nullptr)
        return 0x80000005;
    autoSyncPermission_ = value;
    const uint32_t r = cache_->setPrm(OVariant(int(value)), "Cache", "UnitStatus/AutoSync/Permission", nullptr, 0);
    return failed(r) ? r : 0;
}

uint32_t ComCtrlAbstractTask::getAutoSyncPermission(bool force)
{
    if (cache_ == nullptr)
        return 0x80000005;
    uint8_t changed = 0;
    const uint32_t query = cache_->isChanged(&changed, "Cache", "UnitStatus/AutoSync/Permission", nullptr, 0);
    if (failed(query))
        changed = 0;
    if (!force && !changed)
        return failed(query) ? query : 0;
    OVariant v;
    const uint32_t r = cache_->getPrm(&v, "Cache", "UnitStatus/AutoSync/Permission", nullptr, 0);
    if (failed(r))
        return r;
    autoSyncPermission_ = v.getInteger() ? 1 : 0;
    return 1;
}

// ---- the one-second tick ----------------------------------------------------------------------

void ComCtrlAbstractTask::tick()
{
    bool running = false, complete = false;
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        AbstractUnit* unit = getUnit(o);
        if (unit == nullptr)
            continue;
        unit->periodicHandle(1000);
        if (getConnectProgress(o) > 4) {
            complete = true;
            for (uint32_t d = 0; d < 2; ++d) {
                DirectorySynchronizer* dir = unit->directory(d);
                std::string name;
                if (dir && dir->getProgress(&name, nullptr, nullptr, nullptr) == 0 && !name.empty())
                    running = true;
            }
        }
    }
    if (running)
        setAutoSyncPermission(0);
    else if (complete)
        setAutoSyncPermission(1);
    checkSnapshotSyncDone(0);
    checkSnapshotSyncDone(1);
    keepAlive();
    if (g_dumpRequest.exchange(false))
        printStatus();
    // A hold nobody releases would stop the socket work for good.
    if (hold_ != 0 && uint32_t(oswrap_getTimeMs()) - holdSinceMs_ > COMCLI_HOLD_LIMIT_MS) {
        comctrl_putLog(4, 0, "comctrl hold released after time-out.\n");
        hold_ = 0;
    }
}

void ComCtrlAbstractTask::keepAlive()
{
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        ServerUnit* unit = getServerUnit(o);
        if (unit == nullptr || !unit->isOpen())
            continue;
        const uint32_t now = uint32_t(oswrap_getTimeMs());
        const uint32_t lastRx = unit->getLastRxTime(), lastTx = unit->getLastTxTime();
        // The receive thread may stamp a message just after "now" was read:
        // that is no time elapsed, not a silence of nearly fifty days.
        const int32_t sinceRx = int32_t(now - lastRx), sinceTx = int32_t(now - lastTx);
        if (sinceRx > 15000) {
            comctrl_putLog(4, 0, "comctrl keepalive timeout. cur[%d], last[%d]\n", int(now), int(lastRx));
            dbgPrint("######comctrl keepalive timeout current[%d], lastReceived[%d]######\n", int(now), int(lastRx));
            unit->disconnect();
        } else if (sinceTx > 1000) {
            unit->sendEvent(0, ownUnitCode_, "KeepAlive", "");
        }
    }
}

void ComCtrlAbstractTask::printStatus()
{
    auto progressLine = [](uint32_t err, const std::string& file, int dir, uint32_t size, uint32_t total) {
        dbgPrint("progress: {err: 0x%08X, file: \"%s\", dir: %d, size: %d, total: %d}", unsigned(err), file.c_str(),
                 dir, int(size), int(total));
    };
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        AbstractUnit* unit = getUnit(o);
        if (unit == nullptr) {
            dbgPrint("COMCTRL: Unit %d is NULL\n", int(o));
            continue;
        }
        dbgPrint("COMCTRL-UNIT-%d, {", int(o));
        for (uint32_t i = 0; i < COMCLI_ENGINE_ROOTS; ++i) {
            int status = 0;
            const uint32_t err = unit->getSyncStatus(i, &status);
            dbgPrint("MMS-%d: {stat: {err: 0x%08X, val: %d}, rootSuccess: %d, additionalNeed: %d, rootReady: %d},\n",
                     int(i), unsigned(err), status, unit->hasEstablishedRoots(i) ? 1 : 0,
                     unit->hasPendingRoots(i) ? 1 : 0, unit->knowsAllRoots(i) ? 1 : 0);
        }
        FileTransferer* t = unit->transferer(0);
        dbgPrint("FILE-%d: {stat: {err: 0x%08X, val: %d},", 0, t ? 0u : 0x80000002u, t ? t->state() : 0);
        {
            bool receiving = false;
            uint32_t done = 0, size = 0;
            const bool busy = t && t->getProgress(&receiving, &done, &size);
            progressLine(0, busy && t->path() ? t->path() : "", busy ? (receiving ? 2 : 1) : 0, done, size);
            dbgPrint("},\n");
        }
        for (uint32_t d = 0; d < 2; ++d) {
            int state = 0;
            uint32_t walk = 0, queue = 0;
            const uint32_t err = unit->getDirectoryState(&state, d);
            const uint32_t numErr = unit->getDirectoryCounts(&walk, &queue, d);
            dbgPrint("DIR-%d: {stat: {err: 0x%08X, val: %d}, num: {err: 0x%08X, init: %d, req: %d},", int(d),
                     unsigned(err), state, unsigned(numErr), int(walk), int(queue));
            std::string name;
            bool receiving = false;
            uint32_t done = 0, size = 0;
            DirectorySynchronizer* dir = unit->directory(d);
            const uint32_t perr = dir ? dir->getProgress(&name, &receiving, &done, &size) : 0x80000002;
            progressLine(perr, name, name.empty() ? 0 : (receiving ? 2 : 1), done, size);
            dbgPrint("},\n");
        }
        dbgPrint("},\n");
    }
}

// ---- queued commands --------------------------------------------------------------------------

void ComCtrlAbstractTask::processQueuedCommands()
{
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        int32_t target = -1;
        for (uint32_t item = 0; item < 2; ++item) {
            TCM::CommandRepository* repo = repositories_[o][item];
            if (repo == nullptr)
                continue;
            uint32_t index = 0;
            while (repo->takeNext(&index) == 0) {
                TCM_COMMAND* c = commandAt(repo, index);
                if (c == nullptr)
                    break;
                const bool wantsAnswer = c->replyFlag != 0;
                auto fail = [&](uint32_t code) {
                    if (wantsAnswer)
                        repo->end(index, code);
                    else
                        repo->discard(index);
                };
                if (target < 0) {
                    for (uint32_t u = 0; u < COMCLI_UNIT_ORDERS && target < 0; ++u) {
                        AbstractUnit* unit = getUnit(u);
                        if (unit == nullptr)
                            continue;
                        if (c->parameters[0] != 0) {
                            if (comctrl_ipv4(unit->getPeerAddress()) == c->parameters[0])
                                target = int32_t(u);
                        } else if (c->target == 0) {
                            if (u == o && !unit->getPeerAddress().isEmpty())
                                target = int32_t(u);
                        } else {
                            const uint32_t id = getUnitIdOfPeer(u);
                            if (!failed(id) && id != 0 && id == c->target)
                                target = int32_t(u);
                        }
                    }
                }
                AbstractUnit* unit = target >= 0 ? getUnit(uint32_t(target)) : nullptr;
                if (target < 0 || unit == nullptr) {
                    fail(answerCode(target < 0 ? 0x80000006 : 0x80000004));
                    continue;
                }
                if (item == 1) {
                    if (o == 0 && std::strncmp(c->name, "ssrecall_notify", sizeof c->name) == 0 && hold_ != 0)
                        --hold_;
                    const uint32_t r = c->kind == 1 ? unit->sendEvent(0, c->clientId, c->name, c->text) : 0x80000007;
                    if (!wantsAnswer)
                        repo->discard(index);
                    else
                        repo->end(index, failed(r) ? answerCode(r) : 0);
                    continue;
                }
                // System-log transfers.
                ProgressMonitor& monitor = monitors_[target];
                const uint32_t kind = c->kind;
                std::string path = c->text;
                uint32_t r = 0;
                if (kind == 1 || kind == 2) {
                    if (wantsAnswer) {
                        monitor.unbind();
                        monitor.bind(repo, index);
                        unit->setMonitor(0, &monitor);
                    } else {
                        repo->discard(index);
                    }
                    r = unit->startTransfer(0, path.c_str(), toDirection(kind));
                } else if (kind == 5) {
                    r = unit->cancelTransfer(0);
                    if (!failed(r)) {
                        unit->setMonitor(0, nullptr);
                        monitor.unbind();
                    }
                    // A cancel that worked is itself answered.
                    if (wantsAnswer && !failed(r))
                        repo->end(index, 0);
                    else if (!wantsAnswer)
                        repo->discard(index);
                } else {
                    r = 0x80000007;
                    if (!wantsAnswer)
                        repo->discard(index);
                }
                if (failed(r) && wantsAnswer) {
                    if (kind == 1 || kind == 2) {
                        unit->setMonitor(0, nullptr);
                        monitor.unbind();
                    }
                    repo->end(index, answerCode(r));
                }
            }
        }
    }
}

} // namespace ComControl

namespace ComControl {

int comcli_main(const char* parent, const char* own, void*)
{
    auto task = std::make_unique<ComCtrlClientTask>();
    const int r = task->run(parent, own, 0);
    task.reset();
    if (r < 0)
        dbgPrint("CrashDump?\n");
    return r;
}

} // namespace ComControl

#include "PlatformInterface.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <thread>

#include "BridgePlatform.h"
#include "CacheManager.h"
#include "DescriptorLoader.h"
#include "FieldImpl.h"
#include "FileRequests.h"
#include "MixConsoleErrorPool.h"
#include "ModelSetting.h"
#include "ProjectFile.h"
#include "config/FieldCollectionForNimbus.h"
#include "config/LoadItemSelectorForNimbus.h"
#include "olib_log.h"
#include "olib_string.h"
#include "plfu_nic.h"
#include "plfu_paths.h"
#include "plfu_utilities.h"
#include "snapshot_api.h"

namespace UI {

namespace {

constexpr uint16_t kGuiMailbox = 19, kHuiMailbox = 21;

// The builder's long passes let the application's event loop run, but only
// on the thread that owns that loop.
void processApplicationEvents()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}


} // namespace

// --- construction --------------------------------------------------------------

PAPlatformInterface::PAPlatformInterface(const char* parentName, const char* ownName, uint32_t,
                                         const IModelDefineInterface* model, int32_t side)
    : model_(model), side_(side)
{
    if (parentName)
        krnl_resolveTask(parentName, &parentTaskId_, &parentMailbox_, nullptr, nullptr);
    if (ownName)
        krnl_resolveTask(ownName, &taskId_, &mailbox_, &replyMailbox_, &eventFlag_);
    const uint16_t ownTask = uint16_t(taskId_);
    if (mailbox_ == kGuiMailbox) {
        const uint16_t table[3][2] = {{19, 20}, {23, 24}, {27, 28}};
        for (int i = 0; i < 3; ++i) {
            bindings_[i].mailbox = table[i][0];
            bindings_[i].replyMailbox = table[i][1];
        }
    } else if (mailbox_ == kHuiMailbox) {
        const uint16_t table[3][2] = {{21, 22}, {25, 26}, {29, 30}};
        for (int i = 0; i < 3; ++i) {
            bindings_[i].mailbox = table[i][0];
            bindings_[i].replyMailbox = table[i][1];
        }
        cyclicRegistered_ = krnl_registerCyclicEvent(0x40000, 0, 10, &cyclic_) == 0;
    } else {
        olib_log("ui_PAPlatformInterface: task \"%s\" is neither GUI nor HUI side\n",
                 ownName ? ownName : "");
        return;
    }
    bindings_[0].taskId = ownTask;
    bindingCount_ = 3;
    builder_ = std::make_unique<ModelFramework::ModelCoreCollectionBuilder>(ownTask, model_, uint32_t(side_),
                                                                            processApplicationEvents);
    if (model_) {
        state_ = KRNL_STATE_RUNNING;
        reportState(state_);
        sysInfoOpen_ = krnl_openSysInfo(&sysInfo_) == 0;
        cache_ = std::make_unique<PAPlatformInterfaceCacheManager>(side_);
    }
}

PAPlatformInterface::~PAPlatformInterface()
{
    view_.reset();
    builder_.reset();
    {
        std::lock_guard<std::mutex> lock(localMutex_);
        for (LocalMMS& local : locals_) {
            local.wrapper.reset();
            local.field.reset();
        }
        locals_.clear();
    }
    cache_.reset();
    if (cyclicRegistered_)
        krnl_unregisterCyclicEvent(&cyclic_);
}

uint32_t PAPlatformInterface::reportState(uint16_t state)
{
    if (parentMailbox_ == 0 || replyMailbox_ == 0)
        return kFailed;
    KRNL_REQUEST_PARAMS p;
    p.p0 = state;
    return krnl_sendRequest(parentMailbox_, replyMailbox_, KRNL_CMD_STATE, &p);
}

// --- thread bindings ---------------------------------------------------------------

const PAPlatformInterface::Binding* PAPlatformInterface::callerBinding() const
{
    if (bindingCount_ == 0)
        return nullptr;
    int32_t id = 0;
    if (krnl_getTaskId(&id) != 0 || id == 0)
        return nullptr;
    for (size_t i = 0; i < bindingCount_; ++i)
        if (bindings_[i].taskId.load() == uint16_t(id))
            return &bindings_[i];
    return &bindings_[bindingCount_ - 1];
}

bool PAPlatformInterface::isOwnThread() const
{
    const Binding* b = callerBinding();
    return b && b->replyMailbox == uint16_t(replyMailbox_);
}

uint32_t PAPlatformInterface::bindMainThread(uint16_t mailbox)
{
    for (size_t i = 0; i < bindingCount_; ++i) {
        if (bindings_[i].mailbox != mailbox)
            continue;
        int32_t id = 0;
        if (krnl_getTaskId(&id) != 0 || id == 0)
            return kFailed;
        bindings_[i].taskId = uint16_t(id);
        return 0;
    }
    return kFailed;
}

uint32_t PAPlatformInterface::bindGuiMainThread()
{
    return bindMainThread(23);
}

uint32_t PAPlatformInterface::bindHuiMainThread()
{
    return bindMainThread(25);
}

uint32_t PAPlatformInterface::getCurrentTaskId()
{
    int32_t id = 0;
    if (krnl_getTaskId(&id) != 0)
        return 0;
    return uint32_t(id) & 0xFFFF;
}

uint32_t PAPlatformInterface::getCallerReplyMailboxId()
{
    const Binding* b = callerBinding();
    return b ? b->replyMailbox : 0;
}

uint32_t PAPlatformInterface::makeRequesterWord(uint32_t a, uint32_t b)
{
    const Binding* binding = callerBinding();
    if (!binding)
        return 0;
    return (((a * 4) | b) << 16) | binding->taskId.load();
}

// --- model data ------------------------------------------------------------------

ModelFramework::IModelAccess* PAPlatformInterface::getModelAccess(uint32_t unitType, uint32_t unitNumber,
                                                                  uint32_t rootKind)
{
    return builder_ ? builder_->getModelAccess(unitType, unitNumber, rootKind) : nullptr;
}

uint32_t PAPlatformInterface::notifyModelChanges(bool flag)
{
    return builder_ ? builder_->notifyAll(flag) : kFailed;
}

uint32_t PAPlatformInterface::notifyModelValues()
{
    return builder_ ? builder_->notifyAll(false) : kFailed;
}

ModelFramework::IModelDataCollection* PAPlatformInterface::getModelDataCollection()
{
    return builder_ ? builder_->getCollection() : nullptr;
}

ModelFramework::IModelDataCollection* PAPlatformInterface::getCurrentModelDataCollection()
{
    return view_.get();
}

uint32_t PAPlatformInterface::getModelCoreCount()
{
    return builder_ ? builder_->getEntryCount() : 0;
}

ModelFramework::ModelCore* PAPlatformInterface::getModelCoreAt(uint32_t index, uint32_t* unitType,
                                                               uint32_t* unitNumber, uint32_t* rootKind)
{
    if (!builder_ || !builder_->getEntry(index, unitType, unitNumber, rootKind))
        return nullptr;
    return builder_->findCore(*unitType, *unitNumber, *rootKind);
}

uint32_t PAPlatformInterface::getRootList(std::vector<ModelFramework::RootChange>* list)
{
    return builder_ && list ? builder_->getRootChanges(list) : kFailed;
}

uint32_t PAPlatformInterface::buildModelData()
{
    if (!builder_)
        return 0;
    const uint32_t r = builder_->build(true);
    if (ModelFramework::IModelDataCollection* collection = builder_->getCollection()) {
        view_.reset();
        view_ = std::make_unique<ModelFramework::ModelCoreCollectionNimbusForCurrentWrapper>(*collection);
    }
    return r;
}

uint32_t PAPlatformInterface::getSceneEditFlag(uint8_t* flag)
{
    if (!builder_ || !flag)
        return kFailed;
    return builder_->getSceneEditFlag(flag);
}

uint32_t PAPlatformInterface::beginCoreUpdate()
{
    return builder_ ? builder_->beginUpdateAll() : kFailed;
}

uint32_t PAPlatformInterface::endCoreUpdate()
{
    return builder_ ? builder_->endUpdateAll() : kFailed;
}

// --- waiting, receiving, ending ---------------------------------------------------

bool PAPlatformInterface::waitEvent(uint32_t* taskFlags, uint32_t* eventFlags, int32_t timeoutMs)
{
    if (!taskFlags || !eventFlags)
        return false;
    if (!isOwnThread())
        return true;
    uint32_t t = 0, e = 0;
    const uint32_t r = krnl_waitEvent(&t, 0xFFFFFFFFu, timeoutMs < 0 ? -1 : timeoutMs, eventFlag_, &e);
    *taskFlags = t;
    *eventFlags = e;
    return r == 0;
}

bool PAPlatformInterface::postOwnEvent(uint32_t bits)
{
    return krnl_postEvent(taskId_, bits) == 0;
}

bool PAPlatformInterface::receiveMessage(KRNL_COMMAND* buffer, uint32_t* result)
{
    if (result)
        *result = KRNL_E_EMPTY;
    if (!buffer)
        return true;
    buffer->size = uint16_t(kMessageSize);
    if (!isOwnThread())
        return true;
    uint16_t newState = state_;
    const uint32_t r = krnl_receiveMessageSimple(mailbox_, buffer, &newState);
    if (result)
        *result = r;
    if (newState == KRNL_STATE_TERMINATED)
        return false;
    if (newState != state_) {
        state_ = newState;
        reportState(state_);
    }
    return true;
}

uint32_t PAPlatformInterface::stopTask()
{
    if (cyclicRegistered_) {
        krnl_unregisterCyclicEvent(&cyclic_);
        cyclicRegistered_ = false;
    }
    state_ = KRNL_STATE_TERMINATED;
    // A kernel that has ended takes no report; waiting for its answer would
    // only hold the task.
    if (krnl_isServing())
        reportState(state_);
    return 0;
}

uint32_t PAPlatformInterface::requestKernelShutdown()
{
    return krnl_requestShutdown(parentMailbox_, replyMailbox_);
}

bool PAPlatformInterface::requestExit(uint32_t restart)
{
    return krnl_postEvent(taskId_, restart ? 0x10000000u : 0x80000000u) == 0;
}

uint32_t PAPlatformInterface::postShellEvent()
{
    krnl_postEvent(17, 0x20000000u);
    return 0;
}

uint32_t PAPlatformInterface::postHuiNotice77()
{
    return krnl_postEvent(13, 0x1);
}

uint32_t PAPlatformInterface::postNotice78()
{
    return krnl_postEvent(taskId_, 0x4);
}

uint32_t PAPlatformInterface::postNotice79()
{
    return krnl_postEvent(taskId_, 0x2);
}

uint32_t PAPlatformInterface::notifyHuiKind80()
{
    return side_ == 1 ? sendSystemInfoChangedToHUI(80, OVariant()) : 0;
}

// --- waiting for an operation ------------------------------------------------------

uint32_t PAPlatformInterface::waitFinished(Operation operation, uint32_t idleLimitMs, uint32_t pollMs)
{
    using Clock = std::chrono::steady_clock;
    auto seen = [&] {
        switch (operation) {
        case Operation::Load: return getIsLoadFinished() != 0;
        case Operation::Save: return getIsSaveFinished() != 0;
        case Operation::Recall: return getIsRecallFinished() != 0 || getIsLoadFinished() != 0;
        case Operation::Store: return getIsStoreFinished() != 0;
        }
        return false;
    };
    const char* progressOf = operation == Operation::Load ? "Load" : operation == Operation::Save ? "Save" : nullptr;
    uint32_t lastProgress = 0xFFFFFFFFu;
    Clock::time_point lastMove = Clock::now();
    for (;;) {
        if (seen()) {
            switch (operation) {
            case Operation::Load:
                setIsLoadFinished(0);
                return getLastLoadResult();
            case Operation::Save:
                setIsSaveFinished(0);
                return getLastSaveResult();
            case Operation::Recall:
                setIsRecallFinished(0);
                setIsLoadFinished(0);
                return 0;
            case Operation::Store:
                setIsStoreFinished(0);
                return 0;
            }
        }
        // A long file operation that still moves is not given up on.
        if (progressOf) {
            SysInfo info;
            uint32_t progress = 0;
            if (krnl_openSysInfo(&info) == 0 && info.getInt(progressOf, 0, "Progress", 0, &progress) == 0 &&
                progress != lastProgress) {
                lastProgress = progress;
                lastMove = Clock::now();
            }
        }
        if (Clock::now() - lastMove > std::chrono::milliseconds(idleLimitMs)) {
            olib_log("%s did not finish: no progress for %u ms\n",
                     progressOf ? progressOf : operation == Operation::Recall ? "Recall" : "Store",
                     idleLimitMs);
            return kWaitTimedOut;
        }
        waitForFlags(seen, std::chrono::milliseconds(pollMs));
    }
}

// --- requests ---------------------------------------------------------------------

uint32_t PAPlatformInterface::sendRequest(KRNL_COMMAND* message)
{
    const Binding* b = callerBinding();
    if (!b || !message)
        return kFailed;
    if (b == &bindings_[bindingCount_ - 1] && b->taskId.load() == 0) {
        std::lock_guard<std::mutex> lock(unboundSend_);
        return krnl_sendCommand(parentMailbox_, b->replyMailbox, message, nullptr);
    }
    return krnl_sendCommand(parentMailbox_, b->replyMailbox, message, nullptr);
}

uint8_t PAPlatformInterface::unitKindOf(uint32_t type)
{
    switch (type) {
    case 0: return 3;
    case 1: return 1;
    case 2: return 2;
    case 3: return 7;
    default: return 0;
    }
}

uint32_t PAPlatformInterface::sendFixed(uint16_t commandWord, const uint8_t* payload, size_t bytes)
{
    TaskMessage m = TaskMessage::make(commandWord);
    if (payload)
        std::memcpy(m.data() + kPayloadAt, payload, std::min(bytes, kMessageSize - kPayloadAt));
    KRNL_COMMAND command;
    m.toCommand(&command);
    return sendRequest(&command);
}

namespace {

// A message's payload written by its byte offsets in the whole message.
class Payload {
public:
    Payload() { bytes_.fill(0); }
    void put8(size_t at, uint8_t v) { bytes_[at - kPayloadAt] = v; }
    void put16(size_t at, uint16_t v) { put8(at, uint8_t(v)), put8(at + 1, uint8_t(v >> 8)); }
    void put32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            put8(at + i, uint8_t(v >> (8 * i)));
    }
    uint8_t* at(size_t offset) { return bytes_.data() + offset - kPayloadAt; }
    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }

private:
    std::array<uint8_t, kMessageSize - kPayloadAt> bytes_;
};

} // namespace

#define SEND(word, payload) sendFixed(word, (payload).data(), (payload).size())

uint32_t PAPlatformInterface::sendUnitCommandWithData(uint32_t type, uint8_t a, uint8_t b, uint8_t c, uint16_t d,
                                                      const void* data, uint32_t length)
{
    Payload p;
    p.put16(12, 1);
    p.put8(14, unitKindOf(type));
    p.put8(15, b);
    p.put8(16, a);
    p.put8(17, c);
    p.put16(18, d);
    if (data)
        std::memcpy(p.at(20), data, length & 0xFF);
    return SEND(0x0604, p);
}

uint32_t PAPlatformInterface::sendUnitCommand(uint32_t type, uint8_t a, uint8_t b, uint8_t c, uint16_t d)
{
    Payload p;
    p.put8(14, unitKindOf(type));
    p.put8(15, b);
    p.put8(16, a);
    p.put8(17, c);
    p.put16(18, d);
    return SEND(0x0604, p);
}

uint32_t PAPlatformInterface::checkMirrorSelectionSizes(const uint8_t*, uint32_t, const uint8_t*, uint32_t bSize,
                                                        const uint8_t*, uint32_t cSize, const uint8_t*,
                                                        uint32_t dSize)
{
    return bSize == 12 && cSize == 12 && dSize == 2 ? 0 : kFailed;
}

uint32_t PAPlatformInterface::sendMirrorSelection(const uint8_t* a, uint32_t aSize, const uint8_t* b,
                                                  uint32_t bSize, const uint8_t* c, uint32_t cSize,
                                                  const uint8_t* d, uint32_t dSize)
{
    if (aSize != 2 || bSize != 12 || cSize != 12 || dSize != 2)
        return kFailed;
    Payload p;
    for (uint32_t k = 0; k < 2; ++k) {
        if (a && a[k])
            p.put8(12 + 2 * k, 1);
        for (uint32_t j = 0; j < 12; ++j) {
            const uint32_t n = 12 * k + j;
            if (b && b[n])
                p.put8(16 + 2 * n, 1);
            if (c && c[n])
                p.put8(64 + 2 * n, 1);
        }
        if (d && d[2 * k])
            p.put8(112 + 4 * k, 1);
        if (d && d[2 * k + 1])
            p.put8(114 + 4 * k, 1);
    }
    return SEND(0x1801, p);
}

uint32_t PAPlatformInterface::sendCommand1101(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e)
{
    Payload p;
    p.put32(12, a);
    p.put32(16, b);
    p.put32(20, c);
    p.put32(24, d);
    p.put32(28, e);
    return SEND(0x1101, p);
}

uint32_t PAPlatformInterface::sendCommand1102(uint32_t consoleNumber, uint32_t mode)
{
    const char* model = MODELSETTING::ModelSettingController::getInstance().getDeviceModelName();
    const char* modeName = OPERATINGMODE::getModeTypeName(mode);
    if (consoleNumber == 0 || !model || !modeName ||
        !MODELSETTING::ConsistencyCheck::getInstance().isConsistent(model, consoleNumber - 1, modeName))
        return kFailed;
    Payload p;
    p.put32(12, consoleNumber);
    p.put32(16, mode);
    p.put8(21, 1);
    return SEND(0x1102, p);
}

uint32_t PAPlatformInterface::sendCommand1103(uint32_t value)
{
    Payload p;
    p.put32(12, value);
    p.put8(21, 1);
    return SEND(0x1103, p);
}

uint32_t PAPlatformInterface::sendCommand1104(uint8_t value)
{
    Payload p;
    p.put8(20, value);
    return SEND(0x1104, p);
}

uint32_t PAPlatformInterface::sendCommand1001(uint32_t value)
{
    Payload p;
    p.put32(12, value);
    return SEND(0x1001, p);
}

uint32_t PAPlatformInterface::sendCommand1002(uint32_t a, uint32_t b)
{
    Payload p;
    p.put32(12, a);
    p.put32(16, b);
    return SEND(0x1002, p);
}

uint32_t PAPlatformInterface::sendCommand1003(uint32_t value, uint32_t flag)
{
    Payload p;
    p.put32(12, value);
    p.put32(16, flag ? 0x7F : 0);
    return SEND(0x1003, p);
}

uint32_t PAPlatformInterface::sendCommand1004(uint32_t a, uint32_t b)
{
    Payload p;
    p.put32(12, a);
    p.put32(16, b);
    return SEND(0x1004, p);
}

// The firmware update service and its archives need the console's
// hardware: their requests are checked as the console checks them and then
// answered "not available".
uint32_t PAPlatformInterface::sendFirmwareCommand(uint8_t, uint32_t)
{
    return kNotAvailable;
}

uint32_t PAPlatformInterface::getFirmwareArchiveVersion(char, uint32_t*)
{
    return kNotAvailable;
}

uint32_t PAPlatformInterface::getFirmwareUpdateState(uint32_t* a, uint32_t* b, uint32_t* c)
{
    return a && b && c ? kNotAvailable : kFailed;
}

uint32_t PAPlatformInterface::setFirmwareUpdateValue(uint32_t value)
{
    return value > 100 ? kFailed : kNotAvailable;
}

uint32_t PAPlatformInterface::setFirmwareUpdateMode(uint32_t mode)
{
    return mode > 2 ? kFailed : kNotAvailable;
}

// --- read-outs ---------------------------------------------------------------------

uint32_t PAPlatformInterface::getProgramVersionText(char* buffer, uint32_t size)
{
    if (!buffer)
        return kFailed;
    uint16_t version = 0;
    uint32_t r = plfu_getProgramVersion(&version);
    char text[11] = {};
    r |= plfu_formatShortVersion(text, version);
    r |= olib_strcpySized(buffer, size, text);
    return r;
}

uint32_t PAPlatformInterface::formatVersionText(uint16_t version, char* buffer, uint32_t size)
{
    if (!buffer || size <= 6)
        return kFailed;
    return plfu_formatShortVersion(buffer, version);
}

uint32_t PAPlatformInterface::getConnectedUnitIds(int32_t* values, uint32_t count)
{
    if (!values || count != 2)
        return kFailed;
    int32_t ids[2] = {};
    for (uint32_t link = 0; link < 2; ++link) {
        uint32_t target = 0, progress = 0;
        uint32_t r = sysInfo_.getInt("Communication", link, "TargetUnitID", 0, &target);
        if (failedResult(r))
            return r;
        if (int32_t(target) < 0)
            return kFailed;
        r = sysInfo_.getInt("Communication", link, "ConnectProgress", 0, &progress);
        if (failedResult(r))
            return r;
        ids[link] = progress ? int32_t(target) : 0;
    }
    values[0] = ids[0];
    values[1] = ids[1];
    return 0;
}

uint32_t PAPlatformInterface::getUnitId(uint16_t* id)
{
    uint32_t value = 0;
    if (failedResult(sysif_getUnitId(&value, &sysInfo_)))
        return kFailed;
    if (id)
        *id = uint16_t(value);
    return 0;
}

uint32_t PAPlatformInterface::getConsoleNumber(uint32_t* number)
{
    uint16_t id = 0;
    if (!number || failedResult(getUnitId(&id)) || (id & 0xFF) == 0)
        return kFailed;
    *number = (id & 0xFF) - 1;
    return 0;
}

uint32_t PAPlatformInterface::getPortAddress(uint32_t* address)
{
    uint16_t id = 0;
    if (!address || failedResult(getUnitId(&id)) || (id >> 8) != 3)
        return kFailed;
    // The console's own address on its network, from the address plan.
    uint32_t own = 0;
    if (failedResult(plfu_getUnitIpAddress(id, 0, &own, nullptr)))
        return kFailed;
    *address = own;
    return 0;
}

uint32_t PAPlatformInterface::getMacAddress(uint8_t* buffer)
{
    return buffer ? plfu_getNicMacAddress(1, buffer) : kFailed;
}

bool PAPlatformInterface::isConnected()
{
    return sysif_isConnected(&sysInfo_);
}

uint32_t PAPlatformInterface::getConnectProgress(uint32_t link, uint32_t* value)
{
    uint32_t progress = 0;
    const uint32_t r = sysInfo_.getInt("Communication", link, "ConnectProgress", 0, &progress);
    if (value)
        *value = failedResult(r) ? 0 : progress;
    return r;
}

uint32_t PAPlatformInterface::getStartUpCondition(uint8_t* condition)
{
    if (!condition)
        return kFailed;
    uint32_t value = 0;
    const uint32_t r = sysInfo_.getInt("StartUp", 0, "Condition", 0, &value);
    if (!failedResult(r))
        *condition = uint8_t(value);
    return r;
}

uint32_t PAPlatformInterface::getInitializationResult(uint32_t* value)
{
    uint32_t v = 0;
    const uint32_t r = sysInfo_.getInt("Initialization", 0, "Result", 0, &v);
    if (value && !failedResult(r))
        *value = v;
    return r;
}

uint32_t PAPlatformInterface::takeError(uint32_t kind, bool urgent, uint32_t* a, uint32_t* b, uint32_t* count,
                                        char (*texts)[64])
{
    MIXERROR_ERROR_RECORD record{};
    const uint32_t r = mixerror_takeError(urgent ? 4 : kind, &record);
    if (failedResult(r) || r == 1)
        return r;
    if (a)
        *a = record.code;
    if (b)
        *b = record.number;
    if (count)
        *count = record.parameterCount;
    for (uint32_t i = 0; texts && i < record.parameterCount && i < 5; ++i)
        std::memcpy(texts[i], record.parameters[i], 64);
    return r;
}

// --- preview and guards ---------------------------------------------------------------

uint32_t PAPlatformInterface::setPreviewMode(bool on)
{
    auto collection = [] {
        auto* fields = static_cast<MMSFUNC::FieldCollection*>(snapshot_getFieldCollection());
        return dynamic_cast<MMSFUNC::PreviewableFieldCollectionForNimbus*>(fields);
    };
    MMSFUNC::PreviewableFieldCollectionForNimbus* fields = collection();
    if (on) {
        if (!fields)
            return kFailed;
        const uint32_t r = fields->copyFieldsToPreview();
        if (failedResult(r))
            return r;
    }
    fields = collection();
    if (!fields)
        return kFailed;
    fields->setPreviewMode(on);
    const uint32_t gui = sendSystemInfoChanged(on ? 68 : 69, OVariant());
    const uint32_t hui = sendSystemInfoChangedToHUI(on ? 68 : 69, OVariant());
    return failedResult(gui) || failedResult(hui) ? kFailed : 0;
}

uint32_t PAPlatformInterface::updateGuardedA(uint32_t)
{
    if (guardA_.active)
        return kFailed;
    if (builder_)
        builder_->beginUpdateAll();
    return 0;
}

uint32_t PAPlatformInterface::requestNoticeA(uint32_t value)
{
    if (!guardA_.active)
        return kFailed;
    guardA_.value = value;
    guardA_.pending = 1;
    return 0;
}

uint32_t PAPlatformInterface::flushNotice(uint8_t active, uint8_t* pending, uint32_t kind)
{
    if (active)
        return kFailed;
    if (!*pending)
        return 0;
    *pending = 0;
    if (side_ != 1 && side_ != 2)
        return 0;
    const uint32_t r = postToSide(uint32_t(side_), new ToUIEventSystemInfoChanged(kind, OVariant()));
    return failedResult(r) ? kFailed : 0;
}

uint32_t PAPlatformInterface::flushNoticeA()
{
    return flushNotice(guardA_.active, &guardA_.pending, guardA_.value ? 68 : 69);
}

uint32_t PAPlatformInterface::updateGuardedB(uint32_t)
{
    if (guardB_.active)
        return kFailed;
    if (builder_)
        builder_->endUpdateAll();
    return 0;
}

uint32_t PAPlatformInterface::requestNoticeB()
{
    if (!guardB_.active)
        return kFailed;
    guardB_.pending = 1;
    return 0;
}

uint32_t PAPlatformInterface::flushNoticeB()
{
    return flushNotice(guardB_.active, &guardB_.pending, 60);
}

// --- file requests ----------------------------------------------------------------------

uint32_t PAPlatformInterface::buildFileRequest(bool load, const char* folder, const char* name, const char* text,
                                               uint32_t selection, const std::vector<int32_t>& items,
                                               int32_t firstTarget)
{
    if (!folder || !name)
        return kBadRequest;
    uint32_t handle = 0;
    if (selection != 0) {
        auto selector = std::make_unique<MMSFUNC::LoadItemSelectorForNimbus>();
        selector->setLoadTypeIndex(selection);
        if (load) {
            if (items.empty())
                selector->setItems(nullptr, 0, 0);
            else
                selector->setItems(items.data(), uint32_t(items.size()), firstTarget - items.front());
        }
        handle = putFileRequestSelector(std::move(selector));
        if (handle == 0)
            return kFailed;
    }
    TaskMessage message;
    uint32_t r = buildFileRequestMessage(&message, load, folder, name, text, uint8_t(selection), handle);
    if (!failedResult(r)) {
        KRNL_COMMAND command;
        message.toCommand(&command);
        r = sendRequest(&command);
    }
    // A request that was not taken does not hand its selector over.
    if (failedResult(r) && handle)
        takeFileRequestSelector(handle);
    return r;
}

uint32_t PAPlatformInterface::loadFile(const char* folder, const char* name, uint32_t selection,
                                       const std::vector<int32_t>& items, int32_t firstTarget)
{
    return buildFileRequest(true, folder, name, nullptr, selection, items, firstTarget);
}

uint32_t PAPlatformInterface::saveFile(const char* folder, const char* name, const char* text, uint32_t selection,
                                       const std::vector<int32_t>& items, int32_t firstTarget)
{
    return buildFileRequest(false, folder, name, text, selection, items, firstTarget);
}

uint32_t PAPlatformInterface::readInfoValue(const char* folder, const char* name, const char* key, char* buffer,
                                            uint32_t size)
{
    if (!folder || !name || !buffer || size == 0)
        return kFailed;
    MMSFUNC::FieldCollectionForNimbus fields;
    MMSFUNC::ProjectFile file;
    uint32_t r = file.setup(&fields, folder);
    if (!failedResult(r))
        r = file.load(name);
    OVariant value;
    if (!failedResult(r))
        r = file.getInfo(key, nullptr, 0, &value, nullptr);
    if (failedResult(r))
        return r;
    const char* text = value.getType() == OVariant::TYPE_STRING && value.getString() ? value.getString() : "";
    if (std::strlen(text) >= size)
        return kFailed;
    return olib_strcpySized(buffer, size, text);
}

uint32_t PAPlatformInterface::readProjectComment(const char* folder, const char* name, char* buffer, uint32_t size)
{
    return readInfoValue(folder, name, "Info/Comment", buffer, size);
}

uint32_t PAPlatformInterface::readProjectSubName(const char* folder, const char* name, char* buffer, uint32_t size)
{
    return readInfoValue(folder, name, "Info/ProductSubName", buffer, size);
}

uint32_t PAPlatformInterface::writeProjectComment(const char* folder, const char* name, const char* text)
{
    if (!folder || !name || !text)
        return kFailed;
    MMSFUNC::FieldCollectionForNimbus fields;
    MMSFUNC::ProjectFile file;
    uint32_t r = file.setup(&fields, folder);
    if (!failedResult(r))
        r = file.load(name);
    if (!failedResult(r))
        r = file.setInfoString("Info/Comment", nullptr, 0, text, 0);
    if (!failedResult(r))
        r = file.flushToFile(name);
    return failedResult(r) ? r : 0;
}

// --- local memories ---------------------------------------------------------------------

uint32_t makeLocalMMS(LocalMMS* out, const char* folder, const char* name)
{
    if (!out || !folder || !name)
        return kFailed;
    const std::string file = std::string(name) + ".xml";
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    const uint32_t length = uint32_t(std::strlen(name) + 1);
    uint32_t r = mms_loadDefinitionXml(field.get(), name, length, name, length, folder,
                                       uint32_t(std::strlen(folder) + 1), file.c_str(), uint32_t(file.size() + 1),
                                       MMS::kFinishReady, nullptr, 0);
    if (!failedResult(r))
        r = field->registerEventFlags(2, 1, 1, false);
    if (failedResult(r))
        return kFailed;
    out->wrapper = std::make_unique<ModelFramework::MMSWrapper>(field.get());
    out->field = std::move(field);
    return 0;
}

ModelFramework::IModelAccess* PAPlatformInterface::createLocalMMS(const char* name)
{
    if (!name)
        return nullptr;
    // The name comes from the application side: a descriptor is looked up
    // by a bare name only, never by a path out of the descriptor folders.
    if (!*name || std::strpbrk(name, "/\\") || name[0] == '.')
        return nullptr;
    char folder[1024] = {};
    const std::string file = std::string(name) + ".xml";
    if (failedResult(plfu_findDescriptorFile(folder, sizeof folder, file.c_str())))
        return nullptr;
    LocalMMS local;
    if (failedResult(makeLocalMMS(&local, folder, name)))
        return nullptr;
    ModelFramework::IModelAccess* wrapper = local.wrapper.get();
    std::lock_guard<std::mutex> lock(localMutex_);
    locals_.push_back(std::move(local));
    return wrapper;
}

bool PAPlatformInterface::deleteLocalMMS(ModelFramework::IModelAccess* wrapper)
{
    if (!wrapper)
        return true;
    std::lock_guard<std::mutex> lock(localMutex_);
    for (auto it = locals_.begin(); it != locals_.end(); ++it) {
        if (it->wrapper.get() == wrapper) {
            it->wrapper.reset();
            it->field.reset();
            locals_.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace UI

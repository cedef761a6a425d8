#include "EventExecutor.h"

#include <cstring>
#include <mutex>

#include "MixConsoleErrorPool.h"
#include "ModelSetting.h"
#include "comctrl_Factor.h"
#include "krnl.h"
#include "krnl_services.h"

namespace ComControl {

namespace {

std::mutex g_executorMutex;

constexpr uint32_t kPluginError = 218;
constexpr int32_t kDeviceControlTask = 6;
constexpr uint32_t kPresetRecallBit = 0x8000;

// Where the scene command's fields lie in the 532-byte record.
constexpr uint32_t kAtCategory = 12;
constexpr uint32_t kAtList = 16;
constexpr uint32_t kAtResult = 24;
constexpr uint32_t kAtFactor = 28;
constexpr uint32_t kAtHash = 30;
constexpr uint32_t kAtTransition = 46;
constexpr uint32_t kAtEventFlag = 119;
constexpr uint32_t kAtSource = 120;

void put32(uint8_t* record, uint32_t at, uint32_t v)
{
    std::memcpy(record + at, &v, 4);
}

// A plug-in is named by its catalogue name, never by a path.
bool isCatalogueName(const char* name)
{
    if (name == nullptr || *name == '\0')
        return false;
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':' || uint8_t(*c) < 0x20)
            return false;
    return std::strstr(name, "..") == nullptr;
}

} // namespace

const EventExecutor::Row EventExecutor::kRows[12] = {
    {"ssrecall_notify", 16, &EventExecutor::sceneRecallNotice, true, 5, true},
    {"ssrecallUndo_notify", 20, &EventExecutor::recallUndoNotice, true, 5, true},
    {"createPlugin_notify", 20, &EventExecutor::mountPlugins, true, 4, false},
    {"deletePlugin_notify", 20, &EventExecutor::unmountPlugins, true, 4, false},
    {"dateset", 8, &EventExecutor::dateSet, true, 5, true},
    {"uievt", 6, &EventExecutor::userInterfaceEvent, true, 5, true},
    {"engErr", 7, &EventExecutor::engineError, true, 5, true},
    {"fullConnect_reply", 18, &EventExecutor::fullConnectReply, false, 3, false},
    {"preana_ssaction_reply", 22, &EventExecutor::preAnalysisReply, true, 5, true},
    {"MirroringEvent_reply", 21, &EventExecutor::mirroringReply, false, 3, false},
    {"EvtList_LibRecall", 18, &EventExecutor::libraryRecall, true, 5, true},
    {"changeVCard_notify", 19, &EventExecutor::virtualCardChanged, true, 4, false},
};

EventExecutor& EventExecutor::getInstance()
{
    static EventExecutor executor;
    return executor;
}

bool EventExecutor::mailboxesSet() const
{
    std::lock_guard<std::mutex> lock(g_executorMutex);
    return own_ && target_ && reply_;
}

uint32_t EventExecutor::setMailboxes(uint16_t own, uint16_t target, uint16_t reply)
{
    if (own == 0 || target == 0 || reply == 0)
        return 0x80000001;
    std::lock_guard<std::mutex> lock(g_executorMutex);
    own_ = own;
    target_ = target;
    reply_ = reply;
    return 0;
}

uint32_t EventExecutor::setErrorPool(MIXERROR::IErrorPool* pool)
{
    std::lock_guard<std::mutex> lock(g_executorMutex);
    errorPool_ = pool;
    return 0;
}

uint32_t EventExecutor::setEventObserver(IEventObserver* observer)
{
    std::lock_guard<std::mutex> lock(g_executorMutex);
    observer_ = observer;
    return 0;
}

void EventExecutor::setHooks(const EventExecutorHooks& hooks)
{
    std::lock_guard<std::mutex> lock(g_executorMutex);
    hooks_ = hooks;
}

void EventExecutor::reset()
{
    std::lock_guard<std::mutex> lock(g_executorMutex);
    own_ = target_ = reply_ = 0;
    errorPool_ = nullptr;
    observer_ = nullptr;
    hooks_ = EventExecutorHooks{};
}

uint32_t EventExecutor::execute(int32_t unitOrder, uint32_t senderFactor, const char* name, const char* text)
{
    IEventObserver* observer = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_executorMutex);
        observer = observer_;
    }
    if (observer == nullptr)
        return 0x80000000;
    if (name == nullptr)
        return EVENT_E_REFUSED;
    const Row* row = nullptr;
    const size_t size = std::strlen(name) + 1;
    for (const Row& r : kRows) {
        // The length first: a shorter name must not be read past its end.
        if (size == r.nameSize && std::memcmp(r.name, name, r.nameSize) == 0) {
            row = &r;
            break;
        }
    }
    if (row == nullptr)
        return EVENT_E_REFUSED;
    if (row->checkConnection) {
        uint32_t progress = 0, snapshot = 0;
        if (unitOrder < 0 || observer->getConnectState(uint32_t(unitOrder), &progress, &snapshot) != 0 ||
            progress < row->minimumProgress || (row->requireSnapshotState2 && snapshot != 2))
            return EVENT_E_REFUSED;
    }
    return (this->*(row->handler))(unitOrder, senderFactor, name, text);
}

uint32_t EventExecutor::sendSceneCommand(uint16_t command, const uint8_t* record, uint32_t)
{
    uint16_t target = 0, reply = 0;
    {
        std::lock_guard<std::mutex> lock(g_executorMutex);
        target = target_;
        reply = reply_;
    }
    KRNL_COMMAND c{};
    std::memcpy(c.payload, record + 12, KRNL_COMMAND_PAYLOAD);
    c.size = KRNL_COMMAND_SIZE;
    c.commandWord = uint16_t(kDeviceControlTask << 8 | command);
    c.progress = nullptr;
    return krnl_sendCommand(target, reply, &c, nullptr);
}

uint32_t EventExecutor::sceneRecallNotice(int32_t, uint32_t senderFactor, const char*, const char* text)
{
    if (!mailboxesSet())
        return 0x80000002;
    uint32_t category = 0;
    event_getSsRecallCategory(text, &category);
    if (category == 0) {
        SsRecallScene scene;
        if (event_getSsRecallSceneParams(text, &scene) != 0)
            return 0x80000000;
        uint8_t record[KRNL_COMMAND_SIZE] = {};
        put32(record, kAtCategory, 0);
        std::memcpy(record + kAtList, scene.list, 8);
        put32(record, kAtResult, scene.result);
        const uint16_t factor = uint16_t(senderFactor);
        std::memcpy(record + kAtFactor, &factor, 2);
        std::memcpy(record + kAtHash, scene.hash, 16);
        std::memcpy(record + kAtTransition, scene.transition, 73);
        record[kAtEventFlag] = scene.eventFlag;
        put32(record, kAtSource, scene.source);
        return sendSceneCommand(2, record, sizeof record);
    }
    if (category == 1) {
        SsRecallPreset preset;
        uint32_t r = event_getSsRecallPresetParams(text, &preset);
        if (r != 0)
            return r;
        EventExecutorHooks hooks;
        {
            std::lock_guard<std::mutex> lock(g_executorMutex);
            hooks = hooks_;
        }
        if (hooks.storePresetRecall)
            r = hooks.storePresetRecall(preset);
        if (r == 0)
            krnl_postEvent(kDeviceControlTask, kPresetRecallBit);
        return r;
    }
    return 0;
}

uint32_t EventExecutor::recallUndoNotice(int32_t, uint32_t senderFactor, const char*, const char* text)
{
    if (!mailboxesSet())
        return 0x80000002;
    uint32_t result = 0, source = 0;
    event_getSsRecallUndoParams(text, &result, &source);
    uint8_t record[KRNL_COMMAND_SIZE] = {};
    put32(record, kAtResult, result);
    const uint16_t factor = uint16_t(senderFactor);
    std::memcpy(record + kAtFactor, &factor, 2);
    put32(record, kAtSource, source);
    return sendSceneCommand(3, record, sizeof record);
}

uint32_t EventExecutor::mountPlugins(int32_t, uint32_t, const char*, const char* text)
{
    if (!mailboxesSet())
        return 0x80000002;
    uint32_t rackType = 0;
    PluginRequest records[2];
    if (event_getCreatePluginParams(text, &rackType, &records[0], &records[1]) != 0)
        return 0x80000000;
    EventExecutorHooks hooks;
    MIXERROR::IErrorPool* pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_executorMutex);
        hooks = hooks_;
        pool = errorPool_;
    }
    uint32_t r = 0x80000000;
    const bool refused = (records[0].result & 0x80000000u) || (records[1].result & 0x80000000u);
    const bool named = isCatalogueName(records[0].name) &&
                       (!records[1].isValidForCreate() || isCatalogueName(records[1].name));
    if (!refused && named && hooks.createPlugins)
        r = hooks.createPlugins(rackType, records, 2);
    if (r & 0x80000000u) {
        if (pool) {
            MIXERROR_POST_RECORD e{};
            e.byNumber = 1;
            e.numberOrCode = kPluginError;
            e.kind = 4;
            pool->postError(&e);
        }
        return 0x80000000;
    }
    return r;
}

uint32_t EventExecutor::unmountPlugins(int32_t, uint32_t, const char*, const char* text)
{
    if (!mailboxesSet())
        return 0x80000002;
    uint32_t rackType = 0;
    PluginRequest records[2];
    if (event_getDeletePluginParams(text, &rackType, &records[0], &records[1]) != 0)
        return 0x80000000;
    if ((records[0].result & 0x80000000u) || (records[1].result & 0x80000000u))
        return 0x80000000;
    EventExecutorHooks hooks;
    {
        std::lock_guard<std::mutex> lock(g_executorMutex);
        hooks = hooks_;
    }
    return hooks.deletePlugins ? hooks.deletePlugins(rackType, records, 2) : 0x80000000;
}

uint32_t EventExecutor::dateSet(int32_t unitOrder, uint32_t, const char*, const char* text)
{
    if (text == nullptr)
        return 0x80000000;
    if (MODELSETTING::ModelSettingController::getInstance().isEditorMode())
        return 0;
    // The clock belongs to the machine, not to a peer: the request is noted
    // and nothing is set.
    EventDateTime when;
    event_getDateTime(text, &when);
    comctrl_putLog(3, 0, "Date/Time request of unit %d ignored: %u/%02u/%02u %02u:%02u:%02u.\n", unitOrder,
                   unsigned(when.year % 100 + 2000), when.month, when.day, when.hour, when.minute, when.second);
    return 0;
}

uint32_t EventExecutor::userInterfaceEvent(int32_t, uint32_t, const char*, const char* text)
{
    char buffer[512];
    uint32_t length = 0;
    EventExecutorHooks hooks;
    {
        std::lock_guard<std::mutex> lock(g_executorMutex);
        hooks = hooks_;
    }
    if (event_getUiEventText(text, buffer, sizeof buffer, &length) == 0 && hooks.uiEvent)
        hooks.uiEvent(buffer, length);
    return 0;
}

uint32_t EventExecutor::engineError(int32_t, uint32_t, const char*, const char* text)
{
    EngineErrorRecord record;
    const uint32_t r = event_getEngErrParams(text, &record);
    if (r != 0)
        return 0x80000000;
    MIXERROR::IErrorPool* pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_executorMutex);
        pool = errorPool_;
    }
    if (pool) {
        MIXERROR_POST_RECORD e{};
        e.byNumber = record.kind;
        e.numberOrCode = record.code;
        std::memcpy(e.name, record.text, sizeof e.name);
        e.kind = record.level;
        e.parameterCount = record.parameterCount;
        std::memcpy(e.parameters, record.parameters, sizeof e.parameters);
        pool->postError(&e);
    }
    return r;
}

uint32_t EventExecutor::fullConnectReply(int32_t unitOrder, uint32_t, const char*, const char* text)
{
    FullConnectReply reply;
    event_getFullConnectReply(text, &reply);
    IEventObserver* observer = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_executorMutex);
        observer = observer_;
    }
    if (observer && unitOrder >= 0)
        observer->onFullConnectReply(reply.answer, uint32_t(unitOrder), reply.destination, reply.source,
                                     reply.reason);
    return 0;
}

uint32_t EventExecutor::preAnalysisReply(int32_t unitOrder, uint32_t, const char*, const char* text)
{
    IEventObserver* observer = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_executorMutex);
        observer = observer_;
    }
    if (text == nullptr || observer == nullptr)
        return 0x80000000;
    int32_t action = 0;
    uint32_t answer = 0;
    event_getPreAnaSsActionReply(text, &action, &answer);
    return observer->onPreAnalysisRequest(uint32_t(unitOrder), action, answer);
}

uint32_t EventExecutor::mirroringReply(int32_t, uint32_t, const char*, const char* text)
{
    int32_t type = 0;
    uint32_t answer = 0;
    event_getMirroringEventReply(text, &type, &answer);
    return 0;
}

uint32_t EventExecutor::libraryRecall(int32_t, uint32_t, const char*, const char* text)
{
    LibraryRecallEventParams params;
    const uint32_t r = event_getEvtListLibRecallParams(text, &params);
    EventExecutorHooks hooks;
    {
        std::lock_guard<std::mutex> lock(g_executorMutex);
        hooks = hooks_;
    }
    if (hooks.eventListEnabled && hooks.eventListEnabled() && hooks.setTimeCodeLibraryRecall)
        return hooks.setTimeCodeLibraryRecall(params);
    return r;
}

uint32_t EventExecutor::virtualCardChanged(int32_t unitOrder, uint32_t, const char*, const char* text)
{
    VirtualCardChange change;
    event_getChangeVCardParams(text, &change);
    dbgPrint("/// EventExecutor::changeVirtualCardNotificationAction %s\n", text ? text : "");
    IEventObserver* observer = nullptr;
    EventExecutorHooks hooks;
    {
        std::lock_guard<std::mutex> lock(g_executorMutex);
        observer = observer_;
        hooks = hooks_;
    }
    if (observer == nullptr)
        return 0x80000000;
    if (observer->markRootChanged(uint32_t(unitOrder), change.unitType, change.unitNumber, change.slotType,
                                  change.slotNumber, change.factor) & 0x80000000u)
        return 0x80000000;
    IMemoryFacade* setup = observer->findMemoryRoot(0, 1, 1, "Setup");
    if (setup == nullptr || hooks.writeCardName == nullptr)
        return 0x80000000;
    return (hooks.writeCardName(setup, change) & 0x80000000u) ? 0x80000000 : 0;
}

} // namespace ComControl

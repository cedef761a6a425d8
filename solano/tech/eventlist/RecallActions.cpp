#include "RecallActions.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "Events.h"
#include "olib_OVariant.h"

namespace EventList {

namespace {

std::atomic<RecallPort*> recallPort{nullptr};

bool failed(uint32_t code) { return (code & 0x80000000u) != 0; }

uint32_t recallSceneNumber(RecallPort* port, uint32_t scene)
{
    // Only the event-list task may recall a scene: elsewhere the request
    // would interleave with the user's own recalls.
    if (port == nullptr || port->callingTaskId() != kEventListTaskId)
        return kActionNotCompleted;
    char text[16];
    std::snprintf(text, sizeof text, "%u.%02u", scene / 100, scene % 100);
    const uint32_t r = port->recallScene(text);
    return failed(r) && (r & 0xFFFF) == 3 ? kActionNotCompleted : r;
}

} // namespace

void setRecallPort(RecallPort* port)
{
    recallPort.store(port);
}

// ---------------------------------------------------------------- scenes

uint32_t KX40SceneRecallAction::execute(void*)
{
    return failed(recallSceneNumber(recallPort.load(), scene_)) ? kActionNotCompleted : 0;
}

uint32_t KX40SceneRecallAction::getParam(OVariant& value, uint32_t id)
{
    if (id == kParamActionKind) {
        value.setInt(int32_t(kActionSceneRecall));
        return 0;
    }
    if (id == kParamNumber) {
        value.setInt(int32_t(scene_));
        return 0;
    }
    return kErrNotAnswered;
}

IAction* KX40SceneRecallAction::clone()
{
    return new (std::nothrow) KX40SceneRecallAction(scene_);
}

uint32_t KX40SceneIncDecRecallAction::execute(void*)
{
    RecallPort* port = recallPort.load();
    if (direction_ > 1)
        return 0x8000000E;
    if (port == nullptr)
        return kActionNotCompleted;
    uint32_t scene = 0;
    const uint32_t found = direction_ == 0 ? port->nextScene(&scene) : port->previousScene(&scene);
    if (failed(found))
        return found;
    return recallSceneNumber(port, scene);
}

uint32_t KX40SceneIncDecRecallAction::getParam(OVariant& value, uint32_t id)
{
    if (id != kParamActionKind || direction_ > 1)
        return kErrNotAnswered;
    value.setUInt(direction_ == 0 ? kActionNextScene : kActionPreviousScene);
    return 0;
}

IAction* KX40SceneIncDecRecallAction::clone()
{
    return new (std::nothrow) KX40SceneIncDecRecallAction(direction_);
}

// ---------------------------------------------------------------- libraries

KX40LibraryRecallAction::KX40LibraryRecallAction(uint32_t kind, uint32_t bank, uint32_t number,
                                                 const AbstractLibraryRecallDestination* destination)
    : kind_(kind), bank_(bank & 0xFF), number_(number)
{
    if (destination != nullptr)
        destination_ = KX40LibraryRecallDestination(*destination);
}

uint32_t KX40LibraryRecallAction::getParam(OVariant& value, uint32_t id)
{
    switch (id) {
    case kParamActionKind: value.setUInt(kActionLibraryRecall); return 0;
    case kParamLibraryKind: value.setUInt(kind_); return 0;
    case kParamNumber: value.setUInt(number_); return 0;
    case kParamBank: value.setUInt(bank_); return 0;
    case kParamDestination: value.setUInt(destination_.getDestinationId()); return 0;
    default: return kErrNotAnswered;
    }
}

IAction* KX40LibraryRecallAction::clone()
{
    return new (std::nothrow) KX40LibraryRecallAction(kind_, bank_, number_, &destination_);
}

uint32_t KX40LibraryRecallAction::execute(void*)
{
    RecallPort* port = recallPort.load();
    // Banks other than user and preset have no library to recall from.
    if (port == nullptr || bank_ > 1)
        return kActionNotCompleted;
    uint32_t r;
    if (kind_ >= 7 && kind_ <= 58) {
        uint32_t rack = 0, slot = 0, subSlot = 0;
        if (destination_.getPlugin(&rack, &slot, &subSlot) != 0)
            rack = slot = subSlot = 0;
        r = port->recallEffect(KX40EventListLibraryRecallUtility::eventListKindToLibraryKind(int32_t(kind_)), bank_,
                               number_, rack, slot, subSlot);
    } else {
        r = kindPath(*port);
    }
    return failed(r) ? kActionNotCompleted : r;
}

uint32_t KX40LibraryRecallAction::outputEq(RecallPort& port, uint32_t type, uint32_t index, const char* name)
{
    using D = KX40LibraryRecallDestination;
    static const char* const kSelect[] = {"Mix/PEQ/Select", "Matrix/PEQ/Select", "Stereo/PEQ/Select"};
    static const char* const kType[] = {"Mix/PEQ/Bank/Type", "Matrix/PEQ/Bank/Type", "Stereo/PEQ/Bank/Type"};
    const bool output = (type == D::Mix || type == D::Matrix || type == D::Stereo) && port.isValidOutputChannel(type, index);
    if (output) {
        int32_t select = 0;
        std::string text;
        const uint32_t at[1] = {index};
        uint32_t r = port.readInt("Mixing", kSelect[type - D::Mix], at, 1, &select);
        if (failed(r))
            return r;
        const uint32_t typeAt[3] = {index, 0, uint32_t(select)};
        r = port.readText("Mixing", kType[type - D::Mix], typeAt, 3, &text);
        if (failed(r))
            return r;
        return port.recallEq(1, bank_, number_, name, index, select, text);
    }
    if (destination_.isMonitor() || destination_.isCue()) {
        std::string text;
        const uint32_t at[1] = {index};
        const uint32_t r = port.readText("Setup", destination_.isMonitor() ? "Monitor/PEQ/Type" : "Cue/PEQ/Type", at, 1, &text);
        if (failed(r))
            return r;
        return port.recallMonitorEq(bank_, number_, name, index, text);
    }
    uint32_t rack = 0, side = 0;
    if (destination_.getGeq(&rack, &side) == 0) {
        std::string rackType, text;
        const uint32_t at[1] = {rack};
        uint32_t r = port.readText("Mixing", "GEQRack2/Type", at, 1, &rackType);
        if (failed(r))
            return r;
        if (rackType.compare(0, 8, "8BandPEQ") != 0)
            return kActionNotCompleted;
        const uint32_t sideAt[2] = {rack, side};
        r = port.readText("Mixing", "GEQRack2/AB/PEQ/Type", sideAt, 2, &text);
        if (failed(r))
            return r;
        return port.recallPeqOnGeq(bank_, number_, rack, side, text);
    }
    return 0x8000000E;
}

uint32_t KX40LibraryRecallAction::kindPath(RecallPort& port)
{
    using D = KX40LibraryRecallDestination;
    uint32_t type = D::None, index = 0;
    if (destination_.getChannel(&type, &index) != 0)
        index = 0;
    const char* name = destination_.getTypeName();
    const uint32_t at[1] = {index};
    switch (kind_) {
    case 0: {
        int32_t relation = 0;
        const uint32_t r = port.readInt("Mixing", "InputChannel/Signal/Relation", at, 1, &relation);
        if (failed(r))
            return r;
        return port.recallChannel(6, bank_, number_, name, index, relation);
    }
    case 1: {
        const char* path = type == D::Mix ? "Mix/Signal/Relation"
                           : type == D::Matrix ? "Matrix/Signal/Relation"
                           : type == D::Stereo ? "Stereo/Mono" : nullptr;
        if (path == nullptr)
            return 0x8000000E;
        int32_t relation = 0;
        const uint32_t r = port.readInt("Mixing", path, at, 1, &relation);
        if (failed(r))
            return r;
        return port.recallChannel(7, bank_, number_, name, index, relation);
    }
    case 2: {
        // A failed read leaves the first bank and no type: the recall decides.
        int32_t select = 0;
        std::string text;
        if (failed(port.readInt("Mixing", "InputChannel/PEQ/Select", at, 1, &select)))
            select = 0;
        const uint32_t typeAt[3] = {index, 0, uint32_t(select)};
        if (failed(port.readText("Mixing", "InputChannel/PEQ/Bank/Type", typeAt, 3, &text)))
            text.clear();
        return port.recallEq(0, bank_, number_, name, index, select, text);
    }
    case 3:
        return outputEq(port, type, index, name);
    case 4: {
        static const char* const kSelect[] = {"InputChannel/Dynamics/Select", "Mix/Dynamics/Select",
                                              "Matrix/Dynamics/Select", "Stereo/Dynamics/Select"};
        static const char* const kType[] = {"InputChannel/Dynamics/Bank/Type", "Mix/Dynamics/Bank/Type",
                                            "Matrix/Dynamics/Bank/Type", "Stereo/Dynamics/Bank/Type"};
        if (type > D::Stereo)
            return 0x8000000E;
        uint8_t position = 0;
        destination_.getPosition(&position);
        if (type != D::InputChannel)
            position = 0;
        int32_t select = 0;
        std::string text;
        const uint32_t selectAt[2] = {index, position};
        uint32_t r = port.readInt("Mixing", kSelect[type], selectAt, 2, &select);
        if (failed(r))
            return r;
        const uint32_t typeAt[3] = {index, position, uint32_t(select)};
        r = port.readText("Mixing", kType[type], typeAt, 3, &text);
        if (failed(r))
            return r;
        return port.recallDynamics(bank_, number_, name, index, position, select, text);
    }
    case 5: {
        uint32_t rack = 0, side = 0;
        destination_.getGeq(&rack, &side);
        std::string text;
        const uint32_t rackAt[1] = {rack};
        const uint32_t r = port.readText("Mixing", "GEQRack2/Type", rackAt, 1, &text);
        if (failed(r))
            return r;
        return port.recallGeq(bank_, number_, rack, side, text);
    }
    case 6:
        return port.recallUserDefine(bank_, number_);
    default:
        return kActionNotCompleted;
    }
}

// ---------------------------------------------------------------- factory

uint32_t KX40EventFactory::destroyEvent(AbstractEvent* event)
{
    if (event == nullptr)
        return 9;
    delete event;
    return 0;
}

uint32_t KX40EventFactory::destroyAction(IAction* action)
{
    if (action == nullptr)
        return 9;
    delete action;
    return 0;
}

AbstractEvent* KX40EventFactory::makeEvent(uint32_t trigger, const TimeCode& time, uint32_t intervalMs, IAction* action)
{
    switch (trigger) {
    case kTriggerManual: return new (std::nothrow) ManualEvent(action, this);
    case kTriggerTimeCode: return new (std::nothrow) TimeCodeEvent(time, action, this);
    default: return new (std::nothrow) IntervalEvent(intervalMs, action, this);
    }
}

#define MIXPORT_EVENT_FACTORY_MAKE(trigger, time, interval, actionExpr)                       \
    do {                                                                                      \
        IAction* action = actionExpr;                                                         \
        if (action == nullptr)                                                                \
            return nullptr;                                                                   \
        AbstractEvent* event = makeEvent(trigger, time, interval, action);                    \
        if (event == nullptr)                                                                 \
            destroyAction(action);                                                            \
        return event;                                                                         \
    } while (false)

AbstractEvent* KX40EventFactory::createManualEvent()
{
    MIXPORT_EVENT_FACTORY_MAKE(kTriggerManual, TimeCode(), 0, new (std::nothrow) NullAction(true));
}
AbstractEvent* KX40EventFactory::createManualSceneRecallEvent(uint32_t scene)
{
    MIXPORT_EVENT_FACTORY_MAKE(kTriggerManual, TimeCode(), 0, new (std::nothrow) KX40SceneRecallAction(scene));
}
AbstractEvent* KX40EventFactory::createManualSceneIncrementEvent()
{
    MIXPORT_EVENT_FACTORY_MAKE(kTriggerManual, TimeCode(), 0, new (std::nothrow) KX40SceneIncDecRecallAction(0));
}
AbstractEvent* KX40EventFactory::createManualSceneDecrementEvent()
{
    MIXPORT_EVENT_FACTORY_MAKE(kTriggerManual, TimeCode(), 0, new (std::nothrow) KX40SceneIncDecRecallAction(1));
}
AbstractEvent* KX40EventFactory::createManualLibraryRecallEvent(uint32_t kind, uint32_t bank, uint32_t number,
                                                                const AbstractLibraryRecallDestination* destination)
{
    MIXPORT_EVENT_FACTORY_MAKE(kTriggerManual, TimeCode(), 0,
                               new (std::nothrow) KX40LibraryRecallAction(kind, bank, number, destination));
}
AbstractEvent* KX40EventFactory::createTimeCodeEvent(const TimeCode& time)
{
    MIXPORT_EVENT_FACTORY_MAKE(kTriggerTimeCode, time, 0, new (std::nothrow) NullAction(true));
}
AbstractEvent* KX40EventFactory::createTimeCodeSceneRecallEvent(const TimeCode& time, uint32_t scene)
{
    MIXPORT_EVENT_FACTORY_MAKE(kTriggerTimeCode, time, 0, new (std::nothrow) KX40SceneRecallAction(scene));
}
AbstractEvent* KX40EventFactory::createTimeCodeSceneIncrementEvent(const TimeCode& time)
{
    MIXPORT_EVENT_FACTORY_MAKE(kTriggerTimeCode, time, 0, new (std::nothrow) KX40SceneIncDecRecallAction(0));
}
AbstractEvent* KX40EventFactory::createTimeCodeSceneDecrementEvent(const TimeCode& time)
{
    MIXPORT_EVENT_FACTORY_MAKE(kTriggerTimeCode, time, 0, new (std::nothrow) KX40SceneIncDecRecallAction(1));
}
AbstractEvent* KX40EventFactory::createTimeCodeLibraryRecallEvent(const TimeCode& time, uint32_t kind, uint32_t bank,
                                                                  uint32_t number,
                                                                  const AbstractLibraryRecallDestination* destination)
{
    MIXPORT_EVENT_FACTORY_MAKE(kTriggerTimeCode, time, 0,
                               new (std::nothrow) KX40LibraryRecallAction(kind, bank, number, destination));
}
AbstractEvent* KX40EventFactory::createIntervalEvent(uint32_t intervalMs)
{
    MIXPORT_EVENT_FACTORY_MAKE(kTriggerInterval, TimeCode(), intervalMs, new (std::nothrow) NullAction(true));
}
AbstractEvent* KX40EventFactory::createIntervalSceneRecallEvent(uint32_t intervalMs, uint32_t scene)
{
    MIXPORT_EVENT_FACTORY_MAKE(kTriggerInterval, TimeCode(), intervalMs, new (std::nothrow) KX40SceneRecallAction(scene));
}
AbstractEvent* KX40EventFactory::createIntervalSceneIncrementEvent(uint32_t intervalMs)
{
    MIXPORT_EVENT_FACTORY_MAKE(kTriggerInterval, TimeCode(), intervalMs, new (std::nothrow) KX40SceneIncDecRecallAction(0));
}
AbstractEvent* KX40EventFactory::createIntervalSceneDecrementEvent(uint32_t intervalMs)
{
    MIXPORT_EVENT_FACTORY_MAKE(kTriggerInterval, TimeCode(), intervalMs, new (std::nothrow) KX40SceneIncDecRecallAction(1));
}
AbstractEvent* KX40EventFactory::createIntervalLibraryRecallEvent(uint32_t intervalMs, uint32_t kind, uint32_t bank,
                                                                  uint32_t number,
                                                                  const AbstractLibraryRecallDestination* destination)
{
    MIXPORT_EVENT_FACTORY_MAKE(kTriggerInterval, TimeCode(), intervalMs,
                               new (std::nothrow) KX40LibraryRecallAction(kind, bank, number, destination));
}

#undef MIXPORT_EVENT_FACTORY_MAKE

} // namespace EventList

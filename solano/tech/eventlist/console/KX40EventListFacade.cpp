#include "KX40EventListFacade.h"

#include <chrono>
#include <cstring>
#include <new>

#include "Field.h"
#include "MixConsoleErrorPool.h"
#include "TimeCodePool.h"
#include "krnl.h"
#include "krnl_services.h"
#include "olib_OVariant.h"

namespace EventList {

namespace {

TimeCodePool* registeredPool = nullptr;

bool isFailure(uint32_t code) { return (code & 0x80000000u) != 0; }

} // namespace

void setRegisteredTimeCodePool(TimeCodePool* pool) { registeredPool = pool; }

uint32_t getRegisteredTimeCode(TimeCode& out, int32_t source)
{
    if (registeredPool == nullptr)
        return 0x80000000;
    return registeredPool->getTimeCode(out, uint32_t(source));
}

uint32_t setRegisteredTimeCode(const TimeCode& time, int32_t source)
{
    if (registeredPool == nullptr)
        return 0x80000000;
    return registeredPool->setTimeCode(time, uint32_t(source));
}

uint32_t getRegisteredTimeCodeValue(uint32_t* out, int32_t source)
{
    if (registeredPool == nullptr)
        return 0x80000000;
    return registeredPool->getValue(out, uint32_t(source));
}

uint32_t KX40TimeCodeSource::getTime(TimeCode& out)
{
    const uint32_t result = getRegisteredTimeCode(out, source_);
    if (isFailure(result)) {
        out = TimeCode();
        out.setInvalid();
        return result;
    }
    TimeCode sum = out;
    sum.sumOf(out, offset_);
    out = sum;
    return result;
}

// One event to make: its trigger, action and placement.
struct KX40EventListFacade::Request {
    uint32_t trigger = kTriggerManual;
    uint32_t action = kActionNone;
    bool insert = false;
    uint32_t index = 0;
    TimeCode time;
    uint32_t interval = 0;
    uint32_t scene = 0;
    uint32_t kind = 0;
    uint32_t bank = 0;
    uint32_t number = 0;
    KX40LibraryRecallDestination destination;
    bool substituteTime = false;
};

KX40EventListFacade::KX40EventListFacade(IEventListStorage* storage, MIXERROR::IErrorPool* errors)
    : storage_(storage), errors_(errors)
{
}

KX40EventListFacade::~KX40EventListFacade()
{
    if (list_ != nullptr)
        list_->clearTimeCodeSource();
    delete list_;
    delete stored_;
    delete factory_;
}

uint32_t KX40EventListFacade::initialize()
{
    factory_ = new (std::nothrow) KX40EventFactory();
    if (factory_ != nullptr)
        list_ = new (std::nothrow) CEventList(kStoredSlots, factory_);
    if (list_ != nullptr)
        stored_ = new (std::nothrow) MMSEventList(storage_, factory_);
    uint32_t result = kErrNoList;
    if (ready()) {
        const uint32_t own = stored_->initialize();
        result = isFailure(own) ? own : 0;
    }
    if (result != 0) {
        delete list_;
        delete stored_;
        delete factory_;
        list_ = nullptr;
        stored_ = nullptr;
        factory_ = nullptr;
        return result;
    }
    list_->addObserver(this);
    list_->setTimeCodeSource(&timeSource_);
    return 0;
}

void KX40EventListFacade::notifyOthers() { krnl_notifyTasks(0, kEventListBit, nullptr); }

// --- making events ---------------------------------------------------------------

uint32_t KX40EventListFacade::place(Request& r, bool snapshot)
{
    if (!enabled_)
        return kErrDisabled;
    if (!ready())
        return kErrNoList;
    if (snapshot)
        stored_->beginEdit();
    if (r.trigger == kTriggerTimeCode && r.substituteTime && !r.time.isValid()) {
        TimeCode now;
        r.time = isFailure(getRegisteredTimeCode(now, source_)) ? TimeCode() : now;
    }
    KX40EventFactory& f = *factory_;
    AbstractEvent* event = nullptr;
    const TimeCode& t = r.time;
    switch (r.action) {
    case kActionNone:
        event = r.trigger == kTriggerManual ? f.createManualEvent()
                : r.trigger == kTriggerTimeCode ? f.createTimeCodeEvent(t)
                                                : f.createIntervalEvent(r.interval);
        break;
    case kActionSceneRecall:
        event = r.trigger == kTriggerManual ? f.createManualSceneRecallEvent(r.scene)
                : r.trigger == kTriggerTimeCode ? f.createTimeCodeSceneRecallEvent(t, r.scene)
                                                : f.createIntervalSceneRecallEvent(r.interval, r.scene);
        break;
    case kActionNextScene:
        event = r.trigger == kTriggerManual ? f.createManualSceneIncrementEvent()
                : r.trigger == kTriggerTimeCode ? f.createTimeCodeSceneIncrementEvent(t)
                                                : f.createIntervalSceneIncrementEvent(r.interval);
        break;
    case kActionPreviousScene:
        event = r.trigger == kTriggerManual ? f.createManualSceneDecrementEvent()
                : r.trigger == kTriggerTimeCode ? f.createTimeCodeSceneDecrementEvent(t)
                                                : f.createIntervalSceneDecrementEvent(r.interval);
        break;
    default:
        event = r.trigger == kTriggerManual
                    ? f.createManualLibraryRecallEvent(r.kind, r.bank, r.number, &r.destination)
                : r.trigger == kTriggerTimeCode
                    ? f.createTimeCodeLibraryRecallEvent(t, r.kind, r.bank, r.number, &r.destination)
                    : f.createIntervalLibraryRecallEvent(r.interval, r.kind, r.bank, r.number, &r.destination);
        break;
    }
    if (event == nullptr)
        return kErrNotMade;
    const bool timeCode = r.trigger == kTriggerTimeCode;
    const bool existed = timeCode && list_->findTimeCode(nullptr, r.time);
    int32_t placed = -1;
    const uint32_t listed = r.insert ? list_->insert(&placed, event, int32_t(r.index))
                                     : list_->set(&placed, event, int32_t(r.index));
    if (isFailure(listed)) {
        factory_->destroyEvent(event);
        return listed;
    }
    StoredEventData s;
    s.trigger = r.trigger;
    s.action = r.action;
    s.timeCode = r.time;
    s.intervalMs = r.trigger == kTriggerInterval ? r.interval : 1;
    s.scene = r.scene;
    s.libraryKind = r.action == kActionLibraryRecall ? int32_t(r.kind) : -1;
    s.bank = uint8_t(r.bank & 0xFF);
    s.number = r.number;
    if (r.action == kActionLibraryRecall)
        s.destination.setDestinationId(r.destination.getDestinationId());
    uint32_t stored;
    if (timeCode)
        stored = existed ? stored_->store(placed, s) : stored_->insert(placed, s);
    else
        stored = r.insert ? stored_->insert(int32_t(r.index), s) : stored_->store(int32_t(r.index), s);
    return isFailure(stored) ? storeFailed(stored) : stored;
}

// The list took a change the stored copy refused: both go back to the state
// before the edit, so that the list never shows what a save would not keep.
uint32_t KX40EventListFacade::storeFailed(uint32_t code)
{
    if (stored_->isEditPending()) {
        const uint32_t restored = stored_->restoreSnapshot();
        if (!isFailure(restored))
            reloadFromStorage(0);
    }
    return code;
}

namespace {

KX40EventListFacade::Request request(uint32_t trigger, uint32_t action, bool insert, uint32_t index)
{
    KX40EventListFacade::Request r;
    r.trigger = trigger;
    r.action = action;
    r.insert = insert;
    r.index = index;
    return r;
}

KX40EventListFacade::Request library(uint32_t trigger, bool insert, uint32_t index, uint32_t kind, uint32_t bank,
                                     uint32_t number, const AbstractLibraryRecallDestination* destination)
{
    KX40EventListFacade::Request r = request(trigger, kActionLibraryRecall, insert, index);
    r.kind = kind;
    r.bank = bank & 0xFF;
    r.number = number;
    if (destination != nullptr)
        r.destination.setDestinationId(destination->getDestinationId());
    return r;
}

KX40EventListFacade::Request withTime(KX40EventListFacade::Request r, const TimeCode* time)
{
    if (time != nullptr)
        r.time = *time;
    else
        r.time.setInvalid();
    return r;
}

KX40EventListFacade::Request withInterval(KX40EventListFacade::Request r, uint32_t interval)
{
    r.interval = interval;
    return r;
}

KX40EventListFacade::Request withScene(KX40EventListFacade::Request r, uint32_t scene)
{
    r.scene = scene;
    return r;
}

} // namespace

#define EVT_PLACE(expr)          \
    do {                         \
        Request r = expr;        \
        return place(r);         \
    } while (0)

uint32_t KX40EventListFacade::setManualEvent(uint32_t i) { EVT_PLACE(request(kTriggerManual, kActionNone, false, i)); }
uint32_t KX40EventListFacade::setManualSceneRecallEvent(uint32_t i, uint32_t scene) { EVT_PLACE(withScene(request(kTriggerManual, kActionSceneRecall, false, i), scene)); }
uint32_t KX40EventListFacade::setManualSceneIncrementEvent(uint32_t i) { EVT_PLACE(request(kTriggerManual, kActionNextScene, false, i)); }
uint32_t KX40EventListFacade::setManualSceneDecrementEvent(uint32_t i) { EVT_PLACE(request(kTriggerManual, kActionPreviousScene, false, i)); }
uint32_t KX40EventListFacade::setManualLibraryRecallEvent(uint32_t i, uint32_t k, uint32_t b, uint32_t n, const AbstractLibraryRecallDestination* d) { EVT_PLACE(library(kTriggerManual, false, i, k, b, n, d)); }
uint32_t KX40EventListFacade::insertManualEvent(uint32_t i) { EVT_PLACE(request(kTriggerManual, kActionNone, true, i)); }
uint32_t KX40EventListFacade::insertManualSceneRecallEvent(uint32_t i, uint32_t scene) { EVT_PLACE(withScene(request(kTriggerManual, kActionSceneRecall, true, i), scene)); }
uint32_t KX40EventListFacade::insertManualSceneIncrementEvent(uint32_t i) { EVT_PLACE(request(kTriggerManual, kActionNextScene, true, i)); }
uint32_t KX40EventListFacade::insertManualSceneDecrementEvent(uint32_t i) { EVT_PLACE(request(kTriggerManual, kActionPreviousScene, true, i)); }
uint32_t KX40EventListFacade::insertManualLibraryRecallEvent(uint32_t i, uint32_t k, uint32_t b, uint32_t n, const AbstractLibraryRecallDestination* d) { EVT_PLACE(library(kTriggerManual, true, i, k, b, n, d)); }
uint32_t KX40EventListFacade::setTimeCodeEvent(uint32_t i, const TimeCode* t) { EVT_PLACE(withTime(request(kTriggerTimeCode, kActionNone, false, i), t)); }
uint32_t KX40EventListFacade::setTimeCodeSceneRecallEvent(uint32_t i, const TimeCode* t, uint32_t scene) { EVT_PLACE(withScene(withTime(request(kTriggerTimeCode, kActionSceneRecall, false, i), t), scene)); }
uint32_t KX40EventListFacade::setTimeCodeSceneIncrementEvent(uint32_t i, const TimeCode* t) { EVT_PLACE(withTime(request(kTriggerTimeCode, kActionNextScene, false, i), t)); }
uint32_t KX40EventListFacade::setTimeCodeSceneDecrementEvent(uint32_t i, const TimeCode* t) { EVT_PLACE(withTime(request(kTriggerTimeCode, kActionPreviousScene, false, i), t)); }
uint32_t KX40EventListFacade::insertTimeCodeEvent(uint32_t i, const TimeCode* t) { EVT_PLACE(withTime(request(kTriggerTimeCode, kActionNone, true, i), t)); }
uint32_t KX40EventListFacade::insertTimeCodeSceneIncrementEvent(uint32_t i, const TimeCode* t) { EVT_PLACE(withTime(request(kTriggerTimeCode, kActionNextScene, true, i), t)); }
uint32_t KX40EventListFacade::insertTimeCodeSceneDecrementEvent(uint32_t i, const TimeCode* t) { EVT_PLACE(withTime(request(kTriggerTimeCode, kActionPreviousScene, true, i), t)); }
uint32_t KX40EventListFacade::setIntervalEvent(uint32_t i, uint32_t ms) { EVT_PLACE(withInterval(request(kTriggerInterval, kActionNone, false, i), ms)); }
uint32_t KX40EventListFacade::setIntervalSceneRecallEvent(uint32_t i, uint32_t ms, uint32_t scene) { EVT_PLACE(withScene(withInterval(request(kTriggerInterval, kActionSceneRecall, false, i), ms), scene)); }
uint32_t KX40EventListFacade::setIntervalSceneIncrementEvent(uint32_t i, uint32_t ms) { EVT_PLACE(withInterval(request(kTriggerInterval, kActionNextScene, false, i), ms)); }
uint32_t KX40EventListFacade::setIntervalSceneDecrementEvent(uint32_t i, uint32_t ms) { EVT_PLACE(withInterval(request(kTriggerInterval, kActionPreviousScene, false, i), ms)); }
uint32_t KX40EventListFacade::setIntervalLibraryRecallEvent(uint32_t i, uint32_t ms, uint32_t k, uint32_t b, uint32_t n, const AbstractLibraryRecallDestination* d) { EVT_PLACE(withInterval(library(kTriggerInterval, false, i, k, b, n, d), ms)); }
uint32_t KX40EventListFacade::insertIntervalEvent(uint32_t i, uint32_t ms) { EVT_PLACE(withInterval(request(kTriggerInterval, kActionNone, true, i), ms)); }
uint32_t KX40EventListFacade::insertIntervalSceneRecallEvent(uint32_t i, uint32_t ms, uint32_t scene) { EVT_PLACE(withScene(withInterval(request(kTriggerInterval, kActionSceneRecall, true, i), ms), scene)); }
uint32_t KX40EventListFacade::insertIntervalSceneIncrementEvent(uint32_t i, uint32_t ms) { EVT_PLACE(withInterval(request(kTriggerInterval, kActionNextScene, true, i), ms)); }
uint32_t KX40EventListFacade::insertIntervalSceneDecrementEvent(uint32_t i, uint32_t ms) { EVT_PLACE(withInterval(request(kTriggerInterval, kActionPreviousScene, true, i), ms)); }
uint32_t KX40EventListFacade::insertIntervalLibraryRecallEvent(uint32_t i, uint32_t ms, uint32_t k, uint32_t b, uint32_t n, const AbstractLibraryRecallDestination* d) { EVT_PLACE(withInterval(library(kTriggerInterval, true, i, k, b, n, d), ms)); }

// The three that may be given no valid time take the running time instead.
uint32_t KX40EventListFacade::setTimeCodeLibraryRecallEvent(uint32_t i, const TimeCode* t, uint32_t k, uint32_t b, uint32_t n, const AbstractLibraryRecallDestination* d)
{
    Request r = withTime(library(kTriggerTimeCode, false, i, k, b, n, d), t);
    r.substituteTime = true;
    return place(r);
}

uint32_t KX40EventListFacade::insertTimeCodeSceneRecallEvent(uint32_t i, const TimeCode* t, uint32_t scene)
{
    Request r = withScene(withTime(request(kTriggerTimeCode, kActionSceneRecall, true, i), t), scene);
    r.substituteTime = true;
    return place(r);
}

uint32_t KX40EventListFacade::insertTimeCodeLibraryRecallEvent(uint32_t i, const TimeCode* t, uint32_t k, uint32_t b, uint32_t n, const AbstractLibraryRecallDestination* d)
{
    Request r = withTime(library(kTriggerTimeCode, true, i, k, b, n, d), t);
    r.substituteTime = true;
    return place(r);
}

#undef EVT_PLACE

// --- changing a trigger ----------------------------------------------------------

uint32_t KX40EventListFacade::readAction(uint32_t index, Request& r)
{
    if (!enabled_)
        return kErrDisabled;
    if (!ready())
        return kErrNoList;
    if (index >= list_->getCount())
        return kErrNoEvent;
    if (list_->getEvent(int32_t(index)) == nullptr)
        return kErrNotMade;
    OVariant v;
    uint32_t code = list_->getEventParam(v, int32_t(index), kParamActionKind);
    if (isFailure(code))
        return code;
    r.action = v.getInteger();
    if (r.action > kActionLibraryRecall)
        return 0x80000000;
    r.index = index;
    if (r.action == kActionSceneRecall) {
        code = list_->getEventParam(v, int32_t(index), kParamNumber);
        if (isFailure(code))
            return code;
        r.scene = v.getInteger();
    } else if (r.action == kActionLibraryRecall) {
        const uint32_t ids[4] = {kParamLibraryKind, kParamBank, kParamNumber, kParamDestination};
        uint32_t values[4] = {};
        for (int i = 0; i < 4; ++i) {
            code = list_->getEventParam(v, int32_t(index), ids[i]);
            if (isFailure(code))
                return code;
            values[i] = v.getInteger();
        }
        r.kind = values[0];
        r.bank = values[1];
        r.number = values[2];
        r.destination.setDestinationId(values[3]);
    }
    return 0;
}

uint32_t KX40EventListFacade::changeToManualTrigger(uint32_t index)
{
    Request r;
    const uint32_t code = readAction(index, r);
    if (code != 0)
        return code;
    r.trigger = kTriggerManual;
    r.insert = false;
    return place(r);
}

uint32_t KX40EventListFacade::changeToIntervalTrigger(uint32_t index, uint32_t interval)
{
    Request r;
    const uint32_t code = readAction(index, r);
    if (code != 0)
        return code;
    r.trigger = kTriggerInterval;
    r.interval = interval;
    r.insert = false;
    return place(r);
}

// The event moves to the place of its new time: removed, then inserted. A
// failed insertion puts the list and its stored copy back as they were, so
// the event is never lost.
uint32_t KX40EventListFacade::changeToTimeCodeTrigger(uint32_t index, const TimeCode* time)
{
    Request r;
    const uint32_t code = readAction(index, r);
    if (code != 0)
        return code;
    stored_->beginEdit();
    uint32_t result = list_->remove(int32_t(index));
    if (!isFailure(result))
        result = stored_->removeAt(index);
    if (!isFailure(result)) {
        Request moved = withTime(r, time);
        moved.trigger = kTriggerTimeCode;
        moved.insert = true;
        moved.substituteTime = r.action == kActionSceneRecall || r.action == kActionLibraryRecall;
        // The snapshot to go back to is the one from before the removal.
        result = place(moved, false);
    }
    if (isFailure(result) && stored_->isEditPending()) {
        if (!isFailure(stored_->restoreSnapshot()))
            reloadFromStorage(0);
    }
    return result;
}

// --- removing and moving ---------------------------------------------------------

uint32_t KX40EventListFacade::removeEvent(uint32_t index)
{
    if (!enabled_)
        return kErrDisabled;
    if (!ready())
        return kErrNoList;
    stored_->beginEdit();
    const uint32_t listed = list_->remove(int32_t(index));
    if (isFailure(listed))
        return listed;
    const uint32_t stored = stored_->removeAt(index);
    return isFailure(stored) ? storeFailed(stored) : stored;
}

uint32_t KX40EventListFacade::removeAllEvents()
{
    if (!enabled_)
        return kErrDisabled;
    if (!ready())
        return kErrNoList;
    stored_->beginEdit();
    const uint32_t listed = list_->removeAll();
    if (isFailure(listed))
        return listed;
    const uint32_t stored = stored_->removeAll();
    return isFailure(stored) ? storeFailed(stored) : stored;
}

uint32_t KX40EventListFacade::swapEvents(uint32_t first, uint32_t second)
{
    if (!enabled_)
        return kErrDisabled;
    if (!ready())
        return kErrNoList;
    stored_->beginEdit();
    const uint32_t listed = list_->swap(int32_t(first), int32_t(second));
    if (isFailure(listed))
        return listed;
    const uint32_t stored = stored_->swapPositions(first, second);
    return isFailure(stored) ? storeFailed(stored) : stored;
}

// --- queries -----------------------------------------------------------------------

uint32_t KX40EventListFacade::setMode(uint32_t mode)
{
    if (!enabled_)
        return kErrDisabled;
    if (!ready())
        return kErrNoList;
    const uint32_t result = list_->setMode(mode);
    if (!isFailure(result))
        stored_->setMode(mode);
    return result;
}

uint32_t KX40EventListFacade::getMode() { return list_ != nullptr ? list_->getMode() : 0; }

uint32_t KX40EventListFacade::isValidIndex(uint32_t index)
{
    return ready() && index < list_->getCount() ? 1 : 0;
}

uint32_t KX40EventListFacade::findTimeCodeEvent(int32_t* index, const TimeCode* time)
{
    if (!ready() || time == nullptr)
        return 0;
    return list_->findTimeCode(index, *time) ? 1 : 0;
}

uint32_t KX40EventListFacade::getCurrentIndex() { return ready() ? uint32_t(list_->getCurrentIndex()) : 0xFFFFFFFF; }
uint32_t KX40EventListFacade::getCapacity() { return ready() ? list_->getCapacity() : 0; }
uint32_t KX40EventListFacade::getCount() { return ready() ? list_->getCount() : 0; }

uint32_t KX40EventListFacade::getEventParam(OVariant& value, uint32_t index, uint32_t id)
{
    if (!ready())
        return kErrNoList;
    if (!list_->hasEvent(int32_t(index)))
        return kErrNoEvent;
    return list_->getEventParam(value, int32_t(index), id);
}

uint32_t KX40EventListFacade::getNextEventInfo(NextEventInfo* info)
{
    if (!ready())
        return kErrNoList;
    if (info == nullptr)
        return 0x80000000;
    TimeCode now;
    getCurrentTime(&now, 0);
    return list_->getNextEventInfo(*info, now);
}

uint32_t KX40EventListFacade::invokeEvent(uint32_t index, void* option)
{
    if (!enabled_)
        return kErrDisabled;
    if (!ready())
        return kErrNoList;
    return list_->invoke(int32_t(index), option);
}

uint32_t KX40EventListFacade::setPrefetchFocus(uint32_t index)
{
    if (!enabled_)
        return kErrDisabled;
    if (!ready())
        return kErrNoList;
    prefetchFocus_ = int32_t(index);
    return writePrefetchCandidates(list_->getCurrentIndex(), prefetchFocus_);
}

uint32_t KX40EventListFacade::writePrefetchCandidates(int32_t from, int32_t focus)
{
    if (!ready())
        return kErrNoList;
    uint32_t values[4] = {};
    auto sceneOf = [this](int32_t index) -> uint32_t {
        OVariant v;
        if (!list_->hasEvent(index) || isFailure(list_->getEventParam(v, index, kParamNumber)))
            return 0;
        return v.getInteger();
    };
    uint32_t filled = 0;
    for (int32_t p = from == -2 ? 0 : from + 1; p >= 0 && uint32_t(p) < list_->getCount() && filled < 3; ++p)
        values[filled++] = sceneOf(p);
    values[3] = sceneOf(focus);
    MMS::IField* remote = storage_ != nullptr ? storage_->acquire("Engine00/RemoteInfo") : nullptr;
    if (remote == nullptr)
        return 0;
    static constexpr char kPath[] = "Prefetch/EventList/Candidate/SceneNumber";
    for (uint32_t k = 0; k < 4; ++k) {
        char text[8] = {};
        if (values[k] >= 100 && values[k] <= 99998)
            std::snprintf(text, sizeof text, "%u.%02u", values[k] / 100, values[k] % 100);
        const uint32_t indices[4] = {0, 0, k, 0};
        remote->setPrm(OVariant(text, 7), "RemoteInfo", kPath, sizeof kPath, indices, 4, true, 0,
                       storage_->clientTaskId(), 0, nullptr);
    }
    return 0;
}

uint32_t KX40EventListFacade::locate(const TimeCode* time, void* option)
{
    if (!enabled_)
        return kErrDisabled;
    if (!ready())
        return kErrNoList;
    if (time == nullptr)
        return 0x80000000;
    setRegisteredTimeCode(*time, 0);
    TimeCode offset;
    list_->getOffsetTime(offset);
    TimeCode target;
    target.sumOf(*time, offset);
    list_->locate(target, option);
    krnl_postEvent(kEventListTask, kEventListBit);
    return 0;
}

uint32_t KX40EventListFacade::setTimeCodeSource(const int32_t* source)
{
    if (!ready())
        return kErrNoList;
    if (source == nullptr)
        return 0x80000000;
    source_ = *source;
    timeSource_.setSource(source_);
    const uint32_t stored = stored_->setTimeCodeSource(source_);
    if (isFailure(stored))
        return stored;
    TimeCode offset;
    if (source_ != 0) {
        TimeCode read;
        if (!isFailure(stored_->getOffsetTime(read)))
            offset = read;
    }
    timeSource_.setOffset(offset);
    list_->setOffsetTime(offset);
    TimeCode now;
    const uint32_t result = getRegisteredTimeCode(now, source_);
    if (!isFailure(result))
        list_->locate(now, nullptr);
    return result;
}

uint32_t KX40EventListFacade::setOffsetTime(const TimeCode* time)
{
    if (!enabled_)
        return kErrDisabled;
    if (!ready())
        return kErrNoList;
    if (time == nullptr)
        return 0x80000000;
    int32_t source = -1;
    stored_->getTimeCodeSource(&source);
    // The internal source runs without an offset; the offset is kept for
    // when another source is chosen.
    const TimeCode used = source != 0 ? *time : TimeCode();
    timeSource_.setOffset(used);
    const uint32_t result = list_->setOffsetTime(used);
    if (isFailure(result))
        return result;
    return stored_->setOffsetTime(*time);
}

uint32_t KX40EventListFacade::setStartTime(const TimeCode* time)
{
    if (!enabled_)
        return kErrDisabled;
    if (!ready())
        return kErrNoList;
    if (time == nullptr)
        return 0x80000000;
    const uint32_t result = list_->setStartTime(*time);
    if (isFailure(result))
        return result;
    return stored_->setStartTime(*time);
}

uint32_t KX40EventListFacade::setFrameRate(int32_t frameRate)
{
    if (!ready())
        return kErrNoList;
    const uint32_t result = list_->setFrameRate(frameRate);
    if (isFailure(result))
        return result;
    return stored_->setFrameRate(frameRate);
}

uint32_t KX40EventListFacade::getCurrentTime(TimeCode* out, uint32_t raw)
{
    if (!ready())
        return kErrNoList;
    if (out == nullptr)
        return 0x80000000;
    const uint32_t result = getRegisteredTimeCode(*out, source_);
    if (isFailure(result) || (raw & 0xFF) != 0)
        return result;
    TimeCode offset;
    list_->getOffsetTime(offset);
    TimeCode sum = *out;
    sum.sumOf(*out, offset);
    *out = sum;
    return result;
}

uint32_t KX40EventListFacade::getTimeCodeSource(int32_t* source)
{
    if (!ready())
        return kErrNoList;
    if (source == nullptr)
        return 0x80000000;
    return stored_->getTimeCodeSource(source);
}

uint32_t KX40EventListFacade::getOffsetTime(TimeCode* out)
{
    if (!ready())
        return kErrNoList;
    if (out != nullptr)
        list_->getOffsetTime(*out);
    return 0;
}

uint32_t KX40EventListFacade::getStartTime(TimeCode* out)
{
    if (!ready())
        return kErrNoList;
    if (out != nullptr)
        list_->getStartTime(*out);
    return 0;
}

uint32_t KX40EventListFacade::getFrameRate(int32_t* frameRate)
{
    if (!ready())
        return kErrNoList;
    if (frameRate != nullptr)
        *frameRate = list_->getFrameRate();
    return 0;
}

uint32_t KX40EventListFacade::checkReady()
{
    if (!enabled_)
        return kErrDisabled;
    return ready() ? 0 : kErrNoList;
}

uint32_t KX40EventListFacade::getSourceValue()
{
    uint32_t value = 0;
    if (!ready() || isFailure(getRegisteredTimeCodeValue(&value, source_)))
        return 0;
    return value;
}

uint32_t KX40EventListFacade::setAutoCaptureEnabled(uint32_t flag)
{
    if (!ready())
        return kErrNoList;
    return stored_->setAutoCapture(flag != 0);
}

uint32_t KX40EventListFacade::isAutoCaptureEnabled() { return ready() && stored_->isAutoCapture() ? 1 : 0; }

// The list's own answer goes back to the caller, so that a task that drives
// the time hears when the list could not follow.
uint32_t KX40EventListFacade::advanceTime(const TimeCode* time, void* option)
{
    if (!ready())
        return 0;
    if (!enabled_)
        return kErrDisabled;
    return list_->advanceTime(time, option);
}

uint32_t KX40EventListFacade::hasPendingEdit() { return ready() && stored_->isEditPending() ? 1 : 0; }

uint32_t KX40EventListFacade::revertPendingEdit()
{
    if (!hasPendingEdit())
        return kErrNoPendingEdit;
    const uint32_t restored = stored_->restoreSnapshot();
    if (isFailure(restored))
        return restored;
    return reloadFromStorage(0);
}

uint32_t KX40EventListFacade::discardPendingEdit()
{
    if (!ready())
        return kErrNoList;
    return stored_->discardSnapshot();
}

namespace {

bool movable(CEventList* list, uint32_t index)
{
    OVariant v;
    if (isFailure(list->getEventParam(v, int32_t(index), kParamTriggerType)))
        return false;
    const uint32_t trigger = v.getInteger();
    return trigger == kTriggerManual || trigger == kTriggerInterval;
}

} // namespace

uint32_t KX40EventListFacade::canMoveDown(uint32_t index)
{
    return ready() && list_->getCount() > 0 && index < list_->getCount() - 1 && movable(list_, index) ? 1 : 0;
}

uint32_t KX40EventListFacade::canMoveUp(uint32_t index)
{
    return ready() && index != 0 && movable(list_, index) ? 1 : 0;
}

uint32_t KX40EventListFacade::hasNext()
{
    if (!ready() || list_->getCount() == 0)
        return 0;
    const int32_t current = list_->getCurrentIndex();
    return current == -1 || uint32_t(current) < list_->getCount() - 1 ? 1 : 0;
}

uint32_t KX40EventListFacade::hasPrevious()
{
    if (!ready())
        return 0;
    const int32_t current = list_->getCurrentIndex();
    return current != 0 && current != -1 ? 1 : 0;
}

uint32_t KX40EventListFacade::canAdd(uint32_t) { return ready() && list_->getCount() < list_->getCapacity() ? 1 : 0; }

uint32_t KX40EventListFacade::addObserver(IEventListObserver* observer)
{
    return ready() ? list_->addObserver(observer) : kErrNoList;
}

uint32_t KX40EventListFacade::removeObserver(IEventListObserver* observer)
{
    return ready() ? list_->removeObserver(observer) : kErrNoList;
}

uint32_t KX40EventListFacade::setEnabled(uint32_t flag)
{
    const bool enable = (flag & 0xFF) != 0;
    if (enabled_ && !enable)
        discardPendingEdit();
    enabled_ = enable;
    return 0;
}

uint32_t KX40EventListFacade::reload(uint32_t flag)
{
    const uint32_t result = reloadFromStorage(flag);
    if (!isFailure(result))
        discardPendingEdit();
    return result;
}

uint32_t KX40EventListFacade::setCurrentIndex(int32_t index)
{
    if (!ready())
        return kErrNoList;
    const uint32_t result = list_->setCurrentIndex(index);
    if (isFailure(result))
        return result;
    return stored_->setLastInvokedEvent(index);
}

uint32_t KX40EventListFacade::getNextTimeCodeEventTime(TimeCode* out)
{
    if (!ready())
        return kErrNoList;
    if (out == nullptr)
        return 0x80000000;
    bool wrapped = false;
    return list_->getNextTimeCodeEventTime(*out, wrapped);
}

uint32_t KX40EventListFacade::reloadFromStorage(uint32_t)
{
    if (stored_ == nullptr || list_ == nullptr)
        return kErrNotMade;
    uint32_t result = stored_->load(list_);
    if (isFailure(result))
        return result;
    stored_->getTimeCodeSource(&source_);
    TimeCode start;
    result = stored_->getStartTime(start);
    if (!isFailure(result))
        list_->setStartTime(start);
    TimeCode offset;
    if (source_ != 0)
        result = stored_->getOffsetTime(offset);
    list_->setOffsetTime(offset);
    notifyOthers();
    return result;
}

// --- the list's notices -------------------------------------------------------------

uint32_t KX40EventListFacade::listChanged()
{
    if (!isFailure(stored_->setLastInvokedEvent(-1)))
        writePrefetchCandidates(-1, prefetchFocus_);
    notifyOthers();
    return 0;
}

uint32_t KX40EventListFacade::onEventSet(AbstractEvent*, int32_t) { return listChanged(); }
uint32_t KX40EventListFacade::onEventRemoved(int32_t) { return listChanged(); }
uint32_t KX40EventListFacade::onEventChanged(AbstractEvent*, int32_t) { return listChanged(); }

uint32_t KX40EventListFacade::onEventInvoked(AbstractEvent* event, int32_t index, int32_t elapsedMs)
{
    if (!isFailure(stored_->setLastInvokedEvent(index)))
        writePrefetchCandidates(index, prefetchFocus_);
    notifyOthers();
    krnl_postEvent(kEventListTask, kEventListBit);
    // A scene change this soon after another can leave the console between
    // the two: the user is told. The first invocation (no time before it)
    // still records its action, so that the second one is judged.
    const uint32_t previous = lastActionType_;
    OVariant v;
    const uint32_t result = event != nullptr ? event->getParam(v, kParamActionKind) : 0x80000000;
    lastActionType_ = isFailure(result) ? 0 : v.getInteger();
    if (elapsedMs == -1)
        return 0;
    const bool sceneChange = previous >= kActionSceneRecall && previous <= kActionPreviousScene;
    if (sceneChange && uint32_t(elapsedMs) < kQuickSceneChangeMs && errors_ != nullptr) {
        MIXERROR_POST_RECORD record;
        std::memset(&record, 0, sizeof record);
        record.byNumber = 1;
        record.numberOrCode = kQuickSceneChangeError;
        record.kind = 1;
        record.parameterCount = 1;
        std::snprintf(record.parameters[0], sizeof record.parameters[0], "%s", "EventList");
        errors_->postError(&record);
    }
    return result;
}

uint32_t KX40EventListFacade::onCurrentChanged(int32_t)
{
    notifyOthers();
    return 0;
}

uint32_t KX40EventListFacade::onTimeCodeSettingChanged()
{
    dbgPrint("[evtlist] timecode setting changed.\n");
    return 0;
}

// --- the time-code notify message --------------------------------------------------------

namespace {

uint32_t buildNotify(uint8_t* message, uint8_t kind, const TimeCode& time)
{
    if (message == nullptr)
        return 0x80000000;
    std::memset(message, 0, kTimeCodeNotifySize);
    message[0] = uint8_t(kTimeCodeNotifySize & 0xFF);
    message[1] = uint8_t(kTimeCodeNotifySize >> 8);
    message[4] = 0x01;
    message[5] = 0x19;
    uint8_t* record = message + 12;
    record[0] = kind;
    record[1] = uint8_t(time.getHour());
    record[2] = uint8_t(time.getMinute());
    record[3] = uint8_t(time.getSecond());
    record[4] = uint8_t(time.getFrame());
    record[5] = uint8_t(time.getFrameRate() & 0xFF);
    return 0;
}

} // namespace

uint32_t makeTimeCodeNotifyKind0(uint8_t* message, const TimeCode& time) { return buildNotify(message, 0, time); }
uint32_t makeTimeCodeNotifyKind1(uint8_t* message, const TimeCode& time) { return buildNotify(message, 1, time); }
uint32_t makeTimeCodeNotifyKind3(uint8_t* message) { return buildNotify(message, 3, TimeCode()); }
uint32_t makeTimeCodeNotifyKind4(uint8_t* message) { return buildNotify(message, 4, TimeCode()); }
uint32_t makeTimeCodeNotifyKind5(uint8_t* message) { return buildNotify(message, 5, TimeCode()); }

} // namespace EventList

namespace EventList {

namespace {
IEventListStorage* consoleStorage = nullptr;
MIXERROR::IErrorPool* consoleErrors = nullptr;

IEventListFacade* makeConsoleFacade()
{
    auto* facade = new (std::nothrow) KX40EventListFacade(consoleStorage, consoleErrors);
    if (facade != nullptr && facade->initialize() != 0) {
        delete facade;
        return nullptr;
    }
    return facade;
}
} // namespace

void useConsoleEventList(IEventListStorage* storage, MIXERROR::IErrorPool* errors)
{
    consoleStorage = storage;
    consoleErrors = errors;
    setConsoleFacadeMaker(storage != nullptr ? &makeConsoleFacade : nullptr);
}

} // namespace EventList

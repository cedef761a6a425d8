#include "EventListFacade.h"

#include <new>

namespace EventList {

// ---------------------------------------------------------------- wrapper

ExclusiveEventListFacade::~ExclusiveEventListFacade()
{
    if (inner_ == nullptr || lock_ == nullptr)
        return;
    std::recursive_mutex* lock = lock_;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    inner_ = nullptr;
    lock_ = nullptr;
}

uint32_t ExclusiveEventListFacade::attach(IEventListFacade* inner, std::recursive_mutex* lock)
{
    if (inner == nullptr || lock == nullptr || inner_ != nullptr || lock_ != nullptr)
        return 0x80000000;
    inner_ = inner;
    lock_ = lock;
    return 0;
}

uint32_t ExclusiveEventListFacade::setMode(uint32_t mode)
{
    return forward([&](IEventListFacade& f) { return f.setMode(mode); });
}

uint32_t ExclusiveEventListFacade::getMode()
{
    return forward([&](IEventListFacade& f) { return f.getMode(); });
}

uint32_t ExclusiveEventListFacade::setManualEvent(uint32_t index)
{
    return forward([&](IEventListFacade& f) { return f.setManualEvent(index); });
}

uint32_t ExclusiveEventListFacade::setManualSceneRecallEvent(uint32_t index, uint32_t scene)
{
    return forward([&](IEventListFacade& f) { return f.setManualSceneRecallEvent(index, scene); });
}

uint32_t ExclusiveEventListFacade::setManualSceneIncrementEvent(uint32_t index)
{
    return forward([&](IEventListFacade& f) { return f.setManualSceneIncrementEvent(index); });
}

uint32_t ExclusiveEventListFacade::setManualSceneDecrementEvent(uint32_t index)
{
    return forward([&](IEventListFacade& f) { return f.setManualSceneDecrementEvent(index); });
}

uint32_t ExclusiveEventListFacade::setManualLibraryRecallEvent(uint32_t index, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination)
{
    return forward([&](IEventListFacade& f) { return f.setManualLibraryRecallEvent(index, kind, bank, number, destination); });
}

uint32_t ExclusiveEventListFacade::insertManualEvent(uint32_t index)
{
    return forward([&](IEventListFacade& f) { return f.insertManualEvent(index); });
}

uint32_t ExclusiveEventListFacade::insertManualSceneRecallEvent(uint32_t index, uint32_t scene)
{
    return forward([&](IEventListFacade& f) { return f.insertManualSceneRecallEvent(index, scene); });
}

uint32_t ExclusiveEventListFacade::insertManualSceneIncrementEvent(uint32_t index)
{
    return forward([&](IEventListFacade& f) { return f.insertManualSceneIncrementEvent(index); });
}

uint32_t ExclusiveEventListFacade::insertManualSceneDecrementEvent(uint32_t index)
{
    return forward([&](IEventListFacade& f) { return f.insertManualSceneDecrementEvent(index); });
}

uint32_t ExclusiveEventListFacade::insertManualLibraryRecallEvent(uint32_t index, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination)
{
    return forward([&](IEventListFacade& f) { return f.insertManualLibraryRecallEvent(index, kind, bank, number, destination); });
}

uint32_t ExclusiveEventListFacade::setTimeCodeEvent(uint32_t index, const TimeCode* time)
{
    return forward([&](IEventListFacade& f) { return f.setTimeCodeEvent(index, time); });
}

uint32_t ExclusiveEventListFacade::setTimeCodeSceneRecallEvent(uint32_t index, const TimeCode* time, uint32_t scene)
{
    return forward([&](IEventListFacade& f) { return f.setTimeCodeSceneRecallEvent(index, time, scene); });
}

uint32_t ExclusiveEventListFacade::setTimeCodeSceneIncrementEvent(uint32_t index, const TimeCode* time)
{
    return forward([&](IEventListFacade& f) { return f.setTimeCodeSceneIncrementEvent(index, time); });
}

uint32_t ExclusiveEventListFacade::setTimeCodeSceneDecrementEvent(uint32_t index, const TimeCode* time)
{
    return forward([&](IEventListFacade& f) { return f.setTimeCodeSceneDecrementEvent(index, time); });
}

uint32_t ExclusiveEventListFacade::setTimeCodeLibraryRecallEvent(uint32_t index, const TimeCode* time, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination)
{
    return forward([&](IEventListFacade& f) { return f.setTimeCodeLibraryRecallEvent(index, time, kind, bank, number, destination); });
}

uint32_t ExclusiveEventListFacade::insertTimeCodeEvent(uint32_t index, const TimeCode* time)
{
    return forward([&](IEventListFacade& f) { return f.insertTimeCodeEvent(index, time); });
}

uint32_t ExclusiveEventListFacade::insertTimeCodeSceneRecallEvent(uint32_t index, const TimeCode* time, uint32_t scene)
{
    return forward([&](IEventListFacade& f) { return f.insertTimeCodeSceneRecallEvent(index, time, scene); });
}

uint32_t ExclusiveEventListFacade::insertTimeCodeSceneIncrementEvent(uint32_t index, const TimeCode* time)
{
    return forward([&](IEventListFacade& f) { return f.insertTimeCodeSceneIncrementEvent(index, time); });
}

uint32_t ExclusiveEventListFacade::insertTimeCodeSceneDecrementEvent(uint32_t index, const TimeCode* time)
{
    return forward([&](IEventListFacade& f) { return f.insertTimeCodeSceneDecrementEvent(index, time); });
}

uint32_t ExclusiveEventListFacade::insertTimeCodeLibraryRecallEvent(uint32_t index, const TimeCode* time, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination)
{
    return forward([&](IEventListFacade& f) { return f.insertTimeCodeLibraryRecallEvent(index, time, kind, bank, number, destination); });
}

uint32_t ExclusiveEventListFacade::setIntervalEvent(uint32_t index, uint32_t interval)
{
    return forward([&](IEventListFacade& f) { return f.setIntervalEvent(index, interval); });
}

uint32_t ExclusiveEventListFacade::setIntervalSceneRecallEvent(uint32_t index, uint32_t interval, uint32_t scene)
{
    return forward([&](IEventListFacade& f) { return f.setIntervalSceneRecallEvent(index, interval, scene); });
}

uint32_t ExclusiveEventListFacade::setIntervalSceneIncrementEvent(uint32_t index, uint32_t interval)
{
    return forward([&](IEventListFacade& f) { return f.setIntervalSceneIncrementEvent(index, interval); });
}

uint32_t ExclusiveEventListFacade::setIntervalSceneDecrementEvent(uint32_t index, uint32_t interval)
{
    return forward([&](IEventListFacade& f) { return f.setIntervalSceneDecrementEvent(index, interval); });
}

uint32_t ExclusiveEventListFacade::setIntervalLibraryRecallEvent(uint32_t index, uint32_t interval, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination)
{
    return forward([&](IEventListFacade& f) { return f.setIntervalLibraryRecallEvent(index, interval, kind, bank, number, destination); });
}

uint32_t ExclusiveEventListFacade::insertIntervalEvent(uint32_t index, uint32_t interval)
{
    return forward([&](IEventListFacade& f) { return f.insertIntervalEvent(index, interval); });
}

uint32_t ExclusiveEventListFacade::insertIntervalSceneRecallEvent(uint32_t index, uint32_t interval, uint32_t scene)
{
    return forward([&](IEventListFacade& f) { return f.insertIntervalSceneRecallEvent(index, interval, scene); });
}

uint32_t ExclusiveEventListFacade::insertIntervalSceneIncrementEvent(uint32_t index, uint32_t interval)
{
    return forward([&](IEventListFacade& f) { return f.insertIntervalSceneIncrementEvent(index, interval); });
}

uint32_t ExclusiveEventListFacade::insertIntervalSceneDecrementEvent(uint32_t index, uint32_t interval)
{
    return forward([&](IEventListFacade& f) { return f.insertIntervalSceneDecrementEvent(index, interval); });
}

uint32_t ExclusiveEventListFacade::insertIntervalLibraryRecallEvent(uint32_t index, uint32_t interval, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination)
{
    return forward([&](IEventListFacade& f) { return f.insertIntervalLibraryRecallEvent(index, interval, kind, bank, number, destination); });
}

uint32_t ExclusiveEventListFacade::changeToManualTrigger(uint32_t index)
{
    return forward([&](IEventListFacade& f) { return f.changeToManualTrigger(index); });
}

uint32_t ExclusiveEventListFacade::changeToTimeCodeTrigger(uint32_t index, const TimeCode* time)
{
    return forward([&](IEventListFacade& f) { return f.changeToTimeCodeTrigger(index, time); });
}

uint32_t ExclusiveEventListFacade::changeToIntervalTrigger(uint32_t index, uint32_t interval)
{
    return forward([&](IEventListFacade& f) { return f.changeToIntervalTrigger(index, interval); });
}

uint32_t ExclusiveEventListFacade::removeEvent(uint32_t index)
{
    return forward([&](IEventListFacade& f) { return f.removeEvent(index); });
}

uint32_t ExclusiveEventListFacade::removeAllEvents()
{
    return forward([&](IEventListFacade& f) { return f.removeAllEvents(); });
}

uint32_t ExclusiveEventListFacade::swapEvents(uint32_t first, uint32_t second)
{
    return forward([&](IEventListFacade& f) { return f.swapEvents(first, second); });
}

uint32_t ExclusiveEventListFacade::isValidIndex(uint32_t index)
{
    return forward([&](IEventListFacade& f) { return f.isValidIndex(index); });
}

uint32_t ExclusiveEventListFacade::findTimeCodeEvent(int32_t* index, const TimeCode* time)
{
    return forward([&](IEventListFacade& f) { return f.findTimeCodeEvent(index, time); });
}

uint32_t ExclusiveEventListFacade::getCurrentIndex()
{
    return forward([&](IEventListFacade& f) { return f.getCurrentIndex(); });
}

uint32_t ExclusiveEventListFacade::getCapacity()
{
    return forward([&](IEventListFacade& f) { return f.getCapacity(); });
}

uint32_t ExclusiveEventListFacade::getCount()
{
    return forward([&](IEventListFacade& f) { return f.getCount(); });
}

uint32_t ExclusiveEventListFacade::getEventParam(OVariant& value, uint32_t index, uint32_t id)
{
    return forward([&](IEventListFacade& f) { return f.getEventParam(value, index, id); });
}

uint32_t ExclusiveEventListFacade::getNextEventInfo(NextEventInfo* info)
{
    return forward([&](IEventListFacade& f) { return f.getNextEventInfo(info); });
}

uint32_t ExclusiveEventListFacade::invokeEvent(uint32_t index, void* option)
{
    return forward([&](IEventListFacade& f) { return f.invokeEvent(index, option); });
}

uint32_t ExclusiveEventListFacade::setPrefetchFocus(uint32_t index)
{
    return forward([&](IEventListFacade& f) { return f.setPrefetchFocus(index); });
}

uint32_t ExclusiveEventListFacade::locate(const TimeCode* time, void* option)
{
    return forward([&](IEventListFacade& f) { return f.locate(time, option); });
}

uint32_t ExclusiveEventListFacade::setTimeCodeSource(const int32_t* source)
{
    return forward([&](IEventListFacade& f) { return f.setTimeCodeSource(source); });
}

uint32_t ExclusiveEventListFacade::setOffsetTime(const TimeCode* time)
{
    return forward([&](IEventListFacade& f) { return f.setOffsetTime(time); });
}

uint32_t ExclusiveEventListFacade::setStartTime(const TimeCode* time)
{
    return forward([&](IEventListFacade& f) { return f.setStartTime(time); });
}

uint32_t ExclusiveEventListFacade::setFrameRate(int32_t frameRate)
{
    return forward([&](IEventListFacade& f) { return f.setFrameRate(frameRate); });
}

uint32_t ExclusiveEventListFacade::getCurrentTime(TimeCode* out, uint32_t raw)
{
    return forward([&](IEventListFacade& f) { return f.getCurrentTime(out, raw); });
}

uint32_t ExclusiveEventListFacade::getTimeCodeSource(int32_t* source)
{
    return forward([&](IEventListFacade& f) { return f.getTimeCodeSource(source); });
}

uint32_t ExclusiveEventListFacade::getOffsetTime(TimeCode* out)
{
    return forward([&](IEventListFacade& f) { return f.getOffsetTime(out); });
}

uint32_t ExclusiveEventListFacade::getStartTime(TimeCode* out)
{
    return forward([&](IEventListFacade& f) { return f.getStartTime(out); });
}

uint32_t ExclusiveEventListFacade::getFrameRate(int32_t* frameRate)
{
    return forward([&](IEventListFacade& f) { return f.getFrameRate(frameRate); });
}

uint32_t ExclusiveEventListFacade::checkReady()
{
    return forward([&](IEventListFacade& f) { return f.checkReady(); });
}

uint32_t ExclusiveEventListFacade::checkReadyAlt1()
{
    return forward([&](IEventListFacade& f) { return f.checkReadyAlt1(); });
}

uint32_t ExclusiveEventListFacade::checkReadyAlt2()
{
    return forward([&](IEventListFacade& f) { return f.checkReadyAlt2(); });
}

uint32_t ExclusiveEventListFacade::getSourceValue()
{
    return forward([&](IEventListFacade& f) { return f.getSourceValue(); });
}

uint32_t ExclusiveEventListFacade::setAutoCaptureEnabled(uint32_t flag)
{
    return forward([&](IEventListFacade& f) { return f.setAutoCaptureEnabled(flag); });
}

uint32_t ExclusiveEventListFacade::isAutoCaptureEnabled()
{
    return forward([&](IEventListFacade& f) { return f.isAutoCaptureEnabled(); });
}

uint32_t ExclusiveEventListFacade::advanceTime(const TimeCode* time, void* option)
{
    return forward([&](IEventListFacade& f) { return f.advanceTime(time, option); });
}

uint32_t ExclusiveEventListFacade::hasPendingEdit()
{
    return forward([&](IEventListFacade& f) { return f.hasPendingEdit(); });
}

uint32_t ExclusiveEventListFacade::revertPendingEdit()
{
    return forward([&](IEventListFacade& f) { return f.revertPendingEdit(); });
}

uint32_t ExclusiveEventListFacade::discardPendingEdit()
{
    return forward([&](IEventListFacade& f) { return f.discardPendingEdit(); });
}

uint32_t ExclusiveEventListFacade::canMoveDown(uint32_t index)
{
    return forward([&](IEventListFacade& f) { return f.canMoveDown(index); });
}

uint32_t ExclusiveEventListFacade::canMoveUp(uint32_t index)
{
    return forward([&](IEventListFacade& f) { return f.canMoveUp(index); });
}

uint32_t ExclusiveEventListFacade::hasNext()
{
    return forward([&](IEventListFacade& f) { return f.hasNext(); });
}

uint32_t ExclusiveEventListFacade::hasPrevious()
{
    return forward([&](IEventListFacade& f) { return f.hasPrevious(); });
}

uint32_t ExclusiveEventListFacade::hasEventAt(uint32_t index)
{
    return forward([&](IEventListFacade& f) { return f.hasEventAt(index); });
}

uint32_t ExclusiveEventListFacade::canAdd(uint32_t unused)
{
    return forward([&](IEventListFacade& f) { return f.canAdd(unused); });
}

uint32_t ExclusiveEventListFacade::hasEventAtAlt(uint32_t index)
{
    return forward([&](IEventListFacade& f) { return f.hasEventAtAlt(index); });
}

uint32_t ExclusiveEventListFacade::addObserver(IEventListObserver* observer)
{
    return forward([&](IEventListFacade& f) { return f.addObserver(observer); });
}

uint32_t ExclusiveEventListFacade::removeObserver(IEventListObserver* observer)
{
    return forward([&](IEventListFacade& f) { return f.removeObserver(observer); });
}

uint32_t ExclusiveEventListFacade::setEnabled(uint32_t flag)
{
    return forward([&](IEventListFacade& f) { return f.setEnabled(flag); });
}

uint32_t ExclusiveEventListFacade::isEnabled()
{
    return forward([&](IEventListFacade& f) { return f.isEnabled(); });
}

uint32_t ExclusiveEventListFacade::reload(uint32_t flag)
{
    return forward([&](IEventListFacade& f) { return f.reload(flag); });
}

uint32_t ExclusiveEventListFacade::setCurrentIndex(int32_t index)
{
    return forward([&](IEventListFacade& f) { return f.setCurrentIndex(index); });
}

uint32_t ExclusiveEventListFacade::getNextTimeCodeEventTime(TimeCode* out)
{
    return forward([&](IEventListFacade& f) { return f.getNextTimeCodeEventTime(out); });
}

// ---------------------------------------------------------------- without a list

uint32_t NoListEventListFacade::setEnabled(uint32_t flag)
{
    const bool enable = (flag & 0xFF) != 0;
    if (enabled_ && !enable)
        discardPendingEdit();
    enabled_ = enable;
    return 0;
}

uint32_t NoListEventListFacade::setMode(uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::getMode()
{
    return 0;
}

uint32_t NoListEventListFacade::setManualEvent(uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setManualSceneRecallEvent(uint32_t, uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setManualSceneIncrementEvent(uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setManualSceneDecrementEvent(uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setManualLibraryRecallEvent(uint32_t, uint32_t, uint32_t, uint32_t, const AbstractLibraryRecallDestination*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::insertManualEvent(uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::insertManualSceneRecallEvent(uint32_t, uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::insertManualSceneIncrementEvent(uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::insertManualSceneDecrementEvent(uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::insertManualLibraryRecallEvent(uint32_t, uint32_t, uint32_t, uint32_t, const AbstractLibraryRecallDestination*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setTimeCodeEvent(uint32_t, const TimeCode*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setTimeCodeSceneRecallEvent(uint32_t, const TimeCode*, uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setTimeCodeSceneIncrementEvent(uint32_t, const TimeCode*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setTimeCodeSceneDecrementEvent(uint32_t, const TimeCode*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setTimeCodeLibraryRecallEvent(uint32_t, const TimeCode*, uint32_t, uint32_t, uint32_t, const AbstractLibraryRecallDestination*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::insertTimeCodeEvent(uint32_t, const TimeCode*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::insertTimeCodeSceneRecallEvent(uint32_t, const TimeCode*, uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::insertTimeCodeSceneIncrementEvent(uint32_t, const TimeCode*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::insertTimeCodeSceneDecrementEvent(uint32_t, const TimeCode*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::insertTimeCodeLibraryRecallEvent(uint32_t, const TimeCode*, uint32_t, uint32_t, uint32_t, const AbstractLibraryRecallDestination*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setIntervalEvent(uint32_t, uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setIntervalSceneRecallEvent(uint32_t, uint32_t, uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setIntervalSceneIncrementEvent(uint32_t, uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setIntervalSceneDecrementEvent(uint32_t, uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setIntervalLibraryRecallEvent(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const AbstractLibraryRecallDestination*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::insertIntervalEvent(uint32_t, uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::insertIntervalSceneRecallEvent(uint32_t, uint32_t, uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::insertIntervalSceneIncrementEvent(uint32_t, uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::insertIntervalSceneDecrementEvent(uint32_t, uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::insertIntervalLibraryRecallEvent(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const AbstractLibraryRecallDestination*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::changeToManualTrigger(uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::changeToTimeCodeTrigger(uint32_t, const TimeCode*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::changeToIntervalTrigger(uint32_t, uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::removeEvent(uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::removeAllEvents()
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::swapEvents(uint32_t, uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::isValidIndex(uint32_t)
{
    return 0;
}

uint32_t NoListEventListFacade::findTimeCodeEvent(int32_t*, const TimeCode*)
{
    return 0;
}

uint32_t NoListEventListFacade::getCurrentIndex()
{
    return 0xFFFFFFFF;
}

uint32_t NoListEventListFacade::getCapacity()
{
    return 0;
}

uint32_t NoListEventListFacade::getCount()
{
    return 0;
}

uint32_t NoListEventListFacade::getEventParam(OVariant&, uint32_t, uint32_t)
{
    return kErrNoList;
}

uint32_t NoListEventListFacade::getNextEventInfo(NextEventInfo*)
{
    return kErrNoList;
}

uint32_t NoListEventListFacade::invokeEvent(uint32_t, void*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setPrefetchFocus(uint32_t)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::locate(const TimeCode*, void*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setTimeCodeSource(const int32_t*)
{
    return kErrNoList;
}

uint32_t NoListEventListFacade::setOffsetTime(const TimeCode*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setStartTime(const TimeCode*)
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::setFrameRate(int32_t)
{
    return kErrNoList;
}

uint32_t NoListEventListFacade::getCurrentTime(TimeCode*, uint32_t)
{
    return kErrNoList;
}

uint32_t NoListEventListFacade::getTimeCodeSource(int32_t*)
{
    return kErrNoList;
}

uint32_t NoListEventListFacade::getOffsetTime(TimeCode*)
{
    return kErrNoList;
}

uint32_t NoListEventListFacade::getStartTime(TimeCode*)
{
    return kErrNoList;
}

uint32_t NoListEventListFacade::getFrameRate(int32_t*)
{
    return kErrNoList;
}

uint32_t NoListEventListFacade::checkReady()
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::checkReadyAlt1()
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::checkReadyAlt2()
{
    if (!enabled_)
        return kErrDisabled;
    return kErrNoList;
}

uint32_t NoListEventListFacade::getSourceValue()
{
    return 0;
}

uint32_t NoListEventListFacade::setAutoCaptureEnabled(uint32_t)
{
    return kErrNoList;
}

uint32_t NoListEventListFacade::isAutoCaptureEnabled()
{
    return 0;
}

uint32_t NoListEventListFacade::advanceTime(const TimeCode*, void*)
{
    return 0;
}

uint32_t NoListEventListFacade::hasPendingEdit()
{
    return 0;
}

uint32_t NoListEventListFacade::revertPendingEdit()
{
    return kErrNoPendingEdit;
}

uint32_t NoListEventListFacade::discardPendingEdit()
{
    return kErrNoList;
}

uint32_t NoListEventListFacade::canMoveDown(uint32_t)
{
    return 0;
}

uint32_t NoListEventListFacade::canMoveUp(uint32_t)
{
    return 0;
}

uint32_t NoListEventListFacade::hasNext()
{
    return 0;
}

uint32_t NoListEventListFacade::hasPrevious()
{
    return 0;
}

uint32_t NoListEventListFacade::hasEventAt(uint32_t)
{
    return 0;
}

uint32_t NoListEventListFacade::canAdd(uint32_t)
{
    return 0;
}

uint32_t NoListEventListFacade::hasEventAtAlt(uint32_t)
{
    return 0;
}

uint32_t NoListEventListFacade::addObserver(IEventListObserver*)
{
    return kErrNoList;
}

uint32_t NoListEventListFacade::removeObserver(IEventListObserver*)
{
    return kErrNoList;
}

uint32_t NoListEventListFacade::reload(uint32_t)
{
    return kErrNotMade;
}

uint32_t NoListEventListFacade::setCurrentIndex(int32_t)
{
    return kErrNoList;
}

uint32_t NoListEventListFacade::getNextTimeCodeEventTime(TimeCode*)
{
    return kErrNoList;
}

// ---------------------------------------------------------------- the shared facade

namespace {

struct Shared {
    std::mutex guard;
    ExclusiveEventListFacade* wrapper = nullptr;
    IEventListFacade* console = nullptr;
    std::recursive_mutex* lock = nullptr;
};

Shared& shared()
{
    static Shared s;
    return s;
}

} // namespace

namespace {
ConsoleFacadeMaker consoleMaker = nullptr;
} // namespace

void setConsoleFacadeMaker(ConsoleFacadeMaker maker)
{
    Shared& s = shared();
    std::lock_guard<std::mutex> held(s.guard);
    consoleMaker = maker;
}

ExclusiveEventListFacade* createEventListFacade()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> held(s.guard);
    if (s.console != nullptr)
        return s.wrapper;
    IEventListFacade* console = consoleMaker != nullptr ? consoleMaker() : new (std::nothrow) NoListEventListFacade();
    auto* wrapper = new (std::nothrow) ExclusiveEventListFacade();
    auto* lock = new (std::nothrow) std::recursive_mutex();
    if (console == nullptr || wrapper == nullptr || lock == nullptr || wrapper->attach(console, lock) != 0) {
        delete wrapper;
        delete console;
        delete lock;
        return s.wrapper;
    }
    wrapper->setCurrentIndex(-1);
    wrapper->reload(0);
    s.wrapper = wrapper;
    s.console = console;
    s.lock = lock;
    return wrapper;
}

uint32_t destroyEventListFacade()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> held(s.guard);
    delete s.wrapper;
    s.wrapper = nullptr;
    delete s.console;
    s.console = nullptr;
    delete s.lock;
    s.lock = nullptr;
    return 0;
}

} // namespace EventList

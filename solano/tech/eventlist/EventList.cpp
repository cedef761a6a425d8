#include "EventList.h"

#include "krnl_services.h"
#include "olib_OVariant.h"
#include "oswrap.h"

namespace EventList {

CEventList::CEventList(uint32_t capacity, IEventDestructor* releaser)
    : slots_(capacity == 0 ? 1 : capacity, nullptr), releaser_(releaser)
{
}

CEventList::~CEventList()
{
    for (IEventListObserver*& o : observers_)
        o = nullptr;
    for (AbstractEvent*& e : slots_) {
        if (e != nullptr)
            releaseEvent(e);
        e = nullptr;
    }
}

// ---------------------------------------------------------------- helpers

bool CEventList::sourceTime(TimeCode* out) const
{
    if (source_ == nullptr)
        return false;
    *out = TimeCode();
    source_->getTime(*out);
    return true;
}

uint32_t CEventList::releaseEvent(AbstractEvent* event)
{
    if (releaser_ != nullptr)
        return releaser_->destroyEvent(event);
    delete event;
    return 0;
}

bool CEventList::isTimeCodeEvent(AbstractEvent* event) const
{
    OVariant v;
    return event != nullptr && !(event->getParam(v, kParamTriggerType) & 0x80000000u)
           && v.getInteger() == kTriggerTimeCode;
}

bool CEventList::eventTime(AbstractEvent* event, TimeCode* out) const
{
    OVariant v;
    if (event == nullptr || (event->getParam(v, kParamTimeCode) & 0x80000000u))
        return false;
    out->unpack(v.getInteger());
    return true;
}

AbstractEvent* CEventList::getEvent(int32_t index) const
{
    return index >= 0 && uint32_t(index) < count_ ? slots_[size_t(index)] : nullptr;
}

bool CEventList::hasEvent(int32_t index) const
{
    return index >= 0 && size_t(index) < slots_.size() && slots_[size_t(index)] != nullptr;
}

uint32_t CEventList::notify(Note note, AbstractEvent* event, int32_t index)
{
    uint32_t result = 0;
    if (!notifying_)
        return 0;
    if (note == Note::Changed && event == nullptr)
        return 0;
    for (IEventListObserver* o : observers_) {
        if (o == nullptr)
            continue;
        switch (note) {
        case Note::Set: result = o->onEventSet(event, index); break;
        case Note::Removed: result = o->onEventRemoved(index); break;
        case Note::Changed: result = o->onEventChanged(event, index); break;
        case Note::Current: result = o->onCurrentChanged(index); break;
        case Note::Setting: result = o->onTimeCodeSettingChanged(); break;
        }
    }
    return result;
}

uint32_t CEventList::notifyInvoked(AbstractEvent* event, int32_t index, int32_t elapsed)
{
    uint32_t result = 0;
    if (!notifying_)
        return 0;
    for (IEventListObserver* o : observers_)
        if (o != nullptr)
            result = o->onEventInvoked(event, index, elapsed);
    return result;
}

// ---------------------------------------------------------------- placement

// A negative index, like one at or past the end, appends.
uint32_t CEventList::putAt(AbstractEvent* event, int32_t index, int32_t* placed)
{
    if (event == nullptr)
        return kErrArgument;
    if (index < 0 || uint32_t(index) >= count_) {
        index = int32_t(count_);
        if (count_ > 0 && count_ >= slots_.size())
            return kErrIndex;
    }
    if (size_t(index) >= slots_.size())
        return kErrIndex;
    AbstractEvent*& slot = slots_[size_t(index)];
    const bool replace = slot != nullptr;
    if (replace) {
        const uint32_t r = releaseEvent(slot);
        if (r & 0x80000000u)
            return r;
    }
    slot = event;
    if (!replace)
        ++count_;
    *placed = index;
    setCurrentIndex(-1);
    lastInvokedTimeCode_ = -1;
    return notify(replace ? Note::Changed : Note::Set, event, index);
}

uint32_t CEventList::insertAt(AbstractEvent* event, int32_t index, int32_t* placed)
{
    if (event == nullptr)
        return kErrArgument;
    if (index < 0 || uint32_t(index) >= count_)
        return putAt(event, -2, placed);
    if (slots_.back() != nullptr)
        return kErrIndex;
    for (uint32_t i = count_; i > uint32_t(index); --i)
        slots_[i] = slots_[i - 1];
    slots_[size_t(index)] = event;
    ++count_;
    *placed = index;
    setCurrentIndex(-1);
    notify(Note::Set, event, index);
    return 0;
}

int32_t CEventList::findPosition(const TimeCode& time, bool* same)
{
    *same = false;
    for (uint32_t i = 0; i < count_; ++i) {
        AbstractEvent* e = slots_[i];
        TimeCode t;
        if (!isTimeCodeEvent(e) || !eventTime(e, &t))
            continue;
        const int c = time.compare(t, true);
        if (c == 0)
            *same = true;
        if (c <= 0)
            return int32_t(i);
    }
    return int32_t(count_);
}

uint32_t CEventList::place(int32_t* outIndex, AbstractEvent* event, int32_t index, bool insert)
{
    if (event == nullptr)
        return kErrArgument;
    TimeCode now;
    // Without the time the schedule cannot follow: the list stays as it is.
    if (!sourceTime(&now))
        return kErrNoSource;
    int32_t placed = -1;
    uint32_t r;
    TimeCode time;
    if (isTimeCodeEvent(event) && eventTime(event, &time)) {
        bool same = false;
        const int32_t position = findPosition(time, &same);
        r = same ? putAt(event, position, &placed) : insertAt(event, position, &placed);
        if (same && !(r & 0x80000000u))
            r |= kSameTimeReplaced;
    } else {
        r = insert ? insertAt(event, index, &placed) : putAt(event, index, &placed);
    }
    // The position the event really took, also when it was appended.
    if (outIndex != nullptr)
        *outIndex = placed;
    if (placed >= 0)
        recompute(true, false, false, false, now);
    return r;
}

uint32_t CEventList::set(int32_t* outIndex, AbstractEvent* event, int32_t index)
{
    return place(outIndex, event, index, false);
}

uint32_t CEventList::insert(int32_t* outIndex, AbstractEvent* event, int32_t index)
{
    return place(outIndex, event, index, true);
}

uint32_t CEventList::remove(int32_t index)
{
    AbstractEvent* e = getEvent(index);
    if (e == nullptr)
        return kErrNoEvent;
    TimeCode now;
    if (!sourceTime(&now))
        return kErrNoSource;
    for (uint32_t i = uint32_t(index); i + 1 < count_; ++i)
        slots_[i] = slots_[i + 1];
    slots_[--count_] = nullptr;
    // The event is out of the list either way: a releaser that could not
    // free it is logged, and the removal stands.
    const uint32_t released = releaseEvent(e);
    if (released & 0x80000000u)
        dbgPrint("[EventList] removed event %d not released (%08X)\n", int(index), released);
    setCurrentIndex(-1);
    recompute(true, false, false, false, now);
    notify(Note::Removed, nullptr, index);
    return 0;
}

uint32_t CEventList::removeAll()
{
    TimeCode now;
    if (!sourceTime(&now))
        return kErrNoSource;
    for (AbstractEvent*& e : slots_) {
        if (e != nullptr) {
            const uint32_t released = releaseEvent(e);
            if (released & 0x80000000u)
                dbgPrint("[EventList] removed event not released (%08X)\n", released);
        }
        e = nullptr;
    }
    count_ = 0;
    lastInvokedTimeCode_ = -1;
    notify(Note::Removed, nullptr, 0);
    setCurrentIndex(-1);
    recompute(true, false, false, false, now);
    return 0;
}

uint32_t CEventList::swap(int32_t a, int32_t b)
{
    AbstractEvent* first = getEvent(a);
    AbstractEvent* second = getEvent(b);
    if (first == nullptr || second == nullptr)
        return kErrNoEvent;
    TimeCode now;
    if (!sourceTime(&now))
        return kErrNoSource;
    slots_[size_t(a)] = second;
    slots_[size_t(b)] = first;
    notify(Note::Changed, second, a);
    notify(Note::Changed, first, b);
    setCurrentIndex(-1);
    recompute(true, false, false, false, now);
    return 0;
}

// ---------------------------------------------------------------- settings

uint32_t CEventList::setMode(uint32_t mode)
{
    if (mode == mode_)
        return 0;
    if (mode > 2)
        return kErrArgument;
    TimeCode now;
    if (mode != 0 && !sourceTime(&now))
        return kErrNoSource;
    mode_ = mode;
    if (mode == 0)
        return 0;
    setCurrentIndex(-1);
    recompute(false, false, false, true, now);
    return 0;
}

uint32_t CEventList::setCurrentIndex(int32_t index)
{
    if (index != -1 && (index < 0 || uint32_t(index) >= count_))
        return kErrIndex;
    current_ = index;
    notify(Note::Current, nullptr, index);
    return 0;
}

uint32_t CEventList::addObserver(IEventListObserver* observer)
{
    if (observer == nullptr)
        return 0;
    for (IEventListObserver*& o : observers_)
        if (o == nullptr) {
            o = observer;
            return 0;
        }
    return kErrObserver;
}

uint32_t CEventList::removeObserver(IEventListObserver* observer)
{
    if (observer == nullptr)
        return 0;
    for (IEventListObserver*& o : observers_)
        if (o == observer) {
            o = nullptr;
            return 0;
        }
    return kErrObserver;
}

uint32_t CEventList::setNotifying(bool on)
{
    notifying_ = on ? 1 : 0;
    return 0;
}

uint32_t CEventList::getCurrentTime(TimeCode& out) const
{
    out = now_;
    return 0;
}

uint32_t CEventList::setFrameRate(int32_t index)
{
    if (index != frameRate_) {
        frameRate_ = index;
        notify(Note::Setting, nullptr, 0);
    }
    return 0;
}

void CEventList::setSettingTime(TimeCode& held, const TimeCode& time)
{
    const bool changed = held.differs(time);
    held = time;
    if (changed)
        notify(Note::Setting, nullptr, 0);
}

uint32_t CEventList::setOffsetTime(const TimeCode& time)
{
    setSettingTime(offset_, time);
    return 0;
}

uint32_t CEventList::getOffsetTime(TimeCode& out) const
{
    out = offset_;
    return 0;
}

uint32_t CEventList::setStartTime(const TimeCode& time)
{
    setSettingTime(start_, time);
    return 0;
}

uint32_t CEventList::getStartTime(TimeCode& out) const
{
    out = start_;
    return 0;
}

uint32_t CEventList::setTimeCodeSource(ITimeCodeSource* source)
{
    source_ = source;
    return 0;
}

uint32_t CEventList::clearTimeCodeSource()
{
    source_ = nullptr;
    return 0;
}

// ---------------------------------------------------------------- schedule

int32_t CEventList::firstTimeCodeAtOrAfter(int32_t from, const TimeCode& time) const
{
    for (uint32_t i = from < 0 ? 0 : uint32_t(from); i < count_; ++i) {
        TimeCode t;
        if (isTimeCodeEvent(slots_[i]) && eventTime(slots_[i], &t) && t.isAtOrAfter(time))
            return int32_t(i);
    }
    return -1;
}

void CEventList::recompute(bool rescan, bool manual, bool backward, bool locate, const TimeCode& time)
{
    if (rescan) {
        firstTimeCode_ = lastTimeCode_ = -1;
        for (uint32_t i = 0; i < count_ && firstTimeCode_ < 0; ++i)
            if (isTimeCodeEvent(slots_[i]))
                firstTimeCode_ = int32_t(i);
        for (uint32_t i = count_; i > 0 && lastTimeCode_ < 0; --i)
            if (isTimeCodeEvent(slots_[i - 1]))
                lastTimeCode_ = int32_t(i - 1);
    }

    if (count_ == 0 || current_ == int32_t(count_) - 1) {
        next_ = -1;
    } else if (current_ >= 0) {
        next_ = current_ + 1;
    } else {
        const int32_t found = firstTimeCode_ < 0 ? -1 : firstTimeCodeAtOrAfter(firstTimeCode_, time);
        next_ = found >= 0 ? found : firstTimeCode_;
    }

    auto searchFrom = [&](int32_t from) {
        const int32_t found = firstTimeCodeAtOrAfter(from, time);
        if (found < 0) {
            nextTimeCode_ = firstTimeCode_;
            wrapped_ = 1;
        } else {
            nextTimeCode_ = found;
            wrapped_ = 0;
        }
    };
    if (!time.isValid() || count_ == 0) {
        nextTimeCode_ = -1;
    } else if (manual && !backward) {
        searchFrom(current_ + 1);
    } else if (locate) {
        searchFrom(manual ? current_ + 1 : 0);
    } else {
        nextTimeCode_ = -1;
        for (uint32_t i = uint32_t(lastInvokedTimeCode_ + 1); i < count_; ++i)
            if (isTimeCodeEvent(slots_[i])) {
                nextTimeCode_ = int32_t(i);
                break;
            }
    }
}

// ---------------------------------------------------------------- invocation

uint32_t CEventList::invokeAt(int32_t index, bool manual, bool runAction, const TimeCode& time, void* argument)
{
    if (mode_ == 0)
        return kErrOff;
    AbstractEvent* e = getEvent(index);
    if (e == nullptr)
        return kErrNoEvent;
    const uint32_t result = runAction ? e->execute(argument) : 0;
    // An action that did not complete (low bits 5) still counts as invoked.
    if ((result & 0x80000000u) && (result & 0xFFFF) != 5)
        return result;
    const int32_t previous = current_;
    if (!manual && isTimeCodeEvent(e))
        lastInvokedTimeCode_ = index;
    current_ = index;
    notify(Note::Current, nullptr, index);
    const bool backward = manual && index < (previous < 0 ? 0 : previous);
    recompute(false, manual, backward, false, time);
    uint32_t nowMs = 0;
    oswrap_getTimeMs(&nowMs);
    const int32_t elapsed = invokedBefore_ ? int32_t(nowMs) - lastInvocationMs_ : -1;
    lastInvocationMs_ = int32_t(nowMs);
    invokedBefore_ = true;
    notifyInvoked(e, index, elapsed);
    return result;
}

uint32_t CEventList::invoke(int32_t index, void* argument)
{
    TimeCode now;
    if (!sourceTime(&now))
        return kErrNoSource;
    return invokeAt(index, true, true, now, argument);
}

uint32_t CEventList::invokeNext(void* argument)
{
    if (current_ != -1 && current_ == int32_t(count_) - 1)
        return 0;
    TimeCode now;
    if (!sourceTime(&now))
        return kErrNoSource;
    return invokeAt(current_ + 1, false, true, now, argument);
}

uint32_t CEventList::intervalCheck(void* argument)
{
    AbstractEvent* e = getEvent(next_);
    if (e == nullptr)
        return kErrState;
    OVariant v;
    if ((e->getParam(v, kParamTriggerType) & 0x80000000u) || v.getInteger() != kTriggerInterval)
        return 0;
    uint32_t nowMs = 0;
    if (oswrap_getTimeMs(&nowMs) != 0)
        return kErrState;
    OVariant iv;
    const uint32_t interval = (e->getParam(iv, kParamInterval) & 0x80000000u) ? 0 : iv.getInteger();
    if (interval == 0)
        return 0;
    const uint32_t elapsed = invokedBefore_ ? nowMs - uint32_t(lastInvocationMs_) : nowMs + 1;
    if (elapsed >= interval)
        return invokeNext(argument);
    dbgPrint("[interval time] interval event not invoked %5d (%5d).\n", int(elapsed), int(interval));
    return 0;
}

uint32_t CEventList::fire(const TimeCode& time, void* argument)
{
    uint32_t counter = 0;
    uint32_t failure = 0;
    for (;;) {
        if (wrapped_)
            break;
        const int32_t index = nextTimeCode_;
        AbstractEvent* e = getEvent(index);
        TimeCode t;
        if (e == nullptr || !eventTime(e, &t) || time.compare(t, true) < 0)
            break;
        const uint32_t r = invokeAt(index, false, mode_ == 2, time, argument);
        if (r & 0x80000000u) {
            const uint32_t low = r & 0xFFFF;
            if (low == 11 || low == 12 || low == 13)
                return 0;
            if (low != 5) {
                // An event whose action failed is passed over: trying it again
                // and again would only hold up the events after it.
                dbgPrint("[EventList] time-code event %d failed (%08X)\n", int(index), r);
                if (failure == 0)
                    failure = r;
                lastInvokedTimeCode_ = index;
                recompute(false, false, false, false, time);
            }
        }
        if (++counter > uint32_t(slots_.size()) / 2)
            return kErrState;
    }
    return failure;
}

uint32_t CEventList::advanceTime(const TimeCode* time, void* argument)
{
    const uint32_t checked = intervalCheck(argument);
    if (time == nullptr)
        return checked;
    if (now_.isAfter(*time))
        wrapped_ = 0;
    now_ = *time;
    const uint32_t r = fire(*time, argument);
    now_ = *time;
    return r;
}

uint32_t CEventList::locate(const TimeCode& time, void* argument)
{
    now_ = time;
    current_ = -1;
    lastInvokedTimeCode_ = -1;
    int32_t exact = -1;
    if (argument != nullptr && findTimeCode(&exact, time))
        return invokeAt(exact, false, mode_ == 2, time, argument);
    int32_t before = -1;
    for (uint32_t i = 0; i < count_; ++i) {
        TimeCode t;
        if (!isTimeCodeEvent(slots_[i]))
            continue;
        if (!eventTime(slots_[i], &t)) {
            before = -1;
            break;
        }
        if (t.isAtOrAfter(time))
            break;
        before = int32_t(i);
    }
    current_ = before;
    lastInvokedTimeCode_ = before;
    notify(Note::Current, nullptr, before);
    recompute(false, false, false, true, time);
    return 0;
}

bool CEventList::findTimeCode(int32_t* outIndex, const TimeCode& time)
{
    bool same = false;
    const int32_t position = findPosition(time, &same);
    if (outIndex != nullptr)
        *outIndex = position;
    return same;
}

// ---------------------------------------------------------------- queries

uint32_t CEventList::getEventParam(OVariant& value, int32_t index, uint32_t id)
{
    AbstractEvent* e = getEvent(index);
    if (e == nullptr)
        return kErrNoEvent;
    return e->getParam(value, id);
}

uint32_t CEventList::getNextTimeCodeEventTime(TimeCode& out, bool& wrapped)
{
    AbstractEvent* e = getEvent(nextTimeCode_);
    if (e == nullptr)
        return 0x80000000;
    OVariant v;
    const uint32_t r = e->getParam(v, kParamTimeCode);
    if (r & 0x80000000u) {
        out.set(0, 0, 0, 0, out.getFrameRate());
        return r;
    }
    out.unpack(v.getInteger());
    wrapped = wrapped_ != 0;
    return 0;
}

uint32_t CEventList::getNextEventInfo(NextEventInfo& info, const TimeCode& currentTime)
{
    info = NextEventInfo();
    if (current_ != -1 && current_ == int32_t(count_) - 1)
        return 0;
    const int32_t index = current_ + 1;
    AbstractEvent* e = getEvent(index);
    if (e == nullptr)
        return 0;
    OVariant v;
    e->getParam(v, kParamTriggerType);
    const uint32_t type = v.getInteger();
    if (type < kTriggerManual || type > kTriggerInterval)
        return 0;
    info.index = index;
    info.triggerType = type;
    info.countdown = type == kTriggerManual ? 0 : 1;
    OVariant kind, bank, number;
    e->getParam(kind, kParamActionKind);
    info.actionKind = uint16_t(kind.getInteger());
    e->getParam(bank, kParamBank);
    info.bank = uint8_t(bank.getInteger());
    info.number = (e->getParam(number, kParamNumber) & 0x80000000u) ? 0 : number.getInteger();
    if (info.actionKind == kActionLibraryRecall) {
        OVariant library;
        e->getParam(library, kParamLibraryKind);
        info.libraryKind = int32_t(library.getInteger());
    }

    if (type == kTriggerInterval) {
        OVariant iv;
        AbstractEvent* next = getEvent(next_);
        const uint32_t interval = next && !(next->getParam(iv, kParamInterval) & 0x80000000u) ? iv.getInteger() : 0;
        uint32_t nowMs = 0;
        if (interval != 0 && oswrap_getTimeMs(&nowMs) == 0) {
            const int64_t passed = invokedBefore_ ? int64_t(int32_t(nowMs) - lastInvocationMs_) : int64_t(nowMs) + 1;
            const int64_t left = int64_t(interval) - passed;
            info.remainingMs = left > 0 ? int32_t(left) : 0;
        }
    } else if (type == kTriggerTimeCode) {
        TimeCode t, last;
        eventTime(e, &t);
        if (t.isAtOrAfter(currentTime)) {
            info.remainingMs = t.toMilliseconds() - currentTime.toMilliseconds();
        } else if (eventTime(getEvent(lastTimeCode_), &last) && currentTime.isAfter(last)
                   && index == firstTimeCode_) {
            // Past the last event of the day: the first one comes round again.
            TimeCode endOfDay, passed, left;
            endOfDay.set(23, 59, 59, 30, 0);
            TimeCode::minus(passed, currentTime, t);
            TimeCode::minus(left, endOfDay, passed);
            info.remainingMs = left.toMilliseconds();
        } else {
            info.countdown = 0;
            info.remainingMs = 0;
        }
    }
    if (mode_ == 1 || (type == kTriggerInterval && index == 0))
        info.countdown = 0;
    if (type == kTriggerManual)
        info.remainingMs = 0;
    return 0;
}

} // namespace EventList

#include "TimeCodePool.h"

#include "oswrap.h"

namespace EventList {

TimeCodePool::TimeCodePool(uint32_t entries, ITimeCodePoolListener* listener)
    : entries_(entries), listener_(listener)
{
}

uint32_t TimeCodePool::getTimeCode(TimeCode& out, uint32_t index) const
{
    if (index >= entries_.size())
        return 0x80000000;
    return out.unpack(entries_[index].packed);
}

uint32_t TimeCodePool::getValue(uint32_t* out, uint32_t index) const
{
    if (index >= entries_.size() || out == nullptr)
        return 0x80000000;
    *out = entries_[index].value;
    return 0;
}

uint32_t TimeCodePool::setValue(uint32_t value, uint32_t index)
{
    if (index >= entries_.size())
        return 0x80000000;
    entries_[index].value = value;
    return 0;
}

bool TimeCodePool::isForward(const TimeCode& next, const TimeCode& previous)
{
    const bool forward = !forwardSuppressed_ && next.isAtOrAfter(previous);
    if (!forward)
        forwardSuppressed_ = false;
    return forward;
}

bool TimeCodePool::isJump(const TimeCode& next, const TimeCode& previous, int32_t elapsedMs)
{
    if (elapsedMs > 1000)
        return true;
    TimeCode distance;
    if (next.isAtOrAfter(previous))
        distance.differenceOf(next, previous);
    else
        distance.differenceOf(previous, next);
    TimeCode oneSecond;
    oneSecond.set(0, 0, 1, 0, 0);
    return distance.isAfter(oneSecond);
}

uint32_t TimeCodePool::update(const TimeCode& timeCode, uint32_t index, bool* jump)
{
    Entry& e = entries_[index];
    const uint32_t packed = timeCode.pack();
    if (packed == e.packed)
        return 0x80000000;
    TimeCode previous;
    previous.unpack(e.packed);
    e.packed = packed;
    uint32_t now = 0;
    const uint32_t clock = oswrap_getTimeMs(&now);
    const int32_t elapsed = clock == 0 ? int32_t(now) - e.changedMs : 0;
    e.changedMs = int32_t(now);
    isForward(timeCode, previous);
    *jump = isJump(timeCode, previous, elapsed);
    return clock;
}

uint32_t TimeCodePool::setTimeCode(const TimeCode& timeCode, uint32_t index)
{
    if (index >= entries_.size())
        return 0x80000000;
    bool jump = false;
    const uint32_t r = update(timeCode, index, &jump);
    if (r & 0x80000000u)
        return r;
    if (listener_)
        listener_->timeCodeChanged(timeCode, jump, index);
    checkWatch(index);
    return r;
}

void TimeCodePool::armWatch(const TimeCode& target, uint32_t index)
{
    watchTarget_ = target.pack();
    watchIndex_ = index;
    watchArmed_ = true;
}

void TimeCodePool::checkWatch(uint32_t index)
{
    if (!watchArmed_ || index != watchIndex_)
        return;
    TimeCode current, target;
    current.unpack(entries_[index].packed);
    target.unpack(watchTarget_);
    if (!isForward(current, target))
        return;
    if (listener_)
        listener_->watchReached(current);
    watchArmed_ = false;
    watchTarget_ = 0;
}

} // namespace EventList

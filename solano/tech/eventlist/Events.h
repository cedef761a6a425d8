// The events of the event list: fired by hand, at a time code, or after an
// interval. An event owns its action and releases it through the releaser
// it was made with.
#pragma once

#include <cstdint>

#include "EventListInterfaces.h"

namespace EventList {

class AbstractEvent {
public:
    AbstractEvent(IAction* action, IEventDestructor* destructor) : action_(action), destructor_(destructor) {}
    virtual ~AbstractEvent();
    AbstractEvent(const AbstractEvent&) = delete;
    AbstractEvent& operator=(const AbstractEvent&) = delete;

    virtual bool isReserved() const { return false; }
    virtual uint32_t getTriggerParam(OVariant& value, uint32_t id) = 0;

    // The action answers first; what it does not answer, the trigger does.
    // 0x8000000E without an action.
    uint32_t getParam(OVariant& value, uint32_t id);
    // The action's result; 14 (no failure) without an action.
    uint32_t execute(void* argument);
    IAction* action() const { return action_; }

private:
    IAction* action_;
    IEventDestructor* destructor_;
};

class ManualEvent : public AbstractEvent {
public:
    using AbstractEvent::AbstractEvent;
    uint32_t getTriggerParam(OVariant& value, uint32_t id) override;
};

class TimeCodeEvent : public AbstractEvent {
public:
    TimeCodeEvent(const TimeCode& timeCode, IAction* action, IEventDestructor* destructor)
        : AbstractEvent(action, destructor), timeCode_(timeCode)
    {
    }
    uint32_t getTriggerParam(OVariant& value, uint32_t id) override;
    const TimeCode& timeCode() const { return timeCode_; }

private:
    TimeCode timeCode_;
};

class IntervalEvent : public AbstractEvent {
public:
    IntervalEvent(uint32_t intervalMs, IAction* action, IEventDestructor* destructor)
        : AbstractEvent(action, destructor), interval_(intervalMs)
    {
    }
    uint32_t getTriggerParam(OVariant& value, uint32_t id) override;

private:
    uint32_t interval_;
};

} // namespace EventList

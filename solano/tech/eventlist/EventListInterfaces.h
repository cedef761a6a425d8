// The interfaces of the event list: actions, the releaser of events and
// actions, the source of the running time code, the list's observers and
// the list itself.
//
// Event parameter ids: 0 trigger type (1 manual, 2 time code, 3 interval),
// 2 packed time code, 7 interval in milliseconds (answered by the event);
// 1 action kind (0 none, 1 scene recall, 2 next scene, 3 previous scene,
// 4 library recall), 8 library kind, 9 scene or item number, 10 bank,
// 11 packed destination (answered by the action).
#pragma once

#include <cstdint>

#include "TimeCode.h"

class OVariant;

namespace EventList {

constexpr uint32_t kParamTriggerType = 0;
constexpr uint32_t kParamActionKind = 1;
constexpr uint32_t kParamTimeCode = 2;
constexpr uint32_t kParamInterval = 7;
constexpr uint32_t kParamLibraryKind = 8;
constexpr uint32_t kParamNumber = 9;
constexpr uint32_t kParamBank = 10;
constexpr uint32_t kParamDestination = 11;

constexpr uint32_t kTriggerManual = 1;
constexpr uint32_t kTriggerTimeCode = 2;
constexpr uint32_t kTriggerInterval = 3;

constexpr uint32_t kActionNone = 0;
constexpr uint32_t kActionSceneRecall = 1;
constexpr uint32_t kActionNextScene = 2;
constexpr uint32_t kActionPreviousScene = 3;
constexpr uint32_t kActionLibraryRecall = 4;

// A parameter the event or action does not answer.
constexpr uint32_t kErrNotAnswered = 0x80000007;

class IAction {
public:
    // A failure whose low 16 bits are 5 is an action that did not complete;
    // the event still counts as invoked.
    virtual uint32_t execute(void* argument) = 0;
    virtual uint32_t getParam(OVariant& value, uint32_t id) = 0;
    virtual IAction* clone() = 0;
    virtual ~IAction() = default;
};

// The action that does nothing: 0 when valid, 0x80000005 otherwise; it
// answers only its kind (0), and only when valid.
class NullAction : public IAction {
public:
    explicit NullAction(bool valid = true) : valid_(valid) {}
    uint32_t execute(void* argument) override;
    uint32_t getParam(OVariant& value, uint32_t id) override;
    IAction* clone() override;

private:
    uint8_t valid_;
};

class AbstractEvent;

class IEventDestructor {
public:
    // A null event or action answers 9 (no failure) and nothing happens.
    virtual uint32_t destroyEvent(AbstractEvent* event) = 0;
    virtual uint32_t destroyAction(IAction* action) = 0;
    virtual ~IEventDestructor() = default;
};

class ITimeCodeSource {
public:
    virtual uint32_t getTime(TimeCode& out) = 0;
    virtual ~ITimeCodeSource() = default;
};

class IEventListObserver {
public:
    virtual uint32_t onEventSet(AbstractEvent* event, int32_t index) = 0;
    virtual uint32_t onEventRemoved(int32_t index) = 0;
    virtual uint32_t onEventChanged(AbstractEvent* event, int32_t index) = 0;
    virtual uint32_t onEventInvoked(AbstractEvent* event, int32_t index, int32_t elapsedMs) = 0;
    virtual uint32_t onCurrentChanged(int32_t index) = 0;
    virtual uint32_t onTimeCodeSettingChanged() = 0;
    virtual uint32_t onReservedNotice() { return 0; }
    virtual ~IEventListObserver() = default;
};

struct NextEventInfo {
    int32_t index = -1;
    int32_t remainingMs = 0;
    uint32_t triggerType = 0;
    uint8_t countdown = 0;
    uint8_t bank = 0;
    uint16_t actionKind = 0;
    uint32_t number = 0;
    int32_t libraryKind = -1;
};

class IEventList {
public:
    virtual uint32_t set(int32_t* outIndex, AbstractEvent* event, int32_t index) = 0;
    virtual uint32_t remove(int32_t index) = 0;
    virtual uint32_t insert(int32_t* outIndex, AbstractEvent* event, int32_t index) = 0;
    virtual uint32_t reserved(uint32_t, uint32_t) { return 0; }
    virtual uint32_t removeAll() = 0;
    virtual uint32_t swap(int32_t a, int32_t b) = 0;
    virtual uint32_t setMode(uint32_t mode) = 0;
    virtual uint32_t getMode() const = 0;
    virtual uint32_t getCapacity() const = 0;
    virtual int32_t getCurrentIndex() const = 0;
    virtual bool hasEvent(int32_t index) const = 0;
    virtual uint32_t getCount() const = 0;
    virtual uint32_t getEventParam(OVariant& value, int32_t index, uint32_t id) = 0;
    virtual uint32_t getNextEventInfo(NextEventInfo& info, const TimeCode& currentTime) = 0;
    virtual uint32_t getNextTimeCodeEventTime(TimeCode& out, bool& wrapped) = 0;
    virtual bool findTimeCode(int32_t* outIndex, const TimeCode& time) = 0;
    virtual uint32_t invoke(int32_t index, void* argument) = 0;
    virtual uint32_t addObserver(IEventListObserver* observer) = 0;
    virtual uint32_t removeObserver(IEventListObserver* observer) = 0;
    virtual bool isNotifying() const = 0;
    virtual uint32_t setNotifying(bool on) = 0;
    virtual uint32_t setCurrentIndex(int32_t index) = 0;
    virtual uint32_t locate(const TimeCode& time, void* argument) = 0;
    virtual uint32_t getCurrentTime(TimeCode& out) const = 0;
    virtual uint32_t setFrameRate(int32_t index) = 0;
    virtual int32_t getFrameRate() const = 0;
    virtual uint32_t setOffsetTime(const TimeCode& time) = 0;
    virtual uint32_t getOffsetTime(TimeCode& out) const = 0;
    virtual uint32_t setStartTime(const TimeCode& time) = 0;
    virtual uint32_t getStartTime(TimeCode& out) const = 0;
    virtual uint32_t advanceTime(const TimeCode* time, void* argument) = 0;
    virtual AbstractEvent* getEvent(int32_t index) const = 0;
    virtual uint32_t setTimeCodeSource(ITimeCodeSource* source) = 0;
    virtual uint32_t clearTimeCodeSource() = 0;
    virtual ~IEventList() = default;
};

} // namespace EventList

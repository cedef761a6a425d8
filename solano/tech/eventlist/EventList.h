// The event list engine: the ordered events of the console's event list and
// when each is invoked, by hand, when the running time code reaches the
// event's time code, or when its interval has passed since the previous
// invocation. Time-code events keep time order among themselves; manual and
// interval events stay where they were put.
//
// The engine has no lock: its owner serialises every call, and observers
// are called inside the operations and must not change the list.
#pragma once

#include <cstdint>
#include <vector>

#include "EventListInterfaces.h"
#include "Events.h"

namespace EventList {

// Codes of the engine.
constexpr uint32_t kErrObserver = 0x80000000;   // observer table full or observer absent
constexpr uint32_t kErrIndex = 0x80000001;      // index out of range or list full
constexpr uint32_t kErrNoEvent = 0x80000004;    // no event at the index
constexpr uint32_t kErrNoSource = 0x80000009;   // no time-code source attached
constexpr uint32_t kErrArgument = 0x8000000A;   // null event or mode above 2
constexpr uint32_t kErrOff = 0x8000000B;        // the list is off (mode 0)
constexpr uint32_t kErrState = 0x8000000E;      // missing next event, clock, or firing bound
constexpr uint32_t kSameTimeReplaced = 0xF;     // low bits of a replacing time-code set

class CEventList : public IEventList {
public:
    CEventList(uint32_t capacity, IEventDestructor* releaser);
    ~CEventList() override;
    CEventList(const CEventList&) = delete;
    CEventList& operator=(const CEventList&) = delete;

    uint32_t set(int32_t* outIndex, AbstractEvent* event, int32_t index) override;
    uint32_t remove(int32_t index) override;
    uint32_t insert(int32_t* outIndex, AbstractEvent* event, int32_t index) override;
    uint32_t removeAll() override;
    uint32_t swap(int32_t a, int32_t b) override;
    uint32_t setMode(uint32_t mode) override;
    uint32_t getMode() const override { return mode_; }
    uint32_t getCapacity() const override { return uint32_t(slots_.size()); }
    int32_t getCurrentIndex() const override { return current_; }
    bool hasEvent(int32_t index) const override;
    uint32_t getCount() const override { return count_; }
    uint32_t getEventParam(OVariant& value, int32_t index, uint32_t id) override;
    uint32_t getNextEventInfo(NextEventInfo& info, const TimeCode& currentTime) override;
    uint32_t getNextTimeCodeEventTime(TimeCode& out, bool& wrapped) override;
    bool findTimeCode(int32_t* outIndex, const TimeCode& time) override;
    uint32_t invoke(int32_t index, void* argument) override;
    uint32_t addObserver(IEventListObserver* observer) override;
    uint32_t removeObserver(IEventListObserver* observer) override;
    bool isNotifying() const override { return notifying_ != 0; }
    uint32_t setNotifying(bool on) override;
    uint32_t setCurrentIndex(int32_t index) override;
    uint32_t locate(const TimeCode& time, void* argument) override;
    uint32_t getCurrentTime(TimeCode& out) const override;
    uint32_t setFrameRate(int32_t index) override;
    int32_t getFrameRate() const override { return frameRate_; }
    uint32_t setOffsetTime(const TimeCode& time) override;
    uint32_t getOffsetTime(TimeCode& out) const override;
    uint32_t setStartTime(const TimeCode& time) override;
    uint32_t getStartTime(TimeCode& out) const override;
    uint32_t advanceTime(const TimeCode* time, void* argument) override;
    AbstractEvent* getEvent(int32_t index) const override;
    uint32_t setTimeCodeSource(ITimeCodeSource* source) override;
    uint32_t clearTimeCodeSource() override;

    // Scheduling state, for the owner's displays and tests.
    int32_t getNextIndex() const { return next_; }
    int32_t getNextTimeCodeIndex() const { return nextTimeCode_; }
    bool isWrapped() const { return wrapped_ != 0; }

private:
    enum class Note { Set, Removed, Changed, Current, Setting };

    bool sourceTime(TimeCode* out) const;
    uint32_t releaseEvent(AbstractEvent* event);
    bool isTimeCodeEvent(AbstractEvent* event) const;
    bool eventTime(AbstractEvent* event, TimeCode* out) const;
    uint32_t putAt(AbstractEvent* event, int32_t index, int32_t* placed);
    uint32_t insertAt(AbstractEvent* event, int32_t index, int32_t* placed);
    int32_t findPosition(const TimeCode& time, bool* same);
    uint32_t place(int32_t* outIndex, AbstractEvent* event, int32_t index, bool insert);
    void recompute(bool rescan, bool manual, bool backward, bool locate, const TimeCode& time);
    int32_t firstTimeCodeAtOrAfter(int32_t from, const TimeCode& time) const;
    uint32_t invokeAt(int32_t index, bool manual, bool runAction, const TimeCode& time, void* argument);
    uint32_t fire(const TimeCode& time, void* argument);
    uint32_t intervalCheck(void* argument);
    uint32_t invokeNext(void* argument);
    uint32_t notify(Note note, AbstractEvent* event, int32_t index);
    uint32_t notifyInvoked(AbstractEvent* event, int32_t index, int32_t elapsed);
    // Takes a new offset or start time; observers hear only of a real change.
    void setSettingTime(TimeCode& held, const TimeCode& time);

    std::vector<AbstractEvent*> slots_;
    uint32_t count_ = 0;
    int32_t current_ = -1;
    IEventDestructor* releaser_;
    uint32_t mode_ = 0;
    IEventListObserver* observers_[5] = {};
    uint8_t notifying_ = 1;
    int32_t frameRate_ = 0;
    TimeCode offset_;
    TimeCode start_;
    TimeCode now_;
    int32_t lastInvocationMs_ = -1;
    bool invokedBefore_ = false;
    int32_t firstTimeCode_ = -1;
    int32_t lastTimeCode_ = -1;
    int32_t nextTimeCode_ = -1;
    int32_t next_ = -1;
    uint8_t wrapped_ = 0;
    int32_t lastInvokedTimeCode_ = -1;
    ITimeCodeSource* source_ = nullptr;
};

} // namespace EventList

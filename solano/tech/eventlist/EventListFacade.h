// The one way every task reaches the console's event list: the facade keeps
// the list and its stored copy in step behind an interface whose operations
// all answer a 32-bit value (a return code, or a flag, count or index).
// Callers hold the exclusive wrapper, which runs each operation under one
// recursive lock shared by all tasks.
#pragma once

#include <cstdint>
#include <mutex>

#include "EventListInterfaces.h"
#include "LibraryRecallDestination.h"

class OVariant;

namespace EventList {

constexpr uint32_t kErrNoList = 0x80000009;        // no event factory, list or stored list
constexpr uint32_t kErrNoPendingEdit = 0x8000000B; // nothing to revert
constexpr uint32_t kErrDisabled = 0x8000000C;      // the facade was disabled
constexpr uint32_t kErrDetached = 0x8000000D;      // the wrapper has no facade or no lock
constexpr uint32_t kErrNotMade = 0x8000000E;       // an event could not be made, or no stored list


class IEventListFacade {
public:
    virtual uint32_t setMode(uint32_t mode) = 0; // 0
    virtual uint32_t getMode() = 0; // 1
    virtual uint32_t setManualEvent(uint32_t index) = 0; // 2
    virtual uint32_t setManualSceneRecallEvent(uint32_t index, uint32_t scene) = 0; // 3
    virtual uint32_t setManualSceneIncrementEvent(uint32_t index) = 0; // 4
    virtual uint32_t setManualSceneDecrementEvent(uint32_t index) = 0; // 5
    virtual uint32_t setManualLibraryRecallEvent(uint32_t index, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) = 0; // 6
    virtual uint32_t insertManualEvent(uint32_t index) = 0; // 7
    virtual uint32_t insertManualSceneRecallEvent(uint32_t index, uint32_t scene) = 0; // 8
    virtual uint32_t insertManualSceneIncrementEvent(uint32_t index) = 0; // 9
    virtual uint32_t insertManualSceneDecrementEvent(uint32_t index) = 0; // 10
    virtual uint32_t insertManualLibraryRecallEvent(uint32_t index, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) = 0; // 11
    virtual uint32_t setTimeCodeEvent(uint32_t index, const TimeCode* time) = 0; // 12
    virtual uint32_t setTimeCodeSceneRecallEvent(uint32_t index, const TimeCode* time, uint32_t scene) = 0; // 13
    virtual uint32_t setTimeCodeSceneIncrementEvent(uint32_t index, const TimeCode* time) = 0; // 14
    virtual uint32_t setTimeCodeSceneDecrementEvent(uint32_t index, const TimeCode* time) = 0; // 15
    virtual uint32_t setTimeCodeLibraryRecallEvent(uint32_t index, const TimeCode* time, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) = 0; // 16
    virtual uint32_t insertTimeCodeEvent(uint32_t index, const TimeCode* time) = 0; // 17
    virtual uint32_t insertTimeCodeSceneRecallEvent(uint32_t index, const TimeCode* time, uint32_t scene) = 0; // 18
    virtual uint32_t insertTimeCodeSceneIncrementEvent(uint32_t index, const TimeCode* time) = 0; // 19
    virtual uint32_t insertTimeCodeSceneDecrementEvent(uint32_t index, const TimeCode* time) = 0; // 20
    virtual uint32_t insertTimeCodeLibraryRecallEvent(uint32_t index, const TimeCode* time, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) = 0; // 21
    virtual uint32_t setIntervalEvent(uint32_t index, uint32_t interval) = 0; // 22
    virtual uint32_t setIntervalSceneRecallEvent(uint32_t index, uint32_t interval, uint32_t scene) = 0; // 23
    virtual uint32_t setIntervalSceneIncrementEvent(uint32_t index, uint32_t interval) = 0; // 24
    virtual uint32_t setIntervalSceneDecrementEvent(uint32_t index, uint32_t interval) = 0; // 25
    virtual uint32_t setIntervalLibraryRecallEvent(uint32_t index, uint32_t interval, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) = 0; // 26
    virtual uint32_t insertIntervalEvent(uint32_t index, uint32_t interval) = 0; // 27
    virtual uint32_t insertIntervalSceneRecallEvent(uint32_t index, uint32_t interval, uint32_t scene) = 0; // 28
    virtual uint32_t insertIntervalSceneIncrementEvent(uint32_t index, uint32_t interval) = 0; // 29
    virtual uint32_t insertIntervalSceneDecrementEvent(uint32_t index, uint32_t interval) = 0; // 30
    virtual uint32_t insertIntervalLibraryRecallEvent(uint32_t index, uint32_t interval, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) = 0; // 31
    virtual uint32_t changeToManualTrigger(uint32_t index) = 0; // 32
    virtual uint32_t changeToTimeCodeTrigger(uint32_t index, const TimeCode* time) = 0; // 33
    virtual uint32_t changeToIntervalTrigger(uint32_t index, uint32_t interval) = 0; // 34
    virtual uint32_t removeEvent(uint32_t index) = 0; // 35
    virtual uint32_t removeAllEvents() = 0; // 36
    virtual uint32_t swapEvents(uint32_t first, uint32_t second) = 0; // 37
    virtual uint32_t isValidIndex(uint32_t index) = 0; // 38
    virtual uint32_t findTimeCodeEvent(int32_t* index, const TimeCode* time) = 0; // 39
    virtual uint32_t getCurrentIndex() = 0; // 40
    virtual uint32_t getCapacity() = 0; // 41
    virtual uint32_t getCount() = 0; // 42
    virtual uint32_t getEventParam(OVariant& value, uint32_t index, uint32_t id) = 0; // 43
    virtual uint32_t getNextEventInfo(NextEventInfo* info) = 0; // 44
    virtual uint32_t invokeEvent(uint32_t index, void* option) = 0; // 45
    virtual uint32_t setPrefetchFocus(uint32_t index) = 0; // 46
    virtual uint32_t locate(const TimeCode* time, void* option) = 0; // 47
    virtual uint32_t setTimeCodeSource(const int32_t* source) = 0; // 48
    virtual uint32_t setOffsetTime(const TimeCode* time) = 0; // 49
    virtual uint32_t setStartTime(const TimeCode* time) = 0; // 50
    virtual uint32_t setFrameRate(int32_t frameRate) = 0; // 51
    virtual uint32_t getCurrentTime(TimeCode* out, uint32_t raw) = 0; // 52
    virtual uint32_t getTimeCodeSource(int32_t* source) = 0; // 53
    virtual uint32_t getOffsetTime(TimeCode* out) = 0; // 54
    virtual uint32_t getStartTime(TimeCode* out) = 0; // 55
    virtual uint32_t getFrameRate(int32_t* frameRate) = 0; // 56
    virtual uint32_t checkReady() = 0; // 57
    virtual uint32_t checkReadyAlt1() = 0; // 58
    virtual uint32_t checkReadyAlt2() = 0; // 59
    virtual uint32_t getSourceValue() = 0; // 60
    virtual uint32_t setAutoCaptureEnabled(uint32_t flag) = 0; // 61
    virtual uint32_t isAutoCaptureEnabled() = 0; // 62
    virtual uint32_t advanceTime(const TimeCode* time, void* option) = 0; // 63
    virtual uint32_t hasPendingEdit() = 0; // 64
    virtual uint32_t revertPendingEdit() = 0; // 65
    virtual uint32_t discardPendingEdit() = 0; // 66
    virtual uint32_t canMoveDown(uint32_t index) = 0; // 67
    virtual uint32_t canMoveUp(uint32_t index) = 0; // 68
    virtual uint32_t hasNext() = 0; // 69
    virtual uint32_t hasPrevious() = 0; // 70
    virtual uint32_t hasEventAt(uint32_t index) = 0; // 71
    virtual uint32_t canAdd(uint32_t unused) = 0; // 72
    virtual uint32_t hasEventAtAlt(uint32_t index) = 0; // 73
    virtual uint32_t addObserver(IEventListObserver* observer) = 0; // 74
    virtual uint32_t removeObserver(IEventListObserver* observer) = 0; // 75
    virtual uint32_t setEnabled(uint32_t flag) = 0; // 76
    virtual uint32_t isEnabled() = 0; // 77
    virtual uint32_t reload(uint32_t flag) = 0; // 78
    virtual uint32_t setCurrentIndex(int32_t index) = 0; // 79
    virtual uint32_t getNextTimeCodeEventTime(TimeCode* out) = 0; // 80
    virtual ~IEventListFacade() = default;
};

class ExclusiveEventListFacade : public IEventListFacade {
public:
    ExclusiveEventListFacade() = default;
    // Detaches under the lock; frees neither the facade nor the lock.
    ~ExclusiveEventListFacade() override;
    ExclusiveEventListFacade(const ExclusiveEventListFacade&) = delete;
    ExclusiveEventListFacade& operator=(const ExclusiveEventListFacade&) = delete;

    // 0x80000000 for a null pointer or when attached already.
    uint32_t attach(IEventListFacade* inner, std::recursive_mutex* lock);

    uint32_t setMode(uint32_t mode) override;
    uint32_t getMode() override;
    uint32_t setManualEvent(uint32_t index) override;
    uint32_t setManualSceneRecallEvent(uint32_t index, uint32_t scene) override;
    uint32_t setManualSceneIncrementEvent(uint32_t index) override;
    uint32_t setManualSceneDecrementEvent(uint32_t index) override;
    uint32_t setManualLibraryRecallEvent(uint32_t index, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) override;
    uint32_t insertManualEvent(uint32_t index) override;
    uint32_t insertManualSceneRecallEvent(uint32_t index, uint32_t scene) override;
    uint32_t insertManualSceneIncrementEvent(uint32_t index) override;
    uint32_t insertManualSceneDecrementEvent(uint32_t index) override;
    uint32_t insertManualLibraryRecallEvent(uint32_t index, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) override;
    uint32_t setTimeCodeEvent(uint32_t index, const TimeCode* time) override;
    uint32_t setTimeCodeSceneRecallEvent(uint32_t index, const TimeCode* time, uint32_t scene) override;
    uint32_t setTimeCodeSceneIncrementEvent(uint32_t index, const TimeCode* time) override;
    uint32_t setTimeCodeSceneDecrementEvent(uint32_t index, const TimeCode* time) override;
    uint32_t setTimeCodeLibraryRecallEvent(uint32_t index, const TimeCode* time, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) override;
    uint32_t insertTimeCodeEvent(uint32_t index, const TimeCode* time) override;
    uint32_t insertTimeCodeSceneRecallEvent(uint32_t index, const TimeCode* time, uint32_t scene) override;
    uint32_t insertTimeCodeSceneIncrementEvent(uint32_t index, const TimeCode* time) override;
    uint32_t insertTimeCodeSceneDecrementEvent(uint32_t index, const TimeCode* time) override;
    uint32_t insertTimeCodeLibraryRecallEvent(uint32_t index, const TimeCode* time, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) override;
    uint32_t setIntervalEvent(uint32_t index, uint32_t interval) override;
    uint32_t setIntervalSceneRecallEvent(uint32_t index, uint32_t interval, uint32_t scene) override;
    uint32_t setIntervalSceneIncrementEvent(uint32_t index, uint32_t interval) override;
    uint32_t setIntervalSceneDecrementEvent(uint32_t index, uint32_t interval) override;
    uint32_t setIntervalLibraryRecallEvent(uint32_t index, uint32_t interval, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) override;
    uint32_t insertIntervalEvent(uint32_t index, uint32_t interval) override;
    uint32_t insertIntervalSceneRecallEvent(uint32_t index, uint32_t interval, uint32_t scene) override;
    uint32_t insertIntervalSceneIncrementEvent(uint32_t index, uint32_t interval) override;
    uint32_t insertIntervalSceneDecrementEvent(uint32_t index, uint32_t interval) override;
    uint32_t insertIntervalLibraryRecallEvent(uint32_t index, uint32_t interval, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) override;
    uint32_t changeToManualTrigger(uint32_t index) override;
    uint32_t changeToTimeCodeTrigger(uint32_t index, const TimeCode* time) override;
    uint32_t changeToIntervalTrigger(uint32_t index, uint32_t interval) override;
    uint32_t removeEvent(uint32_t index) override;
    uint32_t removeAllEvents() override;
    uint32_t swapEvents(uint32_t first, uint32_t second) override;
    uint32_t isValidIndex(uint32_t index) override;
    uint32_t findTimeCodeEvent(int32_t* index, const TimeCode* time) override;
    uint32_t getCurrentIndex() override;
    uint32_t getCapacity() override;
    uint32_t getCount() override;
    uint32_t getEventParam(OVariant& value, uint32_t index, uint32_t id) override;
    uint32_t getNextEventInfo(NextEventInfo* info) override;
    uint32_t invokeEvent(uint32_t index, void* option) override;
    uint32_t setPrefetchFocus(uint32_t index) override;
    uint32_t locate(const TimeCode* time, void* option) override;
    uint32_t setTimeCodeSource(const int32_t* source) override;
    uint32_t setOffsetTime(const TimeCode* time) override;
    uint32_t setStartTime(const TimeCode* time) override;
    uint32_t setFrameRate(int32_t frameRate) override;
    uint32_t getCurrentTime(TimeCode* out, uint32_t raw) override;
    uint32_t getTimeCodeSource(int32_t* source) override;
    uint32_t getOffsetTime(TimeCode* out) override;
    uint32_t getStartTime(TimeCode* out) override;
    uint32_t getFrameRate(int32_t* frameRate) override;
    uint32_t checkReady() override;
    uint32_t checkReadyAlt1() override;
    uint32_t checkReadyAlt2() override;
    uint32_t getSourceValue() override;
    uint32_t setAutoCaptureEnabled(uint32_t flag) override;
    uint32_t isAutoCaptureEnabled() override;
    uint32_t advanceTime(const TimeCode* time, void* option) override;
    uint32_t hasPendingEdit() override;
    uint32_t revertPendingEdit() override;
    uint32_t discardPendingEdit() override;
    uint32_t canMoveDown(uint32_t index) override;
    uint32_t canMoveUp(uint32_t index) override;
    uint32_t hasNext() override;
    uint32_t hasPrevious() override;
    uint32_t hasEventAt(uint32_t index) override;
    uint32_t canAdd(uint32_t unused) override;
    uint32_t hasEventAtAlt(uint32_t index) override;
    uint32_t addObserver(IEventListObserver* observer) override;
    uint32_t removeObserver(IEventListObserver* observer) override;
    uint32_t setEnabled(uint32_t flag) override;
    uint32_t isEnabled() override;
    uint32_t reload(uint32_t flag) override;
    uint32_t setCurrentIndex(int32_t index) override;
    uint32_t getNextTimeCodeEventTime(TimeCode* out) override;

private:
    template <typename Call>
    uint32_t forward(Call call)
    {
        if (inner_ == nullptr || lock_ == nullptr)
            return kErrDetached;
        std::lock_guard<std::recursive_mutex> guard(*lock_);
        return inner_ == nullptr ? kErrDetached : call(*inner_);
    }

    IEventListFacade* inner_ = nullptr;
    std::recursive_mutex* lock_ = nullptr;
};

// The facade while the console has no event list of its own: it reports
// itself disabled, refuses every change with kErrDisabled, and answers the
// queries as a facade without a list does (no events, no time).
class NoListEventListFacade : public IEventListFacade {
public:
    uint32_t setMode(uint32_t mode) override;
    uint32_t getMode() override;
    uint32_t setManualEvent(uint32_t index) override;
    uint32_t setManualSceneRecallEvent(uint32_t index, uint32_t scene) override;
    uint32_t setManualSceneIncrementEvent(uint32_t index) override;
    uint32_t setManualSceneDecrementEvent(uint32_t index) override;
    uint32_t setManualLibraryRecallEvent(uint32_t index, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) override;
    uint32_t insertManualEvent(uint32_t index) override;
    uint32_t insertManualSceneRecallEvent(uint32_t index, uint32_t scene) override;
    uint32_t insertManualSceneIncrementEvent(uint32_t index) override;
    uint32_t insertManualSceneDecrementEvent(uint32_t index) override;
    uint32_t insertManualLibraryRecallEvent(uint32_t index, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) override;
    uint32_t setTimeCodeEvent(uint32_t index, const TimeCode* time) override;
    uint32_t setTimeCodeSceneRecallEvent(uint32_t index, const TimeCode* time, uint32_t scene) override;
    uint32_t setTimeCodeSceneIncrementEvent(uint32_t index, const TimeCode* time) override;
    uint32_t setTimeCodeSceneDecrementEvent(uint32_t index, const TimeCode* time) override;
    uint32_t setTimeCodeLibraryRecallEvent(uint32_t index, const TimeCode* time, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) override;
    uint32_t insertTimeCodeEvent(uint32_t index, const TimeCode* time) override;
    uint32_t insertTimeCodeSceneRecallEvent(uint32_t index, const TimeCode* time, uint32_t scene) override;
    uint32_t insertTimeCodeSceneIncrementEvent(uint32_t index, const TimeCode* time) override;
    uint32_t insertTimeCodeSceneDecrementEvent(uint32_t index, const TimeCode* time) override;
    uint32_t insertTimeCodeLibraryRecallEvent(uint32_t index, const TimeCode* time, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) override;
    uint32_t setIntervalEvent(uint32_t index, uint32_t interval) override;
    uint32_t setIntervalSceneRecallEvent(uint32_t index, uint32_t interval, uint32_t scene) override;
    uint32_t setIntervalSceneIncrementEvent(uint32_t index, uint32_t interval) override;
    uint32_t setIntervalSceneDecrementEvent(uint32_t index, uint32_t interval) override;
    uint32_t setIntervalLibraryRecallEvent(uint32_t index, uint32_t interval, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) override;
    uint32_t insertIntervalEvent(uint32_t index, uint32_t interval) override;
    uint32_t insertIntervalSceneRecallEvent(uint32_t index, uint32_t interval, uint32_t scene) override;
    uint32_t insertIntervalSceneIncrementEvent(uint32_t index, uint32_t interval) override;
    uint32_t insertIntervalSceneDecrementEvent(uint32_t index, uint32_t interval) override;
    uint32_t insertIntervalLibraryRecallEvent(uint32_t index, uint32_t interval, uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination) override;
    uint32_t changeToManualTrigger(uint32_t index) override;
    uint32_t changeToTimeCodeTrigger(uint32_t index, const TimeCode* time) override;
    uint32_t changeToIntervalTrigger(uint32_t index, uint32_t interval) override;
    uint32_t removeEvent(uint32_t index) override;
    uint32_t removeAllEvents() override;
    uint32_t swapEvents(uint32_t first, uint32_t second) override;
    uint32_t isValidIndex(uint32_t index) override;
    uint32_t findTimeCodeEvent(int32_t* index, const TimeCode* time) override;
    uint32_t getCurrentIndex() override;
    uint32_t getCapacity() override;
    uint32_t getCount() override;
    uint32_t getEventParam(OVariant& value, uint32_t index, uint32_t id) override;
    uint32_t getNextEventInfo(NextEventInfo* info) override;
    uint32_t invokeEvent(uint32_t index, void* option) override;
    uint32_t setPrefetchFocus(uint32_t index) override;
    uint32_t locate(const TimeCode* time, void* option) override;
    uint32_t setTimeCodeSource(const int32_t* source) override;
    uint32_t setOffsetTime(const TimeCode* time) override;
    uint32_t setStartTime(const TimeCode* time) override;
    uint32_t setFrameRate(int32_t frameRate) override;
    uint32_t getCurrentTime(TimeCode* out, uint32_t raw) override;
    uint32_t getTimeCodeSource(int32_t* source) override;
    uint32_t getOffsetTime(TimeCode* out) override;
    uint32_t getStartTime(TimeCode* out) override;
    uint32_t getFrameRate(int32_t* frameRate) override;
    uint32_t checkReady() override;
    uint32_t checkReadyAlt1() override;
    uint32_t checkReadyAlt2() override;
    uint32_t getSourceValue() override;
    uint32_t setAutoCaptureEnabled(uint32_t flag) override;
    uint32_t isAutoCaptureEnabled() override;
    uint32_t advanceTime(const TimeCode* time, void* option) override;
    uint32_t hasPendingEdit() override;
    uint32_t revertPendingEdit() override;
    uint32_t discardPendingEdit() override;
    uint32_t canMoveDown(uint32_t index) override;
    uint32_t canMoveUp(uint32_t index) override;
    uint32_t hasNext() override;
    uint32_t hasPrevious() override;
    uint32_t hasEventAt(uint32_t index) override;
    uint32_t canAdd(uint32_t unused) override;
    uint32_t hasEventAtAlt(uint32_t index) override;
    uint32_t addObserver(IEventListObserver* observer) override;
    uint32_t removeObserver(IEventListObserver* observer) override;
    uint32_t reload(uint32_t flag) override;
    uint32_t setCurrentIndex(int32_t index) override;
    uint32_t getNextTimeCodeEventTime(TimeCode* out) override;
    uint32_t setEnabled(uint32_t flag) override;
    uint32_t isEnabled() override { return enabled_ ? 1 : 0; }

private:
    bool enabled_ = false;
};

// What createEventListFacade puts behind the wrapper: the maker answers an
// initialised facade, or null when it cannot make one (creation then fails).
// Without a maker, the facade that reports itself disabled.
using ConsoleFacadeMaker = IEventListFacade* (*)();
void setConsoleFacadeMaker(ConsoleFacadeMaker maker);

// The shared wrapper, made on the first call (null when it cannot be made);
// later calls return the same one until destroyEventListFacade.
ExclusiveEventListFacade* createEventListFacade();
uint32_t destroyEventListFacade();

} // namespace EventList

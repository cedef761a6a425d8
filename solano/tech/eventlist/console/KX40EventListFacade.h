// The console's event list facade: the list, its stored copy in the
// parameter memory and the factory of its events, kept in step. Every edit
// goes to the list first and, once the list took it, to the stored copy; an
// edit the stored copy refuses is undone in both, so that what the console
// shows is what a saved show file carries.
//
// Also here: the builders of the time-code notify message.
#pragma once

#include <cstdint>

#include "EventList.h"
#include "EventListFacade.h"
#include "MMSEventList.h"
#include "RecallActions.h"

namespace MIXERROR {
class IErrorPool;
}

namespace EventList {

class TimeCodePool;

// The pool the time-code accessors read; the console never registers one,
// so by default every accessor fails with 0x80000000.
void setRegisteredTimeCodePool(TimeCodePool* pool);
uint32_t getRegisteredTimeCode(TimeCode& out, int32_t source);
uint32_t setRegisteredTimeCode(const TimeCode& time, int32_t source);
uint32_t getRegisteredTimeCodeValue(uint32_t* out, int32_t source);

class KX40TimeCodeSource : public ITimeCodeSource {
public:
    uint32_t getTime(TimeCode& out) override;
    void setSource(int32_t source) { source_ = source; }
    void setOffset(const TimeCode& offset) { offset_ = offset; }

private:
    int32_t source_ = -1;
    TimeCode offset_;
};

class KX40EventListFacade : public IEventListFacade, public IEventListObserver {
public:
    // Kind, code and origin of the error a scene change too soon after
    // another raises.
    static constexpr uint32_t kQuickSceneChangeError = 302;
    static constexpr uint32_t kQuickSceneChangeMs = 200;
    static constexpr int32_t kEventListTask = 23;
    static constexpr uint32_t kEventListBit = 0x80000;

    KX40EventListFacade(IEventListStorage* storage, MIXERROR::IErrorPool* errors);
    ~KX40EventListFacade() override;
    KX40EventListFacade(const KX40EventListFacade&) = delete;
    KX40EventListFacade& operator=(const KX40EventListFacade&) = delete;

    uint32_t initialize();
    uint32_t reloadFromStorage(uint32_t flag);
    uint32_t writePrefetchCandidates(int32_t from, int32_t focus);

    // For tests and the binding: the engine and the stored list.
    CEventList* list() { return list_; }
    MMSEventList* stored() { return stored_; }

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
    uint32_t checkReadyAlt1() override { return checkReady(); }
    uint32_t checkReadyAlt2() override { return checkReady(); }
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
    uint32_t hasEventAt(uint32_t index) override { return ready() && isValidIndex(index) ? 1 : 0; }
    uint32_t canAdd(uint32_t unused) override;
    uint32_t hasEventAtAlt(uint32_t index) override { return hasEventAt(index); }
    uint32_t addObserver(IEventListObserver* observer) override;
    uint32_t removeObserver(IEventListObserver* observer) override;
    uint32_t setEnabled(uint32_t flag) override;
    uint32_t isEnabled() override { return enabled_ ? 1 : 0; }
    uint32_t reload(uint32_t flag) override;
    uint32_t setCurrentIndex(int32_t index) override;
    uint32_t getNextTimeCodeEventTime(TimeCode* out) override;

    uint32_t onEventSet(AbstractEvent* event, int32_t index) override;
    uint32_t onEventRemoved(int32_t index) override;
    uint32_t onEventChanged(AbstractEvent* event, int32_t index) override;
    uint32_t onEventInvoked(AbstractEvent* event, int32_t index, int32_t elapsedMs) override;
    uint32_t onCurrentChanged(int32_t index) override;
    uint32_t onTimeCodeSettingChanged() override;

    struct Request;

private:
    bool ready() const { return factory_ != nullptr && list_ != nullptr && stored_ != nullptr; }
    uint32_t place(Request& request, bool snapshot = true);
    uint32_t storeFailed(uint32_t code);
    uint32_t readAction(uint32_t index, Request& request);
    uint32_t listChanged();
    void notifyOthers();

    IEventListStorage* storage_;
    MIXERROR::IErrorPool* errors_;
    CEventList* list_ = nullptr;
    KX40EventFactory* factory_ = nullptr;
    MMSEventList* stored_ = nullptr;
    bool enabled_ = true;
    int32_t prefetchFocus_ = 0;
    int32_t source_ = -1;
    uint32_t lastActionType_ = 0;
    KX40TimeCodeSource timeSource_;
};

// The 532-byte message (command 0x1901) that tells the user interface of a
// time-code change; kinds 0 and 1 carry a time code. 0x80000000 for a null
// message. Bytes the record does not use are zero.
constexpr uint32_t kTimeCodeNotifySize = 532;
uint32_t makeTimeCodeNotifyKind0(uint8_t* message, const TimeCode& time);
uint32_t makeTimeCodeNotifyKind1(uint8_t* message, const TimeCode& time);
uint32_t makeTimeCodeNotifyKind3(uint8_t* message);
uint32_t makeTimeCodeNotifyKind4(uint8_t* message);
uint32_t makeTimeCodeNotifyKind5(uint8_t* message);

// Makes createEventListFacade build the console facade over this storage
// (null: the facade that reports itself disabled, while no list exists).
void useConsoleEventList(IEventListStorage* storage, MIXERROR::IErrorPool* errors);

} // namespace EventList

// The console's event list as it is kept in the parameter memory, so that it
// is saved and loaded with the setup data and survives an engine reload.
//
// Events live in 2000 fixed slots of "Setup" / "EventList/Event"; the order
// table "EventList/SortIndex" names the slot at each list position, and the
// first entry above 1999 ends the list. Inserting or removing an event only
// rewrites the order table.
//
// The stored list has no lock of its own: the console facade calls it under
// the event list's lock.
#pragma once

#include <cstdint>
#include <vector>

#include "LibraryRecallDestination.h"
#include "TimeCode.h"

class OVariant;

namespace MMS {
class IField;
}

namespace EventList {

class IEventList;
class KX40EventFactory;
class AbstractEvent;

// Where the stored list finds the two memories it writes: the engine's
// "Setup" memory (broker item "Engine00/Setup") and its "Backup" memory
// ("Engine00/Backup"). The device-control side supplies it.
class IEventListStorage {
public:
    virtual ~IEventListStorage() = default;
    // The memory published under the broker item, or null while none is.
    virtual MMS::IField* acquire(const char* itemPath) = 0;
    // The task the writes are made for.
    virtual uint32_t clientTaskId() = 0;
};

constexpr uint32_t kStoredSlots = 2000;

constexpr uint32_t kErrStoreMissing = 0x80000000;   // missing facade or text
constexpr uint32_t kErrStoreFull = 0x80000001;      // no free slot, or order table full
constexpr uint32_t kErrStorePosition = 0x80000004;  // position not in the list
constexpr uint32_t kErrStoreBuffers = 0x80000009;   // snapshot buffers missing
constexpr uint32_t kErrStoreFacade = 0x8000000E;    // no broker or facade; reorder not undone

// One event as it is written to or read from a slot.
struct StoredEventData {
    uint32_t trigger = 0;  // 0 free, 1 manual, 2 time code, 3 interval
    uint32_t action = 0;   // 0 none, 1 scene, 2 next, 3 previous, 4 library
    TimeCode timeCode;
    uint32_t intervalMs = 100;
    uint32_t scene = 100;
    int32_t libraryKind = -1;
    uint32_t number = 0;
    uint8_t bank = 0;  // 1 preset
    KX40LibraryRecallDestination destination;
};

class MMSEventList {
public:
    MMSEventList(IEventListStorage* storage, KX40EventFactory* factory);
    ~MMSEventList() = default;
    MMSEventList(const MMSEventList&) = delete;
    MMSEventList& operator=(const MMSEventList&) = delete;

    uint32_t initialize();
    uint32_t acquireFacades();

    // The snapshot a facade edit can be undone to.
    uint32_t beginEdit();
    uint32_t restoreSnapshot();
    uint32_t discardSnapshot();
    bool isEditPending() const { return pending_; }

    uint32_t setLastInvokedEvent(int32_t index);
    int32_t getLastInvokedEvent();
    uint32_t setMode(uint32_t mode);
    uint32_t getMode();
    uint32_t setTimeCodeSource(int32_t source);
    uint32_t getTimeCodeSource(int32_t* source);
    uint32_t setFrameRate(int32_t index);
    uint32_t setStartTime(const TimeCode& time);
    uint32_t getStartTime(TimeCode& time);
    uint32_t setOffsetTime(const TimeCode& time);
    uint32_t getOffsetTime(TimeCode& time);
    uint32_t setAutoCapture(bool on);
    bool isAutoCapture();

    // The number of leading order positions that name a slot; 0 when the
    // order table cannot be read.
    uint32_t count();
    // The slot at a position; above 1999 for none.
    uint32_t slotAt(uint32_t position);

    // Store replaces the event at the position (at or past the end, and -2,
    // append); insert moves the following events down.
    uint32_t store(int32_t position, const StoredEventData& event);
    uint32_t insert(int32_t position, const StoredEventData& event);
    uint32_t removeAt(uint32_t position);
    uint32_t removeAll();
    uint32_t swapPositions(uint32_t a, uint32_t b);

    uint32_t readSlot(uint32_t slot, StoredEventData* event);
    // The event of a position, built by the factory; null when none.
    AbstractEvent* createEvent(uint32_t position);
    // Empties the engine and fills it from storage, with mode and current index.
    uint32_t load(IEventList* engine);

    // Forget the slot search's last hand-out (all stored lists share it).
    static void resetFreeSlotHint();

private:
    uint32_t writeSlot(uint32_t slot, const StoredEventData& event);
    uint32_t writeFree(uint32_t slot);
    int32_t findFreeSlot();
    uint32_t setOrder(uint32_t position, uint32_t slot);
    uint32_t writeStored(const char* path, uint32_t slot, const OVariant& value);
    uint32_t setValue(const char* path, uint32_t slot, uint32_t value);
    uint32_t setSigned(const char* path, uint32_t slot, int32_t value);
    uint32_t setText(const char* path, uint32_t slot, const char* text);
    uint32_t readStored(const char* path, uint32_t slot, OVariant* v);
    uint32_t getValue(const char* path, uint32_t slot, uint32_t* value);
    uint32_t getText(const char* path, uint32_t slot, char* text, uint32_t size);
    uint32_t writeTime(const char* base, const TimeCode& time, bool withSign);
    uint32_t readTime(const char* base, TimeCode& time, bool withSign);

    IEventListStorage* storage_;
    KX40EventFactory* factory_;
    MMS::IField* setup_ = nullptr;
    MMS::IField* backup_ = nullptr;
    bool pending_ = false;
    std::vector<uint8_t> snapshot_;
    uint32_t snapshotSize_ = 0;
};

} // namespace EventList

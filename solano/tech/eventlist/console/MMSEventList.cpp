#include "MMSEventList.h"

#include <cstring>

#include "EventList.h"
#include "Field.h"
#include "LibraryKind.h"
#include "RecallActions.h"
#include "krnl_services.h"
#include "olib_OVariant.h"

namespace EventList {

namespace {

constexpr const char* kSetupItem = "Engine00/Setup";
constexpr const char* kBackupItem = "Engine00/Backup";
constexpr const char* kSetupRoot = "Setup";
constexpr const char* kBackupRoot = "Backup";
constexpr const char* kCollection = "EventList";

constexpr const char* kType = "EventList/Event/Trigger/Type";
constexpr const char* kAction = "EventList/Event/Trigger/Action";
constexpr const char* kRate = "EventList/Event/Trigger/TimeCode/FrameRate";
constexpr const char* kHour = "EventList/Event/Trigger/TimeCode/Hour";
constexpr const char* kMinute = "EventList/Event/Trigger/TimeCode/Minute";
constexpr const char* kSecond = "EventList/Event/Trigger/TimeCode/Second";
constexpr const char* kFrame = "EventList/Event/Trigger/TimeCode/Frame";
constexpr const char* kInterval = "EventList/Event/Trigger/Interval/Time";
constexpr const char* kScene = "EventList/Event/SceneRecall/Number";
constexpr const char* kKind = "EventList/Event/LibraryRecall/Kind";
constexpr const char* kBank = "EventList/Event/LibraryRecall/Bank";
constexpr const char* kNumber = "EventList/Event/LibraryRecall/Number";
constexpr const char* kPosId = "EventList/Event/LibraryRecall/PosID";
constexpr const char* kDynNo = "EventList/Event/LibraryRecall/DynNo";
constexpr const char* kOrder = "EventList/SortIndex";
constexpr const char* kLastInvoked = "EventList/LastInvokedEvent";
constexpr const char* kEnable = "EventList/Enable";
constexpr const char* kSource = "EventList/TimeCodeSetting/Source";
constexpr const char* kSettingRate = "EventList/TimeCodeSetting/FrameRate";
constexpr const char* kStart = "EventList/TimeCodeSetting/StartTime";
constexpr const char* kOffset = "EventList/TimeCodeSetting/OffsetTime";
constexpr const char* kAutoCapture = "EventList/AutoCapture/Enable";

constexpr const char* kSourceNames[4] = {"Internal", "TimeCodeIn", "MIDICs", "MIDIEn"};

// The slot search's last hand-out, shared by every stored list as the
// console shares it.
int32_t freeSlotHint = -1;

uint32_t pathLength(const char* path) { return uint32_t(std::strlen(path) + 1); }

// One index per path level; the second level (the event slot, or the
// element of the order table) carries the slot.
uint32_t indicesOf(const char* path, uint32_t slot, uint32_t* indices)
{
    uint32_t levels = 1;
    for (const char* p = path; *p; ++p)
        levels += *p == '/' ? 1 : 0;
    for (uint32_t i = 0; i < levels; ++i)
        indices[i] = 0;
    if (levels > 1)
        indices[1] = slot;
    return levels;
}

int32_t eventListKindOf(int32_t libraryKind)
{
    for (int32_t k = 0; k < KX40EventListLibraryRecallUtility::kEventListKinds; ++k)
        if (KX40EventListLibraryRecallUtility::eventListKindToLibraryKind(k) == libraryKind)
            return k;
    return -1;
}

void kindFolder(int32_t eventListKind, char* text, uint32_t size)
{
    text[0] = 0;
    const int32_t kind = KX40EventListLibraryRecallUtility::eventListKindToLibraryKind(eventListKind);
    if (kind < 0)
        return;
    if (const MMSFUNC::LibraryKindInfo* info = MMSFUNC::getLibraryKindInfo(uint32_t(kind)))
        std::snprintf(text, size, "%s", info->folder);
}

bool failed(uint32_t code) { return (code & 0x80000000u) != 0; }

// A write's notes (value unchanged, clipped) are no concern of the callers.
uint32_t settled(uint32_t code) { return failed(code) ? code : 0; }

} // namespace

MMSEventList::MMSEventList(IEventListStorage* storage, KX40EventFactory* factory)
    : storage_(storage), factory_(factory)
{
}

void MMSEventList::resetFreeSlotHint() { freeSlotHint = -1; }

uint32_t MMSEventList::initialize()
{
    acquireFacades();
    if (setup_ != nullptr && snapshot_.empty()) {
        uint32_t size = 0;
        const uint32_t got = setup_->getExportDataSize(&size, kSetupRoot, kCollection, pathLength(kCollection), false);
        if (!failed(got) && size != 0) {
            snapshot_.assign(size, 0);
            snapshotSize_ = size;
        }
    }
    return 0;
}

uint32_t MMSEventList::acquireFacades()
{
    if (storage_ == nullptr)
        return kErrStoreFacade;
    if (setup_ == nullptr)
        setup_ = storage_->acquire(kSetupItem);
    if (backup_ == nullptr)
        backup_ = storage_->acquire(kBackupItem);
    return setup_ != nullptr && backup_ != nullptr ? 0 : kErrStoreFacade;
}

uint32_t MMSEventList::beginEdit()
{
    if (snapshot_.empty())
        return kErrStoreBuffers;
    if (setup_ == nullptr)
        return kErrStoreFacade;
    uint32_t written = 0;
    const uint32_t whole[1] = {0};
    const uint32_t result = setup_->exportData(snapshot_.data(), snapshotSize_, &written, kSetupRoot, kCollection,
                                               pathLength(kCollection), whole, 1, false, 2, false, false,
                                               storage_->clientTaskId(), nullptr, 0);
    if (!failed(result))
        pending_ = true;
    return result;
}

// The last invoked event and the mode are the engine's running state, not
// part of the edit: they keep the values they have now.
uint32_t MMSEventList::restoreSnapshot()
{
    if (snapshot_.empty())
        return kErrStoreBuffers;
    if (setup_ == nullptr)
        return kErrStoreFacade;
    const int32_t lastInvoked = getLastInvokedEvent();
    const uint32_t mode = getMode();
    const uint32_t whole[1] = {0};
    const uint32_t result = setup_->importData(snapshot_.data(), snapshotSize_, nullptr, 0, kSetupRoot, kCollection,
                                               pathLength(kCollection), whole, 1, true, 0,
                                               storage_->clientTaskId(), 0, nullptr);
    if (failed(result))
        return result;
    setLastInvokedEvent(lastInvoked);
    setMode(mode);
    pending_ = false;
    return result;
}

uint32_t MMSEventList::discardSnapshot()
{
    if (snapshot_.empty())
        return kErrStoreBuffers;
    std::fill(snapshot_.begin(), snapshot_.end(), 0);
    pending_ = false;
    return 0;
}

// --- single values ---------------------------------------------------------

uint32_t MMSEventList::writeStored(const char* path, uint32_t slot, const OVariant& value)
{
    if (setup_ == nullptr)
        return kErrStoreFacade;
    uint32_t indices[8];
    const uint32_t levels = indicesOf(path, slot, indices);
    return settled(setup_->setPrm(value, kSetupRoot, path, pathLength(path), indices, levels, true, 0,
                                  storage_->clientTaskId(), 0, nullptr));
}

uint32_t MMSEventList::setValue(const char* path, uint32_t slot, uint32_t value)
{
    return writeStored(path, slot, OVariant(value));
}

uint32_t MMSEventList::setSigned(const char* path, uint32_t slot, int32_t value)
{
    return writeStored(path, slot, OVariant(int(value)));
}

uint32_t MMSEventList::setText(const char* path, uint32_t slot, const char* text)
{
    return writeStored(path, slot, OVariant(text, OVariant::MAX_STRING));
}

uint32_t MMSEventList::readStored(const char* path, uint32_t slot, OVariant* v)
{
    if (setup_ == nullptr)
        return kErrStoreFacade;
    uint32_t indices[8];
    const uint32_t levels = indicesOf(path, slot, indices);
    return setup_->getPrm(v, nullptr, kSetupRoot, path, pathLength(path), indices, levels, false,
                          storage_->clientTaskId());
}

uint32_t MMSEventList::getValue(const char* path, uint32_t slot, uint32_t* value)
{
    OVariant v;
    const uint32_t result = readStored(path, slot, &v);
    if (failed(result))
        return result;
    uint8_t ok = 0;
    *value = v.getInteger(&ok);
    return ok ? result : kErrStoreMissing;
}

uint32_t MMSEventList::getText(const char* path, uint32_t slot, char* text, uint32_t size)
{
    text[0] = 0;
    OVariant v;
    const uint32_t result = readStored(path, slot, &v);
    if (failed(result))
        return result;
    uint8_t ok = 0;
    const char* stored = v.getString(&ok);
    if (!ok || stored == nullptr)
        return kErrStoreMissing;
    std::snprintf(text, size, "%s", stored);
    return result;
}

// --- settings ----------------------------------------------------------------

uint32_t MMSEventList::setLastInvokedEvent(int32_t index)
{
    acquireFacades();
    return setSigned(kLastInvoked, 0, index);
}

int32_t MMSEventList::getLastInvokedEvent()
{
    acquireFacades();
    uint32_t value = 0;
    return failed(getValue(kLastInvoked, 0, &value)) ? -1 : int32_t(value);
}

uint32_t MMSEventList::setMode(uint32_t mode)
{
    acquireFacades();
    return setValue(kEnable, 0, mode);
}

uint32_t MMSEventList::getMode()
{
    acquireFacades();
    uint32_t value = 0;
    return failed(getValue(kEnable, 0, &value)) ? 0 : value;
}

uint32_t MMSEventList::setTimeCodeSource(int32_t source)
{
    acquireFacades();
    return setText(kSource, 0, source >= 0 && source < 4 ? kSourceNames[source] : "Off");
}

uint32_t MMSEventList::getTimeCodeSource(int32_t* source)
{
    acquireFacades();
    char text[32];
    const uint32_t result = getText(kSource, 0, text, sizeof text);
    if (failed(result))
        return result == kErrStoreMissing ? kErrStoreFacade : result;
    // A stored text that begins one of the names selects it; where it begins
    // several, the last one wins, as the console reads it.
    *source = -1;
    const size_t length = std::strlen(text) > 16 ? 16 : std::strlen(text);
    for (int32_t i = 0; i < 4 && length != 0; ++i)
        if (std::strncmp(kSourceNames[i], text, length) == 0)
            *source = i;
    return result;
}

uint32_t MMSEventList::setFrameRate(int32_t index)
{
    acquireFacades();
    char name[16];
    TimeCode::frameRateName(name, sizeof name, index);
    return setText(kSettingRate, 0, name);
}

uint32_t MMSEventList::writeTime(const char* base, const TimeCode& time, bool withSign)
{
    char path[96];
    uint32_t result = 0;
    const std::pair<const char*, uint32_t> fields[] = {
        {"Hour", time.getHour()}, {"Minute", time.getMinute()}, {"Second", time.getSecond()},
        {"Frame", time.getFrame()}, {"IsPositive", time.isPositive() ? 1u : 0u}};
    for (size_t i = 0; i < (withSign ? 5u : 4u); ++i) {
        std::snprintf(path, sizeof path, "%s/%s", base, fields[i].first);
        result |= setValue(path, 0, fields[i].second);
    }
    return result;
}

uint32_t MMSEventList::readTime(const char* base, TimeCode& time, bool withSign)
{
    char path[96];
    uint32_t result = 0;
    uint32_t v = 0;
    std::snprintf(path, sizeof path, "%s/Hour", base);
    uint32_t r = getValue(path, 0, &v);
    if (!failed(r))
        time.setHour(v);
    result |= r;
    std::snprintf(path, sizeof path, "%s/Minute", base);
    r = getValue(path, 0, &v);
    if (!failed(r))
        time.setMinute(v);
    result |= r;
    std::snprintf(path, sizeof path, "%s/Second", base);
    r = getValue(path, 0, &v);
    if (!failed(r))
        time.setSecond(v);
    result |= r;
    std::snprintf(path, sizeof path, "%s/Frame", base);
    r = getValue(path, 0, &v);
    if (!failed(r))
        time.setFrame(v, true);
    result |= r;
    if (withSign) {
        std::snprintf(path, sizeof path, "%s/IsPositive", base);
        r = getValue(path, 0, &v);
        if (!failed(r))
            time.setPositive(v != 0);
        result |= r;
    } else {
        time.setPositive(true);
    }
    return result;
}

uint32_t MMSEventList::setStartTime(const TimeCode& time)
{
    acquireFacades();
    return writeTime(kStart, time, false);
}

uint32_t MMSEventList::getStartTime(TimeCode& time)
{
    acquireFacades();
    return readTime(kStart, time, false);
}

uint32_t MMSEventList::setOffsetTime(const TimeCode& time)
{
    acquireFacades();
    return writeTime(kOffset, time, true);
}

uint32_t MMSEventList::getOffsetTime(TimeCode& time)
{
    acquireFacades();
    return readTime(kOffset, time, true);
}

uint32_t MMSEventList::setAutoCapture(bool on)
{
    acquireFacades();
    if (backup_ == nullptr)
        return kErrStoreMissing;
    uint32_t indices[8];
    const uint32_t levels = indicesOf(kAutoCapture, 0, indices);
    return settled(backup_->setPrm(OVariant(int(on ? 1 : 0)), kBackupRoot, kAutoCapture, pathLength(kAutoCapture),
                                   indices, levels, true, 0, storage_->clientTaskId(), 0, nullptr));
}

bool MMSEventList::isAutoCapture()
{
    acquireFacades();
    if (backup_ == nullptr)
        return false;
    uint32_t indices[8];
    const uint32_t levels = indicesOf(kAutoCapture, 0, indices);
    OVariant v;
    if (failed(backup_->getPrm(&v, nullptr, kBackupRoot, kAutoCapture, pathLength(kAutoCapture), indices, levels,
                               false, storage_->clientTaskId())))
        return false;
    return v.getInteger() == 1;
}

// --- the order table ---------------------------------------------------------

uint32_t MMSEventList::slotAt(uint32_t position)
{
    uint32_t slot = 0xFFFFFFFF;
    if (position >= kStoredSlots || failed(getValue(kOrder, position, &slot)))
        return 0xFFFFFFFF;
    return slot;
}

uint32_t MMSEventList::count()
{
    acquireFacades();
    uint32_t n = 0;
    while (n < kStoredSlots && slotAt(n) < kStoredSlots)
        ++n;
    return n;
}

uint32_t MMSEventList::setOrder(uint32_t position, uint32_t slot)
{
    return setValue(kOrder, position, slot);
}

int32_t MMSEventList::findFreeSlot()
{
    auto isFree = [this](uint32_t slot) {
        uint32_t type = 0;
        return failed(getValue(kType, slot, &type)) || type == 0;
    };
    for (int32_t s = freeSlotHint + 1; s < int32_t(kStoredSlots); ++s)
        if (isFree(uint32_t(s)))
            return freeSlotHint = s;
    for (int32_t s = 0; s <= freeSlotHint && s < int32_t(kStoredSlots); ++s)
        if (isFree(uint32_t(s)))
            return freeSlotHint = s;
    freeSlotHint = 0;
    return -1;
}

// --- events ------------------------------------------------------------------

uint32_t MMSEventList::writeSlot(uint32_t slot, const StoredEventData& event)
{
    char rate[16];
    TimeCode::frameRateName(rate, sizeof rate, event.timeCode.getFrameRate());
    char folder[32];
    kindFolder(event.libraryKind, folder, sizeof folder);
    // Manual events are stored with an interval below one step.
    const uint32_t interval = event.trigger == kTriggerManual ? 0 : event.intervalMs / 100;
    const bool consoleDestination = event.destination.getTypeName()[0] != 0;
    uint8_t position = 0;
    event.destination.getPosition(&position);

    uint32_t result = setValue(kType, slot, event.trigger);
    result |= setValue(kAction, slot, event.action);
    result |= setText(kRate, slot, rate);
    result |= setValue(kHour, slot, event.timeCode.getHour());
    result |= setValue(kMinute, slot, event.timeCode.getMinute());
    result |= setValue(kSecond, slot, event.timeCode.getSecond());
    result |= setValue(kFrame, slot, event.timeCode.getFrame());
    result |= setValue(kInterval, slot, interval);
    result |= setValue(kScene, slot, event.scene);
    result |= setText(kKind, slot, folder);
    result |= setText(kBank, slot, event.bank ? "PRESET" : "USER");
    result |= setValue(kNumber, slot, event.number);
    result |= setValue(kPosId, slot, consoleDestination ? event.destination.getDestinationId() : 0);
    result |= setValue(kDynNo, slot, consoleDestination ? position : 0);
    return result;
}

uint32_t MMSEventList::writeFree(uint32_t slot)
{
    return writeSlot(slot, StoredEventData{});
}

uint32_t MMSEventList::store(int32_t position, const StoredEventData& event)
{
    if (acquireFacades() != 0 && setup_ == nullptr)
        return kErrStoreFacade;
    const uint32_t n = count();
    const uint32_t target = position != -2 && uint32_t(position) <= n ? uint32_t(position) : n;
    if (target >= kStoredSlots)
        return kErrStoreFull;
    uint32_t slot = slotAt(target);
    const bool fresh = slot >= kStoredSlots;
    if (fresh) {
        const int32_t free = findFreeSlot();
        if (free < 0)
            return kErrStoreFull;
        slot = uint32_t(free);
    }
    dbgPrint("[EventList] : start editting.\n");
    uint32_t result = writeSlot(slot, event);
    if (fresh && !failed(result)) {
        result = setOrder(target, slot);
        // An event the order table does not name would hold its slot for good.
        if (failed(result))
            writeFree(slot);
    }
    dbgPrint("[EventList] : end editting.\n");
    return result;
}

uint32_t MMSEventList::insert(int32_t position, const StoredEventData& event)
{
    if (acquireFacades() != 0 && setup_ == nullptr)
        return kErrStoreFacade;
    if (uint32_t(position) >= kStoredSlots || slotAt(uint32_t(position)) >= kStoredSlots)
        return store(position, event);
    const uint32_t n = count();
    if (n >= kStoredSlots)
        return kErrStoreFull;
    const int32_t free = findFreeSlot();
    if (free < 0)
        return kErrStoreFull;
    const uint32_t slot = uint32_t(free);
    const uint32_t result = writeSlot(slot, event);
    if (failed(result)) {
        writeFree(slot);
        return result;
    }
    // A reorder that fails half-way is undone, and the new event's slot
    // freed, so that the list is what it was and the caller hears of it.
    uint32_t moved = n;
    uint32_t reorder = 0;
    for (; moved > uint32_t(position); --moved) {
        reorder = setOrder(moved, slotAt(moved - 1));
        if (failed(reorder))
            break;
    }
    if (!failed(reorder))
        reorder = setOrder(uint32_t(position), slot);
    if (failed(reorder)) {
        for (uint32_t p = moved + 1; p <= n; ++p)
            setOrder(p - 1, slotAt(p));
        if (moved == uint32_t(position))
            setOrder(n, 0xFFFFFFFF);
        writeFree(slot);
        return kErrStoreFacade;
    }
    return result;
}

uint32_t MMSEventList::removeAt(uint32_t position)
{
    if (acquireFacades() != 0 && setup_ == nullptr)
        return kErrStoreFacade;
    const uint32_t slot = slotAt(position);
    if (slot >= kStoredSlots)
        return kErrStorePosition;
    const uint32_t n = count();
    uint32_t result = 0;
    for (uint32_t p = position; p < n; ++p)
        result |= setOrder(p, p + 1 < kStoredSlots ? slotAt(p + 1) : 0xFFFFFFFF);
    result |= writeFree(slot);
    return result;
}

uint32_t MMSEventList::removeAll()
{
    if (acquireFacades() != 0 && setup_ == nullptr)
        return kErrStoreFacade;
    const uint32_t n = count();
    for (uint32_t p = 0; p < n; ++p) {
        const uint32_t slot = slotAt(p);
        if (slot >= kStoredSlots)
            continue;
        uint32_t result = setOrder(p, 0xFFFFFFFF);
        if (!failed(result))
            result = writeFree(slot);
        if (failed(result))
            return result;
    }
    return 0;
}

uint32_t MMSEventList::swapPositions(uint32_t a, uint32_t b)
{
    if (acquireFacades() != 0 && setup_ == nullptr)
        return kErrStoreFacade;
    const uint32_t slotA = slotAt(a);
    const uint32_t slotB = slotAt(b);
    if (slotA >= kStoredSlots && slotB >= kStoredSlots)
        return kErrStorePosition;
    const uint32_t first = setOrder(a, slotB);
    const uint32_t second = setOrder(b, slotA);
    if (failed(first) || failed(second)) {
        if (failed(setOrder(a, slotA) | setOrder(b, slotB)))
            return kErrStoreFacade;
        return failed(first) ? first : second;
    }
    return 0;
}

uint32_t MMSEventList::readSlot(uint32_t slot, StoredEventData* event)
{
    uint32_t v = 0;
    uint32_t result = getValue(kType, slot, &v);
    event->trigger = v;
    result |= getValue(kAction, slot, &v);
    event->action = v;
    char text[40];
    result |= getText(kRate, slot, text, sizeof text);
    int32_t rate = TimeCode::frameRateIndex(text);
    TimeCode time;
    time.setFrameRate(rate, false);
    if (!failed(getValue(kHour, slot, &v)))
        time.setHour(v);
    if (!failed(getValue(kMinute, slot, &v)))
        time.setMinute(v);
    if (!failed(getValue(kSecond, slot, &v)))
        time.setSecond(v);
    if (!failed(getValue(kFrame, slot, &v)))
        time.setFrame(v, true);
    event->timeCode = time;
    result |= getValue(kInterval, slot, &v);
    event->intervalMs = v * 100;
    result |= getValue(kScene, slot, &v);
    event->scene = v;
    result |= getText(kKind, slot, text, sizeof text);
    event->libraryKind = text[0] ? eventListKindOf(MMSFUNC::findLibraryKindByFolder(text)) : -1;
    result |= getValue(kNumber, slot, &v);
    event->number = v;
    const uint32_t bank = getText(kBank, slot, text, sizeof text);
    if (failed(bank))
        return kErrStoreMissing;
    event->bank = std::strcmp(text, "USER") == 0 ? 0 : 1;
    if (!failed(result)) {
        uint32_t id = 0;
        uint32_t position = 0;
        if (!failed(getValue(kPosId, slot, &id)) && id != 0)
            event->destination.setDestinationId(id);
        if (!failed(getValue(kDynNo, slot, &position)) && id != 0)
            event->destination.setPosition(uint8_t(position));
    }
    return result;
}

AbstractEvent* MMSEventList::createEvent(uint32_t position)
{
    if (factory_ == nullptr)
        return nullptr;
    const uint32_t slot = slotAt(position);
    if (slot >= kStoredSlots)
        return nullptr;
    StoredEventData e;
    readSlot(slot, &e);
    KX40EventFactory& f = *factory_;
    const uint32_t trigger = e.trigger > 3 ? kTriggerManual : e.trigger;
    if (trigger == 0 || e.action > kActionLibraryRecall)
        return nullptr;
    if (e.trigger > 3)
        return f.createManualEvent();
    const TimeCode& t = e.timeCode;
    const uint32_t ms = e.intervalMs;
    switch (e.action) {
    case kActionNone:
        return trigger == kTriggerManual ? f.createManualEvent()
               : trigger == kTriggerTimeCode ? f.createTimeCodeEvent(t)
                                             : f.createIntervalEvent(ms);
    case kActionSceneRecall:
        return trigger == kTriggerManual ? f.createManualSceneRecallEvent(e.scene)
               : trigger == kTriggerTimeCode ? f.createTimeCodeSceneRecallEvent(t, e.scene)
                                             : f.createIntervalSceneRecallEvent(ms, e.scene);
    case kActionNextScene:
        return trigger == kTriggerManual ? f.createManualSceneIncrementEvent()
               : trigger == kTriggerTimeCode ? f.createTimeCodeSceneIncrementEvent(t)
                                             : f.createIntervalSceneIncrementEvent(ms);
    case kActionPreviousScene:
        return trigger == kTriggerManual ? f.createManualSceneDecrementEvent()
               : trigger == kTriggerTimeCode ? f.createTimeCodeSceneDecrementEvent(t)
                                             : f.createIntervalSceneDecrementEvent(ms);
    default: {
        const uint32_t kind = uint32_t(e.libraryKind);
        return trigger == kTriggerManual
                   ? f.createManualLibraryRecallEvent(kind, e.bank, e.number, &e.destination)
               : trigger == kTriggerTimeCode
                   ? f.createTimeCodeLibraryRecallEvent(t, kind, e.bank, e.number, &e.destination)
                   : f.createIntervalLibraryRecallEvent(ms, kind, e.bank, e.number, &e.destination);
    }
    }
}

uint32_t MMSEventList::load(IEventList* engine)
{
    if (engine == nullptr)
        return kErrStoreMissing;
    const uint32_t acquired = acquireFacades();
    if (setup_ == nullptr)
        return acquired;
    const bool notifying = engine->isNotifying();
    engine->setNotifying(false);
    uint32_t result = engine->removeAll();
    if (failed(result)) {
        engine->setNotifying(notifying);
        return result;
    }
    const uint32_t n = count();
    bool lastPlaced = true;
    for (uint32_t p = 0; p < n; ++p) {
        AbstractEvent* event = createEvent(p);
        lastPlaced = false;
        if (event == nullptr) {
            result = kErrStoreBuffers;
            continue;
        }
        int32_t placed = -1;
        const uint32_t set = engine->set(&placed, event, int32_t(p));
        if (failed(set)) {
            factory_->destroyEvent(event);
            result = set;
            continue;
        }
        lastPlaced = true;
    }
    if (lastPlaced) {
        result |= engine->setMode(getMode());
        const int32_t last = getLastInvokedEvent();
        result |= engine->setCurrentIndex(last);
    }
    engine->setNotifying(notifying);
    return result;
}

} // namespace EventList

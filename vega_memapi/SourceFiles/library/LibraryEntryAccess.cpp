#include "LibraryBase.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "LibraryEntryLayout.h"
#include "RecordChecksum.h"

namespace vega {

using detail::kAttributeOffset;
using detail::kTitleOffset;
using detail::kVariantOffset;

// ---------------------------------------------------------------- clear, title, protect

MemStatus CLibraryBase::ClearEntry(uint32_t entry, uint32_t planes, uint32_t operation)
{
    MemLockGuard lock(GetMemory() ? GetMemory()->GetLock() : nullptr);
    if (MemStatus s = CheckClear(entry, operation); s != kMemOk) return s;
    uint32_t type = 0;
    GetEntryRecordTypeNoLock(entry, &type);
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    if (clearUndo_) {
        ScopedFlag bulk(Context(), &CElement::GetBulkWriteFlag, &CElement::SetBulkWriteFlag, true);
        const uint32_t all = GetMemory()->Revision().allPlanes;
        std::memcpy(clearUndo_->buffers[0], record, entrySize_);
        SetStatus(kStatusClearUndoEntry, int32_t(entry), all);
        SetStatus(kStatusUndoBits, Status(kStatusUndoBits) | kUndoClear, all);
        Post(kEventUndo, entry, 0, kUndoClear, planes);
    }
    const MemStatus s = ZeroEntry(MapEntry(entry));
    SetHasData(entry, false);
    Post(kEventEntryCleared, entry, type, 0, planes);
    return s;
}

MemStatus CLibraryBase::SetTitle(uint32_t entry, const char* title16, uint32_t planes, uint32_t operation)
{
    MemLockGuard lock(GetMemory() ? GetMemory()->GetLock() : nullptr);
    if (!libraryReady_ || !title16) return kMemNotSupported;
    if (Refused(operation, settings_.storeCodes)) return kLibRefused;
    if (entry == kEntryCurrent) {
        SetCurrentTitle(title16, planes, 0);
        return kMemOk;
    }
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (IsPresetEntry(entry) || IsReadOnlyEntry(entry)) return kMemReadOnly;
    if (MapEntry(entry) <= LastPreset() || !HasDataAt(entry)) return kMemNotSupported;
    if (IsProtected(entry)) return kMemProtected;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    std::memcpy(record + kTitleOffset, title16, kTitleBytes);
    UpdateEntryChecksum(entry);
    Post(kEventTitleSet, entry, 0, 0, planes);
    return kMemOk;
}

MemStatus CLibraryBase::GetTitle(uint32_t entry, char* out17)
{
    if (!libraryReady_ || !out17) return kMemNotSupported;
    if (entry == kEntryCurrent) {
        out17[kTitleBytes] = 0;
        return GetCurrentTitle(out17);
    }
    if (entry > GetLastEntry()) return kMemOutOfRange;
    uint8_t* record = nullptr;
    if (!HasDataAt(entry) || GetEntryPointer(entry, &record) != kMemOk)
        std::memset(out17, ' ', kTitleBytes);
    else
        std::memcpy(out17, record + kTitleOffset, kTitleBytes);
    out17[kTitleBytes] = 0;
    return kMemOk;
}

MemStatus CLibraryBase::SetProtect(uint32_t entry, bool on, uint32_t planes, uint32_t operation)
{
    MemLockGuard lock(GetMemory() ? GetMemory()->GetLock() : nullptr);
    if (!libraryReady_) return kMemNotSupported;
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (!HasDataAt(entry)) return kMemNotSupported;
    if (IsPresetEntry(entry) || IsReadOnlyEntry(entry)) return kMemReadOnly;
    if (Refused(operation, settings_.storeCodes)) return kLibRefused;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    record[kAttributeOffset] = uint8_t((record[kAttributeOffset] & ~1u) | (on ? 1 : 0));
    const MemStatus s = UpdateEntryChecksum(entry);
    Post(kEventProtectSet, entry, on ? 1 : 0, 0, planes);
    return s;
}

bool CLibraryBase::IsProtected(uint32_t entry)
{
    if (!libraryReady_) return false;
    if (entry > GetLastEntry()) return true;
    uint8_t* record = nullptr;
    if (!HasDataAt(entry) || GetEntryPointer(entry, &record) != kMemOk) return false;
    return record[kAttributeOffset] & 1;
}

// ---------------------------------------------------------------- import and export

MemStatus CLibraryBase::GetEntryRecord(uint32_t rt, uint32_t entry, uint8_t* dst, uint32_t* len, bool setLen)
{
    if (!libraryReady_ || !dst || !len) return kMemNotSupported;
    if (entry > GetLastEntry() || rt >= GetRecordTypeCount()) return kMemOutOfRange;
    if (*len < entrySize_) return kMemBufferTooSmall;
    uint8_t* record = nullptr;
    const uint32_t index = MapEntry(entry);
    if (MemStatus s = GetRecordPointer(index, &record, index <= LastPreset() ? rt : 0); s != kMemOk) return s;
    const uint32_t size = GetDataSizeOf(rt);
    std::memcpy(dst, record, size);
    std::memset(dst + size, 0, entrySize_ - size);
    if (setLen) *len = entrySize_;
    return kMemOk;
}

MemStatus CLibraryBase::GetEntryData(uint32_t entry, uint8_t* dst, uint32_t* len)
{
    MemLockGuard lock(GetMemory() ? GetMemory()->GetLock() : nullptr);
    if (!libraryReady_ || !dst || !len) return kMemNotSupported;
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (*len < entrySize_) return kMemBufferTooSmall;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    // The record is as long as its own type says; a type byte the library
    // does not have exports the whole entry.
    uint32_t size = entry <= LastPreset() ? GetDataSizeOf(0) : GetDataSizeOf(record[kVariantOffset]);
    if (size == 0 || size > entrySize_) size = entrySize_;
    std::memcpy(dst, record, size);
    std::memset(dst + size, 0, entrySize_ - size);
    if (entry == 0 && IsScene() && settings_.hooks.storeDefaultsToEntry)
        settings_.hooks.storeDefaultsToEntry(*GetMemory(), dst);
    return kMemOk;
}

MemStatus CLibraryBase::SetEntryData(uint32_t entry, const uint8_t* src, uint32_t srcLen, uint32_t planes,
                                     bool ignoreProtect, uint32_t operation, bool allowReadOnly)
{
    MemLockGuard lock(GetMemory() ? GetMemory()->GetLock() : nullptr);
    if (!libraryReady_ || !src) return kMemNotSupported;
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (IsPresetNumber(entry) || (IsReadOnlyEntry(entry) && !allowReadOnly)) return kMemReadOnly;
    if (Refused(operation, settings_.importCodes)) return kLibRefused;
    if (HasDataAt(entry) && IsProtected(entry) && !ignoreProtect) return kMemProtected;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    // Imported into the work record first, so a refused record leaves the entry as it was.
    uint8_t* work = GetWorkRecord();
    std::memset(work, 0, GetWorkRecordSize());
    if (MemStatus s = ImportRecord(src, srcLen, work, GetWorkRecordSize()); s != kMemOk) return s;
    std::memcpy(record, work, entrySize_);
    SetHasData(entry, true);
    DropStoreUndoOf(entry);
    ClearRecallUndo();
    ClearEditUndo();
    Post(kEventEntryDataSet, entry, 0xFFFF, 0, planes);
    return kMemOk;
}

// ---------------------------------------------------------------- values inside entries

MemStatus CLibraryBase::CheckEntryWrite(uint32_t entry, bool ignoreProtect, uint32_t elementId, uint32_t prm)
{
    if (!libraryReady_) return kMemNotSupported;
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (!HasDataAt(entry)) return kMemNotSupported;
    if (IsPresetEntry(entry) || IsReadOnlyEntry(entry)) return kMemReadOnly;
    const bool alwaysWritable = elementId == settings_.protectAlwaysElement && prm == 0;
    if (!ignoreProtect && !alwaysWritable && IsProtected(entry)) return kMemProtected;
    return kMemOk;
}

MemStatus CLibraryBase::SetEntryValue(uint32_t entry, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value,
                                      uint32_t planes, bool ignoreProtect, uint32_t kind)
{
    MemLockGuard lock(GetMemory() ? GetMemory()->GetLock() : nullptr);
    if (MemStatus s = CheckEntryWrite(entry, ignoreProtect, elementId, prm); s != kMemOk) return s;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    const MemStatus s = SetValueInRecord(record, elementId, ch, prm, value, planes, kind);
    if (s == kMemOk && GetMemory()->IsActive()) {
        int32_t back = 0;
        GetValueInRecord(record, elementId, ch, prm, &back);
        Post(kEventValueSetInEntry, uint32_t(back), prm, ch, planes);
    }
    return s;
}

MemStatus CLibraryBase::GetEntryValue(uint32_t entry, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t* out)
{
    if (!out) return kMemNotSupported;
    CElement* element = GetMemory() ? GetMemory()->GetElement(elementId) : nullptr;
    *out = element && prm < element->GetParamCount() ? element->GetStaticDefault(prm) : 0;
    if (!libraryReady_) return kMemNotSupported;
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (!HasDataAt(entry)) return kMemNoData;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    int32_t value = 0;
    const MemStatus s = GetValueInRecord(record, elementId, ch, prm, &value);
    if (s == kMemOk) *out = value;
    return s;
}

void CLibraryBase::GetEntryValuesAt(uint32_t entry, uint32_t elementId, uint32_t first, uint32_t count, uint32_t ch,
                                    int32_t* out, MemStatus* status)
{
    // A library class of its own may read its entries otherwise (the rack
    // wrapper does): it is read value by value.
    if (typeid(*this) != typeid(CLibraryBase)) {
        IMemLibrary::GetEntryValuesAt(entry, elementId, first, count, ch, out, status);
        return;
    }
    CElement* element = GetMemory() ? GetMemory()->GetElement(elementId) : nullptr;
    for (uint32_t i = 0; i < count; ++i)
        out[i] = element && first + i < element->GetParamCount() ? element->GetStaticDefault(first + i) : 0;
    MemStatus found = kMemOk;
    uint8_t* record = nullptr;
    if (!libraryReady_) found = kMemNotSupported;
    else if (entry > GetLastEntry()) found = kMemOutOfRange;
    else if (!HasDataAt(entry)) found = kMemNoData;
    else found = GetEntryPointer(entry, &record);
    if (found != kMemOk) {
        std::fill(status, status + count, found);
        return;
    }
    ReadValuesInRecord(record, elementId, ch, first, count, out, status);
}

void CLibraryBase::ReadValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t ch, uint32_t first,
                                      uint32_t count, int32_t* out, MemStatus* status)
{
    CMixerMemory* memory = GetMemory();
    MemLockGuard lock(memory ? memory->GetLock() : nullptr);
    if (!IsInitialised() || !record) {
        std::fill(status, status + count, kMemNotSupported);
        return;
    }
    CElement* element = memory->GetElement(elementId);
    if (!element) {
        std::fill(status, status + count, kMemOutOfRange);
        return;
    }
    const uint32_t rt = GetRecordVariant(record);
    if (IsImageElement(GetRow(rt), element)) {
        for (uint32_t i = 0; i < count; ++i) {
            int32_t value = 0;
            status[i] = CCollectionBase::GetValueInRecord(record, elementId, ch, first + i, &value);
            if (status[i] == kMemOk) out[i] = value;
        }
        return;
    }
    // ReadLayoutValue of each parameter, the kept places looked up under one hold of their lock.
    const uint16_t version = GetRecordVersion(record);
    std::unique_lock<std::mutex> places(placesLock_);
    auto read = [&](uint32_t i, const LayoutPlace& place) {
        status[i] = place.status;
        if (place.status == kMemOk) out[i] = ReadStoredValue(record + place.offset, place.valueType, place.index);
    };
    CheckKeptPlaces(memory);
    const bool keepable = count <= kRowPlaceValues;
    for (const RowPlaces& kept : rowPlaces_)
        if (keepable && kept.known && kept.rt == rt && kept.version == version && kept.elementId == elementId &&
            kept.first == first && kept.count == count && kept.ch == ch) {
            for (uint32_t i = 0; i < count; ++i) read(i, kept.places[i]);
            return;
        }
    RowPlaces found;
    found.known = keepable;
    for (uint32_t i = 0; i < count; ++i) {
        LayoutPlace place;
        if (FindLayoutPlaceHeld(rt, version, elementId, first + i, ch, &place)) {
            read(i, place);
            if (keepable) found.places[i] = place;
        } else {
            found.known = false;
            places.unlock();
            int32_t value = 0;
            status[i] = ReadLayoutValue(rt, elementId, first + i, ch, &value, record);
            if (status[i] == kMemOk) out[i] = value;
            places.lock();
        }
    }
    if (!found.known) return;
    found.version = version;
    found.rt = rt;
    found.elementId = elementId;
    found.first = first;
    found.count = count;
    found.ch = ch;
    rowPlaces_[nextRowPlaces_] = found;
    nextRowPlaces_ = (nextRowPlaces_ + 1) % kRowPlaces;
}

MemStatus CLibraryBase::SetEntryChannelValues(uint32_t entry, uint32_t elementId, uint32_t ch, uint32_t first,
                                              uint32_t last, const uint8_t* values, uint32_t planes,
                                              bool ignoreProtect, uint32_t kind)
{
    MemLockGuard lock(GetMemory() ? GetMemory()->GetLock() : nullptr);
    if (MemStatus s = CheckEntryWrite(entry, ignoreProtect, elementId, first); s != kMemOk) return s;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    const MemStatus s = SetChannelValuesInRecord(record, elementId, ch, first, last, values, planes, kind);
    if (s == kMemOk && GetMemory()->IsActive())
        for (uint32_t p = first; p <= last; ++p) {
            int32_t back = 0;
            GetValueInRecord(record, elementId, ch, p, &back);
            Post(kEventValueSetInEntry, uint32_t(back), p, ch, planes);
        }
    return s;
}

MemStatus CLibraryBase::GetEntryChannelValues(uint32_t entry, uint32_t elementId, uint32_t ch, uint32_t first,
                                              uint32_t last, uint8_t* out)
{
    if (!out) return kMemNotSupported;
    *out = 0;
    if (!libraryReady_) return kMemNotSupported;
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (!HasDataAt(entry)) return kMemNoData;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    return GetChannelValuesInRecord(record, elementId, ch, first, last, out);
}

MemStatus CLibraryBase::SetEntryParamValues(uint32_t entry, uint32_t elementId, uint32_t prm, uint32_t bytes,
                                            const void* values, uint32_t planes, bool ignoreProtect)
{
    MemLockGuard lock(GetMemory() ? GetMemory()->GetLock() : nullptr);
    if (MemStatus s = CheckEntryWrite(entry, ignoreProtect, elementId, prm); s != kMemOk) return s;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    return SetParamValuesInRecord(record, elementId, prm, bytes, values, planes);
}

MemStatus CLibraryBase::GetEntryParamValues(uint32_t entry, uint32_t elementId, uint32_t prm, uint32_t bytes,
                                            void* out)
{
    if (!libraryReady_) return kMemNotSupported;
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (!HasDataAt(entry)) return kMemNoData;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    return GetParamValuesInRecord(record, elementId, prm, bytes, out);
}

}  // namespace vega

#include "LibraryBase.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "LibraryEntryLayout.h"
#include "RecordChecksum.h"

namespace vega {

using detail::kVariantOffset;

namespace {

constexpr uint32_t kNavigateNext = 0x1000;
constexpr uint32_t kNavigatePrevious = 0x2000;
constexpr uint32_t kHighEntry = 0x8000;

void SetEditMark(CElement& e, bool on) { e.SetEditMarkSuppressed(on, false); }

}  // namespace

// ---------------------------------------------------------------- whole records

MemStatus CLibraryBase::GetData(uint32_t rt, uint32_t c, uint8_t* buffer, uint32_t bytes)
{
    MemLockGuard lock(GetMemory() ? GetMemory()->GetLock() : nullptr);
    if (!libraryReady_ || !buffer || !GetWorkRecord()) return kMemNotSupported;
    const RecordTypeDesc* row = GetRow(rt);
    if (!row) return kMemOutOfRange;
    if (row->channelDivisor == 0) return kMemNotSupported;
    if (bytes < entrySize_) return kMemBufferTooSmall;
    std::memset(buffer, 0, entrySize_);
    return ReadRecord(rt, c, buffer, true);
}

MemStatus CLibraryBase::SetData(uint32_t rt, uint32_t c, uint32_t planes, const uint8_t* record, uint32_t bytes,
                                uint32_t procArgument, uint32_t operation)
{
    CMixerMemory* memory = GetMemory();
    MemLockGuard lock(memory ? memory->GetLock() : nullptr);
    const RecordTypeDesc* row = GetRow(rt);
    if (!libraryReady_ || !GetWorkRecord() || (row && row->channelDivisor == 0)) return kMemNotSupported;
    if (!row) return kMemOutOfRange;
    if (memory->GetTag() == 0 && CheckOperation(operation, settings_.sceneWriteCode, 0)) return kLibRefused;
    if (MemStatus s = ImportRecord(record, bytes, GetWorkRecord(), GetWorkRecordSize()); s != kMemOk) return s;
    MemStatus status;
    {
        const RecallFilter filter = GetRecallFilter();
        if (procArgument == 0) SetRecallFilter(nullptr);
        CElement* ctx = Context();
        ScopedFlag bulk(ctx, &CElement::GetBulkWriteFlag, &CElement::SetBulkWriteFlag, true);
        ScopedFlag suspend(ctx, &CElement::GetCallbackSuspendFlag, &CElement::SetCallbackSuspendFlag, true);
        const uint32_t mask = planes & GetRecallPlaneMask();
        RecordProcInfo info{uint16_t(rt), uint16_t(c), 0xFFFF, uint16_t(rt), GetWorkRecord()};
        RunPreRecallProc(info, mask, 0, procArgument);
        status = WriteRecord(0, rt, c, mask, GetWorkRecord(), procArgument);
        RunPostRecallProc(info, mask, 0, procArgument);
        SetRecallFilter(filter);
    }
    if (settings_.hooks.updateChannelOnStates) settings_.hooks.updateChannelOnStates(*memory, planes);
    if (CElement* summary = memory->GetElement(settings_.lcrSummaryElement)) {
        const uint32_t sources[2] = {settings_.inputLcrElement, settings_.mixLcrElement};
        for (uint32_t i = 0; i < 2 && i < summary->GetChannelCount(); ++i) {
            CElement* e = memory->GetElement(sources[i]);
            int32_t any = 0;
            for (uint32_t ch = 0; e && ch < e->GetChannelCount() && !any; ++ch) any = e->GetRawValue(ch, 0) != 0;
            summary->SetValue(i, 0, any, planes, 0);
        }
    }
    NotifyRecalled(rt, c, planes);
    return status;
}

void CLibraryBase::NotifyRecalled(uint32_t rt, uint32_t c, uint32_t planes)
{
    Post(kEventLibraryRecordWritten, 0xFFFF, rt, c, planes);
}

MemStatus CLibraryBase::ReadLayoutValue(uint32_t rt, uint32_t elementId, uint32_t prm, uint32_t ch, int32_t* out,
                                        const uint8_t* record)
{
    if (!record) return kMemNotSupported;
    LayoutPlace place;
    if (FindLayoutPlace(rt, GetRecordVersion(record), elementId, prm, ch, &place)) {
        *out = place.status == kMemOk ? ReadStoredValue(record + place.offset, place.valueType, place.index) : 0;
        return place.status;
    }
    MemStatus s = CCollectionBase::ReadLayoutValue(rt, elementId, prm, ch, out, record);
    for (uint32_t other = 0; s == kMemOutOfRange && other < GetRecordTypeCount(); ++other)
        if (other != rt) s = CCollectionBase::ReadLayoutValue(other, elementId, prm, ch, out, record);
    return s;
}

// The walk of ReadLayoutValue above over the record types, taking the place
// instead of the value. False where it cannot be kept (no memory, or an
// element the model does not have): the read then walks as it always did.
bool CLibraryBase::FindLayoutPlace(uint32_t rt, uint16_t version, uint32_t elementId, uint32_t prm, uint32_t ch,
                                   LayoutPlace* place)
{
    if (!GetMemory()) return false;
    const std::lock_guard<std::mutex> guard(placesLock_);
    return FindLayoutPlaceHeld(rt, version, elementId, prm, ch, place);
}

void CLibraryBase::CheckKeptPlaces(CMixerMemory* memory)
{
    const RecordTypeDesc* rows = GetRow(0);
    const uint32_t rowCount = GetRecordTypeCount();
    const MemModelTable* model = &memory->Model();
    if (rows != placesRows_ || rowCount != placesRowCount_ || model != placesModel_) {
        places_.fill(LayoutPlace{});
        rowPlaces_.fill(RowPlaces{});
        placesRows_ = rows;
        placesRowCount_ = rowCount;
        placesModel_ = model;
    }
}

bool CLibraryBase::FindLayoutPlaceHeld(uint32_t rt, uint16_t version, uint32_t elementId, uint32_t prm, uint32_t ch,
                                       LayoutPlace* place)
{
    CMixerMemory* memory = GetMemory();
    if (!memory) return false;
    CheckKeptPlaces(memory);
    uint32_t hash = ((elementId * 0x9E3779B1u) ^ (prm * 0x85EBCA77u) ^ (ch * 0xC2B2AE3Du) ^ (rt << 7)) + version;
    hash ^= hash >> 15;
    LayoutPlace& kept = places_[hash % kLayoutPlaces];
    if (kept.known && kept.rt == rt && kept.version == version && kept.elementId == elementId && kept.prm == prm &&
        kept.ch == ch) {
        *place = kept;
        return true;
    }
    LayoutPlace found;
    found.rt = rt;
    found.version = version;
    found.elementId = elementId;
    found.prm = prm;
    found.ch = ch;
    auto locate = [&](uint32_t type) -> MemStatus {
        if (!GetRow(type)) return kMemOutOfRange;
        const RecordLayout* layout = GetLayout(type, version);
        if (!layout) return kMemUnknownLayout;
        uint32_t offset = 0;
        uint32_t bit = 0;
        const MemStatus s = LocateInLayout(layout, elementId, prm, ch, &offset, &bit, nullptr);
        if (s == kMemOk) {
            found.offset = offset;
            found.index = bit;
        }
        return s;
    };
    found.status = locate(rt);
    for (uint32_t other = 0; found.status == kMemOutOfRange && other < GetRecordTypeCount(); ++other)
        if (other != rt) found.status = locate(other);
    if (found.status == kMemOk) {
        CElement* element = memory->GetElement(elementId);
        if (!element) return false;
        found.valueType = element->GetValueType(prm);
        if (found.valueType != kTypeBit) found.index = 0;
    }
    found.known = true;
    kept = found;
    *place = found;
    return true;
}

// ---------------------------------------------------------------- store

MemStatus CLibraryBase::CheckStore(uint32_t entryArg, uint32_t operation)
{
    if (!libraryReady_) return kMemNotSupported;
    const uint16_t* high = settings_.highEntryLibraries;
    if ((entryArg & 0xF000) == kHighEntry && std::find(high, high + 3, GetNumber()) == high + 3)
        return kMemOutOfRange;
    const uint32_t entry = entryArg & 0xFFF;
    if (entry > GetLastEntry()) return kMemOutOfRange;
    // The whole argument: one with a bit above the entry number is never read-only.
    if (IsPresetEntry(entry) || IsReadOnlyEntry(entryArg)) return kMemReadOnly;
    if (HasDataAt(entry) && IsProtected(entry)) return kMemProtected;
    return RefusedStoreLike(operation) ? kLibRefused : kMemOk;
}

MemStatus CLibraryBase::CheckClear(uint32_t entry, uint32_t operation)
{
    if (!libraryReady_ || (edit_ && edit_->Present())) return kMemNotSupported;
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (!HasDataAt(entry)) return kMemNoData;
    if (IsPresetEntry(entry) || IsReadOnlyEntry(entry)) return kMemReadOnly;
    if (IsProtected(entry)) return kMemProtected;
    uint32_t type = 0;
    if (MemStatus s = GetEntryRecordTypeNoLock(entry, &type); s != kMemOk) return s;
    return RefusedStoreLike(operation) ? kLibRefused : kMemOk;
}

MemStatus CLibraryBase::CheckUndo(uint32_t kind, uint32_t operation)
{
    const LibraryUndoSlot* slot = kind == kUndoStore ? storeUndo_ : kind == kUndoRecall ? recallUndo_ : clearUndo_;
    if (!slot || !(uint32_t(Status(kStatusUndoBits)) & kind)) return kMemNotSupported;
    if (kind == kUndoStore) {
        const uint32_t e = uint32_t(Status(kStatusStoreUndoEntry));
        if (HasDataAt(e)) {
            if (IsProtected(e)) return kMemProtected;
            if (IsReadOnlyEntry(e)) return kMemReadOnly;
        }
    }
    return Refused(operation, kind == kUndoRecall ? settings_.recallCodes : settings_.storeCodes) ? kLibRefused
                                                                                                : kMemOk;
}

MemStatus CLibraryBase::StoreEntry(uint32_t rt, uint32_t c, uint32_t entryArg, uint32_t planes, uint32_t operation)
{
    CMixerMemory* memory = GetMemory();
    MemLockGuard lock(memory ? memory->GetLock() : nullptr);
    if (MemStatus s = CheckStore(entryArg, operation); s != kMemOk) return s;
    const uint32_t entry = entryArg & 0xFFF;
    if (!GetRow(rt)) return kMemOutOfRange;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;

    ScopedFlag bulk(Context(), &CElement::GetBulkWriteFlag, &CElement::SetBulkWriteFlag, true);
    const uint32_t mask = planes & GetRecallPlaneMask();
    SetStatus(kStatusLastEntry, int32_t(entry), planes);
    if (GetNumber() == settings_.effectLibrary)
        if (CElement* e = memory->GetElement(settings_.effectEntryElement); e && c < e->GetChannelCount())
            e->SetValue(c, 0, int32_t(entry), planes, 0);
    if (storeUndo_) {
        if (HasDataAt(entry)) {
            std::memcpy(storeUndo_->buffers[0], record, entrySize_);
            SetStatus(kStatusStoreUndoEntry, int32_t(entry), memory->Revision().allPlanes);
            SetStatus(kStatusUndoBits, Status(kStatusUndoBits) | kUndoStore, memory->Revision().allPlanes);
            Post(kEventUndo, entry, 0, kUndoStore, planes);
            ClearEditUndo();
        } else {
            ClearStoreUndo();
        }
    }
    RecordProcInfo info{uint16_t(rt), uint16_t(c), uint16_t(entry), 0, nullptr};
    RunPreStoreProc(info, mask);
    // Pack into the work record first: a failed pack leaves the entry as it was.
    uint8_t* work = GetWorkRecord();
    std::memset(work, 0, GetWorkRecordSize());
    if (MemStatus s = PackRecord(rt, c, work, true); s != kMemOk) return s;
    // The marks say what the record is, whatever the header elements hold.
    SetRecordLayoutVersion(work, GetCurrentVersion(rt));
    work[kVariantOffset] = uint8_t(rt);
    std::memcpy(record, work, entrySize_);
    UpdateEntryChecksum(entry);
    SetHasData(entry, true);
    RunPostStoreProc(info, mask);
    if (Status(kStatusCurrentEntry) != int32_t(entry)) {
        SetStatus(kStatusCurrentEntry, int32_t(entry), planes);
        ClearRecallUndo();
    }
    SetStatus(kStatusEdited, 0, planes);
    SetStatus(kStatusEdited2, 0, planes);
    Post(kEventEntryStored, entryArg, rt, c, planes);
    return kMemOk;
}

// ---------------------------------------------------------------- recall

MemStatus CLibraryBase::ResolveRecallEntry(uint32_t entryArg, uint32_t c, uint32_t* entry)
{
    const uint32_t n = GetNumber();
    if (n == settings_.sceneLibrary || n == settings_.effectLibrary || n == settings_.navigableExtraLibrary) {
        if (entryArg & (kNavigateNext | kNavigatePrevious)) {
            uint32_t start = uint32_t(Status(kStatusCurrentEntry));
            if (n == settings_.effectLibrary)
                if (CElement* e = GetMemory()->GetElement(settings_.effectEntryElement); e && c < e->GetChannelCount())
                    start = uint32_t(e->GetRawValue(c, 0));
            uint32_t found;
            if (entryArg & kNavigateNext) {
                found = start + 1;
                while (found <= GetLastEntry() && !HasDataAt(found)) ++found;
            } else if (start == 0) {
                found = 0;
            } else {
                found = start - 1;
                while (found >= GetPresetCount() && !HasDataAt(found)) --found;
            }
            if (found > GetLastEntry() || found < GetPresetCount()) return kMemNotSupported;
            *entry = found;
            return kMemOk;
        }
        *entry = entryArg & 0xFFF;
        return *entry > GetLastEntry() ? kMemNotSupported : kMemOk;
    }
    if ((entryArg & 0x7000) != 0 || entryArg >= 0x9000) return kMemOutOfRange;
    *entry = entryArg & 0xFFF;
    return kMemOk;
}

MemStatus CLibraryBase::RecallFromRecord(uint32_t kind, uint32_t rt, uint32_t c, uint32_t index, uint32_t planes)
{
    uint8_t* record = nullptr;
    if (MemStatus s = GetRecordPointer(index, &record, index <= LastPreset() ? rt : 0); s != kMemOk) return s;
    // A recall across record types checks the record against the size of the
    // type it was stored as.
    const uint32_t checked = crossTypeRecall_ ? GetDataSizeOf(record[kVariantOffset]) : GetDataSizeOf(rt);
    if (checked == 0 || !IsChecksumValid(record, checked)) return kMemNoData;
    return UnpackRecord(kind, rt, c, planes, record);
}

MemStatus CLibraryBase::RecallEntry(uint32_t rt, uint32_t c, uint32_t entryArg, uint32_t planes, bool recordWrite,
                                    uint32_t operation)
{
    CMixerMemory* memory = GetMemory();
    MemLockGuard lock(memory ? memory->GetLock() : nullptr);
    if (!libraryReady_) return kMemNotSupported;
    if (Refused(operation, settings_.recallCodes)) return kLibRefused;
    crossTypeRecall_ = 0;
    const uint32_t n = entryArg & 0xFFF;
    uint32_t stored = rt;
    const uint32_t number = GetNumber();
    if (n > LastPreset()) {
        if (MemStatus s = GetEntryRecordType(n, &stored); s != kMemOk) return s;
        if (number == settings_.outputEqLibrary && rt != stored) {
            if (rt > 2) return kMemOutOfRange;
            if (stored > 2) return kLibNotCompatible;
            if (rt == 1 || stored == 1) crossTypeRecall_ = 1;
        } else if (number == settings_.graphicEqLibrary) {
            uint32_t id;
            if (rt == 0 || rt == 1)
                id = settings_.rackMountElement;
            else if (rt == 3 || rt == 4)
                id = settings_.rackMountEffectElement;
            else
                return kLibNotCompatible;
            CElement* e = memory->GetElement(id);
            if (!e || c >= e->GetChannelCount()) return kLibNotCompatible;
            const int32_t mount = e->GetRawValue(c, 0);
            if (mount != 1 && mount != 2) return kLibNotCompatible;
        } else if (number == settings_.effectLibrary) {
            CElement* e = memory->GetElement(settings_.rackMountEffectElement);
            if (!e || c >= e->GetChannelCount() || e->GetRawValue(c, 0) != 3) return kLibNotCompatible;
        } else if (number == settings_.outputChannelLibrary && rt != stored) {
            // Mix, matrix and stereo records differ in layout; the conversion
            // between them has no description here, so the recall is refused.
            return kLibNotCompatible;
        }
    }
    uint32_t entry = 0;
    if (MemStatus s = ResolveRecallEntry(entryArg, c, &entry); s != kMemOk) {
        crossTypeRecall_ = 0;
        return s;
    }
    if (entry >= uint32_t(GetEntryCount()) + GetFirstEntry() || entry > GetLastEntry()) {
        crossTypeRecall_ = 0;
        return kMemOutOfRange;
    }
    if (!HasDataAt(entry)) {
        crossTypeRecall_ = 0;
        return kMemNoData;
    }
    CElement* effectEntry = memory->GetElement(settings_.effectEntryElement);
    const bool effectRack = number == settings_.effectLibrary && effectEntry && c < effectEntry->GetChannelCount();
    if (number == settings_.effectLibrary) {
        uint8_t* record = nullptr;
        if (MemStatus s = GetRecordPointer(MapEntry(entry), &record); s != kMemOk) return s;
        int32_t type = 0;
        if (MemStatus s = ReadLayoutValue(0, settings_.effectElement, 10, 0, &type, record); s != kMemOk) return s;
        CElement* available = memory->GetElement(settings_.effectAvailableElement);
        const bool odd = (type == 18 || type == 41) && (c & 1);
        const bool missing = !available || uint32_t(type) >= available->GetChannelCount() ||
                             available->GetRawValue(uint32_t(type), 0) == 0;
        if (odd || missing) {
            if (effectRack) effectEntry->SetValue(c, 0, int32_t(entry), 0, 0);
            SetStatus(kStatusLastEntry, int32_t(entry), planes);
            SetStatus(kStatusCurrentEntry, int32_t(entry), planes);
            return odd ? kLibEffectOddChannel : kLibEffectUnavailable;
        }
    }

    CElement* ctx = Context();
    ScopedFlag inRecord(recordWrite ? ctx : nullptr, &CElement::GetInRecordFlag, &CElement::SetInRecordFlag, true);
    const uint8_t savedActive = recallActive_;
    recallActive_ = 1;
    recallArgument_ = uint16_t(entryArg);
    const bool scene = number == settings_.sceneLibrary;
    const bool savedEditMark = ctx ? ctx->GetEditMarkSuppressed() : false;
    if (scene && ctx) SetEditMark(*ctx, true);
    MemStatus code;
    {
        const uint32_t mask = planes & GetRecallPlaneMask();
        ScopedFlag bulk(ctx, &CElement::GetBulkWriteFlag, &CElement::SetBulkWriteFlag, true);
        SetStatus(kStatusLastEntry, int32_t(entry), planes);
        if (effectRack) effectEntry->SetValue(c, 0, int32_t(entry), planes, 0);
        if (recallUndo_) {
            ReadRecord(rt, c, recallUndo_->buffers[recallUndo_->live], true);
            const uint32_t all = memory->Revision().allPlanes;
            SetStatus(kStatusRecallUndoEntry, Status(kStatusCurrentEntry), all);
            SetStatus(kStatusUndoBits, Status(kStatusUndoBits) | kUndoRecall, all);
            SetStatus(kStatusRecallType, int32_t(rt), all);
            SetStatus(kStatusRecallChannel, int32_t(c), all);
        }
        RecordProcInfo info{uint16_t(rt), uint16_t(c), uint16_t(entry), uint16_t(stored), nullptr};
        RunPreRecallProc(info, mask, 0, 1);
        code = RecallFromRecord(0, rt, c, MapEntry(entry), mask);
        RunPostRecallProc(info, mask, 0, 1);
        char title[kTitleBytes + 1];
        if (GetTitle(entry, title) == kMemOk) SetCurrentTitle(title, mask, 0);
        SetStatus(kStatusLastEntry, int32_t(entry), planes);
        SetStatus(kStatusCurrentEntry, int32_t(entry), planes);
        SetStatus(kStatusEdited, 0, planes);
        SetStatus(kStatusEdited2, 0, planes);
    }
    Post(kEventEntryRecalled, entry, rt, c, planes);
    if (scene && ctx) SetEditMark(*ctx, savedEditMark);
    crossTypeRecall_ = 0;
    recallActive_ = savedActive;
    return code;
}

MemStatus CLibraryBase::RecallEntryAll(uint32_t rt, uint32_t c, uint32_t entry, uint32_t planes)
{
    const RecallFilter filter = GetRecallFilter();
    SetRecallFilter(nullptr);
    const uint8_t saved = recallAll_;
    recallAll_ = 1;
    if (settings_.hooks.setRecallAll) settings_.hooks.setRecallAll(*GetMemory(), true);
    const MemStatus status = RecallEntry(rt, c, entry & 0xFFF, planes, false, 0);
    if (settings_.hooks.setRecallAll) settings_.hooks.setRecallAll(*GetMemory(), saved != 0);
    recallAll_ = saved;
    SetRecallFilter(filter);
    return status;
}

bool IsRecallAllActive(const CMixerMemory& memory)
{
    for (uint32_t i = 0; i < memory.GetLibraryCount(); ++i)
        if (auto* lib = dynamic_cast<const CLibraryBase*>(memory.GetLibrary(i)); lib && lib->IsRecallAll())
            return true;
    return false;
}

}  // namespace vega

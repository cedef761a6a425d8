#include "LibraryBase.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "RecordChecksum.h"

namespace vega {

namespace {

constexpr uint32_t kTitleOffset = 0;
constexpr uint32_t kAttributeOffset = 18;
constexpr uint32_t kVariantOffset = 19;
constexpr uint32_t kNavigateNext = 0x1000;
constexpr uint32_t kNavigatePrevious = 0x2000;
constexpr uint32_t kHighEntry = 0x8000;

void SetEditMark(CElement& e, bool on) { e.SetEditMarkSuppressed(on, false); }

}  // namespace

const LibraryRevisionSettings& MainLibraryRevision()
{
    static const LibraryRevisionSettings settings;
    return settings;
}

CLibraryBase::CLibraryBase(CMixerMemory* memory, const LibraryRevisionSettings& settings,
                           const RecordRevisionSettings& revision)
    : CCollectionBase(memory, revision), settings_(settings)
{
}

CLibraryBase::~CLibraryBase() = default;  // area space is never given back piece by piece

// ---------------------------------------------------------------- binding

void CLibraryBase::Init(CMixerMemory* memory, const RecordTypeDesc* row, uint16_t typeWord)
{
    CCollectionBase::Init(memory, row, typeWord);
}

uint32_t CLibraryBase::GetRecordTypeCount() const { return desc_ ? desc_->recordTypeCount : 0; }

uint8_t CLibraryBase::Flags() const
{
    const RecordTypeDesc* row = GetRow(0);
    return row ? row->flags : 0;
}

uint16_t CLibraryBase::StatusChannel() const
{
    const RecordTypeDesc* row = GetRow(0);
    return row ? row->statusChannel : GetNumber();
}

void CLibraryBase::InitLibrary(CMixerMemory* memory, const LibraryDescHead* desc, uint16_t number)
{
    desc_ = desc;
    libraryReady_ = false;
    if (!desc || desc->recordTypeCount == 0 || desc->lastEntry < desc->lastPresetEntry ||
        desc->lastPresetEntry < desc->firstEntry)
        return;
    CCollectionBase::Init(memory, reinterpret_cast<const RecordTypeDesc*>(desc + 1), number);
    if (!IsInitialised() || entrySize_ == 0)
        return;
    const uint32_t all = memory->Revision().allPlanes;
    SetStatus(kStatusUndoBits, 0, all);
    SetStatus(kStatusLastEdit, 0, all);
    libraryReady_ = true;
}

void CLibraryBase::InitLibraryShared(CMixerMemory* memory, const LibraryDescHead* desc, uint16_t number,
                                     IMemLibrary* shared)
{
    if (auto* other = dynamic_cast<CLibraryBase*>(shared); other && other->libraryReady_) {
        dataBits_ = other->dataBits_;
        entryStore_ = other->entryStore_;
        if (other->edit_) {
            editState_ = *other->edit_;
            edit_ = &editState_;
        }
        sharedBuffers_ = true;
    }
    InitLibrary(memory, desc, number);
}

bool CLibraryBase::AllocateBuffers()
{
    if (!CCollectionBase::AllocateBuffers())
        return false;
    CMixerMemory* memory = GetMemory();
    entrySize_ = 0;
    for (uint32_t rt = 0; rt < GetRecordTypeCount(); ++rt)
        entrySize_ = std::max(entrySize_, GetDataSizeOf(rt));
    if (entrySize_ == 0)
        return false;
    const uint32_t words = (entrySize_ + 3) / 4;
    auto buffer = [&](uint32_t area) {
        auto* p = static_cast<uint8_t*>(memory->AllocateInArea(words, 4, area, nullptr));
        if (p) std::memset(p, 0, words * 4);
        return p;
    };
    const uint32_t all = memory->Revision().allPlanes;
    const uint32_t userEntries = uint32_t(GetEntryCount()) - GetPresetCount();
    if (!entryStore_ && userEntries != 0) {
        const uint32_t area = IsScene() ? kAreaSceneStore : kAreaLibraryStore;
        entryStore_ = static_cast<uint8_t*>(memory->AllocateInArea(userEntries * words, 4, area, nullptr));
        if (!entryStore_) return false;
    }
    const uint8_t flags = Flags();
    if (flags & kRecordFlagStoreUndo) {
        storeUndo_ = &slots_[0];
        storeUndo_->buffers[0] = buffer(kAreaWork);
        SetStatus(kStatusStoreUndoEntry, 0, all);
    }
    if (flags & kRecordFlagRecallUndo) {
        recallUndo_ = &slots_[1];
        recallUndo_->buffers[0] = buffer(kAreaWork);
        recallUndo_->buffers[1] = buffer(kAreaWork);
        SetStatus(kStatusRecallUndoEntry, 0, all);
        SetStatus(kStatusRecallType, 0, all);
        SetStatus(kStatusRecallChannel, 0, all);
    }
    if (flags & kRecordFlagClearUndo) {
        clearUndo_ = &slots_[2];
        clearUndo_->buffers[0] = buffer(kAreaWork);
        SetStatus(kStatusClearUndoEntry, 0, all);
    }
    if ((flags & kRecordFlagEditState) && !edit_) {
        edit_ = &editState_;
        editState_.clipboard = buffer(kAreaWork);
        editState_.undo = buffer(kAreaWork);
        editState_.order = static_cast<uint8_t*>(
            memory->AllocateInArea(uint32_t(GetEntryCount()) + 1, 2, kAreaOrder, nullptr));
        InitOrderTable();
        SetStatus(kStatusEditEntry, 0, all);
    }
    if (!dataBits_) {
        const uint32_t bytes = (uint32_t(GetLastEntry()) + 1 + 7) / 8;
        dataBits_ = static_cast<uint8_t*>(memory->AllocateInArea(bytes, 1, kAreaWork, nullptr));
        if (!dataBits_) return false;
        std::memset(dataBits_, 0, bytes);
    }
    return true;
}

// ---------------------------------------------------------------- status and events

CElement* CLibraryBase::Context() const { return GetMemory() ? GetMemory()->GetElement(0) : nullptr; }

int32_t CLibraryBase::Status(uint32_t p) const
{
    CElement* status = GetMemory()->GetElement(GetMemory()->Revision().statusElement);
    if (!status || StatusChannel() >= status->GetChannelCount() || p >= status->GetParamCount()) return 0;
    return status->GetRawValue(StatusChannel(), p);
}

void CLibraryBase::SetStatus(uint32_t p, int32_t value, uint32_t planes)
{
    CElement* status = GetMemory()->GetElement(GetMemory()->Revision().statusElement);
    if (!status || StatusChannel() >= status->GetChannelCount() || p >= status->GetParamCount()) return;
    status->WriteRawValue(StatusChannel(), p, value, planes);
}

// Library events carry the library number in elementId and the operation
// fields in value, parameter and channel, in that order.
void CLibraryBase::Post(uint32_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t planes)
{
    CMixerMemory* memory = GetMemory();
    if (planes == 0 || !memory->IsActive()) return;
    CStackedCallback* stack = memory->GetCallbackStack(code);
    if (!stack) return;
    MemEventRecord event;
    event.eventId = code;
    event.memory = memory;
    event.element = memory->GetElement(0);
    event.elementId = GetNumber();
    event.value = a;
    event.parameter = b;
    event.channel = c;
    stack->Dispatch(planes, event);
}

bool CLibraryBase::Refused(uint32_t operation, const uint16_t codes[2])
{
    return CheckOperation(operation, codes[0], codes[1]);
}

bool CLibraryBase::RefusedStoreLike(uint32_t operation)
{
    const uint16_t other = GetNumber() == settings_.navigableExtraLibrary ? settings_.extraStoreCode
                                                                         : settings_.storeCodes[1];
    return CheckOperation(operation, settings_.storeCodes[0], other);
}

// ---------------------------------------------------------------- storage

uint16_t CLibraryBase::MapEntry(uint32_t entry) const
{
    if (entry <= LastPreset() || !edit_ || !edit_->Present() || entry > GetLastEntry()) return uint16_t(entry);
    return LoadBE16(edit_->order + 2 * entry);
}

MemStatus CLibraryBase::GetRecordPointer(uint32_t index, uint8_t** out, uint32_t rt) const
{
    *out = nullptr;
    // Storage indexes come from the order table, which files can set: check them.
    if (index > GetLastEntry() || index < GetFirstEntry()) return kMemOutOfRange;
    if (index <= LastPreset()) {
        const RecordTypeDesc* row = GetRow(rt);
        const MemModelTable& model = GetMemory()->Model();
        if (!row || !model.initialDataTable || row->initialData == 0 || row->initialData >= model.initialDataCount ||
            !model.initialDataTable[row->initialData])
            return kMemNotSupported;
        *out = const_cast<uint8_t*>(model.initialDataTable[row->initialData]) +
               (index - GetFirstEntry()) * GetDataSizeOf(rt);
        return kMemOk;
    }
    if (!entryStore_) return kMemNotSupported;
    *out = entryStore_ + (index - LastPreset() - 1) * ((entrySize_ + 3) & ~3u);
    return kMemOk;
}

MemStatus CLibraryBase::GetEntryPointer(uint32_t entry, uint8_t** out) const
{
    if (entry > GetLastEntry()) {
        *out = nullptr;
        return kMemOutOfRange;
    }
    return GetRecordPointer(MapEntry(entry), out);
}

MemStatus CLibraryBase::GetEntryRecordPointer(uint32_t entry, uint8_t** record)
{
    if (!HasData(entry)) {
        *record = nullptr;
        return kMemNoData;
    }
    return GetEntryPointer(entry, record);
}

bool CLibraryBase::HasDataAt(uint32_t entry) const
{
    if (entry > GetLastEntry()) return false;
    if (entry <= LastPreset() || !dataBits_) return true;
    const uint32_t index = MapEntry(entry);
    if (index > GetLastEntry()) return false;
    return (dataBits_[index / 8] >> (index % 8)) & 1;
}

void CLibraryBase::SetHasData(uint32_t entry, bool on)
{
    if (entry > GetLastEntry() || !dataBits_) return;
    const uint32_t index = MapEntry(entry);
    if (index > GetLastEntry()) return;
    if (on)
        dataBits_[index / 8] |= uint8_t(1u << (index % 8));
    else
        dataBits_[index / 8] &= uint8_t(~(1u << (index % 8)));
}

bool CLibraryBase::HasData(uint32_t entry)
{
    if (!libraryReady_ || entry > GetLastEntry()) return false;
    return HasDataAt(entry);
}

MemStatus CLibraryBase::ZeroEntry(uint32_t index)
{
    if (index <= LastPreset()) return kMemNotSupported;
    uint8_t* record = nullptr;
    if (MemStatus s = GetRecordPointer(index, &record); s != kMemOk) return s;
    std::memset(record, 0, entrySize_);
    return kMemOk;
}

MemStatus CLibraryBase::ResetEntry(uint32_t entry)
{
    uint8_t* record = nullptr;
    if (entry > LastPreset() && GetEntryPointer(entry, &record) == kMemOk) std::memset(record, 0, entrySize_);
    SetHasData(entry, false);
    return record || entry <= LastPreset() ? kMemOk : kMemNotSupported;
}

MemStatus CLibraryBase::UpdateEntryChecksum(uint32_t entry)
{
    const uint32_t index = MapEntry(entry);
    if (index <= LastPreset()) return kMemOk;
    uint8_t* record = nullptr;
    if (MemStatus s = GetRecordPointer(index, &record); s != kMemOk) return s;
    UpdateChecksum(record);
    return kMemOk;
}

uint16_t CLibraryBase::ResetHasData()
{
    for (uint32_t e = 0; e <= GetLastEntry(); ++e) SetHasData(e, e <= LastPreset());
    return 0;
}

void CLibraryBase::RecheckHasData(uint32_t entry)
{
    if (!libraryReady_ || entry > GetLastEntry()) return;
    if (entry <= LastPreset()) {
        SetHasData(entry, true);
        return;
    }
    uint8_t* record = nullptr;
    bool valid = false;
    if (GetEntryPointer(entry, &record) == kMemOk)
        for (uint32_t rt = 0; rt < GetRecordTypeCount() && !valid; ++rt) {
            const uint32_t size = GetDataSizeOf(rt);
            valid = size != 0 && record[kVariantOffset] == rt && IsChecksumValid(record, size);
        }
    SetHasData(entry, valid);
}

uint16_t CLibraryBase::ClearUserEntries()
{
    for (uint32_t e = uint32_t(GetReadOnlyBoundary()) + 1; e <= GetLastEntry(); ++e)
        if (ResetEntry(e) != kMemOk) break;
    return 0;
}

MemStatus CLibraryBase::GetEntryRecordTypeNoLock(uint32_t entry, uint32_t* out)
{
    if (!libraryReady_) return kMemNotSupported;
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (!HasDataAt(entry)) return kMemNoData;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    *out = record[kVariantOffset];
    return kMemOk;
}

MemStatus CLibraryBase::GetEntryRecordType(uint32_t entry, uint32_t* out)
{
    MemLockGuard lock(GetMemory()->GetLock());
    return GetEntryRecordTypeNoLock(entry, out);
}

uint16_t CLibraryBase::FindFreeEntry()
{
    for (uint32_t e = uint32_t(LastPreset()) + 1; e <= GetLastEntry(); ++e)
        if (!HasDataAt(e)) return uint16_t(e);
    return uint16_t(GetLastEntry() + 1);
}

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

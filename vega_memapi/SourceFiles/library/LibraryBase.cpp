#include "LibraryBase.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "LibraryEntryLayout.h"
#include "RecordChecksum.h"

namespace vega {

using detail::kVariantOffset;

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

}  // namespace vega

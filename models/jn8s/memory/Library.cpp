// Libraries of the JN8S memory: numbered entries with read-only presets,
// valid flags, store and recall with their procedures, entry import and
// export, store and recall undo, the entry order table.
#include <cstring>

#include "Jn8sMemory.h"
#include "Jn8sProcs.h"
#include "Jn8sSupport.h"
#include "RecordChecksum.h"

namespace jn8s {

namespace {
constexpr uint32_t kFlagMirror = 0x04, kFlagStoreUndo = 0x08, kFlagRecallUndo = 0x10, kFlagClearUndo = 0x20,
                   kFlagOrder = 0x40;
}

MemStatus CLibraryBase::InitLibrary(CMixerMemory* memory, const vega::LibraryDescHead* head,
                                    const RecordTypeDesc* variants, uint32_t number)
{
    memory_ = memory;
    head_ = head;
    variants_ = variants;
    number_ = number;
    variant_ = 0;
    variantDesc_ = &variants_[0];
    writeFilter_ = memory->Model().writeFilters.At(variantDesc_->recallFilter);
    sizes_.resize(head->recordTypeCount);
    for (uint32_t k = 0; k < head->recordTypeCount; ++k) {
        variantDesc_ = &variants_[k];
        sizes_[k] = CalcLayoutSize(CurrentLayout());
        entrySize_ = std::max(entrySize_, sizes_[k]);
    }
    SelectVariant(0);
    largestSize_ = std::max(MaxRecordSize(), entrySize_);
    AllocateBuffers();
    CElement* status = memory->GetElement(kStatusElement);
    status->SetValue(RecordTag(), 4, 0, kAllPlanes, 0);
    status->SetValue(RecordTag(), 11, 0, kAllPlanes, 0);
    initialised_ = 1;
    return kOk;
}

MemStatus CLibraryBase::SelectVariant(uint32_t variant)
{
    if (variant >= GetVariantCount()) return kBadRange;
    variant_ = variant;
    variantDesc_ = &variants_[variant];
    recordSize_ = sizes_[variant];
    return kOk;
}

MemStatus CLibraryBase::AllocateBuffers()
{
    auto work = [&](uint32_t bytes) {
        auto* p = static_cast<uint8_t*>(memory_->AllocateInArea((bytes + 3) / 4, 2, kAreaWork));
        if (p) std::memset(p, 0, bytes);
        return p;
    };
    const uint32_t flags = variantDesc_->flags;
    const uint32_t userEntries = GetEntryCount() - GetPresetCount();
    store_ = static_cast<uint8_t*>(memory_->AllocateInArea((userEntries * entrySize_ + 3) / 4, 2,
                                                           (flags & kFlagMirror) ? kAreaMirrorStore : kAreaLibStore));
    if (flags & kFlagStoreUndo) {
        storeUndo_ = work(entrySize_);
        SetStateForced(5, 0, kAllPlanes);
    }
    if (flags & kFlagRecallUndo) {
        recallUndo_[0] = work(entrySize_);
        recallUndo_[1] = work(entrySize_);
        SetStateForced(6, 0, kAllPlanes);
        SetStateForced(8, 0, kAllPlanes);
        SetStateForced(7, 0, kAllPlanes);
    }
    if (flags & kFlagClearUndo) {
        clearUndo_ = work(entrySize_);
        SetStateForced(9, 0, kAllPlanes);
    }
    if (flags & kFlagOrder) {
        orderTable_ = static_cast<uint8_t*>(memory_->AllocateInArea(GetEntryCount(), 1, kArea60));
        InitOrderTable();
        clipboard_ = work(entrySize_);
        editUndo_ = work(entrySize_);
        SetStateForced(12, 0, kAllPlanes);
    }
    recordWork_ = work(largestSize_);
    recordBuffer_ = recordWork_;
    validFlags_ = static_cast<uint8_t*>(memory_->AllocateInArea((GetLastEntry() + 1 + 7) / 8, 0, kAreaWork));
    if (validFlags_) std::memset(validFlags_, 0, (GetLastEntry() + 1 + 7) / 8);
    if (variantDesc_->extraBufferSize | variantDesc_->loadInitialOnClear) {
        workLength_ = uint32_t(variantDesc_->extraBufferSize) | (uint32_t(variantDesc_->loadInitialOnClear) << 16);
        workBuffer_ = work(workLength_);
    }
    return store_ ? kOk : kNotPossible;
}

// ---- element 336, this library's channel ----

int32_t CLibraryBase::State(uint32_t prm) const
{
    return memory_->GetElement(kStatusElement)->GetRawValue(RecordTag(), prm);
}
void CLibraryBase::SetState(uint32_t prm, int32_t value, uint32_t planes)
{
    memory_->GetElement(kStatusElement)->SetValue(RecordTag(), prm, value, planes, 0);
}
void CLibraryBase::SetStateForced(uint32_t prm, int32_t value, uint32_t planes)
{
    memory_->GetElement(kStatusElement)->SetValueForced(RecordTag(), prm, value, planes, 0);
}
void CLibraryBase::PostLib(uint32_t event, uint32_t w1, uint32_t w2, uint32_t w3) const
{
    memory_->GetElement(0)->Post(event, kAllPlanes, number_, w1, w2, w3);
}

MemStatus CLibraryBase::CheckAccess(uint32_t access, uint32_t own0, uint32_t ownOther) const
{
    return CheckGuard(access, own0, ownOther) ? kGuardRefused : kOk;
}

// ---- numbering and storage ----

uint32_t CLibraryBase::GetStorageIndex(uint32_t s) const
{
    return s < GetLastPresetEntry() + 1 ? 0 : s - (GetLastPresetEntry() + 1);
}

uint32_t CLibraryBase::MapEntryToStorage(uint32_t n) const
{
    if (orderTable_ && n > GetLastPresetEntry() && n <= GetLastEntry()) return vega::LoadBE16(orderTable_ + 2 * n);
    return n;
}

MemStatus CLibraryBase::GetStoragePointer(uint32_t slot, uint8_t** out) const
{
    const MemModelTable& m = memory_->Model();
    const uint32_t image = variantDesc_->initialData;
    if (IsPresetStorage(slot)) {
        const uint8_t* start = (m.initialImages && image < m.initialImageCount) ? m.initialImages[image] : nullptr;
        *out = start ? const_cast<uint8_t*>(start) + (slot & 0xFFF) * sizes_[variant_] : nullptr;
        return start ? kOk : kNotPossible;
    }
    if (!store_) return kNotPossible;
    *out = store_ + GetStorageIndex(slot) * entrySize_;
    return kOk;
}

MemStatus CLibraryBase::GetEntryPointer(uint32_t n, uint8_t** out) const
{
    if (n > GetLastEntry()) return kBadRange;
    return GetStoragePointer(MapEntryToStorage(n), out);
}

uint8_t* CLibraryBase::GetEntryAddress(uint32_t n) const
{
    uint8_t* p = nullptr;
    if (!initialised_ || GetEntryPointer(n, &p) != kOk) return nullptr;
    return p;
}

bool CLibraryBase::GetValidFlag(uint32_t n) const
{
    if (n > GetLastEntry()) return false;
    if (n <= GetLastPresetEntry() || !validFlags_) return true;
    const uint32_t s = MapEntryToStorage(n);
    return (validFlags_[s / 8] >> (s % 8)) & 1u;
}

void CLibraryBase::SetValidFlag(uint32_t n, bool on)
{
    if (n > GetLastEntry() || !validFlags_) return;
    const uint32_t s = MapEntryToStorage(n);
    if (on) validFlags_[s / 8] |= uint8_t(1u << (s % 8));
    else validFlags_[s / 8] &= uint8_t(~(1u << (s % 8)));
}

bool CLibraryBase::HasData(uint32_t n, bool verify) const
{
    if (!initialised_ || n > GetLastEntry()) return false;
    if (!verify) return GetValidFlag(n);
    if (IsPresetEntry(n)) return true;
    const uint32_t slot = MapEntryToStorage(n);
    for (uint32_t k = 0; k < GetVariantCount(); ++k) {
        if (!VerifyStorageChecksum(slot, sizes_[k])) continue;
        uint8_t* p = nullptr;
        if (GetStoragePointer(slot, &p) != kOk) return false;
        if (p[19] == k) return true;
    }
    return false;
}

void CLibraryBase::ResetValidFlags()
{
    for (uint32_t n = 0; n <= GetLastEntry(); ++n) SetValidFlag(n, n <= GetLastPresetEntry());
}

void CLibraryBase::RebuildValidFlags()
{
    for (uint32_t n = 0; n <= GetLastEntry(); ++n) SetValidFlag(n, n <= GetLastPresetEntry() || HasData(n, true));
}

uint32_t CLibraryBase::FindFirstFreeEntry() const
{
    uint32_t n = GetLastPresetEntry() + 1;
    while (n <= GetLastEntry() && HasData(n, false)) ++n;
    return n;
}

MemStatus CLibraryBase::ClearStorage(uint32_t slot)
{
    if (IsPresetStorage(slot) || slot > GetLastEntry()) return kNotPossible;
    uint8_t* p = nullptr;
    const MemStatus s = GetStoragePointer(slot, &p);
    if (s == kOk) std::memset(p, 0, entrySize_);
    return s;
}

MemStatus CLibraryBase::ClearEntryStorage(uint32_t n)
{
    if (n > GetLastEntry()) return kBadRange;
    const MemStatus s = ClearStorage(MapEntryToStorage(n));
    SetValidFlag(n, false);
    return s;
}

MemStatus CLibraryBase::CopyStorage(uint32_t from, uint32_t to)
{
    if (from > GetLastEntry() || to > GetLastEntry() || IsPresetStorage(to)) return kBadRange;
    uint8_t *a = nullptr, *b = nullptr;
    if (GetStoragePointer(from, &a) != kOk || GetStoragePointer(to, &b) != kOk) return kNotPossible;
    std::memmove(b, a, entrySize_);
    return kOk;
}

MemStatus CLibraryBase::ClearUserEntries()
{
    for (uint32_t n = GetLastPresetEntry() + 1; n <= GetLastEntry(); ++n) {
        const MemStatus s = ClearEntryStorage(n);
        if (s != kOk) return s;
    }
    return kOk;
}

MemStatus CLibraryBase::GetStoredVariant(uint32_t n, uint32_t* variant) const
{
    *variant = 0;
    if (n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNoData;
    uint8_t* p = nullptr;
    const MemStatus s = GetEntryPointer(n, &p);
    if (s == kOk) *variant = p[19];
    return s;
}

// ---- checksums ----

uint32_t CLibraryBase::CalcStorageChecksum(uint32_t slot, uint32_t size) const
{
    uint8_t* p = nullptr;
    return GetStoragePointer(slot, &p) == kOk ? vega::CalcRecordChecksum(p, size) : 0;
}

MemStatus CLibraryBase::WriteStorageChecksum(uint32_t slot, uint32_t checksum, uint32_t size)
{
    if (IsPresetStorage(slot)) return kOk;
    uint8_t* p = nullptr;
    const MemStatus s = GetStoragePointer(slot, &p);
    if (s == kOk) std::memcpy(p + vega::RecordChecksumOffset(size), &checksum, 4);
    return s;
}

bool CLibraryBase::VerifyStorageChecksum(uint32_t slot, uint32_t size) const
{
    uint8_t* p = nullptr;
    return size >= 4 && GetStoragePointer(slot, &p) == kOk && vega::IsRecordChecksumValid(p, size);
}

MemStatus CLibraryBase::UpdateEntryChecksum(uint32_t n)
{
    const uint32_t slot = MapEntryToStorage(n);
    if (IsPresetStorage(slot)) return kOk;
    uint8_t* p = nullptr;
    const MemStatus s = GetStoragePointer(slot, &p);
    if (s != kOk) return s;
    const uint32_t size = GetVariantSize(p[19]);
    return size ? WriteStorageChecksum(slot, vega::CalcRecordChecksum(p, size), size) : kBadRange;
}

MemStatus CLibraryBase::UpdateRecordChecksum(uint8_t* record) const
{
    const uint32_t size = GetVariantSize(record[19]);
    if (!size) return kBadRange;
    vega::WriteRecordChecksum(record, size);
    return kOk;
}

bool CLibraryBase::IsRecordChecksumValid(const uint8_t* record) const
{
    const uint32_t size = GetVariantSize(record[19]);
    return size && vega::IsRecordChecksumValid(record, size);
}

// ---- store and recall ----

MemStatus CLibraryBase::PackToStorage(uint32_t variant, uint32_t channel, uint32_t slot)
{
    uint8_t* p = nullptr;
    const MemStatus s = GetStoragePointer(slot, &p);
    if (s != kOk) return s;
    SelectVariant(variant);
    return Pack(channel, p, false);
}

MemStatus CLibraryBase::StoreEntry(uint32_t variant, uint32_t channel, uint32_t word, uint32_t planes,
                                   uint32_t access)
{
    if (!initialised_) return kNotPossible;
    const uint32_t flags = word & 0xF000;
    if (flags != 0 && !(flags == 0x8000 && (number_ == 1 || number_ == 2 || number_ == 10))) return kBadRange;
    const uint32_t n = word & 0xFFF;
    if (n > GetLastEntry()) return kBadRange;
    if (IsPresetEntry(n)) return kPreset;
    if (HasData(n, false) && IsProtected(n)) return kProtected;
    if (CheckAccess(access, 9, 12) != kOk) return kGuardRefused;
    MemStatus s = SelectVariant(variant);
    if (s != kOk) return s;
    CElement* e0 = memory_->GetElement(0);
    CElement* status = memory_->GetElement(kStatusElement);
    const bool bulk = e0->GetBulkWriteFlag();
    e0->SetBulkWriteFlag(true);
    if (status->SetValue(RecordTag(), 0, int32_t(n), kAllPlanes, 0) == kOk) status->MarkChangedChecked(RecordTag(), 0, planes);
    if (number_ == 9) memory_->GetElement(337)->SetValue(channel, 0, int32_t(n), kAllPlanes, 0);
    uint8_t* slot = nullptr;
    GetEntryPointer(n, &slot);
    if (storeUndo_) {
        if (HasData(n, false) && slot) {
            std::memcpy(storeUndo_, slot, entrySize_);
            SetStateForced(5, int32_t(n), kAllPlanes);
            SetStateForced(4, State(4) | 1, kAllPlanes);
            PostLib(4, n, 0, 1);
            DropEditUndo();
        } else {
            DropStoreUndo();
        }
    }
    CElement* const* el = memory_->GetElements();
    ProcRecord pr{uint16_t(variant), uint16_t(channel), uint16_t(n), 0, slot};
    if (StoreProc pre = memory_->Model().preStoreProcs.At(variantDesc_->preStore)) pre(el, pr, planes);
    // The entry keeps its previous record until the new one is packed.
    s = Pack(channel, recordWork_, false);
    if (s != kOk || !slot) {
        e0->SetBulkWriteFlag(bulk);
        return s != kOk ? s : kNotPossible;
    }
    std::memset(slot, 0, entrySize_);
    std::memcpy(slot, recordWork_, sizes_[variant]);
    const uint32_t storage = MapEntryToStorage(n);
    WriteStorageChecksum(storage, CalcStorageChecksum(storage, sizes_[variant]), sizes_[variant]);
    SetValidFlag(n, true);
    if (StoreProc post = memory_->Model().postStoreProcs.At(variantDesc_->postStore)) post(el, pr, planes);
    if (State(1) != int32_t(n)) {
        SetStateForced(1, int32_t(n), planes);
        DropRecallUndo();
    }
    SetStateForced(2, 0, planes);
    SetStateForced(3, 0, planes);
    e0->SetBulkWriteFlag(bulk);
    PostLib(0, word, variant, channel);
    return kOk;
}

MemStatus CLibraryBase::StoreEntryWithTitle(uint32_t variant, uint32_t channel, uint32_t word, uint32_t planes,
                                            uint32_t access, const uint8_t* title)
{
    const MemStatus s = StoreEntry(variant, channel, word, planes, access);
    if (s != kOk) return s;
    SetTitle(word & 0xFFF, title, planes, access);
    return SetBackupTitle(title, planes, access);
}

MemStatus CLibraryBase::UnpackStorageChecked(uint32_t source, uint32_t channel, uint32_t slot, uint32_t planes,
                                             bool write)
{
    if (slot > GetLastEntry()) return kBadRange;
    if (!skipChecksum_ && !VerifyStorageChecksum(slot, sizes_[variant_])) return kNoData;
    uint8_t* p = nullptr;
    const MemStatus s = GetStoragePointer(slot, &p);
    if (s != kOk) return s;
    return Unpack(source, channel, planes, write, p);
}

MemStatus CLibraryBase::RecallEntry(uint32_t variant, uint32_t channel, uint32_t word, uint32_t planes,
                                    bool writeToRecord, uint32_t access)
{
    if (!initialised_) return kNotPossible;
    if (CheckAccess(access, 8, 11) != kOk) return kGuardRefused;
    skipChecksum_ = 0;
    uint32_t n = word & 0xFFF;
    uint32_t stored = 0;
    MemStatus status = GetStoredVariant(n, &stored);
    if (n > GetLastPresetEntry() && status != kOk) return status;
    if (n <= GetLastPresetEntry()) stored = variant;
    if (number_ == 6 && variant != stored) {
        if (variant == 0 || variant == 2) {
            if (stored == 1) skipChecksum_ = 1;
            else if (stored != 0 && stored != 2) return kBadVariant;
        } else if (variant == 1) {
            if (stored == 0 || stored == 2) skipChecksum_ = 1;
            else return kBadVariant;
        } else {
            return kBadRange;
        }
    }
    auto fail = [&](MemStatus s) {
        skipChecksum_ = 0;
        return s;
    };
    if (number_ == 0 || number_ == 9) {
        const int32_t ref = number_ == 0 ? State(1) : memory_->GetElement(337)->GetRawValue(channel, 0);
        if (word & 0x1000) {
            n = uint32_t(ref) + 1;
            while (n <= GetLastEntry() && (n == 0 || !HasData(n, false))) ++n;
        } else if (word & 0x2000) {
            if (ref == 0) return fail(kNotPossible);
            n = uint16_t(ref - 1);
            while (n != 0 && !HasData(n, false)) n = uint16_t(n - 1);
            if (n == 0 || (number_ == 0 && n < GetPresetCount())) return fail(kNotPossible);
        } else if (word & 0xF000) {
            return fail(kBadRange);
        }
    } else if ((word & 0xF000) != 0 && (word & 0xF000) != 0x8000) {
        return fail(kBadRange);
    }
    if (n > GetLastEntry()) return fail(kBadRange);
    if (SelectVariant(variant) != kOk) return fail(kBadRange);
    if (!HasData(n, false)) return fail(kNoData);
    CElement* status336 = memory_->GetElement(kStatusElement);
    if (number_ == 9) {
        int32_t type = 0;
        uint8_t* rec = nullptr;
        MemStatus s = GetStoragePointer(n, &rec);
        if (s == kOk) s = GetValueInRecord(127, 10, 0, &type, rec);
        if (s != kOk) return fail(s);
        MemStatus refusal = kOk;
        if ((type == 18 || type == 41) && (channel == 1 || channel == 3)) refusal = kRackRefused;
        else if (memory_->GetElement(294)->GetRawValue(uint32_t(type), 0) == 0) refusal = kEffectRefused;
        if (refusal != kOk) {
            memory_->GetElement(337)->SetValue(channel, 0, int32_t(n), kAllPlanes, 0);
            status336->SetValueForced(RecordTag(), 0, int32_t(n), planes, 0);
            status336->SetValueForced(RecordTag(), 1, int32_t(n), planes, 0);
            return fail(refusal);
        }
    }
    CElement* e0 = memory_->GetElement(0);
    const bool savedRecordWrite = e0->GetWriteToRecordFlag();
    if (writeToRecord) e0->SetWriteToRecordFlag(true);
    PostLib(29, n, variant, channel);
    const uint8_t savedInProgress = recallInProgress_;
    recallInProgress_ = 1;
    recallWord_ = uint16_t(word);
    const bool savedInit = e0->GetInitialisingFlag();
    if (number_ == 0) e0->SetInitialisingFlag(true, false);
    const uint32_t recallPlanes = planes & RecallPlaneWord();
    uint8_t* slot = nullptr;
    GetEntryPointer(n, &slot);
    ProcRecord pr{uint16_t(variant), uint16_t(channel), uint16_t(n), uint16_t(stored), slot};
    const bool bulk = e0->GetBulkWriteFlag();
    e0->SetBulkWriteFlag(true);
    status336->SetValueForced(RecordTag(), 0, int32_t(n), planes, 0);
    if (number_ == 9) memory_->GetElement(337)->SetValue(channel, 0, int32_t(n), kAllPlanes, 0);
    if (recallUndo_[0] && memory_->GetElement(306)->GetRawValue(0, 44) == 0) {
        ReadRecord(variant, channel, recallUndo_[recallUndoActive_], true, keepRecallUndo_);
        SetStateForced(6, State(1), kAllPlanes);
        SetStateForced(4, State(4) | 2, kAllPlanes);
        SetStateForced(8, int32_t(variant), kAllPlanes);
        SetStateForced(7, int32_t(channel), kAllPlanes);
        SelectVariant(variant);
    }
    CElement* const* el = memory_->GetElements();
    if (RecallProc pre = memory_->Model().preRecallProcs.At(variantDesc_->preRecall)) pre(el, pr, planes, 0, 1);
    MemStatus result;
    if (number_ == 4 && variant != stored && n > GetLastPresetEntry()) {
        uint8_t converted[172] = {};
        ConvertOutputVariant(el, slot, stored, converted, variant);
        result = WriteRecord(0, variant, channel, recallPlanes, converted);
    } else {
        result = UnpackStorageChecked(0, channel, MapEntryToStorage(n), recallPlanes, true);
    }
    if (RecallProc post = memory_->Model().postRecallProcs.At(variantDesc_->postRecall)) post(el, pr, planes, 0, 1);
    if (slot) SetBackupTitle(slot, planes, 0);
    status336->SetValueForced(RecordTag(), 0, int32_t(n), planes, 0);
    status336->SetValueForced(RecordTag(), 1, int32_t(n), planes, 0);
    status336->SetValueForced(RecordTag(), 2, 0, planes, 0);
    status336->SetValueForced(RecordTag(), 3, 0, planes, 0);
    e0->SetBulkWriteFlag(bulk);
    PostLib(1, n, variant, channel);
    if (number_ == 0) e0->SetInitialisingFlag(savedInit, false);
    skipChecksum_ = 0;
    recallInProgress_ = savedInProgress;
    if (writeToRecord) e0->SetWriteToRecordFlag(savedRecordWrite);
    return result;
}

bool CLibraryBase::ReadRecallState(uint16_t* word) const
{
    *word = recallWord_;
    return recallInProgress_ != 0;
}

MemStatus CLibraryBase::RunRecallFollowUp(uint32_t variant, uint32_t channel, uint32_t entry, uint32_t planes)
{
    ProcRecord pr{uint16_t(variant), uint16_t(channel), uint16_t(entry), 0, nullptr};
    if (RecallProc post = memory_->Model().postRecallProcs.At(variantDesc_->postRecall))
        post(memory_->GetElements(), pr, planes, 0, 1);
    return kOk;
}

MemStatus CLibraryBase::ClearEntry(uint32_t n, uint32_t planes, uint32_t access)
{
    (void)planes;
    if (!initialised_ || (clipboard_ && editUndo_ && orderTable_)) return kNotPossible;
    if (n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNoData;
    if (IsPresetEntry(n)) return kPreset;
    if (IsProtected(n)) return kProtected;
    if (CheckAccess(access, 9, 12) != kOk) return kGuardRefused;
    if (clearUndo_) {
        uint8_t* p = nullptr;
        if (GetEntryPointer(n, &p) == kOk) std::memcpy(clearUndo_, p, entrySize_);
        SetStateForced(9, int32_t(n), kAllPlanes);
        SetStateForced(4, State(4) | 4, kAllPlanes);
        PostLib(4, n, 0, 4);
    }
    const MemStatus s = ClearStorage(MapEntryToStorage(n));
    SetValidFlag(n, false);
    PostLib(3, n);
    return s;
}

MemStatus CLibraryBase::GetEntryData(uint32_t variant, uint32_t n, uint8_t* buffer, uint32_t* size, bool setSize)
{
    if (!initialised_) return kNotPossible;
    if (n > GetLastEntry()) return kBadRange;
    if (*size < entrySize_) return kTooSmall;
    if (variant >= GetVariantCount()) return kBadRange;
    SelectVariant(variant);
    uint8_t* p = nullptr;
    const MemStatus s = GetStoragePointer(MapEntryToStorage(n), &p);
    if (s != kOk) return s;
    std::memcpy(buffer, p, sizes_[variant]);
    std::memset(buffer + sizes_[variant], 0, entrySize_ - sizes_[variant]);
    if (setSize) *size = entrySize_;
    return kOk;
}

MemStatus CLibraryBase::GetEntryDataAsStored(uint32_t n, uint8_t* buffer, uint32_t* size)
{
    if (!initialised_) return kNotPossible;
    if (n > GetLastEntry()) return kBadRange;
    if (*size < entrySize_) return kTooSmall;
    uint8_t* p = nullptr;
    const MemStatus s = GetEntryPointer(n, &p);
    if (s != kOk) return s;
    const uint32_t bytes = GetVariantSize(p[19]) ? GetVariantSize(p[19]) : entrySize_;
    std::memcpy(buffer, p, bytes);
    std::memset(buffer + bytes, 0, entrySize_ - bytes);
    // The initial scene of the second console variant carries its own output patch.
    if (number_ == 0 && n == 0 && memory_->IsSecondEdition()) return PatchInitialSceneRecord(buffer, size);
    return kOk;
}

MemStatus CLibraryBase::SetEntryData(uint32_t n, const uint8_t* record, uint32_t size, uint32_t planes,
                                     bool ignoreProtect, uint32_t access)
{
    (void)planes;
    if (!initialised_) return kNotPossible;
    if (n > GetLastEntry()) return kBadRange;
    if (IsPresetStorage(n)) return kPreset;
    if (CheckAccess(access, 7, 10) != kOk) return kGuardRefused;
    if (!ignoreProtect && HasData(n, false) && IsProtected(n)) return kProtected;
    // Pick the variant whose record type the record names (byte 19).
    if (size > 19 && record[19] < GetVariantCount()) SelectVariant(record[19]);
    uint8_t* p = nullptr;
    MemStatus s = GetEntryPointer(n, &p);
    if (s != kOk) return s;
    // Import into the work buffer first: the entry keeps its data on failure.
    s = ImportStoredRecord(record, size, recordWork_, largestSize_);
    if (s != kOk) return s;
    std::memcpy(p, recordWork_, entrySize_);
    SetValidFlag(n, true);
    DropStoreUndoFor(n);
    DropRecallUndo();
    DropEditUndo();
    PostLib(2, n, 0xFFFF, 0);
    return kOk;
}

MemStatus CLibraryBase::GetCurrentData(uint32_t variant, uint32_t channel, uint8_t* buffer, uint32_t size)
{
    if (!initialised_ || !recordWork_) return kNotPossible;
    std::memset(buffer, 0, size);
    if (size < entrySize_) return kTooSmall;
    return ReadRecord(variant, channel, buffer, false);
}

MemStatus CLibraryBase::SetCurrentData(uint32_t variant, uint32_t channel, uint32_t planes, const uint8_t* record,
                                       uint32_t size, bool keepFilter, uint32_t access)
{
    if (!initialised_ || !recordWork_) return kNotPossible;
    if (CheckAccess(access, 6, 0) != kOk) return kGuardRefused;
    if (size > 19 && record[19] < GetVariantCount()) SelectVariant(record[19]);
    MemStatus s = ImportStoredRecord(record, size, recordWork_, largestSize_);
    if (s != kOk) return s;
    busy_ = 1;
    const WriteFilter filter = writeFilter_;
    if (!keepFilter) writeFilter_ = nullptr;
    ProcRecord pr{uint16_t(variant), uint16_t(channel), 0xFFFF, recordWork_[19], recordWork_};
    s = RunRecall(pr, planes, keepFilter, 0, channel, recordWork_);
    writeFilter_ = filter;
    UpdateChannelOnSummaries(memory_->GetElements(), planes);
    UpdateLcrIndicators(memory_->GetElements(), planes);
    memory_->GetElement(0)->Post(38, planes ? planes : kAllPlanes, number_, 0xFFFF, variant, channel);
    busy_ = 0;
    return s;
}

MemStatus CLibraryBase::GetValueInRecord(uint32_t elementId, uint32_t prm, uint32_t ch, int32_t* value,
                                         const uint8_t* record)
{
    const uint32_t saved = variant_;
    if (record && record[19] < GetVariantCount()) SelectVariant(record[19]);
    MemStatus s = CCollectionBase::GetValueInRecord(elementId, prm, ch, value, record);
    for (uint32_t k = 0; s == kBadRange && k < GetVariantCount(); ++k) {
        SelectVariant(k);
        s = CCollectionBase::GetValueInRecord(elementId, prm, ch, value, record);
    }
    SelectVariant(saved);
    return s;
}

}  // namespace jn8s

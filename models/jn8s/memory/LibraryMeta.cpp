// Library entry metadata (titles, protect, scene comment and date), values
// inside stored entries, store and recall undo and the entry order table.
#include <cstring>

#include "Jn8sMemory.h"
#include "Jn8sProcs.h"
#include "Jn8sSupport.h"
#include "LibraryContexts.h"
#include "RecordChecksum.h"

namespace jn8s {

MemStatus CLibraryBase::CheckedEntrySlot(uint32_t n, uint8_t** out) const
{
    if (n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNotPossible;
    return GetEntryPointer(n, out);
}

// ---- titles and protect ----

MemStatus CLibraryBase::GetBackupTitle(uint8_t* out17)
{
    return memory_->GetElement(324)->GetChannelBytes(RecordTag(), 0, 3, out17);
}

MemStatus CLibraryBase::SetBackupTitle(const uint8_t* title, uint32_t planes, uint32_t access)
{
    return memory_->GetElement(324)->SetChannelParams(RecordTag(), 0, 3, title, planes, access);
}

MemStatus CLibraryBase::SetTitle(uint32_t n, const uint8_t* title, uint32_t planes, uint32_t access)
{
    if (!initialised_) return kNotPossible;
    if (CheckAccess(access, 9, 12) != kOk) return kGuardRefused;
    if (n == 0xFFFF) {
        SetBackupTitle(title, planes, 0);
        return kOk;
    }
    if (n > GetLastEntry()) return kBadRange;
    if (IsPresetEntry(n)) return kPreset;
    if (IsPresetStorage(MapEntryToStorage(n)) || !HasData(n, false)) return kNotPossible;
    if (IsProtected(n)) return kProtected;
    uint8_t* p = nullptr;
    const MemStatus s = GetEntryPointer(n, &p);
    if (s != kOk) return s;
    std::memcpy(p, title, 16);
    const MemStatus c = UpdateEntryChecksum(n);
    PostLib(5, n);
    return c;
}

MemStatus CLibraryBase::GetTitle(uint32_t n, uint8_t* out17)
{
    if (!initialised_) return kNotPossible;
    if (n == 0xFFFF) {
        GetBackupTitle(out17);
        return kOk;
    }
    if (n > GetLastEntry()) return kBadRange;
    if (number_ == 9 && n >= 55 && n <= 57) {
        std::memcpy(out17, "Reserved        ", 17);
        return kOk;
    }
    uint8_t* p = nullptr;
    if (!HasData(n, false) || GetEntryPointer(n, &p) != kOk) std::memset(out17, ' ', 16);
    else std::memcpy(out17, p, 16);
    out17[16] = 0;
    return kOk;
}

bool CLibraryBase::IsProtected(uint32_t n) const
{
    if (!initialised_) return false;
    if (n > GetLastEntry()) return true;
    uint8_t* p = nullptr;
    if (!HasData(n, false) || GetEntryPointer(n, &p) != kOk) return false;
    return p[18] & 1;
}

MemStatus CLibraryBase::SetProtect(uint32_t n, bool on, uint32_t planes, uint32_t access)
{
    (void)planes;
    if (!initialised_ || !HasData(n, false)) return kNotPossible;
    if (n > GetLastEntry()) return kBadRange;
    if (IsPresetEntry(n)) return kPreset;
    if (CheckAccess(access, 9, 12) != kOk) return kGuardRefused;
    uint8_t* p = nullptr;
    MemStatus s = GetEntryPointer(n, &p);
    if (s != kOk) return s;
    p[18] = uint8_t((p[18] & ~1u) | (on ? 1u : 0u));
    s = UpdateEntryChecksum(n);
    PostLib(7, n, on ? 1 : 0);
    return s;
}

MemStatus CLibraryBase::SetTitleInRecord(uint8_t* record, const uint8_t* title) const
{
    if (reinterpret_cast<uintptr_t>(record) % 4) return kNotPossible;
    std::memcpy(record, title, 16);
    return UpdateRecordChecksum(record);
}

MemStatus CLibraryBase::GetTitleInRecord(const uint8_t* record, uint8_t* out17) const
{
    if (reinterpret_cast<uintptr_t>(record) % 4) return kNotPossible;
    if (!IsRecordChecksumValid(record)) return kNoData;
    std::memcpy(out17, record, 16);
    out17[16] = 0;
    return kOk;
}

MemStatus CLibraryBase::SetProtectInRecord(uint8_t* record, bool on) const
{
    if (reinterpret_cast<uintptr_t>(record) % 4) return kNotPossible;
    record[18] = uint8_t((record[18] & ~1u) | (on ? 1u : 0u));
    return UpdateRecordChecksum(record);
}

bool CLibraryBase::GetProtectInRecord(const uint8_t* record) const
{
    if (reinterpret_cast<uintptr_t>(record) % 4 || !IsRecordChecksumValid(record)) return false;
    return record[18] & 1;
}

MemStatus CLibraryBase::GetNumberText(uint32_t n, char* out5) const
{
    if (!initialised_) return kNotPossible;
    if (n > GetLastEntry()) return kBadRange;
    // Sixteen-bit arithmetic: the scene list shows numbers up to 300.
    const uint16_t v = uint16_t(GetFirstEntry() + n - 1);
    const uint16_t shown = uint16_t(v % 1000);
    out5[0] = shown >= 100 ? char('0' + shown / 100) : ' ';
    out5[1] = shown >= 10 ? char('0' + shown / 10 % 10) : ' ';
    out5[2] = char('0' + shown % 10);
    out5[3] = '.';
    out5[4] = 0;
    return kOk;
}

// ---- scene comment and date ----

MemStatus CLibraryBase::SetComment(uint32_t n, const char* text, uint32_t length, uint32_t planes, uint32_t access)
{
    if (!IsMirror()) return kNotPossible;
    if (n != 0xFFFF && IsPresetStorage(n)) return kPreset;
    if (uint8_t(length) > 32) return kBadRange;
    uint8_t buffer[32] = {};
    std::memcpy(buffer, text, uint8_t(length));
    if (n == 0xFFFF) return memory_->GetElement(1)->SetChannelParams(0, 0, 7, buffer, planes, access);
    if (n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNotPossible;
    const MemStatus s = SetEntryValueRange(n, 1, 0, 0, 7, buffer, planes, false, access);
    PostLib(18, n);
    return s;
}

MemStatus CLibraryBase::GetComment(uint32_t n, char* out33)
{
    if (!IsMirror()) return kNotPossible;
    if (n == 0xFFFF)
        return memory_->GetElement(1)->GetChannelBytes(0, 0, 7, reinterpret_cast<uint8_t*>(out33));
    if (n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNotPossible;
    return GetEntryValueRange(n, 1, 0, 0, 7, reinterpret_cast<uint8_t*>(out33));
}

MemStatus CLibraryBase::SetDateTime(uint32_t n, const uint8_t* six, uint32_t planes)
{
    if (!IsMirror()) return kNotPossible;
    if (n == 0xFFFF) {
        for (uint32_t c = 0; c < 6; ++c) memory_->GetElement(2)->SetValueForced(c, 0, six[c], planes, 0);
        return kOk;
    }
    if (n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNotPossible;
    MemStatus first = kOk;
    for (uint32_t c = 0; c < 6; ++c) {
        // A field that already holds its value is not a failure of the call.
        const MemStatus s = SetEntryValue(n, 2, c, 0, six[c], planes, false, 0);
        if (first == kOk && s != kOk && s != kUnchanged) first = s;
    }
    PostLib(20, n, (uint32_t(six[0]) << 16) | (six[1] << 8) | six[2], (uint32_t(six[3]) << 16) | (six[4] << 8) | six[5]);
    return first;
}

MemStatus CLibraryBase::GetDateTime(uint32_t n, uint8_t* six)
{
    std::memset(six, 0, 6);
    if (!IsMirror()) return kNotPossible;
    for (uint32_t c = 0; c < 6; ++c) {
        int32_t v = 0;
        if (n == 0xFFFF) {
            v = memory_->GetElement(2)->GetRawValue(c, 0);
        } else {
            if (n > GetLastEntry()) return kBadRange;
            if (!HasData(n, false)) return kNotPossible;
            const MemStatus s = GetEntryValue(n, 2, c, 0, &v);
            if (s != kOk) return s;
        }
        six[c] = uint8_t(v);
    }
    return kOk;
}

MemStatus CLibraryBase::SetLink(uint32_t kind, uint32_t n, uint32_t entry, uint32_t on, uint32_t planes)
{
    static constexpr uint32_t kElement[3] = {20, 21, 22}, kTarget[3] = {1, 2, 10};
    if (!IsMirror() || kind > 2) return kNotPossible;
    if (n != 0xFFFF && IsPresetStorage(n)) return kPreset;
    CLibraryBase* target = memory_->GetLibrary(kTarget[kind]);
    if (!target || entry > target->GetLastEntry() + 1) return kBadRange;
    CElement* e = memory_->GetElement(kElement[kind]);
    if (n == 0xFFFF) {
        e->SetValueForced(0, 0, int32_t(on & 0xFF), planes, 0);
        e->SetValueForced(0, 1, int32_t(entry), planes, 0);
        return kOk;
    }
    if (n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNotPossible;
    const MemStatus s = InSceneContext(n, [&] {
        e->SetValueForced(0, 0, int32_t(on & 0xFF), planes, 0);
        e->SetValueForced(0, 1, int32_t(entry), planes, 0);
        return UpdateEntryChecksum(n);
    });
    if (s != kOk) return s;
    PostLib(15 + kind, n, on, entry);
    return kOk;
}

MemStatus CLibraryBase::GetLink(uint32_t kind, uint32_t n, uint16_t* entry, uint8_t* on)
{
    static constexpr uint32_t kElement[3] = {20, 21, 22};
    *entry = 0;
    if (!IsMirror() || kind > 2) return kNotPossible;
    CElement* e = memory_->GetElement(kElement[kind]);
    auto read = [&] {
        *on = e->GetRawValue(0, 0) != 0;
        *entry = uint16_t(e->GetRawValue(0, 1));
        return kOk;
    };
    if (n == 0xFFFF) return read();
    if (n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNotPossible;
    return InSceneContext(n, read);
}

// ---- values inside stored entries ----

MemStatus CLibraryBase::GetValueFromEntry(uint32_t n, uint32_t elementId, uint32_t prm, uint32_t ch, int32_t* out)
{
    *out = 0;
    if (!initialised_) return kNotPossible;
    uint8_t* p = nullptr;
    if (n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNoData;
    const MemStatus s = GetEntryPointer(n, &p);
    return s != kOk ? s : GetValueInRecord(elementId, prm, ch, out, p);
}

MemStatus CLibraryBase::SetValueInEntry(uint32_t n, uint32_t elementId, uint32_t prm, uint32_t ch, int32_t value)
{
    if (!initialised_) return kNotPossible;
    if (n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNoData;
    if (IsPresetEntry(n)) return kPreset;
    uint8_t* p = nullptr;
    MemStatus s = GetEntryPointer(n, &p);
    if (s != kOk) return s;
    const uint32_t saved = variant_;
    SelectVariant(p[19] < GetVariantCount() ? p[19] : 0);
    s = SetValueInRecord(elementId, prm, ch, value, p);
    SelectVariant(saved);
    if (s == kOk) UpdateEntryChecksum(n);
    return s;
}

MemStatus CLibraryBase::SetEntryValue(uint32_t n, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value,
                                      uint32_t planes, bool ignoreProtect, uint32_t access)
{
    if (n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNotPossible;
    if (IsPresetEntry(n)) return kPreset;
    if (!ignoreProtect && !(elementId == 326 && prm == 0) && IsProtected(n)) return kProtected;
    CElement* e = memory_->GetElement(elementId);
    if (!e) return kBadRange;
    int32_t readBack = value;
    MemStatus s;
    if (IsMirror() && e->GetKind() == kArea0) {
        s = InSceneContext(n, [&] {
            const MemStatus w = e->SetValueForced(ch, prm, value, planes, access);
            UpdateEntryChecksum(n);
            readBack = e->GetRawValue(ch, prm);
            return w;
        });
    } else {
        s = SetValueInEntry(n, elementId, prm, ch, value);
        GetValueFromEntry(n, elementId, prm, ch, &readBack);
    }
    if (s == kOk) memory_->GetElement(0)->Post(54, kAllPlanes, number_, n, uint32_t(readBack), elementId);
    return s;
}

MemStatus CLibraryBase::GetEntryValue(uint32_t n, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t* out)
{
    CElement* e = memory_->GetElement(elementId);
    if (!e) return kBadRange;
    *out = e->GetDefaultValue(ch, prm);
    if (n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNotPossible;
    if (IsMirror() && e->GetKind() == kArea0) {
        if (number_ == 0 && n == 0 && elementId == 149 && prm == 0 && ch < e->GetChannelCount() &&
            memory_->IsSecondEdition()) {
            *out = GetEditionOutputTable()[ch];
            return kOk;
        }
        return InSceneContext(n, [&] {
            *out = e->GetRawValue(ch, prm);
            return kOk;
        });
    }
    return GetValueFromEntry(n, elementId, prm, ch, out);
}

MemStatus CLibraryBase::LocateValueInStorage(uint32_t n, uint32_t elementId, uint32_t prm, uint8_t** address,
                                             uint32_t* channels)
{
    uint8_t* p = nullptr;
    MemStatus s = GetEntryPointer(n, &p);
    if (s != kOk) return s;
    uint32_t offset = 0, bit = 0;
    const uint32_t saved = variant_;
    SelectVariant(p[19] < GetVariantCount() ? p[19] : 0);
    s = LocateValue(CurrentLayout(), elementId, prm, 0, &offset, &bit, channels);
    SelectVariant(saved);
    if (s == kOk) *address = p + offset;
    return s;
}

MemStatus CLibraryBase::SetEntryValues(uint32_t n, uint32_t elementId, uint32_t prm, uint32_t bytes,
                                       const void* values, bool ignoreProtect)
{
    CElement* e = memory_->GetElement(elementId);
    if (!e || n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNotPossible;
    if (IsPresetEntry(n)) return kPreset;
    if (!ignoreProtect && !(elementId == 326 && prm == 0) && IsProtected(n)) return kProtected;
    if (IsMirror() && e->GetKind() == kArea0)
        return InSceneContext(n, [&] {
            const MemStatus s = e->SetParamValuesFromBuffer(prm, values, bytes, 0);
            UpdateEntryChecksum(n);
            return s;
        });
    uint8_t* address = nullptr;
    uint32_t size = 0;
    const MemStatus s = StoredValues(n, e, prm, bytes, &address, &size);
    if (s != kOk) return s;
    std::memcpy(address, values, size);
    return UpdateEntryChecksum(n);
}

MemStatus CLibraryBase::StoredValues(uint32_t n, CElement* e, uint32_t prm, uint32_t bytes, uint8_t** address,
                                     uint32_t* size)
{
    uint32_t channels = 0;
    const MemStatus s = LocateValueInStorage(n, e->GetId(), prm, address, &channels);
    if (s != kOk) return s;
    *size = e->GetParamBytes(prm, channels);
    return bytes < *size ? kTooSmall : kOk;
}

MemStatus CLibraryBase::GetEntryValues(uint32_t n, uint32_t elementId, uint32_t prm, uint32_t bytes, void* out)
{
    CElement* e = memory_->GetElement(elementId);
    if (!e || n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNotPossible;
    if (IsMirror() && e->GetKind() == kArea0) {
        if (number_ == 0 && n == 0 && elementId == 149 && prm == 0 && memory_->IsSecondEdition()) {
            if (bytes < e->GetChannelCount()) return kTooSmall;
            std::memcpy(out, GetEditionOutputTable(), e->GetChannelCount());
            return kOk;
        }
        return InSceneContext(n, [&] { return e->GetParamValues(prm, out, bytes); });
    }
    // Outside the scene list the values are copied as stored (big-endian).
    uint8_t* address = nullptr;
    uint32_t size = 0;
    const MemStatus s = StoredValues(n, e, prm, bytes, &address, &size);
    if (s == kOk) std::memcpy(out, address, size);
    return s;
}

MemStatus CLibraryBase::SetEntryValueRange(uint32_t n, uint32_t elementId, uint32_t ch, uint32_t first,
                                           uint32_t last, const uint8_t* values, uint32_t planes,
                                           bool ignoreProtect, uint32_t access)
{
    if (n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNotPossible;
    if (IsPresetEntry(n)) return kPreset;
    if (!ignoreProtect && elementId != 326 && IsProtected(n)) return kProtected;
    CElement* e = memory_->GetElement(elementId);
    if (!e) return kBadRange;
    if (IsMirror() && e->GetKind() == kArea0)
        return InSceneContext(n, [&] {
            const MemStatus s = e->SetChannelParams(ch, first, last, values, planes, access);
            UpdateEntryChecksum(n);
            return s;
        });
    for (uint32_t p = first; p <= last; ++p) {
        const MemStatus s = SetEntryValue(n, elementId, ch, p, int32_t(vega::LoadBE32(values + 4 * (p - first))),
                                          planes, ignoreProtect, access);
        if (s != kOk) return s;
    }
    return kOk;
}

MemStatus CLibraryBase::GetEntryValueRange(uint32_t n, uint32_t elementId, uint32_t ch, uint32_t first,
                                           uint32_t last, uint8_t* out)
{
    CElement* e = memory_->GetElement(elementId);
    if (!e || n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNotPossible;
    if (IsMirror() && e->GetKind() == kArea0)
        return InSceneContext(n, [&] { return e->GetChannelBytes(ch, first, last, out); });
    for (uint32_t p = first; p <= last; ++p) {
        int32_t v = 0;
        GetEntryValue(n, elementId, ch, p, &v);
        vega::StoreBE32(out + 4 * (p - first), uint32_t(v));
    }
    out[4 * (last - first + 1)] = 0;
    return kOk;
}

// ---- undo ----

uint32_t CLibraryBase::GetUndoKinds() const
{
    return (storeUndo_ ? 1u : 0u) | (recallUndo_[0] ? 2u : 0u) | (clearUndo_ ? 4u : 0u) |
           (clipboard_ && editUndo_ && orderTable_ ? 8u : 0u);
}

uint32_t CLibraryBase::GetUndoAvailable() const
{
    if (GetUndoKinds() == 0) return 0;
    uint32_t bits = uint32_t(State(4));
    if (recallUndo_[0] && (!keepRecallUndo_ || memory_->GetElement(306)->GetRawValue(0, 44) != 0)) bits &= ~2u;
    return bits;
}

void CLibraryBase::DropStoreUndo()
{
    if (!storeUndo_) return;
    SetStateForced(5, 0, kAllPlanes);
    SetStateForced(4, State(4) & ~1, kAllPlanes);
}

void CLibraryBase::DropRecallUndo()
{
    if (!recallUndo_[0]) return;
    recallUndoActive_ = 0;
    SetStateForced(6, 0, kAllPlanes);
    SetStateForced(4, State(4) & ~2, kAllPlanes);
}

void CLibraryBase::DropEditUndo()
{
    if (!(clipboard_ && editUndo_ && orderTable_)) return;
    SetStateForced(12, 0, kAllPlanes);
    SetStateForced(11, 0, kAllPlanes);
}

void CLibraryBase::DropStoreUndoFor(uint32_t n)
{
    if (storeUndo_ && State(5) == int32_t(n)) DropStoreUndo();
}

void CLibraryBase::DropEditUndoFor(uint32_t n)
{
    if (GetUndoKinds() & 8 && State(12) == int32_t(n)) DropEditUndo();
}

MemStatus CLibraryBase::UndoStore(uint32_t planes, uint32_t access)
{
    (void)planes;
    if (!storeUndo_ || !(GetUndoAvailable() & 1)) return kNotPossible;
    const uint32_t e = uint32_t(State(5));
    if (HasData(e, false) && IsProtected(e)) return kProtected;
    if (CheckAccess(access, 9, 12) != kOk) return kGuardRefused;
    PostLib(33, e, 1, 1);
    uint8_t* p = nullptr;
    const MemStatus s = GetEntryPointer(e, &p);
    if (s != kOk) return s;
    for (uint32_t i = 0; i < entrySize_; ++i) std::swap(p[i], storeUndo_[i]);
    PostLib(4, e, 1, 1);
    return kOk;
}

MemStatus CLibraryBase::UndoRecall(uint32_t planes, bool writeToRecord, uint32_t access)
{
    if (!recallUndo_[0] || !(GetUndoAvailable() & 2)) return kNotPossible;
    if (CheckAccess(access, 8, 11) != kOk) return kGuardRefused;
    CElement* e0 = memory_->GetElement(0);
    const bool savedRecordWrite = e0->GetWriteToRecordFlag();
    if (writeToRecord) e0->SetWriteToRecordFlag(true);
    const int32_t d = State(6);
    PostLib(33, uint32_t(d), 1, 2);
    const uint8_t savedInProgress = recallInProgress_;
    recallInProgress_ = 1;
    recallWord_ = uint16_t(d);
    const uint32_t variant = uint32_t(State(8));
    const uint32_t channel = uint32_t(State(7));
    ProcRecord pr{uint16_t(variant), uint16_t(channel), uint16_t(State(1)), 0, nullptr};
    ReadRecord(variant, channel, recallUndo_[recallUndoActive_ ^ 1], true);
    const bool bulk = e0->GetBulkWriteFlag();
    e0->SetBulkWriteFlag(true);
    CElement* const* el = memory_->GetElements();
    if (RecallProc pre = memory_->Model().preRecallProcs.At(variantDesc_->preRecall)) pre(el, pr, planes, 1, 0);
    WriteRecord(0, variant, channel, planes & RecallPlaneWord(), recallUndo_[recallUndoActive_]);
    if (RecallProc post = memory_->Model().postRecallProcs.At(variantDesc_->postRecall)) post(el, pr, planes, 1, 0);
    SetStateForced(6, State(1), planes);
    SetStateForced(0, d, planes);
    SetStateForced(1, d, planes);
    recallUndoActive_ ^= 1;
    if (number_ == 9) memory_->GetElement(337)->SetValue(channel, 0, d, kAllPlanes, 0);
    e0->SetBulkWriteFlag(bulk);
    SetStateForced(2, 1, planes);
    PostLib(4, uint32_t(State(6)), 1, 2);
    recallInProgress_ = savedInProgress;
    if (writeToRecord) e0->SetWriteToRecordFlag(savedRecordWrite);
    return kOk;
}

// ---- entry order ----

MemStatus CLibraryBase::InitOrderTable()
{
    if (!orderTable_) return kNotPossible;
    for (uint32_t i = 0; i < GetEntryCount(); ++i) vega::StoreBE16(orderTable_ + 2 * i, uint16_t(i));
    return kOk;
}

uint32_t CLibraryBase::GetOrderTableSize() const { return orderTable_ ? GetEntryCount() * 2 : 0; }

MemStatus CLibraryBase::CopyOrderTable(uint8_t* dest, uint32_t size) const
{
    if (!orderTable_) return kNotPossible;
    if (size < GetOrderTableSize()) return kTooSmall;
    std::memcpy(dest, orderTable_, GetOrderTableSize());
    return kOk;
}

MemStatus CLibraryBase::SetOrderTable(const uint8_t* source, uint32_t size)
{
    if (!orderTable_) return kNotPossible;
    if (size != GetOrderTableSize()) return kBadLength;
    std::memcpy(orderTable_, source, size);
    PostLib(50, 0);
    return kOk;
}

uint32_t CLibraryBase::GetOrderedEntry(uint32_t n) const
{
    return orderTable_ && n <= GetLastEntry() ? vega::LoadBE16(orderTable_ + 2 * n) : n;
}

}  // namespace jn8s

// Scene list editing: clipboard copy, paste, delete, cut and insert through
// the entry order table, one level of edit undo; clear undo and the undo
// buffers as records.
#include <cstring>

#include "Jn8sMemory.h"
#include "Jn8sProcs.h"
#include "Jn8sSupport.h"
#include "RecordChecksum.h"

namespace jn8s {

void CLibraryBase::MoveOrder(uint32_t from, uint32_t to)
{
    const uint16_t slot = vega::LoadBE16(orderTable_ + 2 * from);
    if (from < to) std::memmove(orderTable_ + 2 * from, orderTable_ + 2 * (from + 1), 2 * (to - from));
    else std::memmove(orderTable_ + 2 * (to + 1), orderTable_ + 2 * to, 2 * (from - to));
    vega::StoreBE16(orderTable_ + 2 * to, slot);
}

MemStatus CLibraryBase::CopyToClipboard(uint32_t n, uint32_t planes, uint32_t access)
{
    (void)planes;
    if (!HasEditHolder()) return kNotPossible;
    if (n > GetLastEntry()) return kBadRange;
    if (!HasData(n, false)) return kNoData;
    if (CheckAccess(access, 9, 12) != kOk) return kGuardRefused;
    uint8_t* p = nullptr;
    const MemStatus s = GetEntryPointer(n, &p);
    if (s != kOk) return s;
    std::memcpy(clipboard_, p, entrySize_);
    if (n == 0) {
        CElement* e0 = memory_->GetElement(0);
        e0->SetContextData(clipboard_ + kRecordHeaderBytes, false);
        AdjustInitialScene(memory_->GetElements(), 0, true, false);
        e0->SetContextData(e0->GetBase(), false);
    }
    clipboard_[18] &= uint8_t(~1u);
    vega::WriteRecordChecksum(clipboard_, entrySize_);
    SetStateForced(10, 1, planes);
    PostLib(9, n);
    return kOk;
}

MemStatus CLibraryBase::PasteFromClipboard(uint32_t n, uint32_t planes, uint32_t access)
{
    if (!HasEditHolder()) return kNotPossible;
    if (n > GetLastEntry() || IsPresetEntry(n)) return kBadRange;
    if (State(10) == 0) return kNotPossible;
    if (HasData(n, false) && IsProtected(n)) return kProtected;
    if (CheckAccess(access, 9, 12) != kOk) return kGuardRefused;
    uint8_t* p = nullptr;
    const MemStatus s = GetEntryPointer(n, &p);
    if (s != kOk) return s;
    std::memcpy(editUndo_, p, entrySize_);
    std::memcpy(p, clipboard_, entrySize_);
    SetStateForced(11, 4, planes);
    SetStateForced(12, int32_t(n), planes);
    DropStoreUndo();
    SetValidFlag(n, true);
    PostLib(10, n);
    return kOk;
}

MemStatus CLibraryBase::CheckEditTarget(uint32_t n, bool force, uint32_t access) const
{
    if (!HasEditHolder()) return kNotPossible;
    if (n <= GetLastPresetEntry() || n > GetLastEntry()) return kBadRange;
    if (HasData(n, false) && IsProtected(n) && !force) return kProtected;
    return CheckAccess(access, 9, 12);
}

MemStatus CLibraryBase::DeleteEntry(uint32_t n, bool force, uint32_t planes, uint32_t access)
{
    const MemStatus check = CheckEditTarget(n, force, access);
    if (check != kOk) return check;
    uint8_t* p = nullptr;
    const MemStatus s = GetEntryPointer(n, &p);
    if (s != kOk) return s;
    std::memcpy(editUndo_, p, entrySize_);
    std::memset(p, 0, entrySize_);
    SetStateForced(11, 2, planes);
    SetStateForced(12, int32_t(n), planes);
    DropStoreUndo();
    SetValidFlag(n, false);
    PostLib(11, n, force ? 1 : 0);
    return kOk;
}

MemStatus CLibraryBase::CutEntry(uint32_t n, bool force, uint32_t planes, uint32_t access)
{
    const MemStatus check = CheckEditTarget(n, force, access);
    if (check != kOk) return check;
    const bool held = HasData(n, false);
    PostLib(31, n, force ? 1 : 0);
    uint8_t* p = nullptr;
    const MemStatus s = GetEntryPointer(n, &p);
    if (s != kOk) return s;
    std::memcpy(clipboard_, p, entrySize_);
    std::memcpy(editUndo_, p, entrySize_);
    std::memset(p, 0, entrySize_);
    SetStateForced(10, held ? 1 : 2, planes);
    SetStateForced(11, 1, planes);
    SetStateForced(12, int32_t(n), planes);
    DropStoreUndo();
    SetValidFlag(n, false);
    OnOrderChange(0, n, 0);
    MoveOrder(n, GetLastEntry());
    OnOrderChange(1, n, 0);
    PostLib(8, n, force ? 1 : 0);
    return kOk;
}

MemStatus CLibraryBase::InsertFromClipboard(uint32_t n, uint32_t planes, uint32_t access)
{
    if (!HasEditHolder()) return kNotPossible;
    if (n <= GetLastPresetEntry() || n > GetLastEntry()) return kBadRange;
    if (State(10) == 0) return kNotPossible;
    if (CheckAccess(access, 9, 12) != kOk) return kGuardRefused;
    PostLib(35, n);
    DropStoreUndo();
    OnOrderChange(0, n, 1);
    MoveOrder(GetLastEntry(), n);
    OnOrderChange(1, n, 1);
    uint8_t* p = nullptr;
    const MemStatus s = GetEntryPointer(n, &p);
    if (s != kOk) return s;
    std::memcpy(editUndo_, p, entrySize_);
    std::memcpy(p, clipboard_, entrySize_);
    SetStateForced(11, 3, planes);
    SetStateForced(12, int32_t(n), planes);
    SetValidFlag(n, State(10) == 1);
    PostLib(12, n);
    return kOk;
}

MemStatus CLibraryBase::UndoEdit(uint32_t planes, uint32_t access)
{
    if (!HasEditHolder()) return kNotPossible;
    const uint32_t n = uint32_t(State(12));
    const int32_t e = State(11);
    if (e < 1 || e > 4 || n > GetLastEntry()) return kNotPossible;
    if ((e == 3 || e == 4) && HasData(n, false) && IsProtected(n)) return kProtected;
    if (CheckAccess(access, 9, 12) != kOk) return kGuardRefused;
    PostLib(34, n);
    uint8_t* p = nullptr;
    switch (e) {
    case 1:
        OnOrderChange(0, n, 2);
        MoveOrder(GetLastEntry(), n);
        OnOrderChange(1, n, 2);
        if (GetEntryPointer(n, &p) != kOk) return kNotPossible;
        std::memcpy(p, editUndo_, entrySize_);
        SetStateForced(11, 0, planes);
        SetValidFlag(n, IsRecordChecksumValid(p));
        break;
    case 3:
        OnOrderChange(0, n, 3);
        MoveOrder(n, GetLastEntry());
        OnOrderChange(1, n, 3);
        if (GetEntryPointer(GetLastEntry(), &p) != kOk) return kNotPossible;
        std::memcpy(p, editUndo_, entrySize_);
        SetStateForced(11, 0, planes);
        SetValidFlag(n, HasData(n, true));
        SetValidFlag(GetLastEntry(), HasData(GetLastEntry(), true));
        break;
    default:
        if (GetEntryPointer(n, &p) != kOk) return kNotPossible;
        std::memcpy(p, editUndo_, entrySize_);
        SetStateForced(11, 0, planes);
        SetValidFlag(n, HasData(n, true));
        break;
    }
    PostLib(13, n, uint32_t(e));
    return kOk;
}

MemStatus CLibraryBase::UndoClear(uint32_t planes, uint32_t access)
{
    (void)planes;
    if (!clearUndo_ || !(GetUndoAvailable() & 4)) return kNotPossible;
    if (CheckAccess(access, 9, 12) != kOk) return kGuardRefused;
    const uint32_t e = uint32_t(State(9));
    PostLib(33, e, 1, 4);
    uint8_t* p = nullptr;
    const MemStatus s = GetEntryPointer(e, &p);
    if (s != kOk) return s;
    memSwap(p, clearUndo_, entrySize_);
    // The entry holds its record again.
    SetValidFlag(e, HasData(e, true));
    PostLib(4, e, 1, 4);
    return kOk;
}

MemStatus CLibraryBase::SaveRecallUndo(uint32_t variant, uint32_t channel, bool undoInstead, uint32_t planes)
{
    if (!recallUndo_[0]) return kNotPossible;
    if (undoInstead) return UndoRecall(planes, false, 0);
    ReadRecord(variant, channel, recallUndo_[recallUndoActive_], true);
    SetStateForced(6, State(1), planes);
    return kOk;
}

uint8_t* CLibraryBase::UndoBufferOf(uint32_t kind) const
{
    switch (kind) {
    case 1: return storeUndo_;
    case 2: return recallUndo_[recallUndoActive_];
    case 4: return clearUndo_;
    case 8: return HasEditHolder() ? editUndo_ : nullptr;
    default: return nullptr;
    }
}

MemStatus CLibraryBase::GetUndoBuffer(uint32_t kind, uint8_t* destination, uint32_t size) const
{
    if (kind != 1 && kind != 2 && kind != 4 && kind != 8) return kBadRange;
    uint8_t* buffer = UndoBufferOf(kind);
    if (!buffer || (kind == 8 && State(11) == 0)) return kNotPossible;
    if (size < entrySize_) return kTooSmall;
    std::memcpy(destination, buffer, entrySize_);
    return kOk;
}

MemStatus CLibraryBase::SetUndoBuffer(uint32_t kind, const uint8_t* source, uint32_t size)
{
    if (kind != 1 && kind != 2 && kind != 4 && kind != 8) return kBadRange;
    uint8_t* buffer = UndoBufferOf(kind);
    if (!buffer) return kNotPossible;
    if (size != entrySize_) return kTooSmall;
    std::memcpy(buffer, source, entrySize_);
    return kOk;
}

}  // namespace jn8s

// Undo of store, recall and clear, and the editing of a reorderable list
// (copy, cut, paste, insert, delete and their undo) with its order table and
// read-only boundary.
#include <cstring>
#include <utility>

#include "LibraryBase.h"

namespace vega {

namespace {

void SwapBytes(uint8_t* a, uint8_t* b, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) std::swap(a[i], b[i]);
}

}  // namespace

uint32_t CLibraryBase::GetUndoCapabilities() const
{
    return (storeUndo_ ? kUndoStore : 0) | (recallUndo_ ? kUndoRecall : 0) | (clearUndo_ ? kUndoClear : 0) |
           (edit_ && edit_->Present() ? kUndoEdit : 0);
}

uint16_t CLibraryBase::GetUndoState() { return GetUndoCapabilities() ? uint16_t(Status(kStatusUndoBits)) : 0; }

uint16_t CLibraryBase::GetReadOnlyBoundary() const
{
    if (!edit_ || !edit_->Present()) return LastPreset();
    uint16_t boundary;
    std::memcpy(&boundary, edit_->order + 2 * GetEntryCount(), 2);
    return boundary;
}

MemStatus CLibraryBase::InitOrderTable()
{
    if (!edit_ || !edit_->Present()) return kMemNotSupported;
    const uint32_t count = GetEntryCount();
    for (uint32_t i = 0; i < count; ++i) StoreBE16(edit_->order + 2 * i, uint16_t(i));
    const uint16_t boundary = LastPreset();
    std::memcpy(edit_->order + 2 * count, &boundary, 2);
    return kMemOk;
}

void CLibraryBase::ClearStoreUndo()
{
    if (!storeUndo_) return;
    const uint32_t all = GetMemory()->Revision().allPlanes;
    storeUndo_->live = 0;
    SetStatus(kStatusStoreUndoEntry, 0, all);
    SetStatus(kStatusUndoBits, Status(kStatusUndoBits) & ~int32_t(kUndoStore), all);
}

// Cleared undo state is written a second time into the record being
// written when the setup asks for it.
template <typename Write>
void CLibraryBase::WriteClearedUndo(Write&& write)
{
    write();
    CElement* setup = GetMemory()->GetElement(settings_.undoIntoRecordElement);
    CElement* ctx = Context();
    if (ctx && setup && settings_.undoIntoRecordParam < setup->GetParamCount() &&
        setup->GetRawValue(0, settings_.undoIntoRecordParam) != 0) {
        const bool old = ctx->GetInRecordFlag();
        ctx->SetInRecordFlag(true);
        write();
        ctx->SetInRecordFlag(old);
    }
}

void CLibraryBase::ClearRecallUndo()
{
    if (!recallUndo_) return;
    const uint32_t all = GetMemory()->Revision().allPlanes;
    recallUndo_->live = 0;
    WriteClearedUndo([&] {
        SetStatus(kStatusRecallUndoEntry, 0, all);
        SetStatus(kStatusUndoBits, Status(kStatusUndoBits) & ~int32_t(kUndoRecall), all);
    });
}

void CLibraryBase::ClearEditUndo()
{
    if (!edit_) return;
    const uint32_t all = GetMemory()->Revision().allPlanes;
    WriteClearedUndo([&] {
        SetStatus(kStatusEditEntry, 0, all);
        SetStatus(kStatusLastEdit, 0, all);
    });
}

uint32_t CLibraryBase::ResetUndo()
{
    {
        MemLockGuard lock(GetMemory()->GetLock());
        ClearStoreUndo();
        ClearRecallUndo();
    }
    ClearEditUndo();
    return 0;
}

void CLibraryBase::DropStoreUndoOf(uint32_t entry)
{
    if (storeUndo_ && uint32_t(Status(kStatusStoreUndoEntry)) == entry) ClearStoreUndo();
}

void CLibraryBase::DropEditUndoOf(uint32_t entry)
{
    if (edit_ && uint32_t(Status(kStatusEditEntry)) == entry) ClearEditUndo();
}

// ---------------------------------------------------------------- store, recall and clear undo

MemStatus CLibraryBase::UndoStore(uint32_t planes, uint32_t operation)
{
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckUndo(kUndoStore, operation); s != kMemOk) return s;
    const uint32_t e = uint32_t(Status(kStatusStoreUndoEntry));
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(e, &record); s != kMemOk) return s;
    SwapBytes(storeUndo_->buffers[0], record, entrySize_);
    RecheckHasData(e);
    Post(kEventUndo, e, 1, kUndoStore, planes);
    return kMemOk;
}

MemStatus CLibraryBase::UndoClear(uint32_t planes, uint32_t operation)
{
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckUndo(kUndoClear, operation); s != kMemOk) return s;
    const uint32_t e = uint32_t(Status(kStatusClearUndoEntry));
    uint8_t* record = nullptr;
    if (MemStatus s = GetRecordPointer(e, &record); s != kMemOk) return s;
    SwapBytes(clearUndo_->buffers[0], record, entrySize_);
    // The bit follows the record that is back, so the entry can be recalled again.
    RecheckHasData(e);
    Post(kEventUndo, e, 1, kUndoClear, planes);
    return kMemOk;
}

MemStatus CLibraryBase::UndoRecall(uint32_t planes, bool recordWrite, uint32_t operation)
{
    CMixerMemory* memory = GetMemory();
    MemLockGuard lock(memory->GetLock());
    if (MemStatus s = CheckUndo(kUndoRecall, operation); s != kMemOk) return s;
    CElement* ctx = Context();
    const bool oldInRecord = ctx ? ctx->GetInRecordFlag() : false;
    if (recordWrite && ctx) ctx->SetInRecordFlag(true);
    const uint32_t d = uint32_t(Status(kStatusRecallUndoEntry));
    const uint8_t savedActive = recallActive_;
    recallActive_ = 1;
    recallArgument_ = uint16_t(d);
    const uint32_t t = uint32_t(Status(kStatusRecallType));
    const uint32_t c = uint32_t(Status(kStatusRecallChannel));
    const uint32_t cur = uint32_t(Status(kStatusCurrentEntry));
    uint8_t* live = recallUndo_->buffers[recallUndo_->live];
    ReadRecord(t, c, recallUndo_->buffers[recallUndo_->live ^ 1], true);
    {
        const bool oldBulk = ctx ? ctx->GetBulkWriteFlag() : false;
        if (ctx) ctx->SetBulkWriteFlag(true);
        const uint32_t mask = planes & GetRecallPlaneMask();
        RecordProcInfo info{uint16_t(t), uint16_t(c), uint16_t(cur), 0, nullptr};
        RunPreRecallProc(info, mask, 1, 0);
        WriteRecord(0, t, c, mask, live, 0);
        RunPostRecallProc(info, mask, 1, 0);
        SetStatus(kStatusRecallUndoEntry, int32_t(cur), memory->Revision().allPlanes);
        SetStatus(kStatusLastEntry, int32_t(d), planes);
        SetStatus(kStatusCurrentEntry, int32_t(d), planes);
        SetStatus(kStatusEdited, 1, planes);
        recallUndo_->live ^= 1;
        if (GetNumber() == settings_.effectLibrary)
            if (CElement* e = memory->GetElement(settings_.effectEntryElement); e && c < e->GetChannelCount())
                e->SetValue(c, 0, int32_t(d), planes, 0);
        if (ctx) ctx->SetBulkWriteFlag(oldBulk);
    }
    Post(kEventUndo, cur, 1, kUndoRecall, planes);
    recallActive_ = savedActive;
    if (ctx) ctx->SetInRecordFlag(oldInRecord);
    return kMemOk;
}

// ---------------------------------------------------------------- undo buffers and the order table

MemStatus CLibraryBase::GetUndoBuffer(uint32_t kind, uint8_t* dst, uint32_t dstLen)
{
    MemLockGuard lock(GetMemory()->GetLock());
    if (!dst) return kMemNotSupported;
    if (dstLen < entrySize_) return kMemBufferTooSmall;
    const uint8_t* source = nullptr;
    switch (kind) {
    case kUndoStore: source = storeUndo_ ? storeUndo_->buffers[0] : nullptr; break;
    case kUndoRecall: source = recallUndo_ ? recallUndo_->buffers[recallUndo_->live] : nullptr; break;
    case kUndoClear: source = clearUndo_ ? clearUndo_->buffers[0] : nullptr; break;
    case kUndoEdit: source = edit_ && edit_->Present() && Status(kStatusLastEdit) != 0 ? edit_->undo : nullptr; break;
    default: return kMemOutOfRange;
    }
    if (!source) return kMemNotSupported;
    std::memcpy(dst, source, entrySize_);
    return kMemOk;
}

MemStatus CLibraryBase::SetUndoBuffer(uint32_t kind, const uint8_t* src, uint32_t len)
{
    MemLockGuard lock(GetMemory()->GetLock());
    if (!src) return kMemNotSupported;
    if (len != entrySize_) return kLibWrongSize;
    uint8_t* target = nullptr;
    switch (kind) {
    case kUndoStore: target = storeUndo_ ? storeUndo_->buffers[0] : nullptr; break;
    case kUndoRecall: target = recallUndo_ ? recallUndo_->buffers[recallUndo_->live] : nullptr; break;
    case kUndoClear: target = clearUndo_ ? clearUndo_->buffers[0] : nullptr; break;
    case kUndoEdit: target = edit_ && edit_->Present() ? edit_->undo : nullptr; break;
    default: return kMemOutOfRange;
    }
    if (!target) return kMemNotSupported;
    std::memcpy(target, src, entrySize_);
    return kMemOk;
}

uint32_t CLibraryBase::GetOrderTableSize() const
{
    return edit_ && edit_->Present() ? uint32_t(GetEntryCount()) * 2 + 2 : 0;
}

MemStatus CLibraryBase::GetOrderTable(uint8_t* dst, uint32_t dstLen)
{
    MemLockGuard lock(GetMemory()->GetLock());
    if (!edit_ || !edit_->Present() || !dst) return kMemNotSupported;
    if (dstLen < GetOrderTableSize()) return kMemBufferTooSmall;
    std::memcpy(dst, edit_->order, GetOrderTableSize());
    return kMemOk;
}

uint16_t CLibraryBase::GetOrderSlot(uint32_t entry)
{
    MemLockGuard lock(GetMemory()->GetLock());
    if (entry > GetLastEntry() || !edit_ || !edit_->Present()) return uint16_t(entry);
    return LoadBE16(edit_->order + 2 * entry);
}

MemStatus CLibraryBase::SetOrderTable(const uint8_t* src, uint32_t len)
{
    MemLockGuard lock(GetMemory()->GetLock());
    if (!edit_ || !edit_->Present() || !src) return kMemNotSupported;
    if (len != GetOrderTableSize()) return kLibWrongSize;
    // A table from a file must be a permutation of the storage slots with a
    // boundary inside the list; anything else would point entries at each
    // other's records.
    const uint32_t count = GetEntryCount();
    std::vector<uint8_t> seen(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t slot = LoadBE16(src + 2 * i);
        if (slot >= count || seen[slot]++) return kMemOutOfRange;
        if (i <= LastPreset() && slot != i) return kMemOutOfRange;
    }
    uint16_t boundary;
    std::memcpy(&boundary, src + 2 * count, 2);
    if (boundary < LastPreset() || boundary > GetLastEntry()) return kMemOutOfRange;
    std::memcpy(edit_->order, src, len);
    Post(kEventOrderTableSet, GetNumber(), 0, 0, GetMemory()->Revision().allPlanes);
    return kMemOk;
}

MemStatus CLibraryBase::SetReadOnlyBoundary(uint32_t last, uint32_t planes)
{
    MemLockGuard lock(GetMemory()->GetLock());
    if (!edit_ || !edit_->Present()) return kMemNotSupported;
    if (last < LastPreset() || last > GetLastEntry()) return kMemOutOfRange;
    const uint32_t b = GetReadOnlyBoundary();
    if (b < last)
        for (uint32_t e = b; e <= last; ++e) SetProtect(e, true, planes, 0);
    const uint16_t value = uint16_t(last);
    std::memcpy(edit_->order + 2 * GetEntryCount(), &value, 2);
    Post(kEventReadOnlyBoundary, last, 0, 0, planes);
    return kMemOk;
}

// ---------------------------------------------------------------- editing

MemStatus CLibraryBase::EditPosition(uint32_t entry) const
{
    if (entry <= LastPreset() || entry <= GetReadOnlyBoundary() || entry > GetLastEntry()) return kMemOutOfRange;
    return kMemOk;
}

MemStatus CLibraryBase::CheckEdit(EditCheck kind, uint32_t entry, bool ignoreProtect, uint32_t operation)
{
    if (!edit_ || !edit_->Present()) return kMemNotSupported;
    switch (kind) {
    case EditCheck::Copy:
        if (Refused(operation, settings_.storeCodes)) return kLibRefused;
        if (entry > GetLastEntry()) return kMemOutOfRange;
        return HasDataAt(entry) ? kMemOk : kMemNoData;
    case EditCheck::Paste:
    case EditCheck::Insert:
        if (MemStatus s = EditPosition(entry); s != kMemOk) return s;
        if (Status(kStatusClipboard) == 0) return kMemNotSupported;
        if (kind == EditCheck::Paste && HasDataAt(entry) && IsProtected(entry)) return kMemProtected;
        break;
    case EditCheck::Delete:
    case EditCheck::Cut:
        if (MemStatus s = EditPosition(entry); s != kMemOk) return s;
        if (HasDataAt(entry) && IsProtected(entry) && !ignoreProtect) return kMemProtected;
        break;
    case EditCheck::Undo: {
        const uint32_t c = uint32_t(Status(kStatusEditEntry));
        if (c <= GetReadOnlyBoundary() || c > GetLastEntry()) return kMemNotSupported;
        const uint32_t op = uint32_t(Status(kStatusLastEdit));
        if (op < kEditCut || op > kEditPaste) return kMemNotSupported;
        if ((op == kEditInsert || op == kEditPaste) && HasDataAt(c) && IsProtected(c)) return kMemProtected;
        break;
    }
    }
    return Refused(operation, settings_.storeCodes) ? kLibRefused : kMemOk;
}

MemStatus CLibraryBase::CompleteSceneCopy(uint8_t* record)
{
    if (settings_.hooks.completeSceneCopy) settings_.hooks.completeSceneCopy(*GetMemory(), record);
    return kMemOk;
}

MemStatus CLibraryBase::CopyEntry(uint32_t entry, uint32_t planes, uint32_t operation)
{
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckEdit(EditCheck::Copy, entry, false, operation); s != kMemOk) return s;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    std::memcpy(edit_->clipboard, record, entry <= LastPreset() ? GetDataSizeOf(0) : entrySize_);
    if (entry == 0 && IsScene()) CompleteSceneCopy(edit_->clipboard);
    SetProtectInRecord(edit_->clipboard, false);
    SetStatus(kStatusClipboard, 1, GetMemory()->Revision().allPlanes);
    Post(kEventCopy, entry, 0, 0, planes);
    return kMemOk;
}

MemStatus CLibraryBase::PasteEntry(uint32_t entry, uint32_t planes, uint32_t operation)
{
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckEdit(EditCheck::Paste, entry, false, operation); s != kMemOk) return s;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    std::memcpy(edit_->undo, record, entrySize_);
    std::memcpy(record, edit_->clipboard, entrySize_);
    SetStatus(kStatusLastEdit, kEditPaste, planes);
    SetStatus(kStatusEditEntry, int32_t(entry), planes);
    ClearStoreUndo();
    SetHasData(entry, Status(kStatusClipboard) == 1);
    Post(kEventPaste, entry, 0, 0, planes);
    return kMemOk;
}

MemStatus CLibraryBase::DeleteEntry(uint32_t entry, bool ignoreProtect, uint32_t planes, uint32_t operation)
{
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckEdit(EditCheck::Delete, entry, ignoreProtect, operation); s != kMemOk) return s;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    std::memcpy(edit_->undo, record, entrySize_);
    std::memset(record, 0, entrySize_);
    SetStatus(kStatusLastEdit, kEditDelete, planes);
    SetStatus(kStatusEditEntry, int32_t(entry), planes);
    ClearStoreUndo();
    SetHasData(entry, false);
    Post(kEventDelete, entry, ignoreProtect ? 1 : 0, 0, planes);
    return kMemOk;
}

MemStatus CLibraryBase::CutEntry(uint32_t position, bool ignoreProtect, uint32_t planes, uint32_t operation)
{
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckEdit(EditCheck::Cut, position, ignoreProtect, operation); s != kMemOk) return s;
    const bool held = HasDataAt(position);
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(position, &record); s != kMemOk) return s;
    std::memcpy(edit_->clipboard, record, entrySize_);
    std::memcpy(edit_->undo, record, entrySize_);
    std::memset(record, 0, entrySize_);
    SetStatus(kStatusClipboard, held ? 1 : 2, GetMemory()->Revision().allPlanes);
    SetStatus(kStatusLastEdit, kEditCut, planes);
    SetStatus(kStatusEditEntry, int32_t(position), planes);
    ClearStoreUndo();
    SetHasData(position, false);
    EditHook(0, position, 0);
    uint8_t* order = edit_->order;
    const uint32_t last = GetLastEntry();
    uint8_t freed[2] = {order[2 * position], order[2 * position + 1]};
    std::memmove(order + 2 * position, order + 2 * position + 2, 2 * (last - position));
    std::memcpy(order + 2 * last, freed, 2);
    EditHook(1, position, 0);
    Post(kEventCut, position, ignoreProtect ? 1 : 0, 0, planes);
    return kMemOk;
}

MemStatus CLibraryBase::InsertEntry(uint32_t position, uint32_t planes, uint32_t operation)
{
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckEdit(EditCheck::Insert, position, false, operation); s != kMemOk) return s;
    // The reused slot's record is found before anything changes, so a
    // failure leaves undo and order as they were.
    const uint32_t last = GetLastEntry();
    uint8_t* record = nullptr;
    if (MemStatus s = GetRecordPointer(MapEntry(last), &record); s != kMemOk) return s;
    ClearStoreUndo();
    EditHook(0, position, 1);
    uint8_t* order = edit_->order;
    uint8_t reused[2] = {order[2 * last], order[2 * last + 1]};
    std::memmove(order + 2 * position + 2, order + 2 * position, 2 * (last - position));
    std::memcpy(order + 2 * position, reused, 2);
    EditHook(1, position, 1);
    std::memcpy(edit_->undo, record, entrySize_);
    std::memcpy(record, edit_->clipboard, entrySize_);
    SetStatus(kStatusLastEdit, kEditInsert, planes);
    SetStatus(kStatusEditEntry, int32_t(position), planes);
    SetHasData(position, Status(kStatusClipboard) == 1);
    Post(kEventInsert, position, 0, 0, planes);
    return kMemOk;
}

MemStatus CLibraryBase::UndoEdit(uint32_t planes, uint32_t operation)
{
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckEdit(EditCheck::Undo, 0, false, operation); s != kMemOk) return s;
    const uint32_t c = uint32_t(Status(kStatusEditEntry));
    const uint32_t op = uint32_t(Status(kStatusLastEdit));
    const uint32_t last = GetLastEntry();
    uint8_t* order = edit_->order;
    uint8_t* record = nullptr;
    switch (op) {
    case kEditCut: {
        if (MemStatus s = GetRecordPointer(MapEntry(last), &record); s != kMemOk) return s;
        EditHook(0, c, 2);
        uint8_t slot[2] = {order[2 * last], order[2 * last + 1]};
        std::memmove(order + 2 * c + 2, order + 2 * c, 2 * (last - c));
        std::memcpy(order + 2 * c, slot, 2);
        EditHook(1, c, 2);
        std::memcpy(record, edit_->undo, entrySize_);
        SetStatus(kStatusLastEdit, kEditNone, planes);
        SetHasData(c, VerifyChecksum(record));
        break;
    }
    case kEditInsert: {
        const uint32_t g = MapEntry(c);
        if (MemStatus s = GetRecordPointer(g, &record); s != kMemOk) return s;
        EditHook(0, c, 3);
        uint8_t slot[2] = {order[2 * c], order[2 * c + 1]};
        std::memmove(order + 2 * c, order + 2 * c + 2, 2 * (last - c));
        std::memcpy(order + 2 * last, slot, 2);
        EditHook(1, c, 3);
        std::memcpy(record, edit_->undo, entrySize_);
        SetStatus(kStatusLastEdit, kEditNone, planes);
        RecheckHasData(c);
        RecheckHasData(last);
        break;
    }
    default: {
        if (MemStatus s = GetEntryPointer(c, &record); s != kMemOk) return s;
        std::memcpy(record, edit_->undo, entrySize_);
        SetStatus(kStatusLastEdit, kEditNone, planes);
        RecheckHasData(c);
        break;
    }
    }
    Post(kEventEditUndone, c, op, 0, planes);
    return kMemOk;
}

}  // namespace vega

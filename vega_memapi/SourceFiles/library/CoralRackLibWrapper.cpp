#include "CoralRackLibWrapper.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "EntryChunks.h"
#include "LibraryFactory.h"

namespace vega {

// Keeps the rack host from mounting plug-ins while rack entries are read or
// written; the value found is put back on every way out.
class CCoralRackLibWrapper::MountLock {
public:
    MountLock(CoralRackMmsStore* store, uint32_t k) : store_(store), k_(k)
    {
        if (store_) {
            old_ = store_->getMountLock(k_);
            store_->setMountLock(1, k_);
        }
    }
    ~MountLock()
    {
        if (store_) store_->setMountLock(old_, k_);
    }
    MountLock(const MountLock&) = delete;
    MountLock& operator=(const MountLock&) = delete;

private:
    CoralRackMmsStore* store_;
    uint32_t k_;
    uint32_t old_ = 0;
};

CCoralRackLibWrapper::CCoralRackLibWrapper(CMixerMemory* memory, CoralRackMmsStore* rackStore,
                                           const LibraryRevisionSettings& settings,
                                           const RecordRevisionSettings& revision)
    : CLibraryBase(memory, settings, revision), rackStore_(rackStore)
{
}

CCoralRackLibWrapper::~CCoralRackLibWrapper() = default;

void CCoralRackLibWrapper::InitLibrary(CMixerMemory* memory, const LibraryDescHead* desc, uint16_t number)
{
    CLibraryBase::InitLibrary(memory, desc, number);
    rackIndex_ = RackLibraryOf(settings_, number);
    rackEntrySize_ = 0;
    if (rackStore_ && rackIndex_ < kRackLibraryCount) {
        uint32_t size = 0;
        if (rackStore_->getEntrySize(&size, rackIndex_) == 0)
            rackEntrySize_ = (size + 3) & ~3u;
        else
            rackIndex_ = kRackLibraryCount;
    } else {
        rackIndex_ = kRackLibraryCount;
    }
}

bool CCoralRackLibWrapper::Second() const { return GetMemory() && GetMemory()->GetTag() == 1; }

uint32_t CCoralRackLibWrapper::GetDataSize() const
{
    return HasRack() ? entrySize_ + rackEntrySize_ + 2 * kChunkHeaderBytes : entrySize_;
}

std::vector<uint8_t>& CCoralRackLibWrapper::RackBuffer(std::array<std::vector<uint8_t>, kRackLibraryCount>& set)
{
    std::vector<uint8_t>& b = set[rackIndex_];
    b.assign(rackEntrySize_, 0);
    return b;
}

// ---------------------------------------------------------------- whole records

MemStatus CCoralRackLibWrapper::GetData(uint32_t rt, uint32_t c, uint8_t* buffer, uint32_t bytes)
{
    if (!HasRack()) return CLibraryBase::GetData(rt, c, buffer, bytes);
    MemLockGuard lock(GetMemory()->GetLock());
    if (!buffer) return kMemNotSupported;
    if (bytes < GetDataSize()) return kMemBufferTooSmall;
    uint32_t used = 0;
    AppendChunk(buffer, bytes, &used, kChunkMemApi, nullptr, entrySize_);
    if (MemStatus s = CLibraryBase::GetData(rt, c, buffer + kChunkHeaderBytes, entrySize_); s != kMemOk) return s;
    const uint32_t at = used;
    AppendChunk(buffer, bytes, &used, kChunkRack, nullptr, rackEntrySize_);
    MountLock mount(rackStore_, rackIndex_);
    if (rackStore_->getData(buffer + at + kChunkHeaderBytes, rackEntrySize_, rackIndex_, c) != 0)
        return kLibRackFailed;
    return kMemOk;
}

MemStatus CCoralRackLibWrapper::SetData(uint32_t rt, uint32_t c, uint32_t planes, const uint8_t* record,
                                        uint32_t bytes, uint32_t procArgument, uint32_t operation)
{
    if (!HasRack()) return CLibraryBase::SetData(rt, c, planes, record, bytes, procArgument, operation);
    return RecallFromData(rt, c, planes, record, bytes, procArgument, operation, kRackModeRecord);
}

MemStatus CCoralRackLibWrapper::RecallFromData(uint32_t rt, uint32_t c, uint32_t planes, const uint8_t* data,
                                               uint32_t length, uint32_t procArgument, uint32_t operation,
                                               uint32_t mode)
{
    MemLockGuard lock(GetMemory() ? GetMemory()->GetLock() : nullptr);
    const RecordTypeDesc* row = GetRow(rt);
    if (!libraryReady_ || !GetWorkRecord() || !row || row->channelDivisor == 0) return kMemNotSupported;
    if (!data) return kMemNotSupported;
    if (GetMemory()->GetTag() == 0 && CheckOperation(operation, settings_.sceneWriteCode, 0)) return kLibRefused;
    ChunkView memapi, rack;
    if (IsChunked(data, length) && !IsChunkListValid(data, length)) return kMemNoData;
    FindChunk(data, length, kChunkMemApi, &memapi);
    FindChunk(data, length, kChunkRack, &rack);
    if (!memapi.found()) return kLibRackFailed;
    MountLock mount(HasRack() ? rackStore_ : nullptr, rackIndex_);
    if (MemStatus s = CLibraryBase::SetData(rt, c, planes, memapi.data, memapi.length, procArgument, operation);
        s != kMemOk)
        return s;
    if (!HasRack()) return kMemOk;
    MemStatus code = kMemOk;
    if (!rack.found() || rackStore_->recallFromData(rack.data, rack.length, rackIndex_, c, mode) != 0)
        code = kLibRackFailed;
    PostRecallRackStep(0xFFFF, c);
    return code;
}

MemStatus CCoralRackLibWrapper::WriteRecord(uint32_t kind, uint32_t rt, uint32_t c, uint32_t planes,
                                            const uint8_t* record, uint32_t procArgument)
{
    if (!IsChunked(record, 1)) return CLibraryBase::WriteRecord(kind, rt, c, planes, record, procArgument);
    // A chunked record is found by its headers, each checked against the
    // longest record this library hands out.
    const uint32_t bound = GetDataSize();
    ChunkView memapi, rack;
    if (FindChunk(record, bound, kChunkMemApi, &memapi) != ChunkFind::Found || memapi.length < entrySize_)
        return kLibRackFailed;
    if (MemStatus s = CLibraryBase::WriteRecord(kind, rt, c, planes, memapi.data, procArgument); s != kMemOk)
        return s;
    if (FindChunk(record, bound, kChunkRack, &rack) == ChunkFind::Found && HasRack())
        return PasteMerge(rack.data, rack.length);
    return kMemOk;
}

// ---------------------------------------------------------------- store, recall, clear

MemStatus CCoralRackLibWrapper::StoreEntry(uint32_t rt, uint32_t c, uint32_t entryArg, uint32_t planes,
                                           uint32_t operation)
{
    if (!HasRack()) return CLibraryBase::StoreEntry(rt, c, entryArg, planes, operation);
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckStore(entryArg, operation); s != kMemOk) return s;
    const uint32_t entry = entryArg & 0xFFF;
    MountLock mount(rackStore_, rackIndex_);
    if (rackStore_->storeEntry(rackIndex_, MapEntry(entry), c) != 0) return kMemOutOfRange;
    return CLibraryBase::StoreEntry(rt, c, entryArg, planes, operation);
}

MemStatus CCoralRackLibWrapper::RecallEntry(uint32_t rt, uint32_t c, uint32_t entryArg, uint32_t planes,
                                            bool recordWrite, uint32_t operation)
{
    if (!HasRack()) return CLibraryBase::RecallEntry(rt, c, entryArg, planes, recordWrite, operation);
    MemLockGuard lock(GetMemory()->GetLock());
    if (!libraryReady_) return kMemNotSupported;
    if (Refused(operation, settings_.recallCodes)) return kLibRefused;
    if ((entryArg & 0xFFF) > LastPreset()) {
        uint32_t stored = 0;
        if (MemStatus s = GetEntryRecordType(entryArg & 0xFFF, &stored); s != kMemOk) return s;
    }
    uint32_t entry = 0;
    if (MemStatus s = ResolveRecallEntry(entryArg, c, &entry); s != kMemOk) return s;
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (!HasDataAt(entry)) return kMemNoData;
    MountLock mount(rackStore_, rackIndex_);
    const uint32_t s = MapEntry(entry);
    std::vector<uint8_t> mask;
    bool masked = false;
    uint32_t mode = kRackModeLibrary;
    if (GetNumber() == settings_.sceneLibrary) {
        mode = kRackModeScene;
        masked = BuildSceneRecallMask(s, c, mask);
        if (!masked) return kLibRackFailed;
    }
    // A rack that refuses the entry leaves both parts as they were.
    if (rackStore_->recallEntry(rackIndex_, s, c, masked ? mask.data() : nullptr, mode) != 0) return kLibRackFailed;
    PostRecallRackStep(s, c);
    return CLibraryBase::RecallEntry(rt, c, entryArg, planes, recordWrite, operation);
}

MemStatus CCoralRackLibWrapper::ClearEntry(uint32_t entry, uint32_t planes, uint32_t operation)
{
    if (!HasRack()) return CLibraryBase::ClearEntry(entry, planes, operation);
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckClear(entry, operation); s != kMemOk) return s;
    MountLock mount(rackStore_, rackIndex_);
    if (rackStore_->removeEntry(rackIndex_, MapEntry(entry)) != 0) return kMemOutOfRange;
    return CLibraryBase::ClearEntry(entry, planes, operation);
}

// ---------------------------------------------------------------- import and export

MemStatus CCoralRackLibWrapper::GetEntryData(uint32_t entry, uint8_t* dst, uint32_t* len)
{
    if (!HasRack()) return CLibraryBase::GetEntryData(entry, dst, len);
    MemLockGuard lock(GetMemory()->GetLock());
    if (!libraryReady_ || !dst || !len) return kMemNotSupported;
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (*len < GetDataSize()) return kMemBufferTooSmall;
    uint32_t used = 0;
    AppendChunk(dst, *len, &used, kChunkMemApi, nullptr, entrySize_);
    uint32_t inner = entrySize_;
    if (MemStatus s = CLibraryBase::GetEntryData(entry, dst + kChunkHeaderBytes, &inner); s != kMemOk) return s;
    const uint32_t at = used;
    AppendChunk(dst, *len, &used, kChunkRack, nullptr, rackEntrySize_);
    MountLock mount(rackStore_, rackIndex_);
    // Zeros exported as rack data would be taken for a real entry: a failed read is reported.
    if (rackStore_->readEntry(dst + at + kChunkHeaderBytes, rackEntrySize_, rackIndex_, MapEntry(entry)) != 0)
        return kLibRackFailed;
    *len = used;
    return kMemOk;
}

MemStatus CCoralRackLibWrapper::SetEntryData(uint32_t entry, const uint8_t* src, uint32_t srcLen, uint32_t planes,
                                             bool ignoreProtect, uint32_t operation, bool allowReadOnly)
{
    if (!HasRack()) return CLibraryBase::SetEntryData(entry, src, srcLen, planes, ignoreProtect, operation,
                                                      allowReadOnly);
    MemLockGuard lock(GetMemory()->GetLock());
    if (!libraryReady_ || !src) return kMemNotSupported;
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (IsPresetNumber(entry) || (IsReadOnlyEntry(entry) && !allowReadOnly)) return kMemReadOnly;
    if (Refused(operation, settings_.importCodes)) return kLibRefused;
    if (HasDataAt(entry) && IsProtected(entry) && !ignoreProtect) return kMemProtected;
    // Every header and length is checked before any byte is taken.
    if (IsChunked(src, srcLen) && !IsChunkListValid(src, srcLen)) return kMemNoData;
    ChunkView memapi, rack;
    FindChunk(src, srcLen, kChunkMemApi, &memapi);
    FindChunk(src, srcLen, kChunkRack, &rack);
    // The entry takes both parts or neither: a missing rack part, or one
    // longer than a rack entry, is refused before the record is taken.
    if (!memapi.found() || !rack.found() || rack.length > rackEntrySize_) return kLibRackFailed;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    const std::vector<uint8_t> previous(record, record + GetEntrySize());
    const bool hadData = HasDataAt(entry);
    auto putBack = [&](MemStatus code) {
        if (GetEntryPointer(entry, &record) == kMemOk) std::memcpy(record, previous.data(), previous.size());
        SetHasData(entry, hadData);
        return code;
    };
    if (MemStatus s = CLibraryBase::SetEntryData(entry, memapi.data, memapi.length, planes, ignoreProtect, operation,
                                                 allowReadOnly);
        s != kMemOk)
        return putBack(s);
    std::vector<uint8_t> padded(rackEntrySize_, 0);
    std::memcpy(padded.data(), rack.data, rack.length);
    MountLock mount(rackStore_, rackIndex_);
    // A rack part the rack refuses must not leave the new record beside the
    // old rack entry.
    if (rackStore_->writeEntry(padded.data(), rackEntrySize_, rackIndex_, MapEntry(entry)) != 0)
        return putBack(kLibRackFailed);
    return kMemOk;
}

// ---------------------------------------------------------------- undo

MemStatus CCoralRackLibWrapper::UndoStore(uint32_t planes, uint32_t operation)
{
    if (!HasRack()) return CLibraryBase::UndoStore(planes, operation);
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckUndo(kUndoStore, operation); s != kMemOk) return s;
    const uint32_t s = MapEntry(uint32_t(Status(kStatusStoreUndoEntry)));
    if (s < GetEntryCount()) {
        MountLock mount(rackStore_, rackIndex_);
        if (rackStore_->undoStore(rackIndex_, s) != 0) return kMemOutOfRange;
    }
    return CLibraryBase::UndoStore(planes, operation);
}

MemStatus CCoralRackLibWrapper::UndoRecall(uint32_t planes, bool recordWrite, uint32_t operation)
{
    if (!HasRack()) return CLibraryBase::UndoRecall(planes, recordWrite, operation);
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckUndo(kUndoRecall, operation); s != kMemOk) return s;
    MountLock mount(rackStore_, rackIndex_);
    if (rackStore_->undoRecall(rackIndex_, uint32_t(Status(kStatusRecallChannel))) != 0) return kLibRackFailed;
    return CLibraryBase::UndoRecall(planes, recordWrite, operation);
}

MemStatus CCoralRackLibWrapper::UndoClear(uint32_t planes, uint32_t operation)
{
    if (!HasRack()) return CLibraryBase::UndoClear(planes, operation);
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckUndo(kUndoClear, operation); s != kMemOk) return s;
    MountLock mount(rackStore_, rackIndex_);
    if (rackStore_->undoClear(rackIndex_, uint32_t(Status(kStatusClearUndoEntry))) != 0) return kLibRackFailed;
    return CLibraryBase::UndoClear(planes, operation);
}

// An undo buffer of a rack library is chunked like its entries: the
// framework's undo copy ("MEMAPI") and the rack part of the same undo
// ("MMS": the rack store's copy, or the wrapper's own for the edit undo).
MemStatus CCoralRackLibWrapper::GetUndoBuffer(uint32_t kind, uint8_t* dst, uint32_t dstLen)
{
    if (!HasRack()) return CLibraryBase::GetUndoBuffer(kind, dst, dstLen);
    MemLockGuard lock(GetMemory()->GetLock());
    if (!dst) return kMemNotSupported;
    if (rackStore_->hasLibrary(dst, rackIndex_) != 0) return kMemOutOfRange;
    if (dstLen < GetDataSize()) return kMemBufferTooSmall;
    // Built aside: the caller's buffer gets both parts or nothing.
    std::vector<uint8_t> out(GetDataSize(), 0);
    uint32_t used = 0;
    AppendChunk(out.data(), uint32_t(out.size()), &used, kChunkMemApi, nullptr, entrySize_);
    if (MemStatus s = CLibraryBase::GetUndoBuffer(kind, out.data() + kChunkHeaderBytes, entrySize_); s != kMemOk)
        return s;
    const uint32_t at = used;
    AppendChunk(out.data(), uint32_t(out.size()), &used, kChunkRack, nullptr, rackEntrySize_);
    uint8_t* rack = out.data() + at + kChunkHeaderBytes;
    if (kind == kUndoEdit) {
        const std::vector<uint8_t>& undo = rackEditUndo_[rackIndex_];
        if (undo.size() != rackEntrySize_) return kLibRackFailed;
        std::memcpy(rack, undo.data(), rackEntrySize_);
    } else if (rackStore_->readUndo(rack, rackEntrySize_, rackIndex_, kind) != 0) {
        return kLibRackFailed;
    }
    std::memcpy(dst, out.data(), out.size());
    return kMemOk;
}

MemStatus CCoralRackLibWrapper::SetUndoBuffer(uint32_t kind, const uint8_t* src, uint32_t len)
{
    if (!HasRack()) return CLibraryBase::SetUndoBuffer(kind, src, len);
    MemLockGuard lock(GetMemory()->GetLock());
    if (rackStore_->hasLibrary(src, rackIndex_) != 0) return kMemOutOfRange;
    // Both parts are checked before either is written.
    ChunkView memapi, rack;
    if (!IsChunked(src, len) || !IsChunkListValid(src, len) ||
        FindChunk(src, len, kChunkMemApi, &memapi) != ChunkFind::Found ||
        FindChunk(src, len, kChunkRack, &rack) != ChunkFind::Found || rack.length != rackEntrySize_)
        return kLibRackFailed;
    std::vector<uint8_t> before(entrySize_, 0);
    const bool hadFramework = CLibraryBase::GetUndoBuffer(kind, before.data(), entrySize_) == kMemOk;
    if (MemStatus s = CLibraryBase::SetUndoBuffer(kind, memapi.data, memapi.length); s != kMemOk) return s;
    if (kind == kUndoEdit) {
        rackEditUndo_[rackIndex_].assign(rack.data, rack.data + rack.length);
        return kMemOk;
    }
    if (rackStore_->writeUndo(rack.data, rack.length, rackIndex_, kind) != 0) {
        if (hadFramework) CLibraryBase::SetUndoBuffer(kind, before.data(), entrySize_);
        return kLibRackFailed;
    }
    return kMemOk;
}

// ---------------------------------------------------------------- editing

MemStatus CCoralRackLibWrapper::CopyEntry(uint32_t entry, uint32_t planes, uint32_t operation)
{
    if (!HasRack()) return CLibraryBase::CopyEntry(entry, planes, operation);
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckEdit(EditCheck::Copy, entry, false, operation); s != kMemOk) return s;
    MountLock mount(rackStore_, rackIndex_);
    std::vector<uint8_t>& clip = RackBuffer(rackClipboard_);
    if (rackStore_->readEntry(clip.data(), rackEntrySize_, rackIndex_, MapEntry(entry)) != 0) return kLibRackFailed;
    return CLibraryBase::CopyEntry(entry, planes, operation);
}

MemStatus CCoralRackLibWrapper::PasteEntry(uint32_t entry, uint32_t planes, uint32_t operation)
{
    if (!HasRack()) return CLibraryBase::PasteEntry(entry, planes, operation);
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckEdit(EditCheck::Paste, entry, false, operation); s != kMemOk) return s;
    if (rackClipboard_[rackIndex_].empty()) return kMemNotSupported;
    MountLock mount(rackStore_, rackIndex_);
    const uint32_t s = MapEntry(entry);
    std::vector<uint8_t> saved(rackEntrySize_, 0);
    if (rackStore_->readEntry(saved.data(), rackEntrySize_, rackIndex_, s) != 0 ||
        rackStore_->writeEntry(rackClipboard_[rackIndex_].data(), rackEntrySize_, rackIndex_, s) != 0)
        return kLibRackFailed;
    rackEditUndo_[rackIndex_] = std::move(saved);
    return CLibraryBase::PasteEntry(entry, planes, operation);
}

MemStatus CCoralRackLibWrapper::DeleteEntry(uint32_t entry, bool ignoreProtect, uint32_t planes, uint32_t operation)
{
    if (!HasRack()) return CLibraryBase::DeleteEntry(entry, ignoreProtect, planes, operation);
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckEdit(EditCheck::Delete, entry, ignoreProtect, operation); s != kMemOk) return s;
    MountLock mount(rackStore_, rackIndex_);
    const uint32_t s = MapEntry(entry);
    std::vector<uint8_t>& undo = RackBuffer(rackEditUndo_);
    if (rackStore_->readEntry(undo.data(), rackEntrySize_, rackIndex_, s) != 0) return kLibRackFailed;
    rackStore_->removeEntry(rackIndex_, s);
    return CLibraryBase::DeleteEntry(entry, ignoreProtect, planes, operation);
}

MemStatus CCoralRackLibWrapper::CutEntry(uint32_t entry, bool ignoreProtect, uint32_t planes, uint32_t operation)
{
    if (!HasRack()) return CLibraryBase::CutEntry(entry, ignoreProtect, planes, operation);
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckEdit(EditCheck::Cut, entry, ignoreProtect, operation); s != kMemOk) return s;
    MountLock mount(rackStore_, rackIndex_);
    const uint32_t s = MapEntry(entry);
    std::vector<uint8_t>& clip = RackBuffer(rackClipboard_);
    if (rackStore_->readEntry(clip.data(), rackEntrySize_, rackIndex_, s) != 0) return kLibRackFailed;
    rackEditUndo_[rackIndex_] = clip;
    rackStore_->removeEntry(rackIndex_, s);
    return CLibraryBase::CutEntry(entry, ignoreProtect, planes, operation);
}

MemStatus CCoralRackLibWrapper::InsertEntry(uint32_t entry, uint32_t planes, uint32_t operation)
{
    if (!HasRack()) return CLibraryBase::InsertEntry(entry, planes, operation);
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckEdit(EditCheck::Insert, entry, false, operation); s != kMemOk) return s;
    if (rackClipboard_[rackIndex_].empty()) return kMemNotSupported;
    MountLock mount(rackStore_, rackIndex_);
    // The last entry's slot is reused at the position: its rack entry is kept
    // for the undo before the clipboard overwrites it.
    const uint32_t s = MapEntry(GetLastEntry());
    std::vector<uint8_t> saved(rackEntrySize_, 0);
    if (rackStore_->readEntry(saved.data(), rackEntrySize_, rackIndex_, s) != 0 ||
        rackStore_->writeEntry(rackClipboard_[rackIndex_].data(), rackEntrySize_, rackIndex_, s) != 0)
        return kLibRackFailed;
    rackEditUndo_[rackIndex_] = std::move(saved);
    return CLibraryBase::InsertEntry(entry, planes, operation);
}

MemStatus CCoralRackLibWrapper::UndoEdit(uint32_t planes, uint32_t operation)
{
    if (!HasRack()) return CLibraryBase::UndoEdit(planes, operation);
    MemLockGuard lock(GetMemory()->GetLock());
    if (MemStatus s = CheckEdit(EditCheck::Undo, 0, false, operation); s != kMemOk) return s;
    const uint32_t op = uint32_t(Status(kStatusLastEdit));
    const uint32_t c = uint32_t(Status(kStatusEditEntry));
    const uint32_t s = op == kEditCut ? MapEntry(GetLastEntry()) : MapEntry(c);
    if (s >= GetEntryCount()) return kLibRackFailed;
    std::vector<uint8_t>& undo = rackEditUndo_[rackIndex_];
    MountLock mount(rackStore_, rackIndex_);
    // Every edit kept the rack entry it replaced, so every undo writes it back.
    if (undo.size() != rackEntrySize_ || rackStore_->writeEntry(undo.data(), rackEntrySize_, rackIndex_, s) != 0)
        return kLibRackFailed;
    return CLibraryBase::UndoEdit(planes, operation);
}

// ---------------------------------------------------------------- values of element 705

MemStatus CCoralRackLibWrapper::ReadRackValue(const uint8_t* data, uint32_t length, uint32_t prm, uint32_t ch,
                                              int32_t* value, char* text)
{
    if (rackStore_->readEffectValue(data, length, prm, ch, value, text) != 0) return kMemOutOfRange;
    return kMemOk;
}

MemStatus CCoralRackLibWrapper::ReadRackEntry(uint32_t entry, std::vector<uint8_t>& data)
{
    if (entry > GetLastEntry()) return kMemOutOfRange;
    data.assign(rackEntrySize_, 0);
    return rackStore_->readEntry(data.data(), rackEntrySize_, rackIndex_, MapEntry(entry)) == 0 ? kMemOk
                                                                                                 : kMemOutOfRange;
}

MemStatus CCoralRackLibWrapper::ValidateRecord(const uint8_t* record, uint32_t bytes)
{
    if (!HasRack() || !IsChunked(record, bytes)) return CLibraryBase::ValidateRecord(record, bytes);
    if (!IsChunkListValid(record, bytes)) return kMemNoData;
    ChunkView memapi;
    if (FindChunk(record, bytes, kChunkMemApi, &memapi) != ChunkFind::Found) return kLibRackFailed;
    return CLibraryBase::ValidateRecord(memapi.data, memapi.length);
}

uint8_t* CCoralRackLibWrapper::FrameworkPart(const uint8_t* record) const
{
    if (!record) return nullptr;
    if (!IsChunked(record, 1)) return const_cast<uint8_t*>(record);
    ChunkView memapi;
    if (FirstChunk(record, GetDataSize(), kChunkMemApi, &memapi) != ChunkFind::Found || memapi.length < entrySize_)
        return nullptr;
    return const_cast<uint8_t*>(memapi.data);
}

// Record-level operations work on the framework part of a chunked record (a
// plain record is used whole); without it each gives its own code.
uint8_t* CCoralRackLibWrapper::Part(const uint8_t* record) const
{
    return HasRack() ? FrameworkPart(record) : const_cast<uint8_t*>(record);
}

MemStatus CCoralRackLibWrapper::SetParamValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t prm,
                                                       uint32_t bytes, const void* buffer, uint32_t planes)
{
    if (HasRack() && elementId == settings_.coralEffectElement) return kMemNotSupported;
    uint8_t* part = Part(record);
    return part ? CLibraryBase::SetParamValuesInRecord(part, elementId, prm, bytes, buffer, planes) : kLibRackFailed;
}

MemStatus CCoralRackLibWrapper::GetParamValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t prm,
                                                       uint32_t bytes, void* buffer)
{
    if (HasRack() && elementId == settings_.coralEffectElement) return kMemNotSupported;
    uint8_t* part = Part(record);
    return part ? CLibraryBase::GetParamValuesInRecord(part, elementId, prm, bytes, buffer) : kLibRackFailed;
}

MemStatus CCoralRackLibWrapper::GetLayoutValue(const uint8_t* record, uint32_t elementId, uint32_t prm, uint32_t ch,
                                               int32_t* out)
{
    uint8_t* part = Part(record);
    return part ? CLibraryBase::GetLayoutValue(part, elementId, prm, ch, out) : kMemNotSupported;
}

MemStatus CCoralRackLibWrapper::SetLayoutValue(uint8_t* record, uint32_t elementId, uint32_t prm, uint32_t ch,
                                               int32_t value)
{
    uint8_t* part = Part(record);
    return part ? CLibraryBase::SetLayoutValue(part, elementId, prm, ch, value) : kMemNotSupported;
}

uint16_t CCoralRackLibWrapper::GetRecordVersion(const uint8_t* record) const
{
    const uint8_t* part = Part(record);
    return part ? CLibraryBase::GetRecordVersion(part) : 0xFFFF;
}

MemStatus CCoralRackLibWrapper::SetCommentInRecord(uint8_t* record, const char* text, uint32_t length)
{
    uint8_t* part = Part(record);
    return part ? CLibraryBase::SetCommentInRecord(part, text, length) : kLibRackFailed;
}

MemStatus CCoralRackLibWrapper::GetCommentFromRecord(uint8_t* record, char* out33)
{
    uint8_t* part = Part(record);
    return part ? CLibraryBase::GetCommentFromRecord(part, out33) : kLibRackFailed;
}

MemStatus CCoralRackLibWrapper::SetDateTimeInRecord(uint8_t* record, const uint8_t* six)
{
    uint8_t* part = Part(record);
    return part ? CLibraryBase::SetDateTimeInRecord(part, six) : kLibRackFailed;
}

MemStatus CCoralRackLibWrapper::GetDateTimeFromRecord(uint8_t* record, uint8_t* six)
{
    uint8_t* part = Part(record);
    return part ? CLibraryBase::GetDateTimeFromRecord(part, six) : kLibRackFailed;
}

MemStatus CCoralRackLibWrapper::SetTitleInRecord(uint8_t* record, const char* title16)
{
    uint8_t* part = Part(record);
    return part ? CLibraryBase::SetTitleInRecord(part, title16) : kLibRackFailed;
}

MemStatus CCoralRackLibWrapper::GetTitleFromRecord(const uint8_t* record, char* out17)
{
    uint8_t* part = Part(record);
    return part ? CLibraryBase::GetTitleFromRecord(part, out17) : kLibRackFailed;
}

MemStatus CCoralRackLibWrapper::SetProtectInRecord(uint8_t* record, bool on)
{
    uint8_t* part = Part(record);
    return part ? CLibraryBase::SetProtectInRecord(part, on) : kLibRackFailed;
}

bool CCoralRackLibWrapper::IsProtectedRecord(const uint8_t* record)
{
    uint8_t* part = Part(record);
    return part && CLibraryBase::IsProtectedRecord(part);
}

MemStatus CCoralRackLibWrapper::ImportRecord(const uint8_t* source, uint32_t sourceBytes, uint8_t* target,
                                             uint32_t targetBytes)
{
    if (!HasRack() || !IsChunked(source, sourceBytes))
        return CLibraryBase::ImportRecord(source, sourceBytes, target, targetBytes);
    if (!target || !IsChunkListValid(source, sourceBytes)) return kMemNoData;
    ChunkView memapi, rack;
    if (FindChunk(source, sourceBytes, kChunkMemApi, &memapi) != ChunkFind::Found) return kLibRackFailed;
    FindChunk(source, sourceBytes, kChunkRack, &rack);
    const uint64_t needed = uint64_t(kChunkHeaderBytes) + entrySize_ +
                            (rack.found() ? uint64_t(kChunkHeaderBytes) + rack.length : 0);
    if (targetBytes < needed) return kMemBufferTooSmall;
    // Built aside, so a refused source leaves the target as it was.
    std::vector<uint8_t> record(entrySize_, 0);
    if (MemStatus s = CLibraryBase::ImportRecord(memapi.data, memapi.length, record.data(), entrySize_); s != kMemOk)
        return s;
    uint32_t used = 0;
    AppendChunk(target, targetBytes, &used, kChunkMemApi, record.data(), entrySize_);
    if (rack.found()) AppendChunk(target, targetBytes, &used, kChunkRack, rack.data, rack.length);
    return kMemOk;
}

MemStatus CCoralRackLibWrapper::GetEntryRecord(uint32_t rt, uint32_t entry, uint8_t* dst, uint32_t* len, bool setLen)
{
    if (!HasRack()) return CLibraryBase::GetEntryRecord(rt, entry, dst, len, setLen);
    return kLibRackFailed;
}

MemStatus CCoralRackLibWrapper::SetValueInRecord(uint8_t* record, uint32_t elementId, uint32_t ch, uint32_t prm,
                                                 int32_t value, uint32_t planes, uint32_t kind)
{
    if (HasRack() && elementId == settings_.coralEffectElement) return kMemNotSupported;
    uint8_t* part = Part(record);
    return part ? CLibraryBase::SetValueInRecord(part, elementId, ch, prm, value, planes, kind) : kLibRackFailed;
}

void CCoralRackLibWrapper::SetValuesInRecord(uint8_t* record, const RecordValue* values, size_t count,
                                             uint32_t planes, uint32_t kind)
{
    if (!HasRack()) {
        CLibraryBase::SetValuesInRecord(record, values, count, planes, kind);
        return;
    }
    // As SetValueInRecord one by one: the rack's values are not set this way
    // and the rest go to the framework part.
    uint8_t* part = Part(record);
    if (!part) return;
    const auto isRack = [&](const RecordValue& v) { return v.elementId == settings_.coralEffectElement; };
    if (std::none_of(values, values + count, isRack)) {
        CLibraryBase::SetValuesInRecord(part, values, count, planes, kind);
        return;
    }
    std::vector<RecordValue> rest;
    rest.reserve(count);
    std::remove_copy_if(values, values + count, std::back_inserter(rest), isRack);
    CLibraryBase::SetValuesInRecord(part, rest.data(), rest.size(), planes, kind);
}

MemStatus CCoralRackLibWrapper::GetValueInRecord(uint8_t* record, uint32_t elementId, uint32_t ch, uint32_t prm,
                                                 int32_t* out)
{
    if (!HasRack() || !record || !IsChunked(record, 1))
        return elementId == settings_.coralEffectElement && HasRack()
                   ? kMemOutOfRange
                   : CLibraryBase::GetValueInRecord(record, elementId, ch, prm, out);
    if (elementId != settings_.coralEffectElement) {
        uint8_t* part = FrameworkPart(record);
        return part ? CLibraryBase::GetValueInRecord(part, elementId, ch, prm, out) : kLibRackFailed;
    }
    ChunkView chunk;
    if (FindChunk(record, GetDataSize(), kChunkRack, &chunk) != ChunkFind::Found || !out) return kMemOutOfRange;
    *out = 0;
    return ReadRackValue(chunk.data, chunk.length, prm, ch, out, nullptr);
}

MemStatus CCoralRackLibWrapper::GetChannelValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t ch,
                                                         uint32_t first, uint32_t last, uint8_t* out)
{
    if (!HasRack() || !out) return CLibraryBase::GetChannelValuesInRecord(record, elementId, ch, first, last, out);
    if (elementId != settings_.coralEffectElement) {
        uint8_t* part = FrameworkPart(record);
        return part ? CLibraryBase::GetChannelValuesInRecord(part, elementId, ch, first, last, out) : kMemOk;
    }
    ChunkView chunk;
    if (!record || !IsChunked(record, 1) || FindChunk(record, GetDataSize(), kChunkRack, &chunk) != ChunkFind::Found)
        return kMemOk;
    char text[kRackNameBytes + 1] = {};
    int32_t value = 0;
    if (ReadRackValue(chunk.data, chunk.length, first, ch, &value, text) == kMemOk && last >= first)
        std::memcpy(out, text, std::min<uint32_t>((last - first) * 4 + 4, kRackNameBytes));
    return kMemOk;
}

MemStatus CCoralRackLibWrapper::SetEntryValue(uint32_t entry, uint32_t elementId, uint32_t ch, uint32_t prm,
                                              int32_t value, uint32_t planes, bool ignoreProtect, uint32_t kind)
{
    if (HasRack() && elementId == settings_.coralEffectElement) return kMemNotSupported;
    return CLibraryBase::SetEntryValue(entry, elementId, ch, prm, value, planes, ignoreProtect, kind);
}

MemStatus CCoralRackLibWrapper::GetEntryValue(uint32_t entry, uint32_t elementId, uint32_t ch, uint32_t prm,
                                              int32_t* out)
{
    if (!HasRack() || elementId != settings_.coralEffectElement)
        return CLibraryBase::GetEntryValue(entry, elementId, ch, prm, out);
    if (!out) return kMemNotSupported;
    *out = 0;
    std::vector<uint8_t> data;
    if (MemStatus st = ReadRackEntry(entry, data); st != kMemOk) return st;
    return ReadRackValue(data.data(), rackEntrySize_, prm, ch, out, nullptr);
}

MemStatus CCoralRackLibWrapper::GetEntryChannelValues(uint32_t entry, uint32_t elementId, uint32_t ch,
                                                      uint32_t first, uint32_t last, uint8_t* out)
{
    if (!HasRack() || elementId != settings_.coralEffectElement)
        return CLibraryBase::GetEntryChannelValues(entry, elementId, ch, first, last, out);
    if (!out) return kMemNotSupported;
    *out = 0;
    std::vector<uint8_t> data;
    if (MemStatus st = ReadRackEntry(entry, data); st != kMemOk) return st;
    char text[kRackNameBytes + 1] = {};
    int32_t value = 0;
    if (ReadRackValue(data.data(), rackEntrySize_, first, ch, &value, text) == kMemOk && last >= first)
        std::memcpy(out, text, std::min<uint32_t>((last - first) * 4 + 4, kRackNameBytes));
    return kMemOk;
}

// ---------------------------------------------------------------- rack release

MemStatus CCoralRackLibWrapper::ReleaseRack(uint32_t elementId, uint32_t rack, uint32_t planes)
{
    return ReleaseRackWith(Second() ? 1 : 0, elementId, rack, planes);
}

MemStatus CCoralRackLibWrapper::ReleaseRackOfHost(uint32_t hostIndex, uint32_t elementId, uint32_t rack,
                                                  uint32_t planes)
{
    return ReleaseRackWith(hostIndex <= 1 ? int(hostIndex) : -1, elementId, rack, planes);
}

// hostIndex -1: no host to ask, the mount is released.
MemStatus CCoralRackLibWrapper::ReleaseRackWith(int hostIndex, uint32_t elementId, uint32_t rack, uint32_t planes)
{
    const uint32_t* mounts = settings_.rackReleaseElements;
    const uint32_t* found = std::find(mounts, mounts + 3, elementId);
    if (found == mounts + 3) return kMemOutOfRange;
    const uint32_t which = uint32_t(found - mounts);
    CMixerMemory* memory = GetMemory();
    if (which == 2 && rackStore_ && hostIndex >= 0) {
        char name[kRackNameBytes + 1] = {};
        const uint32_t r = rackStore_->getRackSlotName(name, sizeof name, rack, hostIndex == 1);
        if ((r & kRackFailed) == 0 && name[0] != 0) return kMemOk;  // a plug-in answers: keep the mount
    }
    CElement* mount = memory->GetElement(elementId);
    if (!mount || rack >= mount->GetChannelCount()) return kMemOutOfRange;
    for (uint32_t p = 0; p < 2 && p < mount->GetParamCount(); ++p) mount->SetValue(rack, p, 0, planes, 0);
    const int32_t port = int32_t(settings_.rackReleasePortBases[which] + 2 * rack);
    for (uint32_t id : settings_.insertPatchElements) {
        CElement* patch = memory->GetElement(id);
        if (!patch || patch->GetParamCount() == 0) continue;
        for (uint32_t ch = 0; ch < patch->GetChannelCount(); ++ch) {
            const int32_t v = patch->GetRawValue(ch, 0);
            if (v == port || v == port + 1) patch->SetValue(ch, 0, 0, planes, 0);
        }
    }
    return kMemOk;
}

}  // namespace vega

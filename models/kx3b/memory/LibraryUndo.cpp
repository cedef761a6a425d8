// One level of undo for store, recall and clear, and the entry order table
// with its clipboard edits and their undo.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Element.h"
#include "LibraryBase.h"
#include "MixerMemory.h"
#include "RecordChecksum.h"

namespace kx3b {

namespace {

constexpr uint32_t kStatus = 302;
constexpr uint32_t M2 = CElement::kAutomatic;

void Swap(uint8_t* a, uint8_t* b, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        std::swap(a[i], b[i]);
}

} // namespace

void CLibraryBase::Post(uint32_t planes, uint32_t event, std::initializer_list<uint32_t> args) const
{
    if (!m_memory->LibraryEventsOn())
        return;
    uint32_t words[6] = {m_number};
    uint32_t i = 1;
    for (uint32_t a : args)
        if (i < 6)
            words[i++] = a;
    m_memory->Post(planes, event, {words[0], words[1], words[2], words[3], words[4], words[5]});
}

void CLibraryBase::AllocateUndo()
{
    const uint8_t flags = m_blocks[0].flags;
    auto take = [&] {
        uint8_t* b = m_memory->AllocateInArea((m_recordSize + 3) / 4, 4, AreaCode(16));
        std::memset(b, 0, m_recordSize);
        return b;
    };
    CElement* status = m_memory->Element(kStatus);
    auto zero = [&](uint32_t p) {
        if (status)
            status->SetValueCore(m_number, p, 0, kAllPlanes, M2);
    };
    if (flags & 0x08) {
        m_storeUndo = take();
        zero(5);
    }
    if (flags & 0x10) {
        m_recallUndo[0] = take();
        m_recallUndo[1] = take();
        zero(6);
        zero(8);
        zero(7);
    }
    if (flags & 0x20) {
        m_clearUndo = take();
        zero(9);
    }
    if (flags & 0x40) {
        m_clipboard = take();
        m_editUndo = take();
        const uint32_t bytes = (m_last - m_first) * 2 + 4;
        m_order = m_memory->AllocateInArea((bytes + 3) / 4, 4, AreaCode(6));
        InitOrderTable();
        zero(12);
    }
}

uint32_t CLibraryBase::MapEntryToStorage(uint32_t n) const
{
    if (m_order == nullptr || n <= m_lastPreset || n > m_last)
        return n;
    return vega::LoadBE16(m_order + 2 * (n - m_first));
}

uint32_t CLibraryBase::GetOrderedEntry(uint32_t n) const
{
    if (m_order == nullptr || n > m_last)
        return n;
    return vega::LoadBE16(m_order + 2 * (n - m_first));
}

void CLibraryBase::SetOrder(uint32_t position, uint32_t physical)
{
    vega::StoreBE16(m_order + 2 * (position - m_first), uint16_t(physical));
}

// The physical number at position `from` goes to position `to`; the
// positions between shift by one towards `from`.
void CLibraryBase::MoveOrder(uint32_t from, uint32_t to)
{
    const uint32_t moved = GetOrderedEntry(from);
    if (from < to)
        for (uint32_t i = from; i < to; ++i)
            SetOrder(i, GetOrderedEntry(i + 1));
    else
        for (uint32_t i = from; i > to; --i)
            SetOrder(i, GetOrderedEntry(i - 1));
    SetOrder(to, moved);
}

void CLibraryBase::InitOrderTable()
{
    if (m_order == nullptr)
        return;
    for (uint32_t n = m_first; n <= m_last; ++n)
        SetOrder(n, n);
    vega::StoreBE16(m_order + 2 * (m_last - m_first + 1), uint16_t(m_lastPreset));
}

Status CLibraryBase::CopyOrderTable(uint8_t* destination, uint32_t size) const
{
    if (m_order == nullptr)
        return kNotAvailable;
    if (size < GetOrderTableSize())
        return kBufferTooSmall;
    std::memcpy(destination, m_order, GetOrderTableSize());
    return kOk;
}

// A table from a saved memory maps entries to storage slots: one that does
// not keep the presets in place, name every user slot exactly once and keep
// its read-only boundary inside the library would let an entry number reach
// past the entry store, so it is refused and the table stays as it was.
Status CLibraryBase::SetOrderTable(const uint8_t* source, uint32_t size)
{
    if (m_order == nullptr)
        return kNotAvailable;
    if (size != GetOrderTableSize())
        return kSizeMismatch;
    std::vector<bool> seen(m_last + 1, false);
    for (uint32_t n = m_first; n <= m_last; ++n) {
        const uint32_t physical = vega::LoadBE16(source + 2 * (n - m_first));
        const bool preset = n <= m_lastPreset;
        if (physical > m_last || (preset ? physical != n : physical <= m_lastPreset) || seen[physical])
            return kOutOfRange;
        seen[physical] = true;
    }
    const uint32_t lastReadOnly = vega::LoadBE16(source + 2 * (m_last - m_first + 1));
    if (lastReadOnly < m_lastPreset || lastReadOnly > m_last)
        return kOutOfRange;
    std::memcpy(m_order, source, size);
    Post(kAllPlanes, 50, {0});
    return kOk;
}

uint32_t CLibraryBase::GetLastReadOnly() const
{
    return m_order ? vega::LoadBE16(m_order + 2 * (m_last - m_first + 1)) : m_lastPreset;
}

Status CLibraryBase::SetLastReadOnly(uint32_t n, uint32_t planes, bool flag)
{
    if (m_order == nullptr)
        return kNotAvailable;
    if (n < m_lastPreset || n > m_last)
        return kOutOfRange;
    vega::StoreBE16(m_order + 2 * (m_last - m_first + 1), uint16_t(n));
    Post(planes, 54, {n, flag ? 1u : 0u});
    return kOk;
}

uint32_t CLibraryBase::GetUndoAvailable() const
{
    if (GetUndoKinds() == 0)
        return 0;
    uint32_t bits = uint32_t(StatusValue(4));
    const CElement* setup = m_memory->Element(287);
    if ((GetUndoKinds() & 2) && ((setup && setup->GetValue(0, 42, CElement::kPrimary) != 0) || !m_keepRecallUndo))
        bits &= ~2u;
    return bits;
}

template <typename Fn>
void CLibraryBase::OnBothSets(Fn&& fn)
{
    fn();
    const CElement* setup = m_memory->Element(287);
    if (setup == nullptr || setup->ParamCount() <= 42 || setup->GetValue(0, 42, CElement::kPrimary) == 0)
        return;
    ContextRecord& ctx = m_memory->Context();
    const uint32_t primaryOnly = ctx.flags & kCtxPrimaryOnly;
    ctx.flags |= kCtxPrimaryOnly;
    fn();
    ctx.flags = (ctx.flags & ~kCtxPrimaryOnly) | primaryOnly;
}

Status CLibraryBase::SetLastReadOnlyRaw(uint32_t n)
{
    if (m_order == nullptr)
        return kNotAvailable;
    vega::StoreBE16(m_order + 2 * (m_last - m_first + 1), uint16_t(n));
    return kOk;
}

void CLibraryBase::DropStoreUndo()
{
    if (m_storeUndo == nullptr)
        return;
    SetStatus(5, 0, kAllPlanes);
    SetStatus(4, StatusValue(4) & ~1, kAllPlanes);
}

void CLibraryBase::DropRecallUndo()
{
    if (m_recallUndo[0] == nullptr)
        return;
    m_recallActive = 0;
    OnBothSets([this] {
        SetStatus(6, 0, kAllPlanes);
        SetStatus(4, StatusValue(4) & ~2, kAllPlanes);
    });
}

void CLibraryBase::DropEditUndo()
{
    if (m_order == nullptr)
        return;
    OnBothSets([this] {
        SetStatus(12, 0, kAllPlanes);
        SetStatus(11, 0, kAllPlanes);
    });
}

void CLibraryBase::DropStoreUndoFor(uint32_t n)
{
    if (m_storeUndo != nullptr && uint32_t(StatusValue(5)) == n)
        DropStoreUndo();
}

void CLibraryBase::DropEditUndoFor(uint32_t n)
{
    if (m_order != nullptr && uint32_t(StatusValue(12)) == n)
        DropEditUndo();
}

Status CLibraryBase::SaveRecallUndo(uint32_t block, uint32_t subIndex, bool undoInstead, uint32_t planes)
{
    if (undoInstead)
        return UndoRecall(planes, false);
    if (m_recallUndo[0] == nullptr)
        return kNotAvailable;
    if (const Status s = ReadRecord(block, subIndex, m_recallUndo[m_recallActive], true))
        return s;
    const Status s = SetStatus(6, StatusValue(1), planes);
    return s == kUnchanged ? kOk : s;
}

void CLibraryBase::KeepRecallUndo(uint32_t block, uint32_t subIndex)
{
    ReadRecord(block, subIndex, m_recallUndo[m_recallActive], true, m_keepRecallUndo);
    CElement* status = m_memory->Element(kStatus);
    status->SetValueCore(m_number, 6, StatusValue(1), kAllPlanes, M2);
    status->SetValueCore(m_number, 4, StatusValue(4) | 2, kAllPlanes, M2);
    status->SetValueCore(m_number, 8, int32_t(block), kAllPlanes, M2);
    status->SetValueCore(m_number, 7, int32_t(subIndex), kAllPlanes, M2);
}

Status CLibraryBase::UndoStore(uint32_t planes)
{
    if (m_storeUndo == nullptr || !(GetUndoAvailable() & 1))
        return kNotAvailable;
    const uint32_t e = uint32_t(StatusValue(5));
    if (e > m_last)
        return kOutOfRange;
    if (HasData(e, false) && IsProtected(e))
        return kProtected;
    Post(planes, 33, {e, 1, 1});
    m_storeUndone = true;
    Swap(m_storeUndo, StoragePointer(MapEntryToStorage(e)), m_recordSize);
    Post(planes, 4, {e, 1, 1});
    return kOk;
}

Status CLibraryBase::UndoRecall(uint32_t planes, bool force)
{
    if (m_recallUndo[0] == nullptr || !(GetUndoAvailable() & 2))
        return kNotAvailable;
    const CElement* locks = m_memory->Element(328);
    auto lock = [&](uint32_t p) { return locks && locks->GetValue(0, p, M2) == 1; };
    if (lock(4) && lock(17) && ((m_number == 1 && lock(8)) || (m_number == 2 && lock(9))))
        return kRefused;
    ContextRecord& ctx = m_memory->Context();
    const uint32_t primaryOnly = ctx.flags & kCtxPrimaryOnly;
    if (force)
        ctx.flags |= kCtxPrimaryOnly;
    const uint32_t d = uint32_t(StatusValue(6));
    Post(planes, 33, {d, 1, 2});
    const bool wasInRecall = m_inRecall;
    m_inRecall = true;
    m_recallEntry = d;
    const uint32_t block = uint32_t(StatusValue(8));
    const uint32_t sub = uint32_t(StatusValue(7));
    const EntryFrame frame{uint16_t(block), uint16_t(sub), uint16_t(StatusValue(1)), 0, nullptr};
    ReadRecord(block, sub, m_recallUndo[m_recallActive ^ 1], true);
    {
        const bool quiet = m_memory->IsQuiet();
        m_memory->SetQuiet(true);
        if (RecallProc pre = m_memory->Table().preRecall.At(m_desc->preRecall))
            pre(m_memory->Elements(), &frame, planes, 1, 0);
        const RecallFilter filter = m_filter;
        m_filter = nullptr;
        WriteRecord(block, sub, planes & m_memory->StorePlaneMask(), m_recallUndo[m_recallActive]);
        m_filter = filter;
        if (RecallProc post = m_memory->Table().postRecall.At(m_desc->postRecall))
            post(m_memory->Elements(), &frame, planes, 1, 0);
        SetStatus(6, StatusValue(1), kAllPlanes);
        SetStatus(0, int32_t(d), kAllPlanes);
        SetStatus(1, int32_t(d), kAllPlanes);
        SetRackEntry(uint32_t(StatusValue(7)), d);
        m_recallActive ^= 1;
        m_memory->SetQuiet(quiet);
    }
    Post(planes, 4, {uint32_t(StatusValue(6)), 1, 2});
    m_inRecall = wasInRecall;
    if (force)
        ctx.flags = (ctx.flags & ~kCtxPrimaryOnly) | primaryOnly;
    return kOk;
}

uint8_t* CLibraryBase::UndoBuffer(uint32_t kind) const
{
    switch (kind) {
    case 1: return m_storeUndo;
    case 2: return m_recallUndo[m_recallActive];
    case 4: return m_clearUndo;
    case 8: return m_editUndo;
    default: return nullptr;
    }
}

Status CLibraryBase::UndoClear(uint32_t planes)
{
    if (m_clearUndo == nullptr || !(GetUndoAvailable() & 4))
        return kNotAvailable;
    const uint32_t e = uint32_t(StatusValue(9));
    if (e > m_last)
        return kOutOfRange;
    Post(planes, 33, {e, 1, 4});
    uint8_t* record = StoragePointer(MapEntryToStorage(e));
    std::swap_ranges(record, record + m_recordSize, m_clearUndo);
    // The entry counts as holding data exactly when the record it got back checks.
    SetValidFlag(e, vega::IsRecordChecksumValid(record, m_recordSize));
    Post(planes, 4, {e, 1, 4});
    return kOk;
}

Status CLibraryBase::GetUndoBuffer(uint32_t kind, uint8_t* destination, uint32_t size) const
{
    const uint8_t* b = UndoBuffer(kind);
    if (kind != 1 && kind != 2 && kind != 4 && kind != 8)
        return kOutOfRange;
    if (b == nullptr || (kind == 8 && StatusValue(11) == 0))
        return kNotAvailable;
    if (size < m_recordSize)
        return kBufferTooSmall;
    std::memcpy(destination, b, m_recordSize);
    return kOk;
}

Status CLibraryBase::SetUndoBuffer(uint32_t kind, const uint8_t* source, uint32_t size)
{
    uint8_t* b = UndoBuffer(kind);
    if (kind != 1 && kind != 2 && kind != 4 && kind != 8)
        return kOutOfRange;
    if (b == nullptr)
        return kNotAvailable;
    if (size != m_recordSize)
        return kBufferTooSmall;
    std::memcpy(b, source, m_recordSize);
    return kOk;
}

Status CLibraryBase::CopyToClipboard(uint32_t n, uint32_t planes)
{
    if (m_order == nullptr)
        return kNotAvailable;
    if (n > m_last)
        return kOutOfRange;
    if (!HasData(n, false))
        return kNoData;
    std::memcpy(m_clipboard, StoragePointer(MapEntryToStorage(n)), m_recordSize);
    m_clipboard[18] &= uint8_t(~1u);
    vega::WriteRecordChecksum(m_clipboard, m_recordSize);
    SetStatus(10, 1, planes);
    Post(planes, 9, {n});
    return kOk;
}

Status CLibraryBase::PasteFromClipboard(uint32_t n, uint32_t planes)
{
    if (m_order == nullptr)
        return kNotAvailable;
    if (n > m_last || IsReadOnly(n))
        return kOutOfRange;
    if (StatusValue(10) == 0 || HasData(n, false))
        return kNotAvailable;
    Post(planes, 62, {n});
    m_edited = true;
    std::memset(m_editUndo, 0, m_recordSize);
    std::memcpy(StoragePointer(MapEntryToStorage(n)), m_clipboard, m_recordSize);
    SetStatus(11, 4, planes);
    SetStatus(12, int32_t(n), planes);
    DropStoreUndo();
    SetValidFlag(n, true);
    Post(planes, 10, {n});
    return kOk;
}

Status CLibraryBase::DeleteEntry(uint32_t n, bool force, uint32_t planes)
{
    if (m_order == nullptr)
        return kNotAvailable;
    const uint32_t e = n & 0x7FFF;
    if (e <= m_lastPreset || (IsReadOnly(e) && !force) || e > m_last)
        return kOutOfRange;
    if (HasData(e, false) && IsProtected(e) && !force)
        return kProtected;
    m_edited = true;
    uint8_t* record = StoragePointer(MapEntryToStorage(e));
    std::memcpy(m_editUndo, record, m_recordSize);
    std::memset(record, 0, m_recordSize);
    SetStatus(11, 2, planes);
    SetStatus(12, int32_t(e), planes);
    DropStoreUndo();
    SetValidFlag(e, false);
    Post(planes, 11, {n, force ? 1u : 0u});
    return kOk;
}

Status CLibraryBase::CutEntry(uint32_t n, bool force, uint32_t planes)
{
    if (m_order == nullptr)
        return kNotAvailable;
    if (n <= m_lastPreset || (IsReadOnly(n) && !force) || n > m_last)
        return kOutOfRange;
    const bool had = HasData(n, false);
    if (had && IsProtected(n) && !force)
        return kProtected;
    Post(planes, 31, {n, force ? 1u : 0u});
    m_edited = true;
    uint8_t* record = StoragePointer(MapEntryToStorage(n));
    std::memcpy(m_clipboard, record, m_recordSize);
    std::memcpy(m_editUndo, record, m_recordSize);
    std::memset(record, 0, m_recordSize);
    SetStatus(10, had ? 1 : 2, planes);
    SetStatus(11, 1, planes);
    SetStatus(12, int32_t(n), planes);
    DropStoreUndo();
    SetValidFlag(n, false);
    MoveOrder(n, m_last);
    Post(planes, 8, {n, force ? 1u : 0u});
    return kOk;
}

Status CLibraryBase::InsertFromClipboard(uint32_t n, uint32_t planes)
{
    if (m_order == nullptr)
        return kNotAvailable;
    if (n <= m_lastPreset)
        return kOutOfRange;
    if (n == m_last)
        return PasteFromClipboard(n, kAllPlanes);
    if (IsReadOnly(n) || n > m_last)
        return kOutOfRange;
    if (StatusValue(10) == 0)
        return kNotAvailable;
    Post(planes, 35, {n});
    DropStoreUndo();
    MoveOrder(m_last, n);
    m_edited = true;
    std::memcpy(StoragePointer(MapEntryToStorage(n)), m_clipboard, m_recordSize);
    SetStatus(11, 3, planes);
    SetStatus(12, int32_t(n), planes);
    SetValidFlag(n, StatusValue(10) == 1);
    Post(planes, 12, {n});
    return kOk;
}

Status CLibraryBase::UndoEdit(uint32_t planes)
{
    if (m_order == nullptr)
        return kNotAvailable;
    const uint32_t n = uint32_t(StatusValue(12));
    const int32_t op = StatusValue(11);
    if (IsReadOnly(n) || op < 1 || op > 4 || n > m_last)
        return kNotAvailable;
    if ((op == 3 || op == 4) && HasData(n, false) && IsProtected(n))
        return kProtected;
    Post(planes, 34, {n, 0, 0});
    switch (op) {
    case 1:
        // The cut record comes back from the edit undo, which the cut filled:
        // the clipboard may have taken another entry since.
        MoveOrder(m_last, n);
        std::memcpy(StoragePointer(MapEntryToStorage(n)), m_editUndo, m_recordSize);
        SetStatus(11, 0, planes);
        SetValidFlag(n, HasData(n, true));
        break;
    case 3:
        MoveOrder(n, m_last);
        std::memset(StoragePointer(MapEntryToStorage(m_last)), 0, m_recordSize);
        SetStatus(11, 0, planes);
        SetValidFlag(n, HasData(n, true));
        SetValidFlag(m_last, false);
        break;
    default:
        std::memcpy(StoragePointer(MapEntryToStorage(n)), m_editUndo, m_recordSize);
        SetStatus(11, 0, planes);
        SetValidFlag(n, HasData(n, true));
        break;
    }
    Post(planes, 13, {n, 0, uint32_t(op)});
    return kOk;
}

} // namespace kx3b

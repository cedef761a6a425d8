#include "LibraryBase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Element.h"
#include "LibraryInternal.h"
#include "MemoryProcs.h"
#include "MixerMemory.h"
#include "RecordChecksum.h"

namespace kx3b {

using detail::QuietSection;

namespace {

constexpr uint32_t kEventDataSet = 2;
constexpr uint32_t kEventCleared = 3;

} // namespace

Status CLibraryBase::ClearEntry(uint32_t n, uint32_t)
{
    if (!m_initialised || (m_desc->flags & 0x40))
        return kNotAvailable;
    if (n > m_last)
        return kOutOfRange;
    if (!HasData(n, false))
        return kNoData;
    if (IsReadOnly(n))
        return kReadOnly;
    if (IsProtected(n))
        return kProtected;
    if (m_clearUndo != nullptr) {
        QuietSection quiet(*m_memory);
        std::memcpy(m_clearUndo, StoragePointer(MapEntryToStorage(n)), m_recordSize);
        SetStatus(9, int32_t(n), kAllPlanes);
        SetStatus(4, StatusValue(4) | 4, kAllPlanes);
        if (m_memory->LibraryEventsOn())
            m_memory->Post(kAllPlanes, 4, {m_number, 0, 4});
    }
    std::memset(StoragePointer(MapEntryToStorage(n)), 0, m_recordSize);
    SetValidFlag(n, false);
    if (m_memory->LibraryEventsOn())
        m_memory->Post(kAllPlanes, kEventCleared, {m_number, n});
    return kOk;
}

Status CLibraryBase::ClearUserEntries()
{
    // Entries no one has asked for since they were handed over zeroed are
    // still zero: their pages are left untouched.
    // Only the entries above the last read-only one are erased: a read-only
    // entry keeps its data however the boundary was set.
    const bool zero = m_entriesZero;
    for (uint32_t n = GetLastReadOnly() + 1; n <= m_last; ++n) {
        if (!zero)
            std::memset(StoragePointer(MapEntryToStorage(n)), 0, m_recordSize);
        SetValidFlag(n, false);
    }
    m_entriesZero = zero;
    return kOk;
}

Status CLibraryBase::GetEntryData(uint32_t block, uint32_t n, uint8_t* buffer, uint32_t size)
{
    if (!m_initialised)
        return kNotAvailable;
    if (n > m_last || block >= m_blockCount)
        return kOutOfRange;
    if (size < m_recordSize)
        return kBufferTooSmall;
    SelectBlock(block);
    const uint8_t* record = StoragePointer(MapEntryToStorage(n));
    if (record == nullptr)
        return kNoData;
    std::memcpy(buffer, record, m_recordSizes[block]);
    std::memset(buffer + m_recordSizes[block], 0, m_recordSize - m_recordSizes[block]);
    return kOk;
}

Status CLibraryBase::GetEntryDataAsStored(uint32_t n, uint8_t* buffer, uint32_t size) const
{
    if (!m_initialised)
        return kNotAvailable;
    if (n > m_last)
        return kOutOfRange;
    if (size < m_recordSize)
        return kBufferTooSmall;
    const uint8_t* record = StoragePointer(MapEntryToStorage(n));
    if (record == nullptr)
        return kNoData;
    std::memcpy(buffer, record, n <= m_lastPreset ? m_recordSizes[m_block] : m_recordSize);
    return kOk;
}

Status CLibraryBase::SetEntryData(uint32_t n, const uint8_t* data, uint32_t size, uint32_t, bool force, bool refresh)
{
    if (!m_initialised)
        return kNotAvailable;
    if (n > m_last)
        return kOutOfRange;
    if (IsPresetEntry(n) || (!force && IsReadOnly(n)))
        return kReadOnly;
    if (!force && HasData(n, false) && IsProtected(n))
        return kProtected;
    // The stored record names its block; its layout and size are that block's.
    if (size >= 20 && data[19] < m_blockCount)
        SelectBlock(data[19]);
    else if (size >= 20)
        return kOtherBlock;
    const Status s = ImportStoredRecord(data, size, m_work.data(), uint32_t(m_work.size()));
    if (s != kOk)
        return s;
    uint8_t* slot = StoragePointer(MapEntryToStorage(n));
    std::memset(slot, 0, m_recordSize);
    std::memcpy(slot, m_work.data(), m_recordSizes[m_block]);
    SetValidFlag(n, true);
    // An undo kept from before would bring back what this entry held.
    if (refresh) {
        DropStoreUndoFor(n);
        DropRecallUndo();
        DropEditUndo();
    }
    if (m_memory->LibraryEventsOn())
        m_memory->Post(kAllPlanes, kEventDataSet, {m_number, n, 0xFFFF, 0});
    return kOk;
}

Status CLibraryBase::GetValueFromEntry(uint32_t n, uint32_t element, uint32_t parameter, uint32_t channel, int32_t* out)
{
    if (const Status s = CheckStoredEntry(n))
        return s;
    const uint8_t* record = StoragePointer(MapEntryToStorage(n));
    SelectBlock(record[19] < m_blockCount ? record[19] : 0);
    return GetValueInRecord(element, parameter, channel, out, record);
}

Status CLibraryBase::SetValueInEntry(uint32_t n, uint32_t element, uint32_t parameter, uint32_t channel, int32_t value)
{
    if (!m_initialised)
        return kNotAvailable;
    if (n > m_last || IsReadOnly(n))
        return kOutOfRange;
    if (!HasData(n, false))
        return kNoData;
    uint8_t* record = StoragePointer(MapEntryToStorage(n));
    SelectBlock(record[19] < m_blockCount ? record[19] : 0);
    const Status s = SetValueInRecord(element, parameter, channel, value, record);
    UpdateEntryChecksum(n);
    return s;
}

uint8_t* CLibraryBase::RecalledRecord(uint32_t n)
{
    if (!m_initialised)
        return nullptr;
    if (n == kCurrentMemory)
        return m_recalling ? m_scratch.data() : nullptr;
    if (n > m_last || !HasData(n, false))
        return nullptr;
    return StoragePointer(MapEntryToStorage(n));
}

// The selected block's layout reads the record: a recall has selected it.
Status CLibraryBase::GetRecalledValue(uint32_t n, uint32_t element, uint32_t parameter, uint32_t channel, int32_t* out)
{
    const uint8_t* record = RecalledRecord(n);
    return record ? GetValueInRecord(element, parameter, channel, out, record) : kNoData;
}

Status CLibraryBase::SetRecalledValue(uint32_t n, uint32_t element, uint32_t parameter, uint32_t channel, int32_t value)
{
    if (n != kCurrentMemory && IsReadOnly(n))
        return kReadOnly;
    uint8_t* record = RecalledRecord(n);
    if (record == nullptr)
        return kNoData;
    const Status s = SetValueInRecord(element, parameter, channel, value, record);
    if (s == kOk && n != kCurrentMemory)
        UpdateEntryChecksum(n);
    return s;
}

Status CLibraryBase::UpdateEntryChecksum(uint32_t n)
{
    if (n <= m_lastPreset || n > m_last)
        return kOk;
    uint8_t* record = StoragePointer(MapEntryToStorage(n));
    const uint32_t block = record[19] < m_blockCount ? record[19] : 0;
    vega::WriteRecordChecksum(record, m_recordSizes[block]);
    return kOk;
}

} // namespace kx3b

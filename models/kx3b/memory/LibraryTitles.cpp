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

namespace {

constexpr uint32_t kTitleElement = 291;
constexpr uint32_t kEventTitle = 5;
constexpr uint32_t kEventProtect = 7;
constexpr const char kNoDataTitle[] = "[   No Data!   ]";

} // namespace

// ---- titles and protection ----

Status CLibraryBase::SetBackupTitle(const char* title16, uint32_t planes)
{
    CElement* titles = m_memory->Element(kTitleElement);
    if (titles == nullptr || m_number >= titles->ChannelCount())
        return kOutOfRange;
    return titles->SetBytes(m_number, 0, 3, reinterpret_cast<const uint8_t*>(title16), planes);
}

Status CLibraryBase::GetBackupTitle(char* out17) const
{
    const CElement* titles = m_memory->Element(kTitleElement);
    if (titles == nullptr || m_number >= titles->ChannelCount())
        return kOutOfRange;
    return titles->GetBytes(m_number, 0, 3, reinterpret_cast<uint8_t*>(out17));
}

Status CLibraryBase::SetTitle(uint32_t n, const char* title16, uint32_t planes)
{
    if (!m_initialised)
        return kNotAvailable;
    if (n == kCurrentMemory) {
        SetBackupTitle(title16, planes);
        return kOk;
    }
    if (n > m_last)
        return kOutOfRange;
    if (IsPresetEntry(n))
        return kReadOnly;
    if (MapEntryToStorage(n) <= m_lastPreset || !HasData(n, false))
        return kNotAvailable;
    if (IsProtected(n))
        return kProtected;
    return WriteTitleAt(n, title16, StoragePointer(MapEntryToStorage(n)), planes);
}

Status CLibraryBase::SetTitleAt(uint32_t position, const char* title16)
{
    if (!m_initialised)
        return kNotAvailable;
    return SetTitle(EntryAtPosition(position), title16, kAllPlanes);
}

// A user entry's checksum is taken again over its new title. The store title
// lies in the first slot of the entry buffer, which in a library whose first
// entry is 0 is also the first user entry's record: a record that checked
// before keeps checking, so that entry is not lost.
Status CLibraryBase::WriteTitleAt(uint32_t n, const char* title16, uint8_t* record, uint32_t planes)
{
    const bool checked = vega::IsRecordChecksumValid(record, RecordImageSize(record));
    std::memcpy(record, title16, 16);
    if (n > m_lastPreset)
        UpdateEntryChecksum(n);
    else if (checked)
        vega::WriteRecordChecksum(record, RecordImageSize(record));
    if (m_memory->LibraryEventsOn())
        m_memory->Post(planes, kEventTitle, {m_number, n});
    return kOk;
}

Status CLibraryBase::WriteEntryStoreTitle(const char* title16, uint32_t planes)
{
    if (!m_initialised || m_entries == nullptr)
        return kNotAvailable;
    m_entriesZero = false;
    return WriteTitleAt(0, title16, m_entries, planes);
}

Status CLibraryBase::GetTitle(uint32_t n, char* out17)
{
    if (!m_initialised)
        return kNotAvailable;
    if (n == kCurrentMemory)
        return GetBackupTitle(out17);
    if (n > m_last)
        return kOutOfRange;
    if (!HasData(n, false))
        std::memcpy(out17, kNoDataTitle, 16);
    else
        std::memcpy(out17, StoragePointer(MapEntryToStorage(n)), 16);
    out17[16] = 0;
    return kOk;
}

Status CLibraryBase::SetProtect(uint32_t n, bool on, uint32_t planes)
{
    if (!m_initialised)
        return kNotAvailable;
    if (n > m_last)
        return kOutOfRange;
    if (!HasData(n, false) || n <= m_lastPreset)
        return kNotAvailable;
    uint8_t* record = StoragePointer(MapEntryToStorage(n));
    // The checksum covers the block the record holds, which need not be the
    // selected one.
    record[18] = uint8_t((record[18] & ~1u) | (on ? 1u : 0u));
    vega::WriteRecordChecksum(record, RecordImageSize(record));
    if (m_memory->LibraryEventsOn())
        m_memory->Post(planes, kEventProtect, {m_number, n, on ? 1u : 0u});
    return kOk;
}

bool CLibraryBase::IsProtected(uint32_t n) const
{
    if (!m_initialised)
        return false;
    if (n > m_last)
        return true;
    if (!HasData(n, false))
        return false;
    return StoragePointer(MapEntryToStorage(n))[18] & 1;
}

// ---- layout version and protect bit by physical entry ----

Status CLibraryBase::WritableStorage(uint32_t p, uint8_t** out) const
{
    if (p > m_last)
        return kOutOfRange;
    *out = StoragePointer(p);
    return *out ? kOk : kNotAvailable;
}

Status CLibraryBase::SetStorageVersion(uint32_t p, uint32_t value)
{
    uint8_t* record = nullptr;
    if (const Status s = WritableStorage(p, &record))
        return s;
    return WriteRecordVersion(p, value, record);
}

Status CLibraryBase::WriteRecordVersion(uint32_t p, uint32_t value, uint8_t* record)
{
    if (p > m_last)
        return kOutOfRange;
    if (p <= m_lastPreset)
        return kReadOnly;
    vega::StoreBE16(record + 16, uint16_t(value));
    vega::WriteRecordChecksum(record, RecordImageSize(record));
    return kOk;
}

Status CLibraryBase::GetStorageVersion(uint32_t p, uint32_t* out) const
{
    if (p > m_last)
        return kOutOfRange;
    const uint8_t* record = StoragePointer(p);
    return record ? ReadRecordVersion(record, out) : kNotAvailable;
}

Status CLibraryBase::ReadRecordVersion(const uint8_t* record, uint32_t* out) const
{
    *out = vega::LoadBE16(record + 16);
    return kOk;
}

Status CLibraryBase::SetStorageProtect(uint32_t p, bool on)
{
    uint8_t* record = nullptr;
    if (const Status s = WritableStorage(p, &record))
        return s;
    return WriteRecordProtect(p, on, record);
}

Status CLibraryBase::WriteRecordProtect(uint32_t p, bool on, uint8_t* record)
{
    if (p > m_last)
        return kOutOfRange;
    if (p <= m_lastPreset)
        return kReadOnly;  // a preset record lies in the initial image
    record[18] = uint8_t((record[18] & ~1u) | (on ? 1u : 0u));
    vega::WriteRecordChecksum(record, RecordImageSize(record));
    return kOk;
}

Status CLibraryBase::GetStorageProtect(uint32_t p, bool* out) const
{
    if (p > m_last)
        return kOutOfRange;
    const uint8_t* record = StoragePointer(p);
    return record ? ReadRecordProtect(record, out) : kNotAvailable;
}

Status CLibraryBase::ReadRecordProtect(const uint8_t* record, bool* out) const
{
    *out = record[18] & 1;
    return kOk;
}

Status CLibraryBase::GetNumberText(uint32_t n, char* out5) const
{
    if (!m_initialised)
        return kNotAvailable;
    if (n > m_last)
        return kOutOfRange;
    const uint32_t v = (m_first + n - 1) & 0xFFFF;
    const uint32_t h = (v / 100) % 10;
    const uint32_t t = (v / 10) % 10;
    out5[0] = h ? char('0' + h) : ' ';
    out5[1] = t ? char('0' + t) : (h ? '0' : ' ');
    out5[2] = char('0' + v % 10);
    out5[3] = '.';
    out5[4] = 0;
    return kOk;
}

} // namespace kx3b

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
    std::memcpy(StoragePointer(MapEntryToStorage(n)), title16, 16);
    UpdateEntryChecksum(n);
    if (m_memory->LibraryEventsOn())
        m_memory->Post(planes, kEventTitle, {m_number, n});
    return kOk;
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
    record[18] = uint8_t((record[18] & ~1u) | (on ? 1u : 0u));
    vega::WriteRecordChecksum(record, m_recordSizes[m_block]);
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

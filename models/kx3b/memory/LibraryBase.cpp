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

using detail::kFlagSceneAttributes;
using detail::kStatusElement;

const data::RecordDescriptor* CLibraryBase::Block(uint32_t i) const
{
    return &m_blocks[i];
}

void CLibraryBase::InitLibrary(CMixerMemory* memory, const uint32_t* header, uint32_t number)
{
    m_memory = memory;
    m_header = header;
    m_number = number;
    m_last = header[0] & 0xFFFF;
    m_first = header[0] >> 16;
    m_blockCount = header[1] & 0xFFFF;
    m_lastPreset = header[1] >> 16;
    m_blocks.resize(m_blockCount);
    for (uint32_t b = 0; b < m_blockCount; ++b)
        std::memcpy(&m_blocks[b], header + 2 + 7 * b, sizeof(data::RecordDescriptor));
    m_index = number;
    m_block = 0;
    m_desc = &m_blocks[0];
    m_filter = m_desc->recallFilter >= 1 && m_desc->recallFilter <= 6 ? memory->Table().filters.At(m_desc->recallFilter)
                                                                       : nullptr;
    m_recordSizes.assign(m_blockCount, 0);
    m_recordSize = 0;
    uint32_t scratch = 0;
    for (uint32_t b = 0; b < m_blockCount; ++b) {
        m_desc = &m_blocks[b];
        m_recordSizes[b] = CalcLayoutSize(m_desc->recordType, m_desc->currentVersion);
        m_recordSize = std::max(m_recordSize, m_recordSizes[b]);
        scratch = std::max(scratch, CalcMaxRecordSize());
    }
    m_desc = &m_blocks[0];
    scratch = std::max(scratch, m_recordSize);
    m_scratch.assign((scratch + 3) & ~3u, 0);
    m_work.assign(m_scratch.size(), 0);

    const uint32_t slots = m_last - m_lastPreset + 1;
    const uint32_t area = (m_desc->flags & kFlagSceneAttributes) ? AreaCode(8) : AreaCode(9);
    m_entries = memory->AllocateInArea((slots * m_recordSize + 3) / 4, 4, area);
    m_entriesZero = m_entries != nullptr && memory->EntryBufferZeroed();
    memory->AllocateInArea((scratch + 3) / 4, 4, AreaCode(16));
    m_validBits = memory->AllocateInArea((m_last + 1 + 7) / 8, 1, AreaCode(16));
    std::memset(m_validBits, 0, (m_last + 1 + 7) / 8);
    if (m_desc->sideBufferBytes != 0)
        m_sideBuffer = memory->AllocateInArea((m_desc->sideBufferBytes + 3) / 4, 4, AreaCode(16));
    if (m_desc->flags & kFlagSceneAttributes) {
        m_sceneExtra = reinterpret_cast<uint16_t*>(memory->AllocateInArea(kSceneExtraCount / 2, 4, AreaCode(16)));
        if (m_sceneExtra)
            std::memset(m_sceneExtra, 0, kSceneExtraCount * sizeof(uint16_t));
    }
    AllocateUndo();
    SelectBlock(0);
    if (CElement* status = memory->Element(kStatusElement)) {
        status->SetValueCore(number, 4, 0, kAllPlanes, CElement::kAutomatic);
        status->SetValueCore(number, 11, 0, kAllPlanes, CElement::kAutomatic);
    }
    m_initialised = true;
}

Status CLibraryBase::SelectBlock(uint32_t block)
{
    if (block >= m_blockCount)
        return kOutOfRange;
    m_block = block;
    m_desc = &m_blocks[block];
    WriteHeaderValues();
    return kOk;
}

uint8_t* CLibraryBase::StoragePointer(uint32_t p) const
{
    if (p <= m_lastPreset) {
        const uint8_t* image = m_memory->Image(m_desc->initialImage);
        return image ? const_cast<uint8_t*>(image) + size_t(p) * m_recordSizes[m_block] : nullptr;
    }
    m_entriesZero = false;
    return m_entries + size_t(m_first + p - m_lastPreset - 1) * m_recordSize;
}

Status CLibraryBase::GetEntryPointer(uint32_t n, uint8_t** out) const
{
    if (n > m_last)
        return kOutOfRange;
    *out = StoragePointer(MapEntryToStorage(n));
    return *out ? kOk : kNotAvailable;
}

bool CLibraryBase::GetValidFlag(uint32_t n) const
{
    if (n > m_last)
        return false;
    if (n <= m_lastPreset)
        return true;
    const uint32_t p = MapEntryToStorage(n);
    return (m_validBits[p / 8] >> (p % 8)) & 1;
}

void CLibraryBase::SetValidFlag(uint32_t n, bool on)
{
    if (n > m_last)
        return;
    const uint32_t p = MapEntryToStorage(n);
    if (on)
        m_validBits[p / 8] |= uint8_t(1u << (p % 8));
    else
        m_validBits[p / 8] &= uint8_t(~(1u << (p % 8)));
}

bool CLibraryBase::HasData(uint32_t n, bool checkRecord) const
{
    if (!m_initialised || n > m_last)
        return false;
    if (!checkRecord)
        return GetValidFlag(n);
    const uint8_t* record = StoragePointer(MapEntryToStorage(n));
    if (record == nullptr)
        return false;
    for (uint32_t b = 0; b < m_blockCount; ++b)
        if (vega::IsRecordChecksumValid(record, m_recordSizes[b]) && record[19] == b)
            return true;
    return false;
}

uint32_t CLibraryBase::FindFirstFreeEntry() const
{
    uint32_t n = m_lastPreset + 1;
    while (HasData(n, false))
        ++n;
    return n;
}

int32_t CLibraryBase::StatusValue(uint32_t parameter) const
{
    const CElement* status = m_memory->Element(kStatusElement);
    return status ? status->GetValue(m_number, parameter, CElement::kAutomatic) : 0;
}

Status CLibraryBase::SetStatus(uint32_t parameter, int32_t value, uint32_t planes)
{
    CElement* status = m_memory->Element(kStatusElement);
    return status ? status->SetValueAndMark(m_number, parameter, value, planes, CElement::kAutomatic) : kNotAvailable;
}

// The effect library remembers per rack the entry last stored or recalled
// for it, from which next and previous step.
void CLibraryBase::SetRackEntry(uint32_t rack, uint32_t entry)
{
    CElement* racks = m_number == kEffectLibrary ? m_memory->Element(kRackEntryElement) : nullptr;
    if (racks && rack < racks->ChannelCount())
        racks->SetValueCore(rack, 0, int32_t(entry), kAllPlanes, CElement::kAutomatic);
}

// An effect entry whose type the console marks unavailable (element 278)
// cannot be recalled.
bool CLibraryBase::IsEffectUsable(uint32_t entry)
{
    int32_t type = 0;
    if (GetValueFromEntry(entry, 118, 10, 0, &type) != kOk)
        return true;
    const CElement* available = m_memory->Element(278);
    return available && type >= 0 && uint32_t(type) < available->ChannelCount() &&
           available->GetValue(uint32_t(type), 0, CElement::kAutomatic) != 0;
}

void CLibraryBase::SetLibraryEventsOn(bool on) { m_memory->SetRecallEvent(on); }

void CLibraryBase::SetLibraryFlagByte(bool flag) { m_memory->SetLibraryFlag(flag); }

uint32_t CLibraryBase::SetPlaneFilter(uint32_t mask)
{
    m_memory->SetStorePlaneMask(~mask);
    return m_memory->StorePlaneMask();
}

uint32_t CLibraryBase::GetPlaneFilter() const { return ~m_memory->StorePlaneMask(); }

void CLibraryBase::SetSceneExtra(uint32_t index, uint16_t value)
{
    if (m_sceneExtra != nullptr && index < kSceneExtraCount)
        m_sceneExtra[index] = value;
}

uint16_t CLibraryBase::GetSceneExtra(uint32_t index) const
{
    return m_sceneExtra != nullptr && index < kSceneExtraCount ? m_sceneExtra[index] : 0;
}

bool CLibraryBase::AreLibraryEventsOn() const { return m_memory->LibraryEventsOn(); }

Status CLibraryBase::UpdateEditedMark(uint32_t planes)
{
    CElement* status = m_memory->Element(kStatusElement);
    const CElement* setup = m_memory->Element(197);
    if (status == nullptr || m_number >= status->ChannelCount())
        return kOutOfRange;
    const int32_t edited = status->GetValue(m_number, 2, CElement::kAutomatic);
    int32_t mark = edited;
    if (setup && setup->GetValue(0, 6, CElement::kAutomatic) == 1 && setup->GetValue(0, 7, CElement::kAutomatic) > 1) {
        if (!(edited == 1 && status->GetValue(m_number, 13, CElement::kAutomatic) != 1))
            return kOk;
        mark = 1;
    }
    const ContextRecord& ctx = m_memory->Context();
    (void)ctx;
    return status->SetValueAndMark(m_number, 13, mark, planes, CElement::kAutomatic);
}

} // namespace kx3b

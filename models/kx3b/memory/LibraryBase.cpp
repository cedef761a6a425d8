#include "LibraryBase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Element.h"
#include "MemoryProcs.h"
#include "MixerMemory.h"
#include "RecordChecksum.h"

namespace kx3b {

namespace {

constexpr uint32_t kStatusElement = 302;
constexpr uint32_t kTitleElement = 291;
constexpr uint32_t kFlagSceneAttributes = 0x04;
constexpr uint32_t kEventStored = 0;
constexpr uint32_t kEventRecalled = 1;
constexpr uint32_t kEventDataSet = 2;
constexpr uint32_t kEventCleared = 3;
constexpr uint32_t kEventTitle = 5;
constexpr uint32_t kEventProtect = 7;
constexpr uint32_t kEventComment = 18;
constexpr uint32_t kEventDateTime = 20;
constexpr uint32_t kEventRecallStarted = 29;
constexpr const char kNoDataTitle[] = "[   No Data!   ]";

// A quiet section: no element events while it is open.
class QuietSection {
public:
    explicit QuietSection(CMixerMemory& m) : m_memory(m), m_saved(m.IsQuiet()) { m.SetQuiet(true); }
    ~QuietSection() { m_memory.SetQuiet(m_saved); }

private:
    CMixerMemory& m_memory;
    bool m_saved;
};

} // namespace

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

Status CLibraryBase::StoreEntry(uint32_t block, uint32_t subIndex, uint32_t entryArgument, uint32_t planes, uint32_t,
                                bool force)
{
    if (!m_initialised)
        return kNotAvailable;
    if ((entryArgument & 0xF000) == 0x8000 ? !(m_number == 1 || m_number == 2 || m_number == 11)
                                           : (entryArgument & 0xF000) != 0)
        return kOutOfRange;
    const uint32_t entry = entryArgument & 0xFFF;
    if (entry > m_last)
        return kOutOfRange;
    if (IsPresetEntry(entry) || entry <= m_lastPreset)
        return kReadOnly;
    if (HasData(entry, false) && IsProtected(entry))
        return kProtected;
    if (const Status s = SelectBlock(block))
        return s;
    QuietSection quiet(*m_memory);
    CElement* status = m_memory->Element(kStatusElement);
    if (status && status->SetValueCore(m_number, 0, int32_t(entry), kAllPlanes, CElement::kAutomatic) == kOk)
        status->MarkChanged(m_number, 0, planes);
    SetRackEntry(subIndex, entry);
    if (m_storeUndo != nullptr) {
        if (HasData(entry, false)) {
            m_storedOverData = true;
            std::memcpy(m_storeUndo, StoragePointer(MapEntryToStorage(entry)), m_recordSize);
            status->SetValueCore(m_number, 5, int32_t(entry), kAllPlanes, CElement::kAutomatic);
            status->SetValueCore(m_number, 4, StatusValue(4) | 1, kAllPlanes, CElement::kAutomatic);
            Post(planes, 4, {0, 1});
            DropEditUndo();
        } else {
            DropStoreUndo();
        }
    }
    const EntryFrame frame{uint16_t(block), uint16_t(subIndex), uint16_t(entry), 0, nullptr};
    if (StoreProc pre = m_memory->Table().preStore.At(m_desc->preStore))
        pre(m_memory->Elements(), &frame, planes);
    // The record is packed aside and takes the entry's place only when
    // packing succeeded, so a failed store leaves the old entry intact.
    const uint32_t size = m_recordSizes[block];
    const Status packed = PackRecord(subIndex, m_work.data(), false);
    if (packed != kOk)
        return packed;
    vega::WriteRecordChecksum(m_work.data(), size);
    uint8_t* slot = StoragePointer(MapEntryToStorage(entry));
    std::memset(slot, 0, m_recordSize);
    std::memcpy(slot, m_work.data(), size);
    SetValidFlag(entry, true);
    if (StoreProc post = m_memory->Table().postStore.At(m_desc->postStore))
        post(m_memory->Elements(), &frame, planes);
    if (StatusValue(1) != int32_t(entry))
        SetStatus(1, int32_t(entry), planes);
    SetStatus(2, 0, planes);
    SetStatus(3, 0, planes);
    UpdateEditedMark(planes);
    if (m_memory->LibraryEventsOn())
        m_memory->Post(planes, kEventStored, {m_number, entryArgument, block, subIndex, force ? 1u : 0u});
    return kOk;
}

Status CLibraryBase::StoreEntryWithTitle(uint32_t block, uint32_t subIndex, uint32_t entryArgument,
                                         const char* title16, uint32_t planes)
{
    if (!m_initialised)
        return kNotAvailable;
    const Status stored = StoreEntry(block, subIndex, entryArgument, planes, 0, false);
    if (stored != kOk)
        return stored;
    SetTitle(entryArgument & 0xFFF, title16, planes);
    SetBackupTitle(title16, planes);
    return kOk;
}

uint32_t CLibraryBase::EntryAtPosition(uint32_t position) const
{
    return (position - m_first + 1) & 0xFFFF;
}

Status CLibraryBase::StoreEntryAt(uint32_t block, uint32_t subIndex, uint32_t position)
{
    if (!m_initialised)
        return kNotAvailable;
    return StoreEntry(block, subIndex, EntryAtPosition(position), kAllPlanes, 0, false);
}

Status CLibraryBase::RecallEntryAt(uint32_t block, uint32_t subIndex, uint32_t position, uint32_t planes)
{
    if (!m_initialised)
        return kNotAvailable;
    return RecallEntry(block, subIndex, EntryAtPosition(position), planes, false);
}

Status CLibraryBase::ResolveEntryNumber(uint32_t subIndex, uint32_t argument, uint32_t* out) const
{
    const bool stepping = m_number == 0 || m_number == 10;
    if (!stepping || !(argument & 0x3000)) {
        if (!stepping && argument > 0x0FFF && (argument & 0xF000) != 0x8000)
            return kOutOfRange;
        *out = argument & 0xFFF;
        return kOk;
    }
    const CElement* current = m_memory->Element(m_number == 0 ? kStatusElement : kRackEntryElement);
    const uint32_t channel = m_number == 0 ? m_number : subIndex;
    const uint32_t parameter = m_number == 0 ? 1 : 0;
    const uint32_t now = current && channel < current->ChannelCount()
                             ? uint32_t(current->GetValue(channel, parameter, CElement::kAutomatic))
                             : 0;
    if (argument & 0x1000) {
        uint32_t n = now + 1;
        while (n <= m_last && !HasData(n, false))
            ++n;
        *out = n;
        return kOk;
    }
    if (now == 0)
        return kNotAvailable;
    uint32_t n = now - 1;
    while (n > 0 && !HasData(n, false))
        --n;
    if (n == 0 || (m_number == 0 && n < PresetCount()))
        return kNotAvailable;
    *out = n;
    return kOk;
}

Status CLibraryBase::UnpackEntryChecked(uint32_t subIndex, uint32_t entry, uint32_t planes, bool compare)
{
    if (entry > m_last)
        return kOutOfRange;
    const uint8_t* record = StoragePointer(MapEntryToStorage(entry));
    if (record == nullptr)
        return kNoData;
    if (!m_skipTypeCheck && !vega::IsRecordChecksumValid(record, m_recordSizes[m_block]))
        return kNoData;
    return UnpackRecord(subIndex, planes, compare, record);
}

Status CLibraryBase::CheckStoredEntry(uint32_t n) const
{
    if (!m_initialised)
        return kNotAvailable;
    if (n > m_last)
        return kOutOfRange;
    return HasData(n, false) ? kOk : kNoData;
}

Status CLibraryBase::GetEntryBlock(uint32_t n, uint32_t* out) const
{
    if (const Status s = CheckStoredEntry(n))
        return s;
    *out = StoragePointer(MapEntryToStorage(n))[19];
    return kOk;
}

Status CLibraryBase::RecallEntry(uint32_t block, uint32_t subIndex, uint32_t entryArgument, uint32_t planes, bool force)
{
    if (!m_initialised)
        return kNotAvailable;
    m_skipTypeCheck = false;
    uint32_t entry = entryArgument & 0xFFF;
    if (const Status s = ResolveEntryNumber(subIndex, entryArgument, &entry))
        return s;
    if (entry > m_lastPreset && entry <= m_last) {
        uint32_t stored = 0;
        if (const Status s = GetEntryBlock(entry, &stored))
            return s;
        if (stored != block) {
            if (m_number == 4)
                return kOtherBlock;
            if (m_number == 6) {
                if (block > 3)
                    return kOutOfRange;
                if (stored > 3)
                    return kOtherBlock;
                if ((stored == 1) != (block == 1))
                    m_skipTypeCheck = true;
            }
        }
    }
    if (entry > m_last)
        return kOutOfRange;
    if (const Status s = SelectBlock(block))
        return s;
    if (!HasData(entry, false))
        return kNoData;
    if (m_number == kEffectLibrary && !IsEffectUsable(entry)) {
        SetRackEntry(subIndex, entry);
        SetStatus(0, int32_t(entry), kAllPlanes);
        SetStatus(1, int32_t(entry), kAllPlanes);
        m_skipTypeCheck = false;
        return kEffectUnusable;
    }
    CElement* e0 = m_memory->Element(0);
    m_recallRefused = false;
    const bool alternate = e0 && e0->IsAlternateActive();
    if (m_memory->LibraryEventsOn())
        m_memory->Post(planes, alternate ? 40 : kEventRecallStarted, {m_number, entry, block, subIndex});
    ContextRecord& ctx = m_memory->Context();
    const uint32_t primaryOnly = ctx.flags & kCtxPrimaryOnly;
    if (force || (entryArgument & 0x8000))
        ctx.flags |= kCtxPrimaryOnly;
    const bool wasInRecall = m_inRecall;
    m_inRecall = true;
    m_recallEntry = entryArgument;
    const bool noDirty = m_memory->IsNoDirtyNotify();
    if (m_number == 0)
        m_memory->SetNoDirtyNotify(true);
    const uint32_t recallPlanes = planes & m_memory->StorePlaneMask() & ~4u;
    Status result;
    {
        QuietSection quiet(*m_memory);
        const CElement* locks = m_memory->Element(328);
        auto lock = [&](uint32_t p) { return locks && locks->ParamCount() > p && locks->GetValue(0, p, CElement::kAutomatic) == 1; };
        if (lock(4) && lock(17) && ((m_number == 1 && lock(8)) || (m_number == 2 && lock(9)))) {
            m_recallRefused = true;
            result = kRefused;
        } else {
            SetStatus(0, int32_t(entry), kAllPlanes);
            SetRackEntry(subIndex, entry);
            const CElement* setup = m_memory->Element(287);
            if (m_recallUndo[0] != nullptr && (force || setup == nullptr || setup->GetValue(0, 42, CElement::kPrimary) == 0))
                SaveRecallUndo(block, subIndex);
            const uint8_t* record = StoragePointer(MapEntryToStorage(entry));
            const EntryFrame frame{uint16_t(block), uint16_t(subIndex), uint16_t(entry), uint16_t(record[19]), nullptr};
            if (RecallProc pre = m_memory->Table().preRecall.At(m_desc->preRecall))
                pre(m_memory->Elements(), &frame, planes, 0, 1);
            result = UnpackEntryChecked(subIndex, entry, recallPlanes, true);
            if (RecallProc post = m_memory->Table().postRecall.At(m_desc->postRecall))
                post(m_memory->Elements(), &frame, planes, 0, 1);
            char title[17];
            if (GetTitle(entry, title) == kOk)
                SetBackupTitle(title, planes);
            SetStatus(0, int32_t(entry), planes);
            SetStatus(1, int32_t(entry), planes);
            SetStatus(2, 0, planes);
            SetStatus(3, 0, planes);
            UpdateEditedMark(planes);
        }
    }
    // A refused recall ends like any other: its listeners learn that it is over.
    if (m_memory->LibraryEventsOn())
        m_memory->Post(planes, alternate ? 39 : kEventRecalled, {m_number, entry, block, subIndex});
    if (m_number == 0)
        m_memory->SetNoDirtyNotify(noDirty);
    m_skipTypeCheck = false;
    m_inRecall = wasInRecall;
    ctx.flags = (ctx.flags & ~kCtxPrimaryOnly) | primaryOnly;
    if (m_number == 0)
        FaderFollowUp();
    return result;
}

// After a scene recall, the faders whose follow-up switch is on (elements
// 260-264) are noted for the follow-up and no longer count as recalled.
void CLibraryBase::FaderFollowUp()
{
    const CElement* on = m_memory->Element(265);
    if (on == nullptr || on->GetValueChecked(0, 0, false, CElement::kAutomatic) != 1)
        return;
    static const uint32_t kPairs[5][2] = {{260, 39}, {261, 62}, {262, 81}, {263, 95}, {264, 111}};
    for (const auto& pr : kPairs) {
        CElement* follow = m_memory->Element(pr[0]);
        CElement* fader = m_memory->Element(pr[1]);
        for (uint32_t c = 0; follow && fader && c < follow->ChannelCount(); ++c)
            if (follow->GetValueChecked(c, 0, false, CElement::kAutomatic) == 1) {
                follow->MarkChanged(c, 1, 32);
                fader->ClearChanged(c, 0, 32);
            }
    }
}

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
    const bool zero = m_entriesZero;
    for (uint32_t n = m_lastPreset + 1; n <= m_last; ++n) {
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

Status CLibraryBase::SetEntryData(uint32_t n, const uint8_t* data, uint32_t size, uint32_t, bool force, bool)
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

// ---- scene attributes ----

template <typename Fn>
Status CLibraryBase::InScene(uint32_t n, bool forWrite, Fn&& fn)
{
    if (!(m_blocks[0].flags & kFlagSceneAttributes))
        return kNotAvailable;
    if (n == kCurrentMemory)
        return fn();
    if (n > m_last)
        return kOutOfRange;
    if (!HasData(n, false))
        return kNotAvailable;
    CElement* e0 = m_memory->Element(0);
    if (const Status s = e0->RedirectToRecord(n))
        return s;
    ContextRecord& ctx = m_memory->Context();
    const uint32_t primaryOnly = ctx.flags & kCtxPrimaryOnly;
    ctx.flags |= kCtxPrimaryOnly;
    Status s;
    {
        QuietSection quiet(*m_memory);
        s = fn();
    }
    m_memory->SetContextData(m_memory->PrimaryBase());
    ctx.flags = (ctx.flags & ~kCtxPrimaryOnly) | primaryOnly;
    if (forWrite)
        UpdateEntryChecksum(n);
    return s;
}

Status CLibraryBase::SetComment(uint32_t n, const char* text, uint32_t length, uint32_t planes)
{
    if (!(m_blocks[0].flags & kFlagSceneAttributes))
        return kNotAvailable;
    if ((n != kCurrentMemory && n < PresetCount()) || length > 32)
        return kOutOfRange;
    char padded[32];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, text, length);
    const Status s = InScene(n, true, [&] {
        return m_memory->Element(1)->SetBytes(0, 0, 7, reinterpret_cast<const uint8_t*>(padded), planes);
    });
    if (s == kOk && n != kCurrentMemory && m_memory->LibraryEventsOn())
        m_memory->Post(planes, kEventComment, {m_number, n});
    return s;
}

Status CLibraryBase::GetComment(uint32_t n, char* out33)
{
    out33[0] = 0;
    if (!(m_blocks[0].flags & kFlagSceneAttributes))
        return kNotAvailable;
    if (n != kCurrentMemory && n < PresetCount()) {
        for (uint32_t p = 0; p < 8; ++p) {
            int32_t v = 0;
            if (const Status s = GetValueFromEntry(n, 1, p, 0, &v))
                return s;
            vega::StoreBE32(reinterpret_cast<uint8_t*>(out33) + 4 * p, uint32_t(v));
        }
        out33[32] = 0;
        return kOk;
    }
    return InScene(n, false, [&] { return m_memory->Element(1)->GetBytes(0, 0, 7, reinterpret_cast<uint8_t*>(out33)); });
}

Status CLibraryBase::SetDateTime(uint32_t n, const uint8_t* bytes6, uint32_t planes)
{
    if (!(m_blocks[0].flags & kFlagSceneAttributes))
        return kNotAvailable;
    auto write = [&] {
        CElement* e = m_memory->Element(2);
        for (uint32_t i = 0; i < 6; ++i)
            e->SetValueAndMark(i, 0, bytes6[i], planes, CElement::kAutomatic);
        return kOk;
    };
    Status s;
    if (n != kCurrentMemory && n < PresetCount()) {
        s = write();
    } else {
        const bool noDirty = m_memory->IsNoDirtyNotify();
        m_memory->SetNoDirtyNotify(true);
        s = InScene(n, true, write);
        m_memory->SetNoDirtyNotify(noDirty);
    }
    if (s == kOk && n != kCurrentMemory && m_memory->LibraryEventsOn())
        m_memory->Post(planes, kEventDateTime,
                       {m_number, n, uint32_t(bytes6[0] << 16 | bytes6[1] << 8 | bytes6[2]),
                        uint32_t(bytes6[3] << 16 | bytes6[4] << 8 | bytes6[5])});
    return s;
}

Status CLibraryBase::GetDateTime(uint32_t n, uint8_t* out6)
{
    std::memset(out6, 0, 6);
    auto read = [&] {
        const CElement* e = m_memory->Element(2);
        for (uint32_t i = 0; i < 6; ++i)
            out6[i] = uint8_t(e->GetValue(i, 0, CElement::kAutomatic));
        return kOk;
    };
    if (!(m_blocks[0].flags & kFlagSceneAttributes))
        return kNotAvailable;
    if (n != kCurrentMemory && n < PresetCount())
        return read();
    return InScene(n, false, read);
}

namespace {

uint32_t LinkElement(uint32_t library)
{
    return library == 1 ? 15 : library == 2 ? 16 : library == 11 ? 17 : 0;
}

} // namespace

Status CLibraryBase::SetSceneLink(uint32_t library, uint32_t n, uint32_t entry, bool on, uint32_t planes)
{
    const uint32_t element = LinkElement(library);
    if (!(m_blocks[0].flags & kFlagSceneAttributes))
        return kNotAvailable;
    const CLibraryBase* linked = m_memory->Library(library);
    if (element == 0 || linked == nullptr || (n != kCurrentMemory && n < PresetCount()) ||
        entry > linked->GetLastEntry() + 1)
        return kOutOfRange;
    const Status s = InScene(n, true, [&] {
        CElement* e = m_memory->Element(element);
        e->SetValueAndMark(0, 0, on ? 1 : 0, planes, CElement::kAutomatic);
        e->SetValueAndMark(0, 1, int32_t(entry), planes, CElement::kAutomatic);
        return kOk;
    });
    if (s == kOk && n != kCurrentMemory && m_memory->LibraryEventsOn())
        m_memory->Post(planes, element, {m_number, n, on ? 1u : 0u, entry});
    return s;
}

Status CLibraryBase::GetSceneLink(uint32_t library, uint32_t n, uint32_t* entry, bool* on)
{
    *entry = 0;
    *on = false;
    const uint32_t element = LinkElement(library);
    if (!(m_blocks[0].flags & kFlagSceneAttributes))
        return kNotAvailable;
    if (element == 0)
        return kOutOfRange;
    if (n != kCurrentMemory && n < PresetCount()) {
        int32_t v0 = 0, v1 = 0;
        if (const Status s = GetValueFromEntry(n, element, 0, 0, &v0))
            return s;
        GetValueFromEntry(n, element, 1, 0, &v1);
        *on = v0 != 0;
        *entry = uint32_t(v1);
        return kOk;
    }
    return InScene(n, false, [&] {
        const CElement* e = m_memory->Element(element);
        *on = e->GetValue(0, 0, CElement::kAutomatic) != 0;
        *entry = uint32_t(e->GetValue(0, 1, CElement::kAutomatic));
        return kOk;
    });
}

void CLibraryBase::SetLibraryEventsOn(bool on) { m_memory->SetRecallEvent(on); }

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

namespace kx3b {

// --- further scene attributes ---------------------------------------------

template <typename Fn>
Status CLibraryBase::WriteScene(uint32_t n, Fn&& fn)
{
    if (!(m_blocks[0].flags & kFlagSceneAttributes))
        return kNotAvailable;
    if (n != kCurrentMemory && n < PresetCount())
        return kOutOfRange;
    return InScene(n, true, std::forward<Fn>(fn));
}

template <typename Fn>
Status CLibraryBase::InRecordImage(uint8_t* record, bool forWrite, Fn&& fn)
{
    if (!(m_blocks[0].flags & kFlagSceneAttributes) || (reinterpret_cast<uintptr_t>(record) & 3) != 0)
        return kNotAvailable;
    uint8_t* const saved = m_memory->GetContextData();
    ContextRecord& ctx = m_memory->Context();
    const uint32_t primaryOnly = ctx.flags & kCtxPrimaryOnly;
    ctx.flags |= kCtxPrimaryOnly;
    m_memory->SetContextData(record + 20);
    Status s;
    {
        QuietSection quiet(*m_memory);
        s = fn();
    }
    m_memory->SetContextData(saved);
    ctx.flags = (ctx.flags & ~kCtxPrimaryOnly) | primaryOnly;
    if (forWrite)
        vega::WriteRecordChecksum(record, RecordImageSize(record));
    return s;
}

void CLibraryBase::PostScene(uint32_t n, uint32_t planes, uint32_t event, uint32_t a, uint32_t b) const
{
    if (n != kCurrentMemory && m_memory->LibraryEventsOn())
        m_memory->Post(planes, event, {m_number, n, a, b});
}

namespace {

constexpr uint32_t kMaskChannels = 20;

Status WriteMasks(CMixerMemory& m, const uint16_t* values, bool flag, uint32_t planes)
{
    CElement* masks = m.Element(20);
    for (uint32_t c = 0; c < kMaskChannels; ++c)
        masks->SetValueAndMark(c, 0, values[c], planes, CElement::kAutomatic);
    m.Element(19)->SetValueAndMark(0, 0, flag ? 1 : 0, planes, CElement::kAutomatic);
    return kOk;
}

Status ReadMasks(const CMixerMemory& m, uint16_t* values, bool* flag)
{
    for (uint32_t c = 0; c < kMaskChannels; ++c)
        values[c] = uint16_t(m.Element(20)->GetValue(c, 0, CElement::kAutomatic));
    *flag = m.Element(19)->GetValue(0, 0, CElement::kAutomatic) != 0;
    return kOk;
}

bool AboveMax(const CElement* e, uint32_t p, int32_t v) { return v > e->GetMax(p, 0); }

// Words 0 and 1 of channel 0 of a scene element.
Status WriteTwoWords(CMixerMemory& m, uint32_t element, int32_t first, int32_t second, uint32_t planes)
{
    CElement* x = m.Element(element);
    x->SetValueAndMark(0, 0, first, planes, CElement::kAutomatic);
    x->SetValueAndMark(0, 1, second, planes, CElement::kAutomatic);
    return kOk;
}

} // namespace

Status CLibraryBase::SetSceneChannelMasks(uint32_t n, const uint16_t* values, bool flag, uint32_t planes)
{
    const Status s = WriteScene(n, [&] { return WriteMasks(*m_memory, values, flag, planes); });
    if (s == kOk)
        PostScene(n, planes, 19, kMaskChannels * 2, flag ? 1 : 0);
    return s;
}

Status CLibraryBase::GetSceneChannelMasks(uint32_t n, uint16_t* values, bool* flag)
{
    std::fill(values, values + kMaskChannels, uint16_t(0));
    *flag = false;
    if (!(m_blocks[0].flags & kFlagSceneAttributes))
        return kNotAvailable;
    if (n != kCurrentMemory && n < PresetCount()) {
        int32_t v = 0;
        for (uint32_t c = 0; c < kMaskChannels; ++c) {
            if (const Status s = GetValueFromEntry(n, 20, 0, c, &v))
                return s;
            values[c] = uint16_t(v);
        }
        GetValueFromEntry(n, 19, 0, 0, &v);
        *flag = v != 0;
        return kOk;
    }
    return InScene(n, false, [&] { return ReadMasks(*m_memory, values, flag); });
}

Status CLibraryBase::SetSceneByteValue(uint32_t n, uint32_t row, int32_t value, uint32_t planes)
{
    const CElement* e = m_memory->Element(21);
    if ((m_blocks[0].flags & kFlagSceneAttributes) && (row >= e->ChannelCount() || AboveMax(e, 0, value)))
        return kOutOfRange;
    const Status s = WriteScene(n, [&] {
        return m_memory->Element(21)->SetValueAndMark(row, 0, value, planes, CElement::kAutomatic), kOk;
    });
    if (s == kOk)
        PostScene(n, planes, 21, row, uint32_t(value));
    return s;
}

Status CLibraryBase::GetSceneByteValue(uint32_t n, uint32_t row, int32_t* out)
{
    *out = 0;
    if (row >= m_memory->Element(21)->ChannelCount())
        return kOutOfRange;
    return InScene(n, false, [&] { return *out = m_memory->Element(21)->GetValue(row, 0, CElement::kAutomatic), kOk; });
}

Status CLibraryBase::SetScenePairValues(uint32_t n, int32_t first, int32_t second, uint32_t planes)
{
    const CElement* e = m_memory->Element(22);
    if ((m_blocks[0].flags & kFlagSceneAttributes) && (AboveMax(e, 0, first) || AboveMax(e, 1, second)))
        return kOutOfRange;
    const Status s = WriteScene(n, [&] { return WriteTwoWords(*m_memory, 22, first, second, planes); });
    if (s == kOk)
        PostScene(n, planes, 22, uint32_t(first), uint32_t(second));
    return s;
}

Status CLibraryBase::GetScenePairValues(uint32_t n, int32_t* first, int32_t* second)
{
    *first = *second = 0;
    return InScene(n, false, [&] {
        *first = m_memory->Element(22)->GetValue(0, 0, CElement::kAutomatic);
        *second = m_memory->Element(22)->GetValue(0, 1, CElement::kAutomatic);
        return kOk;
    });
}

Status CLibraryBase::SetSceneFlag(uint32_t n, bool flag, uint32_t planes)
{
    const Status s = WriteScene(n, [&] {
        const Status w = m_memory->Element(0)->SetElementValue(5, 0, 0, flag ? 1 : 0, planes);
        return w == kUnchanged ? kOk : w;
    });
    if (s == kOk)
        PostScene(n, planes, 23, flag ? 1 : 0, 0);
    return s;
}

// Two values of a scene element (3 or 5), from the static defaults for a preset.
Status CLibraryBase::ReadSceneWords(uint32_t n, uint32_t element, int32_t* first, int32_t* second)
{
    *first = *second = 0;
    if (!(m_blocks[0].flags & kFlagSceneAttributes))
        return kNotAvailable;
    const CElement* e = m_memory->Element(element);
    if (n != kCurrentMemory && n < PresetCount()) {
        *first = e->GetStaticDefault(0);
        *second = e->GetStaticDefault(1);
        return kOk;
    }
    return InScene(n, false, [&] {
        *first = e->GetValue(0, 0, CElement::kAutomatic);
        *second = e->GetValue(0, 1, CElement::kAutomatic);
        return kOk;
    });
}

Status CLibraryBase::GetSceneFlags(uint32_t n, bool* flag0, bool* flag1)
{
    int32_t a = 0, b = 0;
    const Status s = ReadSceneWords(n, 5, &a, &b);
    *flag0 = a != 0;
    *flag1 = b != 0;
    return s;
}

Status CLibraryBase::GetSceneFlag(uint32_t n, bool* flag0)
{
    bool unused = false;
    return GetSceneFlags(n, flag0, &unused);
}

Status CLibraryBase::SetSceneValues(uint32_t n, int32_t first, int32_t second, uint32_t planes)
{
    const Status s = WriteScene(n, [&] { return WriteTwoWords(*m_memory, 3, first, second, planes); });
    if (s == kOk)
        PostScene(n, planes, 57, uint32_t(first), uint32_t(second));
    return s;
}

Status CLibraryBase::GetSceneValues(uint32_t n, int32_t* first, bool* secondFlag)
{
    int32_t b = 0;
    const Status s = ReadSceneWords(n, 3, first, &b);
    *secondFlag = b != 0;
    return s;
}

// --- partial recall from a stored scene -----------------------------------

Status CLibraryBase::RecallFromScene(uint32_t n, uint32_t element, uint32_t channel, bool write, uint32_t planes)
{
    int32_t v = 0;
    if (const Status s = GetValueFromEntry(n, element, 0, channel, &v))
        return s;
    Status w = kUnchanged;
    if (write)
        w = m_memory->Element(0)->SetElementValue(element, channel, 0, v, planes);
    if (w == kUnchanged) {
        m_memory->Element(element)->MarkPlanes(channel, 0, 64, CElement::kAutomatic);
        if (element == 111)
            m_memory->Element(337)->MarkPlanes(channel, 0, 64, CElement::kAutomatic);
    }
    return kOk;
}

Status CLibraryBase::RecallDcaFromScene(uint32_t n, uint32_t dca, uint32_t planes)
{
    if (!m_initialised || !(m_blocks[0].flags & kFlagSceneAttributes))
        return kNotAvailable;
    if (n > m_last || dca > 7)
        return kOutOfRange;
    ElementTable e = m_memory->Elements();
    if (!memCheckGroupRule(e, dca, 257, 12, false, 0))
        return kOk;
    CElement* status = m_memory->Element(kStatusElement);
    const int32_t saved = status->GetValue(m_number, 2, CElement::kAutomatic);
    const CElement* locks = m_memory->Element(328);
    auto lock = [&](uint32_t p) { return locks->GetValue(0, p, CElement::kAutomatic) == 1; };
    Status s = RecallFromScene(n, 109, dca, !(lock(4) && lock(13) && lock(17)), planes);
    if (s == kOk)
        s = RecallFromScene(n, 111, dca, true, planes);
    if (s == kOk)
        s = RecallFromScene(n, 113, dca, memCheckScopeRule(e, dca), planes);
    status->SetValueCore(m_number, 2, saved, kAllPlanes, CElement::kAutomatic);
    return s;
}

Status CLibraryBase::RecallMuteMasterFromScene(uint32_t n, uint32_t group, uint32_t planes)
{
    if (!m_initialised || !(m_blocks[0].flags & kFlagSceneAttributes))
        return kNotAvailable;
    if (n > m_last || group >= m_memory->Element(27)->ChannelCount())
        return kOutOfRange;
    if (!memCheckGroupRule(m_memory->Elements(), 0, 258, 13, false, 0)) {
        m_memory->Element(27)->MarkPlanes(group, 0, 64, CElement::kAutomatic);
        return kOk;
    }
    CElement* status = m_memory->Element(kStatusElement);
    const int32_t saved = status->GetValue(m_number, 2, CElement::kAutomatic);
    const Status s = RecallFromScene(n, 27, group, true, planes);
    status->SetValueCore(m_number, 2, saved, kAllPlanes, CElement::kAutomatic);
    return s;
}

// --- operations on a record image -----------------------------------------

Status CLibraryBase::SetTitleInRecord(uint8_t* record, const char* title16)
{
    if (reinterpret_cast<uintptr_t>(record) & 3)
        return kNotAvailable;
    std::memcpy(record, title16, 16);
    vega::WriteRecordChecksum(record, RecordImageSize(record));
    return kOk;
}

Status CLibraryBase::GetTitleInRecord(const uint8_t* record, char* out17) const
{
    out17[0] = 0;
    if (reinterpret_cast<uintptr_t>(record) & 3)
        return kNotAvailable;
    if (!vega::IsRecordChecksumValid(record, RecordImageSize(record)))
        return kNoData;
    std::memcpy(out17, record, 16);
    out17[16] = 0;
    return kOk;
}

Status CLibraryBase::SetProtectInRecord(uint8_t* record, bool on)
{
    if (reinterpret_cast<uintptr_t>(record) & 3)
        return kNotAvailable;
    record[18] = uint8_t(on ? (record[18] | 1) : (record[18] & ~1));
    vega::WriteRecordChecksum(record, RecordImageSize(record));
    return kOk;
}

bool CLibraryBase::GetProtectInRecord(const uint8_t* record) const
{
    return (reinterpret_cast<uintptr_t>(record) & 3) == 0 && vega::IsRecordChecksumValid(record, RecordImageSize(record)) &&
           (record[18] & 1) != 0;
}

Status CLibraryBase::SetSceneChannelMasksInRecord(uint8_t* record, const uint16_t* values, bool flag, uint32_t planes)
{
    return InRecordImage(record, true, [&] { return WriteMasks(*m_memory, values, flag, planes); });
}

Status CLibraryBase::GetSceneChannelMasksInRecord(uint8_t* record, uint16_t* values, bool* flag)
{
    return InRecordImage(record, false, [&] { return ReadMasks(*m_memory, values, flag); });
}

Status CLibraryBase::SetSceneValuesInRecord(uint8_t* record, int32_t first, int32_t second)
{
    const CElement* e = m_memory->Element(3);
    if (AboveMax(e, 0, first) || AboveMax(e, 1, second))
        return kOutOfRange;
    return InRecordImage(record, true, [&] { return WriteTwoWords(*m_memory, 3, first, second, 0); });
}

Status CLibraryBase::GetSceneValuesInRecord(uint8_t* record, int32_t* first, bool* secondFlag)
{
    return InRecordImage(record, false, [&] {
        *first = m_memory->Element(3)->GetValue(0, 0, CElement::kAutomatic);
        *secondFlag = m_memory->Element(3)->GetValue(0, 1, CElement::kAutomatic) != 0;
        return kOk;
    });
}

// The image forms write with no planes and post nothing: the record is not
// the current memory, and a stored entry is not changed by them either.
Status CLibraryBase::SetSceneLinkInRecord(uint32_t library, uint8_t* record, uint32_t entry, bool on)
{
    const uint32_t element = LinkElement(library);
    const CLibraryBase* linked = m_memory->Library(library);
    if ((m_blocks[0].flags & kFlagSceneAttributes) &&
        (element == 0 || linked == nullptr || entry > linked->GetLastEntry() + 1))
        return kOutOfRange;
    return InRecordImage(record, true, [&] {
        CElement* e = m_memory->Element(element);
        e->SetValueAndMark(0, 0, on ? 1 : 0, 0, CElement::kAutomatic);
        e->SetValueAndMark(0, 1, int32_t(entry), 0, CElement::kAutomatic);
        return kOk;
    });
}

Status CLibraryBase::GetSceneLinkInRecord(uint32_t library, uint8_t* record, uint32_t* entry, bool* on)
{
    *entry = 0;
    *on = false;
    const uint32_t element = LinkElement(library);
    if ((m_blocks[0].flags & kFlagSceneAttributes) && element == 0)
        return kOutOfRange;
    return InRecordImage(record, false, [&] {
        const CElement* e = m_memory->Element(element);
        *on = e->GetValue(0, 0, CElement::kAutomatic) != 0;
        *entry = uint32_t(e->GetValue(0, 1, CElement::kAutomatic));
        return kOk;
    });
}

Status CLibraryBase::SetCommentInRecord(uint8_t* record, const char* text, uint32_t length)
{
    if ((m_blocks[0].flags & kFlagSceneAttributes) && length > 32)
        return kOutOfRange;
    char padded[32];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, text, std::min<uint32_t>(length, 32));
    return InRecordImage(record, true, [&] {
        return m_memory->Element(1)->SetBytes(0, 0, 7, reinterpret_cast<const uint8_t*>(padded), 0);
    });
}

Status CLibraryBase::GetCommentInRecord(uint8_t* record, char* out33)
{
    out33[0] = 0;
    const Status s = InRecordImage(record, false, [&] {
        return m_memory->Element(1)->GetBytes(0, 0, 7, reinterpret_cast<uint8_t*>(out33));
    });
    out33[s == kOk ? 32 : 0] = 0;
    return s;
}

Status CLibraryBase::SetDateTimeInRecord(uint8_t* record, const uint8_t* bytes6)
{
    return InRecordImage(record, true, [&] {
        CElement* e = m_memory->Element(2);
        for (uint32_t i = 0; i < 6; ++i)
            e->SetValueAndMark(i, 0, bytes6[i], 0, CElement::kAutomatic);
        return kOk;
    });
}

Status CLibraryBase::GetDateTimeInRecord(uint8_t* record, uint8_t* out6)
{
    std::memset(out6, 0, 6);
    return InRecordImage(record, false, [&] {
        const CElement* e = m_memory->Element(2);
        for (uint32_t i = 0; i < 6; ++i)
            out6[i] = uint8_t(e->GetValue(i, 0, CElement::kAutomatic));
        return kOk;
    });
}

Status CLibraryBase::SetSceneByteValueInRecord(uint8_t* record, uint32_t row, int32_t value)
{
    const CElement* e = m_memory->Element(21);
    if ((m_blocks[0].flags & kFlagSceneAttributes) && (row >= e->ChannelCount() || AboveMax(e, 0, value)))
        return kOutOfRange;
    return InRecordImage(record, true, [&] {
        return m_memory->Element(21)->SetValueAndMark(row, 0, value, 0, CElement::kAutomatic), kOk;
    });
}

Status CLibraryBase::GetSceneByteValueInRecord(uint8_t* record, uint32_t row, int32_t* out)
{
    *out = 0;
    if (row >= m_memory->Element(21)->ChannelCount())
        return kOutOfRange;
    return InRecordImage(record, false,
                         [&] { return *out = m_memory->Element(21)->GetValue(row, 0, CElement::kAutomatic), kOk; });
}

Status CLibraryBase::SetScenePairValuesInRecord(uint8_t* record, int32_t first, int32_t second)
{
    const CElement* e = m_memory->Element(22);
    if ((m_blocks[0].flags & kFlagSceneAttributes) && (AboveMax(e, 0, first) || AboveMax(e, 1, second)))
        return kOutOfRange;
    return InRecordImage(record, true, [&] { return WriteTwoWords(*m_memory, 22, first, second, 0); });
}

Status CLibraryBase::GetScenePairValuesInRecord(uint8_t* record, int32_t* first, int32_t* second)
{
    *first = *second = 0;
    return InRecordImage(record, false, [&] {
        *first = m_memory->Element(22)->GetValue(0, 0, CElement::kAutomatic);
        *second = m_memory->Element(22)->GetValue(0, 1, CElement::kAutomatic);
        return kOk;
    });
}

Status CLibraryBase::SetSceneFlagInRecord(uint8_t* record, bool flag)
{
    return InRecordImage(record, true, [&] {
        const Status w = m_memory->Element(0)->SetElementValue(5, 0, 0, flag ? 1 : 0, 0);
        return w == kUnchanged ? kOk : w;
    });
}

Status CLibraryBase::GetSceneFlagsInRecord(uint8_t* record, bool* flag0, bool* flag1)
{
    *flag0 = *flag1 = false;
    return InRecordImage(record, false, [&] {
        *flag0 = m_memory->Element(5)->GetValue(0, 0, CElement::kAutomatic) != 0;
        *flag1 = m_memory->Element(5)->GetValue(0, 1, CElement::kAutomatic) != 0;
        return kOk;
    });
}

Status CLibraryBase::GetSceneFlagInRecord(uint8_t* record, bool* flag0)
{
    bool unused = false;
    return GetSceneFlagsInRecord(record, flag0, &unused);
}

} // namespace kx3b

namespace kx3b {

namespace {

constexpr int32_t Text(const char (&t)[5])
{
    return int32_t(uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
                   uint8_t(t[3]));
}

// A scene number carried in a title word instead of text.
bool IsSceneNumber(int32_t v) { return uint32_t(v) <= 0x2020201Fu && uint32_t(v) < 501; }

} // namespace

Status CLibraryBase::GetCurrentImage(uint32_t block, uint32_t entry, uint8_t* buffer, uint32_t length,
                                     bool withEntryNumbers)
{
    CElement* title = m_memory->Element(291);
    const CElement* status = m_memory->Element(kStatusElement);
    if (!withEntryNumbers || !(m_blocks[0].flags & kFlagSceneAttributes) || !title || !status)
        return CCollectionBase::GetCurrentImage(block, entry, buffer, length);
    const int32_t saved[2] = {title->GetValue(0, 2, CElement::kAutomatic), title->GetValue(0, 3, CElement::kAutomatic)};
    for (uint32_t i = 0; i < 2; ++i)
        title->WriteRawValue(0, 2 + i, status->GetValue(0, i, CElement::kAutomatic), CElement::kAutomatic);
    const Status s = CCollectionBase::GetCurrentImage(block, entry, buffer, length);
    for (uint32_t i = 0; i < 2; ++i)
        title->WriteRawValue(0, 2 + i, saved[i], CElement::kAutomatic);
    return s;
}

Status CLibraryBase::SetCurrentImage(uint32_t entry, uint32_t planes, const uint8_t* record, uint32_t length,
                                     uint32_t procArgument)
{
    const Status s = CCollectionBase::SetCurrentImage(entry, planes, record, length, procArgument);
    if (s != kOk)
        return s;
    ElementTable e = m_memory->Elements();
    memUpdateChannelOnStates(e, planes);
    auto any = [&](uint32_t id) {
        const CElement* x = m_memory->Element(id);
        for (uint32_t c = 0; x && c < x->ChannelCount(); ++c)
            if (x->GetValue(c, 0, CElement::kAutomatic) != 0)
                return 1;
        return 0;
    };
    if (CElement* on = m_memory->Element(350)) {
        on->SetValueCore(0, 0, any(32), kAllPlanes, CElement::kAutomatic);
        on->SetValueCore(1, 0, any(57), kAllPlanes, CElement::kAutomatic);
    }
    CElement* title = m_memory->Element(291);
    CElement* status = m_memory->Element(kStatusElement);
    if (!(m_blocks[0].flags & kFlagSceneAttributes) || !title || !status)
        return s;
    auto word = [&](uint32_t p) { return title->GetValue(0, p, CElement::kAutomatic); };
    if (const int32_t v = word(2); IsSceneNumber(v)) {
        status->SetValueCore(0, 0, v, kAllPlanes, CElement::kAutomatic);
        const bool initial = word(0) == Text("Init") && word(1) == Text("ial ");
        title->SetValueCore(0, 2, initial ? Text("Data") : Text("    "), kAllPlanes, CElement::kAutomatic);
    }
    if (const int32_t w = word(3); IsSceneNumber(w)) {
        status->SetValueCore(0, 1, w, kAllPlanes, CElement::kAutomatic);
        title->SetValueCore(0, 3, Text("    "), kAllPlanes, CElement::kAutomatic);
    }
    return s;
}

} // namespace kx3b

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
using detail::kFlagSceneAttributes;
using detail::kStatusElement;

namespace {

constexpr uint32_t kEventStored = 0;
constexpr uint32_t kEventRecalled = 1;
constexpr uint32_t kEventRecallStarted = 29;

} // namespace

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
                KeepRecallUndo(block, subIndex);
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

} // namespace kx3b

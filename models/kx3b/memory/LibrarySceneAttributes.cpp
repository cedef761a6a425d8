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

constexpr uint32_t kEventComment = 18;
constexpr uint32_t kEventDateTime = 20;

} // namespace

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

// The element operations beyond the set and get paths: bulk values and
// addresses, the third value set, the redirection of the context into
// stored scenes, and the switches of the memory's context that an element
// hands out to the memory's users.
#include <cstring>

#include "CollectionBase.h"
#include "Element.h"
#include "LibraryBase.h"
#include "MixerMemory.h"
#include "RecordLayout.h"

namespace kx3b {

namespace {

constexpr uint32_t kEventMarkRequest = 30;
constexpr uint32_t kEventRelatedProcs = 32;

bool Bit(const uint8_t* bits, uint32_t i) { return (bits[i / 8] >> (i % 8)) & 1; }

// Host-order store of the third set: one bit, or the type's width.
int32_t ReadHost(const uint8_t* a, uint8_t type, uint32_t c)
{
    switch (type) {
    case vega::kTypeBit: return Bit(a, c);
    case vega::kTypeU8: return a[c];
    case vega::kTypeS8: return int8_t(a[c]);
    case vega::kTypeU16: case vega::kTypeS16: {
        uint16_t v;
        std::memcpy(&v, a + 2 * c, 2);
        return type == vega::kTypeS16 ? int32_t(int16_t(v)) : int32_t(v);
    }
    default: {
        int32_t v;
        std::memcpy(&v, a + 4 * c, 4);
        return v;
    }
    }
}

void WriteHost(uint8_t* a, uint8_t type, uint32_t c, int32_t v)
{
    switch (type & 0x7F) {
    case 0:
        if (v != 0)
            a[c / 8] |= uint8_t(1u << (c % 8));
        else
            a[c / 8] &= uint8_t(~(1u << (c % 8)));
        break;
    case 1: a[c] = uint8_t(v); break;
    case 2: {
        const uint16_t h = uint16_t(v);
        std::memcpy(a + 2 * c, &h, 2);
        break;
    }
    default: std::memcpy(a + 4 * c, &v, 4); break;
    }
}

} // namespace

void CElement::GetStaticMinMax(int32_t* minimum, int32_t* maximum, uint32_t p) const
{
    *minimum = GetStaticMin(p);
    *maximum = GetStaticMax(p);
}

Status CElement::SetElementValues(const uint32_t* list, uint32_t planes)
{
    const uint32_t count = list[0];
    const uint32_t* entry = list + 1;
    Status status = kOk;
    for (uint32_t i = 0; i < count && status == kOk; ++i)
        status = SetElementValue(entry[4 * i], entry[4 * i + 1], entry[4 * i + 2], int32_t(entry[4 * i + 3]), planes);
    // Followers are brought up to date for every entry, also after a failure.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* x = entry + 4 * i;
        if (CElement* e = m_memory->Element(x[0]))
            e->CallRelatedProc(x[0], x[1], x[2], int32_t(x[3]), planes);
    }
    return status;
}

Status CElement::NotifyMarkRequest(uint32_t c, uint32_t p, uint32_t planes)
{
    if (m_planeMask != 0 && IsContextAtBase(kAutomatic))
        Post(planes, kEventMarkRequest, {planes & m_planeMask, m_id, p, c});
    return kOk;
}

const uint8_t* const* CElement::GetPlanes(uint32_t mode) const
{
    return ResolveSet(mode) == kAlternate ? m_altPlanes : m_planes;
}

void CElement::ClearChangedBits()
{
    if (m_flagPlane != nullptr)
        std::memset(m_flagPlane, 0, m_planeBytes);
}

// ---- bulk values and addresses ----

Status CElement::GetValueLocation(uint32_t c, uint32_t p, uint8_t** address, uint32_t* size, uint32_t* bit) const
{
    *address = nullptr;
    *size = *bit = 0;
    if (c >= m_channels || p >= m_params || m_values[p] == nullptr)
        return kOutOfRange;
    *address = m_values[p] + Within(c, p, size, bit);
    return kOk;
}

Status CElement::GetValuePointer(uint8_t** out, uint32_t p, uint32_t mode) const
{
    *out = p < m_params && HasStorage() ? Array(p, ResolveSet(mode)) : nullptr;
    return *out != nullptr ? kOk : kOutOfRange;
}

Status CElement::GetParamValues(uint32_t p, uint32_t size, uint8_t* buffer) const
{
    if (p >= m_params || !HasStorage())
        return kOutOfRange;
    const uint32_t bytes = GetParamArraySize(p);
    if (size < bytes)
        return kBufferTooSmall;
    const uint8_t* a = Array(p, ResolveSet(kAutomatic));
    if (a == nullptr)
        return kOutOfRange;
    std::memcpy(buffer, a, bytes);
    return kOk;
}

Status CElement::CopyParamArray(uint32_t sourceElement, uint32_t sourceParam, uint32_t targetElement,
                                uint32_t targetParam)
{
    const CElement* from = m_memory->Element(sourceElement);
    CElement* to = m_memory->Element(targetElement);
    if (from == nullptr || to == nullptr || from->m_channels == 0 || from->m_channels != to->m_channels ||
        sourceParam >= from->m_params || targetParam >= to->m_params ||
        from->GetValueType(sourceParam) != to->GetValueType(targetParam))
        return kNotAvailable;
    const uint8_t* a = from->m_values[sourceParam];
    uint8_t* b = to->m_values[targetParam];
    if (a == nullptr || b == nullptr)
        return kNotAvailable;
    std::memmove(b, a, from->GetParamArraySize(sourceParam));
    return kOk;
}

uint32_t CElement::GetMaxGroupSize() const
{
    uint32_t largest = 0;
    for (uint32_t g = 0; g < m_groups; ++g) {
        uint32_t n = 0;
        for (uint32_t p = 0; p < m_params; ++p)
            n += GetParamGroup(p) == g;
        largest = n > largest ? n : largest;
    }
    return largest;
}

Status CElement::GetGroupValues(uint32_t group, uint32_t c, uint32_t* firstParam, int32_t* buffer) const
{
    if (group >= m_groups || c >= m_channels) {
        std::memset(buffer, 0, (GetMaxGroupSize() + 1) * sizeof(int32_t));
        return kOutOfRange;
    }
    uint32_t n = 0;
    for (uint32_t p = 0; p < m_params; ++p) {
        if (GetParamGroup(p) != group)
            continue;
        if (n == 0)
            *firstParam = p;
        buffer[++n] = GetValue(c, p, kAutomatic);
    }
    buffer[0] = int32_t(n);
    return kOk;
}

Status CElement::MarkAlternateDifferences(uint32_t planes)
{
    if (!m_hasAlt)
        return kNotAvailable;
    ContextRecord& ctx = m_memory->Context();
    const uint32_t saved = ctx.flags;
    ctx.flags |= kCtxQuiet;
    const uint32_t marked = planes & ctx.altPlaneMask;
    for (uint32_t p = 0; p < m_params; ++p) {
        const uint8_t* a = m_values[p];
        const uint8_t* b = m_altValues[p];
        if (a == nullptr || b == nullptr)
            continue;
        const uint8_t t = Info(p).valueType;
        for (uint32_t c = 0; c < m_channels; ++c)
            if (ReadStored(a, t, c) != ReadStored(b, t, c))
                MarkPlanes(c, p, marked, kAutomatic);
    }
    ctx.flags = (ctx.flags & ~kCtxQuiet) | (saved & kCtxQuiet);
    return kOk;
}

// ---- redirection into stored scenes ----

Status CElement::Redirect(uint32_t sceneEntry, bool alternate)
{
    CLibraryBase* scenes = m_memory->Library(0);
    if (scenes == nullptr)
        return kNotAvailable;
    uint8_t* record = nullptr;
    const Status s = scenes->GetEntryPointer(sceneEntry, &record);
    if (s != kOk)
        return s;
    // The element data follows a header of one channel's share of the
    // scene header elements.
    uint32_t header = 0;
    const CElement* titles = m_memory->Element(291);
    for (uint32_t id = 291; id <= 294; ++id)
        if (const CElement* e = m_memory->Element(id); e != nullptr && titles->ChannelCount() != 0)
            header += e->GetDataSize() / titles->ChannelCount();
    if (alternate)
        m_memory->SetContextAlternateData(record + header);
    else
        m_memory->SetContextData(record + header);
    return kOk;
}

Status CElement::RedirectToRecord(uint32_t sceneEntry) { return Redirect(sceneEntry, false); }
Status CElement::RedirectAltToRecord(uint32_t sceneEntry) { return Redirect(sceneEntry, true); }

// ---- third value set ----

Status CElement::SetThirdValue(uint32_t c, uint32_t p, int32_t v)
{
    if (!m_hasThird || c >= m_channels || p >= m_params || m_thirdValues[p] == nullptr)
        return kOutOfRange;
    const uint8_t t = Info(p).valueType;
    if ((t & 0x7F) != 4) {
        const int32_t hi = GetMax(p, c), lo = GetMin(p, c);
        v = v > hi ? hi : v < lo ? lo : v;
    }
    if (ReadHost(m_thirdValues[p], t, c) == v)
        return kUnchanged;
    WriteHost(m_thirdValues[p], t, c, v);
    return kOk;
}

int32_t CElement::GetThirdValue(uint32_t c, uint32_t p) const
{
    if (!m_hasThird || c >= m_channels || p >= m_params || m_thirdValues[p] == nullptr)
        return 0;
    return ReadHost(m_thirdValues[p], Info(p).valueType, c);
}

// The third set keeps host order, the primary set the stored big-endian
// form: values are carried over one by one so that GetThirdValue reads
// what the primary set holds.
Status CElement::CopyToThirdSet()
{
    if (!m_hasThird || GetAreaCode() != 0 || m_channels == 0)
        return kOutOfRange;
    for (uint32_t p = 0; p < m_params; ++p) {
        if (m_values[p] == nullptr || m_thirdValues[p] == nullptr)
            continue;
        const uint8_t t = Info(p).valueType;
        for (uint32_t c = 0; c < m_channels; ++c)
            WriteHost(m_thirdValues[p], t, c, ReadStored(m_values[p], t, c));
    }
    return kOk;
}

Status CElement::GetThirdValueOffset(uint32_t c, uint32_t p, uint32_t* offset, uint32_t* size, uint32_t* bit) const
{
    *offset = *size = *bit = 0;
    if (!m_hasThird || GetAreaCode() != 0 || c >= m_channels || p >= m_params || m_thirdValues[p] == nullptr)
        return kOutOfRange;
    *offset = uint32_t(m_thirdValues[p] - m_memory->ThirdBase()) + Within(c, p, size, bit);
    return kOk;
}

// ---- context and memory switches ----

bool CElement::ContextFlag(uint32_t bit) const { return m_memory->Context().flags & bit; }

void CElement::SetContextFlag(uint32_t bit, bool on)
{
    uint32_t& flags = m_memory->Context().flags;
    flags = on ? (flags | bit) : (flags & ~bit);
}

void CElement::SetRelatedProcsEnabled(bool on)
{
    SetContextFlag(kCtxRelatedOn, on);
    Post(kAllPlanes, kEventRelatedProcs, {on ? 1u : 0u});
}

void CElement::SetQuiet(bool on) { m_memory->SetQuiet(on); }
bool CElement::IsQuiet() const { return m_memory->IsQuiet(); }
void CElement::SetNoDirtyNotice(bool on) { m_memory->SetNoDirtyNotify(on); }
bool CElement::IsNoDirtyNotice() const { return m_memory->IsNoDirtyNotify(); }
void CElement::SetContextPlanes(uint32_t planes) { m_memory->Context().planes = planes; }
uint32_t CElement::GetContextPlanes() const { return m_memory->Context().planes; }
void CElement::SetAltPlaneMask(uint32_t mask) { m_memory->Context().altPlaneMask = mask; }
uint32_t CElement::GetAltPlaneMask() const { return m_memory->Context().altPlaneMask; }
void CElement::SetContextData(uint8_t* base) { m_memory->SetContextData(base); }
uint8_t* CElement::GetContextData() const { return m_memory->GetContextData(); }
void CElement::SetContextAltData(uint8_t* base) { m_memory->SetContextAlternateData(base); }
uint8_t* CElement::GetContextAltData() const { return m_memory->GetContextAlternateData(); }
void CElement::SetAreaBase(uint8_t* base) { m_memory->SetPrimaryBase(base); }
uint8_t* CElement::GetAreaBase() const { return m_memory->PrimaryBase(); }
void CElement::SetAltAreaBase(uint8_t* base) { m_memory->SetAlternateBase(base); }
uint8_t* CElement::GetAltAreaBase() const { return m_memory->AlternateBase(); }
void CElement::SetThirdAreaBase(uint8_t* base) { m_memory->SetThirdBase(base); }
uint8_t* CElement::GetThirdAreaBase() const { return m_memory->ThirdBase(); }
void CElement::SetCallbacksOn(bool on) { m_memory->SetCallbacksOn(on); }
bool CElement::AreCallbacksOn() const { return m_memory->CallbacksOn(); }
void CElement::AddCallback(uint32_t planeMask, CStackedCallback::Callback callback)
{
    m_memory->Callbacks().Add(planeMask, std::move(callback));
}
void CElement::SetRawMode(bool on) { m_memory->SetRawMode(on); }
bool CElement::IsRawMode() const { return m_memory->RawMode(); }
void CElement::SetScratchWord(uint32_t word) { m_memory->SetElementWord(word); }
uint32_t CElement::GetScratchWord() const { return m_memory->ElementWord(); }
CLibraryBase* const* CElement::GetLibraryTable() const { return m_memory->Libraries(); }
CCollectionBase* const* CElement::GetCollectionTable() const { return m_memory->Collections(); }

uint32_t CElement::GetStoreVersion(uint32_t n) const
{
    const uint32_t libraries = m_memory->LibraryCount();
    if (n < libraries)
        return m_memory->Library(n)->Descriptor().currentVersion;
    if (n < libraries + m_memory->CollectionCount())
        return m_memory->Collection(n - libraries)->Descriptor().currentVersion;
    return 0;
}

} // namespace kx3b

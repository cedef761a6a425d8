#include "Element.h"
#include "ElementRead.h"

#include <algorithm>
#include <cstring>

#include "ElementInternal.h"
#include "LibraryBase.h"
#include "MixerMemory.h"
#include "RecordLayout.h"

namespace kx3b {

using detail::GetBit;
using detail::kAreaCurrent;
using detail::kEventValueWritten;

namespace {

constexpr uint32_t kAreaPointers = AreaCode(10);
constexpr uint32_t kAreaAlternate = AreaCode(11);
constexpr uint32_t kAreaThird = AreaCode(12);
constexpr uint32_t kAreaPlanes = AreaCode(17);
constexpr uint32_t kEventRefused = 44;

uint32_t Unit(uint8_t type)
{
    const uint32_t w = type & 0x7Fu;
    return w == 0 ? 1 : w;
}

bool Storable(uint8_t type)
{
    const uint32_t w = type & 0x7Fu;
    return w == 0 || w == 1 || w == 2 || w == 4;
}

bool AboveMax(uint8_t type, int32_t v, int32_t max)
{
    return type == 4 ? uint32_t(v) > uint32_t(max) : v > max;
}
bool BelowMin(uint8_t type, int32_t v, int32_t min)
{
    return type == 4 ? uint32_t(v) < uint32_t(min) : v < min;
}

} // namespace

uint32_t CElement::GetParamGroup(uint32_t p) const
{
    return p < m_params ? m_groupOf[p] : 0;
}

void CElement::Init(const uint32_t* descriptor, CMixerMemory* memory, uint32_t id)
{
    m_id = id;
    m_memory = memory;
    m_descriptor = descriptor;
    m_area = descriptor[0] & kAreaNone;
    m_relatedProc = descriptor[1] >> 16;
    m_dataSize = 0;
    m_hasPairClasses = false;
    m_planeMask = descriptor[0] & 0xFFFFFFu;
    m_hasAlt = descriptor[0] & (1u << 24);
    m_hasLock = descriptor[0] & (1u << 25);
    m_hasThird = descriptor[0] & (1u << 26);
    m_channels = descriptor[1] & 0xFFFF;
    m_params = descriptor[2] & 0xFFFF;
    m_groups = descriptor[2] >> 16;
    m_info.resize(m_params);
    m_groupOf.resize(m_params);
    for (uint32_t p = 0; p < m_params; ++p) {
        m_info[p] = &m_memory->Table().paramInfo[descriptor[3 + p] & 0xFFFF];
        m_groupOf[p] = uint16_t(descriptor[3 + p] >> 16);
    }
    ContextRecord& ctx = m_memory->Context();
    ctx.planes = kAllPlanes;
    ctx.altPlaneMask = kAllPlanes;
    ctx.flags &= ~(kCtxFlag6 | kCtxFlag7);
    m_memory->SetElementWord(0);
    m_values.assign(m_params, nullptr);
    m_altValues.assign(m_params, nullptr);
    m_thirdValues.assign(m_params, nullptr);
    for (uint32_t p = 0; p < m_params; ++p) {
        if (GetPairClass(p) != 0)
            m_hasPairClasses = true;
        m_memory->WidenPairClass(GetPairClass(p), id);
    }
    std::fill(std::begin(m_summaries), std::end(m_summaries), nullptr);
    m_readPlans.assign(m_params, ReadPlan{});
    if (!HasStorage()) {
        m_planeMask = 0;
        return;
    }
    // The pointer tables are counted in their area as four bytes per
    // parameter; the pointers themselves are kept here at full width.
    m_memory->AllocateInArea(m_params, 4, kAreaPointers);
    if (m_hasThird)
        m_memory->AllocateInArea(m_params, 4, kAreaPointers);
    if (m_hasAlt)
        m_memory->AllocateInArea(m_params, 4, kAreaPointers);
    for (uint32_t p = 0; p < m_params; ++p) {
        const data::ParamInfoRow& info = Info(p);
        if (!Storable(info.valueType))
            continue;
        const uint32_t unit = Unit(info.valueType);
        const uint32_t count = (info.valueType & 0x7F) == 0 ? (m_channels + 7) >> 3 : m_channels;
        m_values[p] = m_memory->AllocateInArea(count, unit, GetAreaCode());
        if (m_hasThird)
            m_thirdValues[p] = m_memory->AllocateInArea(count, unit, kAreaThird);
        if (m_hasAlt)
            m_altValues[p] = m_memory->AllocateInArea(count, unit, kAreaAlternate);
        const uint32_t bytes = count * unit;
        m_dataSize += bytes;
        uint8_t* a = m_values[p];
        int32_t initial;
        switch (info.initialSelector) {
        case 1: initial = info.minimum; break;
        case 2: initial = info.maximum; break;
        case 3: initial = info.defaultValue; break;
        default: continue;
        }
        if ((info.valueType & 0x7F) == 0) {
            const bool set = info.initialSelector == 1 ? false : info.initialSelector == 2 ? true : initial != 0;
            std::memset(a, set ? 0xFF : 0, bytes);
            if (set && info.initialSelector == 2 && (m_channels % 8) != 0)
                a[bytes - 1] = uint8_t(0xFF >> (8 - m_channels % 8));
        } else {
            for (uint32_t c = 0; c < m_channels; ++c)
                WriteStored(a, info.valueType, c, initial);
        }
    }
    m_groupPlaneBytes = (m_groups * m_channels + 7) / 8;
    m_planeBytes = (m_params * m_channels + 7) / 8;
    for (uint32_t k = 0; k < 13; ++k) {
        if (!(m_planeMask & (1u << k)))
            continue;
        const uint32_t bytes = k == 0 ? m_groupPlaneBytes : m_planeBytes;
        m_planes[k] = m_memory->AllocateInArea(bytes, 1, kAreaPlanes);
        if (m_hasAlt)
            m_altPlanes[k] = m_memory->AllocateInArea(bytes, 1, kAreaPlanes);
    }
    if (GetAreaCode() == kAreaCurrent)
        m_flagPlane = m_memory->AllocateInArea(m_planeBytes, 1, kAreaPlanes);
    if (m_channels >= 2) {
        m_memory->AllocateInArea(13, 4, kAreaPointers);
        for (uint32_t k = 0; k < 13; ++k)
            if (m_planeMask & (1u << k))
                m_summaries[k] = m_memory->AllocateInArea(((k == 0 ? m_groups : m_params) + 7) >> 3, 1, kAreaPlanes);
    }
    if (m_hasLock)
        m_lockBits = m_memory->AllocateInArea(m_planeBytes, 1, kAreaPlanes);
    m_changedSummary = 0;
    m_unchecked = false;
    PlanReads();
}

void CElement::PlanReads()
{
    const ModelTable& table = m_memory->Table();
    for (uint32_t p = 0; p < m_params; ++p) {
        const data::ParamInfoRow& info = Info(p);
        ReadPlan& plan = m_readPlans[p];
        plan.values = m_values[p];
        plan.altValues = m_altValues[p];
        plan.type = info.valueType;
        plan.bias = info.valueType == 4 ? 0x80000000u : 0;
        plan.low = int32_t(uint32_t(info.minimum) ^ plan.bias);
        plan.high = int32_t(uint32_t(info.maximum) ^ plan.bias);
        // The alternate switch reads as stored; the VSC elements, a get or
        // a limit procedure, a missing array take the full path.
        plan.direct = m_readsOwnSets && plan.values != nullptr && (!m_hasAlt || plan.altValues != nullptr) &&
                      table.gets.At(info.getProc) == nullptr && table.minMax.At(info.minMaxProc) == nullptr &&
                      !(m_id == 287 && p == 42);
    }
}

ValuePlace CElement::PrimaryPlace(uint32_t p) const
{
    if (!HasStorage() || m_channels == 0 || p >= m_params || m_values[p] == nullptr)
        return {};
    return ValuePlace{m_values[p], Info(p).valueType, GetAreaCode() == kAreaCurrent};
}

bool CElement::IsAlternateActive() const
{
    if (!m_hasAlt || (m_memory->Context().flags & kCtxPrimaryOnly))
        return false;
    if (const ValuePlace& place = m_memory->AlternateSwitchPlace(); place.values != nullptr) {
        const ContextRecord& ctx = m_memory->Context();
        const uint8_t* a = place.followsContext ? place.values + (ctx.dataBase - m_memory->PrimaryBase()) : place.values;
        return ReadStored(a, place.type, 0) != 0;
    }
    const CElement* sw = m_memory->Element(287);
    if (sw == nullptr || sw->ParamCount() <= 42)
        return false;
    // The switch is a plain element: its primary value, read as GetValue reads it.
    if (!sw->HasStorage() || (!sw->m_unchecked && sw->m_channels == 0))
        return false;
    const uint8_t* a = sw->Array(42, kPrimary);
    return a != nullptr && ReadStored(a, sw->Info(42).valueType, 0) != 0;
}

uint32_t CElement::ResolveSet(uint32_t mode) const
{
    if (mode == kAutomatic)
        return !m_memory->RawMode() && IsAlternateActive() ? kAlternate : kPrimary;
    return (mode & 1) && m_hasAlt ? kAlternate : kPrimary;
}

uint8_t* CElement::Array(uint32_t p, uint32_t set) const
{
    uint8_t* a = set == kAlternate ? m_altValues[p] : m_values[p];
    if (a == nullptr || GetAreaCode() != kAreaCurrent)
        return a;
    const ContextRecord& ctx = m_memory->Context();
    if (set == kAlternate)
        return a + (ctx.altBase - m_memory->AlternateBase());
    return a + (ctx.dataBase - m_memory->PrimaryBase());
}

bool CElement::IsSetAtBase(uint32_t set) const
{
    if (GetAreaCode() != kAreaCurrent)
        return true;
    const ContextRecord& ctx = m_memory->Context();
    return set == kAlternate ? ctx.altBase == m_memory->AlternateBase() : ctx.dataBase == m_memory->PrimaryBase();
}

int32_t CElement::ReadStored(const uint8_t* a, uint8_t type, uint32_t c)
{
    return vega::ReadStoredValue(a, type, c);
}

void CElement::WriteStored(uint8_t* a, uint8_t type, uint32_t c, int32_t v)
{
    vega::WriteStoredValue(a, type, c, v);
}

int32_t CElement::GetValue(uint32_t c, uint32_t p, uint32_t mode) const
{
    // A value outside the element's shape is no value of it: reading there
    // would read a neighbour's storage.
    if (!HasStorage() || p >= m_params || (!m_unchecked && c >= m_channels))
        return 0;
    const uint8_t* a = Array(p, ResolveSet(mode));
    return a == nullptr ? 0 : ReadStored(a, Info(p).valueType, c);
}

const uint8_t* CElement::ValuesReadBy(uint32_t p, uint32_t mode) const
{
    if (!HasStorage() || p >= m_params)
        return nullptr;
    return Array(p, ResolveSet(mode));
}

int32_t CElement::GetSetValue(uint32_t c, uint32_t p, bool raw, uint32_t set) const
{
    if (!HasStorage() || (set == kAlternate && !m_hasAlt))
        return 0;
    if (!m_unchecked) {
        if (p >= m_params)
            return 0;
        if (c >= m_channels)
            return GetStaticDefault(p);
    }
    const uint8_t* a = Array(p, set);
    const int32_t v = a == nullptr ? 0 : ReadStored(a, Info(p).valueType, c);
    if (!raw && !m_memory->RawMode() && (v > GetMax(p, c) || v < GetMin(p, c)))
        return GetDefaultValue(c, p);
    return v;
}

int32_t CElement::GetValueChecked(uint32_t c, uint32_t p, bool raw, uint32_t mode) const
{
    return ReadChecked(c, p, raw, mode);
}

[[gnu::noinline]] int32_t CElement::DefaultOutOfLine(uint32_t c, uint32_t p) const
{
    return GetDefaultValue(c, p);
}

[[gnu::flatten]] int32_t CElement::GetValueCheckedFull(uint32_t c, uint32_t p, bool raw, uint32_t mode) const
{
    if (!HasStorage())
        return 0;
    if (!m_unchecked) {
        if (p >= m_params)
            return 0;
        if (c >= m_channels)
            return GetStaticDefault(p);
    }
    int32_t v;
    if (!m_hasAlt && m_readsOwnSets) {
        // Without an alternate set every mode reads the primary set: what
        // GetValue does, without asking which set the mode names.
        const uint8_t* a = p < m_params && (m_unchecked || c < m_channels) ? Array(p, kPrimary) : nullptr;
        v = a == nullptr ? 0 : ReadStored(a, Info(p).valueType, c);
    } else {
        if (m_hasAlt) {
            if (m_id == 287 && p == 42)
                return GetPrimaryValue(c, 42, true);
            if (m_memory->Context().flags & kCtxPrimaryOnly)
                return GetPrimaryValue(c, p, raw);
        }
        // Only the VSC elements read elsewhere than their own value sets: the
        // others read here without the virtual call.
        v = m_readsOwnSets ? CElement::GetValue(c, p, mode) : GetValue(c, p, mode);
    }
    if (raw)
        return v;
    const data::ParamInfoRow& info = Info(p);
    const ModelTable& table = m_memory->Table();
    if (GetProc proc = table.gets.At(info.getProc)) {
        ValueRecord r{m_id, c, p, v};
        return proc(m_memory->Elements(), &r) == 0 ? r.value : v;
    }
    if (!m_memory->RawMode()) {
        // GetMinMax, with the row and the limit procedure looked up once.
        int32_t lo = info.minimum;
        int32_t hi = info.maximum;
        if (MinMaxProc limits = table.minMax.At(info.minMaxProc)) {
            ValueRecord low{m_id, c, p, lo};
            lo = limits(m_memory->Elements(), &low, 0);
            ValueRecord high{m_id, c, p, hi};
            hi = limits(m_memory->Elements(), &high, 1);
        }
        if (AboveMax(info.valueType, v, hi) || BelowMin(info.valueType, v, lo))
            return GetDefaultValue(c, p);
    }
    return v;
}

int32_t CElement::GetLimit(uint32_t p, uint32_t c, int maximum) const
{
    const data::ParamInfoRow& info = Info(p);
    const int32_t limit = maximum ? info.maximum : info.minimum;
    if (MinMaxProc proc = m_memory->Table().minMax.At(info.minMaxProc)) {
        ValueRecord r{m_id, c, p, limit};
        return proc(m_memory->Elements(), &r, maximum);
    }
    return limit;
}

void CElement::GetMinMax(int32_t* minimum, int32_t* maximum, uint32_t p, uint32_t c) const
{
    *minimum = GetMin(p, c);
    *maximum = GetMax(p, c);
}

int32_t CElement::ClampToLimits(uint32_t c, uint32_t p, int32_t v) const
{
    if (m_unchecked || p >= m_params)
        return v;
    int32_t lo, hi;
    GetMinMax(&lo, &hi, p, c);
    const uint8_t t = Info(p).valueType;
    return AboveMax(t, v, hi) ? hi : BelowMin(t, v, lo) ? lo : v;
}

bool CElement::HasDefaultProc(uint32_t p) const
{
    return p < m_params && m_memory->Table().defaults.At(Info(p).defaultProc) != nullptr;
}

int32_t CElement::GetDefaultValue(uint32_t c, uint32_t p) const
{
    if (p >= m_params)
        return 0;
    if (DefaultProc proc = m_memory->Table().defaults.At(Info(p).defaultProc))
        return proc(m_memory->Elements(), m_memory->Libraries(), m_id, p, c);
    return Info(p).defaultValue;
}

Status CElement::SetValueCore(uint32_t c, uint32_t p, int32_t v, uint32_t planes, uint32_t mode)
{
    const uint32_t set = ResolveSet(mode);
    ContextRecord& ctx = m_memory->Context();
    if (!m_unchecked) {
        if (c >= m_channels || p >= m_params)
            return kOutOfRange;
        if (!(ctx.flags & kCtxQuiet) && IsLocked(c, p))
            return kLocked;
        v = ClampToLimits(c, p, v);
    }
    if (v == GetValue(c, p, set))
        return kUnchanged;
    ValueRecord r{m_id, c, p, v};
    if (ExceptionProc proc = m_memory->Table().exceptions.At(Info(p).exceptionProc)) {
        const Status s = proc(m_memory->Elements(), &r, planes) & 0xFFFF;
        if (s != 0) {
            if (s == kRefused && !(ctx.flags & kCtxQuiet))
                m_memory->Post(kAllPlanes, kEventRefused, {uint32_t(v), m_id, p, c});
            return s == kSkipWrite ? kOk : s;
        }
    }
    ctx.planes = planes;
    CElement* target = m_memory->Element(r.elementId);
    Status result = kOutOfRange;
    if (target != nullptr && r.channel < target->m_channels && r.parameter < target->m_params) {
        RelatedProc related = m_memory->Table().related.At(target->m_relatedProc);
        if (related != nullptr && (ctx.flags & kCtxRelatedOn)) {
            if (!related(m_memory->Elements(), &r, planes)) {
                result = kUnchanged;
            } else {
                target = m_memory->Element(r.elementId);
                result = target == nullptr ? kOutOfRange : target->WriteRawValue(r.channel, r.parameter, r.value, set);
                if (result == kOk && (ctx.flags & kCtxMarkOnSet))
                    target->MarkPlanes(r.channel, r.parameter, planes, kAutomatic);
            }
        } else {
            result = target->WriteRawValue(r.channel, r.parameter, r.value, set);
            if (result == kOk && (ctx.flags & kCtxMarkOnSet))
                MarkPlanes(r.channel, r.parameter, planes, set);
        }
    }
    ctx.planes = kAllPlanes;
    return result;
}

Status CElement::CheckException(uint32_t c, uint32_t p, int32_t v, uint32_t planes) const
{
    if (c >= m_channels || p >= m_params)
        return kOutOfRange;
    const ExceptionProc proc = m_memory->Table().exceptions.At(Info(p).exceptionProc);
    if (proc == nullptr)
        return kOk;
    ValueRecord r{m_id, c, p, v};  // a rule may rewrite its record; this one is thrown away
    return proc(m_memory->Elements(), &r, planes) & 0xFFFF;
}

Status CElement::SetValueAndMark(uint32_t c, uint32_t p, int32_t v, uint32_t planes, uint32_t mode)
{
    ContextRecord& ctx = m_memory->Context();
    const uint32_t saved = ctx.flags;
    ctx.flags |= kCtxMarkOnSet;
    const Status s = SetValueCore(c, p, v, planes, mode);
    ctx.flags = (ctx.flags & ~kCtxMarkOnSet) | (saved & kCtxMarkOnSet);
    return s;
}

Status CElement::SetValueAndMarkAlways(uint32_t c, uint32_t p, int32_t v, uint32_t planes)
{
    const Status s = SetValueAndMark(c, p, v, planes, kAutomatic);
    if (s == kUnchanged)
        MarkPlanes(c, p, planes, kAutomatic);
    return s;
}

Status CElement::IncrementValue(uint32_t c, uint32_t p, int32_t step, uint32_t planes)
{
    if (step == 0)
        return kUnchanged;
    if (c >= m_channels || p >= m_params)
        return kOutOfRange;
    const uint8_t x = Info(p).exceptionProc;
    if (x == 31 || x == 48 || x == 62) {
        Status s = kOk;
        for (int32_t i = 0; i < (step < 0 ? -step : step) && s == kOk; ++i) {
            const int32_t cur = GetValueChecked(c, p, false, kAutomatic);
            s = SetValueAndMark(c, p, step < 0 ? cur - 1 : cur + 1, planes, kAutomatic);
        }
        return s;
    }
    return SetValueAndMark(c, p, GetValueChecked(c, p, false, kAutomatic) + step, planes, kAutomatic);
}

void CElement::Post(uint32_t planes, uint32_t event, std::initializer_list<uint32_t> args) const
{
    if (!(m_memory->Context().flags & kCtxQuiet))
        m_memory->Post(planes, event, args);
}

Status CElement::WriteRawValue(uint32_t c, uint32_t p, int32_t v, uint32_t mode)
{
    if (!HasStorage())
        return kNotAvailable;
    uint8_t* a = Array(p, mode == kAutomatic ? ResolveSet(mode) : (mode & 1 ? kAlternate : kPrimary));
    if (a == nullptr)
        return kOk;
    WriteStored(a, Info(p).valueType, c, v);
    if (!m_memory->RawMode())
        NotifyDirty(c, p);
    Post(kAllPlanes, kEventValueWritten, {uint32_t(v), m_id, p, c});
    return kOk;
}

Status CElement::WriteRawValueIfChanged(uint32_t c, uint32_t p, int32_t v)
{
    if (!HasStorage())
        return kNotAvailable;
    const uint32_t set = ResolveSet(kAutomatic);
    const uint8_t* a = Array(p, set);
    if (a == nullptr)
        return kUnchanged;
    const uint8_t t = Info(p).valueType;
    uint8_t probe[4] = {};
    const uint32_t width = t & 0x7F;
    if (width == 0) {
        if (GetBit(a, c) == (v != 0))
            return kUnchanged;
    } else {
        WriteStored(probe, t, 0, v);
        if (std::memcmp(a + c * width, probe, width) == 0)
            return kUnchanged;
    }
    return WriteRawValue(c, p, v, set);
}

Status CElement::SetElementValue(uint32_t element, uint32_t c, uint32_t p, int32_t v, uint32_t planes)
{
    CElement* e = m_memory->Element(element);
    if (e == nullptr || c >= e->m_channels || p >= e->m_params)
        return kOutOfRange;
    const Status s = e->WriteRawValueIfChanged(c, p, v);
    if (s != kOk)
        return s;
    e->MarkPlanes(c, p, planes, kAutomatic);
    return kOk;
}

int32_t CElement::CallRelatedProc(uint32_t element, uint32_t c, uint32_t p, int32_t v, uint32_t planes)
{
    if (RelatedProc proc = m_memory->Table().related.At(m_relatedProc)) {
        ValueRecord r{element, c, p, v};
        proc(m_memory->Elements(), &r, planes);
        return r.value;
    }
    return v;
}

bool CElement::IsDirtyExempt(uint32_t element, uint32_t p)
{
    return (element == 115 && p == 2) || (element == 118 && p <= 3) || element == 2 || element == 15 ||
           element == 16 || element == 17 || element == 124;
}

void CElement::NotifyDirty(uint32_t c, uint32_t p)
{
    if (m_memory->Context().flags & kCtxNoDirty)
        return;
    uint32_t library;
    switch (GetAreaCode()) {
    case AreaCode(1): library = 1; break;
    case AreaCode(2): library = 2; break;
    case AreaCode(3):
        if ((m_id == 143 && p == 0) || (m_id == 145 && p == 0) || (m_id == 144 && p == 1))
            return;
        library = 11;
        break;
    case kAreaCurrent:
        if (!IsSetAtBase(ResolveSet(kAutomatic)) || IsDirtyExempt(m_id, p))
            return;
        library = 0;
        break;
    default:
        return;
    }
    (void)c;
    CElement* status = m_memory->Element(302);
    if (status == nullptr || library >= status->ChannelCount())
        return;
    if (status->WriteRawValueIfChanged(library, 2, 1) == kOk)
        status->MarkPlanes(library, 2, kAllPlanes, kAutomatic);
    if (CLibraryBase* lib = m_memory->Library(library))
        lib->UpdateEditedMark(kAllPlanes);
}

} // namespace kx3b

// The JN8S element: values in their stored type inside the memory's areas,
// the set path (clamp, exception procedure, edit guard, related procedure,
// raw write, marks) and eleven change planes with a summary word.
#include <algorithm>
#include <cstring>

#include "Jn8sMemory.h"
#include "Jn8sSupport.h"
#include "RecordChecksum.h"

namespace jn8s {

using vega::kTypeBit;
using vega::kTypeU32;

CElement::CElement(const vega::ElementDescView& desc, CMixerMemory* memory, uint32_t id)
    : memory_(memory), id_(id), desc_(desc), block_(memory->GetContextBlock())
{
    ++block_->references;
    const MemModelTable& model = memory->Model();
    info_.resize(GetParamCount());
    for (uint32_t p = 0; p < GetParamCount(); ++p) {
        const uint32_t index = desc_.Param(p).infoRow;
        info_[p] = index < model.paramInfoCount ? &model.paramInfoTable[index] : nullptr;
    }
    inArea0_ = GetKind() == kArea0;
    if (GetKind() == kAreaNoStorage) return;
    const uint32_t channels = GetChannelCount();
    values_.resize(GetParamCount());
    for (uint32_t p = 0; p < GetParamCount(); ++p) {
        const ParamInfo* info = GetInfo(p);
        const uint8_t type = info ? info->valueType : 1;
        uint32_t bytes = 0;
        if (type == kTypeBit) {
            bytes = (channels + 7) / 8;
            values_[p] = static_cast<uint8_t*>(memory->AllocateInArea(bytes, 0, GetKind()));
        } else {
            const uint32_t width = type & 0x7F;
            const uint32_t unit = width == 1 ? 0 : width == 2 ? 1 : 2;
            bytes = width * channels;
            values_[p] = static_cast<uint8_t*>(memory->AllocateInArea(channels, unit, GetKind()));
        }
        valueBytes_ += bytes;
        if (info && info->eventIndex != 0 && info->eventIndex < 13) {
            auto& range = block_->groupRanges[info->eventIndex];
            range.first = std::min(range.first, id);
            range.second = std::max(range.second, id);
            grouped_ = true;
        }
        if (!values_[p]) continue;
        std::memset(values_[p], 0, bytes);
        if (!info) continue;
        for (uint32_t c = 0; c < channels; ++c) {
            switch (info->initialFill) {
            case 1: StoreValue(c, p, info->minimum); break;
            case 2: StoreValue(c, p, type == kTypeBit ? 1 : info->maximum); break;
            case 3: StoreValue(c, p, info->defaultValue); break;
            default: break;
            }
        }
    }
    const uint32_t plane0Bits = desc_.head.groupBitCount;
    plane0Bytes_ = (channels * plane0Bits + 7) / 8;
    planeBytes_ = (channels * GetParamCount() + 7) / 8;
    for (uint32_t plane = 0; plane < 11; ++plane) {
        if (!(GetPlaneMask() & (1u << plane))) continue;
        const uint32_t bytes = plane == 0 ? plane0Bytes_ : planeBytes_;
        planes_[plane] = static_cast<uint8_t*>(memory->AllocateInArea(bytes, 0, kAreaPlanes));
        if (planes_[plane]) std::memset(planes_[plane], 0, bytes);
    }
    if (GetKind() == kArea0) {
        flagPlane_ = static_cast<uint8_t*>(memory->AllocateInArea(planeBytes_, 0, kAreaPlanes));
        if (flagPlane_) std::memset(flagPlane_, 0, planeBytes_);
    }
}

CElement::~CElement() { --block_->references; }

namespace {
template <typename T>
T Field(const ParamInfo* info, T ParamInfo::*field)
{
    return info ? info->*field : T{};
}
}  // namespace

uint32_t CElement::GetParamFlags(uint32_t prm) const { return Field(GetInfo(prm), &ParamInfo::eventIndex); }

uint32_t CElement::GetParamBytes(uint32_t prm, uint32_t n) const
{
    const uint8_t type = GetValueType(prm);
    return type == kTypeBit ? (n + 7) / 8 : (type & 0x7Fu) * n;
}

int32_t CElement::GetStaticMin(uint32_t prm) const { return Field(GetInfo(prm), &ParamInfo::minimum); }
int32_t CElement::GetStaticMax(uint32_t prm) const { return Field(GetInfo(prm), &ParamInfo::maximum); }
int32_t CElement::GetStaticDefault(uint32_t prm) const { return Field(GetInfo(prm), &ParamInfo::defaultValue); }
bool CElement::HasDefaultProc(uint32_t prm) const
{
    const ParamInfo* info = GetInfo(prm);
    return info && memory_->Model().defaultProcs.At(info->defaultProc) != nullptr;
}

const uint8_t* CElement::RawArray(uint32_t prm) const
{
    if (!HasStorage() || prm >= GetParamCount()) return nullptr;
    return ValueAddress(0, prm);
}

void CElement::StoreValue(uint32_t ch, uint32_t prm, int32_t value)
{
    if (ch >= GetChannelCount()) return;
    uint8_t* a = ValueAddress(ch, prm);
    if (a) vega::WriteStoredValue(a, GetValueType(prm), ch, value);
}

int32_t CElement::ProcLimitOf(const ParamInfo& info, uint32_t ch, uint32_t prm, bool maximum)
{
    const int32_t fixed = maximum ? info.maximum : info.minimum;
    if (MinMaxProc proc = memory_->Model().minMaxProcs.At(info.minMaxProc))
        return proc(GetElementTable(), LimitQuery{id_, ch, prm, fixed}, maximum ? 1 : 0);
    return fixed;
}

int32_t CElement::GetMin(uint32_t prm, uint32_t ch)
{
    const ParamInfo* info = GetInfo(prm);
    return info ? LimitOf(*info, ch, prm, false) : 0;
}

int32_t CElement::GetMax(uint32_t prm, uint32_t ch)
{
    const ParamInfo* info = GetInfo(prm);
    return info ? LimitOf(*info, ch, prm, true) : 0;
}

int32_t CElement::GetMinMax(int32_t* minimum, uint32_t prm, uint32_t ch)
{
    *minimum = GetMin(prm, ch);
    return GetMax(prm, ch);
}

// Clamp and the range check find the parameter's row once and ask for the
// minimum before the maximum, as GetMin and GetMax would.
int32_t CElement::ClampBy(const ParamInfo* info, uint32_t prm, uint32_t ch, int32_t value)
{
    if (!info) return 0;
    const int32_t lo = LimitOf(*info, ch, prm, false);
    const int32_t hi = LimitOf(*info, ch, prm, true);
    if (info->valueType == kTypeU32) {
        const uint32_t v = uint32_t(value);
        if (v < uint32_t(lo)) return lo;
        if (v > uint32_t(hi)) return hi;
        return value;
    }
    return std::clamp(value, lo, std::max(lo, hi));
}

int32_t CElement::Clamp(uint32_t prm, uint32_t ch, int32_t value) { return ClampBy(GetInfo(prm), prm, ch, value); }

bool CElement::InLimits(const ParamInfo* info, uint32_t prm, uint32_t ch, int32_t v)
{
    if (!info) return v == 0;
    const int32_t lo = LimitOf(*info, ch, prm, false);
    const int32_t hi = LimitOf(*info, ch, prm, true);
    if (info->valueType == kTypeU32) return uint32_t(v) >= uint32_t(lo) && uint32_t(v) <= uint32_t(hi);
    return v >= lo && v <= hi;
}

bool InRange(CElement& e, uint32_t prm, uint32_t ch, int32_t v) { return e.InLimits(e.GetInfo(prm), prm, ch, v); }

int32_t CElement::GetDefaultValue(uint32_t ch, uint32_t prm)
{
    const ParamInfo* info = GetInfo(prm);
    if (!info) return 0;
    int32_t v = info->defaultValue;
    if (DefaultProc proc = memory_->Model().defaultProcs.At(info->defaultProc))
        v = proc(GetElementTable(), GetLibraryTable(), id_, prm, ch);
    return Clamp(prm, ch, v);
}

// Asked for every value a conversion reads: its helpers are taken inline.
[[gnu::flatten]] int32_t CElement::GetValueNoLock(uint32_t ch, uint32_t prm, bool raw)
{
    if (!HasStorage()) return 0;
    const ParamInfo* info = GetInfo(prm);
    if (!unbounded_) {
        if (prm >= GetParamCount()) return 0;
        if (ch >= GetChannelCount()) return info ? info->defaultValue : 0;
    }
    const int32_t stored = RawValueBy(info, ch, prm);
    if (raw) return stored;
    if (GetProc proc = info ? memory_->Model().getProcs.At(info->getProc) : nullptr) {
        ChangeRecord record{id_, ch, prm, stored};
        return proc(GetElementTable(), record) == kOk ? record.value : stored;
    }
    return CheckedBy(info, ch, prm, stored);
}

int32_t CElement::CheckedBy(const ParamInfo* info, uint32_t ch, uint32_t prm, int32_t stored)
{
    if (memory_->IsRestoring()) return stored;
    return InLimits(info, prm, ch, stored) ? stored : GetDefaultValue(ch, prm);
}

int32_t GetCheckedValueOf(CElement& e, uint32_t ch, uint32_t prm, int32_t stored)
{
    return e.CheckedBy(e.GetInfo(prm), ch, prm, stored);
}

int32_t CElement::GetCheckedValue(uint32_t ch, uint32_t prm)
{
    if (!HasStorage() || prm >= GetParamCount()) return 0;
    if (ch >= GetChannelCount()) return GetStaticDefault(prm);
    return GetCheckedValueOf(*this, ch, prm, GetRawValue(ch, prm));
}

bool CElement::GuardRefuses(uint32_t ch, uint32_t prm, int32_t value, uint32_t source) const
{
    if (source != 1 && source != 2) return false;
    IEditGuard* guard = memory_->GetEditGuard();
    if (!guard || memory_->IsRestoring()) return false;
    if (Context().bulk && !Context().guardInBulk) return false;
    CElement* modeElement = memory_->GetElement(362);
    const int32_t mode = modeElement ? modeElement->GetRawValue(0, 0) : 0;
    if (mode < 1 || mode > 3) return false;
    return !guard->Allow(uint32_t(mode), 2, (id_ << 16) | (prm & 0xFFFF), ch, value);
}

// Asked for every value a conversion writes: its helpers are taken inline.
[[gnu::flatten]] MemStatus CElement::SetValue(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes,
                                             uint32_t source)
{
    const ParamInfo* info = GetInfo(prm);
    if (!unbounded_) {
        if (ch >= GetChannelCount() || prm >= GetParamCount()) return kBadRange;
        value = ClampBy(info, prm, ch, value);
    }
    if (!HasStorage()) return kNotPossible;
    if (value == RawValueBy(info, ch, prm)) return kUnchanged;
    ChangeRecord record{id_, ch, prm, value};
    if (Context().procsEnabled && info) {
        if (ExceptionProc proc = memory_->Model().exceptionProcs.At(info->exceptionProc)) {
            const MemStatus s = proc(GetElementTable(), record, planes);
            if (s == kRefused) {
                Post(55, kAllPlanes, source);
                return kRefused;
            }
            if (s == kAcceptNoWrite) return kOk;
            if (s != kOk) return s;
        }
    }
    if (GuardRefuses(ch, prm, record.value, source)) {
        Post(55, kAllPlanes, 2);
        return kRefused;
    }
    CElement* target = memory_->GetElement(record.elementId);
    if (!target) return kBadRange;
    if (Context().procsEnabled) {
        if (RelatedProc proc = memory_->Model().relatedProcs.At(target->GetRelatedProcIndex())) {
            if (!proc(GetElementTable(), record, planes & block_->relatedPlaneFilter)) return kUnchanged;
            target = memory_->GetElement(record.elementId);
            if (!target) return kBadRange;
        }
    }
    const MemStatus s = target->WriteRawValue(record.channel, record.parameter, record.value, planes);
    if (s == kOk && Context().markOnSet) target->MarkChanged(record.channel, record.parameter, planes);
    return s;
}

// Asked for every value a conversion writes: its helpers are taken inline;
// the SetValue called is still the element class's own.
[[gnu::flatten]] MemStatus CElement::SetValueForced(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes,
                                                   uint32_t source)
{
    if (!unbounded_ && (ch >= GetChannelCount() || prm >= GetParamCount())) return kBadRange;
    const bool saved = SetMarkOnSetFlag(true);
    const MemStatus s = SetValue(ch, prm, value, planes, source);
    SetMarkOnSetFlag(saved);
    return s;
}

static bool EditExempt(uint32_t id, uint32_t prm)
{
    switch (id) {
    case 1: case 2: case 32: case 137: case 160: return true;
    case 60: case 83: case 100: case 114: case 161: return prm == 0;
    case 126: return prm == 5 || prm == 6;
    case 127: return prm <= 3;
    case 159: return prm != 0;
    default: return false;
    }
}

void CElement::MarkAreaModified(uint32_t ch, uint32_t prm) const
{
    if (Context().initialising || memory_->IsRestoring()) return;
    uint32_t channel = 0xFFFFFFFFu;
    switch (GetKind()) {
    case kArea0:
        if (IsContextAtBase() && !EditExempt(id_, prm)) channel = 0;
        break;
    case kArea10: channel = 1; break;
    case kArea20: channel = 2; break;
    case kArea30:
        if ((id_ == 159 && prm == 0) || (ch > 7 && ((id_ == 161 && prm == 0) || (id_ == 160 && prm == 1)))) return;
        channel = 10;
        break;
    default: break;
    }
    if (channel == 0xFFFFFFFFu) return;
    CElement* status = memory_->GetElement(kStatusElement);
    if (!status || status == this) return;
    if (status->WriteRawValueIfChanged(channel, 2, 1, kAllPlanes) == kOk) status->MarkChanged(channel, 2, kAllPlanes);
}

MemStatus CElement::WriteRawValue(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes)
{
    if (!HasStorage()) return kNotPossible;
    if (prm >= GetParamCount() || ch >= GetChannelCount()) return kBadRange;
    StoreValue(ch, prm, value);
    MarkAreaModified(ch, prm);
    if (!Context().bulk) Post(28, planes, uint32_t(value), id_, prm, ch);
    return kOk;
}

MemStatus CElement::WriteRawValueIfChanged(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes)
{
    if (!HasStorage()) return kNotPossible;
    if (prm >= GetParamCount() || ch >= GetChannelCount()) return kBadRange;
    if (GetRawValue(ch, prm) == NormalizeToType(GetValueType(prm), value)) return kUnchanged;
    return WriteRawValue(ch, prm, value, planes);
}

MemStatus CElement::SetElementValue(uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value, uint32_t planes)
{
    CElement* e = memory_->GetElement(elementId);
    if (!e || ch >= e->GetChannelCount() || prm >= e->GetParamCount()) return kBadRange;
    const MemStatus s = e->WriteRawValueIfChanged(ch, prm, value, planes);
    if (s == kOk) e->MarkChanged(ch, prm, planes);
    return s;
}

MemStatus CElement::SetParamValuesFromBuffer(uint32_t prm, const void* buffer, uint32_t bytes, uint32_t planes)
{
    if (prm >= GetParamCount()) return kBadRange;
    const uint32_t width = std::max<uint32_t>(1, GetValueSize(prm) == 0 ? 1 : GetValueSize(prm));
    if (bytes < width * GetChannelCount()) return kTooSmall;
    if (reinterpret_cast<uintptr_t>(buffer) % width) return kNotPossible;
    MemStatus s = kOk;
    for (uint32_t c = 0; c < GetChannelCount(); ++c) {
        int32_t v = 0;
        const uint8_t* p = static_cast<const uint8_t*>(buffer) + c * width;
        if (width == 1) v = vega::TypeSigned(GetValueType(prm)) ? int8_t(*p) : *p;
        else if (width == 2) { int16_t x; std::memcpy(&x, p, 2); v = vega::TypeSigned(GetValueType(prm)) ? x : uint16_t(x); }
        else std::memcpy(&v, p, 4);
        s = SetElementValue(id_, c, prm, v, planes);
    }
    return s;
}

MemStatus CElement::GetParamValues(uint32_t prm, void* buffer, uint32_t bytes)
{
    if (prm >= GetParamCount()) return kBadRange;
    const uint32_t width = GetValueSize(prm) == 0 ? 1 : GetValueSize(prm);
    if (bytes < width * GetChannelCount()) return kTooSmall;
    if (reinterpret_cast<uintptr_t>(buffer) % width) return kNotPossible;
    for (uint32_t c = 0; c < GetChannelCount(); ++c) {
        const int32_t v = GetRawValue(c, prm);
        uint8_t* p = static_cast<uint8_t*>(buffer) + c * width;
        if (width == 1) *p = uint8_t(v);
        else if (width == 2) { const uint16_t x = uint16_t(v); std::memcpy(p, &x, 2); }
        else std::memcpy(p, &v, 4);
    }
    return kOk;
}

uint32_t CElement::SetValueList(uint32_t prm, const int32_t* pairs, uint32_t count, uint32_t planes)
{
    uint32_t changed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t ch = uint32_t(pairs[2 * i + 1]);
        if (WriteRawValueIfChanged(ch, prm, pairs[2 * i], planes) == kOk) {
            MarkChanged(ch, prm, planes);
            ++changed;
        } else if (id_ == 50 || id_ == 77 || id_ == 94) {
            MarkChanged(ch, prm, planes & 1);
        }
    }
    return changed;
}

MemStatus CElement::SetChannelParams(uint32_t ch, uint32_t first, uint32_t last, const uint8_t* bytes,
                                     uint32_t planes, uint32_t source)
{
    if (ch >= GetChannelCount() || last >= GetParamCount() || first > last) return kBadRange;
    for (uint32_t p = first; p <= last; ++p)
        if (GuardRefuses(ch, p, int32_t(0xDEADBEEF), source)) return kRefused;
    if (Context().procsEnabled) {
        for (uint32_t p = first; p <= last; ++p) {
            const ParamInfo* info = GetInfo(p);
            if (ExceptionProc proc = info ? memory_->Model().exceptionProcs.At(info->exceptionProc) : nullptr) {
                ChangeRecord record{id_, ch, p, 0};
                const MemStatus s = proc(GetElementTable(), record, planes);
                if (s != kOk) return s;
            }
        }
    }
    for (uint32_t p = first; p <= last; ++p) {
        const uint32_t w = GetValueSize(p) == 0 ? 1 : GetValueSize(p);
        const int32_t v = w == 1 ? bytes[0] : w == 2 ? int32_t(vega::LoadBE16(bytes)) : int32_t(vega::LoadBE32(bytes));
        bytes += w;
        if (GetRawValue(ch, p) == NormalizeToType(GetValueType(p), v)) continue;
        StoreValue(ch, p, v);
        if (!Context().bulk) Post(28, planes, uint32_t(v), id_, p, ch);
        MarkChanged(ch, p, planes);
        MarkAreaModified(ch, p);
    }
    return kOk;
}

MemStatus CElement::GetChannelBytes(uint32_t ch, uint32_t first, uint32_t last, uint8_t* buffer) const
{
    if (ch >= GetChannelCount() || last >= GetParamCount() || first > last) return kBadRange;
    for (uint32_t p = first; p <= last; ++p) {
        const uint32_t w = GetValueSize(p) == 0 ? 1 : GetValueSize(p);
        const int32_t v = GetRawValue(ch, p);
        if (w == 1) *buffer = uint8_t(v);
        else if (w == 2) vega::StoreBE16(buffer, uint16_t(v));
        else vega::StoreBE32(buffer, uint32_t(v));
        buffer += w;
    }
    *buffer = 0;
    return kOk;
}

MemStatus CElement::CopyParamArray(uint32_t fromElement, uint32_t fromPrm, uint32_t toElement, uint32_t toPrm)
{
    CElement* a = memory_->GetElement(fromElement);
    CElement* b = memory_->GetElement(toElement);
    if (!a || !b || !a->HasStorage() || !b->HasStorage() || fromPrm >= a->GetParamCount() ||
        toPrm >= b->GetParamCount() || a->GetChannelCount() != b->GetChannelCount() ||
        a->GetValueType(fromPrm) != b->GetValueType(toPrm))
        return kNotPossible;
    std::memmove(b->ValueAddress(0, toPrm), a->ValueAddress(0, fromPrm), a->GetParamArrayBytes(fromPrm));
    return kOk;
}

MemStatus CElement::CopyParamArrayOut(uint32_t prm, void* buffer, uint32_t bytes) const
{
    if (prm >= GetParamCount() || !HasStorage()) return kBadRange;
    if (bytes < GetParamArrayBytes(prm)) return kTooSmall;
    std::memcpy(buffer, ValueAddress(0, prm), GetParamArrayBytes(prm));
    return kOk;
}

MemStatus CElement::GetValueLocation(uint32_t ch, uint32_t prm, uint32_t* offset, uint32_t* size, uint32_t* bit) const
{
    if (!HasStorage() || prm >= GetParamCount() || ch >= GetChannelCount()) return kBadRange;
    const uint32_t w = GetValueSize(prm);
    *offset = uint32_t(values_[prm] - block_->base) + (w == 0 ? ch / 8 : ch * w);
    *size = w;
    *bit = w == 0 ? ch % 8 : 0;
    return kOk;
}

// ---- change planes ----

uint32_t CElement::PlaneBit(uint32_t plane, uint32_t ch, uint32_t prm) const
{
    if (plane == 0) return ch * desc_.head.groupBitCount + desc_.Param(prm).groupBit;
    return ch * GetParamCount() + prm;
}

void CElement::MarkChanged(uint32_t ch, uint32_t prm, uint32_t planes)
{
    if (!IsContextAtBase() || ch >= GetChannelCount() || prm >= GetParamCount()) return;
    uint32_t marked = 0;
    for (uint32_t plane = 0; plane < 11; ++plane) {
        if (!(planes & (1u << plane)) || !planes_[plane]) continue;
        const uint32_t bit = PlaneBit(plane, ch, prm);
        planes_[plane][bit / 8] |= uint8_t(1u << (bit % 8));
        marked |= 1u << plane;
    }
    summary_ |= marked;
    if (!Context().bulk && marked) Post(27, planes & GetPlaneMask(), marked, id_, prm, ch);
}

void CElement::MarkChangedChecked(uint32_t ch, uint32_t prm, uint32_t planes)
{
    if (ch < GetChannelCount() && prm < GetParamCount()) MarkChanged(ch, prm, planes);
}

void CElement::MarkAllChanged(uint32_t planes)
{
    for (uint32_t plane = 0; plane < 11; ++plane) {
        if (!(planes & (1u << plane)) || !planes_[plane]) continue;
        const uint32_t bits = plane == 0 ? GetChannelCount() * desc_.head.groupBitCount
                                         : GetChannelCount() * GetParamCount();
        for (uint32_t b = 0; b < bits; ++b) planes_[plane][b / 8] |= uint8_t(1u << (b % 8));
        if (bits) summary_ |= 1u << plane;
    }
}

bool CElement::IsChanged(uint32_t ch, uint32_t prm, uint32_t plane) const
{
    if (plane >= 11 || !planes_[plane] || ch >= GetChannelCount() || prm >= GetParamCount()) return false;
    const uint32_t bit = PlaneBit(plane, ch, prm);
    return (planes_[plane][bit / 8] >> (bit % 8)) & 1u;
}

void CElement::ClearChanged(uint32_t ch, uint32_t prm, uint32_t planes)
{
    TestAndClearChanged(ch, prm, planes, true);
}

bool CElement::TestAndClearChanged(uint32_t ch, uint32_t prm, uint32_t planes, bool clear)
{
    bool any = false;
    for (uint32_t plane = 0; plane < 11; ++plane) {
        if (!(planes & (1u << plane)) || !IsChanged(ch, prm, plane)) continue;
        any = true;
        if (!clear) continue;
        const uint32_t bit = PlaneBit(plane, ch, prm);
        planes_[plane][bit / 8] &= uint8_t(~(1u << (bit % 8)));
        const uint32_t bytes = plane == 0 ? plane0Bytes_ : planeBytes_;
        if (std::all_of(planes_[plane], planes_[plane] + bytes, [](uint8_t b) { return b == 0; }))
            summary_ &= ~(1u << plane);
    }
    return any;
}

bool CElement::GetFlag(uint32_t ch, uint32_t prm) const
{
    if (!flagPlane_ || ch >= GetChannelCount() || prm >= GetParamCount()) return false;
    const uint32_t bit = ch * GetParamCount() + prm;
    return (flagPlane_[bit / 8] >> (bit % 8)) & 1u;
}

void CElement::SetFlag(uint32_t ch, uint32_t prm, bool on)
{
    if (!flagPlane_ || ch >= GetChannelCount() || prm >= GetParamCount()) return;
    const uint32_t bit = ch * GetParamCount() + prm;
    if (on) flagPlane_[bit / 8] |= uint8_t(1u << (bit % 8));
    else flagPlane_[bit / 8] &= uint8_t(~(1u << (bit % 8)));
}

void CElement::SetFlags(uint32_t first, uint32_t last, bool on)
{
    const uint32_t params = GetParamCount();
    if (!flagPlane_ || last >= params) last = params - 1;
    if (!flagPlane_ || params == 0 || first > last) return;
    for (uint32_t ch = 0, row = 0; ch < GetChannelCount(); ++ch, row += params)
        for (uint32_t bit = row + first; bit <= row + last; ++bit) {
            if (on) flagPlane_[bit / 8] |= uint8_t(1u << (bit % 8));
            else flagPlane_[bit / 8] &= uint8_t(~(1u << (bit % 8)));
        }
}

void CElement::FillFlagPlane(bool on)
{
    if (flagPlane_) std::memset(flagPlane_, on ? 0xFF : 0, planeBytes_);
}

// ---- contexts ----

void CElement::SetContextData(uint8_t* data, bool all)
{
    if (all) for (auto& c : block_->contexts) c.data = data;
    else Context().data = data;
}
uint8_t* CElement::GetContextData() const { return Context().data; }

MemStatus CElement::RedirectToSceneEntry(uint32_t entry)
{
    CLibraryBase* scenes = memory_->GetLibrary(0);
    if (!scenes) return kNotPossible;
    uint8_t* record = nullptr;
    const MemStatus s = scenes->GetEntryPointer(entry, &record);
    if (s != kOk) return s;
    SetContextData(record + kRecordHeaderBytes, false);
    return kOk;
}

void CElement::SetProcsEnabled(bool on, bool all)
{
    if (all) for (auto& c : block_->contexts) c.procsEnabled = on;
    else Context().procsEnabled = on;
    if (!Context().bulk) Post(32, kAllPlanes, on ? 1 : 0);
}

void CElement::SetInitialisingFlag(bool on, bool all)
{
    if (all) for (auto& c : block_->contexts) c.initialising = on;
    else Context().initialising = on;
}

CElement* const* CElement::GetElementTable() const { return memory_->GetElements(); }
CLibraryBase* const* CElement::GetLibraryTable() const { return memory_->GetLibraries(); }
CCollectionBase* const* CElement::GetCollectionTable() const { return memory_->GetCollections(); }
bool CElement::IsMemoryReady() const { return memory_->IsReady(); }
bool CElement::IsMemoryRestoring() const { return memory_->IsRestoring(); }

int32_t CElement::CallRelatedProc(uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value, uint32_t planes)
{
    CElement* e = memory_->GetElement(elementId);
    if (!e) return value;
    if (RelatedProc proc = memory_->Model().relatedProcs.At(e->GetRelatedProcIndex())) {
        ChangeRecord record{elementId, ch, prm, value};
        proc(GetElementTable(), record, planes);
        return record.value;
    }
    return value;
}

void CElement::Post(uint32_t event, uint32_t planes, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) const
{
    if (!memory_->IsReady()) return;
    vega::CStackedCallback* stack = memory_->GetCallbackStack(event);
    if (!stack || planes == 0) return;
    EventRecord record;
    record.eventId = event;
    record.value = w0;
    record.elementId = w1;
    record.parameter = w2;
    record.channel = w3;
    record.jn8sMemory = memory_;
    stack->Dispatch(planes, record);
}

}  // namespace jn8s

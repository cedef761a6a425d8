// Reading an element's values: limits, defaults, single values and whole
// parameter and channel arrays.
#include "Element.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "ElementDetail.h"
#include "MixerMemory.h"

namespace vega {

using namespace element_detail;

// ---------------------------------------------------------------- reading

int32_t CElement::GetMin(uint32_t prm, uint32_t ch)
{
    const ParamInfo* info = GetParamInfo(prm);
    if (!info) return 0;
    if (MinMaxProc proc = memory_->Model().minMaxProcs.At(info->minMaxProc))
        return proc(GetElementTable(), LimitQuery{id_, ch, prm, info->minimum}, false);
    return info->minimum;
}

int32_t CElement::GetMax(uint32_t prm, uint32_t ch)
{
    const ParamInfo* info = GetParamInfo(prm);
    if (!info) return 0;
    if (MinMaxProc proc = memory_->Model().minMaxProcs.At(info->minMaxProc))
        return proc(GetElementTable(), LimitQuery{id_, ch, prm, info->maximum}, true);
    return info->maximum;
}

int32_t CElement::GetMinMax(int32_t* minimum, uint32_t prm, uint32_t ch)
{
    // GetMin then GetMax, the parameter looked up once.
    return MinMaxOf(GetParamInfo(prm), minimum, prm, ch);
}

int32_t CElement::MinMaxOf(const ParamInfo* info, int32_t* minimum, uint32_t prm, uint32_t ch)
{
    if (!info) {
        if (minimum) *minimum = 0;
        return 0;
    }
    MinMaxProc proc = memory_->Model().minMaxProcs.At(info->minMaxProc);
    if (minimum)
        *minimum = proc ? proc(GetElementTable(), LimitQuery{id_, ch, prm, info->minimum}, false) : info->minimum;
    return proc ? proc(GetElementTable(), LimitQuery{id_, ch, prm, info->maximum}, true) : info->maximum;
}

int32_t CElement::GetStaticMin(uint32_t prm) const
{
    const ParamInfo* info = GetParamInfo(prm);
    return info ? info->minimum : 0;
}

int32_t CElement::GetStaticMax(uint32_t prm) const
{
    const ParamInfo* info = GetParamInfo(prm);
    return info ? info->maximum : 0;
}

int32_t CElement::GetStaticDefault(uint32_t prm) const
{
    const ParamInfo* info = GetParamInfo(prm);
    return info ? info->defaultValue : 0;
}

bool CElement::FillStaticDefault(uint32_t prm)
{
    if (!memory_->IsInitialising() || Context().procsEnabled != 0 || IsActiveForEvents()) return false;
    const ParamInfo* info = GetParamInfo(prm);
    if (!info || memory_->Model().minMaxProcs.At(info->minMaxProc)) return false;
    uint8_t* array = ParamArray(prm);
    if (!array) return false;
    MemLockGuard guard(Lock());
    const uint32_t channels = desc_.head.channelCount;
    const int32_t value = Clamp(prm, 0, info->defaultValue);
    switch (TypeWidth(info->valueType)) {
    case 0:
        for (uint32_t ch = 0; ch < channels; ++ch) value != 0 ? SetBit(array, ch) : ClearBit(array, ch);
        return true;
    case 1: std::memset(array, uint8_t(value), channels); return true;
    case 2:
        for (uint32_t ch = 0; ch < channels; ++ch) StoreBE16(array + 2 * ch, uint16_t(value));
        return true;
    case 4:
        for (uint32_t ch = 0; ch < channels; ++ch) StoreBE32(array + 4 * ch, uint32_t(value));
        return true;
    default: return false;
    }
}

int32_t CElement::GetDefaultValue(uint32_t ch, uint32_t prm)
{
    const ParamInfo* info = GetParamInfo(prm);
    if (!info) return 0;
    int32_t value = info->defaultValue;
    if (DefaultProc proc = memory_->Model().defaultProcs.At(info->defaultProc))
        value = proc(GetElementTable(), GetLibraryTable(), id_, prm, ch);
    // Clamp with the parameter's row already found.
    int32_t minimum = 0;
    const int32_t maximum = MinMaxOf(info, &minimum, prm, ch);
    return ClampOf(info, value, minimum, maximum);
}

int32_t CElement::GetValue(uint32_t ch, uint32_t prm, bool raw)
{
    MemLockGuard guard(Lock());
    return GetValueNoLock(ch, prm, raw, true);
}

int32_t CElement::GetValueNoLock(uint32_t ch, uint32_t prm, bool raw, bool checkBounds)
{
    if (!values_ || ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) {
        Miss(ch, prm);
        if (!values_ || prm >= desc_.head.paramCount) return 0;
        return GetDefaultValue(ch, prm);
    }
    return ReadStored(ch, prm, GetParamInfo(prm), raw, checkBounds);
}

int32_t CElement::GetValueOrChecked(uint32_t ch, uint32_t prm, uint8_t checkedGetProc)
{
    const ParamInfo* info = GetParamInfo(prm);
    if (info && info->getProc == checkedGetProc) return GetCheckedValue(ch, prm, false);
    MemLockGuard guard(Lock());
    if (!info || !values_ || ch >= desc_.head.channelCount) return GetValueNoLock(ch, prm, false, true);
    return ReadStored(ch, prm, info, false, true);
}

int32_t CElement::ReadStored(uint32_t ch, uint32_t prm, const ParamInfo* info, bool raw, bool checkBounds)
{
    // The parameter is looked up once for the stored value, the read rule and
    // the range check; the stored value is read as GetRawValue reads it.
    const uint8_t* array = ParamArray(prm);
    int32_t value = 0;
    if (array && info)
        value = RawAt(array, info->valueType, ch);
    else
        Miss(ch, prm);
    if (raw || !info) return value;
    if (GetProc proc = memory_->Model().getProcs.At(info->getProc)) {
        ChangeRecord record{id_, ch, prm, value};
        return proc(GetElementTable(), record) == 0 ? record.value : value;
    }
    // An out-of-range stored value reads as the default, not as the nearer limit.
    if (checkBounds && !memory_->IsInitialising() && OutOfRangeOf(info, prm, ch, value, true))
        return GetDefaultValue(ch, prm);
    return value;
}

int32_t CElement::GetCheckedValue(uint32_t ch, uint32_t prm, bool raw)
{
    if (ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) {
        Miss(ch, prm);
        return prm >= desc_.head.paramCount ? 0 : GetStaticDefault(prm);
    }
    int32_t value = GetRawValue(ch, prm);
    if (!raw && !memory_->IsInitialising() && OutOfRange(prm, ch, value, false)) return GetDefaultValue(ch, prm);
    return value;
}

uint32_t CElement::GetValueSize(uint32_t prm) const
{
    const ParamInfo* info = GetParamInfo(prm);
    return info ? TypeWidth(info->valueType) : 0;
}

uint8_t CElement::GetValueType(uint32_t prm) const
{
    const ParamInfo* info = GetParamInfo(prm);
    return info ? info->valueType : 0;
}

uint32_t CElement::GetByteSize(uint32_t prm, uint32_t n) const
{
    uint32_t width = GetValueSize(prm);
    return width == 0 ? (n + 7) / 8 : n * width;
}

uint32_t CElement::GetParamGroup(uint32_t prm) const
{
    return prm < desc_.head.paramCount ? desc_.Param(prm).groupBit : 0;
}

uint32_t CElement::GetEventIndex(uint32_t prm) const
{
    const ParamInfo* info = GetParamInfo(prm);
    return info ? info->eventIndex : 0;
}

bool CElement::HasDefaultProc(uint32_t prm) const
{
    const ParamInfo* info = GetParamInfo(prm);
    return info && memory_->Model().defaultProcs.At(info->defaultProc) != nullptr;
}

uint32_t CElement::GetMaxGroupSize() const
{
    uint32_t best = 0;
    for (uint32_t g = 0; g < desc_.head.groupBitCount; ++g) {
        uint32_t n = 0;
        for (uint32_t p = 0; p < desc_.head.paramCount; ++p)
            if (desc_.Param(p).groupBit == g) ++n;
        best = std::max(best, n);
    }
    return best;
}

MemStatus CElement::CopyParamArrayOut(uint32_t prm, void* buffer, uint32_t bytes) const
{
    const ParamInfo* info = GetParamInfo(prm);
    if (!info) return kMemOutOfRange;
    if (!values_) return kMemNotSupported;
    uint32_t need = ArrayBytes(info->valueType, desc_.head.channelCount);
    if (bytes < need) return kMemBufferTooSmall;
    std::memcpy(buffer, values_[prm], need);
    return kMemOk;
}

MemStatus CElement::LocateValue(uint32_t ch, uint32_t prm, uint32_t* offset, uint32_t* width, uint32_t* bit) const
{
    if (offset) *offset = 0;
    if (width) *width = 0;
    if (bit) *bit = 0;
    const ParamInfo* info = GetParamInfo(prm);
    if (desc_.Area() != kAreaCurrent || !values_ || !info || ch >= desc_.head.channelCount) return kMemOutOfRange;
    const uint8_t* home = memory_->GetAreaData(kAreaCurrent);
    uint32_t w = TypeWidth(info->valueType);
    uint32_t base = uint32_t(values_[prm] - home);
    if (offset) *offset = w == 0 ? base + ch / 8 : base + ch * w;
    if (width) *width = w;
    if (bit) *bit = w == 0 ? ch % 8 : 0;
    return kMemOk;
}

MemStatus CElement::GetParamValues(uint32_t prm, uint32_t bytes, void* buffer)
{
    MemLockGuard guard(Lock());
    const ParamInfo* info = GetParamInfo(prm);
    const uint32_t channels = desc_.head.channelCount;
    const MemStatus status = CheckParamBuffer(info, values_ != nullptr, buffer, bytes, channels);
    if (status != kMemOk) return status;
    const uint32_t width = TypeWidth(info->valueType);
    const uint8_t* array = ParamArray(prm);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (width <= 1) {
        std::memcpy(out, array, ArrayBytes(info->valueType, channels));
    } else if (width == 2) {
        for (uint32_t c = 0; c < channels; ++c) {
            uint16_t v = LoadBE16(array + 2 * c);
            std::memcpy(out + 2 * c, &v, 2);
        }
    } else {
        for (uint32_t c = 0; c < channels; ++c) {
            uint32_t v = LoadBE32(array + 4 * c);
            std::memcpy(out + 4 * c, &v, 4);
        }
    }
    return kMemOk;
}

int32_t CElement::ReadHostValue(const uint8_t* buffer, uint32_t prm, uint32_t ch) const
{
    const ParamInfo* info = GetParamInfo(prm);
    switch (info->valueType) {
    case kTypeBit: return TestBit(buffer, ch);
    case kTypeU8: return buffer[ch];
    case kTypeS8: return int8_t(buffer[ch]);
    case kTypeU16: {
        uint16_t v;
        std::memcpy(&v, buffer + 2 * ch, 2);
        return v;
    }
    case kTypeS16: {
        int16_t v;
        std::memcpy(&v, buffer + 2 * ch, 2);
        return v;
    }
    default: {
        int32_t v;
        std::memcpy(&v, buffer + 4 * ch, 4);
        return v;
    }
    }
}

MemStatus CElement::GetGroupValues(uint32_t group, uint32_t ch, uint32_t* firstParam, int32_t* values)
{
    MemLockGuard guard(Lock());
    if (group >= desc_.head.groupBitCount) {
        if (values) std::memset(values, 0, (GetMaxGroupSize() * 4 + 4));
        return kMemOutOfRange;
    }
    uint32_t count = 0;
    for (uint32_t p = 0; p < desc_.head.paramCount; ++p) {
        if (desc_.Param(p).groupBit != group) continue;
        if (count == 0 && firstParam) *firstParam = p;
        values[++count] = GetRawValue(ch, p);
    }
    values[0] = int32_t(count);
    return kMemOk;
}

MemStatus CElement::GetChannelValues(uint32_t ch, uint32_t first, uint32_t last, uint8_t* buffer)
{
    MemLockGuard guard(Lock());
    if (ch >= desc_.head.channelCount || first >= desc_.head.paramCount || last >= desc_.head.paramCount ||
        last < first)
        return kMemOutOfRange;
    if (!values_) return kMemNotSupported;
    uint8_t* out = buffer;
    for (uint32_t p = first; p <= last; ++p) {
        const uint32_t width = GetValueSize(p);
        const uint8_t* array = ParamArray(p);
        if (width == 0) {
            *out++ = uint8_t(TestBit(array, ch));
        } else {
            std::memcpy(out, array + ch * width, width);
            out += width;
        }
    }
    *out = 0;  // ends a text held in 1- and 4-byte parameters
    return kMemOk;
}

}  // namespace vega

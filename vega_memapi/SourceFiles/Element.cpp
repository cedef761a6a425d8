#include "Element.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "MixerMemory.h"

namespace vega {

namespace {
// Keeps the set nesting balanced on every way out of the set path.
struct NestingGuard {
    explicit NestingGuard(ElementContextBlock* b) : block(b)
    {
        if (block->setNesting == 0) block->accumulatedPlanes = 0;
        ++block->setNesting;
    }
    ~NestingGuard() { --block->setNesting; }
    ElementContextBlock* block;
};

inline bool TestBit(const uint8_t* bits, uint32_t n) { return (bits[n >> 3] >> (n & 7)) & 1; }
inline void SetBit(uint8_t* bits, uint32_t n) { bits[n >> 3] = uint8_t(bits[n >> 3] | (1u << (n & 7))); }
inline void ClearBit(uint8_t* bits, uint32_t n) { bits[n >> 3] = uint8_t(bits[n >> 3] & ~(1u << (n & 7))); }
inline void SetBitRange(uint8_t* bits, uint32_t count)
{
    for (uint32_t n = 0; n < count; ++n) SetBit(bits, n);
}
inline uint32_t BitBytes(uint32_t bits) { return (bits + 7) / 8; }
}  // namespace

ElementContextBlock::ElementContextBlock(uint8_t count) : contexts(count == 0 ? 1 : count), contextCount(count == 0 ? 1 : count)
{
}

// ---------------------------------------------------------------- construction

CElement::CElement(const ElementDescView& desc, CMixerMemory* memory, uint32_t elementId, TElementSuite* suite)
    : memory_(memory), suite_(suite), id_(elementId), desc_(desc)
{
    mainSuite_ = suite_ && suite_->IsMain();
    if (!suite_->block) suite_->block = std::make_unique<ElementContextBlock>(memory_->GetContextCount());
    block_ = suite_->block.get();
    ++block_->referenceCount;

    const uint32_t area = desc_.Area();
    const uint32_t suiteMask = suite_->desc ? suite_->desc->planeMask : 0x00FFFFFFu;
    if (area != kAreaNone) {
        if (desc_.head.paramCount != 0) {
            values_ = reinterpret_cast<uint8_t**>(memory_->AllocatePointers(desc_.head.paramCount, kAreaPointers));
            if (!values_) {
                built_ = false;
                return;
            }
        }
        CElement* main = mainSuite_ ? nullptr : memory_->GetElement(id_);
        if (mainSuite_ || !main || !main->values_) {
            built_ = BuildValueArrays(area);
        } else if (suite_->desc->kind == 3) {
            for (uint32_t p = 0; p < desc_.head.paramCount; ++p) values_[p] = main->values_[p];
            valueBytes_ = main->valueBytes_;
        } else {
            // The copy keeps the main element's padding.
            const uint8_t* mainBase = memory_->GetAreaData(main->GetArea());
            uint32_t offset = uint32_t(main->values_[0] - mainBase) & 3;
            memory_->AlignArea(kAreaPointers, offset == 0 ? 4 : offset);
            built_ = BuildValueArrays(kAreaPointers);
        }
        if (!built_) return;
        if (mainSuite_ || suite_->desc->kind != 3)
            for (uint32_t p = 0; p < desc_.head.paramCount; ++p) FillInitial(p);
    }

    if (mainSuite_ || (desc_.Planes() & suiteMask) != 0) {
        keptPlanes_ = desc_.Planes() & kAllPlanes & suiteMask;
        if (!BuildPlanes()) {
            built_ = false;
            return;
        }
    }

    for (uint32_t p = 0; p < desc_.head.paramCount; ++p) {
        const ParamInfo* info = GetParamInfo(p);
        if (!info) continue;
        uint32_t index = info->eventIndex;
        if (index >= kPlaneCount) continue;
        auto& range = block_->eventRanges[index];
        range.lowest = std::min(range.lowest, id_);
        range.highest = std::max(range.highest, id_);
        if (index != 0) hasEventIndex_ = true;
    }

    MemLockGuard guard(block_->lock);
    block_->scaleTable = nullptr;
    block_->scaleCount = 0;
}

CElement::~CElement()
{
    if (block_) --block_->referenceCount;
}

bool CElement::BuildValueArrays(uint32_t area)
{
    const uint32_t channels = desc_.head.channelCount;
    for (uint32_t p = 0; p < desc_.head.paramCount; ++p) {
        const ParamInfo* info = GetParamInfo(p);
        const uint32_t width = info ? TypeWidth(info->valueType) : 1;
        uint32_t unit = width == 0 ? 1 : width;
        if (unit != 1 && unit != 2 && unit != 4) unit = 1;
        uint32_t count = width == 0 ? (channels == 0 ? 0 : (channels - 1) / 8 + 1) : channels;
        uint32_t used = 0;
        void* array = memory_->AllocateInArea(count, unit, area, &used);
        valueBytes_ += used;
        if (!array) return false;
        values_[p] = static_cast<uint8_t*>(array);
    }
    return true;
}

void CElement::FillInitial(uint32_t prm)
{
    const ParamInfo* info = GetParamInfo(prm);
    if (!info || info->initialFill == kFillNone || !values_) return;
    int32_t value = info->initialFill == kFillMinimum   ? info->minimum
                    : info->initialFill == kFillMaximum ? info->maximum
                                                        : info->defaultValue;
    if (info->valueType == kTypeBit) {
        bool set = info->initialFill == kFillMaximum || (info->initialFill == kFillDefault && info->defaultValue != 0);
        for (uint32_t c = 0; c < desc_.head.channelCount; ++c) set ? SetBit(values_[prm], c) : ClearBit(values_[prm], c);
        return;
    }
    // The home arrays are filled whatever the context points at.
    uint8_t* array = values_[prm];
    for (uint32_t c = 0; c < desc_.head.channelCount; ++c) {
        switch (TypeWidth(info->valueType)) {
        case 1: array[c] = uint8_t(value); break;
        case 2: StoreBE16(array + 2 * c, uint16_t(value)); break;
        case 4: StoreBE32(array + 4 * c, uint32_t(value)); break;
        default: break;
        }
    }
}

bool CElement::BuildPlanes()
{
    const uint32_t area = desc_.Area();
    const uint32_t planesArea = (area == kAreaCurrent || area == kAreaStatus) ? kAreaPlanesA : kAreaPlanesB;
    const uint32_t channels = desc_.head.channelCount;
    plane0Bytes_ = BitBytes(channels * desc_.head.groupBitCount);
    planeBytes_ = BitBytes(channels * desc_.head.paramCount);

    auto take = [&](uint32_t bytes, uint32_t unit) -> uint8_t* {
        return static_cast<uint8_t*>(memory_->AllocateInArea(unit == 4 ? 1 : bytes, unit, planesArea, nullptr));
    };
    changedPlanesCopy_ = take(4, 4);
    pendingPlanesCopy_ = take(4, 4);
    if (!changedPlanesCopy_ || !pendingPlanesCopy_) return false;
    for (uint32_t p = 0; p < kPlaneCount; ++p) {
        if (!(keptPlanes_ & (1u << p))) continue;
        planes_[p] = take(p == 0 ? plane0Bytes_ : planeBytes_, 1);
        if (!planes_[p]) return false;
    }
    if (area == kAreaCurrent) {
        safeBits_ = take(planeBytes_, 1);
        if (!safeBits_) return false;
    }
    if (channels > 1) {
        for (uint32_t p = 0; p < kPlaneCount; ++p) {
            if (!(keptPlanes_ & (1u << p))) continue;
            summaries_[p] = take(BitBytes(p == 0 ? desc_.head.groupBitCount : desc_.head.paramCount), 1);
            if (!summaries_[p]) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- helpers

const ParamInfo* CElement::GetParamInfo(uint32_t prm) const
{
    if (prm >= desc_.head.paramCount) return nullptr;
    const MemModelTable& model = memory_->Model();
    uint32_t row = desc_.Param(prm).infoRow;
    return row < model.paramInfoCount ? &model.paramInfoTable[row] : nullptr;
}

ElementContext& CElement::Context() const
{
    uint8_t index = memory_->SelectContext();
    return block_->contexts[index < block_->contexts.size() ? index : 0];
}

uint8_t* CElement::ParamArray(uint32_t prm) const
{
    if (!values_ || prm >= desc_.head.paramCount) return nullptr;
    if (desc_.Area() == kAreaCurrent) return ArrayIn(Context(), prm);
    return values_[prm];
}

uint8_t* CElement::ArrayIn(const ElementContext& ctx, uint32_t prm) const
{
    if (!values_ || prm >= desc_.head.paramCount) return nullptr;
    uint8_t* array = values_[prm];
    if (desc_.Area() == kAreaCurrent) {
        intptr_t shift = reinterpret_cast<intptr_t>(ctx.data) - reinterpret_cast<intptr_t>(block_->homeData);
        array = reinterpret_cast<uint8_t*>(reinterpret_cast<intptr_t>(array) + shift);
    }
    return array;
}

bool CElement::IsActiveForEvents() const
{
    return memory_->IsActive() && block_->notify;
}

void CElement::PostEvent(uint32_t eventId, uint32_t value, uint32_t prm, uint32_t ch, uint32_t mask)
{
    CStackedCallback* stack = memory_->GetCallbackStack(eventId);
    // With nothing registered a dispatch would only count its own nesting in and out.
    if (!stack || stack->IsEmpty()) return;
    MemEventRecord event;
    event.eventId = eventId;
    event.memory = memory_;
    event.element = this;
    event.value = value;
    event.elementId = id_;
    event.parameter = prm;
    event.channel = ch;
    stack->Dispatch(mask, event);
}

bool CElement::LimitsUnsigned(uint32_t prm) const
{
    const ParamInfo* info = GetParamInfo(prm);
    return info && info->valueType == kTypeU32;
}

int32_t CElement::Clamp(uint32_t prm, uint32_t ch, int32_t value)
{
    // GetMinMax then ClampTo, the parameter looked up once.
    const ParamInfo* info = GetParamInfo(prm);
    int32_t minimum = 0;
    const int32_t maximum = MinMaxOf(info, &minimum, prm, ch);
    return ClampOf(info, value, minimum, maximum);
}

int32_t CElement::ClampTo(uint32_t prm, int32_t value, int32_t minimum, int32_t maximum) const
{
    return ClampOf(GetParamInfo(prm), value, minimum, maximum);
}

int32_t CElement::ClampOf(const ParamInfo* info, int32_t value, int32_t minimum, int32_t maximum)
{
    if (info && info->valueType == kTypeU32) {
        if (uint32_t(value) > uint32_t(maximum)) return maximum;
        if (uint32_t(value) < uint32_t(minimum)) return minimum;
    } else {
        if (value > maximum) return maximum;
        if (value < minimum) return minimum;
    }
    return value;
}

bool CElement::OutOfRange(uint32_t prm, uint32_t ch, int32_t value, bool allowUnsigned)
{
    return OutOfRangeOf(GetParamInfo(prm), prm, ch, value, allowUnsigned);
}

bool CElement::OutOfRangeOf(const ParamInfo* info, uint32_t prm, uint32_t ch, int32_t value, bool allowUnsigned)
{
    int32_t minimum = 0;
    int32_t maximum = MinMaxOf(info, &minimum, prm, ch);
    if (allowUnsigned && info && info->valueType == kTypeU32)
        return uint32_t(value) < uint32_t(minimum) || uint32_t(value) > uint32_t(maximum);
    return value < minimum || value > maximum;
}

void CElement::Miss(uint32_t ch, uint32_t prm) const
{
    if (memory_) memory_->ReportStorageMiss(id_, ch, prm);
}

int32_t CElement::GetRawValue(uint32_t ch, uint32_t prm) const
{
    if (ch >= desc_.head.channelCount) {
        Miss(ch, prm);
        return 0;
    }
    const uint8_t* array = ParamArray(prm);
    const ParamInfo* info = GetParamInfo(prm);
    if (!array || !info) {
        Miss(ch, prm);
        return 0;
    }
    return RawAt(array, info->valueType, ch);
}

void CElement::StoreRaw(uint32_t ch, uint32_t prm, int32_t value)
{
    uint8_t* array = ParamArray(prm);
    const ParamInfo* info = GetParamInfo(prm);
    if (!array || !info) {
        Miss(ch, prm);
        return;
    }
    StoreAt(array, info->valueType, ch, value);
}

void CElement::StoreAt(uint8_t* array, uint8_t valueType, uint32_t ch, int32_t value)
{
    switch (TypeWidth(valueType)) {
    case 0: value != 0 ? SetBit(array, ch) : ClearBit(array, ch); break;
    case 1: array[ch] = uint8_t(value); break;
    case 2: StoreBE16(array + 2 * ch, uint16_t(value)); break;
    case 4: StoreBE32(array + 4 * ch, uint32_t(value)); break;
    default: break;
    }
}

bool CElement::SameRaw(uint8_t valueType, uint32_t stored, int32_t value)
{
    switch (TypeWidth(valueType)) {
    case 0: return stored == (value != 0 ? 1u : 0u);
    case 1: return (stored & 0xFF) == (uint32_t(value) & 0xFF);
    case 2: return (stored & 0xFFFF) == (uint32_t(value) & 0xFFFF);
    default: return stored == uint32_t(value);
    }
}

bool CElement::RawEquals(uint32_t ch, uint32_t prm, int32_t value) const
{
    const ParamInfo* info = GetParamInfo(prm);
    if (!info) return false;
    return SameRaw(info->valueType, uint32_t(GetRawValue(ch, prm)), value);
}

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

static uint32_t ArrayBytes(uint8_t valueType, uint32_t channels)
{
    uint32_t width = TypeWidth(valueType);
    if (width == 0) return channels == 0 ? 0 : (channels - 1) / 8 + 1;
    return width * channels;
}

// The caller's buffer is read or written in host order, 16- and 32-bit values
// in place, so it must be aligned for them as well as large enough for every
// channel.
static MemStatus CheckParamBuffer(const ParamInfo* info, bool haveValues, const void* buffer, uint32_t bytes,
                                  uint32_t channels)
{
    if (!info) return kMemOutOfRange;
    if (!haveValues) return kMemNotSupported;
    const uint32_t width = TypeWidth(info->valueType);
    if ((width == 2 || width == 4) && reinterpret_cast<uintptr_t>(buffer) % width != 0) return kMemNotSupported;
    if (bytes < ArrayBytes(info->valueType, channels)) return kMemBufferTooSmall;
    return kMemOk;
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

// ---------------------------------------------------------------- writing

bool CElement::CheckUserPermission(uint32_t kind, uint32_t ch, uint32_t prm, int32_t value)
{
    if (kind != 1 && kind != 2) return true;
    IParamPermission* permission = memory_->GetPermission();
    const ElementContext& ctx = Context();
    if (!permission || memory_->IsInitialising() || (ctx.bulkWrite && !ctx.callbackSuspend)) return true;
    CElement* modeElement = memory_->GetElement(memory_->Revision().permissionModeElement);
    int32_t mode = modeElement ? modeElement->GetRawValue(0, 0) : 0;
    if (mode < 1 || mode > 3) return true;
    if (permission->IsAllowed(uint32_t(mode), 2, id_, prm, ch, value)) return true;
    NotifyChange(2);
    return false;
}

MemStatus CElement::SetValueCoreOf(const ParamInfo* info, uint32_t ch, uint32_t prm, int32_t value, uint32_t planes,
                                   bool mark, uint32_t kind, bool clamp, const int32_t* limits)
{
    NestingGuard nesting(block_);
    // Indexes are checked even where callers vouch for them: a bad index must not write outside the arrays.
    if (ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) {
        Miss(ch, prm);
        return kMemOutOfRange;
    }
    // The parameter's row and the context are looked up once for the clamp,
    // the compare with the stored value and the procs.
    if (clamp) {
        int32_t minimum = 0, maximum = 0;
        if (limits) {
            minimum = limits[0];
            maximum = limits[1];
        } else {
            maximum = MinMaxOf(info, &minimum, prm, ch);
        }
        value = ClampOf(info, value, minimum, maximum);
    }
    const ElementContext& ctx = Context();
    const uint8_t* array = ArrayIn(ctx, prm);
    int32_t stored = 0;
    if (array && info)
        stored = RawAt(array, info->valueType, ch);
    else
        Miss(ch, prm);
    if (value == stored) return kMemUnchanged;

    ChangeRecord record{id_, ch, prm, value};
    const bool procs = ctx.procsEnabled != 0;
    const MemModelTable& model = memory_->Model();
    if (procs) {
        if (ExceptionProc proc = model.exceptionProcs.At(info->exceptionProc)) {
            MemStatus status = proc(GetElementTable(), record, planes) & 0xFFFF;
            if (status == kMemRefused) {
                NotifyChange(kind);
                return kMemRefused;
            }
            if (status == kMemSkipWrite) return kMemOk;
            if (status != kMemOk) return status;
        }
    }
    if (!CheckUserPermission(kind, ch, prm, value)) return kMemRefused;

    CElement* target = record.elementId < memory_->GetElementCount() ? GetElementTable()[record.elementId] : nullptr;
    if (!target) return kMemOutOfRange;
    MemStatus status = kMemOk;
    bool write = true;
    if (procs) {
        if (RelatedProc proc = model.relatedProcs.At(target->GetRelatedProcIndex())) {
            write = proc(GetElementTable(), record, planes & uint32_t(block_->relatedPlaneMask));
            if (!write) status = kMemUnchanged;
        }
    }
    if (write) {
        status = target->WriteRawValue(record.channel, record.parameter, record.value, planes);
        if (status == kMemOk && mark) target->MarkChangedCore(record.channel, record.parameter, planes, true, true);
    }
    if (IsActiveForEvents() && block_->accumulatedPlanes != 0) {
        CStackedCallback* stack = memory_->GetCallbackStack(kEventChangeMarked);
        // With nothing registered a dispatch would only count its own nesting in and out.
        if (stack && !stack->IsEmpty()) {
            MemEventRecord event;
            event.eventId = kEventChangeMarked;
            event.memory = memory_;
            event.element = this;
            event.value = block_->accumulatedPlanes;
            event.elementId = record.elementId;
            event.parameter = record.parameter;
            event.channel = record.channel;
            stack->Dispatch(block_->accumulatedPlanes, event);
        }
    }
    return status;
}

MemStatus CElement::SetValue(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes, uint32_t kind)
{
    MemLockGuard guard(Lock());
    return SetValueCore(ch, prm, value, planes, false, kind, true);
}

MemStatus CElement::SetValueAndMark(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes, uint32_t kind)
{
    MemLockGuard guard(Lock());
    return SetValueCore(ch, prm, value, planes, true, kind, true);
}

MemStatus CElement::SetValueAndMarkWithin(uint32_t ch, uint32_t prm, int32_t value, int32_t minimum, int32_t maximum,
                                          uint32_t planes, uint32_t kind)
{
    MemLockGuard guard(Lock());
    const int32_t limits[2] = {minimum, maximum};
    return SetValueCore(ch, prm, value, planes, true, kind, true, limits);
}

MemStatus CElement::SetValueAndMarkInLimits(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes, uint32_t kind,
                                            bool* outside)
{
    const ParamInfo* info = GetParamInfo(prm);
    int32_t minimum = 0;
    const int32_t maximum = MinMaxOf(info, &minimum, prm, ch);
    *outside = maximum < minimum ? uint32_t(value) < uint32_t(minimum) || uint32_t(value) > uint32_t(maximum)
                                 : value < minimum || value > maximum;
    if (*outside) return kMemOutOfRange;
    MemLockGuard guard(Lock());
    // Most writes of a conversion bring the value already stored: such a
    // write is answered here, as the full write would answer it (no proc
    // runs, nothing is marked), without entering the write itself.
    if (info && ch < desc_.head.channelCount && prm < desc_.head.paramCount) {
        const uint8_t* array = ArrayIn(Context(), prm);
        if (array && ClampOf(info, value, minimum, maximum) == RawAt(array, info->valueType, ch))
            return kMemUnchanged;
    }
    const int32_t limits[2] = {minimum, maximum};
    return SetValueCoreOf(info, ch, prm, value, planes, true, kind, true, limits);
}

MemStatus CElement::SetValueAndMarkAlways(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes)
{
    MemLockGuard guard(Lock());
    MemStatus status = SetValueCore(ch, prm, value, planes, true, 0, true);
    if (status == kMemUnchanged) MarkChangedCore(ch, prm, planes, true, true);
    return status;
}

bool CElement::IsGridProc(uint32_t prm) const
{
    const ParamInfo* info = GetParamInfo(prm);
    if (!info || info->exceptionProc == 0) return false;
    for (uint8_t grid : memory_->Revision().gridExceptionProcs)
        if (info->exceptionProc == grid) return true;
    return false;
}

int32_t CElement::AddStep(uint32_t prm, int32_t current, int32_t step) const
{
    // A step past the end of the 32-bit range stops there instead of wrapping
    // round to the other end, so the clamp that follows sees the direction.
    if (LimitsUnsigned(prm)) {
        const int64_t v = int64_t(uint32_t(current)) + step;
        return int32_t(uint32_t(std::clamp<int64_t>(v, 0, int64_t(UINT32_MAX))));
    }
    return int32_t(std::clamp<int64_t>(int64_t(current) + step, INT32_MIN, INT32_MAX));
}

MemStatus CElement::IncrementValue(uint32_t ch, uint32_t prm, int32_t step, uint32_t planes)
{
    MemLockGuard guard(Lock());
    if (step == 0) return kMemUnchanged;
    if (ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) return kMemOutOfRange;
    if (!IsGridProc(prm)) {
        int32_t current = GetValueNoLock(ch, prm, false, true);
        return SetValueCore(ch, prm, AddStep(prm, current, step), planes, true, 0, true);
    }
    // The grid constraint snaps each one-unit move to the next grid point in that direction.
    MemStatus status = kMemUnchanged;
    const int32_t unit = step > 0 ? 1 : -1;
    for (int64_t n = step > 0 ? step : -int64_t(step); n > 0; --n) {
        int32_t current = GetValueNoLock(ch, prm, false, true);
        status = SetValueCore(ch, prm, AddStep(prm, current, unit), planes, true, 0, true);
        if (status != kMemOk) break;
    }
    return status;
}

MemStatus CElement::WriteRawValue(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes)
{
    if (!values_ || ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) {
        Miss(ch, prm);
        return values_ ? kMemOutOfRange : kMemNotSupported;
    }
    StoreRaw(ch, prm, value);
    if (!memory_->IsInitialising()) {
        MarkEdited(ch, prm);
        MarkPending(ch, prm);
    }
    if (IsActiveForEvents() && !Context().bulkWrite && planes != 0) PostEvent(kEventRawWrite, uint32_t(value), prm, ch, planes);
    return kMemOk;
}

MemStatus CElement::WriteRawValueIfChanged(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes)
{
    if (!values_ || ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) {
        Miss(ch, prm);
        return values_ ? kMemOutOfRange : kMemNotSupported;
    }
    // RawEquals and StoreRaw in one: the parameter's row and array are found
    // once for the comparison and the write (a missing array is reported by
    // each, as there).
    const ParamInfo* info = GetParamInfo(prm);
    uint8_t* array = ParamArray(prm);
    if (info) {
        uint32_t stored = 0;
        if (array) stored = uint32_t(RawAt(array, info->valueType, ch));
        else Miss(ch, prm);
        if (SameRaw(info->valueType, stored, value)) return kMemUnchanged;
    }
    if (!array || !info) Miss(ch, prm);
    else StoreAt(array, info->valueType, ch, value);
    if (!memory_->IsInitialising()) {
        if (!(planes & kPlaneFlagKeepEdited)) MarkEdited(ch, prm);
        MarkPending(ch, prm);
    }
    const uint32_t mask = planes & ~kPlaneFlagKeepEdited;
    if (IsActiveForEvents() && !Context().bulkWrite && mask != 0) PostEvent(kEventRawWrite, uint32_t(value), prm, ch, mask);
    return kMemOk;
}

MemStatus CElement::SetElementValue(uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value, uint32_t planes)
{
    CElement* e = elementId < memory_->GetElementCount() ? GetElementTable()[elementId] : nullptr;
    if (!e || ch >= e->GetChannelCount() || prm >= e->GetParamCount()) {
        memory_->ReportStorageMiss(elementId, ch, prm);
        return kMemOutOfRange;
    }
    MemStatus status = e->WriteRawValueIfChanged(ch, prm, value, planes);
    if (status == kMemOk) e->MarkChangedCore(ch, prm, planes, true, true);
    return status;
}

MemStatus CElement::SetOtherElementValue(uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value,
                                         uint32_t planes)
{
    MemLockGuard guard(Lock());
    return SetElementValue(elementId, ch, prm, value, planes);
}

uint32_t CElement::WriteChannelList(uint32_t prm, const uint32_t* first, const uint32_t* end, uint32_t planes)
{
    uint32_t written = 0;
    bool fader = false;
    for (uint32_t f : memory_->Revision().faderElements) fader = fader || f == id_;
    for (const uint32_t* pair = first; end - pair >= 2; pair += 2) {
        const int32_t value = int32_t(pair[0]);
        const uint32_t ch = pair[1];
        if (ch >= desc_.head.channelCount) return kMemOutOfRange;
        MemStatus status = WriteRawValueIfChanged(ch, prm, value, planes);
        if (status == kMemOk) {
            MarkChangedCore(ch, prm, planes, true, true);
            ++written;
        } else if (status == kMemUnchanged && fader) {
            MarkChangedCore(ch, prm, 1, true, true);
        }
    }
    return written;
}

MemStatus CElement::SetParamValuesRaw(uint32_t prm, uint32_t bytes, const void* buffer, uint32_t planes)
{
    MemLockGuard guard(Lock());
    const MemStatus status =
        CheckParamBuffer(GetParamInfo(prm), values_ != nullptr, buffer, bytes, desc_.head.channelCount);
    if (status != kMemOk) return status;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    for (uint32_t c = 0; c < desc_.head.channelCount; ++c) SetElementValue(id_, c, prm, ReadHostValue(in, prm, c), planes);
    if (IsActiveForEvents() && planes != 0) PostEvent(kEventChangeMarked, planes, prm, 0, planes);
    return kMemOk;
}

MemStatus CElement::SetParamValues(uint32_t prm, uint32_t bytes, const void* buffer, uint32_t planes)
{
    MemLockGuard guard(Lock());
    const MemStatus status =
        CheckParamBuffer(GetParamInfo(prm), values_ != nullptr, buffer, bytes, desc_.head.channelCount);
    if (status != kMemOk) return status;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    const bool wasActive = memory_->IsActive();
    memory_->SetActive(false);
    for (uint32_t c = 0; c < desc_.head.channelCount; ++c)
        SetValueCore(c, prm, ReadHostValue(in, prm, c), planes, true, 0, true);
    memory_->SetActive(wasActive);
    if (IsActiveForEvents() && planes != 0) PostEvent(kEventChangeMarked, planes, prm, 0, planes);
    return kMemOk;
}

MemStatus CElement::SetChannelValues(uint32_t ch, uint32_t first, uint32_t last, const uint8_t* buffer,
                                     uint32_t planes, uint32_t kind)
{
    MemLockGuard guard(Lock());
    if (ch >= desc_.head.channelCount || first >= desc_.head.paramCount || last >= desc_.head.paramCount ||
        last < first)
        return kMemOutOfRange;
    if (!values_) return kMemNotSupported;
    for (uint32_t p = first; p <= last; ++p)
        if (!CheckUserPermission(kind, ch, p, int32_t(0xDEADBEEF))) return kMemRefused;
    const MemModelTable& model = memory_->Model();
    if (Context().procsEnabled) {
        for (uint32_t p = first; p <= last; ++p) {
            ExceptionProc proc = model.exceptionProcs.At(GetParamInfo(p)->exceptionProc);
            if (!proc) continue;
            ChangeRecord record{id_, ch, p, 0};
            if (MemStatus status = proc(GetElementTable(), record, planes) & 0xFFFF; status != kMemOk) return status;
        }
    }
    const uint8_t* in = buffer;
    for (uint32_t p = first; p <= last; ++p) {
        const uint32_t width = GetValueSize(p);
        uint8_t* array = ParamArray(p);
        bool differs;
        if (width == 0) {
            differs = (*in != 0) != TestBit(array, ch);
            if (differs) (*in != 0) ? SetBit(array, ch) : ClearBit(array, ch);
            in += 1;
        } else {
            differs = std::memcmp(array + ch * width, in, width) != 0;
            if (differs) std::memcpy(array + ch * width, in, width);
            in += width;
        }
        if (!differs) continue;
        MarkChangedCore(ch, p, planes, true, true);
        CallRelatedProc(id_, ch, p, GetRawValue(ch, p), planes);
        if (IsActiveForEvents() && !Context().bulkWrite) {
            PostEvent(kEventRawWrite, uint32_t(GetRawValue(ch, p)), p, ch, planes);
            if (uint32_t marked = planes & keptPlanes_) PostEvent(kEventChangeMarked, marked, p, ch, marked);
        }
        MarkEdited(ch, p);
        MarkPending(ch, p);
    }
    return kMemOk;
}

int32_t CElement::CallRelatedProc(uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value, uint32_t planes)
{
    MemLockGuard guard(Lock());
    RelatedProc proc = memory_->Model().relatedProcs.At(desc_.head.relatedProc);
    if (!proc) return value;
    ChangeRecord record{elementId, ch, prm, value};
    proc(GetElementTable(), record, planes);
    return record.value;
}

MemStatus CElement::CopyParamArray(CElement* a, uint32_t prmA, CElement* b, uint32_t prmB)
{
    if (!a || !b || a->GetChannelCount() == 0 || a->GetChannelCount() != b->GetChannelCount()) return kMemNotSupported;
    const ParamInfo* ia = a->GetParamInfo(prmA);
    const ParamInfo* ib = b->GetParamInfo(prmB);
    if (!ia || !ib || ia->valueType != ib->valueType || !a->values_ || !b->values_) return kMemNotSupported;
    std::memmove(b->ParamArray(prmB), a->ParamArray(prmA), ArrayBytes(ia->valueType, a->GetChannelCount()));
    return kMemOk;
}

void CElement::MarkEdited(uint32_t ch, uint32_t prm)
{
    if (Context().editMarkSuppressed) return;
    const MemRevisionSettings& rev = memory_->Revision();
    uint32_t statusChannel;
    switch (desc_.Area()) {
    case kAreaAux1: statusChannel = rev.editChannelAux1; break;
    case kAreaAux2: statusChannel = rev.editChannelAux2; break;
    case kAreaAux3:
        if (rev.isAux3EditIgnored && rev.isAux3EditIgnored(id_, ch, prm)) return;
        statusChannel = rev.editChannelAux3;
        break;
    case kAreaCurrent:
        if (!IsHomeContext() || (rev.isEditExempt && rev.isEditExempt(id_, prm))) return;
        statusChannel = rev.editChannelCurrent;
        break;
    default: return;
    }
    CElement* status = rev.statusElement < memory_->GetElementCount() ? GetElementTable()[rev.statusElement] : nullptr;
    if (!status || status == this || statusChannel >= status->GetChannelCount()) return;
    if (status->WriteRawValueIfChanged(statusChannel, rev.statusEditedParam, 1, rev.allPlanes) == kMemOk)
        status->MarkChangedCore(statusChannel, rev.statusEditedParam, rev.allPlanes, true, true);
}

// ---------------------------------------------------------------- change planes

uint32_t CElement::PlaneBitCount(uint32_t plane) const
{
    return desc_.head.channelCount * (plane == 0 ? desc_.head.groupBitCount : desc_.head.paramCount);
}

uint32_t CElement::PlaneBit(uint32_t plane, uint32_t ch, uint32_t prm) const
{
    if (plane == 0) return ch * desc_.head.groupBitCount + desc_.Param(prm).groupBit;
    return ch * desc_.head.paramCount + prm;
}

uint32_t CElement::SummaryBit(uint32_t plane, uint32_t prm) const
{
    return plane == 0 ? desc_.Param(prm).groupBit : prm;
}

void CElement::SetChangedWord(uint32_t word)
{
    changedPlanes_ = word;
    if (changedPlanesCopy_) std::memcpy(changedPlanesCopy_, &word, 4);
}

void CElement::SetPendingWord(uint32_t word)
{
    pendingPlanes_ = word;
    if (pendingPlanesCopy_) std::memcpy(pendingPlanesCopy_, &word, 4);
}

uint32_t CElement::FirstKeptPlane(uint32_t planes) const
{
    const uint32_t both = planes & keptPlanes_;
    for (uint32_t p = 0; p < kPlaneCount; ++p)
        if (both & (1u << p)) return p;
    return kPlaneCount;
}

MemStatus CElement::MarkChangedCore(uint32_t ch, uint32_t prm, uint32_t planes, bool notify, bool post)
{
    if (keptPlanes_ == 0) return kMemOk;
    // The context is selected once for the home check and the bulk-write flag below.
    const ElementContext& ctx = Context();
    if (ctx.data != block_->homeData) return kMemOk;
    if (ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) return kMemOutOfRange;
    uint32_t word = GetChangedPlanesWord();
    // Every write marks its value: only the planes asked for and kept are visited.
    // The bit of the value is the same in every plane but the group plane
    // (plane 0), so both are worked out once, before the bytes are written.
    const uint32_t groupBit = desc_.Param(prm).groupBit;
    const bool grouped = groupBit < desc_.head.groupBitCount;
    const uint32_t groupPlaneBit = ch * desc_.head.groupBitCount + groupBit;
    const uint32_t valueBit = ch * desc_.head.paramCount + prm;
    uint32_t marks = planes & keptPlanes_ & ((1u << kPlaneCount) - 1);
    if (marks & 1u) {
        marks &= ~1u;
        if (grouped) {
            SetBit(planes_[0], groupPlaneBit);
            word |= 1u;
            if (uint8_t* summary = summaries_[0]) SetBit(summary, groupBit);
        }
    }
    // The other planes share the byte and bit of the value and of its summary.
    word |= marks;
    const uint32_t valueByte = valueBit >> 3;
    const uint8_t valueMask = uint8_t(1u << (valueBit & 7));
    const uint32_t summaryByte = prm >> 3;
    const uint8_t summaryMask = uint8_t(1u << (prm & 7));
    for (; marks != 0; marks &= marks - 1) {
        const uint32_t p = uint32_t(std::countr_zero(marks));
        planes_[p][valueByte] |= valueMask;
        if (uint8_t* summary = summaries_[p]) summary[summaryByte] |= summaryMask;
    }
    SetChangedWord(word);
    if (notify && post && IsActiveForEvents() && !ctx.bulkWrite) {
        if (uint32_t marked = planes & keptPlanes_)
            PostEvent(memory_->Revision().valueChangedEvent, marked, prm, ch, marked);
    }
    return kMemOk;
}

MemStatus CElement::MarkChanged(uint32_t ch, uint32_t prm, uint32_t planes, bool post)
{
    MemLockGuard guard(Lock());
    if (keptPlanes_ != 0 && (planes == 0 || ch >= desc_.head.channelCount || prm >= desc_.head.paramCount))
        return kMemOutOfRange;
    if ((planes & keptPlanes_) == 0) return kMemOk;
    MarkChangedCore(ch, prm, planes, true, post);
    if (post && IsActiveForEvents()) PostEvent(kEventChangeMarked, planes & keptPlanes_, prm, ch, planes & keptPlanes_);
    return kMemOk;
}

bool CElement::IsChanged(uint32_t ch, uint32_t prm, uint32_t planes)
{
    MemLockGuard guard(Lock());
    return TestAndClearChanged(ch, prm, planes, false);
}

bool CElement::TestAndClearChanged(uint32_t ch, uint32_t prm, uint32_t planes, bool clear)
{
    MemLockGuard guard(Lock());
    if (ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) return false;
    const uint32_t p = FirstKeptPlane(planes);
    if (p == kPlaneCount) return false;
    if (p == 0 && desc_.Param(prm).groupBit >= desc_.head.groupBitCount) return false;
    const bool set = TestBit(planes_[p], PlaneBit(p, ch, prm));
    if (set && clear) ClearPlaneBit(p, ch, prm);
    return set;
}

void CElement::ClearPlaneBit(uint32_t plane, uint32_t ch, uint32_t prm)
{
    uint8_t* bits = planes_[plane];
    ClearBit(bits, PlaneBit(plane, ch, prm));
    const uint32_t bytes = plane == 0 ? plane0Bytes_ : planeBytes_;
    bool empty = true;
    for (uint32_t i = 0; i < bytes && empty; ++i) empty = bits[i] == 0;
    uint8_t* summary = summaries_[plane];
    if (empty) {
        SetChangedWord(GetChangedPlanesWord() & ~(1u << plane));
        if (summary)
            std::memset(summary, 0, BitBytes(plane == 0 ? desc_.head.groupBitCount : desc_.head.paramCount));
        return;
    }
    if (!summary) return;
    for (uint32_t c = 0; c < desc_.head.channelCount; ++c)
        if (TestBit(bits, PlaneBit(plane, c, prm))) return;
    ClearBit(summary, SummaryBit(plane, prm));
}

MemStatus CElement::ClearChanged(uint32_t ch, uint32_t prm, uint32_t planes)
{
    MemLockGuard guard(Lock());
    if (keptPlanes_ == 0) return kMemOk;
    if (planes == 0 || ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) return kMemOutOfRange;
    for (uint32_t p = 0; p < kPlaneCount; ++p) {
        if (!(planes & keptPlanes_ & (1u << p))) continue;
        if (p == 0 && desc_.Param(prm).groupBit >= desc_.head.groupBitCount) continue;
        ClearPlaneBit(p, ch, prm);
    }
    return kMemOk;
}

MemStatus CElement::ClearAllChanged(uint32_t planes)
{
    MemLockGuard guard(Lock());
    if (planes == 0) return kMemOutOfRange;
    uint32_t word = GetChangedPlanesWord();
    for (uint32_t p = 0; p < kPlaneCount; ++p) {
        if (!(planes & keptPlanes_ & (1u << p))) continue;
        std::memset(planes_[p], 0, p == 0 ? plane0Bytes_ : planeBytes_);
        word &= ~(1u << p);
        if (summaries_[p])
            std::memset(summaries_[p], 0, BitBytes(p == 0 ? desc_.head.groupBitCount : desc_.head.paramCount));
    }
    SetChangedWord(word);
    return kMemOk;
}

void CElement::MarkAllChanged(uint32_t planes)
{
    MemLockGuard guard(Lock());
    uint32_t word = GetChangedPlanesWord();
    for (uint32_t p = 0; p < kPlaneCount; ++p) {
        if (!(planes & keptPlanes_ & (1u << p))) continue;
        SetBitRange(planes_[p], PlaneBitCount(p));
        word |= 1u << p;
        if (summaries_[p]) SetBitRange(summaries_[p], p == 0 ? desc_.head.groupBitCount : desc_.head.paramCount);
    }
    SetChangedWord(word);
}

MemStatus CElement::MarkAllIfKept(uint32_t planes)
{
    if (keptPlanes_ == 0) return kMemOk;
    if (planes == 0) return kMemOutOfRange;
    if (planes & keptPlanes_) MarkAllChanged(planes);
    return kMemOk;
}

bool CElement::IsAnyChanged(uint32_t planes)
{
    MemLockGuard guard(Lock());
    return IsAnyChangedNoLock(planes);
}

bool CElement::IsAnyChangedNoLock(uint32_t planes) const
{
    return (GetChangedPlanesWord() & planes) != 0;
}

bool CElement::IsParamChanged(uint32_t prm, uint32_t planes)
{
    MemLockGuard guard(Lock());
    if (prm >= desc_.head.paramCount) return false;
    if (desc_.head.channelCount == 1) return IsChanged(0, prm, planes);
    const uint32_t p = FirstKeptPlane(planes);
    if (p == kPlaneCount || !summaries_[p]) return false;
    if (p == 0 && desc_.Param(prm).groupBit >= desc_.head.groupBitCount) return false;
    return TestBit(summaries_[p], SummaryBit(p, prm));
}

void CElement::MergeChanges(CElement* other, uint32_t planes, bool clearSource, bool copy)
{
    if (!other || other == this) return;
    uint32_t otherWord = other->GetChangedPlanesWord();
    for (uint32_t p = 0; p < kPlaneCount; ++p) {
        const uint32_t bit = 1u << p;
        if (!(planes & keptPlanes_ & other->keptPlanes_ & bit)) continue;
        const uint32_t bytes = p == 0 ? plane0Bytes_ : planeBytes_;
        if (bytes != (p == 0 ? other->plane0Bytes_ : other->planeBytes_)) continue;
        const uint32_t summaryBytes = BitBytes(p == 0 ? desc_.head.groupBitCount : desc_.head.paramCount);
        if (copy) {
            std::memcpy(other->planes_[p], planes_[p], bytes);
            otherWord = GetChangedPlanesWord();
            if (summaries_[p] && other->summaries_[p]) std::memcpy(other->summaries_[p], summaries_[p], summaryBytes);
        } else {
            for (uint32_t i = 0; i < bytes; ++i) other->planes_[p][i] |= planes_[p][i];
            otherWord |= bit;
            if (summaries_[p] && other->summaries_[p])
                for (uint32_t i = 0; i < summaryBytes; ++i) other->summaries_[p][i] |= summaries_[p][i];
        }
        if (clearSource) {
            std::memset(planes_[p], 0, bytes);
            SetChangedWord(GetChangedPlanesWord() & ~bit);
            if (summaries_[p]) std::memset(summaries_[p], 0, summaryBytes);
        }
    }
    other->SetChangedWord(otherWord);
}

void CElement::CopyValueBlock(CElement* other) const
{
    if (!other || !values_ || !other->values_ || desc_.head.paramCount == 0) return;
    if (values_[0] == other->values_[0]) return;
    std::memcpy(other->values_[0], values_[0], std::min(valueBytes_, other->valueBytes_));
}

MemStatus CElement::MarkPending(uint32_t, uint32_t)
{
    SetPendingWord(keptPlanes_);
    return kMemOk;
}

MemStatus CElement::AddPending(uint32_t, uint32_t, uint32_t planes)
{
    SetPendingWord(GetPendingPlanesWord() | planes);
    return kMemOk;
}

bool CElement::TestPending(uint32_t planes, bool clear)
{
    const uint32_t word = GetPendingPlanesWord();
    const bool any = (word & planes) != 0;
    if (any && clear) SetPendingWord(word & ~planes);
    return any;
}

// ---------------------------------------------------------------- contexts

void CElement::SetContextData(uint8_t* data, bool every)
{
    if (every)
        for (ElementContext& c : block_->contexts) c.data = data;
    else
        Context().data = data;
}

uint8_t* CElement::GetContextData() const
{
    return Context().data;
}

bool CElement::IsHomeContext() const
{
    return Context().data == block_->homeData;
}

void CElement::SetHomeData(uint8_t* data)
{
    block_->homeData = data;
}

MemStatus CElement::RedirectToRecord(uint8_t* record)
{
    if (!record) return kMemNotSupported;
    const MemRevisionSettings& rev = memory_->Revision();
    CElement* last = memory_->GetElement(rev.headerElements[3]);
    if (!last || last->GetChannelCount() == 0) return kMemNotSupported;
    uint32_t header = 0;
    for (uint32_t id : rev.headerElements) {
        CElement* e = memory_->GetElement(id);
        if (!e) return kMemNotSupported;
        header += e->GetValueBytes() / last->GetChannelCount();
    }
    Context().data = record + header;
    return kMemOk;
}

MemStatus CElement::RedirectToSceneEntry(uint32_t entry)
{
    IMemLibrary* scenes = memory_->GetLibrary(memory_->Revision().sceneLibrary);
    if (!scenes) return kMemNotSupported;
    uint8_t* record = nullptr;
    if (MemStatus status = scenes->GetEntryRecordPointer(entry, &record); status != kMemOk) return status;
    return RedirectToRecord(record);
}

void CElement::SetInRecordFlag(bool on) { Context().inRecord = on; }
bool CElement::GetInRecordFlag() const { return Context().inRecord != 0; }
void CElement::SetBulkWriteFlag(bool on) { Context().bulkWrite = on; }
bool CElement::GetBulkWriteFlag() const { return Context().bulkWrite != 0; }
void CElement::SetCallbackSuspendFlag(bool on) { Context().callbackSuspend = on; }
bool CElement::GetCallbackSuspendFlag() const { return Context().callbackSuspend != 0; }
bool CElement::GetEditMarkSuppressed() const { return Context().editMarkSuppressed != 0; }
bool CElement::GetProcsEnabled() const { return Context().procsEnabled != 0; }

void CElement::SetEditMarkSuppressed(bool on, bool every)
{
    if (every)
        for (ElementContext& c : block_->contexts) c.editMarkSuppressed = on;
    else
        Context().editMarkSuppressed = on;
}

void CElement::SetProcsEnabled(bool on, bool every)
{
    MemLockGuard guard(Lock());
    if (every)
        for (ElementContext& c : block_->contexts) c.procsEnabled = on;
    else
        Context().procsEnabled = on;
    if (IsActiveForEvents() && !Context().bulkWrite)
        PostEvent(kEventProcsEnabled, on ? 1 : 0, 0, 0, memory_->Revision().allPlanes);
}

void CElement::SetNotifyEnabled(bool on) { block_->notify = on; }
void CElement::SetMemoryActive(bool on) { memory_->SetActive(on); }
bool CElement::IsNotifyOn() const { return IsActiveForEvents(); }
bool CElement::IsInitialising() const { return memory_->IsInitialising(); }

void CElement::EnterDispatch()
{
    if (!mainSuite_) return;
    uint8_t index = block_->lock ? block_->lock->GetContextIndex() : 0;
    ElementContext& ctx = block_->contexts[index < block_->contexts.size() ? index : 0];
    if (ctx.dispatchNesting != -1) ++ctx.dispatchNesting;
}

int32_t CElement::LeaveDispatch()
{
    if (!mainSuite_) return 0;
    uint8_t index = block_->lock ? block_->lock->GetContextIndex() : 0;
    ElementContext& ctx = block_->contexts[index < block_->contexts.size() ? index : 0];
    if (ctx.dispatchNesting == -1) return -1;
    if (ctx.dispatchNesting == 0) return 0;  // unbalanced leave: reported nowhere, nothing changes
    return --ctx.dispatchNesting;
}

void CElement::NotifyChange(uint32_t kind)
{
    if (IsActiveForEvents()) PostEvent(memory_->Revision().changeNoticeEvent, kind, 0, 0, memory_->Revision().allPlanes);
}

void CElement::SetScaleTable(const int16_t* table, uint32_t count)
{
    MemLockGuard guard(Lock());
    block_->scaleTable = table;
    block_->scaleCount = count;
}

const int16_t* CElement::GetScaleTable(uint32_t* count) const
{
    if (count) *count = block_->scaleCount;
    return block_->scaleTable;
}

CElement* const* CElement::GetElementTable() const
{
    return suite_->elements;
}

IMemLibrary* const* CElement::GetLibraryTable() const
{
    return memory_->GetLibraries();
}

IMemCollection* const* CElement::GetCollectionTable() const
{
    return memory_->GetCollections();
}

// ---------------------------------------------------------------- safe bits

bool CElement::IsSafe(uint32_t ch, uint32_t prm) const
{
    if (ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) Miss(ch, prm);
    if (!safeBits_ || ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) return false;
    return TestBit(safeBits_, ch * desc_.head.paramCount + prm);
}

void CElement::SetSafe(uint32_t ch, uint32_t prm, bool on)
{
    if (ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) Miss(ch, prm);
    if (!safeBits_ || ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) return;
    const uint32_t bit = ch * desc_.head.paramCount + prm;
    on ? SetBit(safeBits_, bit) : ClearBit(safeBits_, bit);
}

MemStatus CElement::SetChannelSafe(uint32_t ch, bool on)
{
    if (!safeBits_) return kMemNotSupported;
    if (ch >= desc_.head.channelCount) return kMemOutOfRange;
    for (uint32_t p = 0; p < desc_.head.paramCount; ++p) SetSafe(ch, p, on);
    return kMemOk;
}

void CElement::SetAllSafe(bool on)
{
    if (!safeBits_) return;
    std::memset(safeBits_, 0, planeBytes_);
    if (on) SetBitRange(safeBits_, desc_.head.channelCount * desc_.head.paramCount);
}

}  // namespace vega

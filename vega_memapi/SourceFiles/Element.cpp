#include "Element.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "ElementDetail.h"
#include "MixerMemory.h"

namespace vega {

using namespace element_detail;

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

// Writing an element's values: permission, limits, procs, marks and the
// whole parameter and channel arrays.
#include "Element.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "ElementDetail.h"
#include "MixerMemory.h"

namespace vega {

using namespace element_detail;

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

}  // namespace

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

}  // namespace vega

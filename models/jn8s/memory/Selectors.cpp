#include "Selectors.h"

#include <cstring>

#include "Jn8sSupport.h"

namespace jn8s {

namespace {

void ReadBits(CElement* const* el, uint32_t element, uint32_t prm, InlineArray<uint8_t>& out, uint32_t* count)
{
    CElement* e = el[element];
    *count = e->GetChannelCount();
    out.Resize(*count);
    for (uint32_t c = 0; c < *count; ++c) out[c] = e->GetRawValue(c, prm) != 0;
}

}  // namespace

TLinearChSelector::TLinearChSelector(CElement* const* el, uint32_t source, uint32_t prm, uint32_t offset)
    : offset_(offset)
{
    ReadBits(el, source, prm, bits_, &count_);
}

bool TLinearChSelector::IsSelected(uint32_t c) const { return c + offset_ < count_ && bits_[c + offset_]; }

TSafeChSelectorStrip::TSafeChSelectorStrip(CElement* const* el, uint32_t strip, uint32_t stripPrm, uint32_t source,
                                           uint32_t prm, uint32_t offset)
    : TLinearChSelector(el, source, prm, offset)
{
    ReadBits(el, strip, stripPrm, strip_, &stripCount_);
}

bool TSafeChSelectorStrip::IsSelected(uint32_t c) const
{
    return (c + offset_ < stripCount_ && strip_[c + offset_]) || TLinearChSelector::IsSelected(c);
}

TSendPrmSelector::TSendPrmSelector(uint32_t count, const ParamList* lists, CElement* const* el, uint32_t element,
                                   uint32_t onPrm, uint32_t maskPrm, uint32_t maskBit)
    : TPrmSelector(lists, count)
{
    flags_.Resize(count);
    CElement* e = el[element];
    for (uint32_t i = 0; i < count; ++i)
        flags_[i] = i < e->GetChannelCount() && e->GetRawValue(i, onPrm) != 0 &&
                    (uint32_t(e->GetRawValue(i, maskPrm)) & maskBit) != 0;
}

template <typename T>
TBitPrmSelector<T>::TBitPrmSelector(uint32_t count, const ParamList* lists, CElement* const* el, uint32_t element,
                                    uint32_t maskPrm, T always)
    : TPrmSelector(lists, count), always_(always)
{
    CElement* e = el[element];
    channels_ = e->GetChannelCount();
    masks_.Resize(channels_);
    for (uint32_t c = 0; c < channels_; ++c) masks_[c] = T(e->GetRawValue(c, maskPrm));
}

template <typename T>
bool TBitPrmSelector<T>::IsSelected(uint32_t c, uint32_t i) const
{
    if (c >= channels_) return false;
    return (masks_[c] & always_) != 0 || (i < 8 * sizeof(T) && ((masks_[c] >> i) & 1u));
}

template class TBitPrmSelector<uint32_t>;
template class TBitPrmSelector<uint16_t>;

TSafePrmSelectorStrip::TSafePrmSelectorStrip(uint32_t count, const ParamList* lists, CElement* const* el,
                                             uint32_t strip, uint32_t stripPrm, uint32_t element, uint32_t maskPrm,
                                             uint32_t always)
    : TBitPrmSelector<uint32_t>(count, lists, el, element, maskPrm, always)
{
    ReadBits(el, strip, stripPrm, strip_, &stripCount_);
}

bool TSafePrmSelectorStrip::IsSelected(uint32_t c, uint32_t i) const
{
    return (c < stripCount_ && strip_[c]) || TBitPrmSelector<uint32_t>::IsSelected(c, i);
}

namespace {

bool Range(CElement* e, int16_t first, int16_t last, uint32_t* a, uint32_t* b)
{
    *a = first < 0 ? 0 : uint32_t(first);
    *b = last < 0 ? e->GetParamCount() - 1 : uint32_t(last);
    if (*b >= e->GetParamCount()) *b = e->GetParamCount() - 1;
    return *a <= *b;
}

}  // namespace

void CFlagPlaneApplier::ApplyToChannel(ParamList list, uint32_t ch, bool on) const
{
    for (; list && list[0] >= 0; list += 3) {
        CElement* e = elements_[list[0]];
        uint32_t a = 0, b = 0;
        if (!e->GetFlagPlane() || ch >= e->GetChannelCount() || !Range(e, list[1], list[2], &a, &b)) continue;
        for (uint32_t p = a; p <= b; ++p) e->SetFlag(ch, p, on);
    }
}

void ApplyListToAll(CElement* const* el, ParamList list, bool on)
{
    for (; list && list[0] >= 0; list += 3) {
        CElement* e = el[list[0]];
        if (!e->GetFlagPlane()) continue;
        if (list[1] == -1 && list[2] == -1) {
            e->FillFlagPlane(on);
            continue;
        }
        uint32_t a = 0, b = 0;
        if (!Range(e, list[1], list[2], &a, &b)) continue;
        e->SetFlags(a, b, on);
    }
}

void CFlagPlaneApplier::ApplyToAll(ParamList list, bool on) const { ApplyListToAll(elements_, list, on); }

void CFlagPlaneApplier::Apply(bool unmark) const
{
    const bool v = !unmark;
    if (channels_) {
        for (uint32_t c = 0; c < channels_->GetCount(); ++c) {
            if (!channels_->IsSelected(c)) continue;
            for (uint32_t i = 0; i < params_.GetCount(); ++i)
                if (params_.IsSelected(c, i)) ApplyToChannel(params_.GetParam(i), c, v);
        }
        return;
    }
    for (uint32_t i = 0; i < params_.GetCount(); ++i)
        if (params_.IsSelected(0, i)) ApplyToAll(params_.GetParam(i), v);
}

}  // namespace jn8s

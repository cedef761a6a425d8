#include "utilities/ConverterSteps.h"

#include <algorithm>
#include <cstdint>

#include "mixport/IMixer.h"
#include "utilities/Exceptions.h"

namespace {

bool Contains(const std::vector<int>& values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The sub-index of `parameter` that matches the target position: the same
// sub-index when the parameter has it, else its first.
int SubIndexFor(IParameter& parameter, const ConversionContext& context) {
    if (context.targetSubIndex >= parameter.SubIndexStart() && context.targetSubIndex <= parameter.SubIndexEnd())
        return context.targetSubIndex;
    return parameter.SubIndexStart();
}

}  // namespace

IFilter::~IFilter() = default;
IValueConverter::~IValueConverter() = default;

ValueFilter::ValueFilter(std::vector<int> values, bool pass) : values_(std::move(values)), pass_(pass) {}

bool ValueFilter::Pass(int value, const std::vector<int>&) const { return Contains(values_, value) == pass_; }

DependencyFilter::DependencyFilter(std::vector<int> values, bool pass, int index)
    : values_(std::move(values)), pass_(pass), index_(index) {}

bool DependencyFilter::Pass(int, const std::vector<int>& dependentValues) const {
    if (index_ < 0 || static_cast<std::size_t>(index_) >= dependentValues.size())
        return false;
    return Contains(values_, dependentValues[static_cast<std::size_t>(index_)]) == pass_;
}

RangeFilter::RangeFilter(bool useUpper, int upper, bool useLower, int lower, bool inside)
    : useUpper_(useUpper), upper_(upper), useLower_(useLower), lower_(lower), inside_(inside) {}

bool RangeFilter::Pass(int value, const std::vector<int>&) const {
    const bool within = (!useLower_ || value >= lower_) && (!useUpper_ || value <= upper_);
    return within == inside_;
}

int CopyValueConverter::Convert(int value, const std::vector<int>&, ConversionContext&) { return value; }

ConstantConverter::ConstantConverter(int constant) : constant_(constant) {}
int ConstantConverter::Convert(int, const std::vector<int>&, ConversionContext&) { return constant_; }

OffsetValueConverter::OffsetValueConverter(int offset) : offset_(offset) {}
int OffsetValueConverter::Convert(int value, const std::vector<int>&, ConversionContext&) {
    return static_cast<int>(static_cast<std::int64_t>(value) + offset_);
}

ClampToRangeValueConverter::ClampToRangeValueConverter(IMixer* model, IParameter* parameter)
    : model_(model), parameter_(parameter) {}
ClampToRangeValueConverter::~ClampToRangeValueConverter() = default;

int ClampToRangeValueConverter::Convert(int value, const std::vector<int>&, ConversionContext& context) {
    if (!model_ || !parameter_)
        return value;
    const int sub = SubIndexFor(*parameter_, context);
    const int low = model_->GetMinValue(parameter_.get(), context.targetIndex, sub);
    const int high = model_->GetMaxValue(parameter_.get(), context.targetIndex, sub);
    if (low > high)
        return value;
    return std::clamp(value, low, high);
}

MapValueConverter::MapValueConverter(std::map<int, int> map, bool onlyMapped)
    : map_(std::move(map)), onlyMapped_(onlyMapped) {}

int MapValueConverter::Convert(int value, const std::vector<int>&, ConversionContext& context) {
    auto it = map_.find(value);
    if (it != map_.end())
        return it->second;
    if (onlyMapped_)
        context.writeValue = false;
    return value;
}

TitleConverter::TitleConverter(std::map<int, int> characterMap) : map_(std::move(characterMap)) {}

int TitleConverter::Convert(int value, const std::vector<int>&, ConversionContext&) {
    std::uint32_t word = static_cast<std::uint32_t>(value);
    std::uint32_t result = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        int code = static_cast<int>((word >> shift) & 0xFF);
        if (auto it = map_.find(code); it != map_.end())
            code = it->second & 0xFF;
        result |= static_cast<std::uint32_t>(code) << shift;
    }
    return static_cast<int>(result);
}

BitValueAndConverter::BitValueAndConverter(int mask) : mask_(mask) {}
int BitValueAndConverter::Convert(int value, const std::vector<int>&, ConversionContext&) { return value & mask_; }

BitValueConverter::BitValueConverter(int bit, int width) : bit_(bit), width_(width) {}

int BitValueConverter::Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) {
    if (bit_ < 0 || width_ <= 0 || bit_ + width_ > 32 || dependentValues.empty()) {
        context.writeValue = false;
        return value;
    }
    const std::uint32_t fieldMask = width_ == 32 ? 0xFFFFFFFFu : ((1u << width_) - 1u);
    const std::uint32_t mask = fieldMask << bit_;
    const std::uint32_t word = static_cast<std::uint32_t>(dependentValues[0]);
    const std::uint32_t field = (static_cast<std::uint32_t>(value) & fieldMask) << bit_;
    return static_cast<int>((word & ~mask) | field);
}

EvenOddChannelConverter::EvenOddChannelConverter(int even, int odd) : even_(even), odd_(odd) {}
int EvenOddChannelConverter::Convert(int, const std::vector<int>&, ConversionContext& context) {
    return (context.sourceIndex & 1) == 0 ? even_ : odd_;
}

int Cast16BitTo32BitConverter::Convert(int value, const std::vector<int>&, ConversionContext&) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

Merge32Bit16BitConverter::Merge32Bit16BitConverter(bool lowHalf) : lowHalf_(lowHalf) {}
int Merge32Bit16BitConverter::Convert(int value, const std::vector<int>&, ConversionContext&) {
    const std::uint32_t word = static_cast<std::uint32_t>(value);
    return static_cast<int>(lowHalf_ ? (word & 0xFFFF) : (word >> 16));
}

TargetParamSetterConverter::TargetParamSetterConverter(IMixer* model, IParameter* parameter, int value)
    : model_(model), parameter_(parameter), value_(value) {}
TargetParamSetterConverter::~TargetParamSetterConverter() = default;

void TargetParamSetterConverter::Write(int value, const ConversionContext& context) {
    if (!model_ || !parameter_)
        return;
    try {
        model_->SetValue(parameter_.get(), context.targetIndex, value, SubIndexFor(*parameter_, context));
    } catch (MixerException* raw) {
        // The side write is an extra; the converted value itself still goes on.
        delete raw;
    }
}

int TargetParamSetterConverter::Convert(int value, const std::vector<int>&, ConversionContext& context) {
    Write(value_, context);
    return value;
}

CopyPasteTargetParamSetterConverter::CopyPasteTargetParamSetterConverter(IMixer* model, IParameter* parameter)
    : TargetParamSetterConverter(model, parameter, 0) {}

int CopyPasteTargetParamSetterConverter::Convert(int value, const std::vector<int>&, ConversionContext& context) {
    Write(value, context);
    return value;
}

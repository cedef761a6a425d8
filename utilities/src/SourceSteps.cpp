#include "utilities/SourceSteps.h"

#include <algorithm>
#include <cstdint>

#include "mixport/IMixer.h"

BitOfValueConverter::BitOfValueConverter(int bit) : bit_(bit) {}

int BitOfValueConverter::Convert(int value, const std::vector<int>&, ConversionContext& context) {
    if (bit_ < 0 || bit_ > 31) {
        context.writeValue = false;
        return value;
    }
    return static_cast<int>((static_cast<std::uint32_t>(value) >> bit_) & 1u);
}

Merge16Bit32BitConverter::Merge16Bit32BitConverter(bool first) : first_(first) {}

int Merge16Bit32BitConverter::Convert(int value, const std::vector<int>& dependentValues,
                                      ConversionContext& context) {
    const std::uint32_t half = static_cast<std::uint32_t>(value) & 0xFFFFu;
    if (first_)
        return static_cast<int>(half << 16);
    if (dependentValues.empty()) {
        context.writeValue = false;
        return value;
    }
    const std::uint32_t current = static_cast<std::uint32_t>(dependentValues.back());
    return static_cast<int>((current & 0xFFFF0000u) | half);
}

EvenOddChAndTgtSetterConverter::EvenOddChAndTgtSetterConverter(int result, IMixer* model, IParameter* parameter,
                                                               int sideValue)
    : TargetParamSetterConverter(model, parameter, sideValue), result_(result) {}

int EvenOddChAndTgtSetterConverter::Convert(int value, const std::vector<int>& dependentValues,
                                            ConversionContext& context) {
    TargetParamSetterConverter::Convert(value, dependentValues, context);
    return result_;
}

Dependency1stChValueConverter::Dependency1stChValueConverter(IMixer* model, IParameter* parameter, int)
    : model_(model), parameter_(parameter) {}

Dependency1stChValueConverter::~Dependency1stChValueConverter() = default;

int Dependency1stChValueConverter::Convert(int value, const std::vector<int>&, ConversionContext& context) {
    if (!model_ || !parameter_) {
        context.writeValue = false;
        return value;
    }
    return model_->GetValue(parameter_.get(), parameter_->GetStart(), parameter_->SubIndexStart());
}

CopyIfNotExcludedValueConverter::CopyIfNotExcludedValueConverter(const std::string& sourceLabel,
                                                                 const std::string& targetLabel, IMixer* source,
                                                                 IMixer* target, std::vector<int> excluded,
                                                                 int offset)
    : ParamConverterBase(sourceLabel, targetLabel, source, target), excluded_(std::move(excluded)), offset_(offset) {}

std::string CopyIfNotExcludedValueConverter::Name() { return "CopyIfNotExcludedValueConverter"; }

bool CopyIfNotExcludedValueConverter::CanConvert(const int& value, const std::vector<int>&) {
    return std::find(excluded_.begin(), excluded_.end(), value) == excluded_.end();
}

int CopyIfNotExcludedValueConverter::Convert(const int& value, const std::vector<int>&, ConversionContext&) {
    return value + offset_;
}

OffsetParamConverter::OffsetParamConverter(const std::string& sourceLabel, const std::string& targetLabel,
                                           IMixer* source, IMixer* target, int offset)
    : ParamConverterBase(sourceLabel, targetLabel, source, target), offset_(offset) {}

std::string OffsetParamConverter::Name() { return "OffsetParamConverter"; }

int OffsetParamConverter::Convert(const int& value, const std::vector<int>&, ConversionContext&) {
    return value + offset_;
}

std::string ClampToSmallestRangeValueConverter::Name() { return "ClampToSmallestRangeValueConverter"; }

int ClampToSmallestRangeValueConverter::Convert(const int& value, const std::vector<int>&,
                                                ConversionContext& context) {
    IParameter* source = GetSourceParameter();
    IParameter* target = GetTargetParameter();
    if (!source || !target || !SourceMixer() || !TargetMixer())
        return value;
    const int low = std::max(SourceMixer()->GetMinValue(source, context.sourceIndex, context.sourceSubIndex),
                             TargetMixer()->GetMinValue(target, context.targetIndex, context.targetSubIndex));
    const int high = std::min(SourceMixer()->GetMaxValue(source, context.sourceIndex, context.sourceSubIndex),
                              TargetMixer()->GetMaxValue(target, context.targetIndex, context.targetSubIndex));
    if (low > high)
        return value;
    return std::clamp(value, low, high);
}

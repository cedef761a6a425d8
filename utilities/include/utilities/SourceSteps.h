#pragma once

#include <memory>
#include <string>
#include <vector>

#include "utilities/ConverterSteps.h"
#include "utilities/ParamConverterBase.h"

// Steps and whole converters for a source whose values are narrower or packed
// differently from the target's: single flags out of masks, 16-bit halves
// merged into 32-bit words, fixed values with a side write, values read from
// the source at its first channel.

// Bit `bit` of the source value, 0 or 1. A bit outside the 32-bit word (the
// bit of a name without a group number, say) writes nothing.
class UTILITIES_EXPORT BitOfValueConverter : public IValueConverter {
public:
    explicit BitOfValueConverter(int bit);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    int bit_;
};

// Two 16-bit source values make one 32-bit target value. The first
// (first = true) goes to the high half, in the word order of the console
// records, with the low half 0; the second fills the low half and keeps the
// high half of the target's current value, its last dependent value. The
// second without that dependency writes nothing.
class UTILITIES_EXPORT Merge16Bit32BitConverter : public IValueConverter {
public:
    explicit Merge16Bit32BitConverter(bool first);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    bool first_;
};

// The result is `result`; when a parameter is given, it is also set to
// `sideValue` at the target position (the side write of
// TargetParamSetterConverter).
class UTILITIES_EXPORT EvenOddChAndTgtSetterConverter : public TargetParamSetterConverter {
public:
    EvenOddChAndTgtSetterConverter(int result, IMixer* model, IParameter* parameter, int sideValue);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    int result_;
};

// The same: a constant result and a side write.
class UTILITIES_EXPORT TargetSetterAndConstantConverter : public EvenOddChAndTgtSetterConverter {
public:
    using EvenOddChAndTgtSetterConverter::EvenOddChAndTgtSetterConverter;
};

// The value of a parameter of the model at that parameter's first index and
// first sub-index, whatever position is converted. Takes ownership of the
// parameter.
class UTILITIES_EXPORT Dependency1stChValueConverter : public IValueConverter {
public:
    Dependency1stChValueConverter(IMixer* model, IParameter* parameter, int count);
    ~Dependency1stChValueConverter() override;
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    IMixer* model_;
    std::unique_ptr<IParameter> parameter_;
};

// value + offset unless the value is one of the excluded ones, which are not
// written.
class UTILITIES_EXPORT CopyIfNotExcludedValueConverter : public ParamConverterBase {
public:
    CopyIfNotExcludedValueConverter(const std::string& sourceLabel, const std::string& targetLabel, IMixer* source,
                                    IMixer* target, std::vector<int> excluded, int offset);
    std::string Name() override;
    bool CanConvert(const int& value, const std::vector<int>& dependentValues) override;
    int Convert(const int& value, const std::vector<int>& dependentValues, ConversionContext& context) override;

protected:
    std::string Settings() const override;

private:
    std::vector<int> excluded_;
    int offset_;
};

// value + offset.
class UTILITIES_EXPORT OffsetParamConverter : public ParamConverterBase {
public:
    OffsetParamConverter(const std::string& sourceLabel, const std::string& targetLabel, IMixer* source,
                         IMixer* target, int offset);
    std::string Name() override;
    int Convert(const int& value, const std::vector<int>& dependentValues, ConversionContext& context) override;

protected:
    std::string Settings() const override;

private:
    int offset_;
};

// The value limited to the range both parameters can hold at their
// positions (the larger minimum, the smaller maximum).
class UTILITIES_EXPORT ClampToSmallestRangeValueConverter : public ParamConverterBase {
public:
    using ParamConverterBase::ParamConverterBase;
    std::string Name() override;
    int Convert(const int& value, const std::vector<int>& dependentValues, ConversionContext& context) override;
};

#pragma once

#include <string>
#include <vector>

#include "utilities/ConverterSteps.h"

// Steps that move a value onto a coarser scale (tenths to whole units,
// values in steps of 5 or 10) and the steps that leave channels or values
// of one parity aside. Integer steps never overflow: results outside the
// 32-bit range are not possible for the operations below.

// value / divisor, truncated toward zero (the usual integer division, so
// -15 / 10 is -1). A divisor of 0 writes nothing.
class UTILITIES_EXPORT DivideValueConverter : public IValueConverter {
public:
    explicit DivideValueConverter(int divisor);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    int divisor_;
};

// value * factor: a value back onto the finer scale it was divided from. A
// product outside the 32-bit range writes nothing and counts as refused.
class UTILITIES_EXPORT MultiplyValueConverter : public IValueConverter {
public:
    explicit MultiplyValueConverter(int factor);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    int factor_;
};

// value + offset for an odd value; an even value passes unchanged. A value
// on a scale of even steps is moved onto it.
class UTILITIES_EXPORT OffsetOddValueConverter : public IValueConverter {
public:
    explicit OffsetOddValueConverter(int offset);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    int offset_;
};

// Writes nothing on an even source channel: the left channel of a stereo
// input pair, whose values its right channel carries.
class UTILITIES_EXPORT SkipEvenChValueConverter : public IValueConverter {
public:
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
};

// The nearest multiple of 5 (there is never a tie for whole numbers);
// symmetric about 0, so -3 gives -5 and -2 gives 0.
class UTILITIES_EXPORT RoundToNearest5ValueConverter : public IValueConverter {
public:
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
};

// The nearest multiple of 10, a last digit of 5 rounding away from 0: 24
// gives 20, 25 gives 30, -25 gives -30.
class UTILITIES_EXPORT RoundTheLastDigitValueConverter : public IValueConverter {
public:
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
};

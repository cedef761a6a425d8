#include "utilities/ScaleSteps.h"

#include <cstdint>

DivideValueConverter::DivideValueConverter(int divisor) : divisor_(divisor) {}

int DivideValueConverter::Convert(int value, const std::vector<int>&, ConversionContext& context) {
    if (divisor_ == 0) {
        context.writeValue = false;
        return value;
    }
    // In 64 bits: INT_MIN / -1 has no 32-bit result.
    const std::int64_t quotient = static_cast<std::int64_t>(value) / divisor_;
    if (quotient > INT32_MAX) {
        context.writeValue = false;
        return value;
    }
    return static_cast<int>(quotient);
}

std::string DivideValueConverter::Describe() const { return "DivideValueConverter " + std::to_string(divisor_); }

MultiplyValueConverter::MultiplyValueConverter(int factor) : factor_(factor) {}

int MultiplyValueConverter::Convert(int value, const std::vector<int>&, ConversionContext& context) {
    const std::int64_t product = static_cast<std::int64_t>(value) * factor_;
    if (product > INT32_MAX || product < INT32_MIN) {
        context.writeValue = false;
        context.refused = true;
        return value;
    }
    return static_cast<int>(product);
}

std::string MultiplyValueConverter::Describe() const {
    return "MultiplyValueConverter " + std::to_string(factor_);
}

OffsetOddValueConverter::OffsetOddValueConverter(int offset) : offset_(offset) {}

int OffsetOddValueConverter::Convert(int value, const std::vector<int>&, ConversionContext&) {
    if ((value & 1) == 0)
        return value;
    return static_cast<int>(static_cast<std::int64_t>(value) + offset_);
}

std::string OffsetOddValueConverter::Describe() const {
    return "OffsetOddValueConverter " + std::to_string(offset_);
}

int SkipEvenChValueConverter::Convert(int value, const std::vector<int>&, ConversionContext& context) {
    if ((context.sourceIndex & 1) == 0)
        context.writeValue = false;
    return value;
}

namespace {

// The nearest multiple of step, a remainder of exactly half a step rounding
// away from zero; computed on the magnitude so that both signs round alike.
int RoundToMultiple(int value, std::int64_t step) {
    const std::int64_t v = value;
    const std::int64_t magnitude = v < 0 ? -v : v;
    std::int64_t rounded = (magnitude + step / 2) / step * step;
    if (v < 0)
        rounded = -rounded;
    if (rounded > INT32_MAX)
        rounded -= step;
    if (rounded < INT32_MIN)
        rounded += step;
    return static_cast<int>(rounded);
}

}  // namespace

int RoundToNearest5ValueConverter::Convert(int value, const std::vector<int>&, ConversionContext&) {
    return RoundToMultiple(value, 5);
}

int RoundTheLastDigitValueConverter::Convert(int value, const std::vector<int>&, ConversionContext&) {
    return RoundToMultiple(value, 10);
}

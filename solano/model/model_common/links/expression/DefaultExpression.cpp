#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Expression.h"
#include "valfmt.h"

uint32_t valfmt_formatScaled(char* buffer, uint32_t capacity, int32_t value, uint32_t decimals)
{
    if (!buffer || capacity < 13)
        return 0;
    int n = -1;
    if (value == 2147483647)
        n = std::snprintf(buffer, capacity, "%s", "\xE2\x88\x9E");
    else if (value == int32_t(0x80000000u))
        n = std::snprintf(buffer, capacity, "-%s", "\xE2\x88\x9E");
    else if (decimals == 0)
        n = std::snprintf(buffer, capacity, "%d", value);
    else if (decimals <= 9)
        n = std::snprintf(buffer, capacity, "%.*f", int(decimals), double(value) * std::pow(10.0, -double(decimals)));
    if (n < 0 || uint32_t(n) >= capacity)
        return 0;
    return uint32_t(n) + 1;
}

namespace Expression {

namespace {

int64_t asNumber(const OVariant& v)
{
    return v.getType() == OVariant::TYPE_UINT ? int64_t(v.getInteger()) : int64_t(int32_t(v.getInteger()));
}

void store(OVariant* out, const OVariant& like, int64_t v)
{
    if (like.getType() == OVariant::TYPE_UINT)
        *out = uint32_t(v);
    else
        *out = int(int32_t(v));
}

const uint8_t kLit[4] = {0x00, 0xB2, 0x73, 0x00};

} // namespace

uint32_t IExpression::reserved11(uint32_t* out) const
{
    if (out)
        *out = 0;
    return kUnsupported;
}
uint32_t IExpression::reserved12(uint32_t* out) const
{
    if (out)
        *out = 0;
    return kUnsupported;
}
uint32_t IExpression::reserved13(OVariant* out) const
{
    if (out)
        *out = int(0);
    return kUnsupported;
}
uint32_t IExpression::reserved14(uint32_t* out) const
{
    if (out)
        *out = 0;
    return kUnsupported;
}

DefaultExpression::DefaultExpression(int32_t low, int32_t high, bool accelerate, float exponent)
    : positionLow_(low < high ? low : high), positionHigh_(low < high ? high : low), accelerate_(accelerate),
      exponent_(exponent)
{
}

uint32_t DefaultExpression::normalize(OVariant* out, const OVariant& value, const ValueAttributes& a, uint32_t,
                                      uint32_t) const
{
    if (!out)
        return kBadArgument;
    const int64_t v = asNumber(value), lo = asNumber(a.minimum), hi = asNumber(a.maximum);
    if (v < lo) {
        store(out, value, lo);
        return kOutOfRange;
    }
    if (v > hi) {
        store(out, value, hi);
        return kOutOfRange;
    }
    int64_t s = std::llabs(asNumber(a.step));
    if (s == 0)
        s = 1;
    const int64_t q = v / s;
    int64_t lower, upper;
    if (v >= 0) {
        lower = q * s;
        upper = lower + s;
    } else {
        upper = q * s;
        lower = upper - s;
    }
    if (lower < lo)
        lower = lo;
    else if (upper > hi)
        upper = hi;
    store(out, value, v - lower < upper - v ? lower : upper);
    return kOk;
}

uint32_t DefaultExpression::increment(OVariant* out, const OVariant& value, const ValueAttributes& a, int32_t steps,
                                      uint32_t base, uint32_t mode) const
{
    if (value.getType() != OVariant::TYPE_INT && value.getType() != OVariant::TYPE_UINT)
        return kBadArgument;
    const int64_t step = asNumber(a.step);
    int64_t change;
    if (accelerate_ && mode == 2)
        change = int64_t(std::pow(double(base), double(exponent_)) * double(steps) * double(step));
    else
        change = int64_t(steps) * step;
    OVariant moved;
    store(&moved, value, asNumber(value) + change);
    return normalize(out, moved, a, mode, 0);
}

uint32_t DefaultExpression::textLength(uint32_t* length, const OVariant& value, const ValueAttributes& a,
                                       uint32_t flags) const
{
    char scratch[256];
    uint32_t n = 0;
    const uint32_t r = toText(scratch, &n, 255, value, a, flags);
    if (length)
        *length = n;
    return r;
}

uint32_t DefaultExpression::toText(char* buffer, uint32_t* length, uint32_t capacity, const OVariant& value,
                                   const ValueAttributes& a, uint32_t flags) const
{
    if (length)
        *length = 0;
    if (value.getType() == OVariant::TYPE_BINARY)
        return kOutOfRange;
    if (value.getType() == OVariant::TYPE_STRING) {
        if (!buffer || capacity == 0)
            return kNoBuffer;
        const char* text = value.getString();
        const size_t n = std::min<size_t>(std::strlen(text ? text : ""), capacity - 1);
        std::memcpy(buffer, text ? text : "", n);
        buffer[n] = '\0';
        if (length)
            *length = uint32_t(n + 1);
        return kOk;
    }
    const int64_t v = asNumber(value);
    if (v < asNumber(a.minimum) || v > asNumber(a.maximum))
        return kOutOfRange;
    if (!buffer)
        return kNoBuffer;
    const uint32_t n = valfmt_formatScaled(buffer, capacity, int32_t(v), valfmt_countDigits(a.scaling));
    if (n == 0)
        return kNoBuffer;
    uint32_t total = n;
    if (flags & 0x100) {
        // The unit follows the number's terminating zero, when both fit.
        const uint32_t unit = uint32_t(std::min<int32_t>(std::max<int32_t>(a.unitLength, 0), 24));
        if (n + unit >= capacity)
            return kNoBuffer;
        std::memcpy(buffer + n, a.unit, unit);
        total += unit;
    }
    if (length)
        *length = total;
    return kOk;
}

uint32_t DefaultExpression::fromText(OVariant* out, const char* text, uint32_t length, const ValueAttributes& a) const
{
    if (!text || !out)
        return kBadArgument;
    char copy[64] = {};
    std::memcpy(copy, text, std::min<uint32_t>(length, sizeof copy - 1));
    const int64_t product = int64_t(std::strtol(copy, nullptr, 10)) * int64_t(a.scaling);
    if (product < asNumber(a.minimum) || product > asNumber(a.maximum))
        return kOutOfRange;
    store(out, a.minimum, product);
    return kOk;
}

uint32_t DefaultExpression::toPosition(int32_t* position, const OVariant& value, const ValueAttributes& a) const
{
    const double lo = double(asNumber(a.minimum)), hi = double(asNumber(a.maximum));
    if (!position || lo == hi)
        return kBadArgument;
    *position = int32_t(double(positionHigh_ - positionLow_) * (double(asNumber(value)) - lo) / (hi - lo) +
                        positionLow_ + 0.5);
    return kOk;
}

uint32_t DefaultExpression::fromPosition(OVariant* out, int32_t position, uint32_t, const ValueAttributes& a) const
{
    if (!out || positionLow_ == positionHigh_)
        return kBadArgument;
    if (position < positionLow_) {
        *out = a.minimum;
        return kOk;
    }
    if (position > positionHigh_) {
        *out = a.maximum;
        return kOk;
    }
    const double lo = double(asNumber(a.minimum)), hi = double(asNumber(a.maximum));
    store(out, a.minimum,
          int64_t(double(position - positionLow_) * (hi - lo) / double(positionHigh_ - positionLow_) + lo));
    return kOk;
}

uint32_t DefaultExpression::toIndex(uint32_t* index, uint32_t points, const OVariant& value,
                                    const ValueAttributes& a) const
{
    const double lo = double(asNumber(a.minimum)), hi = double(asNumber(a.maximum));
    if (!index)
        return kBadArgument;
    if (hi == lo || points == 0) {
        *index = 0;
        return kBadArgument;
    }
    *index = uint32_t((double(asNumber(value)) - lo) * points / (hi - lo) + 0.5);
    return kOk;
}

uint32_t DefaultExpression::fromIndex(OVariant* out, uint32_t index, uint32_t points, const ValueAttributes& a) const
{
    if (!out)
        return kBadArgument;
    if (points < 2) {
        *out = int(0);
        return kBadArgument;
    }
    if (index >= points - 1) {
        *out = a.maximum;
        return kOk;
    }
    const double lo = double(asNumber(a.minimum)), hi = double(asNumber(a.maximum));
    store(out, a.minimum, int64_t((hi - lo) * index / double(points - 1) + lo));
    return kOk;
}

uint32_t DefaultExpression::toCells(uint8_t* cells, uint32_t count, const OVariant& value,
                                    const ValueAttributes& a) const
{
    if (!cells || count == 0)
        return kBadArgument;
    std::memset(cells, 0, count * 4);
    const int64_t v = asNumber(value), lo = asNumber(a.minimum), hi = asNumber(a.maximum);
    if (v == lo || hi == lo)
        return kOk;
    uint32_t last = count - 1;
    if (v != hi)
        last = std::min<uint32_t>(count - 1, uint32_t(double(v - lo) / double(hi - lo) * (count - 1)));
    for (uint32_t i = 0; i <= last; ++i)
        std::memcpy(cells + 4 * i, kLit, 4);
    return kOk;
}

uint32_t DefaultExpression::toLamp(uint8_t* lamp, const OVariant& value) const
{
    if (!lamp)
        return kBadArgument;
    const uint8_t on = value.getInteger() != 0 ? 0xFF : 0;
    lamp[0] = 0;
    lamp[1] = lamp[2] = lamp[3] = on;
    return kOk;
}

} // namespace Expression

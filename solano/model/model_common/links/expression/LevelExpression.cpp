#include <algorithm>
#include <cmath>
#include <cstring>

#include "Expression.h"
#include "LinkTables.h"
#include "valfmt.h"

namespace Expression {

namespace {

int32_t asInt(const OVariant& v)
{
    return int32_t(v.getInteger());
}

int16_t cut16(int64_t v)
{
    return int16_t(uint16_t(uint64_t(v) & 0xFFFF));
}

const uint8_t kLitLevelCell[4] = {0x00, 0xB2, 0x73, 0x00};
constexpr uint32_t kFullTravel = 9798;

} // namespace

// ---- table expressions --------------------------------------------------------------------

template <typename T>
NumericTableExpressionT<T>::NumericTableExpressionT(const T* coarse, int32_t coarseCount, const T* fine,
                                                    int32_t fineCount, int32_t displayCodes)
    : DefaultExpression(30, 330, false, 1.0f), coarse_(coarse), coarseCount_(coarseCount), fine_(fine),
      fineCount_(fineCount), displayCodes_(displayCodes)
{
}

template <typename T>
const T* NumericTableExpressionT<T>::table(uint32_t mode, int32_t* count) const
{
    const T* t = nullptr;
    if (mode == 1) {
        t = fine_ ? fine_ : coarse_;
        *count = fine_ ? fineCount_ : coarseCount_;
    } else {
        t = coarse_ ? coarse_ : fine_;
        *count = coarse_ ? coarseCount_ : fineCount_;
    }
    return t && *count > 0 ? t : nullptr;
}

template <typename T>
uint32_t NumericTableExpressionT<T>::normalize(OVariant* out, const OVariant& value, const ValueAttributes& a,
                                               uint32_t mode, uint32_t rounding) const
{
    int32_t count = 0;
    const T* t = table(mode, &count);
    if (!t)
        return DefaultExpression::normalize(out, value, a, mode, rounding);
    if (!out)
        return kBadArgument;
    *out = int(valfmt_snapToTable(t, uint32_t(count), cut16(asInt(value)), rounding));
    return kOk;
}

template <typename T>
uint32_t NumericTableExpressionT<T>::increment(OVariant* out, const OVariant& value, const ValueAttributes& a,
                                               int32_t steps, uint32_t base, uint32_t mode) const
{
    int32_t count = 0;
    const T* t = table(mode, &count);
    if (!t)
        return DefaultExpression::increment(out, value, a, steps, base, mode);
    if (!out)
        return kBadArgument;
    const uint32_t start = valfmt_searchTable(t, uint32_t(count), cut16(asInt(value)), steps >= 0 ? 1 : 2);
    int64_t n = steps;
    if (accelerate_)
        n *= base ? int64_t(base) : 1;
    const int64_t index = std::clamp<int64_t>(int64_t(start) + n, 0, count - 1);
    *out = int(t[index]);
    return kOk;
}

template <typename T>
uint32_t NumericTableExpressionT<T>::fromText(OVariant* out, const char* text, uint32_t length,
                                              const ValueAttributes& a) const
{
    int32_t count = 0;
    if (!table(1, &count))
        return DefaultExpression::fromText(out, text, length, a);
    if (!text || length == 0)
        return kBadArgument;
    uint32_t error = 0;
    const double number = valfmt_parseSiNumber(text, length, &error);
    if (error)
        return kBadArgument;
    const OVariant v(int(cut16(int64_t(number * double(a.scaling) + 0.5))));
    return normalize(out, v, a, 1, 0);
}

template <typename T>
uint32_t NumericTableExpressionT<T>::toIndex(uint32_t* index, uint32_t points, const OVariant& value,
                                             const ValueAttributes& a) const
{
    int32_t count = 0;
    const T* t = fineTable(&count);
    if (!t)
        return DefaultExpression::toIndex(index, points, value, a);
    if (!index)
        return kBadArgument;
    const double low = valfmt_tablePosition(t, uint32_t(count), cut16(asInt(a.minimum)));
    const double high = valfmt_tablePosition(t, uint32_t(count), cut16(asInt(a.maximum)));
    const double h = valfmt_searchTable(t, uint32_t(count), cut16(asInt(value)), 0);
    const double span = high - low > 0 ? high - low : 1;
    uint32_t i = uint32_t(double(points - 1) * std::max(h - low, 0.0) / span + 0.5);
    *index = std::min(i, points);
    return kOk;
}

template <typename T>
uint32_t NumericTableExpressionT<T>::fromIndex(OVariant* out, uint32_t index, uint32_t points,
                                               const ValueAttributes& a) const
{
    int32_t count = 0;
    const T* t = fineTable(&count);
    if (!t)
        return DefaultExpression::fromIndex(out, index, points, a);
    if (!out || points < 2)
        return kBadArgument;
    const double low = valfmt_tablePosition(t, uint32_t(count), cut16(asInt(a.minimum)));
    const double high = valfmt_tablePosition(t, uint32_t(count), cut16(asInt(a.maximum)));
    const uint32_t i = uint32_t(low + double(index) / double(points - 1) * (high - low) + 0.5);
    *out = int(t[std::min<uint32_t>(i, uint32_t(count - 1))]);
    return kOk;
}

template class NumericTableExpressionT<short>;

// ---- levels -------------------------------------------------------------------------------

LevelExpression::LevelExpression(int32_t displayCodes)
    : NumericTableExpressionT<short>(ParameterLink::tables::kLevelCoarse, 43, ParameterLink::tables::kLevelFine, 1024,
                                     displayCodes)
{
}

uint32_t LevelExpression::toText(char* buffer, uint32_t* length, uint32_t capacity, const OVariant& value,
                                 const ValueAttributes& a, uint32_t) const
{
    if (!buffer)
        return kNoBuffer;
    const uint32_t n =
        valfmt_formatFixed(buffer, capacity, cut16(asInt(value)), valfmt_countDigits(a.scaling), uint32_t(displayCodes_));
    if (length)
        *length = n;
    return n ? kOk : kNoBuffer;
}

uint32_t LevelExpression::toPosition(int32_t* position, const OVariant& value, const ValueAttributes& a) const
{
    if (!position)
        return kBadArgument;
    const double v = asInt(value);
    const bool zeroTop = asInt(a.maximum) == 0;
    double p;
    if (v >= -2000)
        p = zeroTop ? (v + 2000) * 30 / 400 + 180 : (v + 2000) * 30 / 500 + 150;
    else if (v >= -4000)
        p = zeroTop ? (v + 4000) * 35 / 1000 + 110 : (v + 4000) * 30 / 1000 + 90;
    else if (v >= -6000)
        p = zeroTop ? (v + 6000) * 25 / 1000 + 60 : (v + 6000) * 20 / 1000 + 50;
    else if (v >= -14100)
        p = zeroTop ? (v + 14100) * 29 / 8100 + 31 : (v + 14100) * 19 / 8100 + 31;
    else
        p = positionLow_;
    p = std::clamp<double>(p, positionLow_, positionHigh_);
    *position = int32_t(p + 0.5);
    return kOk;
}

uint32_t LevelExpression::fromPosition(OVariant* out, int32_t p, uint32_t, const ValueAttributes& a) const
{
    if (!out)
        return kBadArgument;
    const bool zeroTop = asInt(a.maximum) == 0;
    double level;
    if (zeroTop ? p >= 181 : p >= 151)
        level = zeroTop ? double(p * 400 - 72000) / 30 - 2000 : double(p * 500 - 75000) / 30 - 2000;
    else if (zeroTop ? p >= 111 : p >= 91)
        level = zeroTop ? double(p * 1000 - 110000) / 35 - 4000 : double(p * 1000 - 90000) / 30 - 4000;
    else if (zeroTop ? p >= 61 : p >= 51)
        level = zeroTop ? double(p * 1000 - 60000) / 25 - 6000 : double(p * 1000 - 50000) / 20 - 6000;
    else if (p >= 31)
        level = zeroTop ? double(p * 8100 - 251100) / 29 - 14100 : double(p * 8100 - 251100) / 19 - 14100;
    else
        level = asInt(a.minimum);
    *out = int(valfmt_snapToTable(fine_, uint32_t(fineCount_), cut16(int64_t(level)), 0));
    return kOk;
}

uint32_t LevelExpression::toCells(uint8_t* cells, uint32_t n, const OVariant& value, const ValueAttributes& a) const
{
    if (!cells || n == 0)
        return kBadArgument;
    std::memset(cells, 0, n * 4);
    int32_t position = 0;
    const int32_t v = asInt(value);
    if (positionHigh_ == positionLow_ || v == asInt(a.minimum))
        return kOk;
    toPosition(&position, value, a);
    if (position == positionLow_)
        return kOk;
    const double g = 240.0 / double(positionHigh_ - positionLow_) * n;
    const int32_t maximum = asInt(a.maximum);
    double last;
    if (v == 0)
        last = g;
    else if (v == maximum)
        last = n - 1;
    else if (v < 0) {
        if (v < -6000)
            last = 0;
        else if (v < -4000)
            last = double(v + 6000) / 2000 * 3 + 1;
        else if (v < -2000)
            last = double(v + 4000) / 2000 * 4 + 4;
        else
            last = double(v + 2000) / double(maximum + 2000) * 12 + 8;
    } else {
        last = (double(n) - g - 2) * v / maximum + g + 1;
    }
    const uint32_t lit = std::min<uint32_t>(uint32_t(std::max(last, 0.0)), n - 1);
    for (uint32_t i = 0; i <= lit; ++i)
        std::memcpy(cells + 4 * i, kLitLevelCell, 4);
    uint32_t zeroCell = uint32_t(g);
    if (zeroCell >= n)
        zeroCell = n - 1;
    if (zeroCell <= lit)
        cells[4 * zeroCell] = 0x80;
    return kOk;
}

uint32_t LevelExpression_NIMBUS::toIndex(uint32_t* index, uint32_t points, const OVariant& value,
                                         const ValueAttributes&) const
{
    if (!index || points == 0)
        return kBadArgument;
    const int32_t v = asInt(value);
    const auto& law = ParameterLink::tables::kFaderLaw;
    if (v <= -13801) {
        *index = 0;
        return kOk;
    }
    if (v >= 1000) {
        *index = points - 1;
        return kOk;
    }
    uint32_t point = 0;
    for (uint32_t r = 1; r < 22; ++r) {
        if (law[r].level < v)
            continue;
        if (law[r].level == v)
            point = (uint32_t(law[r].low) + law[r].high) / 2;
        else
            point = law[r - 1].high + int32_t(law[r].low - law[r - 1].high) * (v - law[r - 1].level) /
                                          (law[r].level - law[r - 1].level);
        break;
    }
    *index = uint32_t(uint64_t(points - 1) * point / kFullTravel);
    return kOk;
}

uint32_t LevelExpression_NIMBUS::fromIndex(OVariant* out, uint32_t index, uint32_t points,
                                           const ValueAttributes&) const
{
    if (!out || points < 2)
        return kBadArgument;
    const auto& law = ParameterLink::tables::kFaderLaw;
    const uint32_t i = std::min(index, points - 1);
    const uint32_t c = std::max<uint32_t>(uint32_t(uint64_t(i) * kFullTravel / (points - 1)), 20);
    int32_t level = 1000;
    for (uint32_t r = 1; r < 22; ++r) {
        if (law[r].high < c)
            continue;
        if (r == 1 && c < law[1].low) {
            const uint32_t k = (c - 20) * 39 / (476 - 20);
            level = k >= 40 ? -6000 : ParameterLink::tables::kFaderLawLowEnd[k];
        } else if (c < law[r].low) {
            level = law[r - 1].level + int32_t(c - law[r - 1].high) * (law[r].level - law[r - 1].level) /
                                           int32_t(law[r].low - law[r - 1].high);
        } else {
            level = law[r].level;
        }
        break;
    }
    if (level <= -13801)
        level = -32768;
    *out = int(valfmt_snapToTable(fine_, uint32_t(fineCount_), level, 0));
    return kOk;
}

// ---- overlay ------------------------------------------------------------------------------

OverlayLevelExpression::OverlayLevelExpression()
    : NumericTableExpressionT<short>(ParameterLink::tables::kOverlayCoarse, 31, ParameterLink::tables::kOverlayFine,
                                     301, 0)
{
}

uint32_t OverlayLevelExpression::toText(char* buffer, uint32_t* length, uint32_t capacity, const OVariant& value,
                                        const ValueAttributes& a, uint32_t) const
{
    if (!buffer)
        return kNoBuffer;
    const uint32_t n = valfmt_formatFixed(buffer, capacity, cut16(asInt(value) / 10),
                                          valfmt_countDigits(a.scaling / 10), uint32_t(displayCodes_));
    if (length)
        *length = n;
    return n ? kOk : kNoBuffer;
}

uint32_t OverlayLevelExpression::toPosition(int32_t* position, const OVariant& value, const ValueAttributes& a) const
{
    if (!position)
        return kBadArgument;
    const int32_t v = cut16(asInt(value)), lo = asInt(a.minimum), hi = asInt(a.maximum);
    int32_t p;
    if (v < kneeValue_)
        p = kneeValue_ == lo ? positionLow_
                             : (v - lo) * (kneePosition_ - positionLow_) / (kneeValue_ - lo) + positionLow_;
    else
        p = hi == kneeValue_ ? kneePosition_
                             : (v - kneeValue_) * (positionHigh_ - kneePosition_) / (hi - kneeValue_) + kneePosition_;
    p = cut16(p);
    *position = std::clamp(p, positionLow_, positionHigh_);
    return kOk;
}

uint32_t OverlayLevelExpression::fromPosition(OVariant* out, int32_t p, uint32_t, const ValueAttributes& a) const
{
    if (!out)
        return kBadArgument;
    const int32_t lo = asInt(a.minimum), hi = asInt(a.maximum);
    int32_t v;
    if (p > kneePosition_)
        v = kneeValue_ + (hi - kneeValue_) * (p - kneePosition_) / (positionHigh_ - kneePosition_);
    else
        v = (kneeValue_ - lo) * (p - positionLow_) / (kneePosition_ - positionLow_) + lo;
    return normalize(out, OVariant(int(cut16(v))), a, 1, 0);
}

uint32_t OverlayLevelExpression::toCells(uint8_t* cells, uint32_t count, const OVariant& value,
                                         const ValueAttributes& a) const
{
    return DefaultExpression::toCells(cells, count, value, a);
}

const LevelExpression_NIMBUS& levelExpression()
{
    static const LevelExpression_NIMBUS expression(0);
    return expression;
}

const OverlayLevelExpression& overlayLevelExpression()
{
    static const OverlayLevelExpression expression;
    return expression;
}

} // namespace Expression

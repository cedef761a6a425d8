// Expressions turn a parameter value into its display forms and back (text,
// position on a control range, index on a scale, a bar of cells, a lamp),
// snap it to a valid value and step it. The level expressions work over the
// console's tables of valid levels.
#pragma once
#include <cstdint>

#include "olib_OVariant.h"

namespace Expression {

inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kBadArgument = 0x80000003u;
inline constexpr uint32_t kOutOfRange = 0x80000005u;
inline constexpr uint32_t kNoBuffer = 0x80000006u;
inline constexpr uint32_t kUnsupported = 0x80000007u;

struct ValueAttributes {
    OVariant minimum{int(0)};
    OVariant maximum{int(0)};
    OVariant nominal{int(0)};
    OVariant defaultValue{int(0)};
    OVariant step{int(0)};
    int32_t unitLength = 0;
    char unit[24] = {};
    int32_t kind = 0;
    uint32_t scaling = 0;
};

class IExpression {
public:
    virtual ~IExpression() = default;
    virtual uint32_t normalize(OVariant* out, const OVariant& value, const ValueAttributes& a, uint32_t mode,
                               uint32_t rounding) const = 0;
    virtual uint32_t increment(OVariant* out, const OVariant& value, const ValueAttributes& a, int32_t steps,
                               uint32_t base, uint32_t mode) const = 0;
    virtual uint32_t textLength(uint32_t* length, const OVariant& value, const ValueAttributes& a,
                                uint32_t flags) const = 0;
    virtual uint32_t toText(char* buffer, uint32_t* length, uint32_t capacity, const OVariant& value,
                            const ValueAttributes& a, uint32_t flags) const = 0;
    virtual uint32_t fromText(OVariant* out, const char* text, uint32_t length, const ValueAttributes& a) const = 0;
    virtual uint32_t toPosition(int32_t* position, const OVariant& value, const ValueAttributes& a) const = 0;
    virtual uint32_t fromPosition(OVariant* out, int32_t position, uint32_t unused, const ValueAttributes& a) const = 0;
    virtual uint32_t toIndex(uint32_t* index, uint32_t points, const OVariant& value, const ValueAttributes& a) const = 0;
    virtual uint32_t fromIndex(OVariant* out, uint32_t index, uint32_t points, const ValueAttributes& a) const = 0;
    virtual uint32_t toCells(uint8_t* cells, uint32_t count, const OVariant& value, const ValueAttributes& a) const = 0;
    virtual uint32_t toLamp(uint8_t* lamp, const OVariant& value) const = 0;
    // Slots without behaviour: their output is 0 and the answer 0x80000007.
    virtual uint32_t reserved11(uint32_t* out) const;
    virtual uint32_t reserved12(uint32_t* out) const;
    virtual uint32_t reserved13(OVariant* out) const;
    virtual uint32_t reserved14(uint32_t* out) const;
    virtual uint32_t barColour() const { return 0xB27300; }
};

// Linear behaviour over minimum, maximum and step of the attributes.
class DefaultExpression : public IExpression {
public:
    DefaultExpression(int32_t low = 30, int32_t high = 330, bool accelerate = false, float exponent = 1.0f);

    uint32_t normalize(OVariant* out, const OVariant& value, const ValueAttributes& a, uint32_t mode,
                       uint32_t rounding) const override;
    uint32_t increment(OVariant* out, const OVariant& value, const ValueAttributes& a, int32_t steps, uint32_t base,
                       uint32_t mode) const override;
    uint32_t textLength(uint32_t* length, const OVariant& value, const ValueAttributes& a,
                        uint32_t flags) const override;
    uint32_t toText(char* buffer, uint32_t* length, uint32_t capacity, const OVariant& value, const ValueAttributes& a,
                    uint32_t flags) const override;
    uint32_t fromText(OVariant* out, const char* text, uint32_t length, const ValueAttributes& a) const override;
    uint32_t toPosition(int32_t* position, const OVariant& value, const ValueAttributes& a) const override;
    uint32_t fromPosition(OVariant* out, int32_t position, uint32_t unused, const ValueAttributes& a) const override;
    uint32_t toIndex(uint32_t* index, uint32_t points, const OVariant& value, const ValueAttributes& a) const override;
    uint32_t fromIndex(OVariant* out, uint32_t index, uint32_t points, const ValueAttributes& a) const override;
    uint32_t toCells(uint8_t* cells, uint32_t count, const OVariant& value, const ValueAttributes& a) const override;
    uint32_t toLamp(uint8_t* lamp, const OVariant& value) const override;

    int32_t positionLow() const { return positionLow_; }
    int32_t positionHigh() const { return positionHigh_; }

protected:
    int32_t positionLow_;
    int32_t positionHigh_;
    bool accelerate_;
    float exponent_;
};

// Snaps and steps values over tables of valid 16-bit values: a coarse and a
// fine table (mode 1 takes the fine one).
template <typename T>
class NumericTableExpressionT : public DefaultExpression {
public:
    NumericTableExpressionT(const T* coarse, int32_t coarseCount, const T* fine, int32_t fineCount,
                            int32_t displayCodes);

    uint32_t normalize(OVariant* out, const OVariant& value, const ValueAttributes& a, uint32_t mode,
                       uint32_t rounding) const override;
    uint32_t increment(OVariant* out, const OVariant& value, const ValueAttributes& a, int32_t steps, uint32_t base,
                       uint32_t mode) const override;
    uint32_t fromText(OVariant* out, const char* text, uint32_t length, const ValueAttributes& a) const override;
    uint32_t toIndex(uint32_t* index, uint32_t points, const OVariant& value, const ValueAttributes& a) const override;
    uint32_t fromIndex(OVariant* out, uint32_t index, uint32_t points, const ValueAttributes& a) const override;

protected:
    // The table of a mode; null when there is none.
    const T* table(uint32_t mode, int32_t* count) const;
    const T* fineTable(int32_t* count) const { return table(1, count); }

    const T* coarse_;
    int32_t coarseCount_;
    const T* fine_;
    int32_t fineCount_;
    int32_t displayCodes_;
};

extern template class NumericTableExpressionT<short>;

// Levels in hundredths of a decibel over the console's fader tables.
class LevelExpression : public NumericTableExpressionT<short> {
public:
    explicit LevelExpression(int32_t displayCodes);
    uint32_t toText(char* buffer, uint32_t* length, uint32_t capacity, const OVariant& value, const ValueAttributes& a,
                    uint32_t flags) const override;
    uint32_t toPosition(int32_t* position, const OVariant& value, const ValueAttributes& a) const override;
    uint32_t fromPosition(OVariant* out, int32_t position, uint32_t unused, const ValueAttributes& a) const override;
    uint32_t toCells(uint8_t* cells, uint32_t count, const OVariant& value, const ValueAttributes& a) const override;
};

// The fader travel law of the console for the index operations.
class LevelExpression_NIMBUS : public LevelExpression {
public:
    explicit LevelExpression_NIMBUS(int32_t displayCodes) : LevelExpression(displayCodes) {}
    uint32_t toIndex(uint32_t* index, uint32_t points, const OVariant& value, const ValueAttributes& a) const override;
    uint32_t fromIndex(OVariant* out, uint32_t index, uint32_t points, const ValueAttributes& a) const override;
};

// Overlay offsets from -20 dB to +10 dB with a knee at 0 dB.
class OverlayLevelExpression : public NumericTableExpressionT<short> {
public:
    OverlayLevelExpression();
    uint32_t toText(char* buffer, uint32_t* length, uint32_t capacity, const OVariant& value, const ValueAttributes& a,
                    uint32_t flags) const override;
    uint32_t toPosition(int32_t* position, const OVariant& value, const ValueAttributes& a) const override;
    uint32_t fromPosition(OVariant* out, int32_t position, uint32_t unused, const ValueAttributes& a) const override;
    uint32_t toCells(uint8_t* cells, uint32_t count, const OVariant& value, const ValueAttributes& a) const override;

private:
    int32_t kneePosition_ = 230;
    int16_t kneeValue_ = 0;
};

// The two expressions of the library: the fader levels and the overlay offsets.
const LevelExpression_NIMBUS& levelExpression();
const OverlayLevelExpression& overlayLevelExpression();

} // namespace Expression

// A value in text with the given decimals ("∞" for the extremes); the bytes
// written with the terminating zero, 0 when nothing was written.
uint32_t valfmt_formatScaled(char* buffer, uint32_t capacity, int32_t value, uint32_t decimals);

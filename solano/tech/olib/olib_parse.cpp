// Number parsing of the base library: olib_parseNumber and the bounded
// strtol/strtoul.
#include "olib_string.h"

#include <cmath>
#include <cstring>

namespace {

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

uint32_t parseRadix(const char* p, const char* end, unsigned radix, uint32_t* out)
{
    uint32_t value = 0;
    for (; p < end; ++p) {
        const int d = digitValue(*p);
        if (d >= int(radix))
            return OLIB_E_CHAR;
        value = value * radix + unsigned(d);  // wraps beyond 32 bits
    }
    *out = value;
    return OLIB_OK;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

uint32_t olib_parseNumber(uint32_t* value, int32_t* kind, const char* text, uint32_t length)
{
    if (text == nullptr || kind == nullptr || length == 0)
        return OLIB_E_ARG;

    // The text ends at the first terminator within the length, else at it.
    const uint32_t len = olib_strnlen(text, length);
    const uint32_t answer = len < length ? 0 : 1;
    const char* end = text + len;

    enum { kDecimal, kOctal, kHex } radix = kDecimal;
    const char* digits = text;
    if (len > 0 && (text[0] == 'x' || text[0] == 'X')) {
        radix = kHex;
        digits = text + 1;
    } else if (len > 0 && text[0] == '0') {
        const char* q = text;
        while (q < end && *q == '0')
            ++q;
        if (q < end && *q >= '1' && *q <= '9') {
            radix = kOctal;
            digits = q;
        } else if (q < end && (*q == 'x' || *q == 'X')) {
            radix = kHex;
            digits = q + 1;
        }
    }

    // C suffixes.
    if (radix == kDecimal && end > digits && (end[-1] == 'f' || end[-1] == 'F'))
        --end;
    if (end > digits && (end[-1] == 'l' || end[-1] == 'L')) {
        --end;
        if (end > digits && (end[-1] == 'u' || end[-1] == 'U'))
            --end;
    } else if (end > digits && (end[-1] == 'u' || end[-1] == 'U')) {
        --end;
    }

    if (radix != kDecimal) {
        uint32_t v = 0;
        const uint32_t r = parseRadix(digits, end, radix == kHex ? 16 : 8, &v);
        if (r != OLIB_OK)
            return r;
        if (value != nullptr)
            *value = v;
        *kind = OLIB_NUM_UNSIGNED;
        return answer;
    }

    bool negative = false;
    bool sawDigitOrPoint = false;
    bool sawPoint = false;
    uint32_t mantissa = 0;
    double divisor = 1.0;
    int64_t exponent = 0;
    const char* p = digits;
    for (; p < end; ++p) {
        const char c = *p;
        if ((c == '+' || c == '-') && p == digits) {
            negative = c == '-';
        } else if (isDigit(c)) {
            mantissa = mantissa * 10 + unsigned(c - '0');
            if (sawPoint)
                divisor *= 10.0;
            sawDigitOrPoint = true;
        } else if (c == '.') {
            if (sawPoint)
                return OLIB_E_CHAR;
            sawPoint = true;
            sawDigitOrPoint = true;
        } else if ((c == 'e' || c == 'E') && sawDigitOrPoint && p + 1 < end) {
            const char* q = p + 1;
            bool expNegative = false;
            if (*q == '+' || *q == '-') {
                expNegative = *q == '-';
                ++q;
            }
            for (; q < end; ++q) {
                if (!isDigit(*q))
                    return OLIB_E_CHAR;
                if (exponent < 100000)
                    exponent = exponent * 10 + (*q - '0');
            }
            if (expNegative)
                exponent = -exponent;
            break;
        } else {
            return OLIB_E_CHAR;
        }
    }
    if (!sawDigitOrPoint)
        return OLIB_E_CHAR;

    uint32_t bits;
    int32_t k;
    double number;
    if (divisor > 1.0) {
        number = (negative ? -double(mantissa) : double(mantissa)) / divisor;
        k = OLIB_NUM_FLOAT;
    } else if (negative) {
        const auto s = static_cast<int32_t>(0u - mantissa);
        number = double(s);
        k = OLIB_NUM_SIGNED;
    } else {
        number = double(mantissa);
        k = OLIB_NUM_UNSIGNED;
    }
    if (exponent != 0) {
        const double scale = std::pow(10.0, double(exponent < 0 ? -exponent : exponent));
        number = exponent < 0 ? number / scale : number * scale;
        k = OLIB_NUM_FLOAT;
    }
    if (k == OLIB_NUM_FLOAT) {
        const float f = static_cast<float>(number);
        std::memcpy(&bits, &f, sizeof bits);
    } else if (k == OLIB_NUM_SIGNED) {
        bits = 0u - mantissa;
    } else {
        bits = mantissa;
    }
    if (value != nullptr)
        *value = bits;
    *kind = k;
    return answer;
}

namespace {

// Shared front part of strtol/strtoul: blanks, sign, base prefix.
struct NumberStart {
    const char* p;
    const char* limit;  // one past the last character that may be examined
    int base;
    bool negative;
};

NumberStart startNumber(const char* text, int base, uint32_t length)
{
    const uint32_t avail = olib_strnlen(text, length);
    const char* limit = text + avail;
    const char* p = text;
    const bool negative = olib_skipBlanksAndSign(text, &p, avail) < 0;
    if (base == 0) {
        if (p + 1 < limit && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            base = 16;
            p += 2;
        } else if (p + 1 < limit && p[0] == '0' && isDigit(p[1])) {
            base = 8;
            p += 1;
        } else {
            base = 10;
        }
    }
    return {p, limit, base, negative};
}

}  // namespace

uint32_t olib_strtol(int32_t* value, const char* text, const char** end, int base, uint32_t length)
{
    if (value == nullptr || text == nullptr || base == 1 || base < 0 || base > 36)
        return OLIB_E_ARG;
    NumberStart s = startNumber(text, base, length);
    int64_t v = 0;
    uint32_t result = OLIB_OK;
    const char* p = s.p;
    for (; p < s.limit && digitValue(*p) < s.base; ++p) {
        if (result != OLIB_OK)
            continue;
        const int d = digitValue(*p);
        v = s.negative ? v * s.base - d : v * s.base + d;
        if (v > 0x7FFFFFFF) {
            v = 0x7FFFFFFF;
            result = OLIB_E_CHAR;
        } else if (v < -0x80000000LL) {
            v = -0x80000000LL;
            result = OLIB_E_BADARG;
        }
    }
    *value = static_cast<int32_t>(v);
    if (end != nullptr)
        *end = p;
    return result;
}

uint32_t olib_strtoul(uint32_t* value, const char* text, const char** end, int base, uint32_t length)
{
    if (value == nullptr || text == nullptr || base == 1 || base < 0 || base > 36)
        return OLIB_E_ARG;
    NumberStart s = startNumber(text, base, length);
    uint64_t v = 0;
    uint32_t result = OLIB_OK;
    const char* p = s.p;
    for (; p < s.limit && digitValue(*p) < s.base; ++p) {
        if (result != OLIB_OK)
            continue;
        v = v * unsigned(s.base) + unsigned(digitValue(*p));
        if (v > 0xFFFFFFFFu) {
            v = 0xFFFFFFFFu;
            result = OLIB_E_CHAR;
        }
    }
    auto u = static_cast<uint32_t>(v);
    // A saturated value stays saturated; negating it would answer 1.
    if (s.negative && result == OLIB_OK)
        u = 0u - u;
    *value = u;
    if (end != nullptr)
        *end = p;
    return result;
}

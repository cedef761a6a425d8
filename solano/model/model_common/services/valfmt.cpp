#include "valfmt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

uint32_t valfmt_searchTable(const int16_t* table, uint32_t count, int32_t value, uint32_t mode)
{
    if (table == nullptr || count == 0 || value <= table[0])
        return 0;
    if (value >= table[count - 1])
        return count - 1;
    uint32_t low = 0, high = count - 1;
    while (high - low > 1) {
        const uint32_t mid = (low + high) / 2;
        if (table[mid] == value)
            return mid;
        if (table[mid] < value)
            low = mid;
        else
            high = mid;
    }
    if (table[low] == value)
        return low;
    if (table[high] == value)
        return high;
    if (mode == 1)
        return low;
    if (mode == 2)
        return high;
    return 2 * value > int32_t(table[low]) + int32_t(table[high]) ? high : low;
}

int16_t valfmt_snapToTable(const int16_t* table, uint32_t count, int32_t value, uint32_t mode)
{
    if (table == nullptr || count == 0)
        return 0;
    return table[valfmt_searchTable(table, count, value, mode)];
}

double valfmt_tablePosition(const int16_t* table, uint32_t count, int32_t value)
{
    if (table == nullptr || count == 0 || value <= table[0])
        return 0;
    if (value >= table[count - 1])
        return double(count - 1);
    const uint32_t low = valfmt_searchTable(table, count, value, 1);
    if (table[low] == value || low + 1 >= count)
        return double(low);
    return low + double(value - table[low]) / double(table[low + 1] - table[low]);
}

uint32_t valfmt_encodeDecimals(char* text, uint32_t size, uint32_t decimals, uint32_t encoding)
{
    if (text == nullptr)
        return 0;
    const uint32_t length = uint32_t(std::strlen(text));
    if (encoding != 1 || decimals == 0 || size <= 2 * length + 1)
        return length;
    std::string out;
    bool fraction = false;
    uint32_t kept = 0;
    for (const char* c = text; *c && kept < 5; ++c) {
        if (*c == '.') {
            out += "\xF0\x5F";
            fraction = true;
            continue;
        }
        ++kept;
        if (fraction && *c >= '0' && *c <= '9') {
            out += '\xF0';
            out += char(0x60 + (*c - '0'));
        } else {
            out += *c;
        }
    }
    std::memcpy(text, out.c_str(), out.size() + 1);
    return uint32_t(out.size());
}

uint32_t valfmt_formatFixed(char* buffer, uint32_t size, int16_t value, uint32_t decimals, uint32_t encoding)
{
    if (buffer == nullptr || size < 18 || decimals > 4)
        return 0;
    const char* infinity = encoding == 1 ? "\x81\x87" : "\xE2\x88\x9E";
    int n;
    if (value == 32767)
        n = std::snprintf(buffer, size, "%s", infinity);
    else if (value <= -29768)
        n = std::snprintf(buffer, size, "-%s", infinity);
    else {
        static const double scale[] = {1, 0.1, 0.01, 0.001, 0.0001};
        if (decimals == 0)
            n = std::snprintf(buffer, size, "%d", int(value));
        else
            n = std::snprintf(buffer, size, "%.*f", int(decimals), value * scale[decimals]);
        if (n < 0)
            return 0;
        return valfmt_encodeDecimals(buffer, size, decimals, encoding) + 1;
    }
    return n < 0 ? 0 : uint32_t(n) + 1;
}

double valfmt_parseSiNumber(const char* text, uint32_t maximum, uint32_t* error)
{
    if (text == nullptr)
        return 0;
    auto fail = [error] {
        if (error)
            *error = 0x80000000;
        return 0.0;
    };
    if (maximum == 0)
        return fail();
    std::vector<char> buffer(size_t(maximum) + 1, '\0');
    uint32_t n = 0;
    for (const char* c = text; *c && n < maximum; ++c)
        if (*c != ' ' && *c != '\t')
            buffer[n++] = *c;
    // strtod, not "%lf": scanf takes the "E" of "2E" as an exponent's start,
    // swallows it and reads 2, losing the prefix. strtod backs off to "2".
    char* end = nullptr;
    const double number = std::strtod(buffer.data(), &end);
    if (end == buffer.data())
        return fail();
    char first = 0, second = 0;
    const int letters = std::sscanf(end, " %c %c", &first, &second);
    if (letters == 2)
        return fail();
    if (letters < 1)
        return number;
    static const struct {
        char letter;
        double factor;
    } prefixes[] = {{'Y', 1e24}, {'Z', 1e21}, {'E', 1e18}, {'P', 1e15}, {'T', 1e12}, {'G', 1e9},
                    {'M', 1e6},  {'k', 1e3},  {'m', 1e-3}, {'u', 1e-6}, {'n', 1e-9}, {'p', 1e-12},
                    {'f', 1e-15}, {'a', 1e-18}, {'z', 1e-21}, {'y', 1e-24}};
    for (const auto& p : prefixes)
        if (p.letter == first)
            return number * p.factor;
    return fail();
}

uint32_t valfmt_countDigits(uint32_t value)
{
    uint32_t digits = 0;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

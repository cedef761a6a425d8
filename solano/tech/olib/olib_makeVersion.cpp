#include "olib_makeVersion.h"

#include "olib_string.h"

uint32_t olib_makeVersion(uint32_t* out, uint32_t kind, uint32_t major, uint32_t minor1, uint32_t minor2, char letter)
{
    if (out == nullptr)
        return 0x80000000;
    const int l = olib_toLower(static_cast<unsigned char>(letter));
    if (kind > 1 || major > 255 || minor1 > 9 || minor2 > 9 || !olib_isLower(l)) {
        *out = 0;
        return 0x80000000;
    }
    *out = (uint32_t(kind == 1 ? 'V' : 'R') << 24) | (major << 16) | ((minor1 * 10 + minor2) << 8) | uint32_t(l - 'a');
    return 0;
}

uint32_t olib_splitVersion(bool* isV, uint32_t* major, uint32_t* minor1, uint32_t* minor2, char* letter, uint32_t value)
{
    const uint32_t k = value >> 24;
    const uint32_t minor = (value >> 8) & 0xFF;
    const uint32_t l = value & 0xFF;
    if ((k != 'V' && k != 'R') || minor >= 100 || l > 25)
        return 0x80000000;
    if (isV != nullptr)
        *isV = k == 'V';
    if (major != nullptr)
        *major = (value >> 16) & 0xFF;
    if (minor1 != nullptr)
        *minor1 = minor / 10;
    if (minor2 != nullptr)
        *minor2 = minor % 10;
    if (letter != nullptr)
        *letter = static_cast<char>('a' + l);
    return 0;
}

uint32_t olib_formatVersion(char* buffer, uint32_t size, uint32_t value)
{
    bool isV = false;
    uint32_t major = 0, m1 = 0, m2 = 0;
    char letter = 'a';
    if (olib_splitVersion(&isV, &major, &m1, &m2, &letter, value) != 0) {
        olib_snprintf(buffer, size, nullptr, "V?.???");
        return 0x80000000;
    }
    if (letter == 'a')
        return olib_snprintf(buffer, size, nullptr, isV ? "V%d.%d%d" : "R%d.%d%d", int(major), int(m1), int(m2));
    return olib_snprintf(buffer, size, nullptr, isV ? "V%d.%d%d%c" : "R%d.%d%d%c", int(major), int(m1), int(m2), letter);
}

// String, memory and character routines of the base library.
#include "olib_string.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> g_doubleByteMode{false};

bool isLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace

uint32_t olib_strnlen(const char* text, uint32_t max)
{
    if (text == nullptr)
        return 0;
    uint32_t n = 0;
    while (n < max && text[n] != '\0')
        ++n;
    return n;
}

uint32_t olib_strlenWithin(const char* text, uint32_t n, uint32_t* length)
{
    if (text == nullptr || length == nullptr) {
        if (length != nullptr)
            *length = 0;
        return OLIB_E_BADARG;
    }
    uint32_t len = olib_strnlen(text, n);
    if (len == n) {
        *length = n;
        return OLIB_E_NOTFOUND;
    }
    *length = len;
    return OLIB_OK;
}

uint32_t olib_strlenUpTo(const char* text, uint32_t n, uint32_t* length)
{
    if (text == nullptr || length == nullptr) {
        if (length != nullptr)
            *length = 0;
        return OLIB_E_BADARG;
    }
    uint32_t len = olib_strnlen(text, n);
    if (len < n || text[n] == '\0') {
        *length = len;
        return OLIB_OK;
    }
    *length = n;
    return OLIB_E_NOTFOUND;
}

uint32_t olib_strncmp(const char* a, const char* b, uint32_t n)
{
    if (a == nullptr || b == nullptr || n == 0)
        return OLIB_E_BADARG;
    for (uint32_t i = 0; i < n; ++i) {
        const auto ca = static_cast<signed char>(a[i]);
        const auto cb = static_cast<signed char>(b[i]);
        if (ca != cb)
            return ca > cb ? 1 : 2;
        if (ca == 0)
            break;
    }
    return 0;
}

void olib_setDoubleByteMode(bool on)
{
    g_doubleByteMode.store(on, std::memory_order_relaxed);
}

bool olib_isDoubleByteMode()
{
    return g_doubleByteMode.load(std::memory_order_relaxed);
}

int olib_strcmp(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return 1;
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    const bool dbcs = olib_isDoubleByteMode();
    for (;;) {
        int ca = *pa++;
        int cb = *pb++;
        bool malformed = false;
        if (dbcs) {
            if (isLeadByte(static_cast<unsigned char>(ca))) {
                if (*pa == 0)
                    malformed = true;
                else
                    ca = (ca << 8) | *pa++;
            }
            if (isLeadByte(static_cast<unsigned char>(cb))) {
                if (*pb == 0)
                    malformed = true;
                else
                    cb = (cb << 8) | *pb++;
            }
        }
        if (ca != cb || ca == 0 || malformed)
            return ca - cb;
    }
}

uint32_t olib_strcpySized(char* destination, uint32_t size, const char* source)
{
    if (destination == nullptr || source == nullptr || size == 0)
        return OLIB_E_BADARG;
    uint32_t i = 0;
    for (; i + 1 < size && source[i] != '\0'; ++i)
        destination[i] = source[i];
    destination[i] = '\0';
    return source[i] != '\0' ? OLIB_E_TRUNCATED : OLIB_OK;
}

uint32_t olib_strncpy(char* destination, const char* source, uint32_t n)
{
    if (destination == nullptr || source == nullptr || n == 0)
        return OLIB_E_BADARG;
    uint32_t i = 0;
    for (; i < n && source[i] != '\0'; ++i)
        destination[i] = source[i];
    destination[i] = '\0';
    return i == n ? 5 : OLIB_OK;
}

uint32_t olib_strnchr(const char* text, char c, uint32_t n, const char** position)
{
    if (position == nullptr)
        return OLIB_E_BADARG;
    *position = nullptr;
    if (text == nullptr || n == 0)
        return OLIB_E_BADARG;
    // n + 1 characters without overflowing the unbounded length.
    for (uint64_t i = 0; i <= uint64_t(n); ++i) {
        if (text[i] == c) {
            *position = text + i;
            return OLIB_OK;
        }
        if (text[i] == '\0')
            break;
    }
    return OLIB_E_NOTFOUND;
}

uint32_t olib_memset(void* buffer, int value, uint32_t n)
{
    if (buffer == nullptr || n == 0)
        return OLIB_E_BADARG;
    std::memset(buffer, value & 0xFF, n);
    return OLIB_OK;
}

uint32_t olib_memcpy(void* destination, const void* source, uint32_t n)
{
    if (destination == nullptr || source == nullptr)
        return OLIB_E_BADARG;
    if (n != 0)
        std::memmove(destination, source, n);
    return OLIB_OK;
}

uint32_t olib_memcmp(const void* a, const void* b, uint32_t n)
{
    if (a == nullptr || b == nullptr)
        return OLIB_E_BADARG;
    const int r = n == 0 ? 0 : std::memcmp(a, b, n);
    return r == 0 ? 0 : (r > 0 ? 1 : 2);
}

uint32_t olib_swapBytes(void* value, uint32_t width)
{
    if (value == nullptr || (width != 1 && width != 2 && width != 4 && width != 8))
        return OLIB_E_BADARG;
    auto* p = static_cast<unsigned char*>(value);
    for (uint32_t i = 0; i < width / 2; ++i) {
        const unsigned char t = p[i];
        p[i] = p[width - 1 - i];
        p[width - 1 - i] = t;
    }
    return OLIB_OK;
}

int olib_skipBlanksAndSign(const char* text, const char** position, uint32_t remaining)
{
    if (text == nullptr || position == nullptr)
        return 0;
    uint32_t i = 0;
    while (i < remaining && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    int sign = 0;
    if (i < remaining && (text[i] == '-' || text[i] == '+')) {
        sign = text[i] == '-' ? -1 : 0;
        ++i;
    }
    *position = text + i;
    return sign;
}

bool olib_isDigit(int c) { return c >= '0' && c <= '9'; }
bool olib_isLower(int c) { return c >= 'a' && c <= 'z'; }
int olib_toLower(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
bool olib_isBlank(int c) { return c == ' ' || c == '\t'; }
bool olib_isPrintable(int c) { return c >= 32 && c <= 126; }
uint32_t olib_identity(uint32_t v) { return v; }

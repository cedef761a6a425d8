// Bounded formatted output with the base library's own small grammar.
#include "olib_string.h"

namespace {

// Appends to the caller's buffer, dropping what does not fit.
struct Sink {
    char* buffer;
    uint32_t capacity;  // characters that may be stored (size - 1)
    uint32_t used = 0;

    void put(char c)
    {
        if (used < capacity)
            buffer[used++] = c;
    }
    void repeat(char c, int n)
    {
        for (int i = 0; i < n; ++i)
            put(c);
    }
};

enum Flags : unsigned { kPlus = 1, kLeft = 2, kZero = 4 };

void putNumber(Sink& out, unsigned flags, int width, char conv, uint32_t arg)
{
    char digits[12];
    int n = 0;
    char sign = 0;
    uint32_t magnitude = arg;
    unsigned base = 10;
    const char* alphabet = "0123456789abcdef";
    if (conv == 'd') {
        const auto v = static_cast<int32_t>(arg);
        if (v < 0) {
            sign = '-';
            magnitude = 0u - arg;  // also right for the most negative value
        } else if (v > 0 && (flags & kPlus)) {
            sign = '+';
        }
    } else if (conv == 'x' || conv == 'X') {
        base = 16;
        if (conv == 'X')
            alphabet = "0123456789ABCDEF";
    }
    do {
        digits[n++] = alphabet[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);

    const int body = n + (sign ? 1 : 0);
    const int pad = width > body ? width - body : 0;
    if (flags & kZero) {
        if (sign)
            out.put(sign);
        out.repeat('0', pad);
    } else if (flags & kLeft) {
        if (sign)
            out.put(sign);
    } else {
        out.repeat(' ', pad);
        if (sign)
            out.put(sign);
    }
    while (n > 0)
        out.put(digits[--n]);
    if ((flags & kLeft) && !(flags & kZero))
        out.repeat(' ', pad);
}

void putString(Sink& out, unsigned flags, int width, const char* s)
{
    if (s == nullptr)
        s = "";
    int len = 0;
    while (s[len] != '\0' && len < 0x7FFFFFFF)
        ++len;
    const int pad = width > len ? width - len : 0;
    if (!(flags & kLeft))
        out.repeat(' ', pad);
    for (int i = 0; i < len && out.used < out.capacity; ++i)
        out.put(s[i]);
    if (flags & kLeft)
        out.repeat(' ', pad);
}

}  // namespace

uint32_t olib_vsnprintf(char* buffer, uint32_t size, uint32_t* written, const char* format, va_list args)
{
    if (written != nullptr)
        *written = 0;
    if (buffer == nullptr || format == nullptr || size == 0)
        return 0x80000000;
    Sink out{buffer, size - 1};
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        ++p;
        if (*p == '%') {
            out.put('%');
            continue;
        }
        unsigned flags = 0;
        for (;; ++p) {
            if (*p == '+')
                flags |= kPlus;
            else if (*p == '-')
                flags |= kLeft;
            else if (*p == '0')
                flags |= kZero;
            else
                break;
        }
        int width = 0;
        while (*p >= '0' && *p <= '9') {
            if (width < 100000)  // a larger field could never fit a 32-bit buffer anyway
                width = width * 10 + (*p - '0');
            ++p;
        }
        switch (*p) {
        case 'd':
            putNumber(out, flags, width, 'd', static_cast<uint32_t>(va_arg(args, int)));
            break;
        case 'u':
        case 'x':
        case 'X':
            putNumber(out, flags, width, *p, va_arg(args, unsigned int));
            break;
        case 'c':
            out.put(static_cast<char>(va_arg(args, int)));
            break;
        case 's':
            putString(out, flags, width, va_arg(args, const char*));
            break;
        case '\0':
            // A lone '%' at the end of the format prints nothing.
            --p;
            break;
        default:
            out.put(*p);
            break;
        }
    }
    buffer[out.used] = '\0';
    if (written != nullptr)
        *written = out.used;
    return 0;
}

uint32_t olib_snprintf(char* buffer, uint32_t size, uint32_t* written, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const uint32_t r = olib_vsnprintf(buffer, size, written, format, args);
    va_end(args);
    return r;
}

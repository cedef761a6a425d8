// Fuzz target: the text parsers read numbers and Base64 from outside files
// with explicit lengths; no input may make them read past that length or
// crash. The text is copied into a buffer of exactly its size, without a
// terminator, so an over-read is caught by the sanitizers.
#include "olib_OVariant.h"
#include "olib_ring.h"
#include "olib_string.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    const uint8_t selector = data[0];
    const size_t n = size - 1;
    std::unique_ptr<char[]> text(new char[n == 0 ? 1 : n]);
    std::memcpy(text.get(), data + 1, n);
    const auto len = static_cast<uint32_t>(n);

    uint32_t value = 0;
    int32_t kind = 0;
    const char* end = nullptr;
    switch (selector % 5) {
    case 0:
        if (len > 0)
            olib_parseNumber(&value, &kind, text.get(), len);
        break;
    case 1: {
        int32_t s = 0;
        olib_strtol(&s, text.get(), &end, selector % 37 == 1 ? 1 : 0, len);
        olib_strtoul(&value, text.get(), &end, 16, len);
        break;
    }
    case 2: {
        OVariant v;
        if (len > 0)
            olib_stringToVariant(&v, &kind, text.get(), len);
        v.setString(text.get(), len);
        break;
    }
    case 3: {
        uint8_t bits[64] = {};
        uint32_t count = 0;
        olib_decodeBase64Bits(bits, &count, sizeof bits, text.get(), len);
        break;
    }
    default: {
        uint32_t length = 0;
        olib_strlenWithin(text.get(), len, &length);
        if (len > 0) {
            const char* pos = nullptr;
            olib_strnchr(text.get(), '/', len - 1, &pos);
        }
        break;
    }
    }
    return 0;
}

#include "InterfaceLists.h"

#include <kestrel/Interfaces.h>

namespace KestrelHost {

using Kestrel::code;

int32_t fillInitialValues(const uint32_t* values, uint32_t bytes, int32_t first, int32_t second, UnitState* out)
{
    if (!out || bytes % 4 != 0)
        return code(0x80000001);
    out->values.clear();
    if (values && bytes)
        out->values.assign(values, values + bytes / 4);
    out->bypass[0] = first;
    out->bypass[1] = second;
    return 0;
}

int32_t fillKeyedTexts(const uint32_t* keys, uint32_t keyBytes, const char* const* texts, uint32_t textBytes,
                       std::vector<KeyedText>* out)
{
    if (!out || keyBytes % 4 != 0)
        return code(0x80000001);
    // On this system a text pointer is wider than the 4 bytes of a key.
    if (textBytes % sizeof(const char*) != 0)
        return code(0x80000002);
    const uint32_t count = keyBytes / 4;
    if (count != textBytes / sizeof(const char*))
        return code(0x80000003);
    // A list that is missing cannot give the entries its count promises.
    if (count != 0 && (!keys || !texts))
        return code(0x80000001);
    out->clear();
    out->reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        out->push_back({keys[i], texts[i] ? std::string(texts[i]) : std::string()});
    return 0;
}

} // namespace KestrelHost

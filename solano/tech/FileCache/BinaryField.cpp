#include "BinaryField.h"

#include <cstring>

namespace FILECACHE {

uint32_t getBinaryValue(const void* bytes, uint32_t size, bool bigEndian)
{
    if (bytes == nullptr)
        return 0;
    const auto* p = static_cast<const uint8_t*>(bytes);
    switch (size) {
    case 1:
        return p[0];
    case 2:
        if (bigEndian)
            return getBE16(p);
        uint16_t v16;
        std::memcpy(&v16, p, 2);
        return v16;
    case 4:
        if (bigEndian)
            return getBE32(p);
        uint32_t v32;
        std::memcpy(&v32, p, 4);
        return v32;
    default:
        return 0;
    }
}

Result setBinaryValue(void* bytes, uint32_t size, uint32_t value, bool bigEndian)
{
    if (bytes == nullptr)
        return kFailed;
    auto* p = static_cast<uint8_t*>(bytes);
    switch (size) {
    case 1:
        p[0] = uint8_t(value);
        break;
    case 2:
        if (bigEndian) {
            putBE16(p, uint16_t(value));
        } else {
            const uint16_t v16 = uint16_t(value);
            std::memcpy(p, &v16, 2);
        }
        break;
    case 4:
        if (bigEndian)
            putBE32(p, value);
        else
            std::memcpy(p, &value, 4);
        break;
    default:
        break;
    }
    return kOk;
}

Result copyTextBounded(char* target, uint32_t targetSize, const char* source, uint32_t sourceLength)
{
    if (target == nullptr || targetSize == 0 || source == nullptr || sourceLength == 0)
        return kFailed;
    const uint32_t n = sourceLength < targetSize - 1 ? sourceLength : targetSize - 1;
    std::memcpy(target, source, n);
    target[n] = '\0';
    return kOk;
}

Result setTextField(void* field, uint32_t width, const char* text)
{
    if (field == nullptr || width == 0)
        return kFailed;
    auto* p = static_cast<char*>(field);
    const uint32_t n = text == nullptr ? 0 : uint32_t(strnlen(text, width));
    if (n > 0)
        std::memcpy(p, text, n);
    std::memset(p + n, 0, width - n);
    return kOk;
}

Result setBytesField(void* field, uint32_t width, const void* bytes, uint32_t count)
{
    if (field == nullptr || width == 0 || bytes == nullptr || count == 0 || count > width)
        return kFailed;
    std::memcpy(field, bytes, count);
    std::memset(static_cast<uint8_t*>(field) + count, 0, width - count);
    return kOk;
}

Result fillBytes(void* bytes, uint32_t count, uint8_t value)
{
    if (bytes == nullptr || count == 0)
        return kFailed;
    std::memset(bytes, value, count);
    return kOk;
}

Result xorBytes(void* bytes, uint32_t count, uint8_t key)
{
    if (bytes == nullptr || count == 0)
        return kFailed;
    if (key == 0)
        return kOk;
    auto* p = static_cast<uint8_t*>(bytes);
    for (uint32_t i = 0; i < count; ++i)
        p[i] ^= key;
    return kOk;
}

Result clampDateTime(FSW_DATETIME* target, const FSW_DATETIME* source)
{
    if (target == nullptr || source == nullptr)
        return kFailed;
    FSW_DATETIME t = *source;
    if (t.year < 2000 || t.year > 3000)
        t.year = 2000;
    if (t.month < 1 || t.month > 12)
        t.month = 1;
    if (t.day < 1 || t.day > 31)
        t.day = 1;
    if (t.hour > 23)
        t.hour = 0;
    if (t.minute > 59)
        t.minute = 0;
    if (t.second > 61)
        t.second = 0;
    *target = t;
    return kOk;
}

}  // namespace FILECACHE

#include "BitField.h"

#include <cstring>

bool mms_isFilterBitSet(const uint8_t* bitmap, uint32_t n)
{
    return bitmap && (bitmap[n / 8] & (0x80u >> (n % 8))) != 0;
}

uint32_t mms_setFilterBit(uint8_t* bitmap, uint32_t n, bool set)
{
    if (!bitmap)
        return 0;
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (n % 8));
    uint8_t& byte = bitmap[n / 8];
    if (set) {
        byte |= mask;
        return MMS::kFlagChanged;
    }
    const bool was = (byte & mask) != 0;
    byte &= static_cast<uint8_t>(~mask);
    return was ? MMS::kFlagChanged : 0;
}

namespace {
// Unlike mms_setFilterBit, a range reports a change only when a bit really flipped.
bool setBitReportingChange(uint8_t* bitmap, uint32_t n, bool set)
{
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (n % 8));
    uint8_t& byte = bitmap[n / 8];
    const uint8_t before = byte;
    byte = set ? (byte | mask) : (byte & static_cast<uint8_t>(~mask));
    return before != byte;
}
} // namespace

// A change-mark range holds the marks below one element, thousands for a
// large one, and is scanned again for each mark cleared: the whole bytes
// between the partial ones at either end are taken eight at a time.
bool mms_isAnyBitSet(const uint8_t* bitmap, uint32_t first, uint32_t count)
{
    if (!bitmap)
        return false;
    const uint64_t end = static_cast<uint64_t>(first) + count;
    uint64_t n = first;
    for (; n < end && n % 8 != 0; ++n)
        if (mms_isFilterBitSet(bitmap, uint32_t(n)))
            return true;
    if (n >= end)
        return false;
    const uint8_t* p = bitmap + n / 8;
    const uint8_t* const whole = bitmap + end / 8;
    for (; whole - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (word != 0)
            return true;
    }
    for (; p < whole; ++p)
        if (*p != 0)
            return true;
    for (n = end / 8 * 8; n < end; ++n)
        if (mms_isFilterBitSet(bitmap, uint32_t(n)))
            return true;
    return false;
}

uint32_t mms_setBitRange(uint8_t* bitmap, uint32_t first, uint32_t count, bool set)
{
    if (!bitmap || count == 0)
        return 0;
    uint32_t changed = 0;
    uint32_t n = first;
    const uint64_t end = static_cast<uint64_t>(first) + count;
    // Leading partial byte, whole bytes, trailing partial byte.
    while (n < end && (n % 8) != 0)
        changed |= setBitReportingChange(bitmap, n++, set);
    while (end - n >= 8) {
        uint8_t& byte = bitmap[n / 8];
        const uint8_t value = set ? 0xFF : 0x00;
        changed |= (byte != value);
        byte = value;
        n += 8;
    }
    while (n < end)
        changed |= setBitReportingChange(bitmap, n++, set);
    return changed ? MMS::kFlagChanged : 0;
}

uint32_t mms_copyBitRange(uint8_t* target, uint32_t targetFirst, const uint8_t* source,
                          uint32_t sourceFirst, uint32_t count)
{
    if (!target)
        return MMS::kErrArgument;
    if (!source)
        return mms_setBitRange(target, targetFirst, count, false);
    for (uint32_t i = 0; i < count; ++i)
        mms_setFilterBit(target, targetFirst + i, mms_isFilterBitSet(source, sourceFirst + i));
    return 0;
}

uint8_t* mms_elementAddress(uint8_t* base, uint32_t offset, uint32_t elementSize, uint32_t index)
{
    return base + offset + static_cast<size_t>(elementSize) * index;
}

uint8_t* mms_strideAddress(const MmsStrideRecord& record, uint32_t index)
{
    return record.base + static_cast<size_t>(index) * record.stride;
}

uint32_t mms_rangeElementCount(const uint32_t* from, const uint32_t* to, uint32_t levels)
{
    if (!to || levels == 0)
        return 0;
    uint64_t count = 1;
    for (uint32_t k = 0; k < levels; ++k) {
        const uint32_t f = from ? from[k] : 0;
        if (to[k] < f)
            return 0;
        count *= static_cast<uint64_t>(to[k]) - f + 1;
        if (count > 0xFFFFFFFFu)
            return 0;  // cannot be a real range: no tree holds that many elements
    }
    return static_cast<uint32_t>(count);
}

uint32_t mms_decodePrmType(uint32_t* kind, uint32_t* elementSize, uint32_t typeCode, uint32_t textSize)
{
    uint32_t k;
    uint32_t size;
    if (typeCode == 256) {
        k = 1;
        size = 1;
    } else {
        size = typeCode & 0xFF;
        switch ((typeCode >> 8) & 0xFF) {
        case 0: k = 0; break;
        case 1: k = 1; break;
        case 2: k = 2; size = textSize; break;
        case 3: k = 3; break;
        default: k = 5; break;
        }
    }
    if (kind)
        *kind = k;
    if (elementSize)
        *elementSize = size;
    return 0;
}

uint32_t mms_swapBytes(void* value, uint32_t width)
{
    if (!value || (width != 2 && width != 4 && width != 8))
        return 0;
    auto* p = static_cast<uint8_t*>(value);
    for (uint32_t i = 0; i < width / 2; ++i) {
        const uint8_t t = p[i];
        p[i] = p[width - 1 - i];
        p[width - 1 - i] = t;
    }
    return 0;
}

uint32_t mms_strnlen(const char* text, uint32_t maximum)
{
    if (!text)
        return 0;
    uint32_t n = 0;
    while (n < maximum && text[n] != '\0')
        ++n;
    return n;
}

uint32_t mms_copyTagName(char* target, const char* source)
{
    if (!target || !source)
        return MMS::kErrArgument;
    const uint32_t n = mms_strnlen(source, 24);
    if (n == 0 || n >= 24)
        return MMS::kErrArgument;
    std::memcpy(target, source, n);
    target[n] = '\0';
    return 0;
}

uint32_t mms_appendPathName(char* buffer, uint32_t bufferSize, const char* name, bool leadingSlash)
{
    if (!buffer || !name)
        return MMS::kErrArgument;
    const uint32_t length = mms_strnlen(buffer, bufferSize);
    const uint32_t nameLength = mms_strnlen(name, 24);
    const bool separator = length != 0 || leadingSlash;
    const uint64_t needed = static_cast<uint64_t>(length) + (separator ? 1 : 0) + nameLength + 1;
    if (needed > bufferSize)
        return MMS::kErrArgument;
    uint32_t at = length;
    if (separator)
        buffer[at++] = '/';
    std::memcpy(buffer + at, name, nameLength);
    return 0;
}

uint32_t mms_addPathNameLength(uint32_t* length, const char* name, bool leadingSlash)
{
    if (!length || !name)
        return MMS::kErrArgument;
    if (*length != 0 || leadingSlash)
        *length += 1;
    *length += mms_strnlen(name, 24);
    return 0;
}

uint8_t* mms_nextChainEntry(MmsChainCursor* cursor)
{
    if (!cursor || !cursor->base || cursor->offset == 0)
        return nullptr;
    uint8_t* entry = cursor->base + cursor->offset;
    uint32_t next;
    std::memcpy(&next, entry, sizeof next);
    cursor->offset = next;
    return entry;
}

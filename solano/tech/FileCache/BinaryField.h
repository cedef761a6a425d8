// Field functions of the stored formats: big-endian integers, fixed-width
// text and byte fields, padding to four bytes, the one-byte XOR and the
// date-time clamp.
#pragma once

#include <cstdint>

#include "FileCacheResult.h"
#include "fsw.h"

namespace FILECACHE {

// size 1, 2 or 4; another size or null bytes give 0.
uint32_t getBinaryValue(const void* bytes, uint32_t size, bool bigEndian);
Result setBinaryValue(void* bytes, uint32_t size, uint32_t value, bool bigEndian);

inline uint32_t getBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint16_t getBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline void putBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void putBE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// Copies min(sourceLength, targetSize - 1) characters and a terminator.
Result copyTextBounded(char* target, uint32_t targetSize, const char* source, uint32_t sourceLength);
// Text up to its terminator or the width, zero-filled; a text as wide as the
// field keeps no terminator; null text zero-fills.
Result setTextField(void* field, uint32_t width, const char* text);
Result setBytesField(void* field, uint32_t width, const void* bytes, uint32_t count);
Result fillBytes(void* bytes, uint32_t count, uint8_t value);
Result xorBytes(void* bytes, uint32_t count, uint8_t key);

inline constexpr uint32_t paddingTo4(uint64_t n) { return n == 0 ? 0 : uint32_t(3 - ((n - 1) % 4)); }
inline constexpr uint64_t roundUpTo4(uint64_t n) { return n + paddingTo4(n); }

// Copies a date-time record with every field brought into range.
Result clampDateTime(FSW_DATETIME* target, const FSW_DATETIME* source);

}  // namespace FILECACHE

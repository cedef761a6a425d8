// Shared by the parts of the element: bit arrays of the change planes and
// safe bits, and the checks of a caller's parameter buffer.
#pragma once
#include <cstdint>

#include "Element.h"

namespace vega::element_detail {

inline bool TestBit(const uint8_t* bits, uint32_t n) { return (bits[n >> 3] >> (n & 7)) & 1; }
inline void SetBit(uint8_t* bits, uint32_t n) { bits[n >> 3] = uint8_t(bits[n >> 3] | (1u << (n & 7))); }
inline void ClearBit(uint8_t* bits, uint32_t n) { bits[n >> 3] = uint8_t(bits[n >> 3] & ~(1u << (n & 7))); }
inline void SetBitRange(uint8_t* bits, uint32_t count)
{
    for (uint32_t n = 0; n < count; ++n) SetBit(bits, n);
}
inline uint32_t BitBytes(uint32_t bits) { return (bits + 7) / 8; }

inline uint32_t ArrayBytes(uint8_t valueType, uint32_t channels)
{
    uint32_t width = TypeWidth(valueType);
    if (width == 0) return channels == 0 ? 0 : (channels - 1) / 8 + 1;
    return width * channels;
}

// The caller's buffer is read or written in host order, 16- and 32-bit values
// in place, so it must be aligned for them as well as large enough for every
// channel.
inline MemStatus CheckParamBuffer(const ParamInfo* info, bool haveValues, const void* buffer, uint32_t bytes,
                                  uint32_t channels)
{
    if (!info) return kMemOutOfRange;
    if (!haveValues) return kMemNotSupported;
    const uint32_t width = TypeWidth(info->valueType);
    if ((width == 2 || width == 4) && reinterpret_cast<uintptr_t>(buffer) % width != 0) return kMemNotSupported;
    if (bytes < ArrayBytes(info->valueType, channels)) return kMemBufferTooSmall;
    return kMemOk;
}

}  // namespace vega::element_detail

#pragma once
// Internal to the element's source files: the area and event codes and the
// bit access they share.

#include <cstdint>

#include "Element.h"

namespace kx3b::detail {

constexpr uint32_t kAreaCurrent = 0;
constexpr uint32_t kEventValueWritten = 28;

inline bool GetBit(const uint8_t* bits, uint32_t i) { return (bits[i / 8] >> (i % 8)) & 1; }

} // namespace kx3b::detail

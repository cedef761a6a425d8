// The gain ranges a graphic EQ rack can be set to, by name, in hundredths of
// a decibel; the GEQ racks' parameter links clamp band gains to them.
#pragma once

#include <cstdint>

constexpr uint32_t GEQ_RANGE_COUNT = 4;

// Null for an index of 4 or more.
const char* geqRange_getName(uint32_t index);
// 0 for an index of 4 or more.
int32_t geqRange_getMin(uint32_t index);
int32_t geqRange_getMax(uint32_t index);

#pragma once

#include <cstdint>

namespace jn8s {

struct MemModelTable;

// Edition codes of element 438 parameter 1: four characters, the first in the
// most significant byte. Only their order matters (third < first < second).
inline constexpr uint32_t kThirdEditionCode = 0x45313030;   // "E100"
inline constexpr uint32_t kFirstEditionCode = 0x45323030;   // "E200"
inline constexpr uint32_t kSecondEditionCode = 0x45333030;  // "E300"

// Fader positions 0 to 1023 as levels in hundredths of a decibel; position 0
// is minus infinity (-32768).
const int16_t* FaderLevels();

// The JN8S model table: the memory's own tables and procedures with the
// model's value get procedures, initial data setters, record upgrades and
// initial record images.
const MemModelTable& JN8SModelTable();

}  // namespace jn8s

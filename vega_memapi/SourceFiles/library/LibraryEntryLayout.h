#pragma once
// Internal to the library base's source files: where the fields of an entry's
// header sit.

#include <cstdint>

namespace vega::detail {

constexpr uint32_t kTitleOffset = 0;
constexpr uint32_t kAttributeOffset = 18;
constexpr uint32_t kVariantOffset = 19;

}  // namespace vega::detail

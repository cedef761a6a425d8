// Shared by the parts of the root channel linker: the deepest level path a
// linked parameter has.
#pragma once
#include <cstdint>

namespace MMSFUNC::linker_detail {

constexpr uint32_t kMaxLevels = 5;

} // namespace MMSFUNC::linker_detail

// The focus settings of a scene's info field that are examined before a
// scene is written, in the order they are examined.
#pragma once
#include <cstdint>

namespace MMSFUNC {

inline constexpr uint32_t kSceneFocusPathCount = 14;
extern const char* const kSceneFocusPaths[kSceneFocusPathCount];

} // namespace MMSFUNC

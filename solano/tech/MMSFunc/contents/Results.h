// Result words of the library contents and the channel link: 0 success,
// bit 31 set a failure.
#pragma once
#include <cstdint>

namespace MMSFUNC {

inline constexpr uint32_t kResultOk = 0;
inline constexpr uint32_t kResultFailed = 0x80000000u;

inline constexpr bool isFailed(uint32_t r) { return (r & 0x80000000u) != 0; }

} // namespace MMSFUNC

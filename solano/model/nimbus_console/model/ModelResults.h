// Result words of the model framework: bit 31 set is a failure.
#pragma once
#include <cstdint>

namespace ModelFramework {

inline constexpr uint32_t kFailed = 0x80000000u;
inline constexpr uint32_t kUnregistered = 0x80000002u;  // not served here, or no such root
inline constexpr uint32_t kBadUnit = 0x80000003u;
inline constexpr uint32_t kTooShort = 0x80000005u;
inline constexpr uint32_t kNullArgument = 0x8000000Bu;
inline constexpr uint32_t kNoCore = 0x8000000Cu;        // no core, no access, or an array too short
inline constexpr uint32_t kNoMatch = 0x8000000Du;       // the address did not resolve

inline bool failed(uint32_t result)
{
    return (result & 0x80000000u) != 0;
}

} // namespace ModelFramework

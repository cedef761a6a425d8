// Result words of the UI sides: bit 31 set is a failure.
#pragma once
#include <cstdint>

namespace UI {

inline constexpr uint32_t kFailed = 0x80000000u;
inline constexpr uint32_t kMalformed = 0x80000002u;    // a message of another kind or layout
inline constexpr uint32_t kBadRequest = 0x80000003u;   // a request that does not fit its message
inline constexpr uint32_t kWaitTimedOut = 0x80000007u; // a finished flag that never came
inline constexpr uint32_t kNotConnected = 0x80000008u;
inline constexpr uint32_t kNotAvailable = 0x8000000Au; // a service this program does not have

inline bool failedResult(uint32_t result)
{
    return (result & 0x80000000u) != 0;
}

} // namespace UI

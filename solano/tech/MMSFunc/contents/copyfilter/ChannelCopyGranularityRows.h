// The console's channel copy granularity settings and the parameters each
// releases, for input channels and for output channels ("#ChType" is the
// output kind). A row names its setting in "SELF/ConsoleSetup" (level 1 the
// granularity set, then the element), the placeholder an element number
// fills, and the switch that must be on for the row to count.
#pragma once
#include <cstdint>

namespace MMSFUNC {

struct GranularityRow {
    const char* setting;
    const char* placeholder;  // null: the row has no element placeholder
    const char* condition;    // null: always counted
    uint32_t parameterCount;
    const char* const* parameters;
};

inline constexpr uint32_t kInputGranularityRowCount = 21;
inline constexpr uint32_t kOutputGranularityRowCount = 13;
extern const GranularityRow kInputGranularityRows[kInputGranularityRowCount];
extern const GranularityRow kOutputGranularityRows[kOutputGranularityRowCount];

// Released as well when any input setting was found on.
inline constexpr const char* kStereoInputTypeRelease = "Mixing/InputChannel:#Ch/Signal:0/StereoInputType:0";

} // namespace MMSFUNC

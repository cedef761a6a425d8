// The KX3B fader law: level in 0.01 dB for each of the 1024 fader positions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kx3b::rules {

constexpr int16_t kNoSignal = -32768;

// Positions where the law changes its step, with their level; between two
// rows the level rises evenly, position 0 is no signal.
struct FaderBreak {
    int16_t position;
    int16_t level;
};
inline constexpr FaderBreak kFaderBreaks[] = {{1, -13800}, {15, -9600},  {33, -7800},
                                              {223, -4000}, {423, -2000}, {1023, 1000}};

constexpr std::array<int16_t, 1024> MakeFaderLaw()
{
    std::array<int16_t, 1024> t{};
    t[0] = kNoSignal;
    t[1] = kFaderBreaks[0].level;
    for (std::size_t b = 1; b < std::size(kFaderBreaks); ++b) {
        const FaderBreak lo = kFaderBreaks[b - 1], hi = kFaderBreaks[b];
        const int step = (hi.level - lo.level) / (hi.position - lo.position);
        for (int i = lo.position + 1; i <= hi.position; ++i)
            t[std::size_t(i)] = int16_t(lo.level + step * (i - lo.position));
    }
    return t;
}

inline constexpr std::array<int16_t, 1024> kFaderLaw = MakeFaderLaw();

// The offset in 0.01 dB of a fader position from a reference position,
// within -15 and +15 dB; a fader at 0 is 15 dB down from any reference but 0.
int FaderOffset(int32_t position, int32_t reference);

// The last position whose level is not above the given level (1023 above the law).
int FaderPositionForLevel(int level);

} // namespace kx3b::rules

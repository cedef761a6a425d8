// Only the first four effect types' maxima are known (the reverbs; the JN8S
// console holds the same values for its first four types). For every other
// type a parameter keeps its static maximum: a maximum of 0 would clamp
// every effect parameter of that type to 0.
#include "EffectLimits.h"

namespace kx3b::rules {

namespace {
constexpr int kKnownTypes = 4;
constexpr uint16_t kReverbMaxima[32] = {5000, 83, 9, 23, 10, 100, 104, 101, 1000, 100, 61, 120, 215, 159,
                                        0,    0,  0, 0,  0,  0,   0,   0,   0,    0,   0,  0,   0,   0,
                                        0,    0,  0, 0};
} // namespace

int32_t EffectParameterMaximum(int32_t effectType, uint32_t parameter, int32_t staticMaximum)
{
    if (parameter < 11 || parameter > 42 || effectType < 0 || effectType >= kKnownTypes)
        return staticMaximum;
    return kReverbMaxima[parameter - 11];
}

} // namespace kx3b::rules

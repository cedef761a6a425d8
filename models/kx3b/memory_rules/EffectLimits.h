// The maxima of the effect parameters (11 to 42 of an effect unit) by effect type.
#pragma once

#include <cstdint>

namespace kx3b::rules {

// The maximum of an effect parameter for an effect type: the console's own
// table where we know it, else the parameter's static maximum.
int32_t EffectParameterMaximum(int32_t effectType, uint32_t parameter, int32_t staticMaximum);

} // namespace kx3b::rules

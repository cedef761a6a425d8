#include "FaderLaw.h"

namespace kx3b::rules {

static_assert(kFaderLaw[15] == -9600 && kFaderLaw[33] == -7800 && kFaderLaw[223] == -4000 &&
              kFaderLaw[423] == -2000 && kFaderLaw[1023] == 1000);

int FaderOffset(int32_t position, int32_t reference)
{
    if (position == 0)
        return reference != 0 ? -1500 : 0;
    const auto at = [](int32_t v) { return int(kFaderLaw[std::size_t(v < 0 ? 0 : v > 1023 ? 1023 : v)]); };
    const int d = at(position) - at(reference);
    return d < -1500 ? -1500 : d > 1500 ? 1500 : d;
}

int FaderPositionForLevel(int level)
{
    int found = 0;
    for (int i = 0; i < 1024; ++i)
        if (kFaderLaw[std::size_t(i)] <= level)
            found = i;
    return found;
}

} // namespace kx3b::rules

#include "FaderLaw.h"

namespace kx3b::rules {

static_assert(kFaderLaw[15] == -9600 && kFaderLaw[33] == -7800 && kFaderLaw[223] == -4000 &&
              kFaderLaw[423] == -2000 && kFaderLaw[1023] == 1000);

int FaderPositionForLevel(int level)
{
    int found = 0;
    for (int i = 0; i < 1024; ++i)
        if (kFaderLaw[std::size_t(i)] <= level)
            found = i;
    return found;
}

} // namespace kx3b::rules

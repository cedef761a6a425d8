#pragma once

#include <cstdio>

#include "TQ.h"
#include "support/EndToEnd.h"

// Faults that lie in another model's area and that a check of these tests
// runs into. Each is tested for as it stands, so the check it holds back
// runs again, unchanged, once the fault is mended.
namespace known_faults {

// The TQ initial scene leaves every rack's mount type at 0 (nothing
// mounted), although the TQ default rule for rack mounts mounts graphic
// equalizers in racks 1 to 4 and effects in racks 5 to 8. A conversion into
// TQ then changes the mount type of racks 5 to 8 to "effect", and TQ's rack
// rule puts the rack's effect back to its defaults: the effect type written
// just before the mount type is lost. Mend: the TQ initial scene holds the
// mount types its default rule gives (element 133: 1, 1, 1, 1, 3, 3, 3, 3)
// and, as TQ's rack rule leaves a freshly mounted graphic equalizer, the
// side switches of the equalizers in racks 1 to 4 on (element 135,
// parameters 3 and 4).
inline bool TQInitialRacksUnmounted() {
    testing_support::ModelPtr tq(TQ::create());
    return testing_support::Get(*tq, "kRackMountEffect/kRackMountType", 4, 0) != 3;
}

inline void Report(const char* check) {
    std::printf("[ KNOWN FAULT ] held back until the TQ initial scene mounts its racks: %s\n", check);
}

}  // namespace known_faults

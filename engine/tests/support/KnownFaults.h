#pragma once

#include <cstdio>
#include <memory>

#include "ModelFiles.h"
#include "TQ.h"
#include "support/EndToEnd.h"
#include "utilities/Exceptions.h"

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

// Whether a fresh TQ model refuses the value.
inline bool TQRefuses(const char* name, int index, int sub, int value) {
    testing_support::ModelPtr tq(TQ::create());
    try {
        std::unique_ptr<IParameter> p(tq->CreateParameter(name));
        tq->SetValue(p.get(), index, value, sub);
        return false;
    } catch (ConverterException* raw) {
        delete raw;
        return true;
    }
}

// The TQ graphic equalizers (element 134) start unmounted (their mount types,
// element 132, at 0 where TQ's default rule gives 1 to the first four) and
// with their side switches off: TQ refuses a graphic EQ library entry's band
// gains and the side switch the JN8S switch lands on. Mend: the TQ initial
// scene holds the mount types of element 132 its default rule gives, and the
// side switches of the mounted equalizers on.
inline int TQGraphicEQLibraryRefusals() {
    return int(TQRefuses("kGEQ/Gain", 0, 12, 30)) + int(TQRefuses("kGEQ/Type-OnR", 0, 4, 1));
}

// A TQ file carries no setup memory: the mute safes (elements 285 to 288)
// lie in no record the TQ model writes. Mend: the TQ current-memory record
// (or a setup record of its own) carries them.
inline bool TQFilesLoseTheSetup() {
    testing_support::ModelPtr tq(TQ::create());
    testing_support::Set(*tq, "kMuteSafeInput/kMuteSafeOn", 3, 0, 1);
    tq->StoreCurrentSceneMemory(1);
    testing_support::ModelPtr back(TQ::create());
    model_files::Read(*back, model_files::Encode(*tq));
    return testing_support::Get(*back, "kMuteSafeInput/kMuteSafeOn", 3, 0) != 1;
}

inline void Report(const char* check) { std::printf("[ KNOWN FAULT ] held back: %s\n", check); }

}  // namespace known_faults

#pragma once

#include <cstdint>

#include "Jn8sMemory.h"

namespace jn8s {

// The related procedures the JN8S model carries, by the index the memory's
// element data gives each element.
inline constexpr uint32_t kRelatedProcCount = 133;
const RelatedProc* RelatedProcs();
// Adds the rules of console-wide state (selection, cue, racks, access
// levels, setup) to the table.
void AddConsoleRules(RelatedProc* table);
// Adds the rules of the cue system and of the setup (racks, focus, surround).
void AddCueRules(RelatedProc* table);
void AddSetupRules(RelatedProc* table);
// Selecting a bus while a cue is on: the cues are cleared unless a cue
// change is running, and the bus's cue comes on when it was on or the
// channel selected before (previousCode) was a mix or matrix with its cue on.
void CueFollow(CElement* const* elements, int32_t previousCode, uint32_t busCue, uint32_t busChannel,
               uint32_t planes);
// The layer map (element 320) of fader layer 0-10: the selected layer's
// codes, and the first row's too when it shows that layer.
void ApplyLayerRule(CElement* const* elements, uint32_t layer, uint32_t planes);

}  // namespace jn8s

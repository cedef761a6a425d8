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
// The layer map (element 320) of fader layer 0-10: the selected layer's
// codes, and the first row's too when it shows that layer.
void ApplyLayerRule(CElement* const* elements, uint32_t layer, uint32_t planes);

}  // namespace jn8s

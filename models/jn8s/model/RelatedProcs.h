#pragma once

#include <cstdint>

#include "Jn8sMemory.h"

namespace jn8s {

// The related procedures the JN8S model carries, by index, and the element
// descriptor table with those indexes given to the elements that use them.
inline constexpr uint32_t kRelatedProcCount = 133;
const RelatedProc* RelatedProcs();
const uint32_t* ElementDescTableWithRelatedProcs(const uint32_t* elementDescTable);

}  // namespace jn8s

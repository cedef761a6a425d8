#pragma once

#include "Jn8sMemory.h"

namespace jn8s {

// Value get procedures by number (0 to 14) and the 18 initial data setters.
extern const GetProc kGetProcs[15];
extern const ElementProc kInitialDataProcs[18];

}  // namespace jn8s

// Helpers of the JN8S memory rules that libraries call on their own.
#pragma once

#include "Jn8sMemory.h"

namespace jn8s {

// Writes the effective on state of every input, mix, matrix and stereo
// channel into elements 428 to 431.
void UpdateChannelOnSummaries(CElement* const* elements, uint32_t planes);

}  // namespace jn8s

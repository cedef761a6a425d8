// Recall protection marks of a scene recall.
#pragma once

#include "RuleSupport.h"

namespace kx3b::rules {

// Marks what recall-safe and focus settings (and pairs) keep from the recall.
void MarkRecallProtection(ElementTable e);
// Clears the marks after the recall.
void ClearRecallProtection(ElementTable e);

} // namespace kx3b::rules

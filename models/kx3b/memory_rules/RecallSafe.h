// Recall protection marks of a scene recall.
#pragma once

#include <functional>

#include "RuleSupport.h"

namespace kx3b::rules {

// A value of the entry being recalled; false where the entry holds none.
using EntryValue = std::function<bool(uint32_t element, uint32_t channel, uint32_t parameter, int32_t* value)>;

// Marks what recall-safe and focus settings (and pairs) keep from the recall.
// Pairs whose halves would part take their links and gang modes from what
// the entry and the kept half allow.
void MarkRecallProtection(ElementTable e, const EntryValue& entry, uint32_t planes);
// Clears the marks after the recall.
void ClearRecallProtection(ElementTable e);

} // namespace kx3b::rules

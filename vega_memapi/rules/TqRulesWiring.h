// Plugs the TQ rule library into a TQ model table: every procedure table, the
// related row of each element, the write constraint and get proc of each
// parameter, and the procedure indexes of the record types that use them.
#pragma once

#include "TqModelTable.h"

namespace vega::tq {

void WireRules(CTqModelTable& table);

}  // namespace vega::tq

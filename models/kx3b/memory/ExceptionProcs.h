// The value rules the set path consults before a write (exception
// procedures 1-95, by the index a parameter's information names) and the
// two lookups of the patch sources they rely on.
#pragma once

#include "Kx3bTypes.h"

namespace kx3b {

inline constexpr uint32_t kExceptionProcCount = 96;
// Index 0 and the empty rows 21, 78 and 90 are null (no rule).
const ExceptionProc* ExceptionProcTable();

// Source number n as a channel of the shadowed patch elements: 1-64 element
// 125, 65-120 126, 121-156 133, 157 and above 134; false for 0.
bool memSplitSource(uint32_t n, uint32_t* index, uint32_t* element);
// Whether the output patch source of the record's channel is an external
// port that element 199 or 200 flags.
bool memIsPortFlagged(ElementTable, const ValueRecord*);

} // namespace kx3b

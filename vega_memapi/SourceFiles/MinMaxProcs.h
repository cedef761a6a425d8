// The TQ family's limit procs: limits that depend on other values of the
// memory (days of a month, effect type, library entries, dynamics type,
// receiver model). Entry 0 is the empty proc.
#pragma once

#include "ModelTable.h"

namespace vega::tq {

constexpr uint32_t kMinMaxProcCount = 28;
extern const MinMaxProc kMinMaxProcs[kMinMaxProcCount];

// Last day index (days − 1) of a month (0-11) of a year.
int32_t LastDayOfMonth(int32_t year, int32_t month);

}  // namespace vega::tq

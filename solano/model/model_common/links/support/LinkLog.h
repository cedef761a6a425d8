// Warnings of the parameter links: a link that cannot finish what a change
// asks of it says so through the console software's log (olib_log.h), which
// is silent unless a sink is attached.
#pragma once
#include <cstdint>

namespace ParameterLink {

void linkWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Warnings made since the process started (a test's measure).
uint32_t linkWarningCount();

} // namespace ParameterLink

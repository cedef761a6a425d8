// Warnings of the parameter links. A link that cannot finish what a change
// asks of it says so here; the console software's system log takes them
// once it is installed as the sink (device control does that).
#pragma once
#include <cstdint>

namespace ParameterLink {

using LinkLogSink = void (*)(const char* text);

// Formats and passes one warning to the sink.
void linkWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The sink gets every later warning; null drops them. Returns the previous one.
LinkLogSink setLinkLogSink(LinkLogSink sink);

// Warnings made since the process started (a test's measure).
uint32_t linkWarningCount();

} // namespace ParameterLink

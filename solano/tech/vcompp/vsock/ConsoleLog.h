// The system log of the console software as the communication layers see it:
// entries (level 0 fatal .. 4 internal, a code below 80, a short text) go to
// the sink the host installs; without one they are dropped.
#pragma once

#include <cstdint>

namespace ConsoleLog {

using Sink = void (*)(uint32_t level, uint32_t code, const char* text);
void setSink(Sink sink);
// Formats into at most 127 characters.
uint32_t put(uint32_t level, uint32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));

} // namespace ConsoleLog

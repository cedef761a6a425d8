// Where the console software's diagnostic lines go. In normal use they go
// nowhere: nothing of the console software writes to the program's standard
// output or error. A program that wants them (a trace the user asked for)
// attaches a sink; each library that links the console software has a sink
// of its own.
#pragma once

#include <cstdint>

// Called with one line (terminated text, usually ending in '\n'), one call at
// a time. A sink must not log itself.
using OLIB_LOG_SINK = void (*)(void* context, const char* line);

// Attaches a sink (null detaches); the previous one is not called afterwards.
void olib_setLogSink(OLIB_LOG_SINK sink, void* context);
bool olib_hasLogSink();

// Formats with the C library's grammar into at most 511 characters and hands
// the text to the sink; nothing happens without one.
void olib_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void olib_logText(const char* text);

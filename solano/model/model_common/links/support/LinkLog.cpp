#include "LinkLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "olib_log.h"

namespace ParameterLink {

namespace {
std::atomic<uint32_t> warnings{0};
} // namespace

void linkWarning(const char* format, ...)
{
    warnings.fetch_add(1, std::memory_order_relaxed);
    if (!format || !olib_hasLogSink())
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    olib_log("[ ParameterLink ] WARNING: %s\n", text);
}

uint32_t linkWarningCount()
{
    return warnings.load(std::memory_order_relaxed);
}

} // namespace ParameterLink

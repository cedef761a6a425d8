#include "ConsoleLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace ConsoleLog {

namespace {
std::atomic<Sink> g_sink{nullptr};
}

void setSink(Sink sink)
{
    g_sink.store(sink);
}

uint32_t put(uint32_t level, uint32_t code, const char* format, ...)
{
    Sink sink = g_sink.load();
    if (sink == nullptr || format == nullptr)
        return 0;
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sink(level, code, text);
    return 0;
}

} // namespace ConsoleLog

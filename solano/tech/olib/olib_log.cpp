#include "olib_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

// The mutex both guards the pair and serialises the sink's calls, so a sink
// that writes a file needs no lock of its own.
std::mutex g_sinkMutex;
OLIB_LOG_SINK g_sink = nullptr;
void* g_context = nullptr;
// Lets the silent case skip the formatting and the lock.
std::atomic<bool> g_attached{false};

} // namespace

void olib_setLogSink(OLIB_LOG_SINK sink, void* context)
{
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = sink;
    g_context = sink ? context : nullptr;
    g_attached.store(sink != nullptr, std::memory_order_release);
}

bool olib_hasLogSink()
{
    return g_attached.load(std::memory_order_acquire);
}

void olib_logText(const char* text)
{
    if (text == nullptr || !g_attached.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    if (g_sink)
        g_sink(g_context, text);
}

void olib_log(const char* format, ...)
{
    if (format == nullptr || !g_attached.load(std::memory_order_acquire))
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    olib_logText(line);
}

#include "LinkLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace ParameterLink {

namespace {
std::atomic<LinkLogSink> sink{nullptr};
std::atomic<uint32_t> warnings{0};
} // namespace

void linkWarning(const char* format, ...)
{
    warnings.fetch_add(1, std::memory_order_relaxed);
    LinkLogSink s = sink.load(std::memory_order_acquire);
    if (!s || !format)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    s(text);
}

LinkLogSink setLinkLogSink(LinkLogSink s)
{
    return sink.exchange(s, std::memory_order_acq_rel);
}

uint32_t linkWarningCount()
{
    return warnings.load(std::memory_order_relaxed);
}

} // namespace ParameterLink

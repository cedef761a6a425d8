#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "krnl.h"
#include "olib_log.h"
#include "systemlog.h"

namespace {

// The task woken for every queued entry (the console's log writer) and its bit.
constexpr int32_t kWriterTask = 19;
constexpr uint32_t kWriterEvent = 0x2;

struct Ring {
    std::mutex mutex;
    SystemLogEntry slots[SYSTEMLOG_SLOTS] = {};
    uint32_t write = 0;
    uint32_t read = 0;
    uint32_t dropped = 0;

    uint32_t waiting() const { return write >= read ? write - read : write + SYSTEMLOG_SLOTS - read; }
};

Ring& ring()
{
    static Ring r;
    return r;
}

const char* levelName(int32_t level)
{
    static const char* const kNames[] = {"FATAL", "WARNING", "CAUTION", "SYSINFO", "INTERNAL", ""};
    return level >= 0 && level < 6 ? kNames[level] : "";
}

} // namespace

uint32_t eventBuf_putLog(int32_t level, uint32_t code, const char* format, ...)
{
    if (level < 0 || level >= 6 || code >= 80)
        return 0x80000003;
    SystemLogEntry entry{};
    entry.level = level;
    entry.code = code;
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(entry.text, SYSTEMLOG_TEXT_SIZE - 1, format, args);
        va_end(args);
    }
    for (char* c = entry.text; *c; ++c)
        if (*c < 32 || *c > 126 || *c == '|')
            *c = ' ';
    {
        Ring& r = ring();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Nothing takes entries out in this program: the oldest gives way,
        // so that the latest events are always the ones kept.
        if (r.waiting() >= SYSTEMLOG_SLOTS - 1) {
            r.read = (r.read + 1) % SYSTEMLOG_SLOTS;
            ++r.dropped;
        }
        r.slots[r.write] = entry;
        r.write = (r.write + 1) % SYSTEMLOG_SLOTS;
    }
    olib_log("SYSTEMLOG %s(%u): %s\n", levelName(level), code, entry.text);
    krnl_postEvent(kWriterTask, kWriterEvent);
    return 0;
}

uint32_t eventBuf_takeLog(SystemLogEntry* entry)
{
    if (entry == nullptr)
        return 0x80000003;
    Ring& r = ring();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.waiting() == 0)
        return 0x8000000C;
    *entry = r.slots[r.read];
    r.read = (r.read + 1) % SYSTEMLOG_SLOTS;
    return 0;
}

uint32_t eventBuf_getWaitingCount()
{
    Ring& r = ring();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.waiting();
}

uint32_t eventBuf_copyWaiting(SystemLogEntry* entries, uint32_t capacity)
{
    if (entries == nullptr)
        return 0;
    Ring& r = ring();
    std::lock_guard<std::mutex> lock(r.mutex);
    uint32_t n = 0;
    for (uint32_t at = r.read; at != r.write && n < capacity; at = (at + 1) % SYSTEMLOG_SLOTS)
        entries[n++] = r.slots[at];
    return n;
}

uint32_t eventBuf_getDroppedCount()
{
    Ring& r = ring();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.dropped;
}

void eventBuf_reset()
{
    Ring& r = ring();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.read = r.write = r.dropped = 0;
}

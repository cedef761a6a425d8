// Stand-ins for the later subsystems that the kernel task calls.
#include "krnl_services.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "DescriptorLoader.h"
#include "krnl.h"
#include "olib_log.h"
#include "sysinfo.h"

namespace {

std::atomic<KRNL_UNIT_INIT> g_unitInit{nullptr};

std::mutex g_debugMutex;
std::deque<std::string> g_debugHistory;
std::string g_lastLine;

} // namespace

void krnl_setUnitInitHook(KRNL_UNIT_INIT hook)
{
    g_unitInit.store(hook);
}

uint32_t initUnitInfo(SysInfo* info)
{
    if (info == nullptr)
        return KRNL_E_ARGUMENT;
    uint32_t result = 0;
    if (KRNL_UNIT_INIT hook = g_unitInit.load())
        result = hook(info);
    return info->setInt("Initialization", 0, "Result", 0, int32_t(result & 0xFF));
}

uint32_t initConsoleModules()
{
    const uint32_t cleared = krnl_clearLogArea();
    // The channel and rack counts of the console's data layout, for every
    // descriptor loaded without symbols of its own.
    static const MMS::MmsSymbol kLayout[] = {{"INPUT", 144}, {"FXRACK", 24}};
    static std::once_flag once;
    std::call_once(once, [] { mms_setDefaultSymbols(kLayout, 2); });
    return cleared;
}

uint32_t startSocketService() { return 0; }
uint32_t stopSocketService() { return 0; }
uint32_t startDiscoveryService() { return 0; }
uint32_t stopDiscoveryService() { return 0; }

uint32_t UI::installNotifyCallbacks()
{
    return 0;
}

void dbgPrint(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string line;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n')
            line += '\r';
        line += *c;
    }
    {
        std::lock_guard<std::mutex> lock(g_debugMutex);
        g_lastLine = line;
        g_debugHistory.push_back(line);
        if (g_debugHistory.size() > 500)
            g_debugHistory.pop_front();
    }
    // The debug console is the program's log sink, silent unless attached.
    olib_logText(text);
}

const char* dbgLastLine()
{
    static thread_local std::string copy;
    std::lock_guard<std::mutex> lock(g_debugMutex);
    copy = g_lastLine;
    return copy.c_str();
}

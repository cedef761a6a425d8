// Stand-ins for the later subsystems that the kernel task calls.
#include "krnl_services.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "DescriptorLoader.h"
#include "krnl.h"
#include "olib_log.h"
#include "sysinfo.h"

namespace {

std::atomic<KRNL_UNIT_INIT> g_unitInit{nullptr};
std::atomic<KRNL_CONSOLE_MODULES> g_consoleModules{nullptr};

} // namespace

void krnl_setUnitInitHook(KRNL_UNIT_INIT hook)
{
    g_unitInit.store(hook);
}

void krnl_setConsoleModulesHook(KRNL_CONSOLE_MODULES hook)
{
    g_consoleModules.store(hook);
}

uint32_t initUnitInfo(SysInfo* info)
{
    if (info == nullptr)
        return 0;
    uint32_t flags = 0;
    if (KRNL_UNIT_INIT hook = g_unitInit.load())
        flags = hook(info);
    return info->setInt("Initialization", 0, "Result", 0, int32_t(flags & 0xFF));
}

uint32_t initConsoleModules()
{
    krnl_clearLogArea();
    if (KRNL_CONSOLE_MODULES hook = g_consoleModules.load()) {
        hook();
        return 0;
    }
    // Without the console's start-up, the channel and rack counts of the
    // console's data layout still serve every descriptor loaded without
    // symbols of its own.
    static const MMS::MmsSymbol kLayout[] = {{"INPUT", 144}, {"FXRACK", 24}};
    static std::once_flag once;
    std::call_once(once, [] { mms_setDefaultSymbols(kLayout, 2); });
    return 0;
}

uint32_t startSocketService() { return 0; }
uint32_t stopSocketService() { return 0; }
uint32_t startDiscoveryService() { return 0; }
uint32_t stopDiscoveryService() { return 0; }

uint32_t UI::installNotifyCallbacks()
{
    return 0;
}

// ------------------------------------------------------------ debug print

namespace {

struct DebugOutput {
    // Serialises the formatting buffer, the history and the device writes,
    // as the console's debug-output semaphore does.
    std::mutex mutex;
    uint16_t mode = 0;
    char format[DBGC_FORMAT_SIZE] = {};
    char output[2 * DBGC_FORMAT_SIZE] = {};
    char history[DBGC_HISTORY_LINES][DBGC_FORMAT_SIZE] = {};
    uint32_t writeIndex = 0;
    bool wrapped = false;
    uint32_t replayPauseMs = 10;
    std::string last;
};

DebugOutput& debugOutput()
{
    static DebugOutput state;
    return state;
}

std::mutex g_inputMutex;
DBGC_INPUT_SOURCE g_inputSource = nullptr;
void* g_inputContext = nullptr;

uint32_t stdOpen(uint32_t, uint32_t) { return 0; }
uint32_t stdClose() { return 0; }
uint32_t stdControl() { return 0x80000000; }
void stdFlush() {}

uint32_t stdRead(uint32_t count, char* buffer, uint32_t* countRead)
{
    if (countRead)
        *countRead = 0;
    if (count == 0 || buffer == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(g_inputMutex);
    if (g_inputSource && g_inputSource(g_inputContext, buffer) && countRead)
        *countRead = 1;
    return 0;
}

// The program's standard output is its log sink, a Linux text file: the
// CRs the console puts before each LF are left out there.
uint32_t stdWrite(uint32_t count, const char* buffer, uint32_t* countWritten)
{
    if (countWritten)
        *countWritten = 0;
    if (buffer == nullptr)
        return 0x80000000;
    if (olib_hasLogSink()) {
        std::string text;
        text.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            if (buffer[i] != '\r')
                text += buffer[i];
        olib_logText(text.c_str());
    }
    if (countWritten)
        *countWritten = count;
    return 0;
}

const DebugConsoleDevice kStandardDevice = {stdOpen, stdClose, stdRead, stdWrite, stdControl, stdFlush};

// One text to the device with a CR before each LF; answers the bytes written.
uint32_t writeWithCr(DebugOutput& d, const char* text)
{
    uint32_t n = 0;
    for (const char* c = text; *c && n + 2 < sizeof d.output; ++c) {
        if (*c == '\n')
            d.output[n++] = '\r';
        d.output[n++] = *c;
    }
    d.output[n] = '\0';
    uint32_t written = 0;
    kStandardDevice.write(n, d.output, &written);
    if (kStandardDevice.flush)
        kStandardDevice.flush();
    d.last.assign(d.output, n);
    return n;
}

// Called with the output locked.
uint32_t dbgcWrite(DebugOutput& d, const char* text)
{
    std::snprintf(d.history[d.writeIndex], DBGC_FORMAT_SIZE, "%s", text);
    if (++d.writeIndex >= DBGC_HISTORY_LINES) {
        d.writeIndex = 0;
        d.wrapped = true;
    }
    return writeWithCr(d, text);
}

} // namespace

const DebugConsoleDevice* dbgc_getStandardDevice()
{
    return &kStandardDevice;
}

void dbgc_setInputSource(DBGC_INPUT_SOURCE source, void* context)
{
    std::lock_guard<std::mutex> lock(g_inputMutex);
    g_inputSource = source;
    g_inputContext = source ? context : nullptr;
}

int dbgPrint(const char* format, ...)
{
    if (format == nullptr)
        return 0;
    DebugOutput& d = debugOutput();
    std::lock_guard<std::mutex> lock(d.mutex);
    va_list args;
    va_start(args, format);
    // Bounded: a longer text keeps its first 399 characters.
    std::vsnprintf(d.format, sizeof d.format, format, args);
    va_end(args);
    return int(dbgcWrite(d, d.format));
}

int dbgc_puts(const char* text)
{
    DebugOutput& d = debugOutput();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.mode == 0 || text == nullptr)
        return 0;
    char copy[DBGC_FORMAT_SIZE];
    std::snprintf(copy, sizeof copy, "%s", text);
    return int(dbgcWrite(d, copy));
}

uint32_t dbgc_setOutputMode(uint16_t mode)
{
    if (mode >= 3)
        return 0x80000001;
    DebugOutput& d = debugOutput();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.mode = mode;
    return 0;
}

uint16_t dbgc_getOutputMode()
{
    DebugOutput& d = debugOutput();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.mode;
}

int dbgc_printHistory(uint32_t lines)
{
    DebugOutput& d = debugOutput();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.writeIndex == 0 && !d.wrapped)
        return 0;
    uint32_t start = 0;
    uint32_t count = 0;
    if (!d.wrapped) {
        count = d.writeIndex;
        if (lines != 0 && lines < count) {
            start = d.writeIndex - lines;
            count = lines;
        }
    } else {
        start = d.writeIndex;
        count = DBGC_HISTORY_LINES;
        if (lines >= 1 && lines < DBGC_HISTORY_LINES) {
            start = (d.writeIndex + DBGC_HISTORY_LINES - lines) % DBGC_HISTORY_LINES;
            count = lines;
        }
    }
    int total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        total += int(writeWithCr(d, d.history[(start + i) % DBGC_HISTORY_LINES]));
        if (d.replayPauseMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(d.replayPauseMs));
    }
    return total;
}

void dbgc_setReplayPauseMs(uint32_t ms)
{
    DebugOutput& d = debugOutput();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.replayPauseMs = ms;
}

void dbgc_resetHistory()
{
    DebugOutput& d = debugOutput();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.writeIndex = 0;
    d.wrapped = false;
    d.mode = 0;
    d.last.clear();
    std::memset(d.history, 0, sizeof d.history);
}

const char* dbgLastLine()
{
    static thread_local std::string copy;
    DebugOutput& d = debugOutput();
    std::lock_guard<std::mutex> lock(d.mutex);
    copy = d.last;
    return copy.c_str();
}

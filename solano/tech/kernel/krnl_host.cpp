#include "krnl_host.h"

#include <QCoreApplication>

#include <cstdlib>
#include <mutex>

#include "sysinfo.h"

namespace {

std::mutex g_hostMutex;
bool g_up = false;
TMS::OSTimerCallback* g_callback = nullptr;
bool g_exitHookSet = false;

void endConsole()
{
    krnl_shutdownConsole();
}

// The console's threads must be gone before the program's static objects
// are destroyed. The program's quit path is the end of its application
// object, so the console ends there; leaving without one, the console ends
// when the process exits (or this library is unloaded).
void hookProgramEnd()
{
    qAddPostRoutine(endConsole);
    if (!g_exitHookSet) {
        std::atexit(endConsole);
        g_exitHookSet = true;
    }
}

} // namespace

uint32_t krnl_bootConsole(const KRNL_TASK_BINDING* bindings)
{
    std::lock_guard<std::mutex> lock(g_hostMutex);
    if (g_up)
        return 0;
    if (oswrap_init() != 0)
        return KRNL_E_GENERAL;
    krnl_bindTaskEntries(bindings);
    uint32_t r = oswrap_createTask(KRNL_TASK_MIXKRNL, &krnl_taskDefs[0]);
    if (r == 0)
        r = oswrap_startTask(KRNL_TASK_MIXKRNL, nullptr);
    if (r != 0) {
        oswrap_exit();
        return r;
    }
    g_callback = new TMS::OSTimerCallback;
    TMS::OSTimer::getInstance().start(1, 10, g_callback);
    g_up = true;
    hookProgramEnd();
    // The kernel has booted once the mode it started in is current.
    OSWRAP_TIMEOUT deadline{};
    krnl_startTimeout(krnl_getWaitLimitMs(), &deadline);
    while (krnl_getCurrentMode() == 0 && !krnl_isTimeoutExpired(&deadline))
        oswrap_sleep(5);
    return krnl_getCurrentMode() != 0 ? 0 : KRNL_E_TIMEOUT;
}

uint32_t krnl_shutdownConsole()
{
    std::lock_guard<std::mutex> lock(g_hostMutex);
    qRemovePostRoutine(endConsole);
    if (!g_up)
        return 0;
    // The host is no console task; it takes the kernel's reply mailbox, which
    // only the start-up used.
    uint32_t r = krnl_requestShutdown(KRNL_MBX_KERNEL, KRNL_MBX_KERNEL_REPLY);
    if (r == KRNL_E_MODE) {
        // A mode change is running: try again once it is over.
        for (int i = 0; i < 100 && r == KRNL_E_MODE; ++i) {
            oswrap_sleep(50);
            r = krnl_requestShutdown(KRNL_MBX_KERNEL, KRNL_MBX_KERNEL_REPLY);
        }
    }
    if (r == KRNL_DONE)
        oswrap_waitKernelTaskEnd();
    TMS::OSTimer::getInstance().stop();
    delete g_callback;
    g_callback = nullptr;
    const uint32_t ended = oswrap_exit();
    g_up = false;
    return ended;
}

bool krnl_isConsoleUp()
{
    std::lock_guard<std::mutex> lock(g_hostMutex);
    return g_up;
}

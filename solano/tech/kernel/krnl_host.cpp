#include "krnl_host.h"

#include <QCoreApplication>

#include <chrono>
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

namespace {

bool kernelTaskAlive()
{
    OSWRAP_TASK_STATUS status{};
    return oswrap_referTask(&status, KRNL_TASK_MIXKRNL) == 0 && status.state != OSWRAP_TASK_DORMANT;
}

// Under g_hostMutex, with the console up: mode 9, the kernel's end, the time
// base, then every task left. Answers 0 when no console thread is left.
uint32_t endConsoleLocked()
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(krnl_getWaitLimitMs());
    uint32_t r = KRNL_E_REQUEST;
    if (kernelTaskAlive()) {
        r = krnl_requestShutdown(KRNL_MBX_KERNEL, KRNL_MBX_HOST_REPLY);
        // A mode change is running: ask again once it is over (the kernel
        // ends a change that stalls).
        while (r == KRNL_E_MODE && Clock::now() < deadline) {
            oswrap_sleep(20);
            r = krnl_requestShutdown(KRNL_MBX_KERNEL, KRNL_MBX_HOST_REPLY);
        }
    }
    while (r == KRNL_DONE && kernelTaskAlive() && Clock::now() < deadline)
        oswrap_sleep(2);
    TMS::OSTimer::getInstance().stop();
    delete g_callback;
    g_callback = nullptr;
    // Ends what is left, the kernel task too when it did not end by itself.
    const uint32_t ended = oswrap_exit();
    // With no console thread left, nobody writes into what senders left behind.
    if (ended == 0)
        krnl_releaseAbandoned();
    g_up = false;
    return ended;
}

} // namespace

uint32_t krnl_bootConsole(const KRNL_TASK_BINDING* bindings)
{
    std::lock_guard<std::mutex> lock(g_hostMutex);
    if (g_up)
        return 0;
    // Threads of an earlier console that could not be ended still hold the
    // kernel: a second one cannot start beside them.
    if (oswrap_init() != 0)
        return KRNL_E_GENERAL;
    // The host takes its answers on a mailbox of its own: the kernel's reply
    // mailbox carries the tasks' start messages while it boots.
    const OSWRAP_MBX_DEF host{uint32_t(KRNL_MBX_HOST_REPLY), 0, "RHOST"};
    uint32_t r = oswrap_createMailbox(KRNL_MBX_HOST_REPLY, &host);
    if (r == 0)
        r = krnl_bindTaskEntries(bindings);
    if (r == 0)
        r = oswrap_createTask(KRNL_TASK_MIXKRNL, &krnl_taskDefs[0]);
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
    // Booted once the kernel serves its mailbox with every task of both
    // phases started. The tasks take as long as the machine makes them: the
    // wait ends early only when the kernel task is gone or the console stood
    // still for the stall limit.
    KrnlStallWatch watch;
    // Each change of the boot state wakes the wait; a kernel task that ended
    // without one is seen at the next slice.
    constexpr uint32_t kSliceMs = 250;
    uint32_t boot = krnl_getBootState();
    while (boot != KRNL_BOOT_COMPLETE && boot != KRNL_BOOT_INCOMPLETE && kernelTaskAlive() && !watch.stalled())
        boot = krnl_waitBootStateChange(boot, kSliceMs);
    if (boot == KRNL_BOOT_COMPLETE)
        return 0;
    endConsoleLocked();
    return boot == KRNL_BOOT_INCOMPLETE ? KRNL_E_GENERAL : KRNL_E_TIMEOUT;
}

uint32_t krnl_shutdownConsole()
{
    std::lock_guard<std::mutex> lock(g_hostMutex);
    qRemovePostRoutine(endConsole);
    if (!g_up)
        return 0;
    return endConsoleLocked();
}

bool krnl_isConsoleUp()
{
    std::lock_guard<std::mutex> lock(g_hostMutex);
    return g_up;
}

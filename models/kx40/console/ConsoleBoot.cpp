#include "ConsoleBoot.h"

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <cstdio>

#include <cstring>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "BridgePlatform.h"
#include "Broker.h"
#include "ConsoleBindings.h"
#include "DevCtrlCommon.h"
#include "FacadeRegistry.h"
#include "MixConsoleErrorPool.h"
#include "ModelAccess.h"
#include "PlatformInterface.h"
#include "PlatformTask.h"
#include "TaskLoops.h"
#include "krnl_host.h"
#include "olib_log.h"
#include "oswrap.h"
#include "plfu_paths.h"
#include "plfu_unit.h"
#include "snapshot_api.h"
#include "sysinfo.h"

namespace Kx40Host {

namespace {

// A task the converter has no use for: it starts, answers the kernel's
// state changes and ends when told, and touches nothing else (no socket,
// serial line, standard input or firmware file).
class InertTask : public PlatformTask {
public:
    uint32_t getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count) override
    {
        *events = nullptr;
        *count = 0;
        return 0;
    }
    uint32_t getEventTimeout(int32_t* ms) override { return *ms = -1, 0; }
    uint32_t getEventPattern(uint32_t* pattern) override { return *pattern = 0, 0; }
    void onStart() override {}
    void onIdle() override {}
    void onStop() override {}
    void getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count) override
    {
        *list = nullptr;
        *count = 0;
    }
};

int inertBody(const char* parent, const char* own, void*)
{
    InertTask task;
    return task.run(parent, own);
}

// The debug monitor is no platform task: it only waits to be ended.
int waitUntilEnded(const char*, const char*, void*)
{
    uint32_t flags = 0;
    while (oswrap_waitTaskFlag(&flags, 0, OSWRAP_FOREVER) != OSWRAP_E_TERMINATED) {
    }
    return 0;
}

// Device control's tasks the load and save road needs: DEVCTRL waits on
// every load for COMCLI's pause answer and HISTBCK's backups, and on every
// save for HISTBCK's acknowledgement. COMCLI opens no socket while no
// controlled unit is configured.
constexpr std::string_view kDeviceControlTasks[] = {"DEVCTRL", "COMCLI", "HISTBCK", "PREFTCH", "PRMTR", "KESHST"};
// Network, serial, firmware and debug services of a real console: inert here.
constexpr const char* kInertTasks[] = {"FRMWAR", "CALIB", "FADCOM", "MIRROR"};

std::mutex g_bootMutex;
bool g_booted = false;
// The booted console's model data, platform interface and scene list were
// seen (finishBoot); false again whenever the console ends. Read without the
// boot lock by hasPlatform, which every request asks.
std::atomic<bool> g_bootFinished{false};
bool g_postRoutineSet = false;

DeviceControl::BrokerFacadeRegistry& facadeRegistry()
{
    static DeviceControl::BrokerFacadeRegistry registry;
    return registry;
}

struct Turns {
    std::mutex mutex;
    std::condition_variable free;
    std::thread::id holder;
    int depth = 0;
};

Turns& turns()
{
    static Turns t;
    return t;
}

}  // namespace

std::string stalledText(const std::string& step, const KrnlStallWatch& watch)
{
    const uint32_t ms = watch.limitMs();
    return step + ": the console made no progress for " +
           (ms >= 1000 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
}

// Every task runs (the kernel reached mode 1) and device control announced
// its scene list.
bool sceneListReady()
{
    if (krnl_getSysMode() != 1)
        return false;
    SysInfo info;
    uint32_t ready = 0;
    return krnl_openSysInfo(&info) == 0 && info.getInt("Snapshot", 0, "ListReady", 0, &ready) == 0 && ready == 1;
}

namespace {

void endLocked()
{
    // The UI tasks end with the kernel's shutdown and detach from their
    // bridges as they go: the bridges let them go first, so neither waits
    // for the other, and are ended once the tasks are gone.
    if (UI::BridgePlatform* gui = UI::getGUIBridge())
        gui->releaseEnd(true);
    if (UI::BridgePlatform* hui = UI::getHUIBridge())
        hui->releaseEnd(true);
    krnl_shutdownConsole();
    if (UI::getGUIBridge() || UI::getHUIBridge())
        UI::endBridgePlatforms(30000);
    krnl_setUnitInitHook(nullptr);
    ModelFramework::setFacadeRegistry(nullptr);
    MIXERROR::MixConsoleErrorPool::getInstance().release();
    DeviceControl::Broker::getInstance().reset();
    snapshot_reset();
    g_booted = false;
    g_bootFinished.store(false);
}

void endAtProgramEnd()
{
    shutdownConsole();
}

bool fail(std::string* error, const std::string& text)
{
    olib_log("%s\n", text.c_str());
    if (error)
        *error = text;
    endLocked();
    return false;
}

} // namespace

uint32_t startBridges(UI::BridgePlatform* gui, UI::BridgePlatform* hui, const std::function<void(uint32_t)>& nudge,
                      KrnlStallWatch& watch, int lookMs)
{
    if (gui == nullptr || hui == nullptr)
        return 0x80000000u;
    const uint32_t guiTask = 1u << DeviceControl::kTaskGuib;
    const uint32_t huiTask = 1u << (DeviceControl::kTaskGuib + 1);
    // A bridge starts once: each side is started on its own as soon as it
    // has attached, and only the sides still waiting are told again. A side
    // that attaches late (the HUI after the GUI's start took its turn) is
    // started in a later round instead of being asked for a second start.
    bool guiStarted = false, huiStarted = false;
    for (;;) {
        const uint32_t waiting = (guiStarted ? 0 : guiTask) | (huiStarted ? 0 : huiTask);
        if (waiting == 0)
            return 0;
        if (watch.stalled())
            return UI::BridgePlatform::kNotReady;
        nudge(waiting);
        if (!guiStarted) {
            const uint32_t r = gui->start(lookMs);
            if (r != 0 && r != UI::BridgePlatform::kNotReady)
                return r;
            guiStarted = r == 0;
        }
        if (guiStarted && !huiStarted) {
            const uint32_t r = hui->start(lookMs);
            if (r != 0 && r != UI::BridgePlatform::kNotReady)
                return r;
            huiStarted = r == 0;
        }
    }
}

const KRNL_TASK_BINDING* consoleTaskBindings()
{
    static const std::vector<KRNL_TASK_BINDING> table = [] {
        std::vector<KRNL_TASK_BINDING> rows;
        for (const KRNL_TASK_BINDING* b = DeviceControl::devctrl_taskBindings(); b->name[0]; ++b)
            for (std::string_view name : kDeviceControlTasks)
                if (name == b->name)
                    rows.push_back(*b);
        rows.push_back({"GUIB", &UI::GUIB_taskMain});
        rows.push_back({"HUI", &UI::HUI_taskMain});
        rows.push_back({"DBGMON", &waitUntilEnded});
        for (const char* name : kInertTasks)
            rows.push_back({name, &inertBody});
        rows.push_back({"", nullptr});
        return rows;
    }();
    return table.data();
}

bool bootConsole(std::string* error)
{
    std::lock_guard<std::mutex> lock(g_bootMutex);
    if (g_booted)
        return true;
    // The bridges are objects of the program's toolkit; without its
    // application object nothing could tell the model that a load ended.
    if (QCoreApplication::instance() == nullptr) {
        if (error)
            *error = "The KX40 console software needs the program's application object";
        return false;
    }
    if (!openConsoleArea(error))
        return false;
    plfu_installUnitInit();
    ModelFramework::setFacadeRegistry(&facadeRegistry());
    if (UI::createBridgePlatforms("") != 0)
        return fail(error, "The KX40 console's user-interface bridges could not be created");
    if (const uint32_t r = krnl_bootConsole(consoleTaskBindings()); r != 0) {
        char text[96];
        std::snprintf(text, sizeof text, "The KX40 console software did not start (0x%08X)", r);
        return fail(error, text);
    }
    g_booted = true;
    // Ends the bridges before the kernel's own end at the same place (the
    // routines run last added first).
    if (!g_postRoutineSet) {
        qAddPostRoutine(endAtProgramEnd);
        g_postRoutineSet = true;
    }

    // The console's tasks now come up on their own threads (device control
    // restores its memories, the UI tasks build their model data); the
    // caller may do work of its own meanwhile. finishBoot starts the bridges
    // and waits for the rest.
    g_bootFinished.store(false);
    return true;
}

bool finishBoot(std::string* error)
{
    std::lock_guard<std::mutex> lock(g_bootMutex);
    if (!g_booted) {
        if (error)
            *error = "The KX40 console software is not running";
        return false;
    }
    if (g_bootFinished.load())
        return true;
    // The UI tasks build their model data when told that the console's model
    // is ready, and only then take their messages, the kernel's mode changes
    // among them; a task not yet waiting misses the notice, so it is repeated
    // until both sides have attached to their bridges.
    KrnlStallWatch watch;
    const auto nudge = [](uint32_t tasks) {
        uint32_t mask[4] = {tasks};
        krnl_broadcastEvent(0, 1, mask, DeviceControl::kFlagRefreshFacades, 0);
    };
    const uint32_t started = startBridges(UI::getGUIBridge(), UI::getHUIBridge(), nudge, watch);
    if (started == UI::BridgePlatform::kNotReady)
        return fail(error, stalledText("The start of the KX40 console's user-interface tasks", watch));
    if (started != 0)
        return fail(error, "The KX40 console's user-interface bridges could not be started");
    UI::BridgePlatform* gui = UI::getGUIBridge();
    if (!waitWhileMoving([&] { return gui && gui->getModelDataCollection() != nullptr; }, watch))
        return fail(error, stalledText("Create ModelCoreCollection", watch));
    if (!waitWhileMoving([] { return UI::getGUIPlatformInterface() != nullptr; }, watch))
        return fail(error, stalledText("Create PAPlatformInterface", watch));
    if (!waitWhileMoving(sceneListReady, watch))
        return fail(error, stalledText("Create SceneListReady", watch));
    g_bootFinished.store(true);
    return true;
}

bool isConsoleReady()
{
    return g_bootFinished.load();
}

bool openConsoleArea(std::string* error)
{
    std::string problem;
    const uint32_t r = plfu_openWorkingArea(&problem);
    if (r == 0)
        return true;
    if (!problem.empty()) {
        if (error)
            *error = "The KX40 console's working folder could not be made: " + problem;
        return false;
    }
    char text[128];
    std::snprintf(text, sizeof text,
                  "The KX40 console's working folder could not be made in the temporary folder (0x%08X)", r);
    if (error)
        *error = text;
    return false;
}

bool isConsoleBooted()
{
    std::lock_guard<std::mutex> lock(g_bootMutex);
    return g_booted;
}

ConsoleTurn::ConsoleTurn(const std::function<void()>& onWait)
{
    Turns& t = turns();
    std::unique_lock<std::mutex> lock(t.mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (t.depth > 0 && t.holder != self) {
        if (onWait) {
            lock.unlock();
            onWait();
            lock.lock();
        }
        t.free.wait(lock, [&] { return t.depth == 0; });
    }
    t.holder = self;
    ++t.depth;
}

ConsoleTurn::~ConsoleTurn()
{
    Turns& t = turns();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        if (--t.depth > 0)
            return;
        t.holder = std::thread::id();
    }
    t.free.notify_all();
}

bool shutdownConsole()
{
    std::lock_guard<std::mutex> lock(g_bootMutex);
    if (!g_booted)
        return true;
    endLocked();
    return !krnl_isConsoleUp();
}

} // namespace Kx40Host

// The console software inside the program: booted once per process by the
// first KX40 object and kept up for every later one; ended when the
// program's application object goes (or at process exit).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "krnl.h"

namespace UI {
class BridgePlatform;
}

namespace Kx40Host {

// Boots the console software unless it runs already; answers once its tasks
// run. The rest of the start goes on on the console's own threads:
// finishBoot starts the user-interface bridges and waits for the GUI side's
// model data, its platform interface and the scene list, and nothing may use
// the console before finishBoot answered true. However long the console
// takes, the boot waits for it; it ends early only when the console stalls
// (nothing moved for the kernel's stall limit). Needs the program's
// application object. The console works in this process's own working area,
// made before the first boot. On failure the reason is in *error and a later
// call tries again from the start.
bool bootConsole(std::string* error);
// Starts the booted console's user-interface bridges once their tasks have
// attached, then waits until its model data exist, its platform interface
// is attached and the scene list is ready; at once when an earlier call saw
// that for this boot. A stall ends the console as a failed boot does (the
// reason in *error, the next bootConsole starts again from the start); false
// too when the console does not run.
bool finishBoot(std::string* error);
// finishBoot answered true for the console that runs now.
bool isConsoleReady();
// Makes this process's working area, once (plfu_openWorkingArea); false
// with the reason in *error when it cannot be made.
bool openConsoleArea(std::string* error);
bool isConsoleBooted();
// Ends the bridges, then the console's tasks and time base. The program's
// quit path calls it; a test may call it to boot again.
bool shutdownConsole();

// Device control announced the console's scene list with every task running.
bool sceneListReady();

// Looks at a condition the console gives no notice of, in short steps, for as
// long as the console keeps moving: false only once it stood still for the
// watch's limit with the condition still false.
template <class Pred>
bool waitWhileMoving(Pred pred, KrnlStallWatch& watch)
{
    while (!pred()) {
        if (watch.stalled())
            return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The text of a wait that ended because the console stalled: the step, then
// how long the console stood still.
std::string stalledText(const std::string& step, const KrnlStallWatch& watch);

// The console serves one conversion of the process at a time: its memory,
// scene list and working folder are the process's only ones. A turn belongs
// to the thread that took it (a conversion's models are all made and used on
// its thread) and nests there; another thread's turn waits until every turn
// of the holder has ended. The wait has no end of its own: the conversion
// holding the console ends, by its own end or its own stall.
class ConsoleTurn {
public:
    // onWait runs once, before the wait, when another thread holds the console.
    explicit ConsoleTurn(const std::function<void()>& onWait = {});
    ~ConsoleTurn();
    ConsoleTurn(const ConsoleTurn&) = delete;
    ConsoleTurn& operator=(const ConsoleTurn&) = delete;
};

// Starts the GUI bridge, then the HUI bridge, each once its UI task has
// attached. Each round tells the tasks of the sides not yet started (nudge
// gets their task bits) and waits up to lookMs for each of them. Answers 0
// once both are started, BridgePlatform::kNotReady when the console stalled
// first, another failure word when a bridge refused its start.
uint32_t startBridges(UI::BridgePlatform* gui, UI::BridgePlatform* hui, const std::function<void(uint32_t)>& nudge,
                      KrnlStallWatch& watch, int lookMs = 200);

// The task bodies the console runs with (ends with an empty name).
const KRNL_TASK_BINDING* consoleTaskBindings();

} // namespace Kx40Host

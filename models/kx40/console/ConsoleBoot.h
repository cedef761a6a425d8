// The console software inside the program: booted once per process by the
// first KX40 object and kept up for every later one; ended when the
// program's application object goes (or at process exit).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "krnl.h"

namespace Kx40Host {

struct BootLimits {
    // Each of the three readiness waits ends in an error after this long.
    std::chrono::milliseconds ready{std::chrono::seconds(60)};
};

// Boots the console software unless it runs already; answers once the GUI
// side's model data exist, its platform interface is attached and the scene
// list is ready. Needs the program's application object. On failure the
// reason is in *error and a later call tries again from the start.
bool bootConsole(std::string* error, const BootLimits& limits = {});
bool isConsoleBooted();
// Ends the bridges, then the console's tasks and time base. The program's
// quit path calls it; a test may call it to boot again.
bool shutdownConsole();

// Device control announced the console's scene list with every task running.
bool sceneListReady();

// The task bodies the console runs with (ends with an empty name).
const KRNL_TASK_BINDING* consoleTaskBindings();

} // namespace Kx40Host

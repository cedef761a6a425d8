// Start and orderly end of the console software inside the program: the host
// (the KX40 model) boots it once and ends it from the program's quit path,
// before static objects are destroyed.
#pragma once

#include <cstdint>

#include "krnl.h"

// Binds the task bodies, starts the kernel task and the 10 ms time base, and
// returns once the kernel serves its mailbox with every task of both boot
// phases started (0). A boot that cannot start all of its tasks is ended
// again and answers an error. Requests of the host go to the kernel mailbox
// with the host's reply mailbox (KRNL_MBX_HOST_REPLY).
// A console that is up ends by itself when the program's application object
// is destroyed, or at process exit.
// The platform's unit set-up (working folder, aliases, list backups, a
// pending reset) runs at boot once the host has installed it
// (plfu_installUnitInit) before this call.
uint32_t krnl_bootConsole(const KRNL_TASK_BINDING* bindings);
// Mode 9, waits for the kernel task, stops the time base and ends every task
// left; answers 0 when no console thread is left. Prompt: every wait of an
// ending task ends with it. The console can boot again afterwards.
uint32_t krnl_shutdownConsole();
bool krnl_isConsoleUp();

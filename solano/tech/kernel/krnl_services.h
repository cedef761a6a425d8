// What the kernel calls of the console's later subsystems (unit set-up,
// console modules, network services, the debug console). The item registry
// the kernel initialises is device control's (Broker.h).
// Until those subsystems exist these are small stand-ins that answer as the
// kernel expects; the network services stay off (nothing here listens on a
// socket unless a user configures an address, and no conversion does).
#pragma once

#include <cstdint>

#include "Broker.h"

class SysInfo;

// Unit set-up right after system information exists; a host may replace the
// routine (the platform's working-folder set-up plugs in here).
using KRNL_UNIT_INIT = uint32_t (*)(SysInfo* info);
void krnl_setUnitInitHook(KRNL_UNIT_INIT hook);
uint32_t initUnitInfo(SysInfo* info);
uint32_t initConsoleModules();

uint32_t startSocketService();
uint32_t stopSocketService();
uint32_t startDiscoveryService();
uint32_t stopDiscoveryService();

namespace UI {
uint32_t installNotifyCallbacks();
}

// Formatted print on the debug console, kept in a history of 500 lines and
// handed to the log sink (olib_log.h).
void dbgPrint(const char* format, ...);
// The last line printed (for tests and the monitor).
const char* dbgLastLine();

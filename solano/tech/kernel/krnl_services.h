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

// The console's start-up routines, which the kernel task runs at boot. The
// console's own start-up lives above the kernel and plugs in through the two
// hooks, which a host installs before it boots the console:
// - the unit set-up, right after system information exists: it writes the
//   unit's identity and mode and runs the working-folder checks, and answers
//   the flag word of the initialisation file, whose low byte initUnitInfo
//   stores as "Initialization"/"Result";
// - the console modules, before the model number is set and the broker and
//   services start: block kinds of the show files, the socket layer, the
//   descriptor loader's array-size symbols.
using KRNL_UNIT_INIT = uint32_t (*)(SysInfo* info);
using KRNL_CONSOLE_MODULES = uint32_t (*)();
void krnl_setUnitInitHook(KRNL_UNIT_INIT hook);
void krnl_setConsoleModulesHook(KRNL_CONSOLE_MODULES hook);
// 0 without doing anything for a null pointer; else the result of writing
// "Initialization"/"Result".
uint32_t initUnitInfo(SysInfo* info);
// Always 0.
uint32_t initConsoleModules();

uint32_t startSocketService();
uint32_t stopSocketService();
uint32_t startDiscoveryService();
uint32_t stopDiscoveryService();

namespace UI {
uint32_t installNotifyCallbacks();
}

// ------------------------------------------------------------ debug print
// The debug console of the console software: every task's diagnostic text
// goes through dbgPrint, is kept in a history of 500 prints and written to
// the console device. The device of this program is the standard-stream
// device, whose output is the program's log sink (olib_log.h, silent unless
// a trace was asked for) and whose input is whatever line source a debugging
// host attached: the program itself never reads its standard input.
struct DebugConsoleDevice {
    uint32_t (*open)(uint32_t mode, uint32_t argument);
    uint32_t (*close)();
    // One character at most per call; a count of 0 read means no input.
    uint32_t (*read)(uint32_t count, char* buffer, uint32_t* countRead);
    uint32_t (*write)(uint32_t count, const char* buffer, uint32_t* countWritten);
    uint32_t (*control)();
    void (*flush)();  // may be null
};
const DebugConsoleDevice* dbgc_getStandardDevice();
// The input of the standard-stream device: called for one character, answers
// false when there is none (null: no input at all).
using DBGC_INPUT_SOURCE = bool (*)(void* context, char* character);
void dbgc_setInputSource(DBGC_INPUT_SOURCE source, void* context);

constexpr uint32_t DBGC_FORMAT_SIZE = 400;
constexpr uint32_t DBGC_HISTORY_LINES = 500;

// Formats into the 400-byte formatting buffer (a longer text is cut to 399
// characters), records it and writes it with a CR before each LF. Answers
// the number of bytes handed to the device.
int dbgPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints only once the debug monitor has set an output mode (0: nothing).
int dbgc_puts(const char* text);
uint32_t dbgc_setOutputMode(uint16_t mode);
uint16_t dbgc_getOutputMode();
// Replays the last lines of the history (0: all of it), oldest first.
int dbgc_printHistory(uint32_t lines);
// The pause after each replayed line (10 ms; tests shorten it).
void dbgc_setReplayPauseMs(uint32_t ms);
// Forgets the history and the output mode (tests).
void dbgc_resetHistory();
// The last text written to the device, CRs included (for tests and the monitor).
const char* dbgLastLine();

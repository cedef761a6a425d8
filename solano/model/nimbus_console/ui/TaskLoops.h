// The bodies of the console's two UI tasks. Each builds its side's platform
// interface, waits on it, and turns the task-flag and event-flag patterns
// and the messages that arrive into finished flags and UI events for its
// bridge. The kernel binds them by task name ("GUIB", "HUI").
#pragma once
#include <cstdint>

class SysInfo;

namespace UI {

int GUIB_taskMain(const char* parentName, const char* ownName, void* startArgument);
int HUI_taskMain(const char* parentName, const char* ownName, void* startArgument);

// The GUI side's scanner of the connection, conversion, file, log and
// firmware progress values of the system information.
uint32_t scanSystemInfo(SysInfo* info, const char* connectionName, bool* fileOperation);
uint32_t postStartUpCondition(SysInfo* info, bool onlyIfChanged);

} // namespace UI

// The console tasks device control brings to the kernel, and the adapters
// that let the service tasks reach the memories device control publishes:
// - COMCLI, the communication task; with no controlled unit configured it
//   answers the pause of every load and opens no socket;
// - HISTBCK, the history backup, which reaches the console's 200 backed-up
//   memories through the item registry (BackupRegistry.h);
// - DEVCTRL itself, the prefetch task, PRMTR and KESHST.
#pragma once

#include <cstdint>

#include "krnl.h"

namespace DeviceControl {

// The HISTBCK body: the history backup task over the item registry.
int historyBackupTaskMain(const char* parent, const char* own, void* startArgument);

// A table ends with a binding of an empty name.
const KRNL_TASK_BINDING* devctrl_taskBindings();

} // namespace DeviceControl

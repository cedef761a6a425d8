// Stand-ins for two console tasks that device control's load and save road
// needs before their own subsystems land:
// - task 8 (COMCLI) without any network: on event bit 0x2000000 it tells
//   DEVCTRL at once that communication stopped (0x4000000), takes 0x8000000
//   and every other bit without action, completes every asynchronous command
//   it is sent, and opens no socket;
// - HISTBCK: on a request it writes the backup files of every published
//   memory into the working folder's "Backup" folder (0x1000000: all kinds;
//   0x10000000 and 0x20000000: all but status), acknowledges, and answers the
//   pause (0x2000000) and resume (0x8000000) bits at once.
// The real tasks replace them and must answer the same bits.
#pragma once

#include <cstdint>

#include "krnl.h"

namespace DeviceControl {

int comcliStandinMain(const char* parent, const char* own, void* startArgument);
int historyBackupStandinMain(const char* parent, const char* own, void* startArgument);

// The version word of backup files: computed from the program's short version.
uint32_t historyBackupVersionWord(const char* shortVersion);

// The console tasks device control brings: DEVCTRL, the stand-ins of COMCLI
// and HISTBCK, the prefetch task, PRMTR and KESHST. A table ends with a
// binding of an empty name.
const KRNL_TASK_BINDING* devctrl_taskBindings();

} // namespace DeviceControl

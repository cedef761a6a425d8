// What the history backup answered to device control's latest "write
// everything" request, for a save to take into its result. The backup task's
// binding installs the source when the task starts; device control itself
// does not depend on the backup task.
#pragma once

#include <cstdint>

namespace DeviceControl {

// Answers true when the latest write-everything request was written in
// full; else false with its result and the memories missing or not written.
using BackupOutcomeSource = bool (*)(uint32_t* result, uint32_t* missing, uint32_t* failedExports);
void setBackupOutcomeSource(BackupOutcomeSource source);
// Without a source (no history backup bound) every save counts as backed up.
bool backupWrittenInFull(uint32_t* result, uint32_t* missing, uint32_t* failedExports);

} // namespace DeviceControl

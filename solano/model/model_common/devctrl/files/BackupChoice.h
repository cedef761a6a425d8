// The working folder keeps two generations of each backup file ("_1", "_2");
// a restore takes the valid one, or the later of two valid ones.
#pragma once

#include <string>

namespace DeviceControl {

// The file to restore from in folder, pattern naming the generations
// ("CurrentParam_%d"): the only valid one, or of two valid ones the second
// when preferSecond is set or when the first is not later (equal time
// stamps: the second). Empty when neither is valid.
std::string chooseLatestBackupItem(const std::string& folder, const char* pattern, bool preferSecond);

// Backup files are read once per restore pass; a new pass reads them again.
void forgetBackupReads();

} // namespace DeviceControl

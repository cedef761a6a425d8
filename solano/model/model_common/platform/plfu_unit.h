// The platform's part of the unit set-up at boot: folder aliases, the list
// backups, a pending reset and the unit's identity from the INI file.
#pragma once

#include <cstdint>

class SysInfo;

// Answers the initialisation result that the kernel stores (the low byte of
// the reset flags that were applied, 0 without a reset request).
uint32_t plfu_initUnit(SysInfo* info);
// Installs plfu_initUnit as the kernel's unit set-up.
void plfu_installUnitInit();

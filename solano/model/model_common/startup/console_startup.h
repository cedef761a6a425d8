// The console software's start-up routines that run from the kernel task at
// every boot, before any console task starts and so before any show, scene,
// library, archive or backup file is read: the unit's identity and mode from
// the program's INI file with the working-folder checks, and the console
// modules (the block kinds of the show files, the array-size symbols of the
// descriptor loader).
//
// The kernel calls them through its two start-up hooks; a host installs them
// with console_installStartup before it boots the console.
#pragma once

#include <cstdint>

class SysInfo;

// Writes "UnitInfo"/"ID" (unit category << 8 | unit number, 0x0601 by
// default) and "UnitInfo"/"UnitMode" (only for a known mode name), sets up the
// working sub-folders, recovers list backups of the older place and applies a
// pending reset request (which may also erase the system logs); answers the
// reset request's flag word (0 without one).
uint32_t console_initUnit(SysInfo* info);
// Registers the block kinds, the "#HALDEN CUSTOM LIBRARY" and "#MMS FACADE"
// kinds among them, and the descriptor loader's "INPUT" and "FXRACK" sizes.
uint32_t console_initModules();
// Installs both as the kernel's start-up hooks.
void console_installStartup();

// The values behind "INPUT" and "FXRACK" for the running model.
uint32_t console_getInputChannelMax();
uint32_t console_getCoralRackMax();

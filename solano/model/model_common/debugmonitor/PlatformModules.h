// Debug monitor modules of the platform that this program can serve: engine
// mirroring, the kernel's interlocked operations and tasks, the system-log
// queue and its analyzer, the file layer, the kernel-image component and
// the USB test stub. Each is a thin driver over another part's operation.
#pragma once

#include <cstdint>

namespace DebugMonitorModule {

int mirrorModule(int argc, char** argv);
int oswrapModule(int argc, char** argv);
int evlogModule(int argc, char** argv);
int usbModule(int argc, char** argv);
int windowsModule(int argc, char** argv);
int ornModule(int argc, char** argv);
int loganaModule(int argc, char** argv);
int fswModule(int argc, char** argv);
int comctrlModule(int argc, char** argv);
int mmsModule(int argc, char** argv);
// mms: gives the current and the speed test's facade back to the registry.
// Those of a memory being withdrawn it gives back by itself, whichever
// thread runs the monitor.
void resetMmsModule();
// The console application's model setting, device control's scene and
// library lists, and the effect-rack plug-in host.
int modelModule(int argc, char** argv);
int devctrlModule(int argc, char** argv);
int kestrelModule(int argc, char** argv);
// What "comctrl" keeps: the dump permission and the code in use for a
// protocol command name (0 for an unknown name).
bool comctrlDumpPermission();
uint32_t comctrlDisguisedCode(const char* name);
// fsw: the current directory goes back to "/" (at every start of the task).
void resetFswModule();

} // namespace DebugMonitorModule

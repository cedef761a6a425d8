// Debug monitor modules of the platform that this program can serve: engine
// mirroring, the kernel's interlocked operations, the system-log queue and
// the USB test stub. Each is a thin driver over another part's operation.
#pragma once

namespace DebugMonitorModule {

int mirrorModule(int argc, char** argv);
int oswrapModule(int argc, char** argv);
int evlogModule(int argc, char** argv);
int usbModule(int argc, char** argv);

} // namespace DebugMonitorModule

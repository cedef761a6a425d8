// The console tasks device control brings to the kernel, and the adapters
// that let the service tasks reach the memories device control publishes:
// - DEVCTRL itself, whose event list is the one kept in its memories;
// - COMCLI, the communication task; with no controlled unit configured it
//   answers the pause of every load and opens no socket;
// - HISTBCK, the history backup, which reaches the console's 200 backed-up
//   memories through the item registry (BackupRegistry.h);
// - the prefetch task, PRMTR and KESHST;
// - the service tasks, inert on a desktop: DBGMON never opens a console,
//   FRMWAR runs no update, FADCOM opens no socket without a configured
//   adapter, MIRROR keeps the mirroring document of the two engines.
#pragma once

#include <cstdint>

#include "MMSEventList.h"
#include "krnl.h"

namespace DeviceControl {

class DevCtrlConsoleTask;

// The stored event list's memories ("Engine00/Setup", "Engine00/Backup"):
// the device-control task's own, reached without a facade of the registry so
// that the list never keeps a memory published that the task withdraws.
class ConsoleEventListStorage : public EventList::IEventListStorage {
public:
    void bind(DevCtrlConsoleTask* task) { task_ = task; }
    MMS::IField* acquire(const char* itemPath) override;
    uint32_t clientTaskId() override;

private:
    DevCtrlConsoleTask* task_ = nullptr;
};

// The DEVCTRL body: the console's device control with its stored event list.
int deviceControlTaskMain(const char* parent, const char* own, void* startArgument);

// The HISTBCK body: the history backup task over the item registry.
int historyBackupTaskMain(const char* parent, const char* own, void* startArgument);

// A table ends with a binding of an empty name.
const KRNL_TASK_BINDING* devctrl_taskBindings();

} // namespace DeviceControl

#include "ConsoleBindings.h"

#include "BackupOutcome.h"
#include "BackupRegistry.h"
#include "ComCtrlTask.h"
#include "DebugMonitor.h"
#include "DevCtrlConsoleTask.h"
#include "FaderLevelTask.h"
#include "FirmwareUpdate.h"
#include "HistoryBackup.h"
#include "KX40EventListFacade.h"
#include "MirroringTask.h"
#include "MixConsoleErrorPool.h"
#include "PrefetchedSceneList.h"
#include "TaskBodies.h"

namespace DeviceControl {

MMS::IField* ConsoleEventListStorage::acquire(const char* itemPath)
{
    return task_ != nullptr && itemPath != nullptr ? task_->getField(itemPath) : nullptr;
}

uint32_t ConsoleEventListStorage::clientTaskId()
{
    return task_ != nullptr ? uint32_t(task_->taskId()) : 0;
}

int deviceControlTaskMain(const char* parent, const char* own, void*)
{
    // The storage outlives the task: the task takes its event list down
    // when it ends, and nothing may reach the list's memories after that.
    ConsoleEventListStorage storage;
    int result = 0;
    {
        DevCtrlConsoleTask task;
        storage.bind(&task);
        EventList::useConsoleEventList(&storage, &MIXERROR::MixConsoleErrorPool::getInstance());
        result = task.run(parent, own, true);
    }
    EventList::useConsoleEventList(nullptr, nullptr);
    return result;
}

int historyBackupTaskMain(const char* parent, const char* own, void* startArgument)
{
    // The task reads its registry when it starts; the broker's lives as long
    // as the process, so a console booted again finds it in place.
    static BrokerBackupRegistry registry;
    HistoryBackup::setRegistry(&registry);
    setBackupOutcomeSource(&historyBackupOutcome);
    return histbck_main(parent, own, startArgument);
}

const KRNL_TASK_BINDING* devctrl_taskBindings()
{
    static const KRNL_TASK_BINDING kBindings[] = {
        {"DBGMON", &dbgmon_main},
        {"FRMWAR", &frmwar_main},
        {"DEVCTRL", &deviceControlTaskMain},
        {"COMCLI", &ComControl::comcli_main},
        {"HISTBCK", &historyBackupTaskMain},
        {"PREFTCH", &PrefetchTask::taskBody},
        {"PRMTR", &parameterTaskMain},
        {"KESHST", &kx40PluginHostTaskMain},
        {"FADCOM", &fadcom_main},
        {"MIRROR", &mirror_main},
        {"", nullptr},
    };
    return kBindings;
}

} // namespace DeviceControl

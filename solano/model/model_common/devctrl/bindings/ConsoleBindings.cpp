#include "ConsoleBindings.h"

#include "BackupOutcome.h"
#include "BackupRegistry.h"
#include "ComCtrlTask.h"
#include "DevCtrlConsoleTask.h"
#include "HistoryBackup.h"
#include "PrefetchedSceneList.h"
#include "TaskBodies.h"

namespace DeviceControl {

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
        {"DEVCTRL", &DevCtrlConsoleTask::taskMain},
        {"COMCLI", &ComControl::comcli_main},
        {"HISTBCK", &historyBackupTaskMain},
        {"PREFTCH", &PrefetchTask::taskBody},
        {"PRMTR", &parameterTaskMain},
        {"KESHST", &kx40PluginHostTaskMain},
        {"", nullptr},
    };
    return kBindings;
}

} // namespace DeviceControl

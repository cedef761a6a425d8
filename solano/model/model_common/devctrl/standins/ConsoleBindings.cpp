#include "ConsoleStandins.h"
#include "DevCtrlConsoleTask.h"
#include "PrefetchedSceneList.h"
#include "TaskBodies.h"

namespace DeviceControl {

const KRNL_TASK_BINDING* devctrl_taskBindings()
{
    static const KRNL_TASK_BINDING kBindings[] = {
        {"DEVCTRL", &DevCtrlConsoleTask::taskMain},
        {"COMCLI", &comcliStandinMain},
        {"HISTBCK", &historyBackupStandinMain},
        {"PREFTCH", &PrefetchTask::taskBody},
        {"PRMTR", &parameterTaskMain},
        {"KESHST", &pluginHostTaskMain},
        {"", nullptr},
    };
    return kBindings;
}

} // namespace DeviceControl

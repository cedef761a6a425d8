#include "DevCtrlAdvancedTask.h"

#include <cstring>

#include "DevCtrlAdvancedTaskDetail.h"
#include "DevCtrlCommon.h"
#include "krnl_services.h"
#include "olib_OVariant.h"

namespace DeviceControl {

using namespace detail;

// --- list notifications --------------------------------------------------------------

uint32_t DevCtrlListObserver::addTask(int32_t taskId)
{
    if (taskId == 0)
        return 0x80000000;
    for (int32_t& t : tasks_)
        if (t == 0) {
            t = taskId;
            return 0;
        }
    return 0x80000000;
}

uint32_t DevCtrlListObserver::storeLastSceneNumber(const char* number, uint32_t length, uint32_t task, bool)
{
    MMS::IField* setup = task_.getField("Setup");
    if (setup == nullptr || number == nullptr)
        return 0x80000000;
    OVariant text;
    text.setString(number, length);
    const uint32_t zeros[3] = {};
    return writeValue(setup, "Scene/Last/SceneNumber", zeros, 3, text, task);
}

uint32_t DevCtrlListObserver::itemNotification(IConsoleSceneList* list, const MMSFUNC::ListItemHandle& item,
                                               uint32_t code, uint32_t, bool preview)
{
    if (list == nullptr)
        return 0x80000000;
    if (!item.isValid() && code != 2 && code != 6)
        return 0x80000000;
    if (!item.isValid() && code == 2) {
        notifyOthers(kFlagSceneRecalled);
        return 0;
    }
    if (supervisorMailbox_ == 0 || replyMailbox_ == 0)
        return 0x80000000;
    const uint32_t type = item.isValid() ? list->getItemKind(item) : 0;
    // The list names an item by its file; the last scene and the system
    // information hold the scene's number, which only the list knows.
    char number[16] = {};
    const bool numbered =
        item.isValid() && item.index >= 0 && list->getItemNumber(uint32_t(item.index), number, sizeof number) == 0;
    switch (code) {
    case 0:
        krnl_notifyTasks(0, kFlagSceneListChanged, tasks_);
        task_.requestListRefresh();
        break;
    case 1:
        if (!preview && type != 3 && numbered)
            task_.reportSceneNumber(number, false);
        if (!preview && type == 0)
            notifyOthers(kFlagLibraryItem);
        break;
    case 2:
        if (type != 3) {
            task_.afterRecall(list, item, preview, 0);
            if (type != 1 && numbered)
                storeLastSceneNumber(number, uint32_t(std::strlen(number)), uint32_t(task_.taskId()), preview);
            if (!preview && numbered)
                task_.reportSceneNumber(number, true);
        }
        notifyOthers(!preview && type == 0 ? kFlagSceneRecalledItem : kFlagSceneRecalled);
        break;
    case 4:
        if (numbered)
            storeLastSceneNumber(number, uint32_t(std::strlen(number)), uint32_t(task_.taskId()), preview);
        task_.clearEditFlag(list, item, preview);
        notifyOthers(kFlagSceneListChanged);
        break;
    case 5:
        notifyOthers(kFlagSceneListChanged);
        task_.requestListRefresh();
        break;
    case 3:
        task_.requestListRefresh();
        break;
    case 6:
        krnl_notifyTasks(1, kFlagSceneListChanged, nullptr);
        break;
    case 7:
        task_.setPending(2);
        task_.requestListRefresh();
        break;
    default:
        break;
    }
    return 0;
}

uint32_t DevCtrlListObserver::listNotification(void* list, uint32_t code, int32_t kind, int32_t channel)
{
    if (list == nullptr || supervisorMailbox_ == 0 || replyMailbox_ == 0)
        return 0x80000000;
    switch (code) {
    case 0:
        krnl_notifyTasks(0, kFlagLibraryChanged, tasks_);
        task_.requestListRefresh();
        break;
    case 2:
        task_.selectChannelOnRecallAndReport(kind, channel);
        break;
    case 4:
        task_.selectChannelOnRecall(kind, channel);
        notifyOthers(kFlagLibraryChanged);
        break;
    case 5:
        notifyOthers(kFlagLibraryChanged);
        task_.requestListRefresh();
        break;
    case 3:
    case 7:
        task_.requestListRefresh();
        break;
    default:
        break;
    }
    return 0;
}

} // namespace DeviceControl

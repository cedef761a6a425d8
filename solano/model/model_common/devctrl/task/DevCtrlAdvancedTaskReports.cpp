// DevCtrlAdvancedTask: scene numbers, progress and cues reported to the
// console, and the refresh after a load.
#include "DevCtrlAdvancedTask.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Broker.h"
#include "ConsoleLibraryLists.h"
#include "ConsoleLinks.h"
#include "DevCtrlCommon.h"
#include "chlink/ChannelLinkAPI.h"
#include "ExportDataAccessor.h"
#include "FieldImpl.h"
#include "LibraryKind.h"
#include "SharedParameters.h"
#include "ProxySceneListForNimbusConsole.h"
#include "field_factories.h"
#include "krnl_services.h"
#include "olib_OVariant.h"
#include "plfu_paths.h"

namespace DeviceControl {

uint32_t DevCtrlAdvancedTask::reportSceneNumber(const char* number, bool recalled)
{
    if (number == nullptr)
        return 0x80000000;
    // A recall that begins names the scene asked for; one that ended, the
    // scene the console now holds. The text stays with the task: a request
    // whose answer came too late is still read by the supervisor.
    char* text = reportedScene_[recalled ? 1 : 0];
    std::snprintf(text, sizeof reportedScene_[0], "%s", number);
    KRNL_REQUEST_PARAMS p;
    (recalled ? p.p5 : p.p4) = text;
    return sendSupervisorRequest(15, p);
}

uint32_t DevCtrlAdvancedTask::requestListRefresh()
{
    return krnl_postEvent(kTaskComcli, 0x20000);
}

uint32_t DevCtrlAdvancedTask::clearEditFlag(IConsoleSceneList*, const MMSFUNC::ListItemHandle&, bool preview)
{
    EditFlagManager* m = preview ? previewEditFlag_.get() : editFlag_.get();
    if (m)
        m->update(false, false);
    return 0;
}

uint32_t DevCtrlAdvancedTask::afterRecall(IConsoleSceneList* list, const MMSFUNC::ListItemHandle& item, bool preview,
                                          uint32_t)
{
    if (list == nullptr)
        return 0x80000000;
    EditFlagManager* m = preview ? previewEditFlag_.get() : editFlag_.get();
    if (m)
        m->update(list->getItemKind(item) == 2, false);
    linkManager_.refreshStereoLinks();
    return 0;
}

uint32_t DevCtrlAdvancedTask::reportConversionProgress(bool active, uint32_t percent)
{
    KRNL_REQUEST_PARAMS p;
    p.p2 = active ? 1 : 0;
    p.p3 = percent;
    return (sendSupervisorRequest(17, p) & 0x80000000u) ? 0x80000000 : 0;
}

uint32_t DevCtrlAdvancedTask::reportSyncProgress(bool active, uint32_t value)
{
    KRNL_REQUEST_PARAMS p;
    p.p2 = active ? 1 : 0;
    p.p3 = value;
    return (sendSupervisorRequest(18, p) & 0x80000000u) ? 0x80000000 : 0;
}

uint32_t DevCtrlAdvancedTask::clearCue(uint32_t cue)
{
    MMS::IField* volatileMemory = getField("Volatile");
    if (volatileMemory == nullptr)
        return 0x80000000;
    const uint32_t idx[2] = {cue, 0};
    int32_t value = 0;
    uint32_t r = readInteger(volatileMemory, "Cue/Clear", idx, 2, &value);
    if (r & 0x80000000u)
        return r;
    r = writeValue(volatileMemory, "Cue/Clear", idx, 2, OVariant(uint32_t((value + 1) & 0xFF)), uint32_t(taskId_));
    return (r & 0x80000000u) ? r : 0;
}

uint32_t DevCtrlAdvancedTask::refreshAfterLoad(bool applySnake, bool clearCues)
{
    if (clearCues) {
        clearCue(0);
        clearCue(1);
    }
    linkManager_.refreshLinks(clearCues);
    uint32_t r = 0;
    if (applySnake) {
        for (uint32_t network = 0; network < 2; ++network) {
            if (!snakeAssignment_[network])
                continue;
            r = applySnakeAssignment(network);
            if (r & 0x80000000u)
                break;
        }
    }
    snakeAssignment_[0] = snakeAssignment_[1] = 0;
    return r;
}

uint32_t DevCtrlAdvancedTask::watchConnectProgress(MMSFUNC::FieldCollection* fields, IConsoleSceneList* list,
                                                   uint32_t clientId, bool notify)
{
    if (fields == nullptr || list == nullptr || fields->getField(1) == nullptr)
        return 0x80000000;
    MMS::IField* property = fields->getField(1);
    uint32_t r = 0;
    for (uint32_t entry = 0; entry < 4; ++entry) {
        const uint32_t idx[4] = {0, 0, 0, entry};  // the four links are the last level
        uint8_t changed = 0;
        r = property->isChanged(&changed, nullptr, "UnitStatus/Unit/Communication/ConnectProgress", 46, idx, 4, false,
                                clientId);
        if (r & 0x80000000u || !changed)
            continue;
        int32_t progress = 0;
        if (readInteger(property, "UnitStatus/Unit/Communication/ConnectProgress", idx, 4, &progress) == 0
            && progress > 3) {
            list->refreshRecallUndo(0);
            if (notify)
                krnl_notifyTasks(1, kFlagSceneListChanged, nullptr);
            break;
        }
    }
    return r;
}

uint32_t DevCtrlAdvancedTask::reloadEditFlags()
{
    uint32_t r = 0;
    for (EditFlagManager* m : {editFlag_.get(), previewEditFlag_.get()})
        if (m && (m->update(false, true) & 0x80000000u))
            r = 0x80000000;
    return r;
}

} // namespace DeviceControl

#include "TaskLoops.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "BridgePlatform.h"
#include "FileRequests.h"
#include "PlatformInterface.h"
#include "UIEvents.h"
#include "olib_log.h"
#include "sysinfo.h"

namespace UI {

namespace {


double elapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

uint32_t postKind(int side, uint32_t kind, const OVariant& value = OVariant())
{
    return postToSide(uint32_t(side), new ToUIEventSystemInfoChanged(kind, value));
}

uint32_t postValues(int side, uint32_t kind, const OVariant& a, const OVariant& b)
{
    OVariant values[5] = {a, b};
    return postToSide(uint32_t(side), new ToUIEventSystemInfoChanged(kind, values));
}

bool changed(SysInfo& info, const char* collection, const char* parameter)
{
    return info.isChanged(collection, 0, parameter, 0);
}

// The GUI loop's state between wake-ups.
struct GuiState {
    uint32_t pending = 0;
    bool attached = false;
    bool recall = false;
    bool fileOperation = false;
    bool changePending = false;
};

// Takes every message waiting (one wake-up may stand for several); false
// when the task must end.
template <class Handle>
bool takeMessages(PAPlatformInterface& platform, Handle handle)
{
    for (;;) {
        KRNL_COMMAND buffer{};
        uint32_t r = KRNL_E_EMPTY;
        if (!platform.receiveMessage(&buffer, &r))
            return false;
        if (r == KRNL_E_EMPTY)
            return true;
        if ((r & 0x80000000u) == 0 && buffer.commandWord != 0)
            handle(TaskMessage::fromCommand(buffer));
    }
}

void handleGuiMessage(PAPlatformInterface& platform, GuiState& s, const TaskMessage& m)
{
    const uint16_t code = m.get16(4) & 0x7F;
    if (code == 1) {
        FileRequest reply;
        if (parseFileReply(m.data(), kMessageSize, &reply) != 0)
            return;
        s.fileOperation = false;
        if (!reply.load) {
            // The result first: a waiter that sees the flag reads it at once.
            platform.setLastSaveResult(reply.result);
            platform.setIsSaveFinished(1);
            sendEventToGUI(new ToUIEventFileSaveResult(reply.result, reply.selection, reply.path.c_str(),
                                                       reply.name.c_str()));
            if (s.changePending) {
                s.changePending = false;
                sendEventToGUI(new ToUIEventMMSChanged);
            }
        } else {
            // Every load ends in this reply, also one refused at intake that
            // raises no bit 18: the reply wakes the waiter, with its result.
            platform.setLastLoadResult(reply.result);
            platform.setIsLoadFinished(1);
            sendEventToGUI(new ToUIEventFileLoadResult(reply.result, reply.selection, reply.path.c_str(),
                                                       reply.name.c_str()));
            s.changePending = false;
        }
    } else if (code == 2) {
        postValues(1, 74, OVariant(unsigned(m.get32(12))), OVariant(unsigned(m.get32(16))));
    }
}

void handleGuiSystemInfo(PAPlatformInterface& platform, GuiState& s)
{
    SysInfo& info = platform.sysInfo();
    krnl_openSysInfo(&info);
    for (const char* name : {"ConnectProgress", "ConnectTARNProgress", "ConnectCSIOProgress"})
        scanSystemInfo(&info, name, &s.fileOperation);
    postStartUpCondition(&info, true);
    if (changed(info, "Snapshot", "ListReady"))
        postKind(1, 38);
    if (changed(info, "TLE-V4", "BuiltInPartnerID")) {
        uint32_t id = 0;
        info.getInt("TLE-V4", 0, "BuiltInPartnerID", 0, &id);
        postKind(1, 70, OVariant(int(id)));
    }
    if (changed(info, "UnitInfo", "ID")) {
        uint32_t id = 0;
        info.getInt("UnitInfo", 0, "ID", 0, &id);
        postKind(1, 71, OVariant(unsigned(id & 0xFF)));
    }
    if (changed(info, "Mirror", "APIReady")) {
        // The process's one observer; there is no mirroring document in
        // this program to register it with.
        mirroringObserver();
        postKind(1, 60);
    }
}

} // namespace

uint32_t postStartUpCondition(SysInfo* info, bool onlyIfChanged)
{
    if (!info)
        return 0x80000000u;
    if (onlyIfChanged && !changed(*info, "StartUp", "Condition"))
        return 0;
    uint32_t value = 0;
    const uint32_t r = info->getInt("StartUp", 0, "Condition", 0, &value);
    if (r & 0x80000000u)
        return r;
    postKind(1, 5, OVariant(int(value)));
    return r;
}

uint32_t scanSystemInfo(SysInfo* info, const char* connectionName, bool* fileOperation)
{
    if (!info || !connectionName)
        return 0x80000000u;
    uint32_t count = 0;
    if (info->getParameterCount("Communication", connectionName, &count) & 0x80000000u)
        count = 0;
    for (uint32_t link = 0; link < 2; ++link) {
        for (uint32_t g = 0; g < count; ++g) {
            if (!info->isChanged("Communication", link, connectionName, g))
                continue;
            uint32_t value = 0;
            if (info->getInt("Communication", link, connectionName, g, &value) & 0x80000000u || value > 5)
                continue;
            const uint32_t word = value == 0 ? 0 : value * 256 + 2;
            uint8_t kind;
            const char* targetName;
            if (std::strcmp(connectionName, "ConnectTARNProgress") == 0) {
                kind = 2;
                targetName = "TargetTARNID";
            } else if (std::strcmp(connectionName, "ConnectCSIOProgress") == 0) {
                kind = 3;
                targetName = "TargetCSIOID";
            } else if (std::strcmp(connectionName, "ConnectProgress") == 0) {
                kind = 1;
                targetName = "TargetUnitID";
            } else {
                continue;
            }
            uint32_t target = 0;
            if (info->getInt("Communication", link, targetName, g, &target) & 0x80000000u)
                continue;
            const int32_t id = kind == 1 ? int32_t(target) : int32_t(target & 0xFF);
            sendEventToGUI(new ToUIEventConnectionChanged(uint8_t(word), uint8_t(word >> 8), kind, id));
            postKind(1, 4);
        }
    }
    if (changed(*info, "Snapshot", "ConvertStatus") || changed(*info, "Snapshot", "ConvertProgress")) {
        uint32_t status = 0, progress = 0;
        info->getInt("Snapshot", 0, "ConvertStatus", 0, &status);
        if (!(info->getInt("Snapshot", 0, "ConvertProgress", 0, &progress) & 0x80000000u) && status != 0)
            sendEventToGUI(new ToUIEventProgressChanged(2, int32_t(progress)));
    }
    const bool saveChanged = changed(*info, "Save", "Progress");
    const bool loadChanged = changed(*info, "Load", "Progress");
    uint32_t progress = 0;
    if (saveChanged && !(info->getInt("Save", 0, "Progress", 0, &progress) & 0x80000000u) && fileOperation)
        *fileOperation = true;
    if (loadChanged && !(info->getInt("Load", 0, "Progress", 0, &progress) & 0x80000000u) && fileOperation)
        *fileOperation = true;
    if (saveChanged || loadChanged)
        sendEventToGUI(new ToUIEventProgressChanged(loadChanged ? 1 : 0, int32_t(progress)));
    if (changed(*info, "ExLog", "Target") || changed(*info, "ExLog", "Progress") ||
        changed(*info, "ExLog", "Status")) {
        char target[33] = {};
        uint32_t logProgress = 0, status = 0;
        if (!(info->getString("ExLog", 0, "Target", 0, target, sizeof target) & 0x80000000u) &&
            !(info->getInt("ExLog", 0, "Progress", 0, &logProgress) & 0x80000000u) &&
            !(info->getInt("ExLog", 0, "Status", 0, &status) & 0x80000000u))
            sendEventToGUI(new ToUIEventLogProgressChanged(target, int32_t(logProgress), int32_t(status)));
    }
    if (changed(*info, "Snapshot", "ReceiveSync")) {
        uint32_t value = 0;
        info->getInt("Snapshot", 0, "ReceiveSync", 0, &value);
        postKind(1, value ? 39 : 40);
    }
    uint32_t last = 0;
    if (changed(*info, "FirmwareUpdate", "Progress") || changed(*info, "FirmwareUpdate", "CurrentStep") ||
        changed(*info, "FirmwareUpdate", "Status") || changed(*info, "FirmwareUpdate", "AllStep")) {
        uint32_t p = 0, step = 0, status = 0, all = 0;
        info->getInt("FirmwareUpdate", 0, "Progress", 0, &p);
        info->getInt("FirmwareUpdate", 0, "CurrentStep", 0, &step);
        info->getInt("FirmwareUpdate", 0, "Status", 0, &status);
        last = info->getInt("FirmwareUpdate", 0, "AllStep", 0, &all);
        if (!(last & 0x80000000u))
            sendEventToGUI(new ToUIEventFirmwareUpdateStateChanged(p, step, status, all));
    }
    return last;
}

int GUIB_taskMain(const char* parentName, const char* ownName, void*)
{
    auto model = std::make_unique<ModelDefineInterface>();
    auto platform = std::make_unique<PAPlatformInterface>(parentName, ownName, 0, model.get(), 1);
    auto functions = std::make_unique<FromUIFunctions>();
    if (startErrorPool() & 0x80000000u)
        olib_log("GUI::startErrorPool failed\n");
    GuiState s;
    uint32_t t = 0, e = 0;
    bool run = platform->waitEvent(&t, &e, -1);
    while (run) {
        if (platform->isExitRequested(t, e))
            break;
        if (platform->isShutdownRequested(e) || platform->isRestartRequested(e))
            platform->requestKernelShutdown();
        bool handle = true;
        if (platform->isModelReadyChanged(t)) {
            if (s.attached) {
                sendEventToGUI(new ToUIEventMMSChangedRoot);
            } else if (platform->buildModelData() & 0x80000000u) {
                s.pending |= t;
                handle = false;
            } else {
                t |= s.pending;
                s.pending = 0;
                s.attached = true;
                attachGUIPlatformInterface(platform.get(), functions.get());
                postStartUpCondition(&platform->sysInfo(), false);
            }
        } else if (!s.attached) {
            s.pending |= t;
            handle = false;
        }
        if (handle) {
            if (platform->isSystemInfoChanged(t))
                handleGuiSystemInfo(*platform, s);
            if (platform->isMMSChanged(t) || platform->isSceneStored(t)) {
                if (s.recall || s.fileOperation)
                    s.changePending = true;
                else
                    sendEventToGUI(new ToUIEventMMSChanged);
            }
            if (platform->isMessageArrived(t) &&
                !takeMessages(*platform, [&](const TaskMessage& m) { handleGuiMessage(*platform, s, m); }))
                break;
            if (platform->isSceneStored(t)) {
                platform->setIsStoreFinished(1);
                postKind(1, 0);
            }
            if (PAPlatformInterface::bit(t, 19)) {
                platform->setIsStoreFinished(1);
                postKind(1, 54);
            }
            if (platform->isRecallStartChanged(t)) {
                s.recall = true;
                olib_log("GUI::isRecallStartChanged begin\n");
                const auto since = std::chrono::steady_clock::now();
                postKind(1, 1);
                olib_log("GUI::isRecallStartChanged end %9.4lf\n", elapsedMs(since));
            }
            if (platform->isRecallEndChanged(t)) {
                platform->setIsRecallFinished(1);
                olib_log("GUI::isRecallEndChanged begin\n");
                const auto since = std::chrono::steady_clock::now();
                postKind(1, 2);
                olib_log("GUI::isRecallEndChanged end %9.4lf\n", elapsedMs(since));
                s.recall = false;
                if (s.changePending) {
                    s.changePending = false;
                    sendEventToGUI(new ToUIEventMMSChanged);
                }
            }
            // The load's own reply raises the load-finished flag with its
            // result (above); the bit tells the application side.
            if (platform->isLoadFinishedChanged(t))
                postKind(1, 42);
            if (platform->isRecallFinishedChanged(t)) {
                platform->setIsRecallFinished(1);
                postKind(1, 72);
            }
            if (platform->isEventBit2Set(e))
                postKind(1, 78);
            if (platform->isEventBit1Set(e))
                postKind(1, 79);
        }
        e = 0;
        run = platform->waitEvent(&t, &e, -1);
    }
    platform->stopTask();
    detachGUIPlatformInterface(platform.get(), functions.get());
    functions.reset();
    platform.reset();
    return 0;
}

int HUI_taskMain(const char* parentName, const char* ownName, void* startArgument)
{
    (void)startArgument;
    if (!parentName || !ownName)
        return int(0x80000000u);
    auto model = std::make_unique<ModelDefineInterface>();
    auto platform = std::make_unique<PAPlatformInterface>(parentName, ownName, 0, model.get(), 2);
    uint32_t pending = 0, fileOperation = 0, last = 0;
    bool attached = false, changePending = false;
    uint32_t t = 0, e = 0;
    bool run = platform->waitEvent(&t, &e, -1);
    while (run) {
        if (platform->isExitRequested(t, e))
            break;
        bool handle = true;
        if (platform->isModelReadyChanged(t)) {
            if (attached) {
                last = sendEventToHUI(new ToUIEventMMSChangedRoot);
            } else {
                last = platform->buildModelData();
                if (last & 0x80000000u) {
                    pending |= t;
                    handle = false;
                } else {
                    t |= pending;
                    attached = true;
                    pending = 0;
                    attachHUIPlatformInterface(platform.get(), model.get());
                }
            }
        } else if (!attached) {
            pending |= t;
            handle = false;
        }
        if (handle) {
            if (platform->isSystemInfoChanged(t)) {
                SysInfo& info = platform->sysInfo();
                krnl_openSysInfo(&info);
                uint32_t save = 0, load = 0;
                const bool saving = !(info.getInt("Save", 0, "Progress", 0, &save) & 0x80000000u) && save >= 1 &&
                                    save <= 99;
                last = info.getInt("Load", 0, "Progress", 0, &load);
                const bool loading = !(last & 0x80000000u) && load >= 1 && load <= 99;
                if ((saving || loading) && fileOperation == 0)
                    fileOperation = saving ? 1 : 2;
                if (!saving && !loading && fileOperation == 1)
                    fileOperation = 0;
            }
            if (platform->isMMSChanged(t) || platform->isSceneStored(t)) {
                if (fileOperation == 2)
                    changePending = true;
                else
                    last = sendEventToHUI(new ToUIEventMMSChanged);
            }
            if (platform->isSceneStored(t))
                last = postKind(2, 0);
            if (platform->isRecallStartChanged(t)) {
                olib_log("HUI::isRecallStartChanged\n");
                last = postKind(2, 1);
            }
            if (platform->isRecallEndChanged(t)) {
                olib_log("HUI::isRecallEndChanged begin\n");
                const auto since = std::chrono::steady_clock::now();
                last = postKind(2, 2);
                olib_log("HUI::isRecallEndChanged end %9.4lf\n", elapsedMs(since));
            }
            if (platform->isBit18Set(e))
                last = postKind(2, 43);
            if (platform->isLoadFinishedChanged(t)) {
                if (fileOperation == 2)
                    fileOperation = 0;
                last = postKind(2, 42);
                changePending = false;
            }
            if (platform->isRecallFinishedChanged(t))
                last = postKind(2, 72);
            if (platform->isEventBit0Set(e))
                last = postKind(2, 77);
            if (platform->isMessageArrived(t) && !takeMessages(*platform, [](const TaskMessage&) {}))
                break;
        }
        e = 0;
        run = platform->waitEvent(&t, &e, -1);
    }
    (void)changePending;
    detachHUIPlatformInterface(platform.get(), model.get());
    platform->stopTask();
    platform.reset();
    return int(last);
}

} // namespace UI

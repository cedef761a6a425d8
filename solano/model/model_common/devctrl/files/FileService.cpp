// The file service of DEVCTRL: one show-file load or save at a time, from
// the 0x605 request to its 0x0C01 reply, with the history backup and the
// communication task standing still while the working folder is replaced.
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "DevCtrlConsoleTask.h"
#include "DevCtrlCommon.h"
#include "BackupOutcome.h"
#include "FileAccessor.h"
#include "FileRequest.h"
#include "LibraryKind.h"
#include "ProjectFile.h"
#include "config/LoadItemSelectorForNimbus.h"
#include "config/OlderDataSteps.h"
#include "config/ProjectFileForNimbus.h"
#include "field_factories.h"
#include "krnl.h"
#include "scenelist/SceneItem.h"
#include "olib_OVariant.h"
#include "plfu_paths.h"
#include "sysinfo.h"

namespace DeviceControl {

namespace {

// The whole show files loaded since the console last started afresh.
std::atomic<uint32_t> g_wholeFileLoads{0};

uint32_t firstFailure(uint32_t current, uint32_t r)
{
    return (current & 0x80000000u) ? current : ((r & 0x80000000u) ? r : current);
}

// A task that does not run takes no events: a request posted to it would
// stay unanswered.
bool isTaskRunning(int32_t taskId)
{
    std::lock_guard<std::mutex> rows(krnl_taskTableLock());
    int32_t index = -1;
    return krnl_findTaskEntry(&index, taskId, krnl_getTaskTable()) == 0 && index >= 0
           && krnl_getTaskTable()[index].state == KRNL_STATE_RUNNING;
}

// A task takes one command at a time: the kernel refuses a command to a
// task that still holds the one before, and every command while the system
// mode changes. A reply its requester waits for is therefore offered again,
// about every millisecond, until the receiver takes it. Only a receiver (or
// a kernel) that no longer runs, or a console that stood still for the
// stall limit, ends the offers; the reply then counts as not delivered. The
// offers are no work of the console and do not count as its activity: a
// console stalled around them would otherwise never be seen as stalled.
uint32_t sendReply(int32_t kernelMailbox, int32_t replyMailbox, const KRNL_COMMAND& reply, const char* what)
{
    const int32_t receiver = (reply.commandWord >> 8) & 0x3F;
    KRNL_COMMAND offer = reply;
    uint32_t r = krnl_sendCommand(kernelMailbox, replyMailbox, &offer, nullptr);
    if (r != KRNL_E_REFUSED)
        return r;
    devctrl_log(3, 0, "The %s waits: task %d does not take it yet", what, int(receiver));
    KrnlStallWatch watch;
    const bool counted = oswrap_setCountsActivity(false);
    const char* why = nullptr;
    while (r == KRNL_E_REFUSED) {
        if (!krnl_isServing() || !isTaskRunning(receiver)) {
            why = "its task or the kernel no longer runs";
            break;
        }
        if (watch.stalled()) {
            why = "the console stood still";
            break;
        }
        krnl_sleep(1);
        offer = reply;
        r = krnl_sendCommand(kernelMailbox, replyMailbox, &offer, nullptr);
    }
    oswrap_setCountsActivity(counted);
    if (r != KRNL_DELIVERED)
        devctrl_log(2, 0, "The %s was not delivered (0x%08x)%s%s", what, r, why ? ": " : "", why ? why : "");
    return r;
}

// Writes the unit mode into the show file's information.
class PackingOption : public MMSFUNC::ProjectFile::IPackingOption {
public:
    explicit PackingOption(SysInfo* info) : info_(info) {}
    uint32_t pack(MMS::IField* projectInfo, uint32_t) override
    {
        if (projectInfo == nullptr)
            return 0x80000000;
        uint32_t mode = 0;
        if (info_ == nullptr || info_->getInt("UnitInfo", 0, "UnitMode", 0, &mode) != 0 || mode > 1)
            return 0;
        OVariant text;
        text.setString(mode == 0 ? "Default" : "Theatre", 7);
        const uint32_t zeros[2] = {};
        writeValue(projectInfo, "Info/UnitMode", zeros, 2, text, 0);
        return 0;
    }

private:
    SysInfo* info_;
};

} // namespace

bool DevCtrlConsoleTask::isWholeFileLoad() const
{
    if (pending_.selector == nullptr)
        return true;
    const char* type = pending_.selector->getLoadTypeName();
    return type && std::strcmp(type, "All") == 0;
}

bool DevCtrlConsoleTask::loadsScenes() const
{
    if (pending_.selector == nullptr)
        return true;
    const char* type = pending_.selector->getLoadTypeName();
    return type && (std::strcmp(type, "All") == 0 || std::strcmp(type, "Snapshot") == 0);
}

uint32_t DevCtrlConsoleTask::reportProgress(uint32_t kind, uint32_t percent)
{
    KRNL_REQUEST_PARAMS p;
    p.p2 = percent > 100 ? 100 : percent;
    p.p3 = kind;
    return sendSupervisorRequest(24, p);
}

FILECACHE::Result DevCtrlConsoleTask::onMBDFProgressChanged(int, uint32_t position, uint32_t total, const char*,
                                                            const char*, bool)
{
    uint32_t value = progressLimit_;
    if (position < total && total != 0)
        value = progressCurrent_ + uint32_t(uint64_t(position) * (progressLimit_ - progressCurrent_) / total);
    reportProgress(progressKind_, value);
    return 0;
}

// The requester waits for the reply however long the request took: a reply
// its task cannot take at once is offered again (sendReply). Answers
// KRNL_DELIVERED only when every reply reached its task.
uint32_t DevCtrlConsoleTask::replyFileRequest(uint32_t result, const uint8_t* payload)
{
    KRNL_COMMAND reply{};
    reply.size = KRNL_COMMAND_SIZE;
    reply.commandWord = kCommandFileReply;
    std::memcpy(reply.payload, payload, KRNL_COMMAND_PAYLOAD);
    for (int i = 0; i < 4; ++i)
        reply.payload[8 + i] = uint8_t(result >> (8 * i));
    FileRequestFields fields;
    parseFileRequest(payload, &fields);
    const std::string what = "file reply [" + fields.name + "]";
    uint32_t r = sendReply(supervisorMailbox_, replyMailbox_, reply, what.c_str());
    if (payload[517] == kTaskExlog) {
        reply.commandWord = kCommandFileReplyExlog;
        const uint32_t exlog = sendReply(supervisorMailbox_, replyMailbox_, reply, what.c_str());
        if (r == KRNL_DELIVERED)
            r = exlog;
    }
    return r;
}

namespace {
std::atomic<BackupOutcomeSource> g_backupOutcome{nullptr};
} // namespace

void setBackupOutcomeSource(BackupOutcomeSource source)
{
    g_backupOutcome = source;
}

bool backupWrittenInFull(uint32_t* result, uint32_t* missing, uint32_t* failedExports)
{
    const BackupOutcomeSource source = g_backupOutcome.load();
    *result = *missing = *failedExports = 0;
    return source == nullptr || source(result, missing, failedExports);
}

void DevCtrlConsoleTask::endFileRequest()
{
    if (pending_.ownsSelector)
        delete pending_.selector;
    pending_ = PendingRequest{};
}

uint32_t DevCtrlConsoleTask::failFileRequest()
{
    devctrl_log(2, 0x80000000, "%s file [%s] failed", pending_.fields.load ? "Loading" : "Saving",
                pending_.fields.name.c_str());
    progressLimit_ = 100;
    reportProgress(progressKind_, 100);
    // Nobody may stay paused for a request that ends here.
    if (pending_.paused) {
        krnl_postEvent(kTaskComcli, kEventResume);
        krnl_postEvent(kTaskHistbck, kEventResume);
    }
    krnl_notifyTasks(0, kFlagLoadFinished, nullptr);
    uint8_t payload[KRNL_COMMAND_PAYLOAD];
    std::memcpy(payload, pending_.payload, sizeof payload);
    endFileRequest();
    return replyFileRequest(0x80000000, payload);
}

uint32_t DevCtrlConsoleTask::intake(const KRNL_COMMAND* message)
{
    uint32_t result = pending_.active ? 0x80000004 : 0;
    FileRequestFields fields;
    const bool wellFormed = parseFileRequest(message->payload, &fields);
    if (!wellFormed)
        result = 0x80000002;
    else
        devctrl_log(3, 0, "Started %s file [%s]", fields.load ? "loading" : "saving", fields.name.c_str());
    if (result != 0) {
        // A refused request's own selector goes with it.
        if (fields.ownsSelector)
            delete releaseSelector(fields.selector);
        // The requester of a load waits for the load-finished flag as well as
        // for the reply; while another load runs, its end raises the flag, and
        // raising it now would tell every task that load had finished.
        if (message->payload[0] == 1 && !(pending_.active && pending_.fields.load))
            krnl_notifyTasks(0, kFlagLoadFinished, nullptr);
        return replyFileRequest(0x80000000, message->payload);
    }
    progressKind_ = fields.load ? 1 : 0;
    progressCurrent_ = 0;
    progressLimit_ = 100;
    pending_.active = true;
    std::memcpy(pending_.payload, message->payload, KRNL_COMMAND_PAYLOAD);
    pending_.fields = fields;
    pending_.selector = fields.ownsSelector ? releaseSelector(fields.selector) : selectorOf(fields.selector);
    pending_.ownsSelector = fields.ownsSelector;
    krnl_startTimeout(fileRequestLimitMs_, &pending_.deadline);
    pending_.activitySeen = oswrap_activity();

    if (!fields.load) {
        pending_.paused = false;
        // The saved status carries the plug-in host's rack counts: a host
        // that runs brings them up to date and answers before the backup is
        // written; one that does not run keeps them as they are.
        if (!isTaskRunning(kTaskKeshst) || krnl_postEvent(kTaskKeshst, kEventHostSync) != 0)
            krnl_postEvent(kTaskHistbck, kEventWriteAll);
        return 0;
    }
    uint32_t r = 0;
    if (isWholeFileLoad() && fieldCollection()) {
        MMSFUNC::ProjectFileForNimbus file;
        OVariant category;
        uint32_t code = 0;
        if (file.setup(fieldCollection(), fields.folder.c_str()) == 0 && file.load(fields.name.c_str()) == 0
            && file.getInfo("Info/Category", nullptr, 0, &category, &code) == 0 && category.getString()
            && std::strcmp(category.getString(), "All") != 0) {
            // A partial file asked for as a whole: loaded as the part it holds.
            if (pending_.selector == nullptr) {
                pending_.selector = new MMSFUNC::LoadItemSelectorForNimbus;
                pending_.ownsSelector = true;
            }
            r = pending_.selector->setLoadType(category.getString());
            if (r & 0x80000000u)
                devctrl_log(2, r, "File [%s] holds data of an unknown kind [%s]", fields.name.c_str(),
                            category.getString());
        }
    }
    if (r & 0x80000000u)
        return failFileRequest();
    if (isWholeFileLoad()) {
        r = stageShowFile(fields.folder.c_str(), fields.name.c_str());
        if (r & 0x80000000u)
            return failFileRequest();
        dropAbsentCardRoots();
        pending_.paused = true;
        krnl_postEvent(kTaskComcli, kEventPause);
    } else if (loadsScenes()) {
        krnl_postEvent(kTaskHistbck, kEventWriteForScenes);
    } else {
        pending_.paused = true;
        krnl_postEvent(kTaskComcli, kEventPause);
    }
    return 0;
}

void DevCtrlConsoleTask::serveFileEvents(uint32_t events)
{
    if (!pending_.active)
        return;
    const FileRequestFields& f = pending_.fields;
    if ((events & kEventHostSynced) && !f.load) {
        krnl_postEvent(kTaskHistbck, kEventWriteAll);
        return;
    }
    if ((events & kEventWriteAll) && !f.load) {
        // A show file packs the backups: one the history backup could not
        // write in full would carry older values without a word.
        uint32_t backup = 0, missing = 0, notWritten = 0;
        if (!backupWrittenInFull(&backup, &missing, &notWritten)) {
            devctrl_log(2, backup,
                        "The backup of the console could not be written (%u memories missing, %u not written)",
                        missing, notWritten);
            failFileRequest();
            return;
        }
        progressCurrent_ = uint8_t(progressCurrent_ + 10);
        reportProgress(0, progressCurrent_);
        const uint32_t result = execSaveLoad(false, f.folder.c_str(), f.name.c_str(), f.comment.c_str(), false);
        uint8_t payload[KRNL_COMMAND_PAYLOAD];
        std::memcpy(payload, pending_.payload, sizeof payload);
        endFileRequest();
        replyFileRequest(result, payload);
        return;
    }
    if (!f.load)
        return;
    if (events & kEventWriteForScenes) {
        if (stageShowFile(f.folder.c_str(), f.name.c_str()) & 0x80000000u) {
            failFileRequest();
            return;
        }
        pending_.paused = true;
        krnl_postEvent(kTaskComcli, kEventPause);
    }
    if (events & kEventStopped) {
        progressCurrent_ = uint8_t(progressCurrent_ + 5);
        reportProgress(1, progressCurrent_);
        pending_.paused = true;
        krnl_postEvent(kTaskHistbck, isWholeFileLoad() || loadsScenes() ? kEventPause : kEventWriteAndPause);
    }
    if (events & kEventPause) {
        progressCurrent_ = uint8_t(progressCurrent_ + 5);
        reportProgress(1, progressCurrent_);
        progressLimit_ = 90;
        pending_.loadResult = execSaveLoad(true, f.folder.c_str(), f.name.c_str(), nullptr, loadsScenes());
        // The card roots named by the loaded setup: without them the cards'
        // settings are lost, so their failure fails the load; the hand-shake
        // goes on so that nobody stays paused.
        uint32_t cards = applyStoredSnakeCards();
        cards = firstFailure(cards, applyStoredEngineCards());
        if (cards & 0x80000000u) {
            devctrl_log(2, cards, "Card roots of the loaded setup could not be rebuilt (0x%08x)", cards);
            pending_.loadResult = firstFailure(pending_.loadResult, cards);
        }
        krnl_postEvent(kTaskComcli, kEventResume);
        krnl_postEvent(kTaskHistbck, kEventResume);
    }
    if (events & kEventResume) {
        progressLimit_ = 100;
        reportProgress(1, 100);
        krnl_notifyTasks(0, kFlagLoadFinished, nullptr);
        const uint32_t result = pending_.loadResult;
        uint8_t payload[KRNL_COMMAND_PAYLOAD];
        std::memcpy(payload, pending_.payload, sizeof payload);
        endFileRequest();
        replyFileRequest(result, payload);
    }
}

// A request whose partners do not answer ends with an error instead of
// holding the requester and device control for ever.
uint32_t DevCtrlConsoleTask::onTick(uint32_t periodMs)
{
    // A partner that still works keeps the console moving: the limit counts
    // only the time it stood still.
    if (pending_.active && oswrap_activity() != pending_.activitySeen) {
        pending_.activitySeen = oswrap_activity();
        krnl_startTimeout(fileRequestLimitMs_, &pending_.deadline);
    }
    if (pending_.active && krnl_isTimeoutExpired(&pending_.deadline)) {
        devctrl_log(2, 0x80000007, "File request [%s] ended: no answer of the history backup or communication",
                    pending_.fields.name.c_str());
        failFileRequest();
    }
    return DevCtrlAdvancedTask::onTick(periodMs);
}

uint32_t DevCtrlConsoleTask::stageShowFile(const char* folder, const char* name)
{
    const uint32_t span = progressCurrent_ < progressLimit_ ? (progressLimit_ - progressCurrent_) * 70 / 100 : 0;
    const uint8_t savedCurrent = progressCurrent_, savedLimit = progressLimit_;
    progressLimit_ = uint8_t(progressCurrent_ + 30 * span / 50);
    pending_.refusedScenes.clear();
    MMSFUNC::ProjectFileForNimbus file;
    uint32_t staged = file.setup(fieldCollection(), folder);
    if (staged == 0)
        staged = file.loadToPreload(name, nullptr, this, pending_.selector, 0);
    progressCurrent_ = progressLimit_;
    progressLimit_ = savedLimit;
    MMSFUNC::FileItemList scenes;
    uint32_t listed = 0;
    if ((staged & 0x80000000u) == 0)
        listed = MMSFUNC::ProjectFileForNimbus::listSnapshotFiles(scenes, true);
    progressCurrent_ = uint8_t(progressCurrent_ + 5 * span / 50);
    reportProgress(1, progressCurrent_);
    uint32_t walked = 0;
    if ((staged & 0x80000000u) == 0 && (listed & 0x80000000u) == 0)
        walked = convertStagedScenes(scenes, 15 * span / 50);
    MMSFUNC::SceneConvertCacheForNimbus::getInstance().clear();
    progressCurrent_ = uint8_t(savedCurrent + span);
    progressLimit_ = savedLimit;
    reportProgress(1, progressCurrent_);
    if (staged & 0x80000000u) {
        devctrl_log(2, staged, "Show file [%s] could not be read (0x%08x)", name, staged);
        return staged;
    }
    // A file without a scene folder holds no scenes to bring up to date; it
    // loads like any other.
    return walked;
}

namespace {

constexpr const char* kUnreadableScene = "could not be read";
constexpr const char* kOlderLayoutScene = "is of an older layout that could not be brought up to date";

} // namespace

// Scene files of an older layout are brought up to date before they reach
// the working folder. The walk stops once the first two readable files are
// current: a show is written by one product version. A file that cannot be
// read, or that the older-data steps cannot bring up to date, is left out
// of the load and named: loaded as it stands, its data would be recalled
// into a tree they do not fit. Its scene stays listed without a file, so
// that a recall of it is refused by name rather than taken for a scene of
// defaults. The files past the walk's end are checked once the load is in
// place (convertLoadedScenes).
uint32_t DevCtrlConsoleTask::convertStagedScenes(const MMSFUNC::FileItemList& scenes, uint32_t step)
{
    std::unique_ptr<MMS::IField> info(
        PlatformConstants::sceneInfoFieldFactory().createField("SceneInfo", nullptr, false));
    if (!info || fieldCollection() == nullptr)
        return 0x80000003;
    uint32_t accumulated = 0, misses = 0;
    bool converted = false;
    for (const auto& [folder, file] : scenes) {
        MMSFUNC::SceneItemImplForNimbus item(info.get(), nullptr);
        if (item.initialize(fieldCollection(), folder) != 0)
            return 0x80000003;
        accumulated += step;
        const uint32_t loaded = item.load("", file, false);
        bool changed = false;
        const uint32_t r = loaded & 0x80000000u ? loaded : item.convertToCurrentFormat(&changed, false);
        if (r & 0x80000000u) {
            const uint32_t removed = FILECACHE::removeEntryInside(folder.c_str(), folder.c_str(), file.c_str(), false);
            devctrl_log(2, 0, "Scene file [%s] %s (0x%08x): %s", file.c_str(),
                        loaded & 0x80000000u ? kUnreadableScene : "could not be brought up to date", r,
                        removed == FILECACHE::kOk ? "left out of the load" : "it could not be left out");
            if (removed != FILECACHE::kOk)
                return 0x80000000;
            pending_.refusedScenes.emplace_back(file, loaded & 0x80000000u ? kUnreadableScene : kOlderLayoutScene);
            continue;
        }
        if (!converted) {
            if (changed) {
                converted = true;
            } else if (++misses >= 2) {
                break;
            }
        }
        reportProgress(1, progressCurrent_ + accumulated / uint32_t(scenes.size() + 1));
    }
    return 0;
}

void DevCtrlConsoleTask::nameRefusedScenes(IConsoleSceneList* list)
{
    for (const auto& [file, why] : pending_.refusedScenes) {
        std::string number;
        for (uint32_t slot = 0; number.empty() && slot < list->size(); ++slot) {
            char text[8] = {};
            if (list->getItemHandle(slot).fileName == file && list->getItemNumber(slot, text, sizeof text) == 0)
                number = text;
        }
        devctrl_log(2, 0, "Scene %s is left out: its file [%s] %s", number.empty() ? "(not listed)" : number.c_str(),
                    file.c_str(), why);
    }
}

// Scene files that reached the working folder by other roads than the
// staging walk (a partial load, a walk that stopped early) are brought up to
// date here; the check of the last scene keeps this to one file when the show
// is current. The scenes already left out are passed over; each further
// scene that cannot be brought up to date is left out in the same way.
void DevCtrlConsoleTask::convertLoadedScenes(IConsoleSceneList* list, const char* name)
{
    std::vector<std::string> passOver, failed;
    for (const auto& refused : pending_.refusedScenes)
        passOver.push_back(refused.first);
    const uint32_t converted = convertScenesWithProgress(list, false, &passOver, &failed);
    if (converted & 0x80000000u) {
        MMSFUNC::FileItemList working;
        MMSFUNC::ProjectFileForNimbus::listSnapshotFiles(working, false);
        std::unique_ptr<MMS::IField> info(
            PlatformConstants::sceneInfoFieldFactory().createField("SceneInfo", nullptr, false));
        for (const std::string& file : failed) {
            uint32_t removed = FILECACHE::kNotFound;
            const char* why = kOlderLayoutScene;
            for (const auto& [folder, entry] : working) {
                if (entry != file)
                    continue;
                MMSFUNC::SceneItemImplForNimbus item(info.get(), nullptr);
                if (info && item.initialize(fieldCollection(), folder) == 0 &&
                    (item.load("", file, false) & 0x80000000u))
                    why = kUnreadableScene;
                removed = FILECACHE::removeEntryInside(folder.c_str(), folder.c_str(), file.c_str(), false);
            }
            if (removed == FILECACHE::kOk) {
                pending_.refusedScenes.emplace_back(file, why);
            } else {
                devctrl_log(2, 0, "Scene file [%s] could not be left out of the load", file.c_str());
            }
        }
        if (failed.empty())
            devctrl_log(2, 0, "Scenes of file [%s] could not all be brought up to date", name);
    }
    nameRefusedScenes(list);
    pending_.refusedScenes.clear();
}

void restartLoadCount()
{
    g_wholeFileLoads.store(0);
}

uint32_t DevCtrlConsoleTask::execSaveLoad(bool load, const char* folder, const char* name, const char* text,
                                          bool scenes)
{
    if (!fieldCollection())
        return 0x80000000;
    MMSFUNC::ProjectFileForNimbus file;
    uint32_t r = file.setup(fieldCollection(), folder);
    if (r & 0x80000000u)
        return r;
    if (!load) {
        PackingOption packing(&sysInfo_);
        return file.save(name, text ? text : "", "", nullptr, this, pending_.selector, 0, 0, &packing);
    }

    const uint32_t span = progressCurrent_ < progressLimit_ ? progressLimit_ - progressCurrent_ : 0;
    const uint32_t a = 5 * span / 80, b = 10 * span / 80;
    IConsoleSceneList* list = getSceneList();
    if (list)
        list->stopWatching();
    reportProgress(1, progressCurrent_ + a / 82);
    for (uint32_t k = 0; k <= MMSFUNC::kLastUserLibraryKind; ++k) {
        if (LibrarySlot* s = getLibrarySlot(k))
            s->list->stopWatching();
        reportProgress(1, progressCurrent_ + a * (k + 1) / 82);
    }
    progressCurrent_ = uint8_t(progressCurrent_ + a);
    progressLimit_ = uint8_t(progressLimit_ - 15 * span / 80);

    // The load's result is the first failure of its steps; where a step
    // fails the others still run, so the console keeps what could be loaded.
    uint32_t result = 0;
    if (scenes) {
        r = MMSFUNC::ProjectFileForNimbus::commitPreload(pending_.selector);
        reportProgress(1, progressLimit_);
    } else {
        r = file.loadItems(MMSFUNC::ProjectFile::currentItems(), name, nullptr, this, pending_.selector, 0);
    }
    result = firstFailure(result, r);
    result = firstFailure(result, importCurrentParamFiles());
    std::vector<std::vector<uint8_t>> exports(getFieldTable().size());
    result = firstFailure(result, restoreRootsFromBackups(true, &exports));
    std::string product, sub;
    r = file.load(name);
    if (r & 0x80000000u) {
        result = firstFailure(result, r);
    } else {
        OVariant value;
        uint32_t code = 0;
        if (file.getInfo("Info/ProductName", nullptr, 0, &value, &code) == 0 && value.getString())
            product = value.getString();
        OVariant subValue;
        r = file.getInfo("Info/ProductSubName", nullptr, 0, &subValue, &code);
        if ((r & 0x80000000u) == 0 && subValue.getString())
            sub = subValue.getString();
        result = firstFailure(result, r);
    }
    if (convertForCompatibility(true, product.c_str(), sub.c_str(), &exports) > 0)
        devctrl_log(3, 0, "Data conversion for compatibility executed");
    exports.clear();
    setLocalProductName();
    setUnitProductName();
    if (isWholeFileLoad()) {
        if (MMS::IField* backup = getField("Backup")) {
            const uint32_t loadCount = ++g_wholeFileLoads;
            const uint32_t zeros[3] = {};
            writeValue(backup, "ProjectFile/All/LoadCount", zeros, 3, OVariant(loadCount), uint32_t(taskId_));
        }
    }
    reloadEditFlags();
    if (PlayerLibraryEditMarker* marker = playerEditMarker())
        marker->clearAllChangeMarks();
    progressLimit_ = uint8_t(progressLimit_ + a);
    reportProgress(1, progressLimit_);
    refreshAfterLoad(true, true);
    for (uint32_t k = 0; k <= MMSFUNC::kLastUserLibraryKind; ++k) {
        if (LibrarySlot* s = getLibrarySlot(k))
            s->list->startWatching();
        reportProgress(1, progressLimit_ + b * k / 82);
    }
    if (list) {
        // The list's entries are those of the loaded scene-list memory: the
        // ones it held before the load are another show's, and a console
        // started afresh would otherwise list only its initial scene. They
        // are read before the folder watch starts: the watch takes over what
        // changed in the folder meanwhile, and with the list already read it
        // finds nothing to read again (started first, it read every scene
        // file of the show only for the list to be read anew).
        result = firstFailure(result, list->refresh(1));
        list->startWatching();
        convertLoadedScenes(list, name);
        list->clearRecallUndo();
        // The load wrote the scene fields past their change keys: the next
        // periodic pass takes the console whole before an undo is offered.
        list->requestRecallUndoCapture(true);
        OVariant last;
        if (readLastSceneNumber(&last) == 0 && last.getString()) {
            MMSFUNC::ListItemHandle item;
            list->findItem(&item, last.getString());
            if (item.isValid())
                list->setCurrentItem(item);
        }
        krnl_notifyTasks(0, kFlagSceneListChanged, nullptr);
    }
    reportProgress(1, progressLimit_ + b);
    progressLimit_ = uint8_t(progressLimit_ + b);
    if (result & 0x80000000u)
        devctrl_log(2, result, "Loading file [%s] failed in part (0x%08x)", name, result);
    return result;
}

uint32_t DevCtrlConsoleTask::handleMessage(KRNL_COMMAND* message)
{
    if (message == nullptr)
        return 0x80000000;
    switch (message->commandWord & 0x7F) {
    case 5:
        return intake(message);
    case 1:
        return handleRecallRequest(message->payload);
    case 2:
        return handleRecallNotification(message->payload);
    case 3:
        return handleRecallUndo(message->payload);
    case 6:
        return message->payload[0] == 0 ? globalPaste_->cancel(true)
                                         : message->payload[0] == 1 ? globalPaste_->process(uint32_t(taskId_)) : 0;
    default:
        return 0;
    }
}

} // namespace DeviceControl

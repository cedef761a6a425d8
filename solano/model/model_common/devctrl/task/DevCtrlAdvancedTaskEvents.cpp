// DevCtrlAdvancedTask: wake-ups, system information changes, ticks and
// library recalls.
#include "DevCtrlAdvancedTask.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Broker.h"
#include "ConsoleLibraryLists.h"
#include "ConsoleLinks.h"
#include "DevCtrlAdvancedTaskDetail.h"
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

using namespace detail;

uint32_t DevCtrlAdvancedTask::onWakeup(uint32_t taskFlags, uint32_t events)
{
    if (!fields_)
        return 0;
    for (uint32_t entry : kWatchedEntries)
        if (MMS::IField* f = fields_->getField(entry))
            f->selectTaskWriteBitmap(uint32_t(taskId_));
    if (!isBusy())
        checkListInfo();
    if (taskFlags & KRNL_FLAG_EVENT) {
        if ((events & kEventLibraryRecall) && mailbox_ && mailbox_->isStarted()) {
            LibraryRecallRequest request;
            if (mailbox_->take(&request) == 0)
                recallLibraryCommand(request.kind, request, 0);
        }
        if (events & (kEventPrefetchDone | kEventPrefetchStopped))
            prefetchReported(events);
        if ((events & kEventTick) && (prefetch_.state == 0 || prefetch_.state == 4))
            startNextPrefetch();
    }
    if ((taskFlags & kFlagMemoryChanged) && syncStatus_ != 2) {
        for (EditFlagManager* m : {editFlag_.get(), previewEditFlag_.get()})
            if (m)
                m->update(true, false);
        if (editMarker_)
            editMarker_->notify();
        notifyChannelLinks(MMSFUNC::NOTIFY_CHANGES);
        if (MMS::IField* mixing = fields_->getField(kEntryMixing)) {
            static const char* const kRelations[] = {"InputChannel/Signal/Relation", "Mix/Signal/Relation",
                                                     "Matrix/Signal/Relation"};
            for (const char* path : kRelations) {
                uint8_t changed = 0;
                mixing->checkChangedFlagsOfPath(&changed, nullptr, path, uint32_t(std::strlen(path)), nullptr, 0, 0,
                                                uint32_t(taskId_));
                if (changed) {
                    linkManager_.refreshStereoLinks();
                    break;
                }
            }
        }
    }
    MMS::IField* setup = fields_->getField(kEntrySetup);
    if (setup && sceneList_) {
        uint8_t setupChanged = 0;
        setup->checkChangedFlags(&setupChanged, nullptr, nullptr, nullptr, 0, 0, uint32_t(taskId_));
        if (setupChanged) {
            auto changed = [&](const char* path) {
                uint8_t c = 0;
                setup->checkChangedFlagsOfPath(&c, nullptr, path, uint32_t(std::strlen(path)), nullptr, 0, 0,
                                               uint32_t(taskId_));
                return c != 0;
            };
            static const char* const kRecallSafe[] = {
                "RecallSafe", "InputChannel/RecallSafe/On", "Mix/RecallSafe/On", "Matrix/RecallSafe/On",
                "Stereo/RecallSafe/On", "DCA/RecallSafe/On", "SurroundSetup/RecallSafe/On", "ChannelLink/RecallSafe/On",
                "MixBusType/RecallSafe/On", "RackAllocation/RecallSafe/On", "Console/RecallSafe/On",
                "SubIn/RecallSafe/On"};
            for (const char* path : kRecallSafe)
                if (changed(path)) {
                    sceneList_->resetRecallSettings(0);
                    break;
                }
            if (changed("Isolate") || changed("SnakeNetwork/IOUnit/Trestle/WithRecall")
                || changed("DanteRemoteControl/IOUnit/WithRecall") || changed("Talkback/fromInput/Source")) {
                sceneList_->resetRecallSettings(1);
                sceneList_->resetRecallSettings(0);
            }
            // A snake assignment the remote unit sent during a synchronisation
            // is applied once the synchronisation is complete.
            if (syncUnit_ >= 0)
                for (uint32_t network = 0; network < 2; ++network) {
                    static const char kAssign[] = "AssignToSnake/Port/Source";
                    const uint32_t idx[2] = {network, 0};
                    uint8_t c = 0;
                    setup->isChanged(&c, nullptr, kAssign, uint32_t(sizeof kAssign - 1), idx, 2, false,
                                     uint32_t(taskId_));
                    if (c)
                        snakeAssignment_[network] = 1;
                }
        }
    }
    if (sceneList_)
        readPrefetchCandidates(false, fields_->getField(kEntryRemoteInfo));
    for (uint32_t entry : kWatchedEntries)
        if (MMS::IField* f = fields_->getField(entry)) {
            uint8_t flag = 0;
            f->checkChangedFlags(&flag, nullptr, nullptr, nullptr, 0, 1, uint32_t(taskId_));
            f->selectTaskReadBitmap(uint32_t(taskId_));
        }
    return 0;
}

uint32_t DevCtrlAdvancedTask::changedSystemInfo(SysInfo* info)
{
    if (info == nullptr)
        return 0;
    uint32_t entries = 0;
    info->getCollectionCount("Communication", &entries);
    uint32_t status = syncStatus_;
    bool found = false;
    for (uint32_t i = 0; i < entries && !found; ++i) {
        if (syncUnit_ >= 0 && int32_t(i) != syncUnit_)
            continue;
        if (!info->isChanged("Communication", i, "ConnectProgress", 0)
            && !info->isChanged("Communication", i, "SnapshotSync", 0))
            continue;
        uint32_t p = 0, s = 0, direction = 0;
        info->getInt("Communication", i, "ConnectProgress", 0, &p);
        info->getInt("Communication", i, "SnapshotSync", 0, &s);
        info->getInt("Communication", i, "Direction", 0, &direction);
        const uint32_t st = p <= 3 ? 0 : p == 4 ? 2 : (s > 1 ? 5 : 4);
        if ((direction != 0 || int32_t(i) == syncUnit_) && st != syncStatus_) {
            if (syncUnit_ < 0) {
                uint32_t purpose = 0;
                info->getInt("Communication", i, "ConnectPurpose", 0, &purpose);
                connectPurpose_ = int32_t(purpose);
            }
            syncUnit_ = int32_t(i);
            status = st;
            found = true;
        }
    }
    if (status == syncStatus_)
        return 0;
    dbgPrint("DevCtrlAdvancedTask::changedSystemInfo(): Receive Sync from UNIT[%d] - status %u to %u\n", syncUnit_,
             syncStatus_, status);
    const uint32_t old = syncStatus_;
    if (old < 2 && status > 1) {
        reportSyncProgress(true, 0);
        if (sceneList_) {
            sceneList_->stopWatching();
            if (connectPurpose_ != 2)
                sceneList_->clearRecallUndo();
        }
        for (uint32_t k = 0; k <= MMSFUNC::kLastUserLibraryKind; ++k)
            if (LibrarySlot* s = getLibrarySlot(k))
                s->list->stopWatching();
        krnl_postEvent(kTaskComcli, 0x40000);
    }
    if (old < 4 && status > 3) {
        reloadEditFlags();
        notifyChannelLinks(MMSFUNC::NOTIFY_REBUILD_RESTORE);
    }
    if (status != 0 && status != 5) {
        syncStatus_ = status;
        return 0;
    }
    const bool completed = status == 5;
    if (!(status == 0 && old == 5)) {
        linkManager_.refreshLinks(false);
        if (completed) {
            for (uint32_t network = 0; network < 2; ++network)
                if (snakeAssignment_[network] && (applySnakeAssignment(network) & 0x80000000u))
                    break;
        }
        snakeAssignment_[0] = snakeAssignment_[1] = 0;
        afterSync();
        if (sceneList_) {
            sceneList_->startWatching();
            // Files the synchronisation left that no scene names go.
            if (const uint32_t r = sceneList_->removeUnreferencedFiles(); r & 0x80000000u)
                devctrl_log(2, 0, "Scene files no scene names could not be removed (0x%08x)", r);
            yieldDuringSync();
            if (convertScenesWithProgress(sceneList_.get(), false) == 1)
                devctrl_log(3, 0, "Scene conversion for compatibility executed");
            restoreSceneNumber(sceneList_.get());
        }
        for (uint32_t k = 0; k <= MMSFUNC::kLastUserLibraryKind; ++k)
            if (LibrarySlot* s = getLibrarySlot(k)) {
                s->list->startWatching();
                if (const uint32_t r = s->list->removeUnreferencedFiles(); r & 0x80000000u)
                    devctrl_log(2, 0, "Library %u: files no entry names could not be removed (0x%08x)", k, r);
                yieldDuringSync();
            }
        if (sceneList_) {
            if (connectPurpose_ != 2)
                sceneList_->refreshRecallUndo(0);
            restoreSceneNumber(sceneList_.get());
            notifyOthers(kFlagSceneListChanged);
        }
        if (completed && fields_)
            readPrefetchCandidates(true, fields_->getField(kEntryRemoteInfo));
    }
    notifyOthers(kFlagLoadFinished);
    reportSyncProgress(false, 0);
    syncUnit_ = -1;
    connectPurpose_ = 0;
    syncStatus_ = 0;
    return 0;
}

uint32_t DevCtrlAdvancedTask::onTick(uint32_t periodMs)
{
    bool busy = recallBusy_ != 0;
    if (busy && krnl_isTimeoutExpired(&recallTimeout_)) {
        recallBusy_ = 0;
        busy = false;
    }
    if (!sceneList_)
        return 0x80000000;
    if (!busy)
        sceneList_->doDeferredWork();
    if (pendingBits_ & 2) {
        sceneList_->refresh(1);
        pendingBits_ &= ~2u;
    }
    if (sceneList_->checkModificationAfter(periodMs) & 0x80000000u)
        return 0x80000004;
    // Through the communicator: a watched change rewrites the list's items,
    // which the interface reads and writes from its own thread under the
    // same lock.
    for (LibrarySlot& s : slots_)
        if (IConsoleLibraryList* list = s.communicator ? s.communicator : s.list)
            list->checkModificationAfter(periodMs);
    return 0;
}

uint32_t DevCtrlAdvancedTask::recallLibraryCommand(int32_t, const LibraryRecallRequest& request, uint32_t)
{
    return recallLibraryWithEventList(request, 0, nullptr);
}

uint32_t DevCtrlAdvancedTask::recallLibraryWithEventList(const LibraryRecallRequest& request, uint32_t mode,
                                                         MMSFUNC::FieldCollection* fields)
{
    (void)mode;
    if (mailbox_ == nullptr)
        return 0x80000000;
    if (request.libraryKind < 0 || uint32_t(request.libraryKind) >= kLibrarySlotCount)
        return 0x80000000;
    LibrarySlot* slot = getLibrarySlot(uint32_t(request.libraryKind));
    if (slot == nullptr)
        return 0x80000000;
    // The list's other users reach it through its locking communicator: the
    // recall takes the same lock.
    if (mutex_ && mutex_->lock() != 0)
        return 0x80000000;
    MMSFUNC::ListItemHandle item;
    slot->list->findItem(&item, request.number.c_str());
    uint32_t r = 0x80000000;
    if (item.isValid()) {
        MMSFUNC::DataHash digest = request.digest;
        r = slot->list->recall(item, request.name.c_str(), request.placeholders, request.destination.c_str(),
                               request.firstFlag, request.secondFlag, &digest, fields);
    }
    if (mutex_)
        mutex_->unlock();
    if (!item.isValid())
        return 0x80000000;
    // A player entry recalled onto a channel makes the channel's player
    // settings those of the entry again.
    if (!(r & 0x80000000u) && request.libraryKind == kPlayerLibraryKind && editMarker_) {
        const auto ch = request.placeholders.find("#Ch");
        if (ch != request.placeholders.end())
            editMarker_->clearEditFlag(ch->second.getInteger());
    }
    return r;
}

} // namespace DeviceControl

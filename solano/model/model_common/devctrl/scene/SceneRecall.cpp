// Scene recall and fading of the advanced device-control task: the recall
// lock, the recall with its loading of scene data, the GPI and MIDI
// announcement, the fade display, the conversion of old scene files with
// progress and the current scene number.
#include <algorithm>
#include <cstring>

#include "ChannelInfo.h"
#include "DevCtrlAdvancedTask.h"
#include "DevCtrlCommon.h"
#include "GpiExec.h"
#include "MidiExec.h"
#include "PrmSemaphore.h"
#include "krnl_services.h"
#include "olib_OVariant.h"

namespace DeviceControl {

namespace {

constexpr uint16_t kRecallLockSlot = 2;
constexpr int kRecallLockRows = 3;

PrmSemaphore* recallLock()
{
    return PrmSemaphoreCollection::getInstance().get(kRecallLockSlot, 0);
}

// Fader paths have the channel first, fade paths second (first and third 0).
void channelIndices(uint32_t* idx, uint32_t channel, bool channelFirst)
{
    idx[0] = channelFirst ? channel : 0;
    idx[1] = channelFirst ? 0 : channel;
    idx[2] = 0;
}

} // namespace

uint32_t DevCtrlAdvancedTask::channelCount(ChannelCount kind) const
{
    const ParameterUtil::ChInfo& info = ParameterUtil::getChInfo();
    switch (kind) {
    case ChannelCount::Input: return info.getInputChannelMax();
    case ChannelCount::Mix: return info.getMixMax();
    case ChannelCount::Matrix: return info.getMatrixMax();
    case ChannelCount::Stereo: return info.getStereoMax();
    case ChannelCount::Dca: return info.getDCAMax();
    }
    return 0;
}

uint32_t DevCtrlAdvancedTask::readFadeLevels(MMS::IField* field, const FadeKindRow&, const char* path, uint32_t count,
                                             std::vector<int32_t>* values, bool channelFirst)
{
    values->assign(count, 0);
    for (uint32_t ch = 0; ch < count; ++ch) {
        uint32_t idx[3];
        channelIndices(idx, ch, channelFirst);
        int32_t v = 0;
        const uint32_t r = readInteger(field, path, idx, 3, &v);
        if (r & 0x80000000u)
            return r;
        (*values)[ch] = v;
    }
    return 0;
}

static uint32_t writeFadeValues(MMS::IField* field, const char* path, const std::vector<int32_t>& values,
                                uint32_t first, uint32_t last, uint32_t task, bool channelFirst)
{
    uint32_t r = 0;
    for (uint32_t ch = first; ch <= last && ch < values.size(); ++ch) {
        uint32_t idx[3];
        channelIndices(idx, ch, channelFirst);
        r |= writeValue(field, path, idx, 3, OVariant(values[ch]), task);
    }
    return r & 0x80000000u;
}

uint32_t DevCtrlAdvancedTask::lockForRecall()
{
    if (mutex_ && (mutex_->lock() & 0x80000000u))
        return 0x80000000;
    PrmSemaphore* lock = recallLock();
    if (lock == nullptr)
        return 0;
    // A recall never runs beside a writer: a level that cannot be taken
    // gives back every level taken so far and fails the recall.
    for (int i = 0; i < kRecallLockRows; ++i) {
        uint32_t r = lock->lock();
        if ((r & 0x80000000u) == 0) {
            r = lock->lockWrite();
            if (r & 0x80000000u)
                lock->unlock();
        }
        if (r & 0x80000000u) {
            for (int k = 0; k < i; ++k) {
                lock->unlockWrite();
                lock->unlock();
            }
            if (mutex_)
                mutex_->unlock();
            return r;
        }
    }
    return 0;
}

uint32_t DevCtrlAdvancedTask::unlockForRecall()
{
    if (PrmSemaphore* lock = recallLock()) {
        for (int i = 0; i < kRecallLockRows; ++i) {
            lock->unlockWrite();
            lock->unlock();
        }
    }
    if (mutex_)
        mutex_->unlock();
    return 0;
}

uint32_t DevCtrlAdvancedTask::recallScene(SceneRecall& request)
{
    IConsoleSceneList* list = request.list;
    if (list == nullptr)
        return 0x80000000;
    if (const uint32_t locked = lockForRecall(); locked & 0x80000000u)
        return locked;
    uint32_t result = 8;
    bool loadedHere = false;
    if (!list->isItemLoaded(request.item)) {
        result = list->loadItemData(request.item, 0, 0);
        if (result == 0x8000000E)
            result = 0x80000006;
        loadedHere = (result & 0x80000000u) == 0 && result != 8;
    }
    if ((result & 0x80000000u) == 0) {
        // The recalled number goes to the MIDI program change, the scene's
        // general-purpose outputs to this unit's ports; what they answer does
        // not change the recall.
        MIDI::Exec::instance().onSceneRecalled(1, request.number, uint8_t(strnlen(request.number, 8)));
        uint32_t unitId = 0;
        if (sysInfo_.getInt("UnitInfo", 0, "ID", 0, &unitId) == 0)
            GPI::Exec::instance().onSceneRecalled(request.number, (unitId >> 8) & 0xFF, unitId & 0xFF);
        snapshotFaderLevels();
        result = list->recallItem(request.item, request.sourceId, request.parameters, request.followUp,
                                  sizeof request.followUp, request.fields);
        notifyRecallDone();
    }
    if (loadedHere)
        list->releaseItemData(request.item);
    unlockForRecall();
    if ((result & 0x80000000u) == 0) {
        recallBusy_ = 1;
        krnl_startTimeout(1000, &recallTimeout_);
    }
    return result;
}

// A recall wrote the memories past the links: the managers read their
// groups again and refresh what the recall changed.
uint32_t DevCtrlAdvancedTask::notifyRecallDone()
{
    notifyChannelLinks(MMSFUNC::NOTIFY_REBUILD_REFRESH);
    return 0;
}

uint32_t DevCtrlAdvancedTask::snapshotFaderLevels()
{
    MMS::IField* mixing = getField("Mixing");
    MMS::IField* status = getField("Status");
    if (mixing == nullptr || status == nullptr)
        return 0x80000000;
    MMS::IField* fading = getField("Fading");
    const uint32_t zeros[2] = {};
    int32_t on = 0;
    const uint32_t r = readInteger(status, "Fading/On", zeros, 2, &on);
    if (r & 0x80000000u)
        return r;
    const uint32_t task = uint32_t(taskId_);
    for (const FadeKindRow& kind : kFadeKinds) {
        const uint32_t count = channelCount(kind.count);
        if (count == 0)
            continue;
        std::vector<int32_t> levels;
        if (readFadeLevels(mixing, kind, kind.fader, count, &levels, true) != 0)
            continue;
        std::vector<int32_t> flags;
        if (on == 0 || readFadeLevels(fading ? fading : status, kind, kind.fadeOn, count, &flags, false) != 0) {
            writeFadeValues(status, kind.fadeLevel, levels, 0, count - 1, task, false);
            continue;
        }
        // Channels that are fading keep the level shown; the others show their fader, run by run.
        uint32_t ch = 0;
        while (ch < count) {
            if (flags[ch] != 0) {
                ++ch;
                continue;
            }
            uint32_t end = ch;
            while (end + 1 < count && flags[end + 1] == 0)
                ++end;
            writeFadeValues(status, kind.fadeLevel, levels, ch, end, task, false);
            ch = end + 1;
        }
    }
    return 0;
}

uint32_t DevCtrlAdvancedTask::prepareSceneFade(IConsoleSceneList* list, const MMSFUNC::ListItemHandle& item)
{
    if (list == nullptr)
        return 0x80000000;
    MMS::IField* status = getField("Status");
    MMS::IField* sceneInfo = getField("SceneInfo");
    if (status == nullptr || sceneInfo == nullptr)
        return 0x80000000;
    MMS::IField* fading = getField("Fading");
    const uint32_t zeros[2] = {};
    const uint32_t task = uint32_t(taskId_);
    int32_t on = 0, time = 0;
    uint32_t r = readInteger(sceneInfo, "Fading/On", zeros, 2, &on);
    if (r & 0x80000000u)
        return r;
    r = readInteger(sceneInfo, "Fading/FadeTime", zeros, 2, &time);
    if (r & 0x80000000u)
        return r;
    if (fading)
        writeValue(fading, "Fading/Time", zeros, 2, OVariant(time), task);
    if (time == 0 || list->getItemKind(item) != 0)
        on = 0;
    if (on != 0) {
        MMS::IField* mixing = getField("Mixing");
        if (mixing == nullptr)
            return 0x80000000;
        for (const FadeKindRow& kind : kFadeKinds) {
            const uint32_t count = channelCount(kind.count);
            if (count == 0)
                continue;
            std::vector<int32_t> flags, fadeLevels, faders;
            if (readFadeLevels(sceneInfo, kind, kind.fadeOn, count, &flags, false) != 0
                || readFadeLevels(status, kind, kind.fadeLevel, count, &fadeLevels, false) != 0
                || readFadeLevels(mixing, kind, kind.fader, count, &faders, true) != 0)
                continue;
            for (uint32_t ch = 0; ch < count; ++ch) {
                if (flags[ch] != 0 && faders[ch] == fadeLevels[ch])
                    flags[ch] = 0;
                else if (flags[ch] == 0)
                    fadeLevels[ch] = faders[ch];
            }
            if (fading) {
                writeFadeValues(fading, kind.fadeOn, flags, 0, count - 1, task, false);
                writeFadeValues(fading, kind.fadeLevel, fadeLevels, 0, count - 1, task, false);
                writeFadeValues(fading, kind.fadeTarget, faders, 0, count - 1, task, false);
            }
            writeFadeValues(status, kind.fadeOn, flags, 0, count - 1, task, false);
            writeFadeValues(status, kind.fadeLevel, fadeLevels, 0, count - 1, task, false);
        }
    }
    return writeValue(status, "Fading/On", zeros, 2, OVariant(on), task);
}

uint32_t DevCtrlAdvancedTask::convertScenesWithProgress(IConsoleSceneList* list, bool full,
                                                        const std::vector<std::string>* passOver,
                                                        std::vector<std::string>* failed)
{
    if (list == nullptr)
        return 0x80000002;
    reportConversionProgress(true, 0);
    // The list's slots keep their places, so some hold no scene: those are
    // passed over, neither converted nor failed, and so are the scenes whose
    // files were left out. The last scene stands for the show's layout.
    auto isScene = [&](const MMSFUNC::ListItemHandle& item) {
        return item.isValid() &&
               !(passOver && std::find(passOver->begin(), passOver->end(), item.fileName) != passOver->end());
    };
    const uint32_t n = list->size();
    uint32_t lastScene = n;
    while (lastScene > 0 && !isScene(list->getItemHandle(lastScene - 1)))
        --lastScene;
    if (!full && lastScene > 0) {
        bool converted = false;
        if (list->convertItem(list->getItemHandle(lastScene - 1), &converted, 1) == 0 && !converted) {
            reportConversionProgress(true, 100);
            reportConversionProgress(false, 0);
            return 0;
        }
    }
    uint32_t answer = 0;
    uint32_t last = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const MMSFUNC::ListItemHandle item = list->getItemHandle(i);
        bool converted = false;
        if (isScene(item)) {
            if (list->convertItem(item, &converted, 0) & 0x80000000u) {
                answer |= 0x80000000u;
                if (failed)
                    failed->push_back(item.fileName);
            } else if (converted) {
                answer |= 1;
            }
        }
        const uint32_t p = 100 * (i + 1) / n;
        if (p != last) {
            reportConversionProgress(true, p);
            last = p;
        }
    }
    reportConversionProgress(true, 100);
    reportConversionProgress(false, 0);
    return answer;
}

uint32_t DevCtrlAdvancedTask::readLastSceneNumber(OVariant* value)
{
    if (value == nullptr)
        return 0x80000002;
    MMS::IField* setup = getField("Setup");
    if (setup == nullptr)
        return 0x80000004;
    const uint32_t zeros[3] = {};
    return readValue(setup, "Scene/Last/SceneNumber", zeros, 3, value) & 0x80000000u ? 0x80000006 : 0;
}

uint32_t DevCtrlAdvancedTask::restoreSceneNumber(IConsoleSceneList* list)
{
    if (list == nullptr)
        return 0x80000002;
    OVariant stored;
    const uint32_t read = readLastSceneNumber(&stored);
    MMSFUNC::ListItemHandle item;
    const char* text = stored.getString() ? stored.getString() : "";
    if (read == 0)
        list->findItem(&item, text);
    if (!item.isValid())
        list->findItem(&item, "0.00");
    dbgPrint("######################DevCtrlAdvancedTask::restoreSceneNumber  %d [%s]  / (%x) [%s] type=%d\n",
             item.index, item.fileName, read, text, stored.getType());
    if (!item.isValid())
        return 0x80000006;
    const uint32_t r = list->setCurrentItem(item);
    return (r & 0x80000000u) ? 0x80000004 : r;
}

} // namespace DeviceControl

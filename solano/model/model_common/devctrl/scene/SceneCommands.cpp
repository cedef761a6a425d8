// The scene recall commands of DEVCTRL: a recall asked for through the
// console scene list (message code 1), the recall and undo notifications of
// another console (codes 2 and 3), and what the console adds around a
// recall: the system-log line, the scene-fade bookkeeping, library recalls
// handed over by the library lists.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "ChannelInfo.h"
#include "ConsoleLibraryLists.h"
#include "DevCtrlConsoleTask.h"
#include "ConsoleEvents.h"
#include "DevCtrlCommon.h"
#include "EventListFacade.h"
#include "LibraryRecallDestination.h"
#include "TimeCode.h"
#include "SceneListFunc.h"
#include "krnl_services.h"
#include "olib_OVariant.h"

namespace DeviceControl {

namespace {

uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t get16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

void copyNumber(char* out, const uint8_t* p)
{
    std::memcpy(out, p, 8);
    out[7] = '\0';
}

} // namespace

uint32_t DevCtrlConsoleTask::handleRecallRequest(const uint8_t* payload)
{
    const uint32_t first = get32(payload);
    const uint32_t mode = get32(payload + 4);
    char number[8];
    copyNumber(number, payload + 8);
    if (first == 0)
        waitForPrefetch(number);
    uint32_t unitId = get32(payload + 212);
    if (unitId == 0)
        sysInfo_.getInt("UnitInfo", 0, "ID", 0, &unitId);
    if (mode == 3) {
        uint8_t undo[KRNL_COMMAND_PAYLOAD] = {};
        for (int i = 0; i < 4; ++i)
            undo[108 + i] = uint8_t(unitId >> (8 * i));
        return handleRecallUndo(undo);
    }
    if (mode != 1 || first != 0)
        return 0;
    IConsoleSceneList* list = getSceneList();
    if (list == nullptr)
        return 0x80000000;
    SceneRecall request;
    request.list = list;
    list->findItem(&request.item, number);
    if (!request.item.isValid()) {
        // Nothing to recall: the requester learns it now instead of waiting for a recall that never ends.
        list->clearRecallQueue();
        devctrl_postConsoleError(ConsoleError::RecallFailed, number);
        krnl_notifyTasks(0, kFlagSceneRecalled, nullptr);
        return 0x80000003;
    }
    std::memcpy(request.number, number, sizeof request.number);
    request.sourceId = get16(payload + 114);
    std::memcpy(request.parameters.digest, payload + 116, 16);
    request.parameters.unitId = unitId;
    request.parameters.firstFlag = payload[209];
    request.parameters.secondFlag = payload[210];
    std::memcpy(request.parameters.title, payload + 136, 72);
    request.fields = fieldCollection();
    dbgPrint("Scene %s CONSOLE RECALL1 START\n", number);
    uint32_t r = recallScene(request);
    if ((r & 0x80000000u) == 0 && request.followUp[0] != '\0') {
        char next[8] = {};
        std::memcpy(next, request.followUp, sizeof next);
        const int32_t direction = UISnapshotAccessFunc::getRecallDirection(next);
        if (direction != 255 && UISnapshotAccessFunc::getSceneNumberText(next, 8, direction, 2) != 0) {
            // A step with no scene in its direction: the follow-up as asked is
            // what failed, not the scene just recalled.
            r = 0x80000000;
            std::memcpy(number, request.followUp, sizeof number);
        } else {
            MMSFUNC::ListItemHandle follow;
            list->findItem(&follow, next);
            r = list->recallWithoutQueuing(follow, request.sourceId, uint32_t(taskId_));
            if (r & 0x80000000u)
                std::memcpy(number, next, sizeof number);
        }
    }
    if (r & 0x80000000u) {
        list->clearRecallQueue();
        devctrl_postConsoleError((r & 0xFFFF) == 12 ? ConsoleError::QueuedRecallDropped : ConsoleError::RecallFailed,
                                 number);
    }
    return r;
}

uint32_t DevCtrlConsoleTask::handleRecallNotification(const uint8_t* payload)
{
    if (get32(payload) != 0)
        return 0;
    IConsoleSceneList* list = getSceneList();
    if (list == nullptr)
        return 0x80000000;
    char number[8];
    copyNumber(number, payload + 4);
    const uint32_t mode = get32(payload + 12);
    char queued[9] = {};
    const bool hasQueued = list->getQueuedNumber(queued) == 0;
    bool sameAsQueued = hasQueued && std::strncmp(queued, number, 8) == 0;
    if (hasQueued && !sameAsQueued) {
        const int32_t direction = UISnapshotAccessFunc::getRecallDirection(queued);
        if (direction != 255) {
            char resolved[8] = {};
            sameAsQueued = UISnapshotAccessFunc::getSceneNumberText(resolved, sizeof resolved, direction, 2) != 0
                           || std::strncmp(resolved, number, 8) == 0;
        }
    }
    if (mode == 0) {
        uint8_t request[KRNL_COMMAND_PAYLOAD] = {};
        request[4] = 1;
        std::memcpy(request + 8, number, 8);
        std::memcpy(request + 114, payload + 16, 2);
        std::memcpy(request + 116, payload + 18, 16);
        std::memcpy(request + 136, payload + 34, 72);
        request[209] = payload[107];
        std::memcpy(request + 212, payload + 108, 4);
        dbgPrint("Scene %s CONSOLE RECALL2 START\n", number);
        return handleRecallRequest(request);
    }
    if (mode == 1 && sameAsQueued) {
        MMSFUNC::ListItemHandle item;
        list->findItem(&item, number);
        const uint32_t r = list->recallWithoutQueuing(item, get16(payload + 16), uint32_t(taskId_));
        if (r & 0x80000000u) {
            list->clearRecallQueue();
            devctrl_postConsoleError(ConsoleError::RecallFailed, number);
        }
        return r;
    }
    if (mode == 2 && sameAsQueued) {
        list->clearRecallQueue();
        devctrl_postConsoleError(ConsoleError::QueuedRecallDropped, number);
    }
    return 0;
}

uint32_t DevCtrlConsoleTask::handleRecallUndo(const uint8_t* payload)
{
    if (get32(payload + 12) != 0) {
        devctrl_postConsoleError(ConsoleError::UndoRefused, nullptr);
        return 0;
    }
    uint32_t unitId = get32(payload + 108);
    if (unitId == 0)
        sysInfo_.getInt("UnitInfo", 0, "ID", 0, &unitId);
    IConsoleSceneList* list = getSceneList();
    if (list == nullptr)
        return 0x80000000;
    uint32_t r = lockForRecall();
    if ((r & 0x80000000u) == 0) {
        r = list->recallUndo(get16(payload + 16), unitId);
        if ((r & 0x80000000u) == 0)
            notifyRecallDone();
        unlockForRecall();
    }
    devctrl_postConsoleError((r & 0x80000000u) ? ConsoleError::UndoRefused : ConsoleError::UndoDone, nullptr);
    return r;
}

// The event list (when there is one) hears of the recall first; then the
// recall, logged unless the request asks for a quiet one.
uint32_t DevCtrlConsoleTask::recallScene(SceneRecall& request)
{
    captureSceneRecall(request);
    if (request.parameters.firstFlag)
        request.fields = nullptr;
    const uint32_t r = DevCtrlAdvancedTask::recallScene(request);
    if (!request.parameters.firstFlag)
        devctrl_log(3, 0, "Scene %s recalled", request.number);
    if ((r & 0x80000000u) == 0 && observer_)
        observer_->itemNotification(request.list, request.item, 2, 0, false);
    return r;
}

namespace {

// The event list's answer to a capture, told to the operator.
void postCaptureAnswer(uint32_t answer)
{
    if (answer == 0)
        devctrl_postConsoleError(ConsoleError::EventListAnswer0, nullptr);
    else if ((answer & 0x7FFFFFFFu) == 1)
        devctrl_postConsoleError(ConsoleError::EventListAnswer1, nullptr);
    else if ((answer & 0x7FFFFFFFu) == 15)
        devctrl_postConsoleError(ConsoleError::EventListAnswer15, nullptr);
}

// "1.00" as the event list numbers scenes: the digits without their dots,
// at most six of them.
uint32_t sceneNumberOf(const char* text)
{
    char digits[7] = {};
    size_t n = 0;
    for (const char* c = text; *c && n < 6; ++c)
        if (*c != '.')
            digits[n++] = *c;
    return uint32_t(std::strtoul(digits, nullptr, 10));
}

uint32_t placeholder(const std::map<std::string, OVariant>& values, const char* key, bool* present = nullptr)
{
    const auto it = values.find(key);
    if (present)
        *present = it != values.end();
    return it == values.end() ? 0 : uint32_t(it->second.getInteger());
}

} // namespace

// A recall the operator made is written into the event list when it
// captures recalls: a time-code event at the current time.
uint32_t DevCtrlConsoleTask::captureSceneRecall(const SceneRecall& request)
{
    if (request.list == nullptr)
        return 0x80000000;
    auto* events = static_cast<EventList::IEventListFacade*>(snapshot_getEventListFacade());
    if (events == nullptr || request.parameters.firstFlag || request.parameters.secondFlag
        || !events->isAutoCaptureEnabled() || !events->isEnabled())
        return 0;
    const uint32_t scene = sceneNumberOf(request.number);
    if (scene == 0)
        return 0;
    EventList::TimeCode unset;
    unset.setInvalid();
    const uint32_t answer = events->insertTimeCodeSceneRecallEvent(0, &unset, scene);
    postCaptureAnswer(answer);
    return answer;
}

// A library recall is captured like a scene recall; while the event list is
// off, the engine hears of it as the event "EvtList_LibRecall".
uint32_t DevCtrlConsoleTask::captureLibraryRecall(const LibraryRecallRequest& request, uint32_t mode)
{
    auto* events = static_cast<EventList::IEventListFacade*>(snapshot_getEventListFacade());
    if (mode == 0 || events == nullptr)
        return 0x80000000;
    const int32_t type = KX40EventListLibraryRecallUtility::libraryKindToEventListKind(request.libraryKind);
    if (request.firstFlag || request.secondFlag || !events->isAutoCaptureEnabled() || type < 0)
        return 0;
    const auto& values = request.placeholders;
    const uint32_t bank = placeholder(values, "#BankNo");
    KX40LibraryRecallDestination destination;
    bool withDynamics = false;
    const uint32_t dynamics = placeholder(values, "#DynNo", &withDynamics);
    static const char* const kChannelKinds[] = {"InputChannel", "Mix", "Matrix", "Stereo", "Monitor", "Cue"};
    int32_t channelKind = -1;
    for (int32_t k = 0; k < 6; ++k)
        if (request.name == kChannelKinds[k])
            channelKind = k;
    if (channelKind >= 0)
        destination.setChannel(uint32_t(channelKind), placeholder(values, "#Ch"));
    else if (type == 3 || type == 5)
        destination.setGeq(placeholder(values, "#RackNo"), placeholder(values, "#SideAB"));
    else if (type != 6)
        destination.setPlugin(placeholder(values, "#RackNo"), placeholder(values, "#SlotNo"),
                              placeholder(values, "#LR"));
    if (withDynamics)
        destination.setPosition(uint8_t(dynamics));
    const uint32_t number = uint32_t(std::strtoul(request.number.c_str(), nullptr, 10));
    EventList::TimeCode unset;
    unset.setInvalid();
    if (events->isEnabled()) {
        const uint32_t answer =
            events->insertTimeCodeLibraryRecallEvent(0, &unset, uint32_t(type), bank, number, &destination);
        postCaptureAnswer(answer);
        return answer;
    }
    ComControl::LibraryRecallEventParams params;
    params.kind = uint32_t(type);
    params.bank = uint8_t(bank);
    params.number = uint16_t(number);
    params.destination = destination.getDestinationId();
    params.dynamics = uint8_t(dynamics);
    params.timeCode = unset.pack();
    char text[64] = {};
    uint32_t length = 0;
    const uint32_t r = ComControl::event_putEvtListLibRecallParams(text, sizeof text, &length, params);
    if (r != 0)
        return 0x80000000;
    return devctrl_postEngineEvent(0, "EvtList_LibRecall", text, 0, uint32_t(taskId_));
}

uint32_t DevCtrlConsoleTask::recallLibraryCommand(int32_t kind, const LibraryRecallRequest& request, uint32_t mode)
{
    if (kind == 1 && mode != 0) {
        LibrarySlot* slot = request.libraryKind >= 0 ? getLibrarySlot(uint32_t(request.libraryKind)) : nullptr;
        auto* communicator = slot ? dynamic_cast<LibraryListForNimbusConsoleWithCommunicator*>(slot->communicator)
                                  : nullptr;
        if (communicator == nullptr)
            return 0x80000000;
        const bool pending = communicator->isPendingRecall(request.number.c_str());
        MMSFUNC::ListItemHandle item;
        communicator->findItem(&item, request.number.c_str());
        if (mode == 1) {
            if (!pending || !item.isValid())
                return 0;
            MMSFUNC::DataHash digest = request.digest;
            return communicator->inner()->recall(item, request.name.c_str(), request.placeholders,
                                                 request.destination.c_str(), request.firstFlag, request.secondFlag,
                                                 &digest, fieldCollection());
        }
        if (pending)
            communicator->clearPendingRecall();
        return 0;
    }
    if (kind == 0)
        return recallLibraryWithEventList(request, 1, nullptr);
    return 0;
}

uint32_t DevCtrlConsoleTask::recallLibraryWithEventList(const LibraryRecallRequest& request, uint32_t mode,
                                                        MMSFUNC::FieldCollection*)
{
    captureLibraryRecall(request, mode);
    return DevCtrlAdvancedTask::recallLibraryWithEventList(request, mode,
                                                           request.firstFlag ? nullptr : fieldCollection());
}

// An actor library entry recalled onto an input channel selects that
// channel, and its stereo partner with it.
int32_t DevCtrlConsoleTask::selectRecalledChannel(int32_t kind, int32_t channel)
{
    IChannelSelectionTarget* target = selectionTarget();
    const uint32_t inputs = ParameterUtil::getChInfo().getInputChannelMax();
    if (target == nullptr || kind != kPlayerLibraryKind || channel < 0 || uint32_t(channel) >= inputs)
        return -1;
    target->selectInputChannel(uint32_t(channel));
    // The pair format: 128 pairs with the next channel, 1 with the previous.
    int32_t relation = 0;
    const uint32_t idx[3] = {uint32_t(channel), 0, 0};
    if (MMS::IField* mixing = getField("Mixing");
        mixing && readInteger(mixing, "InputChannel/Signal/Relation", idx, 3, &relation) == 0) {
        const int64_t partner = relation == 128 ? int64_t(channel) + 1 : relation == 1 ? int64_t(channel) - 1 : -1;
        if (partner >= 0 && partner < int64_t(inputs))
            target->selectInputChannel(uint32_t(partner));
    }
    return channel;
}

uint32_t DevCtrlConsoleTask::selectChannelOnRecall(int32_t kind, int32_t channel)
{
    selectRecalledChannel(kind, channel);
    return 0;
}

// The GUI task hears which channel the recall selected (-1: none).
uint32_t DevCtrlConsoleTask::selectChannelOnRecallAndReport(int32_t kind, int32_t channel)
{
    const int32_t selected = selectRecalledChannel(kind, channel);
    KRNL_COMMAND report{};
    report.size = KRNL_COMMAND_SIZE;
    report.commandWord = kCommandChannelSelected;
    for (int i = 0; i < 4; ++i) {
        report.payload[i] = uint8_t(uint32_t(kind) >> (8 * i));
        report.payload[4 + i] = uint8_t(uint32_t(selected) >> (8 * i));
    }
    return krnl_sendCommand(supervisorMailbox_, replyMailbox_, &report, nullptr);
}

namespace {

// A fader path read channel after channel: its node ids are looked up once.
// A read by path looks them up and reads by id (refusing a path of more
// levels than the three indices); where they cannot be looked up, each
// channel is read by path as before.
class FaderReader {
public:
    FaderReader(MMS::IField* field, const char* path) : field_(field), path_(path)
    {
        resolved_ = !MMS::isFailure(field_->getNodeIds(ids_, &levels_, kLevels, nullptr, path,
                                                       uint32_t(std::strlen(path)))) &&
                    levels_ <= 3;
    }
    uint32_t read(uint32_t channel, int32_t* level) const
    {
        const uint32_t idx[3] = {channel, 0, 0};
        if (!resolved_)
            return readInteger(field_, path_, idx, 3, level);
        OVariant v;
        return integerOf(field_->getPrmById(&v, nullptr, nullptr, ids_, idx, levels_, false, 0), v, level);
    }

private:
    static constexpr uint32_t kLevels = 5;
    MMS::IField* field_;
    const char* path_;
    uint32_t ids_[kLevels] = {};
    uint32_t levels_ = 0;
    bool resolved_ = false;
};

} // namespace

uint32_t DevCtrlConsoleTask::snapshotFaderLevels()
{
    DevCtrlAdvancedTask::snapshotFaderLevels();
    MMS::IField* mixing = getField("Mixing");
    uint32_t last = 0;
    for (uint32_t k = 0; k < kFadeKindCount && mixing; ++k) {
        const FadeKindRow& kind = kFadeKinds[k];
        const FaderReader fader(mixing, kind.fader);
        const ParameterUtil::ChInfo& info = ParameterUtil::getChInfo();
        const uint32_t count = kind.count == ChannelCount::Input    ? info.getInputChannelMax()
                               : kind.count == ChannelCount::Mix    ? info.getMixMax()
                               : kind.count == ChannelCount::Matrix ? info.getMatrixMax()
                               : kind.count == ChannelCount::Stereo ? info.getStereoMax()
                                                                    : info.getDCAMax();
        fadeBefore_[k].assign(count, 0);
        for (uint32_t ch = 0; ch < count; ++ch) {
            int32_t level = 0;
            last = fader.read(ch, &level);
            if (last & 0x80000000u) {
                fadeBefore_[k].clear();
                break;
            }
            fadeBefore_[k][ch] = uint16_t(level);
        }
    }
    return last;
}

uint32_t DevCtrlConsoleTask::afterRecall(IConsoleSceneList* list, const MMSFUNC::ListItemHandle& item, bool preview,
                                         uint32_t unitId)
{
    DevCtrlAdvancedTask::afterRecall(list, item, preview, unitId);
    uint32_t progress = 0;
    if (sysInfo_.getInt("Communication", 0, "ConnectProgress", 0, &progress) != 0 || progress <= 4)
        return 0;
    prepareSceneFade(list, item);
    MMS::IField* status = getField("Status");
    MMS::IField* mixing = getField("Mixing");
    if (status == nullptr || mixing == nullptr)
        return 0;
    for (uint32_t k = 0; k < kFadeKindCount; ++k) {
        const FadeKindRow& kind = kFadeKinds[k];
        bool cleared = false;
        for (uint32_t ch = 0; ch < fadeBefore_[k].size(); ++ch) {
            const uint32_t fader[3] = {ch, 0, 0}, fade[3] = {0, ch, 0};
            int32_t flag = 0, level = 0;
            if (readInteger(status, kind.fadeOn, fade, 3, &flag) != 0 || readInteger(mixing, kind.fader, fader, 3, &level) != 0)
                continue;
            if (flag != 0 && uint16_t(level) == fadeBefore_[k][ch]) {
                writeValue(status, kind.fadeOn, fade, 3, OVariant(0u), uint32_t(taskId_));
                writeValue(status, kind.fadeLevel, fade, 3, OVariant(level), uint32_t(taskId_));
                cleared = true;
            }
        }
        (void)cleared;
    }
    return 0;
}

} // namespace DeviceControl

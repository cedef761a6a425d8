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

namespace {

// Memories the console's collections ask for by names of their own.
const char* aliasOf(const char* name)
{
    static const struct {
        const char* alias;
        const char* memory;
    } kAliases[] = {{"SceneListInfo", "SceneList"}, {"SceneItemInfos", "SceneStatus"}, {"LibraryListInfo", "PresetList"}};
    for (const auto& a : kAliases)
        if (std::strcmp(a.alias, name) == 0)
            return a.memory;
    return name;
}

constexpr uint32_t kEntryMixing = 0, kEntryProperty = 1, kEntrySetup = 4, kEntrySceneList = 9,
                   kEntryPresetList = 13, kEntryRemoteInfo = 18;
const uint32_t kWatchedEntries[] = {kEntrySceneList, kEntryPresetList, kEntrySetup, kEntryRemoteInfo};

uint32_t notifyOthers(uint32_t bits)
{
    return krnl_notifyTasks(0, bits, nullptr);
}

} // namespace

// --- edit flag -----------------------------------------------------------------------------

uint32_t EditFlagManager::attach(MMSFUNC::FieldCollection* fields, int32_t clientId)
{
    fields_ = fields;
    clientId_ = clientId;
    update(false, true);
    if (fields_ == nullptr)
        return 0x80000004;
    for (uint32_t n = 0; n < fields_->getFieldCount(); ++n) {
        if (fields_->getFieldInfo(n).filingKind == 0)
            continue;
        if (MMS::IField* f = fields_->getField(n))
            f->registerEventFlags(0, uint32_t(clientId_), 1, false);
    }
    return 0;
}

uint32_t EditFlagManager::update(bool set, bool readOnly)
{
    if (set && flag_ != 0)
        return 0;
    if (fields_ == nullptr || memory_ == nullptr)
        return 0x80000004;
    bool changed = false;
    for (uint32_t n = 0; n < fields_->getFieldCount() && !(set && changed); ++n) {
        if (fields_->getFieldInfo(n).filingKind == 0)
            continue;
        MMS::IField* f = fields_->getField(n);
        if (f == nullptr)
            continue;
        uint8_t flag = 0;
        f->checkChangedFlags(&flag, nullptr, nullptr, nullptr, 0, set ? 0 : 1, uint32_t(clientId_));
        changed = changed || flag != 0;
    }
    const uint32_t zeros[5] = {};
    if (readOnly) {
        int32_t value = 0;
        if (readInteger(memory_, path_, zeros, levels_, &value) == 0)
            flag_ = value != 0 ? 1 : 0;
        return 0;
    }
    if (!set || changed) {
        flag_ = set && changed ? 1 : 0;
        return writeValue(memory_, path_, zeros, levels_, OVariant(uint32_t(flag_)), 0) & 0x80000000u;
    }
    return 0;
}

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

// --- library recall mailbox -------------------------------------------------------------

LibraryRecallMailbox& LibraryRecallMailbox::getInstance()
{
    static LibraryRecallMailbox* instance = new LibraryRecallMailbox;
    return *instance;
}

uint32_t LibraryRecallMailbox::start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_)
        return 0x80000000;
    started_ = true;
    return 0;
}

uint32_t LibraryRecallMailbox::put(const LibraryRecallRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ != 0)
        return 0x80000000;
    pending_ = request;
    count_ = 1;
    return 0;
}

uint32_t LibraryRecallMailbox::take(LibraryRecallRequest* out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == 0 || out == nullptr)
        return 0x80000000;
    *out = pending_;
    pending_ = LibraryRecallRequest{};
    count_ = 0;
    return 0;
}

void LibraryRecallMailbox::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = LibraryRecallRequest{};
    count_ = 0;
    started_ = false;
}

// --- the task -------------------------------------------------------------------------

DevCtrlAdvancedTask::DevCtrlAdvancedTask(uint16_t consoleModel, bool withPreview)
    : consoleModel_(consoleModel), withPreview_(withPreview),
      isolate_(std::make_unique<MMSFUNC::IsolateImplForNimbus>()),
      previewIsolate_(withPreview ? std::make_unique<MMSFUNC::IsolateImplForNimbus>(true) : nullptr)
{
}

DevCtrlAdvancedTask::~DevCtrlAdvancedTask() = default;

MMS::IField* DevCtrlAdvancedTask::getField(const char* name)
{
    if (name == nullptr)
        return nullptr;
    name = aliasOf(name);
    if (std::strchr(name, '/') != nullptr)
        return findField(name);
    return findUnitField(1, 0, name);
}

IConsoleSceneList* DevCtrlAdvancedTask::getSceneList() const
{
    return sceneList_.get();
}

LibrarySlot* DevCtrlAdvancedTask::getLibrarySlot(uint32_t kind)
{
    if (kind >= kLibrarySlotCount || !slotsMade_ || slots_[kind].list == nullptr)
        return nullptr;
    return &slots_[kind];
}

uint32_t DevCtrlAdvancedTask::findLibraryKind(const void* list) const
{
    if (list == nullptr)
        return kLibrarySlotCount;
    for (uint32_t k = 0; k < kLibrarySlotCount; ++k)
        if (slots_[k].holds(list))
            return k;
    return kLibrarySlotCount;
}

uint32_t DevCtrlAdvancedTask::createFieldCollections()
{
    auto fields = std::make_unique<MMSFUNC::PreviewableFieldCollectionForNimbus>(false);
    auto current = std::make_unique<MMSFUNC::FieldCollectionForNimbus>();
    if (fields->setFieldBroker(this) != 0 || current->setFieldBroker(this) != 0)
        return 0x80000003;
    fields_ = std::move(fields);
    current_ = std::move(current);
    return 0;
}

uint32_t DevCtrlAdvancedTask::createEditFlagManagers()
{
    MMS::IField* setup = getField("Setup");
    if (setup == nullptr)
        return 0x80000000;
    editFlag_ = std::make_unique<EditFlagManager>(setup, "Scene/Current/EditFlag", 3);
    editMarker_ = std::make_unique<PlayerLibraryEditMarker>();
    return 0;
}

uint32_t DevCtrlAdvancedTask::createLibraryListObserver()
{
    observer_ = std::make_unique<DevCtrlListObserver>(*this);
    return 0;
}

uint32_t DevCtrlAdvancedTask::createChannelLinkManagers()
{
    currentLinks_ = std::make_unique<MMSFUNC::ChannelLinkManager>();
    return 0;
}

void DevCtrlAdvancedTask::notifyChannelLinks(MMSFUNC::E_NOTIFY_MODE mode)
{
    for (MMSFUNC::ChannelLinkManager* links : {previewLinks_.get(), currentLinks_.get()})
        if (links)
            links->notify(mode);
}

uint32_t DevCtrlAdvancedTask::createSceneModule()
{
    return 0;
}

uint32_t DevCtrlAdvancedTask::createLibrarySlots()
{
    for (LibrarySlot& s : slots_)
        s = LibrarySlot{};
    slotsMade_ = true;
    return 0;
}

uint32_t DevCtrlAdvancedTask::appendLinkPlugins(MMS::IField*, const char*, int32_t)
{
    return 0;
}

uint32_t DevCtrlAdvancedTask::refreshLinkPlugins(MMS::IField* field)
{
    if (field == nullptr)
        return 0x80000000;
    // A reset writes the descriptor's flat defaults; the default nodes then
    // give every element its own (a channel's name, a band's frequency), so
    // the memory holds what a default read answers.
    ParameterLink::ConsoleLinks* links = consoleLinks();
    return links ? links->manager().applyDefaultValues(field, nullptr, 0, nullptr, 0) : 0;
}

uint32_t DevCtrlAdvancedTask::createSnapshotModules(bool announce)
{
    if (fields_)
        return 0x80000004;
    createSceneModule();
    createLibrarySlots();
    createLibraryListObserver();
    observer_->setMailboxes(supervisorMailbox_, replyMailbox_);
    uint32_t r = createFieldCollections();
    if (r != 0)
        return r;
    createEditFlagManagers();
    if (editFlag_)
        editFlag_->attach(current_.get(), taskId_ + 0x10000);
    if (previewEditFlag_ && preview_)
        previewEditFlag_->attach(preview_.get(), taskId_ + 0x20000);
    if (editMarker_)
        editMarker_->initialize(fields_.get(), taskId_);
    linkManager_.bind(consoleLinks());
    const uint32_t nodes = linkManager_.setup(current_.get(), preview_.get());
    if (nodes & 0x80000000u)
        devctrl_log(0, nodes, "The link nodes could not be set up (0x%08x)", nodes);
    createChannelLinkManagers();
    {
        // Each manager reads its link groups and sets its linkers on the
        // memories of its collection; the entry point answers other tasks.
        const uint32_t task = uint32_t(taskId_);
        if (previewLinks_ && preview_)
            previewLinks_->setup(preview_.get(), task + 0x30000, task + 0x40000, false, nullptr, 0);
        if (currentLinks_)
            currentLinks_->setup(current_.get(), task + 0x50000, task + 0x60000, true, nullptr, 0);
        if (currentLinks_)
            MMSFUNC::ChannelLinkAPI::getInstance().initialize(current_.get(), currentLinks_.get(),
                                                              previewLinks_ ? preview_.get() : nullptr,
                                                              previewLinks_.get());
    }
    publishBuiltFields();

    // The scene list: the scene files of the working folder's "Snapshot" folder.
    sceneList_ = std::make_unique<ProxySceneListForNimbusConsole>(fields_.get(), getField("SceneInfo"));
    sceneList_->setKernelMailbox(supervisorMailbox_);
    {
        MMSFUNC::ListItemHandle initial;
        if (sceneList_->findItem(&initial, "0.00") != 0)
            devctrl_log(0, 0, "\"CLEAR MIX DATA\" will go wrong. Contact developers to update the data.");
    }
    restoreSceneNumber(sceneList_.get());

    const uint32_t task = uint32_t(taskId_);
    for (uint32_t entry : {kEntrySceneList, kEntryRemoteInfo})
        if (MMS::IField* f = fields_->getField(entry))
            f->registerEventFlags(0, task, 2, false);

    uint8_t unitType = 0;
    readUnitType(&unitType);
    std::vector<SNAPSHOT_LIBRARY_ENTRY> libraries(kLibrarySlotCount, SNAPSHOT_LIBRARY_ENTRY{nullptr, nullptr});
    if (unitType == 3 || unitType == 6) {
        const char* presetFolder = plfu_getFolderPath("Preset");
        const std::string presetRoot = presetFolder ? presetFolder : "";
        std::error_code made;
        if (!presetRoot.empty())
            std::filesystem::create_directories(presetRoot, made);
        mailbox_ = &LibraryRecallMailbox::getInstance();
        mailbox_->start();
        mutex_ = std::make_unique<MMSFUNC::RecursiveMutex>("DEVCTRL");
        // One recall filter per console, bound to its fields: a recall
        // refreshes it with every flag set and the entry clears what it
        // writes, so nothing else of the console changes.
        libraryFilter_ = std::make_unique<MMSFUNC::LibraryRecallFilterForNimbus>();
        if (libraryFilter_->initialize(fields_.get(), nullptr, nullptr) != 0)
            libraryFilter_.reset();
        for (MMSFUNC::IsolateImplForNimbus* isolate : {isolate_.get(), previewIsolate_.get()})
            if (isolate && isolate->initialize(fields_.get(), nullptr, getField("Setup")) != 0)
                devctrl_log(2, 0, "An isolate filter could not take the console's isolate settings");
        for (uint32_t kind = 0; kind < kLibrarySlotCount; ++kind) {
            const MMSFUNC::LibraryKindInfo* info = MMSFUNC::getLibraryKindInfo(kind);
            if (info == nullptr)
                continue;
            auto list = std::make_unique<LibraryListForNimbusConsole>(int32_t(kind), info->title);
            // Entries are preset files of the console's "Preset" folder,
            // numbered through the kind's name list; a kind without a list
            // of its own stays unattached.
            const uint32_t attached = list->attach(fields_.get(), presetRoot.c_str(),
                                                   &PlatformConstants::presetInfoFieldFactory(), libraryFilter_.get());
            if ((attached & 0x80000000u) && (info->shortName != nullptr || (kind >= 81 && kind <= 90)))
                devctrl_log(0, attached, "The library list of kind %u could not be read (0x%08x)", kind, attached);
            auto communicator =
                std::make_unique<LibraryListForNimbusConsoleWithCommunicator>(list.get(), mutex_.get());
            slots_[kind].list = list.get();
            slots_[kind].communicator = communicator.get();
            libraries[kind] = {communicator.get(), observer_.get()};
            ownedLists_.push_back(std::move(list));
            ownedLists_.push_back(std::move(communicator));
        }
        if (MMS::IField* f = fields_->getField(kEntryPresetList))
            f->registerEventFlags(0, task, 2, false);
    }
    MMS::IField* setup = fields_->getField(kEntrySetup);
    if (setup == nullptr)
        return 0x80000000;
    setup->registerEventFlags(0, task, 2, false);
    for (uint32_t entry : {kEntryProperty, kEntryMixing})
        if (MMS::IField* f = fields_->getField(entry))
            f->registerEventFlags(0, task, 1, false);

    if (!mutex_)
        mutex_ = std::make_unique<MMSFUNC::RecursiveMutex>("DEVCTRL");
    snapshot_reset();
    snapshotRegistered_ = snapshot_initialize("Event", sceneList_.get(), observer_.get(), &libraries, fields_.get(),
                                              current_.get(), preview_.get(), isolate_.get(), mutex_.get(),
                                              previewIsolate_.get())
                          == 0;

    if (convertScenesWithProgress(sceneList_.get(), false) == 1)
        devctrl_log(3, 0, "Scene conversion for compatibility executed");
    sceneList_->resetRecallSettings(0);
    sceneList_->resetRecallSettings(1);

    if (MMS::IField* remote = fields_->getField(kEntryRemoteInfo))
        setRemoteInfoField(remote);

    if (announce) {
        dbgPrint("DevCtrlAdvancedTask::createSnapshotModules() ... UPDATE_SYSINFO_DEVCTRL_SCENELISTREADY \n");
        KRNL_REQUEST_PARAMS p;
        p.p2 = 1;
        sendSupervisorRequest(16, p);
        notifyOthers(kFlagSceneListChanged);
    }
    return 0;
}

uint32_t DevCtrlAdvancedTask::destroySnapshotModules()
{
    if (currentLinks_)
        MMSFUNC::ChannelLinkAPI::getInstance().reset();
    clearRemoteInfoField();
    if (snapshotRegistered_)
        snapshot_reset();
    snapshotRegistered_ = false;
    fields_.reset();
    return 0;
}

uint32_t DevCtrlAdvancedTask::release()
{
    linkManager_.bind(nullptr);
    sceneList_.reset();
    for (LibrarySlot& s : slots_)
        s = LibrarySlot{};
    ownedLists_.clear();
    libraryFilter_.reset();
    slotsMade_ = false;
    // The entry point lets go of the managers before they go.
    destroySnapshotModules();
    previewLinks_.reset();
    currentLinks_.reset();
    observer_.reset();
    editFlag_.reset();
    previewEditFlag_.reset();
    globalPaste_.reset();
    current_.reset();
    preview_.reset();
    isolate_.reset();
    previewIsolate_.reset();
    if (mailbox_)
        mailbox_->reset();
    mailbox_ = nullptr;
    mutex_.reset();
    return DevCtrlAbstractTask::release();
}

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

// --- audio cards stored in "Setup" ---------------------------------------------------------

uint32_t DevCtrlAdvancedTask::applyStoredSnakeCards()
{
    MMS::IField* setup = getField("Setup");
    if (setup == nullptr)
        return 0x80000000;
    for (uint32_t network = 0; network < 2; ++network)
        for (uint32_t unit = 0; unit < 8; ++unit)
            for (uint32_t slot = 0; slot < 2; ++slot) {
                const uint32_t idx[4] = {network, unit, slot, 0};
                std::string name;
                if (readText(setup, "SnakeNetwork/IOUnit/HC/CardName", idx, 4, &name) != 0)
                    return 0x80000000;
                swapAudioCardInstance(2, network * 12 + unit, name.empty() ? 0 : 1, 2, slot, name.c_str(), 0);
            }
    return 0;
}

uint32_t DevCtrlAdvancedTask::applyStoredEngineCards()
{
    MMS::IField* setup = getField("Setup");
    if (setup == nullptr)
        return 0x80000000;
    for (uint32_t slot = 0; slot < 4; ++slot) {
        const uint32_t idx[3] = {0, slot, 0};
        std::string name;
        if (readText(setup, "DSPUnit/HC/CardName", idx, 3, &name) != 0)
            return 0x80000000;
        swapAudioCardInstance(1, 0, name.empty() ? 0 : 1, 2, slot, name.c_str(), 0);
    }
    return 0;
}

uint32_t DevCtrlAdvancedTask::serveCardSwapRequests(MMS::IField* field, bool snake, bool forced)
{
    if (field == nullptr)
        return 0x80000000;
    const char* request = snake ? "Request/SnakeNetwork/Unit/WX" : "Request/Engine/WX";
    const char* response = snake ? "Response/SnakeNetwork/Unit/WX" : "Response/Engine/WX";
    const uint32_t levels = snake ? 4 : 3;
    auto serve = [&](const uint32_t* idx) {
        std::string base = request;
        OVariant number, name, factor;
        readValue(field, (base + "/RequestNumber").c_str(), idx, levels + 1, &number);
        readValue(field, (base + "/CardName").c_str(), idx, levels + 1, &name);
        readValue(field, (base + "/Factor").c_str(), idx, levels + 1, &factor);
        if (forced && number.getInteger() == 0)
            return;
        const char* card = name.getString() ? name.getString() : "";
        const uint32_t unit = snake ? idx[1] * 12 + idx[2] : idx[1];
        const uint32_t slot = snake ? idx[3] : idx[2];
        const uint32_t r = swapAudioCardInstance(snake ? 2 : 1, unit, std::strlen(card) + 1 > 1 ? 1 : 0, 2, slot,
                                                 card, factor.getInteger());
        const std::string out = response;
        writeValue(field, (out + "/RequestNumber").c_str(), idx, levels + 1, number, uint32_t(taskId_));
        OVariant answered;
        answered.setString(r == 0 ? card : "", r == 0 ? uint32_t(std::strlen(card)) : 0);
        writeValue(field, (out + "/CardName").c_str(), idx, levels + 1, answered, uint32_t(taskId_));
        writeValue(field, (out + "/Factor").c_str(), idx, levels + 1, factor, uint32_t(taskId_));
    };
    const std::string numberPath = std::string(request) + "/RequestNumber";
    if (forced) {
        if (snake) {
            for (uint32_t a = 0; a < 4; ++a)
                for (uint32_t b = 0; b < 24; ++b)
                    for (uint32_t c = 0; c < 16; ++c) {
                        const uint32_t idx[5] = {0, a, b, c, 0};
                        serve(idx);
                    }
        } else {
            for (uint32_t a = 0; a < 4; ++a) {
                const uint32_t idx[4] = {0, 0, a, 0};
                serve(idx);
            }
        }
        return 0;
    }
    uint32_t ids[5] = {};
    uint32_t idLevels = 0;
    if (field->getNodeIds(ids, &idLevels, 5, nullptr, numberPath.c_str(), uint32_t(numberPath.size())) != 0)
        return 0;
    uint32_t start[5] = {};
    for (;;) {
        OVariant value;
        uint32_t found[5] = {};
        uint32_t foundLevels = 0;
        if (field->findChangedPrmById(&value, nullptr, found, &foundLevels, 5, nullptr, ids, start, idLevels, true,
                                      uint32_t(taskId_))
            & 0x80000000u)
            break;
        serve(found);
        std::memcpy(start, found, sizeof start);
    }
    return 0;
}

} // namespace DeviceControl

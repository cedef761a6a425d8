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

} // namespace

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

} // namespace DeviceControl

#include "DevCtrlConsoleTask.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

#include "ConsoleSetupConversions.h"
#include "DevCtrlCommon.h"
#include "EventListFacade.h"
#include "chlink/ChannelLinkAPI.h"
#include "FieldImpl.h"
#include "ModelSetting.h"
#include "ProjectFile.h"
#include "RackTypes.h"
#include "config/SelectedItemLoaderForNimbus.h"
#include "filters/GlobalPaste.h"
#include "krnl_services.h"
#include "olib_OVariant.h"
#include "plfu_paths.h"
#include "plfu_utilities.h"
#include "snapshot_api.h"

namespace DeviceControl {

namespace {

constexpr uint16_t kConsoleModel = 11;

// The selected-item loader the show files consult, registered while DEVCTRL runs.
MMSFUNC::SelectedItemLoaderForNimbus* g_loader = nullptr;

// The running task for the global paste's requesters, set while its paste
// data are bound.
std::mutex g_pasteMutex;
DevCtrlConsoleTask* g_pasteTask = nullptr;

// Field 149 of a collection: the console setup with the "GlobalPaste" switches.
constexpr uint32_t kConsoleSetupField = 149;

void postPasteState()
{
    krnl_postEvent(kTaskDevctrl, kEventGlobalPasteState);
}

void postPasteStep()
{
    krnl_postEvent(kTaskDevctrl, kEventGlobalPasteStep);
}

void postPasteFinished()
{
    krnl_postEvent(kTaskComcli, 0x80000);
}

} // namespace

// Preview requests write the scene number into the console's preview.
class LibraryListObserverForConsole : public DevCtrlListObserver {
public:
    using DevCtrlListObserver::DevCtrlListObserver;
    uint32_t storeLastSceneNumber(const char* number, uint32_t length, uint32_t task, bool preview) override
    {
        if (!preview)
            return DevCtrlListObserver::storeLastSceneNumber(number, length, task, preview);
        MMS::IField* console = task_.getField("SELF/Console");
        if (console == nullptr || number == nullptr)
            return 0;
        OVariant text;
        text.setString(number, length);
        const uint32_t zeros[3] = {};
        return writeValue(console, "Scene/Preview/SceneNumber", zeros, 3, text, task);
    }
};

DevCtrlConsoleTask::DevCtrlConsoleTask() : DevCtrlAdvancedTask(kConsoleModel, true)
{
    registerRackTypeLookups();
    registerConsoleSetupConversions();
    fadeBefore_.resize(kFadeKindCount);
    globalPaste_ = std::make_unique<Snapshot::GlobalPasteDirector>();
}

namespace {

// The console's event list keeps its events in this task's memories: it goes
// before them, and nobody may reach it through the snapshot registry after.
void dropEventList()
{
    if (snapshot_getEventListFacade() != nullptr)
        snapshot_reset();
    EventList::destroyEventListFacade();
}

} // namespace

DevCtrlConsoleTask::~DevCtrlConsoleTask()
{
    {
        std::lock_guard<std::mutex> lock(g_pasteMutex);
        if (g_pasteTask == this)
            g_pasteTask = nullptr;
    }
    dropEventList();
    if (g_loader) {
        MMSFUNC::SelectedItemLoader::unregisterInstance(g_loader);
        delete g_loader;
        g_loader = nullptr;
    }
}

int DevCtrlConsoleTask::taskMain(const char* parent, const char* own, void*)
{
    DevCtrlConsoleTask task;
    return task.run(parent, own, true);
}

const char* DevCtrlConsoleTask::getProductName()
{
    const char* name = MMSFUNC::getProductName();
    productName_ = name ? name : "";
    return productName_.c_str();
}

const char* DevCtrlConsoleTask::getProductSubName()
{
    const char* name = MMSFUNC::getProductSubName();
    productSubName_ = name ? name : "";
    return productSubName_.c_str();
}

std::vector<const MemoryDefinition*> DevCtrlConsoleTask::getConsoleRootList()
{
    return getUnitRootList(0);
}

std::vector<const MemoryDefinition*> DevCtrlConsoleTask::getUnitRootList(uint32_t unitKind)
{
    std::vector<const MemoryDefinition*> rows;
    if (unitKind != 0 && getUnitCount(unitKind) == 0)
        return rows;
    for (const MemoryDefinition& d : kMemoryDefinitions)
        if (d.unitKind == unitKind)
            rows.push_back(&d);
    return rows;
}

uint32_t DevCtrlConsoleTask::getUnitCount(uint32_t unitKind)
{
    for (const UnitKindRow& u : kUnitKinds)
        if (u.unitKind == unitKind)
            return u.count;
    return 0;
}

uint32_t DevCtrlConsoleTask::formatUnitName(char* buffer, uint32_t size, uint32_t unitKind, uint32_t unitIndex)
{
    if (buffer == nullptr || size == 0)
        return 0x80000000;
    buffer[0] = '\0';
    if (unitKind != 1 && unitKind != 2 && unitKind != 7)
        return 0;
    uint32_t length = 0;
    return plfu_formatUnitName(buffer, &length, size, unitKind, unitIndex);
}

uint32_t DevCtrlConsoleTask::formatUnitPrefix(char* buffer, uint32_t size, uint32_t unitKind, uint32_t unitIndex)
{
    if (buffer == nullptr || size == 0)
        return 0x80000000;
    int n = -1;
    switch (unitKind) {
    case 1: n = std::snprintf(buffer, size, "EN%02u/", unitIndex); break;
    case 2: n = std::snprintf(buffer, size, "TARN%u%02u/", unitIndex / 12, unitIndex % 12); break;
    case 7: n = std::snprintf(buffer, size, "CSIO%02u/", unitIndex); break;
    default: return 0x80000000;
    }
    return n < 0 || uint32_t(n) >= size ? 0x80000000 : 0;
}

bool DevCtrlConsoleTask::hasLinkFramework(uint32_t unitKind, uint32_t unitIndex)
{
    return !(unitKind == 1 && unitIndex != 0);
}

bool DevCtrlConsoleTask::linkUnitType(const char* unitName, ParameterLink::UnitType* type)
{
    if (type == nullptr)
        return false;
    if (unitName == nullptr || *unitName == '\0') {
        *type = ParameterLink::UnitType::Console;
        return true;
    }
    uint32_t kind = 0, index = 0;
    if (plfu_unitTypeFromName(&kind, unitName) != 0)
        return false;
    if (kind == 1) {
        // Only the first engine carries the links; the others follow it.
        const size_t length = std::strlen(unitName);
        index = length >= 2 ? uint32_t(std::atoi(unitName + length - 2)) : 0;
        if (!hasLinkFramework(kind, index))
            return false;
        *type = ParameterLink::UnitType::Engine;
        return true;
    }
    if (kind == 2 || kind == 7) {
        *type = kind == 2 ? ParameterLink::UnitType::TARN : ParameterLink::UnitType::CSIO;
        return true;
    }
    return false;
}

uint32_t DevCtrlConsoleTask::reportStartUpCondition()
{
    KRNL_REQUEST_PARAMS p;
    // A memory that could not be built is a start-up failure too (2).
    p.p0 = uint16_t((restoreError_ ? 1 : 0) | (buildFailed_ ? 2 : 0));
    return sendSupervisorRequest(19, p);
}

uint32_t DevCtrlConsoleTask::checkRestoreFailure(int32_t* out, bool mark)
{
    for (const FieldTableEntry& e : table_)
        buildFailed_ = buildFailed_ || (e.field == nullptr);
    if (out)
        *out = restoreError_ ? -1 : 0;
    if (mark && restoreError_) {
        char folder[PLFU_PATH_SIZE] = "";
        if (plfu_getWorkingFolder(folder, sizeof folder) == 0) {
            const uint32_t flags = 7;
            std::ofstream(std::string(folder) + "Initialized", std::ios::binary)
                .write(reinterpret_cast<const char*>(&flags), sizeof flags);
        }
    }
    return 0;
}

uint32_t DevCtrlConsoleTask::setLocalProductName()
{
    if (OPERATINGMODE::OperatingModeController::getInstance().getModeType() != 65)
        return 0;
    MMS::IField* setup = getField("Setup");
    if (setup == nullptr)
        return 0x80000000;
    OVariant name;
    name.setString("TLE-V4", 16);
    const uint32_t idx[3] = {};
    return writeValue(setup, "ConsoleNetwork/LocalIO/ProductName", idx, 3, name, uint32_t(taskId_)) & 0x80000000u;
}

uint32_t DevCtrlConsoleTask::setUnitProductName()
{
    if (!MODELSETTING::ModelSettingController::getInstance().isConsoleMode())
        return 0;
    MMS::IField* setup = getField("Setup");
    uint32_t id = 0;
    if (setup == nullptr || sysInfo_.getInt("UnitInfo", 0, "ID", 0, &id) != 0 || (id & 0xFF) == 0)
        return 0x80000000;
    const char* model = getProductName();
    OVariant name;
    name.setString(model, 16);
    const uint32_t idx[3] = {0, (id & 0xFF) - 1, 0};
    return writeValue(setup, "ConsoleNetwork/LocalIO/ProductName", idx, 3, name, uint32_t(taskId_)) & 0x80000000u;
}

uint32_t DevCtrlConsoleTask::createFieldCollections()
{
    const uint32_t r = DevCtrlAdvancedTask::createFieldCollections();
    if (r != 0)
        return r;
    auto preview = std::make_unique<MMSFUNC::PreviewableFieldCollectionForNimbus>(true);
    if (preview->setFieldBroker(this) != 0)
        return 0x80000003;
    preview_ = std::move(preview);
    return 0;
}

uint32_t DevCtrlConsoleTask::createChannelLinkManagers()
{
    previewLinks_ = std::make_unique<MMSFUNC::ChannelLinkManager>();
    return DevCtrlAdvancedTask::createChannelLinkManagers();
}

uint32_t DevCtrlConsoleTask::createEditFlagManagers()
{
    MMS::IField* console = getField("SELF/Console");
    const uint32_t r = DevCtrlAdvancedTask::createEditFlagManagers();
    if (r != 0 || console == nullptr)
        return 0x80000000;
    previewEditFlag_ = std::make_unique<EditFlagManager>(console, "Scene/Preview/EditFlag", 3);
    return 0;
}

uint32_t DevCtrlConsoleTask::createLibraryListObserver()
{
    observer_ = std::make_unique<LibraryListObserverForConsole>(*this);
    return 0;
}

uint32_t DevCtrlConsoleTask::createSnapshotModules(bool announce)
{
    uint32_t r = DevCtrlAdvancedTask::createSnapshotModules(false);
    if (r != 0 && r != 0x80000000)
        return r;
    // Card roots from the names "Setup" keeps; the modules are made whatever they answer.
    if (applyStoredSnakeCards() != 0 || applyStoredEngineCards() != 0)
        r = 0x80000000;
    if (MMS::IField* requests = getField("SELF/ToDevCtrl")) {
        requests->registerEventFlags(0, uint32_t(taskId_), 1, false);
        serveCardSwapRequests(requests, true, true);
        serveCardSwapRequests(requests, false, true);
    }
    if (!fields_)
        return 0x80000000;
    {
        std::lock_guard<std::mutex> lock(g_pasteMutex);
        pasteData_ = std::make_unique<MMSFUNC::GlobalPasteSettingData>();
        if (pasteData_->create(fields_.get(), nullptr, fields_->getField(kConsoleSetupField)) != 0)
            devctrl_log(2, 0x80000000, "The global paste has no console setup to choose from");
        globalPaste_->prepare(100, getSceneList(), pasteData_.get());
        g_pasteTask = this;
    }
    globalPaste_->addListener(&postPasteState);
    globalPaste_->setItemCallback(&postPasteStep);
    globalPaste_->setFinishCallback(&postPasteFinished);
    if (g_loader == nullptr) {
        g_loader = new MMSFUNC::SelectedItemLoaderForNimbus;
        g_loader->setFieldCollection(fields_.get());
        MMSFUNC::SelectedItemLoader::registerInstance(g_loader);
    }
    // The scene executor reaches the event list through the snapshot registry,
    // which the step above emptied.
    if (snapshot_getEventListFacade() == nullptr)
        snapshot_setEventListFacade(EventList::createEventListFacade());
    if (MMS::IField* console = getField("SELF/Console"))
        if (previewEditFlag_)
            console->registerEventFlags(0, uint32_t(previewEditFlag_->clientId()), 1, false);
    if (announce) {
        KRNL_REQUEST_PARAMS p;
        p.p2 = 1;
        sendSupervisorRequest(16, p);
        krnl_notifyTasks(0, kFlagSceneListChanged, nullptr);
    }
    return r;
}

DevCtrlConsoleTask* DevCtrlConsoleTask::running()
{
    std::lock_guard<std::mutex> lock(g_pasteMutex);
    return g_pasteTask;
}

uint32_t DevCtrlConsoleTask::requestGlobalPaste(const std::vector<uint32_t>& scenes, bool applyOverlay,
                                               bool pasteFocus)
{
    std::lock_guard<std::mutex> lock(g_pasteMutex);
    DevCtrlConsoleTask* task = g_pasteTask;
    if (task == nullptr || !task->globalPaste_ || !task->pasteData_ || scenes.empty())
        return 0x80000000;
    uint32_t state = 0;
    task->globalPaste_->getState(&state);
    if (state != Snapshot::GlobalPasteDirector::kIdle)
        return 0x80000006;
    // Only an idle director leaves the data alone: the capture may replace
    // them. The filter follows the switches as they stand now; a filter
    // never refreshed would let the whole capture through.
    uint32_t r = task->pasteData_->capture(applyOverlay, pasteFocus ? 1 : 0);
    if (r == 0)
        r = task->pasteData_->refreshFilter();
    if (r != 0)
        return r;
    task->globalPaste_->request(scenes, false);
    krnl_postEvent(kTaskDevctrl, kEventGlobalPasteState | kEventGlobalPasteStep);
    return 0;
}

uint32_t DevCtrlConsoleTask::changedSystemInfo(SysInfo* info)
{
    DevCtrlAdvancedTask::changedSystemInfo(info);
    for (uint32_t c = 0; c < 2 && info; ++c) {
        uint32_t progress = 0, sync = 0;
        info->getInt("Communication", c, "ConnectProgress", 0, &progress);
        info->getInt("Communication", c, "SnapshotSync", 0, &sync);
        if (lastConnect_[c] == 5 && lastSync_[c] == 2 && progress != 5)
            globalPaste_->cancel(true);
        lastConnect_[c] = progress;
        lastSync_[c] = sync;
    }
    return 0;
}

uint32_t DevCtrlConsoleTask::onWakeup(uint32_t taskFlags, uint32_t events)
{
    DevCtrlAdvancedTask::onWakeup(taskFlags, events);
    if (taskFlags & KRNL_FLAG_EVENT) {
        if (events & kEventGlobalPasteStep)
            globalPaste_->process(uint32_t(taskId_));
        if (events & kEventGlobalPasteState) {
            uint32_t state = 0;
            const bool known = globalPaste_->getState(&state) == 0;
            MMS::IField* status = getField("SELF/ConsoleStatus");
            int32_t reason = 0;
            const uint32_t zeros[3] = {};
            if (status && readInteger(status, "FullConnection/Inexecutable/Reason", zeros, 3, &reason) == 0) {
                reason = known && state != Snapshot::GlobalPasteDirector::kIdle ? (reason | 1) : (reason & ~1);
                writeValue(status, "FullConnection/Inexecutable/Reason", zeros, 3, OVariant(uint32_t(reason)),
                           uint32_t(taskId_));
            }
        }
        serveFileEvents(events);
    }
    if (taskFlags & kFlagMemoryChanged)
        serveWatchedMemories();
    return 0;
}

uint32_t DevCtrlConsoleTask::serveWatchedMemories()
{
    uint32_t progress = 0;
    if (sysInfo_.getInt("Communication", 0, "ConnectProgress", 0, &progress) == 0 && progress > 3) {
        const uint32_t r = watchConnectProgress(fields_.get(), getSceneList(), uint32_t(taskId_), true);
        if (r & 0x80000000u)
            return r;
    }
    MMS::IField* requests = getField("SELF/ToDevCtrl");
    if (requests == nullptr)
        return 0x80000000;
    serveCardSwapRequests(requests, true, false);
    serveCardSwapRequests(requests, false, false);
    return switchPreviewState();
}

uint32_t DevCtrlConsoleTask::switchPreviewState()
{
    MMS::IField* console = getField("SELF/Console");
    if (console == nullptr || !previewEditFlag_)
        return 0;
    const uint32_t zeros[3] = {};
    uint8_t changed = 0;
    console->isChanged(&changed, nullptr, "Preview/Status", 14, zeros, 2, true, uint32_t(previewEditFlag_->clientId()));
    if (!changed)
        return 0;
    int32_t state = 0;
    uint32_t r = readInteger(console, "Preview/Status", zeros, 2, &state);
    if (r & 0x80000000u)
        return r;
    if (state == 2) {
        if (MMS::IField* setup = getField("Setup")) {
            OVariant flag, number;
            r = readValue(setup, "Scene/Current/EditFlag", zeros, 3, &flag);
            if ((r & 0x80000000u) == 0)
                r = readValue(setup, "Scene/Last/SceneNumber", zeros, 3, &number);
            if ((r & 0x80000000u) == 0)
                r = writeValue(console, "Scene/Preview/EditFlag", zeros, 3, flag, uint32_t(taskId_));
            if ((r & 0x80000000u) == 0)
                r = writeValue(console, "Scene/Preview/SceneNumber", zeros, 3, number, uint32_t(taskId_));
            if (r & 0x80000000u)
                return r;
            reloadEditFlags();
        }
        linkPluginManager().switchPreview(true);
        if (previewLinks_)
            previewLinks_->rebind(nullptr, 0);
        MMSFUNC::ChannelLinkAPI::getInstance().selectPreview(1);
    } else if (state == 0) {
        linkPluginManager().switchPreview(false);
        if (currentLinks_)
            currentLinks_->rebind(nullptr, 0);
        MMSFUNC::ChannelLinkAPI::getInstance().selectPreview(0);
    }
    return r;
}

uint32_t DevCtrlConsoleTask::release()
{
    dropEventList();
    if (g_loader) {
        MMSFUNC::SelectedItemLoader::unregisterInstance(g_loader);
        delete g_loader;
        g_loader = nullptr;
    }
    if (pending_.active)
        failFileRequest();
    {
        // The paste data go before the field collection they were bound to.
        std::lock_guard<std::mutex> lock(g_pasteMutex);
        if (g_pasteTask == this)
            g_pasteTask = nullptr;
        if (globalPaste_)
            globalPaste_->prepare(0, nullptr, nullptr);
        pasteData_.reset();
    }
    fadeBefore_.clear();
    fadeBefore_.resize(kFadeKindCount);
    return DevCtrlAdvancedTask::release();
}

// After a whole-file load: card roots whose card is no longer there go.
// A card the loaded "Setup" names is kept: the card roots are rebuilt from
// those names right after the load, and dropping them first would lose the
// loaded card settings.
uint32_t DevCtrlConsoleTask::dropAbsentCardRoots()
{
    MMS::IField* property = getField("Property");
    MMS::IField* snake = getField("SnakeNetwork");
    MMS::IField* setup = getField("Setup");
    if (property == nullptr || snake == nullptr)
        return 0x80000000;
    uint32_t progress = 0;
    const bool notConnected = sysInfo_.getInt("Communication", 0, "ConnectProgress", 0, &progress) == 0 && progress == 0;
    auto cardOf = [](const char* root, uint32_t* kind, uint32_t* slot) {
        static const char* const kPrefixes[3] = {"ZX", "PX", "WX"};
        if (std::strlen(root) <= 2)
            return false;
        for (uint32_t k = 0; k < 3; ++k) {
            if (std::strncmp(root, kPrefixes[k], 2) != 0)
                continue;
            char* end = nullptr;
            const long n = std::strtol(root + 2, &end, 10);
            if (n <= 0 || *end != '\0')
                return false;
            *kind = k;
            *slot = uint32_t(n);
            return true;
        }
        return false;
    };
    auto namedInSetup = [&](const char* card) {
        if (setup == nullptr || card == nullptr || *card == '\0')
            return false;
        for (uint32_t network = 0; network < 2; ++network)
            for (uint32_t unit = 0; unit < 8; ++unit)
                for (uint32_t slot = 0; slot < 2; ++slot) {
                    const uint32_t idx[4] = {network, unit, slot, 0};
                    std::string name;
                    if (readText(setup, "SnakeNetwork/IOUnit/HC/CardName", idx, 4, &name) == 0 && name == card)
                        return true;
                }
        for (uint32_t slot = 0; slot < 4; ++slot) {
            const uint32_t idx[3] = {0, slot, 0};
            std::string name;
            if (readText(setup, "DSPUnit/HC/CardName", idx, 3, &name) == 0 && name == card)
                return true;
        }
        return false;
    };
    auto dropRoots = [&](MMS::IField* cardSetup, MMS::IField* cardStatus, const std::vector<std::string>& roots) {
        for (const std::string& root : roots) {
            for (MMS::IField* f : {cardSetup, cardStatus}) {
                if (f == nullptr || (f->beginDefinition() & 0x80000000u))
                    continue;
                const uint32_t r = f->removeRoot(root.c_str());
                f->endDefinition(true);
                dbgPrint(f == cardSetup ? "cardSetup destroyRoot[%s] err[%x]\n" : "cardStatus destroyRoot[%s] err[%x]\n",
                         root.c_str(), r);
            }
        }
    };
    // The card roots of a card setup that the setup names nowhere and that
    // `shouldDrop(kind, slot, card)` judges gone.
    auto droppedCards = [&](MMS::IField* cardSetup, const auto& shouldDrop) {
        std::vector<std::string> dropped;
        uint32_t roots = 0;
        cardSetup->getRootNum(&roots);
        for (uint32_t i = 0; i < roots; ++i) {
            char root[24] = {}, card[24] = {};
            uint32_t kind = 0, slot = 0;
            if (cardSetup->getRootId(root, i) != 0 || !cardOf(root, &kind, &slot)
                || cardSetup->getFunctionName(card, root) != 0 || namedInSetup(card))
                continue;
            if (shouldDrop(kind, slot, card))
                dropped.emplace_back(root);
        }
        return dropped;
    };
    // The console's own cards.
    if (MMS::IField* cardSetup = getField("SELF/CardSetup")) {
        const auto dropped = droppedCards(cardSetup, [&](uint32_t kind, uint32_t slot, const char* card) {
            bool drop = notConnected;
            if (!drop && kind != 0) {
                const uint32_t idx[4] = {0, 0, slot, 0};
                std::string name;
                if (readText(property, kind == 1 ? "Configuration/Slot/PX/CardName" : "Configuration/Slot/HC/CardName",
                             idx, 4, &name)
                    == 0)
                    drop = name.size() < 2 || std::strncmp(name.c_str(), card, name.size()) != 0;
            }
            return drop;
        });
        dropRoots(cardSetup, getField("SELF/CardStatus"), dropped);
    }
    // The I/O racks' cards, judged by the snake network alone.
    static const char* const kSnakeCardNames[3] = {"SnakeNetwork/Unit/Trestle/CardName", "SnakeNetwork/Unit/PX/CardName",
                                                   "SnakeNetwork/Unit/HC/CardName"};
    for (uint32_t rack = 0; rack < 2; ++rack) {
        for (uint32_t unit = 0; unit < 12; ++unit) {
            MMS::IField* cardSetup = findUnitField(2, rack * 12 + unit, "CardSetup");
            if (cardSetup == nullptr)
                continue;
            const auto dropped = droppedCards(cardSetup, [&](uint32_t kind, uint32_t slot, const char* card) {
                uint16_t id = 0;
                system_makeUnitId(2, rack == 0 ? 5 : 6, unit, &id);
                int32_t match = -1;
                for (uint32_t e = 0; e < 24 && match < 0; ++e) {
                    const uint32_t idx[4] = {rack, e, 0, 0};
                    int32_t unitId = 0, status = 0;
                    // A snake network that cannot be read drops nothing.
                    if (readInteger(snake, "SnakeNetwork/Unit/UnitID", idx, 3, &unitId) != 0
                        || readInteger(snake, "SnakeNetwork/Unit/Connect/Status", idx, 4, &status) != 0)
                        return false;
                    if (status != 0 && uint16_t(unitId) == id)
                        match = int32_t(e);
                }
                if (match < 0)
                    return true;
                const uint32_t idx[4] = {rack, unit, slot, 0};
                std::string name;
                return readText(snake, kSnakeCardNames[kind], idx, 4, &name) != 0 || name.size() < 2
                       || std::strncmp(name.c_str(), card, name.size()) != 0;
            });
            dropRoots(cardSetup, findUnitField(2, rack * 12 + unit, "CardStatus"), dropped);
        }
    }
    return 0;
}

} // namespace DeviceControl

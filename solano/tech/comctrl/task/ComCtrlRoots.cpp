// The memory roots, facades, folders and command repositories of the
// communication task's units: how their broker items are named, acquired
// and bound to each unit's components, the fader-level mask of "Mixing",
// the AutoSync record and the snapshot synchronisation of the folders.
#include "ComCtrlTask.h"

#include <cstdio>
#include <cstring>

#include "ExportDataAccessor.h"
#include "comctrl_Factor.h"
#include "comctrl_Result.h"
#include "krnl_services.h"
#include "olib_OVariant.h"
#include "plfu_utilities.h"
#include "snapshot_api.h"

namespace ComControl {

namespace {

const char* const kRepositoryItems[2] = {"Systemlog", "Event"};
const char* const kFaderLevels[5] = {"InputChannel/Fader/Level", "Mix/Fader/Level", "Matrix/Fader/Level",
                                     "Stereo/Fader/Level", "DCA/Fader/Level"};
constexpr const char* kAutoSyncTree = "UnitStatus/AutoSync";
constexpr const char* kLastFileName = "UnitStatus/AutoSync/LastChangedFile/FileName";
constexpr const char* kLastFileRemove = "UnitStatus/AutoSync/LastChangedFile/isRemove";
constexpr const char* kLastFileUuid = "UnitStatus/AutoSync/LastChangedFile/FileUuid";
constexpr const char* kPresetTag = "PT\x01";
constexpr uint32_t kUuidCount = 32;

uint32_t engineOfRoot(uint32_t unitOrder, const ComCtrlRootEntry& e)
{
    // Both engines of a redundant pair share the ordinary roots.
    return e.connectionRoot ? unitOrder : unitOrder / 2;
}

} // namespace

const ComCtrlRootEntry* ComCtrlAbstractTask::rootEntry(uint32_t rootIndex, uint32_t* position) const
{
    uint32_t pos = 0;
    const ComCtrlRootEntry* e = nullptr;
    if (rootIndex < COMCLI_ENGINE_ROOTS) {
        pos = rootIndex;
        e = &kComCtrlEngineRoots[pos];
    } else if (rootIndex < COMCLI_ROOTS) {
        pos = (rootIndex - COMCLI_RACK_BASE) % COMCLI_IO_ROOTS;
        e = &kComCtrlIoRoots[pos];
    }
    if (position)
        *position = pos;
    return e;
}

uint32_t ComCtrlAbstractTask::formatUnitItemName(char* buffer, uint32_t size, uint32_t unitType, uint32_t index,
                                                 const char* item, uint32_t engine)
{
    if (buffer == nullptr || item == nullptr)
        return 0x80000002;
    char unit[32] = {};
    uint32_t length = 0;
    const uint32_t r = unitType == 1
                           ? event_makeEngineUnitName(unit, &length, sizeof unit, engine)
                           : plfu_formatUnitNameById(unit, &length, sizeof unit, unitType << 8 | (index + 1));
    if (r != 0 || unit[0] == '\0')
        return 0x80000000;
    const int n = std::snprintf(buffer, size, "%s/%s", unit, item);
    if (n < 0 || uint32_t(n) >= size)
        return 0x80000002;
    return 0;
}

uint32_t ComCtrlAbstractTask::rootItemName(char* buffer, uint32_t size, uint32_t unitOrder, uint32_t rootIndex)
{
    const ComCtrlRootEntry* e = rootEntry(rootIndex, nullptr);
    if (e == nullptr || unitOrder >= COMCLI_UNIT_ORDERS)
        return 0x80000002;
    if (rootIndex < COMCLI_ENGINE_ROOTS)
        return formatUnitItemName(buffer, size, 1, 0, e->name, engineOfRoot(unitOrder, *e));
    if (rootIndex < COMCLI_CSIO_BASE)
        return formatUnitItemName(buffer, size, 2, (rootIndex - COMCLI_RACK_BASE) / COMCLI_IO_ROOTS, e->name, 0);
    return formatUnitItemName(buffer, size, 7, (rootIndex - COMCLI_CSIO_BASE) / COMCLI_IO_ROOTS, e->name, 0);
}

IMemoryFacade* ComCtrlAbstractTask::rootFacade(uint32_t unitOrder, uint32_t rootIndex) const
{
    return unitOrder < COMCLI_UNIT_ORDERS && rootIndex < COMCLI_ROOTS ? roots_[unitOrder][rootIndex] : nullptr;
}

TCM::CommandRepository* ComCtrlAbstractTask::repository(uint32_t unitOrder, uint32_t item) const
{
    return unitOrder < COMCLI_UNIT_ORDERS && item < 2 ? repositories_[unitOrder][item] : nullptr;
}

// ---- command repositories -----------------------------------------------------------------------

uint32_t ComCtrlAbstractTask::createRepositories(TcmTrigger* trigger, TcmMutex* mutex)
{
    IItemBroker* broker = itemBroker();
    if (broker == nullptr)
        return 0x80000003;
    uint32_t result = 0;
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        char unit[32] = {};
        if (event_makeEngineUnitName(unit, nullptr, sizeof unit, o) != 0)
            continue;
        broker->addComposite(unit);
        for (uint32_t item = 0; item < 2; ++item) {
            char path[64] = {};
            std::snprintf(path, sizeof path, "%s/%s", unit, kRepositoryItems[item]);
            auto* repo = new TCM::CommandRepository;
            if (repo->initialize(32, trigger, mutex) != 0 || broker->addObjectItem(repo, path) != 0) {
                delete repo;
                result = 0x80000003;
                continue;
            }
            repositories_[o][item] = repo;
        }
    }
    return result;
}

void ComCtrlAbstractTask::removeRepositories()
{
    IItemBroker* broker = itemBroker();
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        char unit[32] = {};
        event_makeEngineUnitName(unit, nullptr, sizeof unit, o);
        for (uint32_t item = 0; item < 2; ++item) {
            if (repositories_[o][item] == nullptr)
                continue;
            char path[64] = {};
            std::snprintf(path, sizeof path, "%s/%s", unit, kRepositoryItems[item]);
            void* object = nullptr;
            if (broker)
                broker->removeObjectItem(&object, path);
            delete repositories_[o][item];
            repositories_[o][item] = nullptr;
        }
        if (broker && unit[0])
            broker->removeItem(unit);
    }
}

// ---- binding a unit -----------------------------------------------------------------------------

uint32_t ComCtrlAbstractTask::attachRoot(uint32_t unitOrder, uint32_t rootIndex)
{
    ServerUnit* unit = getServerUnit(unitOrder);
    const ComCtrlRootEntry* e = rootEntry(rootIndex, nullptr);
    if (unit == nullptr || e == nullptr || roots_[unitOrder][rootIndex] == nullptr)
        return 0x80000002;
    const bool mixing = rootIndex < COMCLI_ENGINE_ROOTS && std::strcmp(e->name, "Mixing") == 0;
    const bool mirror = e->mirror == 2 && isSurfaceUnit();
    const bool masked = mixing && !faderMask_.empty();
    return unit->attachMms(rootIndex, e->name, roots_[unitOrder][rootIndex], masked ? faderMask_.data() : nullptr,
                           masked ? uint32_t(faderMask_.size()) : 0, ownUnitCode_, mirror, masked ? 3 : 0,
                           &adjuster_);
}

uint32_t ComCtrlAbstractTask::bindUnit(uint32_t unitOrder)
{
    ServerUnit* unit = unitOrder < COMCLI_UNIT_ORDERS ? getServerUnit(unitOrder) : nullptr;
    if (unit == nullptr)
        return 0x80000002;
    const ComCtrlTaskHooks& hooks = comctrl_taskHooks();
    for (uint32_t i = 0; i < COMCLI_ROOTS; ++i) {
        char name[4] = {};
        comctrl_rootTagName(i, name);
        unit->setMmsSynchronizerName(i, name);
        if (roots_[unitOrder][i])
            attachRoot(unitOrder, i);
    }

    unit->setFileTransfererName(0, "LOG");
    if (const char* log = hooks.folderPath("Systemlog", unitOrder)) {
        if (!logAccessors_[unitOrder]) {
            auto accessor = std::make_unique<FileAccessor>();
            if (accessor->initialize(2, log, 256, '/', nullptr) == 0)
                logAccessors_[unitOrder] = std::move(accessor);
        }
        if (logAccessors_[unitOrder])
            unit->attachFileTransferer(0, "Systemlog", logAccessors_[unitOrder].get(), ownUnitCode_);
    }

    const SNAPSHOT_SCENE_LIST_DEF* scenes = snapshot_getSceneListDef();
    struct Folder {
        const char* name;
        uint32_t entries;
        const char* tag;
    } const folders[2] = {
        {scenes->folderAlias, scenes->entries, scenes->fileTag},
        {"Preset", snapshot_getLibraryUserEntries() + 81, kPresetTag},
    };
    for (uint32_t d = 0; d < 2; ++d) {
        unit->setDirectorySynchronizerName(d, folders[d].tag);
        const char* path = hooks.folderPath(folders[d].name, unitOrder);
        if (path == nullptr || *path == '\0')
            continue;
        if (!folderAccessors_[unitOrder][d]) {
            auto accessor = std::make_unique<FileAccessor>();
            if (accessor->initialize(2, path, 256, '/', nullptr) != 0)
                continue;
            folderAccessors_[unitOrder][d] = std::move(accessor);
        }
        DirSyncNbsStrategy& strategy = strategies_[2 * unitOrder + d];
        strategy.setAccessor(folderAccessors_[unitOrder][d].get());
        unit->attachDirectory(d, folders[d].name, path, folders[d].entries, ownUnitCode_, 0, &strategy,
                              folderAccessors_[unitOrder][d].get(), -1);
    }

    unit->setEventMessengerName(0, "EVT");
    return unit->setupEventMessenger(0, "Event", executor_, ownUnitCode_);
}

// ---- facades --------------------------------------------------------------------------------------

IMemoryFacade* ComCtrlAbstractTask::getUnitFacade(uint32_t unitOrder, const char* rootName)
{
    if (unitOrder >= COMCLI_UNIT_ORDERS || rootName == nullptr || std::strcmp(rootName, "Property") != 0)
        return nullptr;
    if (property_[unitOrder] == nullptr) {
        IItemBroker* broker = itemBroker();
        char item[64] = {};
        if (broker && rootItemName(item, sizeof item, unitOrder, 0) == 0)
            broker->acquireFacade(&property_[unitOrder], item, uint32_t(ownTask_),
                                  (unitOrder + 1) << 16 | uint32_t(ownTask_));
    }
    return property_[unitOrder];
}

void ComCtrlAbstractTask::buildFaderMask(IMemoryFacade* mixing)
{
    uint32_t size = 0;
    if (mixing == nullptr || failed(mixing->getExportDataSize(&size, "Mixing", nullptr)) || size == 0)
        return;
    std::vector<uint8_t> data(size);
    uint32_t written = 0;
    if (failed(mixing->exportData(data.data(), size, &written, nullptr, "Mixing", nullptr, nullptr, 0))
        || written == 0 || written > size)
        return;
    if (failed(mms_clearExportedFlag(data.data(), written, "Mixing")))
        return;
    for (const char* path : kFaderLevels) {
        uint32_t ids[FACADE_MAX_LEVELS] = {}, levels = 0;
        if (failed(mixing->getNodeIds(ids, &levels, FACADE_MAX_LEVELS, "Mixing", path, uint32_t(std::strlen(path))))
            || levels == 0)
            continue;
        uint32_t from[FACADE_MAX_LEVELS] = {}, to[FACADE_MAX_LEVELS] = {};
        // Every element of every level: the size of each level from its own
        // part of the path.
        std::string prefix;
        const char* p = path;
        for (uint32_t l = 0; l < levels; ++l) {
            const char* slash = std::strchr(p, '/');
            prefix.append(p, slash ? size_t(slash - p) : std::strlen(p));
            uint32_t count = 0;
            if (!failed(mixing->getArraySize(&count, "Mixing", prefix.c_str())) && count > 0)
                to[l] = count - 1;
            if (slash == nullptr)
                break;
            prefix.push_back('/');
            p = slash + 1;
        }
        mms_setExportedFlagRangeById(data.data(), written, ids, from, to, levels, "Mixing");
    }
    faderMask_.assign(data.begin(), data.begin() + written);
}

uint32_t ComCtrlAbstractTask::refreshRoots()
{
    IItemBroker* broker = itemBroker();
    if (broker == nullptr)
        return 0x80000003;
    const uint32_t task = uint32_t(ownTask_);
    int32_t state = 0;
    broker->getItemState(&state, "CtrledUnitList");
    if (state == ITEM_PUBLISHED && unitList_ == nullptr) {
        if (broker->acquireFacade(&unitList_, "CtrledUnitList", task, task) == 0 && unitList_)
            updateTargetUnits(unitList_, true);
        else
            unitList_ = nullptr;
    } else if (state != ITEM_PUBLISHED && unitList_) {
        broker->releaseFacade(&unitList_, "CtrledUnitList");
        unitList_ = nullptr;
    }
    if (cache_ == nullptr) {
        if (broker->acquireFacade(&cache_, "Cache", task, task) == 0 && cache_)
            getAutoSyncPermission(true);
        else
            cache_ = nullptr;
    }
    if (remoteInfo_ == nullptr && broker->acquireFacade(&remoteInfo_, "Engine00/RemoteInfo", task, task) != 0)
        remoteInfo_ = nullptr;
    acquireConsoleFacades(task);

    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        const uint32_t code = (o + 1) << 16 | task;
        ServerUnit* unit = getServerUnit(o);
        for (uint32_t i = 0; i < COMCLI_ROOTS; ++i) {
            char item[64] = {};
            if (rootItemName(item, sizeof item, o, i) != 0)
                continue;
            int32_t published = 0;
            broker->getItemState(&published, item);
            IMemoryFacade*& slot = roots_[o][i];
            if (published == ITEM_PUBLISHED) {
                if (slot == nullptr && (broker->acquireFacade(&slot, item, task, code) != 0 || slot == nullptr)) {
                    slot = nullptr;
                    continue;
                }
                if (i < COMCLI_ENGINE_ROOTS && std::strcmp(kComCtrlEngineRoots[i].name, "Mixing") == 0
                    && faderMask_.empty())
                    buildFaderMask(slot);
            } else if (slot) {
                // The synchronizer lets go of the facade first; one that is
                // busy keeps it until the next refresh.
                if (unit && unit->getFacade(i) == slot
                    && failed(unit->attachMms(i, rootEntry(i, nullptr)->name, nullptr, nullptr, 0, ownUnitCode_,
                                              false, 0, nullptr)))
                    continue;
                broker->releaseFacade(&slot, item);
                slot = nullptr;
            }
        }
    }
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        ServerUnit* unit = getServerUnit(o);
        for (uint32_t i = 0; unit && i < COMCLI_ROOTS; ++i)
            if (roots_[o][i] && unit->getFacade(i) == nullptr)
                attachRoot(o, i);
    }
    static bool copied = false;
    if (isEngineUnit() && !copied && cache_ && getUnitFacade(0, "Property"))
        copied = copyAutoSyncRecord(cache_, "Cache", property_[0], "Property") == 0;
    return 0;
}

void ComCtrlAbstractTask::releaseRoots()
{
    IItemBroker* broker = itemBroker();
    if (broker == nullptr)
        return;
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        for (uint32_t i = 0; i < COMCLI_ROOTS; ++i) {
            if (roots_[o][i] == nullptr)
                continue;
            char item[64] = {};
            if (rootItemName(item, sizeof item, o, i) == 0)
                broker->releaseFacade(&roots_[o][i], item);
            roots_[o][i] = nullptr;
        }
        if (property_[o]) {
            char item[64] = {};
            if (rootItemName(item, sizeof item, o, 0) == 0)
                broker->releaseFacade(&property_[o], item);
            property_[o] = nullptr;
        }
        logAccessors_[o].reset();
        monitors_[o].unbind();
        for (uint32_t d = 0; d < 2; ++d) {
            strategies_[2 * o + d].setAccessor(nullptr);
            folderAccessors_[o][d].reset();
        }
    }
    if (remoteInfo_)
        broker->releaseFacade(&remoteInfo_, "Engine00/RemoteInfo");
    if (cache_)
        broker->releaseFacade(&cache_, "Cache");
    if (unitList_)
        broker->releaseFacade(&unitList_, "CtrledUnitList");
    remoteInfo_ = cache_ = unitList_ = nullptr;
}

IMemoryFacade* ComCtrlAbstractTask::findMemoryRoot(uint32_t unitOrder, uint32_t kind, uint32_t index,
                                                   const char* rootName)
{
    if (unitOrder >= COMCLI_UNIT_ORDERS || rootName == nullptr)
        return nullptr;
    if (kind == 1) {
        for (uint32_t i = 0; i < COMCLI_ENGINE_ROOTS; ++i)
            if (std::strcmp(kComCtrlEngineRoots[i].name, rootName) == 0)
                return roots_[unitOrder][i];
        return nullptr;
    }
    uint32_t base = 0;
    if (kind == 2 && index < COMCLI_RACKS)
        base = COMCLI_RACK_BASE + COMCLI_IO_ROOTS * index;
    else if (kind == 7 && index < COMCLI_CSIO_UNITS)
        base = COMCLI_CSIO_BASE + COMCLI_IO_ROOTS * index;
    else
        return nullptr;
    for (uint32_t p = 0; p < COMCLI_IO_ROOTS; ++p)
        if (std::strcmp(kComCtrlIoRoots[p].name, rootName) == 0)
            return roots_[unitOrder][base + p];
    return nullptr;
}

uint32_t ComCtrlAbstractTask::getUnitIdOfPeer(uint32_t unitOrder)
{
    AbstractUnit* unit = getUnit(unitOrder);
    if (unit == nullptr)
        return 0x80000005;
    const uint32_t peer = comctrl_ipv4(unit->getPeerAddress());
    if (unitList_ == nullptr || peer == 0)
        return 0;
    uint32_t entries = 0;
    if (failed(unitList_->getArraySize(&entries, "CtrledUnitList", "Unit")))
        return 0;
    for (uint32_t e = 0; e < entries; ++e) {
        uint8_t bytes[4] = {};
        bool ok = true;
        for (uint32_t b = 0; b < 4 && ok; ++b) {
            OVariant v;
            const uint32_t at[2] = {e, b};
            ok = !failed(unitList_->getPrm(&v, "CtrledUnitList", "Network/ForeignAddressV4", at, 2));
            bytes[b] = uint8_t(v.getInteger());
        }
        uint32_t address = 0;
        std::memcpy(&address, bytes, 4);
        if (!ok || address != peer)
            continue;
        OVariant category, id;
        const uint32_t at[2] = {e, 0};
        if (failed(unitList_->getPrm(&category, "CtrledUnitList", "Unit/Category", at, 2))
            || failed(unitList_->getPrm(&id, "CtrledUnitList", "Unit/UnitID", at, 2)))
            return 0;
        return id.getInteger() | category.getInteger() << 8;
    }
    return 0;
}

// ---- the AutoSync record ------------------------------------------------------------------------

uint32_t ComCtrlAbstractTask::copyAutoSyncRecord(IMemoryFacade* from, const char* fromRoot, IMemoryFacade* to,
                                                 const char* toRoot)
{
    if (from == nullptr || to == nullptr)
        return 0x80000000;
    uint32_t size = 0;
    const uint32_t r = from->getExportDataSize(&size, fromRoot, kAutoSyncTree);
    if (failed(r))
        return r;
    if (size == 0)
        return 0;
    std::vector<uint8_t> data(size);
    uint32_t written = 0;
    const uint32_t e = from->exportData(data.data(), size, &written, nullptr, fromRoot, kAutoSyncTree, nullptr, 0);
    if (failed(e))
        return e;
    uint32_t ids[FACADE_MAX_LEVELS] = {}, levels = 0;
    const uint32_t n = to->getNodeIds(ids, &levels, FACADE_MAX_LEVELS, toRoot, kAutoSyncTree,
                                      uint32_t(std::strlen(kAutoSyncTree)));
    if (failed(n))
        return n;
    const uint32_t zero[FACADE_MAX_LEVELS] = {};
    return to->importDataById(data.data(), written, nullptr, 0, toRoot, ids, zero, levels, uint8_t(ownUnitCode_), true,
                              nullptr, 0);
}

uint32_t ComCtrlAbstractTask::recordLastChangedFile(const char* path, uint32_t kind, const uint8_t* hash,
                                                    uint32_t hashLength)
{
    if (path == nullptr) {
        dbgPrint("pFileName is NULL\n");
        return 0x80000000;
    }
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    if (strnlen(base, 41) > 40) {
        dbgPrint("olib_strnlen err\n");
        return 0x80000000;
    }
    if (std::strcmp(base, "RecallUndoSceneData.dms") == 0)
        return 0;
    if (cache_ == nullptr)
        return 0x80000005;
    OVariant name;
    if (failed(name.setString(base, 40))) {
        dbgPrint(" fileNameValue.setString err\n");
        return 0x80000000;
    }
    uint32_t r = cache_->setPrm(name, "Cache", kLastFileName, nullptr, 0);
    if (kind == 3 || kind == 4) {
        r |= cache_->setPrm(OVariant(1), "Cache", kLastFileRemove, nullptr, 0);
        return r;
    }
    for (uint32_t i = 0; i < kUuidCount; ++i) {
        const uint32_t at[4] = {0, 0, 0, i};
        const int v = hash && i < hashLength ? hash[i] : 0;
        r |= cache_->setPrm(OVariant(v), "Cache", kLastFileUuid, at, 4);
    }
    r |= cache_->setPrm(OVariant(0), "Cache", kLastFileRemove, nullptr, 0);
    return r;
}

uint32_t ComCtrlAbstractTask::onDirectoryFileChanged(int32_t unitOrder, uint32_t index, uint32_t kind,
                                                     const char* path, const uint8_t*, uint32_t)
{
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        AbstractUnit* unit = getUnit(o);
        if (unit && int32_t(o) != unitOrder)
            unit->applyRemoteChange(index, kind, path);
    }
    postEvent(ownTask_, COMCLI_EVT_DIRCHANGE);
    return 0;
}

// ---- remaining counts and snapshot synchronisation -----------------------------------------------

uint32_t ComCtrlAbstractTask::setRemoteInfo(uint32_t unitOrder, int32_t scene, int32_t library)
{
    IMemoryFacade* remote = unitOrder < COMCLI_UNIT_ORDERS ? roots_[unitOrder][9] : nullptr;
    const uint32_t number = ownUnitId_ & 0xFF, type = ownUnitId_ >> 8;
    if (remote == nullptr || number == 0 || (type != 3 && type != 6))
        return 0x80000000;
    const char* who = type == 3 ? "Console" : "Editor";
    char scenePath[64], libraryPath[64];
    std::snprintf(scenePath, sizeof scenePath, "%s/Sync/toEngine/Scene/remainingNum", who);
    std::snprintf(libraryPath, sizeof libraryPath, "%s/Sync/toEngine/Library/remainingNum", who);
    const uint32_t at[5] = {0, 0, 0, 0, number - 1};
    return remote->setPrm(OVariant(scene), "RemoteInfo", scenePath, at, 5)
           | remote->setPrm(OVariant(library), "RemoteInfo", libraryPath, at, 5);
}

void ComCtrlAbstractTask::publishTransferCounts(uint32_t unitOrder)
{
    AbstractUnit* unit = getUnit(unitOrder);
    if (unit == nullptr || readSysInfo("Communication", unitOrder, "Direction") != 0)
        return;
    int32_t counts[2] = {0, 0};
    for (uint32_t d = 0; d < 2; ++d) {
        uint32_t walk = 0, queue = 0;
        unit->getDirectoryCounts(&walk, &queue, d);
        const uint32_t sum = walk + queue;
        counts[d] = int32_t(sum > 0x7FFF ? 0x7FFF : sum);
    }
    setRemoteInfo(unitOrder, counts[0], counts[1]);
}

uint32_t ComCtrlAbstractTask::checkSnapshotSyncDone(uint32_t unitOrder)
{
    if (unitOrder >= COMCLI_UNIT_ORDERS || getConnectProgress(unitOrder) != 5 || snapshotState_[unitOrder] == 2)
        return 0;
    AbstractUnit* unit = getUnit(unitOrder);
    const uint32_t number = ownUnitId_ & 0xFF, type = ownUnitId_ >> 8;
    if (unit == nullptr || number == 0 || (type != 3 && type != 6))
        return 0;
    const bool fromEngine = lastDirection_[unitOrder] != 0;
    IMemoryFacade* facade = fromEngine ? getUnitFacade(unitOrder, "Property") : roots_[unitOrder][9];
    const char* root = fromEngine ? "Property" : "RemoteInfo";
    if (facade == nullptr)
        return 0;
    const char* who = type == 3 ? "Console" : "Editor";
    const char* way = fromEngine ? "fromEngine" : "toEngine";
    const uint32_t at[5] = {0, 0, 0, 0, number - 1};
    for (const char* what : {"Scene", "Library"}) {
        char path[64];
        std::snprintf(path, sizeof path, "%s/Sync/%s/%s/remainingNum", who, way, what);
        OVariant v;
        if (failed(facade->getPrm(&v, root, path, at, 5)) || int32_t(v.getInteger()) != 0)
            return 0;
    }
    for (uint32_t d = 0; d < 2; ++d) {
        int state = 0;
        if (!failed(unit->getDirectoryState(&state, d)) && (state == 1 || state == 3))
            return 0;
    }
    const uint32_t id = getUnitIdOfPeer(unitOrder);
    writeCommunication(unitOrder, "SnapshotSync", 2, failed(id) ? 0 : id);
    writeCommunication(unitOrder, "ConnectPurpose", 0, failed(id) ? 0 : id);
    snapshotState_[unitOrder] = 2;
    dbgPrint("Sync Done!!\n");
    return 0;
}

} // namespace ComControl

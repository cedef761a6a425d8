// The console's role of the communication task: which engines to connect
// to, the connection and synchronisation records of each engine and of the
// I/O units behind it, AutoSync, the full connection, connection requests,
// pause and resume, and the publication of the progress in sysinfo.
//
// A peer never steers this side: a "fullConnect_reply" is taken only while
// a full connection asked here waits for it, and never changes this unit's
// identity.
#include "ComCtrlTask.h"

#include <cstdio>
#include <cstring>

#include "comctrl_Factor.h"
#include "comctrl_Result.h"
#include "krnl_services.h"
#include "olib_OVariant.h"
#include "plfu_utilities.h"

namespace ComControl {

namespace {

uint32_t recordProgress(const ComCtrlSyncRecord& r)
{
    switch (r.state) {
    case 0: return r.ack == 2 ? 5 : 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4:
    case 5: return 4;
    case 6:
    case 7: return 5;
    default: return 0;
    }
}

const char* directionWord(uint32_t direction)
{
    return direction == 1 ? "to" : direction == 2 ? "from" : "with";
}

// Synchronised, or past the analysis and not stopping.
bool liveRecord(const ComCtrlSyncRecord& r)
{
    return r.synchronised() || (r.state >= 4 && r.state <= 7);
}

uint32_t readInt(IMemoryFacade* f, const char* root, const char* path, const uint32_t* at, uint32_t n,
                 uint32_t* out)
{
    OVariant v;
    const uint32_t r = f ? f->getPrm(&v, root, path, at, n) : 0x80000000;
    if (!failed(r) && out)
        *out = v.getInteger();
    return r;
}

} // namespace

ComCtrlClientTask::ComCtrlClientTask()
{
    reply_.size = KRNL_COMMAND_SIZE;
}

ComCtrlClientTask::~ComCtrlClientTask()
{
    // The units call back into this task; they go first.
    deleteUnits();
    releaseRoots();
}

ServerUnit* ComCtrlClientTask::getServerUnit(uint32_t unitOrder)
{
    return unitOrder < COMCLI_UNIT_ORDERS ? units_[unitOrder].get() : nullptr;
}

void ComCtrlClientTask::resetRecord(ComCtrlSyncRecord& r)
{
    const uint32_t direction = r.direction, id = r.unitId;
    r = ComCtrlSyncRecord{};
    r.direction = direction;
    r.unitId = id;
}

// ---- units ------------------------------------------------------------------------------------

void ComCtrlClientTask::deleteUnits()
{
    for (auto& unit : units_)
        unit.reset();
}

uint32_t ComCtrlClientTask::recreateUnits()
{
    uint32_t result = 0;
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        // A connection the old object held is lost with it.
        if (units_[o] && connections_[o].state != 0)
            disconnected(int32_t(o));
        units_[o].reset();
        auto unit = std::make_unique<ServerUnit>();
        if (unit->open(int32_t(o), 1, COMCLI_ROOTS, 1, 2, local_, this, this, 0) != 0) {
            result = 0x80000004;
            continue;
        }
        units_[o] = std::move(unit);
        bindUnit(o);
    }
    return result;
}

uint32_t ComCtrlClientTask::releaseUnits()
{
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        if (units_[o])
            units_[o]->disconnect();
        if (connections_[o].unitId != 0)
            writeCommunication(o, "ConnectProgress", 0, connections_[o].unitId);
    }
    deleteUnits();
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        connections_[o] = ComCtrlConnection{};
        engines_[o] = ComCtrlSyncRecord{};
        for (auto& r : racks_[o])
            r = ComCtrlSyncRecord{};
        for (auto& r : csio_[o])
            r = ComCtrlSyncRecord{};
    }
    IItemBroker* broker = itemBroker();
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS && broker; ++o) {
        char item[64];
        if (snakeNetwork_[o] && rootItemName(item, sizeof item, o, 1) == 0)
            broker->releaseFacade(&snakeNetwork_[o], item);
        if (consoleNetwork_[o] && rootItemName(item, sizeof item, o, 2) == 0)
            broker->releaseFacade(&consoleNetwork_[o], item);
        snakeNetwork_[o] = consoleNetwork_[o] = nullptr;
    }
    releaseRoots();
    return 0;
}

void ComCtrlClientTask::onStarted()
{
    // No console error pool exists in this program: engine errors stay in
    // the system log.
}

void ComCtrlClientTask::onStopping()
{
    if (IItemBroker* broker = itemBroker()) {
        if (consoleStatus_)
            broker->releaseFacade(&consoleStatus_, "ConsoleStatus");
        if (consoleSetup_)
            broker->releaseFacade(&consoleSetup_, "ConsoleSetup");
    }
    consoleStatus_ = consoleSetup_ = nullptr;
}

uint32_t ComCtrlClientTask::acquireConsoleFacades(uint32_t notify)
{
    IItemBroker* broker = itemBroker();
    if (broker == nullptr)
        return 0x80000003;
    struct {
        const char* name;
        IMemoryFacade** slot;
    } const items[2] = {{"ConsoleStatus", &consoleStatus_}, {"ConsoleSetup", &consoleSetup_}};
    for (const auto& item : items) {
        int32_t state = 0;
        broker->getItemState(&state, item.name);
        if (state == ITEM_PUBLISHED && *item.slot == nullptr) {
            if (broker->acquireFacade(item.slot, item.name, uint32_t(ownTask_), notify) != 0)
                *item.slot = nullptr;
        } else if (state != ITEM_PUBLISHED && *item.slot) {
            broker->releaseFacade(item.slot, item.name);
            *item.slot = nullptr;
        }
    }
    return 0;
}

uint32_t ComCtrlClientTask::onUnitIdChanged(uint32_t id)
{
    uint32_t address = 0;
    if (comctrl_taskHooks().nicAddress(id, &address) != 0 || address == comctrl_ipv4(local_))
        return 0;
    local_.setIPv4(address);
    return recreateUnits();
}

uint32_t ComCtrlClientTask::onUnitCodeChanged(uint32_t code)
{
    if (code == ownUnitCode_ && (units_[0] || units_[1]))
        return 0;
    ownUnitCode_ = code;
    return recreateUnits();
}

uint32_t ComCtrlClientTask::onConnectProgressChanged(uint32_t unitOrder, uint32_t progress)
{
    ServerUnit* unit = getServerUnit(unitOrder);
    if (unit == nullptr)
        return 0;
    if (progress == 5) {
        const uint32_t direction = engines_[unitOrder].direction;
        if (direction == 1 || direction == 2)
            for (uint32_t d = 0; d < 2; ++d)
                unit->startDirectorySync(d, direction);
    } else if (progress <= 3) {
        for (uint32_t d = 0; d < 2; ++d)
            unit->finishDirectorySync(d);
    }
    return 0;
}

uint32_t ComCtrlClientTask::getConnectProgress(uint32_t unitOrder)
{
    if (unitOrder >= COMCLI_UNIT_ORDERS || connections_[unitOrder].state != 2)
        return 0;
    return recordProgress(engines_[unitOrder]);
}

uint32_t ComCtrlClientTask::ioProgress(uint32_t unitOrder, const ComCtrlSyncRecord& record) const
{
    if (connections_[unitOrder].state != 2)
        return 0;
    const uint32_t p = recordProgress(record);
    return p > 1 ? p : 0;
}

bool ComCtrlClientTask::engineLive(uint32_t o) const
{
    return connections_[o].state == 2 && liveRecord(engines_[o]);
}

ComCtrlSyncRecord* ComCtrlClientTask::recordAt(uint32_t o, uint32_t i)
{
    if (i < COMCLI_RACKS)
        return &racks_[o][i];
    if (i < COMCLI_RACKS + COMCLI_CSIO_UNITS)
        return &csio_[o][i - COMCLI_RACKS];
    return nullptr;
}

// ---- progress publication ---------------------------------------------------------------------------

uint32_t ComCtrlClientTask::notifyChangedEngineConnection(uint32_t o)
{
    const uint32_t progress = getConnectProgress(o);
    const uint32_t id = connections_[o].unitId;
    if (id != 0) {
        if (progress == 4)
            publishDirection(o, id, ownUnitId_, engines_[o].direction == 2 ? 1 : 0, 0);
        const uint32_t r = writeCommunication(o, "ConnectProgress", progress, id);
        if (!failed(r) && progress < 4) {
            setRemoteInfo(o, -1, -1);
            snapshotState_[o] = 0;
            writeCommunication(o, "SnapshotSync", 0, id);
            publishDirection(o, id, ownUnitId_, 0, 0);
        }
    }
    dbgPrint("ComCtrlClientTask::notifyChangedEngineConnection unitOrder[%d] unitID[0x%x]\n", int(o), unsigned(id));
    return 0;
}

uint32_t ComCtrlClientTask::notifyChangedCommonConnection(uint32_t o, uint32_t unitType, uint32_t index,
                                                          const char* name)
{
    const ComCtrlSyncRecord* r = unitType == 2 && index < COMCLI_RACKS        ? &racks_[o][index]
                                 : unitType == 7 && index < COMCLI_CSIO_UNITS ? &csio_[o][index]
                                                                              : nullptr;
    if (r == nullptr || !r->hasUnit())
        return 0;
    const uint32_t progress = ioProgress(o, *r);
    writeCommunication2(o, index, name, progress, r->unitId);
    dbgPrint("ComCtrlClientTask::notifyChangedCommonConnection unitOrder[%d] unitID[0x%x] progress[%d]\n", int(o),
             unsigned(r->unitId), int(progress));
    return 0;
}

void ComCtrlClientTask::publishRecord(uint32_t o, uint32_t i)
{
    if (i < COMCLI_RACKS)
        notifyChangedCommonConnection(o, 2, i, "ConnectTARNProgress");
    else
        notifyChangedCommonConnection(o, 7, i - COMCLI_RACKS, "ConnectCSIOProgress");
}

// ---- the controlled-unit list -------------------------------------------------------------------------

uint32_t ComCtrlClientTask::updateTargetUnits(IMemoryFacade* list, bool initial)
{
    if (pauseState_ != 0 || list == nullptr)
        return 0;
    uint32_t entries = 0;
    if (failed(list->getArraySize(&entries, "CtrledUnitList", "Unit")))
        return 0;
    for (uint32_t e = 0; e < entries; ++e) {
        const uint32_t at[2] = {e, 0};
        uint32_t category = 0;
        if (failed(readInt(list, "CtrledUnitList", "Unit/Category", at, 2, &category)) || category != 1)
            continue;
        if (!initial) {
            uint8_t changed = 0;
            if (failed(list->isChanged(&changed, "CtrledUnitList", "Unit/Enabled", at, 2)) || !changed)
                continue;
        }
        uint32_t enabled = 0, id = 0;
        readInt(list, "CtrledUnitList", "Unit/Enabled", at, 2, &enabled);
        readInt(list, "CtrledUnitList", "Unit/UnitID", at, 2, &id);
        uint8_t foreign[4] = {}, local[4] = {};
        for (uint32_t b = 0; b < 4; ++b) {
            const uint32_t byteAt[2] = {e, b};
            uint32_t v = 0;
            readInt(list, "CtrledUnitList", "Network/ForeignAddressV4", byteAt, 2, &v);
            foreign[b] = uint8_t(v);
            v = 0;
            readInt(list, "CtrledUnitList", "Network/LocalAddressV4", byteAt, 2, &v);
            local[b] = uint8_t(v);
        }
        char version[16] = "R0.00a";
        OVariant text;
        if (!failed(list->getPrm(&text, "CtrledUnitList", "Unit/ProgramVersion", at, 2)) && text.getString()
            && *text.getString())
            std::snprintf(version, sizeof version, "%s", text.getString());
        const uint32_t unitId = (id | category << 8) & 0xFFFF;
        const uint32_t number = unitId & 0xFF;
        const uint32_t order = number != 0 && number % 4 == 1 ? 0 : number % 4 == 2 ? 1 : 4;
        uint32_t foreignAddress = 0, localAddress = 0;
        std::memcpy(&foreignAddress, foreign, 4);
        std::memcpy(&localAddress, local, 4);
        if (enabled)
            targetUnitAppeared(order, unitId, version, localAddress, foreignAddress);
        else
            targetUnitDisappeared(initial, order);
    }
    return 0;
}

uint32_t ComCtrlClientTask::targetUnitAppeared(uint32_t o, uint32_t unitId, const char* version,
                                               uint32_t localAddress, uint32_t peerAddress)
{
    dbgPrint("targetUnitAppeared %d\n", int(o));
    if (o >= COMCLI_UNIT_ORDERS || !units_[o])
        return 0x80000003;
    // A unit with no address is nobody to connect to.
    if (peerAddress == 0)
        return 0x80000003;
    ComCtrlConnection& c = connections_[o];
    const bool localChanged = localAddress != comctrl_ipv4(local_);
    const bool peerChanged = peerAddress != comctrl_ipv4(c.peer);
    if (localChanged || peerChanged) {
        if (c.state != 0) {
            comctrl_putLog(4, 0, "comctrl disconnect due to unit appearance.\n");
            units_[o]->disconnect();
            c.state = 3;
            units_[o]->processSocketEvents();
        }
        if (localChanged) {
            local_.setIPv4(localAddress);
            recreateUnits();
            if (!units_[o])
                return 0x80000003;
        }
    } else if (c.state == 3) {
        units_[o]->processSocketEvents();
    }
    if (c.state != 0)
        return 0;

    VCOM::VComSocketAddress peer;
    peer.setIPv4(peerAddress);
    const uint16_t port = comctrl_taskHooks().enginePort ? comctrl_taskHooks().enginePort : COMCLI_ENGINE_PORT;
    c.peer = peer;
    c.port = port;
    c.unitId = unitId;
    engines_[o].unitId = unitId;
    // What this engine sends carries its own origin, whatever it claims.
    uint16_t peerCode = 0;
    if (system_unitIdToCode(uint16_t(unitId), &peerCode) == 0)
        units_[o]->setPeerFactor(peerCode);
    const uint32_t r = units_[o]->connect(peer, port);
    dbgPrint("ComCtrlClientTask::tentativeConnect res = 0x%x, unitOrder = %d\n", unsigned(r), int(o));
    if (failed(r))
        return 0x80000003;
    // Connected at once (its event follows), already connected, or under way.
    c.state = 1;
    if (r == 1)
        units_[o]->notifyConnected();

    const bool capable = comctrl_isMmsSyncCapable(version);
    if (!capable)
        dbgPrint("ComCtrlClientTask::targetUnitAppeared unitId[0x%04X] programVersion[%s] "
                 "MmsSyncCapabilityVersion[%d]\n",
                 unsigned(unitId), version ? version : "", 0);
    units_[o]->setAllRootsMode(capable ? 1 : 0);
    c.disappeared = 0;
    return 0;
}

uint32_t ComCtrlClientTask::targetUnitDisappeared(bool initial, uint32_t o)
{
    if (o >= COMCLI_UNIT_ORDERS)
        return 0x80000003;
    if (!initial) {
        dbgPrint("ComCtrlClientTask::targetUnitDisappeared %d\n", int(o));
        connections_[o].disappeared = 1;
        return 0;
    }
    engines_[o].tentative = 0;
    notifyChangedEngineConnection(o);
    for (uint32_t i = 0; i < COMCLI_RACKS + COMCLI_CSIO_UNITS; ++i) {
        recordAt(o, i)->tentative = 0;
        publishRecord(o, i);
    }
    return 0;
}

uint32_t ComCtrlClientTask::retrySocketConnection()
{
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        ComCtrlConnection& c = connections_[o];
        if (c.state != 4 || !units_[o])
            continue;
        const uint32_t r = units_[o]->connect(c.peer, c.port);
        dbgPrint("ComCtrlClientTask::retrySocketConnection res = 0x%x, unitOrder = %d\n", unsigned(r), int(o));
        if (failed(r))
            continue;
        c.state = 1;
        if (r == 1)
            units_[o]->notifyConnected();
    }
    return 0;
}

// ---- unit callbacks ------------------------------------------------------------------------------

uint32_t ComCtrlClientTask::connected(int32_t unitOrder)
{
    if (unitOrder < 0 || unitOrder >= int32_t(COMCLI_UNIT_ORDERS))
        return 0x80000000;
    const uint32_t o = uint32_t(unitOrder);
    NetworkConfig& net = network_[o];
    if (net.state == 2 && net.first != net.second) {
        // The network configuration changed during the pause.
        units_[o]->disconnect();
        return 0;
    }
    ComCtrlConnection& c = connections_[o];
    if (c.state != 1 && c.state != 4)
        return 0x80000000;
    c.state = 2;
    engines_[o].state = 1;
    engines_[o].ack = 0;
    notifyChangedEngineConnection(o);
    changed_ = 1;
    return 0;
}

uint32_t ComCtrlClientTask::connectFailed(int32_t unitOrder)
{
    if (unitOrder < 0 || unitOrder >= int32_t(COMCLI_UNIT_ORDERS))
        return 0x80000000;
    // The unit reports the disconnection right after; that handles the rest.
    network_[unitOrder].first.clear();
    network_[unitOrder].second.clear();
    return 0;
}

void ComCtrlClientTask::clearMirrorRoots(uint32_t o, uint32_t base, const ComCtrlRootEntry* table, uint32_t count,
                                         int resetMode)
{
    for (uint32_t p = 0; p < count; ++p) {
        if (table[p].mirror != 2 || (resetMode == 1 && !table[p].connectionRoot))
            continue;
        if (IMemoryFacade* f = roots_[o][base + p])
            f->setDefaults(table[p].name, nullptr, nullptr, 0);
    }
}

uint32_t ComCtrlClientTask::disconnected(int32_t unitOrder)
{
    dbgPrint("ComCtrlClientTask::disconnected(%d)\n", int(unitOrder));
    if (unitOrder < 0 || unitOrder >= int32_t(COMCLI_UNIT_ORDERS))
        return 0x80000000;
    const uint32_t o = uint32_t(unitOrder);
    ComCtrlConnection& c = connections_[o];
    const uint32_t peerAddress = comctrl_ipv4(c.peer);
    if (c.disappeared || c.state == 3 || c.state == 0) {
        c.state = 0;
        c.peer.clear();
        c.disappeared = 0;
    } else {
        c.state = 4;
    }
    fullConnectOutstanding_[o] = false;
    ComCtrlSyncRecord& e = engines_[o];
    const bool tentative = e.tentative != 0;
    e.state = 0;
    e.ack = 0;
    e.loadResync = 0;
    const ComCtrlSyncRecord& other = engines_[1 - o];
    const int resetMode = tentative || other.synchronised() || other.state > 2 ? 1 : 3;
    NetworkConfig& net = network_[o];
    if (net.state == 2 && net.first != net.second) {
        net.first.clear();
        net.second.clear();
    } else if (pauseState_ == 0) {
        notifyChangedEngineConnection(o);
    }
    for (uint32_t i = 0; i < COMCLI_RACKS + COMCLI_CSIO_UNITS; ++i) {
        ComCtrlSyncRecord& r = *recordAt(o, i);
        const bool hadUnit = !r.tentative && r.hasUnit();
        const uint32_t id = r.unitId;
        resetRecord(r);
        r.tentative = 0;
        (void)id;
        if (hadUnit) {
            const uint32_t base = i < COMCLI_RACKS ? COMCLI_RACK_BASE + COMCLI_IO_ROOTS * i
                                                   : COMCLI_CSIO_BASE + COMCLI_IO_ROOTS * (i - COMCLI_RACKS);
            clearMirrorRoots(o, base, kComCtrlIoRoots, COMCLI_IO_ROOTS, resetMode);
        }
        if (pauseState_ == 0)
            publishRecord(o, i);
    }
    if (peerAddress != 0) {
        faderResult_[o] = controlFaderCommunication(0, peerAddress, COMCLI_FADER_PORT);
        faderTries_[o] = 0;
        faderAddress_[o] = peerAddress;
    }
    clearMirrorRoots(o, 0, kComCtrlEngineRoots, COMCLI_ENGINE_ROOTS, resetMode);
    transfersDone_[o] = 0;
    resolving_[o].reset();
    return 0;
}

uint32_t ComCtrlClientTask::onRootStateChanged(int32_t unitOrder, uint32_t rootIndex)
{
    if (unitOrder < 0 || unitOrder >= int32_t(COMCLI_UNIT_ORDERS) || rootIndex >= COMCLI_ROOTS)
        return 0x80000002;
    const uint32_t o = uint32_t(unitOrder);
    postEvent(ownTask_, COMCLI_EVT_CONNECTION);
    ServerUnit* unit = units_[o].get();
    int status = 0;
    if (unit == nullptr || failed(unit->getSyncStatus(rootIndex, &status)) || status != 0)
        return 0;
    uint32_t pos = 0;
    const ComCtrlRootEntry* entry = rootEntry(rootIndex, &pos);
    if (rootIndex < COMCLI_ENGINE_ROOTS) {
        ComCtrlSyncRecord& r = engines_[o];
        if (entry->connectionRoot) {
            if (connections_[o].state != 2)
                return 0;
            r.state = 1;
        } else if (engineLive(o)) {
            r.state = 8;
        } else {
            return 0;
        }
        r.ack = 0;
    } else {
        const bool rack = rootIndex < COMCLI_CSIO_BASE;
        const uint32_t n = (rootIndex - (rack ? COMCLI_RACK_BASE : COMCLI_CSIO_BASE)) / COMCLI_IO_ROOTS;
        const uint32_t index = rack ? n : COMCLI_RACKS + n;
        ComCtrlSyncRecord& r = *recordAt(o, index);
        if (!r.hasUnit() || (r.state == 0 && r.ack != 2))
            return 0;
        r.state = entry->connectionRoot ? 1 : 8;
        r.ack = 0;
        if (entry->connectionRoot)
            publishRecord(o, index);
    }
    changed_ = 1;
    return 0;
}

uint32_t ComCtrlClientTask::onDirectoryTransferDone(int32_t unitOrder, uint32_t index)
{
    if (unitOrder < 0 || unitOrder >= int32_t(COMCLI_UNIT_ORDERS) || !units_[unitOrder])
        return 0;
    int state = 0;
    if (failed(units_[unitOrder]->getDirectoryState(&state, index)) || state != 2)
        return 0;
    if (++transfersDone_[unitOrder] >= 2)
        postEvent(ownTask_, COMCLI_EVT_COUNTS);
    return 0;
}

uint32_t ComCtrlClientTask::onDirectoryFileChanged(int32_t unitOrder, uint32_t index, uint32_t kind,
                                                   const char* path, const uint8_t* hash, uint32_t hashLength)
{
    ComCtrlAbstractTask::onDirectoryFileChanged(unitOrder, index, kind, path, hash, hashLength);
    if (unitOrder < 0 || unitOrder >= int32_t(COMCLI_UNIT_ORDERS))
        return 0;
    if (readSysInfo("Communication", uint32_t(unitOrder), "SnapshotSync") == 2) {
        const uint32_t r = recordLastChangedFile(path, kind, hash, hashLength);
        if (!failed(r) && kind == 1)
            postEvent(ownTask_, COMCLI_EVT_COUNTS);
    }
    return 0;
}

// ---- events and flags ------------------------------------------------------------------------------

void ComCtrlClientTask::handleEvents(uint32_t events)
{
    if (events & COMCLI_EVT_CONNECTION)
        connectionWork();
    if (events & COMCLI_EVT_TICK)
        tick();
    if (events & COMCLI_EVT_SOCKET) {
        for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
            if (!units_[o])
                continue;
            const uint32_t r = units_[o]->processSocketEvents();
            if (r == 0x80000007 && pauseState_ != 0 && connections_[o].state == 3)
                connections_[o].state = 0;
        }
    }
    if (events & COMCLI_EVT_COUNTS)
        for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
            const ComCtrlSyncRecord& e = engines_[o];
            if (e.synchronised() || e.state == 6 || e.state == 7)
                publishTransferCounts(o);
        }
    if (events & COMCLI_EVT_DIRCHANGE)
        for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o)
            for (uint32_t d = 0; units_[o] && d < 2; ++d)
                units_[o]->pumpQueue(d);
    if (events & COMCLI_EVT_AUTOSYNC_OFF) {
        bool busy = false;
        for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o)
            busy = busy
                   || (connections_[o].state == 2
                       && (engines_[o].synchronised() || (engines_[o].state >= 4 && engines_[o].state <= 7)));
        if (!busy)
            setAutoSyncPermission(0);
    }
    if (events & COMCLI_EVT_LOAD_RESYNC)
        for (auto& e : engines_)
            if (e.state == 4 && e.direction == 2) {
                e.loadResync = 1;
                changed_ = 1;
            }
    if (events & COMCLI_EVT_SNAPSHOT_SYNC)
        startSnapshotSync();
    if (events & COMCLI_EVT_PAUSE)
        pause();
    if (events & COMCLI_EVT_RESUME)
        resume();
}

uint32_t ComCtrlClientTask::handleUnitFlags(uint32_t flags)
{
    if ((flags & 0x02200000u) == 0)
        return 1;
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        const ComCtrlSyncRecord& e = engines_[o];
        if (connections_[o].state == 2 && (e.synchronised() || (e.state >= 2 && e.state <= 7)))
            countIoTargets(o, true);
        checkSnapshotSyncDone(o);
        if (units_[o])
            units_[o]->sendAllChanges();
    }
    return 0;
}

uint32_t ComCtrlClientTask::requestResync()
{
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        engines_[o].resync = 1;
        for (uint32_t i = 0; i < COMCLI_RACKS + COMCLI_CSIO_UNITS; ++i)
            recordAt(o, i)->resync = 1;
    }
    changed_ = 1;
    return 0;
}

uint32_t ComCtrlClientTask::startDirectorySync(uint32_t direction)
{
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        const ComCtrlSyncRecord& e = engines_[o];
        if (!units_[o] || !(e.synchronised() || e.state == 6 || e.state == 7))
            continue;
        const uint32_t d = direction ? direction : e.direction;
        for (uint32_t j = 0; j < 2; ++j)
            units_[o]->startDirectorySync(j, d);
    }
    return 0;
}

void ComCtrlClientTask::startSnapshotSync()
{
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        if (!units_[o] || !engineLive(o))
            continue;
        bool started = false;
        for (uint32_t d = 0; d < 2; ++d) {
            int state = 0;
            if (!failed(units_[o]->getDirectoryState(&state, d)) && (state == 1 || state == 2))
                continue;
            if (failed(units_[o]->startDirectorySync(d, 1)))
                postEvent(ownTask_, COMCLI_EVT_SNAPSHOT_SYNC);
            else
                started = true;
        }
        if (started) {
            writeCommunication(o, "Direction", 0, connections_[o].unitId);
            postEvent(ownTask_, COMCLI_EVT_COUNTS);
        }
    }
}

// ---- the tick --------------------------------------------------------------------------------------

void ComCtrlClientTask::tick()
{
    ComCtrlAbstractTask::tick();
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        auto step = [](ComCtrlSyncRecord& r) { r.timer = r.state == 4 && r.ack == 0 ? r.timer + 1000 : 0; };
        step(engines_[o]);
        for (uint32_t i = 0; i < COMCLI_RACKS + COMCLI_CSIO_UNITS; ++i)
            step(*recordAt(o, i));
    }
    if (pauseState_ == 1) {
        bool open = false;
        for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
            ComCtrlConnection& c = connections_[o];
            if (c.state == 0)
                continue;
            // A socket that is gone already has nothing left to report.
            const uint32_t r = units_[o] ? units_[o]->disconnect() : 0x80000007;
            if (r == 0x80000007 || r == 0x80000003)
                c.state = 0;
            else
                open = true;
        }
        if (!open) {
            pauseState_ = 2;
            postEvent(COMCLI_DEVCTRL_TASK, COMCLI_EVT_PAUSED);
        }
    }
    if (pauseState_ != 0)
        changed_ = 0;
    const ComCtrlTaskHooks& hooks = comctrl_taskHooks();
    if (hooks.consoleModelType2()) {
        uint8_t table[108] = {};
        bool any = false;
        for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
            if (connections_[o].unitId == 0)
                continue;
            table[2 * o] = 2;
            table[2 * o + 1] = 2;
            any = true;
            const uint32_t number = ownUnitId_ & 0xFF;
            if ((ownUnitId_ >> 8) == 3 && number >= 1 && number <= COMCLI_CSIO_UNITS) {
                table[100 + 4 * o + 2 * (number - 1)] = 2;
                table[100 + 4 * o + 2 * (number - 1) + 1] = 2;
            }
        }
        if (any)
            handleConnectionRequests(table, sizeof table);
    }
    connectionWork();
    retrySocketConnection();
    if (replyPending_ && link_ && !failed(link_->command(&reply_)))
        replyPending_ = 0;
}

// ---- connection work -------------------------------------------------------------------------------

IMemoryFacade* ComCtrlClientTask::facadeFor(uint32_t o, const char* rootName, IMemoryFacade** slot)
{
    if (*slot)
        return *slot;
    IItemBroker* broker = itemBroker();
    char item[64] = {};
    if (broker == nullptr
        || formatUnitItemName(item, sizeof item, 1, 0, rootName, o) != 0
        || broker->acquireFacade(slot, item, uint32_t(ownTask_), (o + 1) << 16 | uint32_t(ownTask_)) != 0)
        *slot = nullptr;
    return *slot;
}

void ComCtrlClientTask::connectionWork()
{
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        // The fader task may never take the command: a few more tries, then
        // the next change asks again.
        if ((faderResult_[o] & 0x80000000u) && faderTries_[o] < COMCLI_FADER_RETRIES) {
            ++faderTries_[o];
            faderResult_[o] = controlFaderCommunication(faderResult_[o] & 0xFFFF, faderAddress_[o], COMCLI_FADER_PORT);
        }
    }
    const ComCtrlTaskHooks& hooks = comctrl_taskHooks();
    if (!changed_ || readSysInfo("StartUp", 0, "Condition") == 0xFF || !hooks.sceneListReady())
        return;
    bool all = true;
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        all = facadeFor(o, "SnakeNetwork", &snakeNetwork_[o]) != nullptr && all;
        all = facadeFor(o, "ConsoleNetwork", &consoleNetwork_[o]) != nullptr && all;
    }
    if (!all)
        return;
    changed_ = 0;
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        IMemoryFacade* property = getUnitFacade(o, "Property");
        const uint32_t r = connectionBaseFunc(0, o, &engines_[o], kComCtrlEngineRoots, COMCLI_ENGINE_ROOTS, property,
                                              connections_[o].unitId);
        if (r == 1) {
            const uint32_t address = comctrl_ipv4(connections_[o].peer);
            if (address != 0) {
                faderAddress_[o] = address;
                faderTries_[o] = 0;
                faderResult_[o] =
                    controlFaderCommunication(getConnectProgress(o) == 5 ? 1 : 0, address, COMCLI_FADER_PORT);
            }
            notifyChangedEngineConnection(o);
            if (engines_[o].state == 2)
                countIoTargets(o, false);
        }
        for (uint32_t i = 0; i < COMCLI_RACKS + COMCLI_CSIO_UNITS; ++i) {
            ComCtrlSyncRecord& rec = *recordAt(o, i);
            const uint32_t number = rec.unitId & 0xFF;
            if (number == 0 || number == 0xFF)
                continue;
            const bool rack = i < COMCLI_RACKS;
            if (number > (rack ? COMCLI_RACKS : COMCLI_CSIO_UNITS))
                continue;
            const uint32_t base = (rack ? COMCLI_RACK_BASE : COMCLI_CSIO_BASE) + COMCLI_IO_ROOTS * (number - 1);
            if (connectionBaseFunc(base, o, &rec, kComCtrlIoRoots, COMCLI_IO_ROOTS, property, rec.unitId) == 1)
                publishRecord(o, i);
        }
    }
}

// ---- I/O targets behind an engine -----------------------------------------------------------------

void ComCtrlClientTask::applyIoEntry(uint32_t o, uint32_t index, uint32_t unitId, uint32_t status)
{
    ComCtrlSyncRecord& r = *recordAt(o, index);
    const bool had = r.hasUnit();
    const uint32_t oldId = r.unitId;
    r.unitId = 0xFF;
    r.ack = 0;
    if (status != 0) {
        r.state = 2;
        r.unitId = unitId;
        changed_ = 1;
        const uint32_t number = unitId & 0xFF;
        const bool rack = index < COMCLI_RACKS;
        if (number >= 1 && number <= (rack ? COMCLI_RACKS : COMCLI_CSIO_UNITS)) {
            const uint32_t base = (rack ? COMCLI_RACK_BASE : COMCLI_CSIO_BASE) + COMCLI_IO_ROOTS * (number - 1);
            startAnalysis(base, o, kComCtrlIoRoots, COMCLI_IO_ROOTS, getUnitFacade(o, "Property"), true);
        }
    } else {
        r.state = 0;
        r.loadResync = 0;
        if (had) {
            const bool rack = index < COMCLI_RACKS;
            const uint32_t number = oldId & 0xFF;
            if (number >= 1 && number <= (rack ? COMCLI_RACKS : COMCLI_CSIO_UNITS))
                clearMirrorRoots(o, (rack ? COMCLI_RACK_BASE : COMCLI_CSIO_BASE) + COMCLI_IO_ROOTS * (number - 1),
                                 kComCtrlIoRoots, COMCLI_IO_ROOTS, 3);
            // The unit that went away is reported under its own id.
            r.unitId = oldId;
            publishRecord(o, index);
            r.unitId = 0xFF;
            return;
        }
    }
    publishRecord(o, index);
}

uint32_t ComCtrlClientTask::countIoTargets(uint32_t o, bool changedOnly)
{
    struct Network {
        IMemoryFacade* facade;
        const char* root;
        uint32_t groups, maxEngines, perGroup, records, type, first;
        uint32_t* engines;
    } const networks[2] = {
        {snakeNetwork_[o], "SnakeNetwork", 2, 16, 12, COMCLI_RACKS, 2, 0, &rackEngines_[o]},
        {consoleNetwork_[o], "ConsoleNetwork", 1, 3, 2, COMCLI_CSIO_UNITS, 7, COMCLI_RACKS, &csioEngines_[o]},
    };
    uint32_t result = 0;
    for (const Network& n : networks) {
        if (n.facade == nullptr)
            continue;
        char idPath[64], statusPath[64], unitPath[64];
        std::snprintf(idPath, sizeof idPath, "%s/Unit/UnitID", n.root);
        std::snprintf(statusPath, sizeof statusPath, "%s/Unit/Connect/Status", n.root);
        std::snprintf(unitPath, sizeof unitPath, "%s/Unit", n.root);
        if (!changedOnly) {
            uint32_t count = 0;
            for (; count < n.maxEngines; ++count) {
                const uint32_t at[3] = {0, count, 0};
                uint32_t id = 0;
                if (failed(readInt(n.facade, n.root, idPath, at, 3, &id)) || (id >> 8) != 1)
                    break;
            }
            *n.engines = count;
        }
        uint32_t positions = 0;
        if (failed(n.facade->getArraySize(&positions, n.root, unitPath)))
            continue;
        for (uint32_t g = 0; g < n.groups; ++g) {
            for (uint32_t p = *n.engines; p < positions; ++p) {
                const uint32_t index = g * n.perGroup + (p - *n.engines);
                if (index >= n.records) {
                    result = 0x80000000;
                    continue;
                }
                const uint32_t at4[4] = {g, p, 0, 0};
                if (changedOnly) {
                    uint8_t changed = 0;
                    if (failed(n.facade->isChanged(&changed, n.root, statusPath, at4, 4)) || !changed)
                        continue;
                }
                const uint32_t at3[3] = {g, p, 0};
                uint32_t id = 0, status = 0;
                if (failed(readInt(n.facade, n.root, idPath, at3, 3, &id))
                    || failed(readInt(n.facade, n.root, statusPath, at4, 4, &status)) || (id >> 8) != n.type)
                    continue;
                applyIoEntry(o, n.first + index, id, status);
            }
        }
    }
    return result;
}

// ---- one step of a synchronisation record -------------------------------------------------------------

bool ComCtrlClientTask::rootPresent(IMemoryFacade* property, const ComCtrlRootEntry& entry, bool io) const
{
    char path[64];
    std::snprintf(path, sizeof path, io ? "Specification/MmsInstance/TARN/%s" : "Specification/MmsInstance/%s",
                  entry.name);
    uint32_t value = 0;
    return !failed(readInt(property, "Property", path, nullptr, 0, &value)) && value != 0;
}

bool ComCtrlClientTask::takesPart(int32_t state, const ComCtrlRootEntry& entry, bool present) const
{
    switch (state) {
    case 1: return entry.connectionRoot != 0;
    case 2:
    case 5:
    case 6:
    case 7: return present && !entry.connectionRoot;
    case 8: return !entry.connectionRoot;
    default: return false;
    }
}

uint32_t ComCtrlClientTask::rootDirection(const ComCtrlSyncRecord& record, const ComCtrlRootEntry& entry,
                                          int32_t state) const
{
    if (state == 1 || entry.fixedDirection == 2)
        return 2;
    return record.direction;
}

uint32_t ComCtrlClientTask::tellRoot(ServerUnit* unit, uint32_t index, uint32_t direction, bool)
{
    // Data that flow neither way are equal on both sides: established as they are.
    if (direction == 1 || direction == 2)
        return unit->associateAll(index, direction);
    return unit->establishAnalyzed(index);
}

bool ComCtrlClientTask::peerHasRoot(uint32_t o, uint32_t index) const
{
    const ServerUnit* unit = units_[o].get();
    const MmsSynchronizer* s = unit ? unit->synchronizer(index) : nullptr;
    if (s == nullptr)
        return false;
    for (const MmsSyncRootEntry& e : s->roots())
        if (e.flags & MmsSynchronizer::kPeer)
            return true;
    return false;
}

uint32_t ComCtrlClientTask::attachStep(uint32_t base, uint32_t o, ComCtrlSyncRecord* rec,
                                       const ComCtrlRootEntry* table, uint32_t count, IMemoryFacade* property)
{
    ServerUnit* unit = units_[o].get();
    if (unit == nullptr || table == nullptr || property == nullptr)
        return 0x80000002;
    const bool io = table != kComCtrlEngineRoots;
    for (uint32_t p = 0; p < count; ++p) {
        const ComCtrlRootEntry& entry = table[p];
        const uint32_t index = base + p;
        if (!takesPart(rec->state, entry, rec->state == 1 || rootPresent(property, entry, io)))
            continue;
        int status = 0;
        // A root this console does not publish can never be attached.
        if (roots_[o][index] == nullptr || failed(unit->getSyncStatus(index, &status)))
            return 0;
        if (status == 2) {
            if (rec->state == 1 && !unit->hasEstablishedRoots(index)) {
                comctrl_putLog(4, 0, "comctrl - tentative connection for (%d, %d) cannot be established", int(index),
                               int(p));
                dbgPrint("comctrl - tentative connection for (%d, %d) cannot be established", int(index), int(p));
                unit->disconnect();
                return 0x80000007;
            }
            continue;
        }
        if (status != 0)
            return 0;
        if (entry.fixedDirection == 3)
            tellRoot(unit, index, peerHasRoot(o, index) ? 2 : 1, false);
        else if (entry.fixedDirection == 0 && rec->candidate)
            tellRoot(unit, index, 2, true);
        else
            tellRoot(unit, index, rootDirection(*rec, entry, rec->state), false);
        return 0;
    }
    return 1;
}

void ComCtrlClientTask::startAnalysis(uint32_t base, uint32_t o, const ComCtrlRootEntry* table, uint32_t count,
                                      IMemoryFacade* property, bool io)
{
    ServerUnit* unit = units_[o].get();
    if (unit == nullptr || property == nullptr)
        return;
    for (uint32_t p = 0; p < count; ++p)
        if (takesPart(2, table[p], rootPresent(property, table[p], io)) && roots_[o][base + p])
            unit->startSync(base + p);
}

uint32_t ComCtrlClientTask::analysisStep(uint32_t base, uint32_t o, const ComCtrlRootEntry* table, uint32_t count,
                                         IMemoryFacade* property, bool io)
{
    ServerUnit* unit = units_[o].get();
    if (unit == nullptr || property == nullptr)
        return 0x80000002;
    uint32_t result = 1;
    for (uint32_t p = 0; p < count; ++p) {
        const uint32_t index = base + p;
        if (!takesPart(2, table[p], rootPresent(property, table[p], io)))
            continue;
        int status = 0;
        if (roots_[o][index] == nullptr || failed(unit->getSyncStatus(index, &status))) {
            result = 0;
            continue;
        }
        const MmsSynchronizer* s = unit->synchronizer(index);
        const uint32_t analysis = unit->getAnalysisResult(index);
        if (s == nullptr || failed(analysis) || s->getPhase() == 1) {
            // Still exchanging the root lists.
            result = 0;
        } else if (s->getPhase() == 2 || (analysis == 0 && status != 2)) {
            // The lists are known: compare the roots; or no report yet from
            // the peer: ask again.
            unit->startSync(index);
            result = 0;
        }
    }
    return result;
}

bool ComCtrlClientTask::lastChangedFileMatches(IMemoryFacade* property)
{
    constexpr const char* kName = "UnitStatus/AutoSync/LastChangedFile/FileName";
    constexpr const char* kRemove = "UnitStatus/AutoSync/LastChangedFile/isRemove";
    constexpr const char* kUuid = "UnitStatus/AutoSync/LastChangedFile/FileUuid";
    if (cache_ == nullptr || property == nullptr)
        return false;
    OVariant en, cs;
    if (failed(property->getPrm(&en, "Property", kName, nullptr, 0)) || failed(cache_->getPrm(&cs, "Cache", kName, nullptr, 0)))
        return false;
    const char* enName = en.getString() ? en.getString() : "";
    const char* csName = cs.getString() ? cs.getString() : "";
    if (std::strlen(enName) != std::strlen(csName) || std::strcmp(enName, csName) != 0) {
        comctrl_putLog(4, 0, "AUTOSYNC: Files differ (EN: %s, CS: %s)", enName, csName);
        return false;
    }
    uint32_t enRemove = 0, csRemove = 0;
    if (failed(readInt(property, "Property", kRemove, nullptr, 0, &enRemove))
        || failed(readInt(cache_, "Cache", kRemove, nullptr, 0, &csRemove)))
        return false;
    if (enRemove != csRemove) {
        comctrl_putLog(4, 0, "AUTOSYNC: Actions differ (EN: %d, CS: %d)", int(enRemove), int(csRemove));
        return false;
    }
    if (enRemove != 0)
        return true;
    bool readable = true, allZero = true;
    for (uint32_t i = 0; i < 32; ++i) {
        const uint32_t at[4] = {0, 0, 0, i};
        uint32_t a = 0, b = 0;
        if (failed(readInt(property, "Property", kUuid, at, 4, &a)) || failed(readInt(cache_, "Cache", kUuid, at, 4, &b))) {
            readable = false;
            break;
        }
        if (a != b) {
            comctrl_putLog(4, 0, "AUTOSYNC: UUIDs differ");
            return false;
        }
        allZero = allZero && a == 0;
    }
    if ((!readable || allZero) && *enName) {
        comctrl_putLog(4, 0, "AUTOSYNC: UUIDs are invalid");
        return false;
    }
    return readable || !*enName;
}

bool ComCtrlClientTask::autoSyncChecks(uint32_t base, uint32_t o, ComCtrlSyncRecord* rec,
                                       const ComCtrlRootEntry* table, uint32_t count, IMemoryFacade* property,
                                       bool io)
{
    ServerUnit* unit = units_[o].get();
    for (uint32_t p = 0; unit && p < count; ++p) {
        const ComCtrlRootEntry& e = table[p];
        if (e.connectionRoot || e.fixedDirection != 0 || !rootPresent(property, e, io))
            continue;
        if (unit->getAnalysisResult(base + p) != 2) {
            comctrl_putLog(4, 0, "AUTOSYNC: port %d of %03X is unmatched", int(p), unsigned(rec->unitId));
            rec->candidate = 0;
            break;
        }
    }
    bool permitted = true;
    if (rec->unitId >= 0x100 && rec->unitId <= 0x1FF) {
        uint32_t remote = 0;
        if (autoSyncPermission_ != 1) {
            comctrl_putLog(4, 0, "AUTOSYNC: getAutoSyncPermission() for %03X is FALSE", unsigned(rec->unitId));
            permitted = false;
        } else if (failed(readInt(property, "Property", "UnitStatus/AutoSync/Permission", nullptr, 0, &remote))
                   || remote == 0) {
            comctrl_putLog(4, 0, "AUTOSYNC: getRemoteAutoSyncPermission() for %03X is FALSE", unsigned(rec->unitId));
            permitted = false;
        } else if (!lastChangedFileMatches(property)) {
            permitted = false;
        }
    }
    const ComCtrlTaskHooks& hooks = comctrl_taskHooks();
    const int mirroring = hooks.mirroringState ? hooks.mirroringState(o) : 0;
    const bool running = hooks.mirroringRunning && hooks.mirroringRunning();
    if (permitted && ((mirroring != 1 && mirroring != 2) || running)) {
        comctrl_putLog(4, 0, "AUTOSYNC: mirroring state %d of unit order %d", mirroring, int(o));
        permitted = false;
    }
    return permitted;
}

uint32_t ComCtrlClientTask::startFullConnection(uint32_t direction, uint32_t target, ServerUnit* unit,
                                                uint32_t reason)
{
    uint32_t refused = 1;
    if (unit == nullptr || consoleStatus_ == nullptr
        || failed(readInt(consoleStatus_, "ConsoleStatus", "FullConnection/Inexecutable/Reason", nullptr, 0, &refused))
        || refused != 0)
        return 0x80000000;
    char mode[16] = {}, umode[24] = {};
    if (system_unitModeToName(mode, 9, int32_t(readSysInfo("UnitInfo", 0, "UnitMode"))) == 0)
        std::snprintf(umode, sizeof umode, " UMODE:%s", mode);
    const char* ope = comctrl_taskHooks().operatingModeName();
    char text[72] = {};
    std::snprintf(text, sizeof text, "DIR:%s SRC:%d DST:%d REASON:%d%s OPE:%s",
                  direction == 1 ? "TO" : direction == 2 ? "FROM" : "", int(ownUnitId_), int(target), int(reason),
                  umode, ope ? ope : "");
    if (failed(unit->sendEvent(0, ownUnitCode_, "fullConnect", text)))
        return 0x80000003;
    if (unit->unitId() >= 0 && unit->unitId() < int32_t(COMCLI_UNIT_ORDERS))
        fullConnectOutstanding_[unit->unitId()] = true;
    return 0;
}

void ComCtrlClientTask::logSyncEvent(const char* what, uint32_t direction, uint32_t unitId)
{
    char name[16] = {};
    comctrl_unitName(name, sizeof name, unitId);
    comctrl_putLog(3, 0, "%s %s %s has started", what, directionWord(direction), name);
}

bool ComCtrlClientTask::pendingDifferences(uint32_t o, uint32_t index, uint32_t direction, bool* acted)
{
    ServerUnit* unit = units_[o].get();
    const MmsSynchronizer* s = unit ? unit->synchronizer(index) : nullptr;
    if (s == nullptr || roots_[o][index] == nullptr)
        return false;
    if (s->getPhase() == 1 || unit->hasPendingRoots(index))
        return true;
    if (s->getPhase() == 2) {
        unit->startSync(index);
        *acted = true;
        return true;
    }
    if (resolving_[o].test(index)) {
        // Resolved: examine once more.
        resolving_[o].reset(index);
        unit->startSync(index);
        *acted = true;
        return true;
    }
    if (s->getAnalysisResult() != 1)
        return false;
    const bool receives = direction == 2;
    unit->markRoot(index, rootEntry(index, nullptr)->name, receives);
    unit->associateMarked(index);
    resolving_[o].set(index);
    *acted = true;
    return true;
}

uint32_t ComCtrlClientTask::connectionBaseFunc(uint32_t base, uint32_t o, ComCtrlSyncRecord* rec,
                                               const ComCtrlRootEntry* table, uint32_t count,
                                               IMemoryFacade* property, uint32_t unitId)
{
    if (rec == nullptr || table == nullptr || o >= COMCLI_UNIT_ORDERS || base + count > COMCLI_ROOTS)
        return 0x80000002;
    if (rec->state > 8)
        return 0;
    ServerUnit* unit = units_[o].get();
    const bool io = table != kComCtrlEngineRoots;
    uint32_t result = 0;
    auto report = [&]() {
        changed_ = 1;
        return result;
    };
    switch (rec->state) {
    case 0:
        if (rec->ack == 2 && rec->hasMarks()) {
            rec->state = 6;
            changed_ = 1;
            return 1;
        }
        return 0;
    case 1:
    case 5: {
        const uint32_t r = attachStep(base, o, rec, table, count, property);
        if (failed(r) || r == 0)
            return report();
        if (rec->state == 1) {
            rec->state = 2;
            rec->ack = 0;
            if (rec->tentative)
                dbgPrint("---------------------------------------------------tentative end\n");
            // The analysis starts now and is followed step by step.
            startAnalysis(base, o, table, count, property, io);
            changed_ = 1;
            return 1;
        }
        char name[16] = {};
        comctrl_unitName(name, sizeof name, unitId);
        comctrl_putLog(3, 0, "Current Parameter Synchronization %s %s has finished", directionWord(rec->direction), name);
        rec->state = 0;
        rec->ack = 2;
        rec->tentative = 0;
        fullConnectOutstanding_[o] = false;
        if (unitId >= 0x100 && unitId <= 0x1FF && cache_ && property)
            copyAutoSyncRecord(property, "Property", cache_, "Cache");
        if (rec->hasMarks())
            changed_ = 1;
        return 1;
    }
    case 2: {
        dbgPrint("######ComCtrlClientTask::connectionBaseFunc MMS_SYNCTYPE_ANALYZE[0x%x]\n", unsigned(unitId));
        if (rec->tentative) {
            rec->state = 3;
            rec->ack = 0;
            rec->candidate = 0;
            changed_ = 1;
            return 1;
        }
        // The analysis goes on by itself; the start waits for its acknowledgement.
        const uint32_t a = analysisStep(base, o, table, count, property, io);
        if (rec->ack != 1)
            return failed(a) || a == 0 ? report() : 0;
        if (failed(a) || a == 0)
            return report();
        result = 1;
        rec->candidate = 1;
        const bool permitted = autoSyncChecks(base, o, rec, table, count, property, io);
        if (rec->candidate && permitted) {
            if (startFullConnection(rec->direction, unitId, unit, rec->tentative) == 0) {
                rec->state = 4;
                logSyncEvent("Automatic Synchronization", rec->direction, unitId);
            } else {
                rec->state = 3;
            }
        } else {
            rec->candidate = 0;
            rec->state = 3;
        }
        rec->ack = 0;
        return report();
    }
    case 3: {
        if (rec->ack != 1 && !rec->tentative)
            return 0;
        if (io && !(connections_[o].state == 2
                    && (engines_[o].synchronised() || engines_[o].state == 6 || engines_[o].state == 7)))
            return report();
        if (startFullConnection(rec->direction, unitId, unit, rec->tentative) == 0) {
            logSyncEvent(rec->tentative ? "Synchronization by File Load" : "Synchronization", rec->direction, unitId);
            rec->state = 4;
            rec->ack = 0;
            result = 1;
        }
        return report();
    }
    case 4:
        if (rec->ack == 1) {
            if (!io && rec->direction == 2 && !rec->loadResync)
                return 0;
            rec->state = 5;
            rec->loadResync = 0;
            changed_ = 1;
            return 1;
        }
        if (rec->timer > 15000) {
            rec->state = 3;
            rec->ack = 0;
            rec->candidate = 0;
            rec->loadResync = 0;
            rec->timer = 0;
            result = 1;
        }
        return report();
    case 6: {
        bool ok = unit != nullptr && property != nullptr;
        for (uint32_t p = 0; ok && p < count; ++p) {
            const ComCtrlRootEntry& e = table[p];
            if (!takesPart(6, e, rootPresent(property, e, io)) || (e.fixedDirection != 0 && e.fixedDirection != 2))
                continue;
            // Re-examining a root compares its whole data again; the items the
            // engine named are part of it.
            if (roots_[o][base + p] && failed(unit->startSync(base + p)))
                ok = false;
        }
        rec->resync = 0;
        std::memset(rec->rootChanged, 0, sizeof rec->rootChanged);
        rec->state = ok ? 7 : 0;
        changed_ = 1;
        return 1;
    }
    case 7: {
        if (unit == nullptr || property == nullptr)
            return report();
        for (uint32_t p = 0; p < count; ++p) {
            const ComCtrlRootEntry& e = table[p];
            if (!takesPart(7, e, rootPresent(property, e, io)))
                continue;
            bool acted = false;
            if (pendingDifferences(o, base + p, rootDirection(*rec, e, 7), &acted))
                return report();
        }
        rec->state = 0;
        if (rec->hasMarks())
            changed_ = 1;
        return 1;
    }
    case 8: {
        bool any = false;
        for (uint32_t p = 0; unit && p < count; ++p) {
            const ComCtrlRootEntry& e = table[p];
            if (e.connectionRoot)
                continue;
            int status = 0;
            const MmsSynchronizer* s = unit->synchronizer(base + p);
            if (!failed(unit->getSyncStatus(base + p, &status)) && (status != 0 || (s && s->getPhase() != 0))) {
                unit->endSync(base + p);
                any = true;
            }
        }
        if (!any) {
            rec->state = 3;
            rec->ack = 0;
            rec->candidate = 0;
            rec->loadResync = 0;
            if (rec->tentative)
                for (uint32_t p = 0; p < count; ++p)
                    if (table[p].mirror == 2 && !table[p].connectionRoot && roots_[o][base + p])
                        roots_[o][base + p]->setDefaults(table[p].name, nullptr, nullptr, 0);
            return 1;
        }
        return report();
    }
    default:
        return 0;
    }
}

// ---- answers of the engine and requests of other tasks ----------------------------------------------

uint32_t ComCtrlClientTask::onFullConnectReply(uint32_t result, uint32_t o, int32_t target, int32_t, int32_t)
{
    if (o >= COMCLI_UNIT_ORDERS)
        return 0x80000000;
    // Only an answer to a full connection asked here counts.
    if (!fullConnectOutstanding_[o])
        return 0;
    const bool bad = failed(result);
    auto fallBack = [&](ComCtrlSyncRecord& r, uint32_t recordIndex) {
        r.state = 3;
        r.ack = 0;
        r.candidate = 0;
        changed_ = 1;
        if (recordIndex == ~0u)
            notifyChangedEngineConnection(o);
        else
            publishRecord(o, recordIndex);
    };
    if (bad && target == 0) {
        if (engines_[o].state == 4)
            fallBack(engines_[o], ~0u);
        for (uint32_t i = 0; i < COMCLI_RACKS + COMCLI_CSIO_UNITS; ++i)
            if (recordAt(o, i)->state == 4)
                fallBack(*recordAt(o, i), i);
    } else {
        ComCtrlSyncRecord* rec = nullptr;
        uint32_t recordIndex = ~0u;
        const uint32_t type = uint32_t(target) >> 8;
        if (type == 1 && (engines_[o].unitId == uint32_t(target) || connections_[o].unitId == uint32_t(target)))
            rec = &engines_[o];
        for (uint32_t i = 0; rec == nullptr && (type == 2 || type == 7) && i < COMCLI_RACKS + COMCLI_CSIO_UNITS; ++i) {
            ComCtrlSyncRecord* r = recordAt(o, i);
            if ((i < COMCLI_RACKS) == (type == 2) && r->unitId == uint32_t(target)) {
                rec = r;
                recordIndex = i;
            }
        }
        // Whatever the answer says, this unit keeps its own identity: a
        // refusal is a refusal of that record's start.
        if (rec && rec->state == 4 && rec->ack == 0) {
            if (bad) {
                fallBack(*rec, recordIndex);
            } else {
                rec->ack = 1;
                changed_ = 1;
                if (recordIndex == ~0u)
                    notifyChangedEngineConnection(o);
                else
                    publishRecord(o, recordIndex);
            }
            if (bad && rec == &engines_[o])
                for (uint32_t i = 0; i < COMCLI_RACKS + COMCLI_CSIO_UNITS; ++i) {
                    ComCtrlSyncRecord* r = recordAt(o, i);
                    if (r->state == 3) {
                        r->ack = 0;
                        r->candidate = 0;
                        r->tentative = 0;
                    }
                }
        }
    }
    bool waiting = engines_[o].state == 4 && engines_[o].ack == 0;
    for (uint32_t i = 0; i < COMCLI_RACKS + COMCLI_CSIO_UNITS; ++i)
        waiting = waiting || (recordAt(o, i)->state == 4 && recordAt(o, i)->ack == 0);
    fullConnectOutstanding_[o] = waiting;
    return 0;
}

uint32_t ComCtrlClientTask::sendPreAnalysisReply(uint32_t result, uint32_t code)
{
    if (replyPending_)
        return 0x80000000;
    reply_ = KRNL_COMMAND{};
    reply_.size = KRNL_COMMAND_SIZE;
    reply_.commandWord = uint16_t(COMCLI_DEVCTRL_TASK << 8 | 6);
    std::memcpy(reply_.payload, &result, 4);
    std::memcpy(reply_.payload + 4, &code, 4);
    const uint32_t r = link_ ? link_->command(&reply_) : 0x80000000;
    if (failed(r))
        replyPending_ = 1;
    return r;
}

uint32_t ComCtrlClientTask::onPreAnalysisRequest(uint32_t o, int32_t kind, uint32_t value)
{
    if (kind != 4 || o >= COMCLI_UNIT_ORDERS || !units_[o] || remoteInfo_ == nullptr || replyPending_)
        return 0;
    if (value == 0) {
        units_[o]->finishDirectorySync(0);
        const uint32_t number = ownUnitId_ & 0xFF;
        const char* who = (ownUnitId_ >> 8) == 6 ? "Editor" : "Console";
        char path[64];
        std::snprintf(path, sizeof path, "%s/Sync/toEngine/Scene/remainingNum", who);
        const uint32_t at[5] = {0, 0, 0, 0, number ? number - 1 : 0};
        const uint32_t r = number ? remoteInfo_->setDefaults("RemoteInfo", path, at, 5) : 0x80000000;
        return failed(r) ? sendPreAnalysisReply(0, 3) : sendPreAnalysisReply(1, 0);
    }
    return sendPreAnalysisReply(0, value == 0x101 ? 1 : 3);
}

uint32_t ComCtrlClientTask::markRootChanged(uint32_t o, uint32_t unitType, uint32_t index, uint32_t kind,
                                            uint32_t flagIndex, uint32_t unitCode)
{
    if (kind != 2)
        return 0;
    if (flagIndex > 15)
        return 0x80000000;
    if (unitCode == 0 || unitCode != ownUnitCode_ || o >= COMCLI_UNIT_ORDERS)
        return 0;
    if (unitType == 1)
        engines_[o].rootChanged[flagIndex] = 1;
    else if (unitType == 2 && index < COMCLI_RACKS)
        racks_[o][index].rootChanged[flagIndex] = 1;
    else
        return 0;
    changed_ = 1;
    return 0;
}

uint32_t ComCtrlClientTask::handleConnectionRequests(const uint8_t* p, uint32_t size)
{
    if (p == nullptr || size < 108)
        return 0x80000002;
    uint32_t result = 0;
    auto apply = [&](ComCtrlSyncRecord* r, uint8_t request, uint8_t argument, uint32_t progress) {
        if (r == nullptr || r->tentative)
            return;
        switch (request) {
        case 1:
            if (r->state == 2) {
                r->ack = 1;
                changed_ = 1;
            } else {
                result = 0x80000005;
            }
            break;
        case 2:
            if (r->state == 3) {
                r->ack = 1;
                if (argument)
                    r->direction = argument;
                changed_ = 1;
            } else {
                result = 0x80000005;
            }
            break;
        case 3:
            if (progress == 4 || progress == 5) {
                r->state = 8;
                r->ack = 0;
                changed_ = 1;
            }
            break;
        default: break;
        }
    };
    auto find = [&](uint32_t o, bool rack, uint32_t number) -> ComCtrlSyncRecord* {
        const uint32_t id = (rack ? 2u : 7u) << 8 | number;
        const uint32_t first = rack ? 0 : COMCLI_RACKS, last = rack ? COMCLI_RACKS : COMCLI_RACKS + COMCLI_CSIO_UNITS;
        for (uint32_t i = first; i < last; ++i)
            if (recordAt(o, i)->unitId == id)
                return recordAt(o, i);
        return nullptr;
    };
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        apply(&engines_[o], p[2 * o], p[2 * o + 1], getConnectProgress(o));
        for (uint32_t n = 0; n < 12; ++n) {
            const uint32_t low = 4 + 24 * o + 2 * n, high = 52 + 24 * o + 2 * n;
            if (ComCtrlSyncRecord* r = find(o, true, n + 1))
                apply(r, p[low], p[low + 1], ioProgress(o, *r));
            if (ComCtrlSyncRecord* r = find(o, true, n + 13))
                apply(r, p[high], p[high + 1], ioProgress(o, *r));
        }
        for (uint32_t n = 0; n < 2; ++n) {
            const uint32_t at = 100 + 4 * o + 2 * n;
            if (ComCtrlSyncRecord* r = find(o, false, n + 1))
                apply(r, p[at], p[at + 1], ioProgress(o, *r));
        }
    }
    return result;
}

uint32_t ComCtrlClientTask::onCommand(KRNL_COMMAND* command)
{
    if (command == nullptr)
        return 0x80000002;
    switch (command->commandWord & 0x7F) {
    case 1: return handleConnectionRequests(command->payload, 108);
    case 2: {
        bool any = false, sent = true;
        for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o)
            any = any || (units_[o] && getConnectProgress(o) == 5);
        if (any) {
            char content[257] = {};
            const ComCtrlTaskHooks& hooks = comctrl_taskHooks();
            if (hooks.preAnalysisContent)
                hooks.preAnalysisContent(content, 256);
            for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o)
                if (units_[o] && getConnectProgress(o) == 5
                    && failed(units_[o]->sendEvent(0, ownUnitCode_, "preana_ssaction", content)))
                    sent = false;
            if (sent)
                return 0;
        }
        if (!units_[0])
            return sendPreAnalysisReply(0, 3);
        bool past = false;
        for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o)
            past = past || engines_[o].synchronised() || engines_[o].state > 3;
        return past ? sendPreAnalysisReply(0, 2) : sendPreAnalysisReply(1, 0);
    }
    default: return 0;
    }
}

// ---- pause and resume ------------------------------------------------------------------------------

void ComCtrlClientTask::copyNetworkConfig(std::vector<uint8_t>* out)
{
    out->clear();
    uint32_t size = 0;
    if (consoleSetup_ == nullptr || failed(consoleSetup_->getExportDataSize(&size, "ConsoleSetup", "NetworkConfig"))
        || size == 0)
        return;
    out->resize(size);
    uint32_t written = 0;
    if (failed(consoleSetup_->exportData(out->data(), size, &written, nullptr, "ConsoleSetup", "NetworkConfig", nullptr,
                                         0)))
        written = 0;
    out->resize(written);
}

uint32_t ComCtrlClientTask::pause()
{
    if (pauseState_ == 2)
        return postEvent(COMCLI_DEVCTRL_TASK, COMCLI_EVT_PAUSED);
    if (pauseState_ == 0) {
        for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
            if (connections_[o].state != 2)
                continue;
            if (liveRecord(engines_[o]))
                engines_[o].tentative = 1;
            for (uint32_t i = 0; i < COMCLI_RACKS + COMCLI_CSIO_UNITS; ++i)
                if (liveRecord(*recordAt(o, i)))
                    recordAt(o, i)->tentative = 1;
        }
    }
    bool repost = false, open = false;
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        ComCtrlConnection& c = connections_[o];
        if (c.state == 0)
            continue;
        comctrl_putLog(4, 0, "comctrl disconnect due to pause.\n");
        const uint32_t r = units_[o] ? units_[o]->disconnect() : 0x80000007;
        if (r == 0x80000007 || r == 0x80000003) {
            c.state = 0;
            continue;
        }
        if (failed(r))
            repost = true;
        c.state = 3;
        open = true;
    }
    pauseState_ = 1;
    if (repost)
        postEvent(ownTask_, COMCLI_EVT_PAUSE);
    for (auto& net : network_) {
        net.state = 1;
        copyNetworkConfig(&net.first);
    }
    // With nothing to disconnect the pause is complete now; the device
    // control goes on with its load without waiting for the next tick.
    if (!open && !repost) {
        pauseState_ = 2;
        postEvent(COMCLI_DEVCTRL_TASK, COMCLI_EVT_PAUSED);
    }
    return 0;
}

uint32_t ComCtrlClientTask::resume()
{
    if (pauseState_ != 0) {
        pauseState_ = 0;
        for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
            if (engines_[o].tentative)
                engines_[o].direction = 1;
            for (uint32_t i = 0; i < COMCLI_RACKS + COMCLI_CSIO_UNITS; ++i)
                if (recordAt(o, i)->tentative)
                    recordAt(o, i)->direction = 1;
        }
        if (unitList_)
            updateTargetUnits(unitList_, true);
    }
    for (uint32_t o = 0; o < COMCLI_UNIT_ORDERS; ++o) {
        NetworkConfig& net = network_[o];
        if (connections_[o].state == 1) {
            net.state = net.state == 1 ? 2 : 3;
            copyNetworkConfig(&net.second);
        } else {
            net.first.clear();
            net.second.clear();
        }
    }
    return 0;
}

} // namespace ComControl

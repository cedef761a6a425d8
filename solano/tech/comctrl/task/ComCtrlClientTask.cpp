// The console's role of the communication task: which engines to connect
// to, the connection and synchronisation records of each engine and of the
// I/O units behind it, AutoSync, the full connection, connection requests,
// pause and resume, and the publication of the progress in sysinfo.
#include "ComCtrlTask.h"

#include <cstdio>
#include <cstring>

#include "comctrl_Factor.h"
#include "comctrl_Result.h"
#include "krnl_services.h"
#include "olib_OVariant.h"
#include "plfu_utilities.h"
#include "ComCtrlClientDetail.h"

namespace ComControl {

using detail::liveRecord;
using detail::readInt;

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

} // namespace ComControl

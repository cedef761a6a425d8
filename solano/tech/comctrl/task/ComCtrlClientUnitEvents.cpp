// The console's role of the communication task: the units' callbacks, the
// task's events and flags, the tick and the connection work of each engine.
#include "ComCtrlTask.h"

#include <cstdio>
#include <cstring>

#include "comctrl_Factor.h"
#include "comctrl_Result.h"
#include "krnl_services.h"
#include "olib_OVariant.h"
#include "plfu_utilities.h"

namespace ComControl {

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

} // namespace ComControl

// The console's role of the communication task: the I/O targets behind an
// engine and the steps of a synchronisation record, AutoSync included.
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

using detail::readInt;

namespace {

const char* directionWord(uint32_t direction)
{
    return direction == 1 ? "to" : direction == 2 ? "from" : "with";
}

} // namespace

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

} // namespace ComControl

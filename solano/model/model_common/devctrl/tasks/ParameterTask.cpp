#include "ParameterTask.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Broker.h"
#include "DevCtrlCommon.h"
#include "TaskBodies.h"
#include "oswrap.h"
#include "olib_OVariant.h"
#include "plfu_utilities.h"

namespace DeviceControl {

namespace {

uint32_t len(const char* s)
{
    return uint32_t(std::strlen(s));
}

uint32_t facadeRead(IFacade* f, const char* path, const uint32_t* idx, uint32_t levels, OVariant* v)
{
    return f ? f->getPrm(v, nullptr, nullptr, path, len(path), idx, levels, false) : 0x80000000;
}

uint32_t facadeWrite(IFacade* f, const char* path, const uint32_t* idx, uint32_t levels, const OVariant& v,
                     uint32_t option = 0)
{
    return f ? f->setPrm(v, nullptr, path, len(path), idx, levels, false, option, 0, nullptr) : 0x80000000;
}

const PLATFORM_FACADE_ENTRY kFacades[] = {
    {"Engine00/RemoteInfo", 20, 1},
    {"ConsoleVolatile", 16, 1},
    {"Console", 8, 1},
};

} // namespace

// --- unit status ------------------------------------------------------------------------------

void ParameterAbstractTask::onSysInfoChanged(SysInfo* info)
{
    IFacade* status = nullptr;
    if (getFacade("Status", &status) != 0 || status == nullptr)
        return;
    if (publishUnitStatus(status, info, !published_) == 0)
        published_ = true;
}

void ParameterAbstractTask::onFacadeAttached(const char* rootName, IFacade* facade)
{
    if (!published_ && rootName && std::strcmp(rootName, "Status") == 0
        && publishUnitStatus(facade, getSysInfo(), true) == 0)
        published_ = true;
}

uint32_t ParameterAbstractTask::makeSlotStatusPath(char* path, uint32_t size, uint32_t* indices, uint32_t* levels,
                                                   uint32_t maxLevels, uint32_t item)
{
    return bridge_ ? bridge_->makeSlotStatusPath(path, size, indices, levels, maxLevels, item) : 0;
}

uint32_t ParameterAbstractTask::makePortStatusPath(char* path, uint32_t size, uint32_t* indices, uint32_t* levels,
                                                   uint32_t maxLevels, uint32_t item)
{
    return bridge_ ? bridge_->makePortStatusPath(path, size, indices, levels, maxLevels, item) : 0;
}

uint32_t ParameterAbstractTask::publishUnitStatus(IFacade* facade, SysInfo* info, bool all)
{
    if (facade == nullptr || info == nullptr)
        return 0x80000001;
    if (all || info->isChanged("DIO", 0, "MasterLock", 0) || info->isChanged("DIO", 0, "CurrentFs", 0)) {
        uint32_t lock = 0, fs = 0;
        if (info->getInt("DIO", 0, "MasterLock", 0, &lock) != 0)
            lock = 0;
        if (info->getInt("DIO", 0, "CurrentFs", 0, &fs) != 0)
            fs = 0;
        if (lock != 0 && fs == 0) {
            info->getInt("DIO", 0, "LastSoundFs", 0, &fs);
            lock = 0;
        }
        const uint32_t zeros[2] = {};
        facadeWrite(facade, "WordClock/LockStatus", zeros, 2, OVariant(int(lock)));
        facadeWrite(facade, "WordClock/LockFs", zeros, 2, OVariant(int(fs)));
    }
    return publishStatusRecords(facade, info, all, kStatusRecords, kStatusRecordCount);
}

uint32_t ParameterAbstractTask::publishStatusRecords(IFacade* facade, SysInfo* info, bool all,
                                                     const StatusRecordRow* records, uint32_t count)
{
    if (facade == nullptr || info == nullptr || records == nullptr || count == 0)
        return 0x80000001;
    uint32_t answer = 0;
    for (uint32_t r = 0; r < count; ++r) {
        const StatusRecordRow& rec = records[r];
        uint32_t units = 0, items = 0;
        if (info->getCollectionCount(rec.collection, &units) != 0)
            units = 0;
        answer = info->getParameterCount(rec.collection, rec.item, &items);
        if (answer & 0x80000000u)
            items = 0;
        bool examined = false;
        for (uint32_t u = 0; u < units; ++u) {
            for (uint32_t i = 0; i < items; ++i) {
                if (!all && !info->isChanged(rec.collection, u, rec.item, i))
                    continue;
                uint32_t value = 0;
                if (info->getInt(rec.collection, u, rec.item, i, &value) != 0)
                    continue;
                examined = true;
                uint32_t idx[5] = {};
                uint32_t levels = rec.levels;
                std::string path = rec.path;
                if (rec.step == StatusPathStep::None) {
                    if (rec.itemAt >= 0 && rec.itemAt < 5)
                        idx[rec.itemAt] = i;
                } else {
                    char prefix[120] = {};
                    levels = 0;
                    const uint32_t made = rec.step == StatusPathStep::Slot
                                              ? makeSlotStatusPath(prefix, sizeof prefix, idx, &levels, 5, i)
                                              : makePortStatusPath(prefix, sizeof prefix, idx, &levels, 5, i);
                    // Without a unit bridge there is no path for the item: nothing is written.
                    if ((made & 0x80000000u) || prefix[0] == '\0')
                        continue;
                    if (std::strlen(prefix) + 1 + path.size() >= sizeof prefix)
                        continue;
                    path = std::string(prefix) + "/" + path;
                    levels += 1;
                }
                if (rec.unitAt >= 0 && rec.unitAt < 5)
                    idx[rec.unitAt] = u;
                facade->setPrm(OVariant(int(value)), nullptr, path.c_str(), uint32_t(path.size()), idx, levels, false,
                               0, 0, nullptr);
            }
        }
        if (examined)
            answer = 0;
    }
    return answer & 0x80000000u ? answer : 0;
}

// --- the console's parameter task -------------------------------------------------------------

uint32_t ParameterConsoleTask::getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count)
{
    *events = nullptr;
    *count = 0;
    return 0;
}

uint32_t ParameterConsoleTask::getEventPattern(uint32_t* pattern)
{
    *pattern = 0;
    return 0;
}

void ParameterConsoleTask::getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count)
{
    *list = kFacades;
    *count = 3;
}

void ParameterConsoleTask::onFacadeAttached(const char* rootName, IFacade* facade)
{
    ParameterAbstractTask::onFacadeAttached(rootName, facade);
    if (std::strcmp(rootName, "Engine00/RemoteInfo") == 0)
        remote_ = facade;
    else if (std::strcmp(rootName, "ConsoleVolatile") == 0)
        volatile_ = facade;
    else if (std::strcmp(rootName, "Console") == 0)
        console_ = facade;
}

void ParameterConsoleTask::onFacadeDetached(const char* rootName, IFacade*)
{
    if (std::strcmp(rootName, "Engine00/RemoteInfo") == 0)
        remote_ = nullptr;
    else if (std::strcmp(rootName, "ConsoleVolatile") == 0)
        volatile_ = nullptr;
    else if (std::strcmp(rootName, "Console") == 0)
        console_ = nullptr;
}

void ParameterConsoleTask::onSysInfoChanged(SysInfo* info)
{
    ParameterAbstractTask::onSysInfoChanged(info);
    connectionScan(false);
}

bool ParameterConsoleTask::isControlSurface(uint32_t* surface)
{
    uint32_t id = 0;
    if (getSysInfo()->getInt("UnitInfo", 0, "ID", 0, &id) != 0 || ((id >> 8) & 0xFF) != 3)
        return false;
    if (surface)
        *surface = (id & 0xFF) == 2 ? 1 : 0;
    return true;
}

uint32_t ParameterConsoleTask::connectionScan(bool all)
{
    SysInfo* info = getSysInfo();
    uint32_t entries = 0;
    info->getCollectionCount("Communication", &entries);
    for (uint32_t i = 0; i < entries; ++i) {
        if (!all && !info->isChanged("Communication", i, "ConnectProgress", 0))
            continue;
        uint32_t progress = 0, target = 0;
        if (info->getInt("Communication", i, "ConnectProgress", 0, &progress) != 0)
            continue;
        info->getInt("Communication", i, "TargetUnitID", 0, &target);
        uint32_t surface = 0;
        if (progress == 0 || progress == 1 || progress == 2 || progress == 4) {
            connected_ = 0;
            if (isControlSurface(&surface))
                copyLevels(surface, true);
        } else if (progress == 5) {
            connected_ = 1;
            if (isControlSurface(&surface))
                copyLevels(surface, false);
            sendDateTime(i, target);
            refreshPrefetchLists();
        }
    }
    return 0;
}

// With the nudge every level moves by one step, so the remote side sees a
// change even when the level itself did not change.
uint32_t ParameterConsoleTask::copyLevels(uint32_t surface, bool nudge)
{
    if (volatile_ == nullptr || remote_ == nullptr)
        return 0x80000000;
    const struct {
        const char* from;
        const char* to;
        uint32_t count;
    } kLevels[] = {{"Talkback/Level", "Console/Talkback/Level", 1}, {"Monitor/Level", "Console/Monitor/Level", 2}};
    uint32_t r = 0;
    for (const auto& level : kLevels) {
        for (uint32_t e = 0; e < level.count; ++e) {
            const uint32_t from[2] = {e, 0};
            OVariant v;
            if (facadeRead(volatile_, level.from, from, 2, &v) != 0)
                continue;
            uint32_t option = 0;
            if (nudge) {
                OVariant minimum, step;
                volatile_->getPrmMin(&minimum, nullptr, level.from, len(level.from));
                uint32_t ids[5] = {};
                uint32_t levels = 0;
                if (volatile_->getNodeIds(ids, &levels, 5, nullptr, level.from, len(level.from)) == 0)
                    volatile_->getPrmStepById(&step, nullptr, ids, levels);
                const int32_t d = int32_t(step.getInteger());
                const int32_t value = int32_t(v.getInteger());
                v = OVariant(value == int32_t(minimum.getInteger()) ? value + d : value - d);
                option = 32;
            }
            const uint32_t to[3] = {surface, e, 0};
            r = facadeWrite(remote_, level.to, to, 3, v, option);
        }
    }
    return r;
}

// The date and time go to the engine's event object, which console
// communication publishes and sends on to the unit. Without that object
// nothing is sent, and the answer says so.
uint32_t ParameterConsoleTask::sendDateTime(uint32_t entry, uint32_t unitId)
{
    if (entry > 1)
        return 0x80000001;
    SYSTEM_DATETIME now{};
    system_getLocalDateTime(&now);
    char text[256];
    std::snprintf(text, sizeof text, "DAT:%d/%d/%d TIM:%d'%d'%d", now.year % 100, now.month, now.day, now.hour,
                  now.minute, now.second);
    int32_t self = 0;
    oswrap_getTaskId(&self);
    return devctrl_postEngineEvent(entry, "dateset", text, unitId, uint32_t(self));
}

uint32_t ParameterConsoleTask::refreshPrefetchLists()
{
    if (remote_ == nullptr)
        return 0x80000000;
    static const char* const kLists[] = {"Prefetch/SceneList/Candidate/SceneNumber",
                                         "Prefetch/EventList/Candidate/SceneNumber",
                                         "Prefetch/UDKDirectRecall/Candidate/SceneNumber",
                                         "Prefetch/Stock/Candidate/SceneNumber"};
    for (const char* path : kLists) {
        uint32_t ids[5] = {};
        uint32_t levels = 0, count = 0;
        if (remote_->getNodeIds(ids, &levels, 5, nullptr, path, len(path)) != 0
            || remote_->getArraySizeById(&count, nullptr, ids, 3) != 0 || count == 0)
            continue;
        MMS::IMutex* mutex = remote_->getMutex();
        if (mutex && (mutex->lock() & 0x80000000u))
            continue;  // never rewritten beside another writer
        std::vector<OVariant> current(count);
        bool readable = true;
        for (uint32_t i = 0; i < count && readable; ++i) {
            const uint32_t idx[4] = {0, 0, i, 0};
            readable = facadeRead(remote_, path, idx, 4, &current[i]) == 0;
        }
        if (readable) {
            OVariant empty;
            empty.setString("", 0);
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t idx[4] = {0, 0, i, 0};
                facadeWrite(remote_, path, idx, 4, empty);
            }
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t idx[4] = {0, 0, i, 0};
                facadeWrite(remote_, path, idx, 4, current[i]);
            }
        }
        if (mutex)
            mutex->unlock();
    }
    return 0;
}

uint32_t ParameterConsoleTask::copySceneNumbers()
{
    if (console_ == nullptr || remote_ == nullptr)
        return 0;
    static const struct {
        const char* source;
        const char* target;
    } kPairs[] = {{"Scene/Prefetch/SceneNoString", "Prefetch/SceneList/Candidate/SceneNumber"},
                  {"Scene/Stock/SceneNoString", "Prefetch/Stock/Candidate/SceneNumber"}};
    uint32_t r = 0;
    for (const auto& pair : kPairs) {
        uint32_t sourceCount = 0, targetCount = 0;
        if (console_->getArraySize(&sourceCount, nullptr, pair.source, len(pair.source)) != 0)
            sourceCount = 0;
        uint32_t ids[5] = {};
        uint32_t levels = 0;
        if (remote_->getNodeIds(ids, &levels, 5, nullptr, pair.target, len(pair.target)) != 0
            || remote_->getArraySizeById(&targetCount, nullptr, ids, 3) != 0)
            targetCount = 0;
        if (sourceCount == 0 || sourceCount != targetCount || sourceCount < 2)
            continue;
        for (uint32_t i = 0; i < sourceCount; ++i) {
            const uint32_t from[1] = {i};
            uint8_t changed = 0;
            console_->isChanged(&changed, nullptr, pair.source, len(pair.source), from, 1, true);
            if (!changed)
                continue;
            OVariant v;
            if (facadeRead(console_, pair.source, from, 1, &v) != 0)
                continue;
            const uint32_t to[4] = {0, 0, i, 0};
            r = facadeWrite(remote_, pair.target, to, 4, v);
        }
    }
    return r & 0x80000000u ? r : 0;
}

void ParameterConsoleTask::onFacadeChanged(const char* rootName, IFacade* facade)
{
    if (std::strcmp(rootName, "ConsoleVolatile") == 0) {
        uint32_t surface = 0;
        if (sysif_isAnySyncComplete(getSysInfo()) && isControlSurface(&surface)) {
            for (const char* path : {"Talkback/Level", "Monitor/Level"}) {
                const uint32_t count = std::strcmp(path, "Talkback/Level") == 0 ? 1 : 2;
                for (uint32_t e = 0; e < count; ++e) {
                    const uint32_t idx[2] = {e, 0};
                    uint8_t changed = 0;
                    facade->isChanged(&changed, nullptr, path, len(path), idx, 2, true);
                    if (!changed)
                        continue;
                    OVariant v;
                    if (facadeRead(facade, path, idx, 2, &v) != 0)
                        continue;
                    const uint32_t to[3] = {surface, e, 0};
                    facadeWrite(remote_, std::string("Console/").append(path).c_str(), to, 3, v);
                }
            }
        }
    } else if (std::strcmp(rootName, "Console") == 0) {
        copySceneNumbers();
    }
}

int parameterTaskMain(const char* parent, const char* own, void* startArgument)
{
    if (parent == nullptr || own == nullptr || startArgument == nullptr)
        return int(0x80000000);
    ParameterConsoleTask task;
    task.run(parent, own);
    return 0;
}

} // namespace DeviceControl

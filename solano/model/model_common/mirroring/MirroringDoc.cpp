#include "MirroringDoc.h"

#include "krnl_services.h"
#include "plfu_utilities.h"

namespace Mirroring {

namespace {

constexpr uint32_t kFailoverMs = 15000;
constexpr uint32_t kLostMs = 3000;
constexpr uint32_t kStandbyOnlyMs = 5000;

bool isFailure(uint32_t code) { return (code & 0x80000000u) != 0; }
uint32_t systemNumber(uint32_t unitId) { return ((unitId - 257) >> 2) + 1; }

// Byte offsets of the revert entries.
uint32_t dspEntry(uint32_t engine) { return 2 * engine; }
uint32_t rackEntry(uint32_t engine, uint32_t slot, uint32_t rack)
{
    return (slot < 12 ? 4 : 52) + 24 * engine + 2 * rack;
}
uint32_t csioEntry(uint32_t engine, uint32_t unit) { return 100 + 4 * engine + 2 * unit; }
uint32_t rackNumber(uint32_t id) { return ((id & 0xFF) - 1) % 12; }

} // namespace

uint32_t MirroringDoc::initialize(IMirroringPort* port)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (!initialised_) {
        port_ = port;
        initialised_ = port != nullptr;
    }
    return initialised_ ? 0 : 0x80000000;
}

// Roles and switches need both engines' running modes: with one Property
// memory missing the document would take the other engine's answer for the
// whole pair.
bool MirroringDoc::isReady()
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    return initialised_ && port_ != nullptr && port_->hasProperty(0) && port_->hasProperty(1);
}

uint32_t MirroringDoc::modeOf(uint32_t engine)
{
    uint32_t mode = kModeNone;
    if (port_ == nullptr || isFailure(port_->runningMode(engine, &mode)))
        return kModeNone;
    return mode;
}

uint32_t MirroringDoc::setSimulationMode(int mode)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    simulation_ = mode;
    return 0;
}

uint32_t MirroringDoc::simulateSwitch(bool toB)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (simulation_ != 1 || port_ == nullptr)
        return 0x80000000;
    simulatedActive_ = toB ? 0x102 : 0x101;
    simulatedActiveIndex_ = toB ? 1 : 0;
    simulatedStandby_ = toB ? 0x101 : 0x102;
    simulatedStandbyIndex_ = toB ? 0 : 1;
    return port_->postEvent(kEventNotify);
}

uint32_t MirroringDoc::addObserver(IMirroringObserver* observer)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (!initialised_)
        return 0x80000000;
    for (IMirroringObserver* o : observers_)
        if (o == observer)
            return 0;
    for (IMirroringObserver*& slot : observers_)
        if (slot == nullptr) {
            slot = observer;
            return 0;
        }
    return 0x80000000;
}

uint32_t MirroringDoc::removeObserver(IMirroringObserver* observer)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (!initialised_)
        return 0x80000000;
    for (IMirroringObserver*& slot : observers_)
        if (slot == observer)
            slot = nullptr;
    return 0;
}

void MirroringDoc::notifyObservers(int kind)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    for (IMirroringObserver* o : observers_)
        if (o != nullptr)
            o->notify(kind);
}

uint32_t MirroringDoc::findUnitByRunningMode(uint32_t mode, uint32_t* unitId, uint32_t* index)
{
    if (port_ != nullptr)
        port_->communication(&info_);
    uint32_t found = 0;
    for (uint32_t e = 0; e < 2; ++e) {
        if (modeOf(e) != mode || info_.engines[e].progress == 0)
            continue;
        *unitId = info_.engines[e].unitId;
        *index = e;
        ++found;
    }
    return found == 1 ? 0 : found == 2 ? 0x80000002 : 0x80000003;
}

int32_t MirroringDoc::findEngineOfUnit(uint32_t unitId)
{
    if (port_ != nullptr)
        port_->communication(&info_);
    for (uint32_t e = 0; e < 2; ++e)
        if (info_.engines[e].progress > 1 && info_.engines[e].unitId == unitId)
            return int32_t(e);
    return -1;
}

uint32_t MirroringDoc::getActiveUnit(uint32_t* unitId, uint32_t* engineIndex)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (!initialised_)
        return 0x80000000;
    if (simulation_ == 1) {
        *unitId = simulatedActive_;
        *engineIndex = simulatedActiveIndex_;
        return 0;
    }
    const uint32_t r = findUnitByRunningMode(kModeActive, unitId, engineIndex);
    if ((r & 0xFFFF) == 3)
        return findUnitByRunningMode(kModeSingle, unitId, engineIndex);
    return r;
}

uint32_t MirroringDoc::getStandbyUnit(uint32_t* unitId, uint32_t* engineIndex)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (!initialised_)
        return 0x80000000;
    if (simulation_ == 1) {
        *unitId = simulatedStandby_;
        *engineIndex = simulatedStandbyIndex_;
        return 0;
    }
    return findUnitByRunningMode(kModeStandby, unitId, engineIndex);
}

bool MirroringDoc::isUnitMirrored(uint32_t unitId)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (!initialised_)
        return false;
    const int32_t e = findEngineOfUnit(unitId);
    const uint32_t mode = e < 0 ? kModeNone : modeOf(uint32_t(e));
    return mode == kModeActive || mode == kModeStandby;
}

uint32_t MirroringDoc::getRunningModeOfUnit(uint32_t* mode, uint32_t unitId)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (!initialised_)
        return 0x80000000;
    const int32_t e = findEngineOfUnit(unitId);
    if (e < 0)
        return 0x80000000;
    *mode = modeOf(uint32_t(e));
    return 0;
}

uint32_t MirroringDoc::getRunningMode(uint32_t* mode, uint32_t engineIndex)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (!initialised_)
        return 0x80000000;
    if (engineIndex > 1)
        return 0;
    *mode = modeOf(engineIndex);
    return 0;
}

bool MirroringDoc::isPairMismatch()
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (port_ != nullptr)
        port_->communication(&info_);
    bool first = true;
    uint32_t number = 0;
    bool mirrored = false;
    for (uint32_t e = 0; e < 2; ++e) {
        if (info_.engines[e].progress <= 1)
            continue;
        const uint32_t mode = modeOf(e);
        const bool m = mode == kModeActive || mode == kModeStandby;
        const uint32_t n = systemNumber(info_.engines[e].unitId);
        if (first) {
            first = false;
            number = n;
            mirrored = m;
        } else if (n != number || m != mirrored) {
            return true;
        }
    }
    return false;
}

bool MirroringDoc::isDualActive()
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    auto active = [this](uint32_t e) { return modeOf(e) == kModeSingle || modeOf(e) == kModeActive; };
    return active(0) && active(1);
}

bool MirroringDoc::isStandbyOnly()
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    bool standby = false, active = false;
    for (uint32_t e = 0; e < 2; ++e) {
        const uint32_t mode = modeOf(e);
        standby = standby || mode == kModeStandby;
        active = active || mode == kModeSingle || mode == kModeActive;
    }
    return standby && !active;
}

// Checked before anything else a request asks, so a busy or unwired document answers the same to every caller.
uint32_t MirroringDoc::requestRefusal() const
{
    if (pending_.kind != 0)
        return 0x80000005;
    if (port_ == nullptr)
        return 0x80000006;
    return 0;
}

uint32_t MirroringDoc::queue(const Request& request)
{
    if (const uint32_t refused = requestRefusal())
        return refused;
    pending_ = request;
    const uint32_t posted = port_->postEvent(kEventRequest);
    if (isFailure(posted))
        pending_ = Request{};
    return posted;
}

uint32_t MirroringDoc::requestSwitch(uint32_t side, bool force)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (const uint32_t refused = requestRefusal())
        return refused;
    if (!force && (isPairMismatch() || isDualActive() || isStandbyOnly()))
        return 0x80000007;
    uint32_t unit = 0, index = 0;
    if (isFailure(getStandbyUnit(&unit, &index)))
        return 0x80000006;
    const bool sideMatches = (side == 0 && system_isUnitA(unit)) || (side == 1 && system_isUnitB(unit));
    if (!sideMatches)
        return 0x80000001;
    return queue(Request{1, side, force});
}

uint32_t MirroringDoc::resolveDualActive(uint32_t unitId)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (const uint32_t refused = requestRefusal())
        return refused;
    uint32_t unit = 0, index = 0;
    if (getActiveUnit(&unit, &index) != 0x80000002)
        return 0x80000008;
    uint32_t mode = 0;
    if (isFailure(getRunningModeOfUnit(&mode, unitId)) || mode != kModeActive)
        return 0x80000001;
    return queue(Request{2, unitId, false});
}

uint32_t MirroringDoc::activateUnit(uint32_t unitId)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (const uint32_t refused = requestRefusal())
        return refused;
    uint32_t unit = 0, index = 0;
    const uint32_t active = getActiveUnit(&unit, &index);
    if (!isFailure(active) || (active & 0xFFFF) == 2)
        return 0x80000008;
    return queue(Request{3, unitId, false});
}

uint32_t MirroringDoc::activateStandby()
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    uint32_t unit = 0, index = 0;
    const uint32_t active = getActiveUnit(&unit, &index);
    if (!isFailure(active) || (active & 0xFFFF) == 2)
        return 0x80000008;
    const uint32_t standby = getStandbyUnit(&unit, &index);
    if (isFailure(standby) && (standby & 0xFFFF) != 2)
        return 0x80000008;
    return activateUnit(unit);
}

uint32_t MirroringDoc::processPendingRequest()
{
    Request request;
    {
        std::lock_guard<std::recursive_mutex> held(lock_);
        request = pending_;
        pending_ = Request{};
    }
    if (port_ == nullptr)
        return 0x80000000;
    switch (request.kind) {
    case 1: {
        uint32_t unit = 0, index = 0;
        if (isFailure(getStandbyUnit(&unit, &index)))
            return 0x80000000;
        const bool sideMatches =
            (request.argument == 0 && system_isUnitA(unit)) || (request.argument == 1 && system_isUnitB(unit));
        if (!sideMatches)
            return 0x80000000;
        return port_->sendMirroringEvent(index, unit, request.force ? 1 : 0);
    }
    case 2: {
        port_->communication(&info_);
        uint32_t result = 0;
        for (uint32_t e = 0; e < 2; ++e)
            if (info_.engines[e].progress > 1 && info_.engines[e].unitId != request.argument)
                result |= port_->sendMirroringEvent(e, info_.engines[e].unitId, 2);
        return result;
    }
    case 3: {
        port_->communication(&info_);
        for (uint32_t e = 0; e < 2; ++e)
            if (info_.engines[e].progress > 1 && info_.engines[e].unitId == request.argument)
                return port_->sendMirroringEvent(e, request.argument, 1);
        return 0;
    }
    default:
        return 0;
    }
}

void MirroringDoc::toIdle()
{
    state_ = 0;
    lastActive_ = 2;
    validSnapshot_ = false;
    pendingTarget_ = 2;
}

bool MirroringDoc::markFailedEngineUnits(uint32_t engine, bool checkOnly)
{
    const EngineLink& link = info_.engines[engine];
    bool connected = false;
    auto mark = [&](uint32_t offset) {
        if (!checkOnly)
            revert_[offset] = 3;
    };
    if (link.progress >= 4) {
        connected = true;
        mark(dspEntry(engine));
    }
    for (uint32_t slot = 0; slot < kRacks; ++slot) {
        if (link.rackProgress[slot] <= 3)
            continue;
        connected = true;
        const uint32_t rack = rackNumber(link.rackIds[slot]);
        mark(rackEntry(engine, slot, rack));
        if (slot < 12 && !checkOnly)
            dbgPrint("revertHKio ioIndex[%d]\n", int(rack + 1));
    }
    for (uint32_t slot = 0; slot < kCsio; ++slot) {
        if (link.csioProgress[slot] <= 3)
            continue;
        connected = true;
        const uint32_t id = link.csioIds[slot] & 0xFF;
        if (id == 1 || id == 2)
            mark(csioEntry(engine, id - 1));
    }
    return connected;
}

bool MirroringDoc::markResumedUnits(uint32_t engine, bool checkOnly)
{
    if (!validSnapshot_ || lastActive_ > 1)
        return false;
    const EngineLink& now = info_.engines[engine];
    const EngineLink& old = snapshot_.engines[lastActive_];
    if (!system_areUnitPair(now.unitId, old.unitId))
        return false;
    bool marked = false;
    auto mark = [&](uint32_t offset) {
        marked = true;
        if (!checkOnly)
            revert_[offset] = revert_[offset + 1] = 2;
    };
    if (old.progress > 4 && old.snapshotSync > 1)
        mark(dspEntry(engine));
    for (uint32_t slot = 0; slot < kRacks; ++slot) {
        if (now.rackProgress[slot] != 3)
            continue;
        const uint32_t from = slot < 12 ? 0 : 12;
        for (uint32_t s = from; s < from + 12; ++s)
            if (old.rackIds[s] == now.rackIds[slot] && old.rackProgress[s] == 5) {
                mark(rackEntry(engine, slot, rackNumber(now.rackIds[slot])));
                break;
            }
    }
    for (uint32_t slot = 0; slot < kCsio; ++slot) {
        if (now.csioProgress[slot] != 3)
            continue;
        const uint32_t id = now.csioIds[slot] & 0xFF;
        for (uint32_t s = 0; s < kCsio; ++s)
            if (old.csioIds[s] == now.csioIds[slot] && old.csioProgress[s] == 5 && (id == 1 || id == 2)) {
                mark(csioEntry(engine, id - 1));
                break;
            }
    }
    return marked;
}

uint32_t MirroringDoc::sendRevertTable()
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    bool any = false;
    for (uint32_t i = 0; i < kRevertTableSize; i += 2)
        any = any || revert_[i] != 0;
    if (!any)
        return 0;
    if (port_ != nullptr) {
        const uint32_t sent = port_->sendRevertTable(revert_.data(), kRevertTableSize);
        // A table that could not be sent goes again at the next second.
        if (isFailure(sent))
            return sent;
    }
    revert_.fill(0);
    return 0;
}

void MirroringDoc::mergeRevertTable(const uint8_t* table)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    for (uint32_t i = 0; i < kRevertTableSize; i += 2)
        if (table[i] == 1 || table[i] == 2) {
            revert_[i] = table[i];
            revert_[i + 1] = table[i + 1];
        }
}

uint32_t MirroringDoc::onRunningModeChanged(uint32_t engine)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (!initialised_ || engine > 1)
        return 0x80000000;
    port_->communication(&info_);
    const uint32_t mode = modeOf(engine);
    uint32_t timeout = kFailoverMs;
    if (mode == kModeActive) {
        if (state_ == 1 && engine != lastActive_) {
            pendingTarget_ = engine;
        } else if ((state_ == 2 || state_ == 3) && engine == lastActive_) {
            toIdle();
        } else if (state_ == 2) {
            pendingTarget_ = engine;
        } else if (state_ == 3) {
            if (markResumedUnits(engine, false))
                sendRevertTable();
            else
                toIdle();
        }
    } else {
        if (engine == pendingTarget_)
            pendingTarget_ = 2;
        if (state_ == 1 && engine == lastActive_) {
            state_ = 2;
            if (markFailedEngineUnits(engine, false))
                sendRevertTable();
            else
                state_ = 3;
            timeout = kLostMs;
        }
    }
    startTimeout(timeout);
    notifyObservers(0);
    return 0;
}

uint32_t MirroringDoc::onSystemInfoChanged()
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (!initialised_)
        return 0x80000000;
    const CommunicationInfo before = info_;
    port_->communication(&info_);
    for (uint32_t e = 0; e < 2; ++e)
        if (info_.engines[e].progress != before.engines[e].progress && timeoutMs_ < 0)
            startTimeout(kFailoverMs);
    const uint32_t modes[2] = {modeOf(0), modeOf(1)};
    if (state_ == 2) {
        if (!markFailedEngineUnits(lastActive_, true)) {
            state_ = 3;
            if (pendingTarget_ <= 1) {
                if (markResumedUnits(pendingTarget_, false))
                    sendRevertTable();
                else
                    toIdle();
            }
            pendingTarget_ = 2;
        }
    } else if (!(modes[0] != 0 && modes[0] == modes[1])) {
        for (uint32_t j = 0; j < 2; ++j)
            if (modes[j] == kModeActive && info_.engines[j].progress > 2) {
                validSnapshot_ = true;
                snapshot_ = info_;
                state_ = 1;
                lastActive_ = j;
                break;
            }
    }
    const bool standby = modes[0] == kModeStandby || modes[1] == kModeStandby;
    const bool active = modes[0] == kModeActive || modes[1] == kModeActive;
    if (standby && !active && timeoutMs_ < 0)
        startTimeout(kFailoverMs);
    return 0;
}

void MirroringDoc::onCycle(uint32_t elapsedMs)
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (timeoutMs_ > 0)
        timeoutMs_ = timeoutMs_ > int32_t(elapsedMs) ? timeoutMs_ - int32_t(elapsedMs) : 0;
    else if (timeoutMs_ == 0) {
        const bool standbyOnly = isStandbyOnly();
        if (isPairMismatch() || isDualActive() || standbyOnly) {
            notifyObservers(1);
            startTimeout(standbyOnly ? kStandbyOnlyMs : kFailoverMs);
        } else {
            timeoutMs_ = -1;
        }
    }
    accumulatorMs_ += elapsedMs;
    if (accumulatorMs_ >= 1000) {
        sendRevertTable();
        accumulatorMs_ = 0;
    }
}

uint32_t MirroringDoc::dumpInfo()
{
    std::lock_guard<std::recursive_mutex> held(lock_);
    if (!initialised_)
        return 0x80000000;
    dbgPrint("ConnectValidDspInfo\n");
    dbgPrint("mirroringInfo for switching\n");
    dbgPrint("state[%d]\n", state_);
    dbgPrint("lastActiveUnitOrder[%d]\n", int(lastActive_));
    dbgPrint("validSystemInfo[%d]\n", validSnapshot_ ? 1 : 0);
    for (uint32_t e = 0; e < 2; ++e) {
        const EngineLink& l = snapshot_.engines[e];
        dbgPrint("Engine Number[%d]\n", int(e));
        dbgPrint("\tDSP unitID[0x%x], progress[%d]\n", l.unitId, int(l.progress));
        for (uint32_t i = 0; i < kRacks; ++i)
            dbgPrint("\tIO[%d] unitID[0x%x], progress[%d]\n", int(i), l.rackIds[i], int(l.rackProgress[i]));
        for (uint32_t i = 0; i < kCsio; ++i)
            dbgPrint("\tCSIO[%d] unitID[0x%x], progress[%d]\n", int(i), l.csioIds[i], int(l.csioProgress[i]));
    }
    return 0;
}

} // namespace Mirroring

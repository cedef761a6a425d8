// The console's role of the communication task: the engine's answers, the
// connection requests and commands of other tasks, pause and resume.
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
#include "ComCtrlClientDetail.h"

namespace ComControl {

using detail::liveRecord;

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

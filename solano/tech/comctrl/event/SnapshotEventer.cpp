#include "SnapshotEventer.h"

#include "ConsoleEvents.h"
#include "comctrl_Result.h"
#include "oswrap.h"
#include "sysinfo.h"

namespace ComControl {

namespace {

constexpr uint32_t kEngines = 2;

bool anySynchronised(SysInfo* info)
{
    return sysif_isAnySyncComplete(info) == 1;
}

} // namespace

bool NbsSnapshotEventer::isReady()
{
    SysInfo info;
    krnl_openSysInfo(&info);
    return anySynchronised(&info);
}

uint32_t NbsSnapshotEventer::notifyRecall(const char* list, const uint8_t* hash, uint32_t hashLength,
                                          const char* transition, bool eventFlag, uint16_t sender, uint32_t suppress)
{
    SysInfo info;
    krnl_openSysInfo(&info);
    if (!anySynchronised(&info))
        return 0x80000001;
    uint32_t unitId = 0;
    sysif_getUnitId(&unitId, &info);
    char text[256] = {};
    uint32_t length = 0;
    if (event_putSsRecallParams(text, sizeof text, &length, 0, list, nullptr, nullptr, hash, hash ? hashLength : 0,
                                transition, eventFlag ? 1 : 0, unitId)
        != 0)
        return 0x80000000;
    return sendEvent("ssrecall", text, sender, suppress);
}

uint32_t NbsSnapshotEventer::notifyRecallUndo(uint16_t sender, uint32_t suppress)
{
    SysInfo info;
    krnl_openSysInfo(&info);
    if (!anySynchronised(&info))
        return 0x80000000;
    uint32_t unitId = 0;
    sysif_getUnitId(&unitId, &info);
    char text[256] = {};
    uint32_t length = 0;
    if (event_putSourceParam(text, sizeof text, &length, unitId) != 0)
        return 0x80000000;
    return sendEvent("ssrecallUndo", text, sender, suppress);
}

uint32_t NbsSnapshotEventerForConsole::sendEvent(const char* name, const char* text, uint16_t sender,
                                                 uint32_t suppress)
{
    if ((suppress & 0xFFFF) != 0)
        return 0;
    uint32_t result = 0;
    for (uint32_t engine = 0; engine < kEngines; ++engine) {
        if ((sysif_isSyncCompleteNow(engine) & 0xFF) != 1)
            continue;
        uint16_t from = sender;
        if (from == 0) {
            int32_t task = 0;
            const uint32_t r = oswrap_getTaskId(&task);
            if (r != 0) {
                result = r;
                continue;
            }
            from = uint16_t(task);
        }
        const uint32_t r = event_sendToEngine(name, text, engine, 0, from);
        if (failed(r))
            result = r;
    }
    return result;
}

uint32_t NbsSnapshotEventerDecorator::setEventer(NbsSnapshotEventer* eventer)
{
    if (inner_)
        return 0x80000000;
    inner_ = eventer;
    return 0;
}

uint32_t NbsSnapshotEventerDecorator::notifyRecall(const char* list, const uint8_t* hash, uint32_t hashLength,
                                                   const char* transition, bool eventFlag, uint16_t sender,
                                                   uint32_t suppress)
{
    return inner_ ? inner_->notifyRecall(list, hash, hashLength, transition, eventFlag, sender, suppress) : 0x80000000;
}

uint32_t NbsSnapshotEventerDecorator::notifyRecallUndo(uint16_t sender, uint32_t suppress)
{
    return inner_ ? inner_->notifyRecallUndo(sender, suppress) : 0x80000000;
}

bool NbsSnapshotEventerDecorator::isReady()
{
    return inner_ && inner_->isReady();
}

} // namespace ComControl

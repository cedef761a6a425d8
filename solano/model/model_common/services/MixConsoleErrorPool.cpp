#include "MixConsoleErrorPool.h"

#include <atomic>
#include <cstring>
#include <new>

#include "oswrap.h"

namespace {

constexpr uint32_t kRecordSize = sizeof(MIXERROR_ERROR_RECORD);
constexpr uint32_t kHistoryMax = 32;

const struct {
    const char* name;
    uint32_t number;
} kErrors[] = {
    {"recallFailed", 12},           {"ssupdateFailed", 17},        {"dntDevDetect", 325},
    {"dntExecVsockDetect", 326},    {"dntExecHADetect", 327},      {"dntExecCommonDetect", 328},
    {"dntExecRouteDetect", 329},    {"dntExecBrowseDetect", 330},  {"dntCardRstDetect", 331},
    {"dntSafeRstDetect", 332},      {"dntDACErrDetect", 333},      {"dntAPIErrDetect", 334},
    {"dntErrDevEmgConnected", 335}, {"dntErrDevCapabilityErr", 336}, {"dntErrDevUserErr", 337},
    {"dntErrNetTotolChErr", 338},   {"dntErrDevTotalChErr", 339},  {"dntErrNetTotalFlowErr", 340},
    {"dntErrDevTotalFlowErr", 341}, {"dntErrNetDuplicateID", 342}, {"dntErrNetConflictLabel", 343},
    {"dntErrNetUndefineCode", 344}, {"dntAudioResOverflow", 345},  {"dntSwitchToSecondary", 346},
    {"dntNotGigaActPrimary", 347},  {"dntNotGigaActSec", 348},     {"dntNotGigaInactSec", 349},
    {"dntDACErrModFailed", 350},    {"dntHangupModRestarted", 351},
};

std::atomic<uint32_t> g_status{0};

} // namespace

void mixerror_convertError(const MIXERROR_POST_RECORD* posted, MIXERROR_ERROR_RECORD* stored)
{
    std::memset(stored, 0, sizeof *stored);
    if (posted->byNumber) {
        stored->number = posted->numberOrCode;
    } else {
        char name[25] = "";
        std::memcpy(name, posted->name, 24);
        bool found = false;
        for (const auto& e : kErrors) {
            if (std::strcmp(e.name, name) == 0) {
                stored->number = e.number;
                found = true;
                break;
            }
        }
        if (!found) {
            stored->number = 369;
            return;
        }
        stored->code = posted->numberOrCode;
    }
    stored->parameterCount = posted->parameterCount > 5 ? 5 : posted->parameterCount;
    std::memcpy(stored->parameters, posted->parameters, size_t(stored->parameterCount) * 64);
}

namespace MIXERROR {

MixConsoleErrorPool& MixConsoleErrorPool::getInstance()
{
    static MixConsoleErrorPool pool;
    return pool;
}

MixConsoleErrorPool::~MixConsoleErrorPool()
{
    release();
}

OLIB_RING* MixConsoleErrorPool::ring(uint32_t kind)
{
    return kind >= 1 && kind <= 3 ? &rings_[3 - kind] : nullptr;
}

uint32_t MixConsoleErrorPool::initialize(uint16_t semaphoreId, bool overwrite)
{
    if (initialised_)
        return 0x80000002;
    for (int i = 0; i < 3; ++i) {
        buffers_[i] = new (std::nothrow) uint8_t[3 * kRecordSize];
        if (buffers_[i] == nullptr) {
            release();
            return 0x80000003;
        }
        if (olib_ringInit(1, 3 * kRecordSize, buffers_[i], &rings_[i]) != 0) {
            release();
            return 0x80000005;
        }
    }
    semaphore_ = semaphoreId;
    overwrite_ = overwrite;
    initialised_ = true;
    return 0;
}

void MixConsoleErrorPool::release()
{
    history_.clear();
    for (int i = 0; i < 3; ++i) {
        delete[] buffers_[i];
        buffers_[i] = nullptr;
        rings_[i] = OLIB_RING{};
    }
    initialised_ = false;
}

uint32_t MixConsoleErrorPool::setCallback(Callback callback)
{
    if (callback_ != nullptr)
        return 0x80000002;
    callback_ = callback;
    return 0;
}

uint32_t MixConsoleErrorPool::postError(const MIXERROR_POST_RECORD* record)
{
    // Before initialisation there is no semaphore to take yet.
    if (!initialised_)
        return 0x80000002;
    if (oswrap_waitSemaphore(semaphore_) != 0)
        return 0x80000005;
    const uint32_t r = addError(record);
    oswrap_signalSemaphore(semaphore_);
    return r;
}

uint32_t MixConsoleErrorPool::addError(const MIXERROR_POST_RECORD* record)
{
    if (!initialised_)
        return 0x80000002;
    if (record == nullptr)
        return 0x80000004;
    MIXERROR_ERROR_RECORD stored;
    mixerror_convertError(record, &stored);
    uint32_t result;
    if (record->kind == 4) {
        if (history_.size() < kHistoryMax - 1) {
            history_.push_back(stored);
        } else if (history_.size() == kHistoryMax - 1) {
            MIXERROR_ERROR_RECORD overflow{};
            overflow.code = 0xFFFFFFFF;
            overflow.number = 246;
            history_.push_back(overflow);
        }
        result = 0;
    } else if (OLIB_RING* r = ring(record->kind)) {
        if (olib_ringGetSpace(r) < kRecordSize && overwrite_) {
            MIXERROR_ERROR_RECORD dropped;
            uint32_t read = 0;
            olib_ringRead(kRecordSize, &dropped, &read, r);
        }
        if (olib_ringGetSpace(r) < kRecordSize)
            return 0x80000003;
        uint32_t written = 0;
        result = olib_ringWrite(kRecordSize, &stored, &written, r);
    } else {
        return 0x80000004;
    }
    if (!(result & 0x80000000u) && callback_)
        callback_(record->kind);
    return result;
}

uint32_t MixConsoleErrorPool::takeError(uint32_t kind, MIXERROR_ERROR_RECORD* buffer)
{
    if (!initialised_)
        return 0x80000002;
    if (kind == 4 && !history_.empty()) {
        *buffer = history_.front();
        history_.pop_front();
        return 0;
    }
    OLIB_RING* r = ring(kind);
    if (r == nullptr || olib_ringGetCount(r) < kRecordSize)
        return 6;
    uint32_t read = 0;
    return olib_ringRead(kRecordSize, buffer, &read, r) & 0x80000000u;
}

uint32_t MixConsoleErrorPool::takeErrorLocked(uint32_t kind, MIXERROR_ERROR_RECORD* buffer)
{
    if (!initialised_)
        return 0x80000002;
    if (oswrap_waitSemaphore(semaphore_) != 0)
        return 0x80000005;
    const uint32_t r = takeError(kind, buffer);
    oswrap_signalSemaphore(semaphore_);
    return r;
}

} // namespace MIXERROR

uint32_t mixerror_setCallback(MIXERROR::MixConsoleErrorPool::Callback callback)
{
    return MIXERROR::MixConsoleErrorPool::getInstance().setCallback(callback);
}

uint32_t mixerror_takeError(uint32_t kind, MIXERROR_ERROR_RECORD* buffer)
{
    if (buffer == nullptr)
        return 0x80000000;
    const uint32_t r = MIXERROR::MixConsoleErrorPool::getInstance().takeErrorLocked(kind, buffer);
    if (r == 6)
        return 1;
    return r == 0 ? 0 : 0x80000000;
}

uint32_t mixerror_setStatus(uint32_t code)
{
    if (code > 9)
        return 0x80000000;
    g_status.store(code);
    return 0;
}

uint32_t mixerror_getStatus()
{
    return g_status.load();
}

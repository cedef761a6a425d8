// The console's error pool: tasks post errors the user interface must show;
// three small queues by kind and a history, drained by the interface side.
#pragma once

#include <cstdint>
#include <deque>

#include "olib_ring.h"

#pragma pack(push, 1)
struct MIXERROR_POST_RECORD {
    uint16_t byNumber;
    uint32_t numberOrCode;
    char name[24];
    uint32_t kind;
    uint32_t parameterCount;
    char parameters[5][64];
};
#pragma pack(pop)

struct MIXERROR_ERROR_RECORD {
    uint32_t code;
    uint32_t number;
    uint32_t parameterCount;
    char parameters[5][64];
};

namespace MIXERROR {

class IErrorPool {
public:
    virtual uint32_t postError(const MIXERROR_POST_RECORD* record) = 0;
    virtual ~IErrorPool() = default;
};

class MixConsoleErrorPool : public IErrorPool {
public:
    using Callback = void (*)(uint32_t kind);
    static MixConsoleErrorPool& getInstance();
    MixConsoleErrorPool() = default;
    ~MixConsoleErrorPool() override;

    uint32_t initialize(uint16_t semaphoreId, bool overwrite);
    uint32_t postError(const MIXERROR_POST_RECORD* record) override;
    uint32_t addError(const MIXERROR_POST_RECORD* record);
    uint32_t takeError(uint32_t kind, MIXERROR_ERROR_RECORD* buffer);
    uint32_t takeErrorLocked(uint32_t kind, MIXERROR_ERROR_RECORD* buffer);
    uint32_t setCallback(Callback callback);
    void release();

private:
    OLIB_RING* ring(uint32_t kind);
    uint16_t semaphore_ = 0;
    Callback callback_ = nullptr;
    bool overwrite_ = false;
    std::deque<MIXERROR_ERROR_RECORD> history_;
    OLIB_RING rings_[3] = {};  // kinds 3, 2, 1
    uint8_t* buffers_[3] = {};
    bool initialised_ = false;
};

} // namespace MIXERROR

void mixerror_convertError(const MIXERROR_POST_RECORD* posted, MIXERROR_ERROR_RECORD* stored);
uint32_t mixerror_setCallback(MIXERROR::MixConsoleErrorPool::Callback callback);
uint32_t mixerror_takeError(uint32_t kind, MIXERROR_ERROR_RECORD* buffer);
uint32_t mixerror_setStatus(uint32_t code);
uint32_t mixerror_getStatus();

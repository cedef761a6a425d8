// The component that carries console events over one unit connection: it
// sends one event at a time as an event command, hands every received event
// command to its executor and answers it with an event reply.
//
// An event that cannot be written at once (the send ring is full) stays
// pending, with its own copies of name and text, and goes out at the next
// write opportunity; a second event while one is pending is refused.
#pragma once

#include <cstdint>
#include <string>

#include "UnitComponent.h"
#include "comctrl_CnpMessages.h"

namespace ComControl {

class EventMessenger : public UnitComponent {
public:
    EventMessenger() = default;
    ~EventMessenger() override;

    uint32_t open(bool serverSide, IUnitComponentObserver* unit, int32_t unitId);
    uint32_t setup(const char* name, IEventExecutor* handler, uint32_t factor);
    uint32_t sendEvent(uint32_t senderFactor, const char* name, const char* text);
    IEventExecutor* handler() const { return handler_; }
    const char* name() const { return name_; }
    bool hasPending() const { return pending_; }

    uint32_t periodicHandle(uint32_t elapsedMs) override;
    uint32_t reset() override;
    uint32_t onWritable(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more) override;
    uint32_t onPacket(EspWriteBuffer* buffer, uint32_t* length, const uint8_t* data, uint32_t dataLength,
                      uint32_t* flags) override;
    uint32_t check(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more) override;

private:
    void clearPending();
    uint32_t onEventCommand(const uint8_t* data, uint32_t size);

    IUnitComponentObserver* unit_ = nullptr;
    IEventExecutor* handler_ = nullptr;
    char name_[24] = {};
    int32_t unitId_ = -1;
    bool pending_ = false;
    uint32_t pendingFactor_ = 0;
    std::string pendingName_;
    std::string pendingText_;
};

} // namespace ComControl

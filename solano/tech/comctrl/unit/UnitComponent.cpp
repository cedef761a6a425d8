#include "UnitComponent.h"

#include <cstring>

#include "comctrl_ConsoleNetworkProtocol.h"
#include "comctrl_Factor.h"

namespace ComControl {

namespace {

// Handler results for the port: the codec's no room (low 16 bits 3) asks the
// port to try later, any other failure is fatal for the connection.
uint32_t mapForPort(uint32_t r)
{
    if ((r & 0x80000000u) == 0)
        return 0;
    return (r & 0xFFFF) == 3 ? 0x80000001 : 0x80000003;
}

} // namespace

uint32_t UnitComponent::onPortEvent(EspWriteBuffer* buffer, uint32_t* length, const uint8_t* data,
                                    uint32_t dataLength, uint32_t* flags)
{
    if (flags == nullptr)
        return 0x80000003;
    if (data != nullptr)
        return mapForPort(onPacket(buffer, length, data, dataLength, flags));
    uint8_t more = 0;
    const uint32_t r = onWritable(buffer, length, &more);
    if (more)
        *flags |= 1;
    return mapForPort(r);
}

uint32_t UnitComponent::onPortNotify(uint32_t event, EspWriteBuffer* buffer, uint32_t* length, uint8_t* more)
{
    return onNotify(event, buffer, length, more);
}

uint32_t UnitComponent::onPortCheck(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more)
{
    if (more == nullptr)
        return 0x80000003;
    uint8_t m = 0;
    const uint32_t r = check(buffer, length, &m);
    *more = m;
    return mapForPort(r);
}

uint32_t UnitComponent::setFactor(uint32_t factor)
{
    factor_ = factor;
    return 0;
}

uint32_t UnitComponent::periodicHandle(uint32_t)
{
    return 0;
}

uint32_t UnitComponent::reset()
{
    return 0;
}

uint32_t UnitComponent::onWritable(EspWriteBuffer*, uint32_t*, uint8_t*)
{
    return 0;
}

bool UnitComponent::readCommand(uint32_t* length, uint32_t* flags, const uint8_t* data, uint32_t dataLength,
                                uint32_t* command)
{
    if (flags)
        *flags = 0;
    if (length)
        *length = 0;
    *command = 0;
    return cnpGetCommand(data, dataLength, CNP_VERSION, command, nullptr) == 0;
}

uint32_t UnitComponent::onPacket(EspWriteBuffer*, uint32_t*, const uint8_t*, uint32_t, uint32_t*)
{
    return 0;
}

uint32_t UnitComponent::onNotify(uint32_t, EspWriteBuffer*, uint32_t* length, uint8_t* more)
{
    if (length)
        *length = 0;
    if (more)
        *more = 0;
    return 0;
}

uint32_t UnitComponent::check(EspWriteBuffer*, uint32_t*, uint8_t*)
{
    return 0;
}

uint32_t UnitComponent::setTag(const char* tag)
{
    if (tag == nullptr)
        return 0x80000001;
    std::memset(tag_, 0, sizeof tag_);
    std::strncpy(tag_, tag, 4);
    return 0;
}

uint32_t UnitComponent::attachPort(IPort* port)
{
    port_ = nullptr;
    reset();
    port_ = port;
    if (port_)
        port_->setBufferSize(receiveSize_);
    return 0;
}

uint32_t UnitComponent::setFrameSize(uint32_t size)
{
    receiveSize_ = size;
    if (port_ && (port_->setBufferSize(size) & 0x80000000u))
        return 0x80000002;
    return 0;
}

uint32_t UnitComponent::requestWrite()
{
    if (port_ == nullptr)
        return 0x80000000;
    port_->writeRequest(tag_);
    return 0;
}

uint32_t UnitComponent::prepareWriteBuffer(EspWriteBuffer* buffer)
{
    return port_ ? port_->prepareWriteBuffer(buffer) : 0;
}

uint32_t UnitComponent::sendFrame(EspWriteBuffer* buffer, uint32_t length)
{
    return port_ ? port_->sendFrame(buffer, length, tag_) : 0;
}

uint32_t UnitComponent::receivedOrigin(uint32_t claimed) const
{
    if (peerFactor_ == 0)
        return claimed;
    // A peer cannot lift its values into the group that bypasses the stores'
    // checks, nor pass them off as this side's own (which would store them
    // as unattributed and have its events taken for this side's echoes).
    if (isSorrel(claimed) && !isSorrel(factor_))
        return peerFactor_;
    if ((claimed & 0xFF) == (factor_ & 0xFF))
        return peerFactor_;
    // Any other origin is kept: an engine relays the origins of the changes
    // it passes on.
    return claimed;
}

} // namespace ComControl

// The common base of the protocol components that share one unit connection
// (event messenger, parameter synchronizer, file transferer, directory
// synchronizer): it adapts the port's calls to the component's handlers and
// holds what the unit and the port use (port, tag, receive size, factor).
#pragma once

#include <cstdint>

#include "Esp.h"

namespace ComControl {

class UnitComponent;

// What a component tells its unit.
class IUnitComponentObserver {
public:
    virtual uint32_t onComponentStateChanged(UnitComponent* component) = 0;
    // A directory synchronizer's file finished or failed: kind (Part of the
    // transferer's progress kinds), the path, its identifier when known.
    virtual uint32_t onDirectoryFileChanged(UnitComponent* component, uint32_t kind, const char* path,
                                            const uint8_t* hash, uint32_t hashLength) = 0;
    virtual ~IUnitComponentObserver() = default;
};

class UnitComponent : public IPortObserver {
public:
    UnitComponent() = default;
    ~UnitComponent() override = default;

    // IPortObserver
    uint32_t onPortEvent(EspWriteBuffer* buffer, uint32_t* length, const uint8_t* data, uint32_t dataLength,
                         uint32_t* flags) override;
    uint32_t onPortNotify(uint32_t event, EspWriteBuffer* buffer, uint32_t* length, uint8_t* more) override;
    uint32_t onPortCheck(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more) override;

    virtual uint32_t setFactor(uint32_t factor);
    virtual uint32_t periodicHandle(uint32_t elapsedMs);
    virtual uint32_t reset();
    virtual uint32_t onWritable(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more);
    virtual uint32_t onPacket(EspWriteBuffer* buffer, uint32_t* length, const uint8_t* data, uint32_t dataLength,
                              uint32_t* flags);
    virtual uint32_t onNotify(uint32_t event, EspWriteBuffer* buffer, uint32_t* length, uint8_t* more);
    virtual uint32_t check(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more);

    uint32_t setTag(const char* tag);
    const char* tag() const { return tag_; }
    uint32_t attachPort(IPort* port);
    uint32_t setFrameSize(uint32_t size);
    uint32_t frameSize() const { return receiveSize_; }
    uint32_t requestWrite();
    uint32_t prepareWriteBuffer(EspWriteBuffer* buffer);
    uint32_t sendFrame(EspWriteBuffer* buffer, uint32_t length);
    bool isAttached() const { return port_ != nullptr; }
    uint32_t factor() const { return factor_; }
    bool serverSide() const { return serverSide_ != 0; }

    // The origin code of the peer at the other end of the connection; the
    // unit's owner sets it when it knows the peer. Received values and events
    // carry the factor the peer wrote into them. With a peer known, a claim
    // of this side's own factor, or of the group that bypasses the stores'
    // checks, is read as the peer's own; any other origin stands (0: no peer
    // known, every claim stands).
    void setPeerFactor(uint32_t factor) { peerFactor_ = factor; }
    uint32_t peerFactor() const { return peerFactor_; }
    uint32_t receivedOrigin(uint32_t claimed) const;

protected:
    void setServerSide(bool serverSide) { serverSide_ = serverSide ? 1 : 0; }
    // The start of a packet handler: nothing to send and no flags until the
    // handler says otherwise; false when the packet is no message of ours.
    static bool readCommand(uint32_t* length, uint32_t* flags, const uint8_t* data, uint32_t dataLength,
                            uint32_t* command);
    IPort* port() const { return port_; }

private:
    IPort* port_ = nullptr;
    char tag_[5] = {};
    uint32_t receiveSize_ = 0;
    uint32_t factor_ = 0;
    uint8_t serverSide_ = 0;
    uint32_t peerFactor_ = 0;
};

} // namespace ComControl

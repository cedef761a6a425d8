// The socket interfaces a console task works with: a socket object it owns
// (IVCom), the callback through which the socket reports on the owner's own
// task (IVComCallback) and the hook that wakes the owner when the socket
// service has recorded an event (IVComWakeupFunction).
#pragma once

#include <cstdint>

#include "vsock.h"

namespace VCOM {

class IVCom;

// Results of the socket objects.
constexpr uint32_t VCOM_OK = 0;
constexpr uint32_t VCOM_PENDING = 1;
constexpr uint32_t VCOM_MORE = 2;
constexpr uint32_t VCOM_CONNECTED_ALREADY = 6;
constexpr uint32_t VCOM_E_NOTALL = 0x80000003;
constexpr uint32_t VCOM_E_OVERRUN = 0x80000004;
constexpr uint32_t VCOM_E_TIMEOUT = 0x80000005;
constexpr uint32_t VCOM_E_ARGUMENT = 0x80000080;
constexpr uint32_t VCOM_E_NOTOPEN = 0x80000081;
constexpr uint32_t VCOM_E_STATE = 0x80000082;
constexpr uint32_t VCOM_E_RESOURCE = 0x80000083;
constexpr uint32_t VCOM_E_OTHER = 0x80000084;
constexpr uint32_t VCOM_E_UNSUPPORTED = 0x80000085;

class IVComCallback {
public:
    virtual uint32_t onConnected(int32_t id, int32_t sub) = 0;
    virtual uint32_t onConnectionFailed(int32_t id, int32_t sub, uint32_t code) = 0;
    virtual uint32_t onDisconnected(int32_t id, int32_t sub) = 0;
    virtual uint32_t onAccepted(int32_t id, int32_t sub, int32_t socketId) = 0;
    virtual uint32_t onReceived(int32_t id, int32_t sub) = 0;
    virtual uint32_t onSent(int32_t id, int32_t sub) = 0;
    virtual uint32_t onCommunicationFailed(int32_t id, int32_t sub, uint32_t code) = 0;
    virtual ~IVComCallback() = default;
};

class IVComWakeupFunction {
public:
    // Runs on the socket service's task: it must only wake the owner.
    virtual uint32_t wakeup(uint16_t taskId, IVCom* socket) = 0;
    virtual ~IVComWakeupFunction() = default;
};

class IVCom {
public:
    virtual uint32_t attach(int32_t ownerId, IVComWakeupFunction* wakeup) = 0;
    virtual uint32_t detach() = 0;
    virtual int32_t getId() = 0;
    virtual bool isOpen() = 0;
    virtual bool isReady() = 0;
    virtual IVCom* getSocket() = 0;
    virtual uint32_t getWritableSize() = 0;
    virtual bool isConnected() = 0;
    virtual uint32_t receive(void* buffer, uint32_t size, uint32_t* count) = 0;
    virtual uint32_t send(const void* data, uint32_t length, uint32_t* count) = 0;
    virtual uint32_t close() = 0;
    virtual uint32_t processEvents(IVComCallback* callback) = 0;
    virtual ~IVCom() = default;
};

// An address of the socket service in an object of its own.
class VComSocketAddress {
public:
    VComSocketAddress() { clear(); }
    explicit VComSocketAddress(const VSOCK_ADDR& address) : address_(address) {}
    virtual ~VComSocketAddress() = default;
    VComSocketAddress(const VComSocketAddress&) = default;
    VComSocketAddress& operator=(const VComSocketAddress&) = default;
    VComSocketAddress& operator=(const VSOCK_ADDR& address)
    {
        address_ = address;
        return *this;
    }

    void clear();
    const VSOCK_ADDR& get() const { return address_; }
    void copyTo(VSOCK_ADDR* out) const
    {
        if (out)
            *out = address_;
    }
    // family 4 or 6 and a text; 0 or 0x80000000.
    uint32_t setAddress(int32_t family, const char* text);
    // An IPv4 address from its 32-bit form in network byte order.
    void setIPv4(uint32_t networkOrder);
    uint32_t toText(int32_t* family, char* buffer, uint32_t size) const;
    bool isEmpty() const { return address_.family == 0; }
    bool operator==(const VComSocketAddress& other) const;
    bool operator!=(const VComSocketAddress& other) const { return !(*this == other); }

private:
    VSOCK_ADDR address_{};
};

} // namespace VCOM

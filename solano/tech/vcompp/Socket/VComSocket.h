// Socket objects a console task owns, over the socket service: a TCP client
// with byte streams for sending and receiving, and a UDP socket for single
// datagrams. The service's completions only set event flags here and wake
// the owner; the owner's processEvents turns them into IVComCallback calls on
// its own task.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "VComInterfaces.h"

namespace OLIB {

// A byte ring over an owned buffer.
template <class T>
class ODataStream {
public:
    ODataStream() = default;
    virtual ~ODataStream() = default;
    // capacity 0: no buffer (0x80000002).
    uint32_t init(uint32_t heap, uint32_t capacity);
    uint32_t write(const T* source, uint32_t length, uint32_t* written);
    uint32_t read(T* destination, uint32_t n, uint32_t* count);
    uint32_t capacity() const { return capacity_; }
    uint32_t count() const { return count_; }
    uint32_t freeSize() const { return capacity_ - count_; }
    void clear() { count_ = writeAt_ = readAt_ = 0; }

private:
    std::unique_ptr<T[]> buffer_;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    uint32_t writeAt_ = 0;
    uint32_t readAt_ = 0;
};

} // namespace OLIB

namespace VCOM {

constexpr uint32_t VCOM_EVENT_CONNECTED = 0x01;
constexpr uint32_t VCOM_EVENT_CONNECT_FAILED = 0x02;
constexpr uint32_t VCOM_EVENT_DISCONNECTED = 0x04;
constexpr uint32_t VCOM_EVENT_RECEIVED = 0x10;
constexpr uint32_t VCOM_EVENT_SENT = 0x20;
constexpr uint32_t VCOM_EVENT_MORE = 0x40;

constexpr uint32_t VCOM_TCP_BUFFER = 1460;
constexpr uint32_t VCOM_STREAM_SIZE = 1500;
constexpr uint32_t VCOM_UDP_BUFFER = 1472;

// Service results in VCOM terms (udpReceive: the queue overrun is its own code).
uint32_t vcom_mapResult(uint32_t serviceResult, bool udpReceive = false);

class VComAbstractSocket : public IVCom {
public:
    VComAbstractSocket();
    ~VComAbstractSocket() override;
    VComAbstractSocket(const VComAbstractSocket&) = delete;
    VComAbstractSocket& operator=(const VComAbstractSocket&) = delete;

    uint32_t attach(int32_t ownerId, IVComWakeupFunction* wakeup) override;
    uint32_t detach() override;
    int32_t getId() override { return ownerId_; }
    bool isOpen() override { return state_ == 4; }
    bool isReady() override { return true; }
    IVCom* getSocket() override { return this; }
    uint32_t getWritableSize() override { return sendStream_.freeSize(); }
    bool isConnected() override { return state_ == 4; }
    uint32_t close() override { return onCloseRequest(); }
    uint32_t processEvents(IVComCallback* callback) override;

    virtual uint32_t onConnectResult(uint32_t result) = 0;
    virtual uint32_t onCloseRequest() = 0;
    virtual uint32_t onAccepted(uint32_t result) = 0;
    virtual uint32_t onReceiveResult(uint32_t result) = 0;
    virtual uint32_t onSendResult(uint32_t result) = 0;

    uint32_t setPeerAddress(const VComSocketAddress& address, uint16_t port);
    int32_t serviceId() const { return serviceId_; }
    uint16_t ownerTask() const { return ownerTask_; }
    VComSocketAddress peerAddress() const;
    uint16_t peerPort() const;

protected:
    struct EventRecord {
        uint32_t flags = 0;
        int32_t connectTimedOut = 0;
        uint32_t receiveResult = 0;
        uint32_t sendResult = 0;
    };
    virtual uint32_t dispatchEvents(IVComCallback* callback, int32_t sub, EventRecord& record) = 0;

    void reset();
    uint32_t closeServiceSocket();
    uint32_t wake();
    void raise(uint32_t flags);
    uint32_t registerService(int32_t id);
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::string peerText() const;

    int32_t ownerId_ = 0;
    IVComWakeupFunction* wakeup_ = nullptr;
    uint16_t ownerTask_ = 0;
    int32_t tableIndex_ = -1;
    int32_t serviceId_ = -1;
    int32_t kind_ = 0;   // 0 none, 1 TCP client, 2 UDP
    int32_t state_ = 0;  // 0 closed, 1 connecting, 4 open
    OLIB::ODataStream<uint8_t> receiveStream_;
    OLIB::ODataStream<uint8_t> sendStream_;
    uint32_t heldReceive_ = 0;
    bool sendBlocked_ = false;
    EventRecord events_;
    VComSocketAddress peer_;
    uint16_t peerPort_ = 0;
};

class VComAbstractTcpSocket : public VComAbstractSocket {
public:
    VComAbstractTcpSocket();
    ~VComAbstractTcpSocket() override;

    uint32_t receive(void* buffer, uint32_t size, uint32_t* count) override;
    uint32_t send(const void* data, uint32_t length, uint32_t* count) override;
    uint32_t onConnectResult(uint32_t result) override;
    uint32_t onCloseRequest() override;
    uint32_t onAccepted(uint32_t result) override;
    uint32_t onReceiveResult(uint32_t result) override;
    uint32_t onSendResult(uint32_t result) override;

protected:
    uint32_t dispatchEvents(IVComCallback* callback, int32_t sub, EventRecord& record) override;
    uint32_t armReceive();
    uint32_t flush();
    // Takes over a connection the socket service accepted (state open).
    uint32_t adoptConnection(int32_t serviceId, const VSOCK_ENDPOINT& peer);

private:
    void errorReport(IVComCallback* callback, int32_t sub, uint32_t code);
    void sendFailureReport(IVComCallback* callback, int32_t sub, uint32_t code);

    std::unique_ptr<uint8_t[]> receiveBuffer_;
    std::unique_ptr<uint8_t[]> sendBuffer_;
    uint32_t sendPosition_ = 0;
    uint32_t sendRemaining_ = 0;
};

class VComTcpClientSocket : public VComAbstractTcpSocket {
public:
    // Leaves the socket service before this part is gone: the service thread
    // may be reporting to the socket through its own overrides.
    ~VComTcpClientSocket() override { closeServiceSocket(); }

    uint32_t connect(const VComSocketAddress& local, const VComSocketAddress& remote, uint16_t port);
    uint32_t onConnectResult(uint32_t result) override;

private:
    VSOCK_ENDPOINT remote_{};
};

class VComUdpSocket : public VComAbstractSocket {
public:
    VComUdpSocket();
    ~VComUdpSocket() override;

    uint32_t open(const VComSocketAddress& local, uint16_t port, int32_t options = 0);
    uint32_t getWritableSize() override;
    uint32_t receive(void* buffer, uint32_t size, uint32_t* count) override;
    uint32_t send(const void* data, uint32_t length, uint32_t* count) override;
    uint32_t onConnectResult(uint32_t) override { return VCOM_E_UNSUPPORTED; }
    uint32_t onCloseRequest() override { return 0; }
    uint32_t onAccepted(uint32_t) override { return VCOM_E_UNSUPPORTED; }
    uint32_t onReceiveResult(uint32_t result) override;
    uint32_t onSendResult(uint32_t result) override;
    uint32_t getSenderAddress(VComSocketAddress* address, uint16_t* port) const;

protected:
    uint32_t dispatchEvents(IVComCallback* callback, int32_t sub, EventRecord& record) override;

private:
    VComSocketAddress sender_;
    uint16_t senderPort_ = 0;
    std::unique_ptr<uint8_t[]> sendBuffer_;
    uint32_t sendCapacity_ = 0;
    uint32_t inFlight_ = 0;
};

// The process-wide table of the sockets the service reports to.
class VComSocketMapper {
public:
    static constexpr int32_t kCapacity = 64;
    static VComSocketMapper& getInstance();
    int32_t add(VComAbstractSocket* socket);
    uint32_t remove(int32_t serviceId);
    uint32_t dispatch(int32_t serviceId, const VSOCK_EVENT& event);
    int32_t highest() const;
    static void serviceCallback(int32_t serviceId, VSOCK_EVENT* event);

private:
    VComSocketMapper() = default;
    mutable std::mutex mutex_;  // "SEM_SMAP"
    VComAbstractSocket* sockets_[kCapacity] = {};
    int32_t highest_ = -1;
};

} // namespace VCOM

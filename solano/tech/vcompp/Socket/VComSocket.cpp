#include "VComSocket.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "ConsoleLog.h"
#include "oswrap.h"

namespace OLIB {

template <class T>
uint32_t ODataStream<T>::init(uint32_t, uint32_t capacity)
{
    buffer_.reset();
    capacity_ = 0;
    clear();
    if (capacity == 0)
        return 0x80000002;
    buffer_.reset(new (std::nothrow) T[capacity]);
    if (!buffer_)
        return 0x80000003;
    capacity_ = capacity;
    return 0;
}

template <class T>
uint32_t ODataStream<T>::write(const T* source, uint32_t length, uint32_t* written)
{
    if (written)
        *written = 0;
    if (source == nullptr)
        return 0x80000002;
    const uint32_t n = length < freeSize() ? length : freeSize();
    for (uint32_t i = 0; i < n; ++i) {
        buffer_[writeAt_] = source[i];
        writeAt_ = (writeAt_ + 1) % capacity_;
    }
    count_ += n;
    if (written)
        *written = n;
    return 0;
}

template <class T>
uint32_t ODataStream<T>::read(T* destination, uint32_t n, uint32_t* count)
{
    if (count)
        *count = 0;
    if (destination == nullptr)
        return 0x80000002;
    const uint32_t take = n < count_ ? n : count_;
    for (uint32_t i = 0; i < take; ++i) {
        destination[i] = buffer_[readAt_];
        readAt_ = (readAt_ + 1) % capacity_;
    }
    count_ -= take;
    if (count)
        *count = take;
    return 0;
}

template class ODataStream<uint8_t>;

} // namespace OLIB

namespace VCOM {

namespace {

// The one lock of every socket's event record ("SEM_SOCK").
std::mutex& classLock()
{
    static std::mutex lock;
    return lock;
}

bool failed(uint32_t r)
{
    return (r & 0x80000000u) != 0;
}

} // namespace

void VComSocketAddress::clear()
{
    std::memset(&address_, 0, sizeof address_);
}

uint32_t VComSocketAddress::setAddress(int32_t family, const char* text)
{
    return vsock_textToAddress(family, text, &address_) == 0 ? 0 : 0x80000000;
}

void VComSocketAddress::setIPv4(uint32_t networkOrder)
{
    clear();
    address_.family = 4;
    std::memcpy(address_.bytes, &networkOrder, 4);
}

uint32_t VComSocketAddress::toText(int32_t* family, char* buffer, uint32_t size) const
{
    if (family)
        *family = address_.family;
    return vsock_addressToText(&address_, buffer, size) == 0 ? 0 : 0x80000000;
}

bool VComSocketAddress::operator==(const VComSocketAddress& other) const
{
    if (address_.family != other.address_.family)
        return false;
    if (address_.family == 4)
        return std::memcmp(address_.bytes, other.address_.bytes, 4) == 0;
    return std::memcmp(address_.bytes, other.address_.bytes, 16) == 0 && address_.scopeId == other.address_.scopeId;
}

uint32_t vcom_mapResult(uint32_t r, bool udpReceive)
{
    switch (r) {
    case 0:
    case VSOCK_E_NODATA:
        return 0;
    case VSOCK_E_PAR:
        return VCOM_E_ARGUMENT;
    case VSOCK_E_NOEXS:
        return VCOM_E_NOTOPEN;
    case VSOCK_E_OBJ:
        return VCOM_E_STATE;
    case VSOCK_E_RES:
        return udpReceive ? VCOM_E_OVERRUN : VCOM_E_RESOURCE;
    case VSOCK_E_PENDING:
        return VCOM_PENDING;
    case VSOCK_E_TIMEOUT:
        return VCOM_E_TIMEOUT;
    default:
        return vsock_failed(r) ? VCOM_E_OTHER : 0;
    }
}

// ---- the socket table ------------------------------------------------------------------

VComSocketMapper& VComSocketMapper::getInstance()
{
    static VComSocketMapper mapper;
    return mapper;
}

int32_t VComSocketMapper::add(VComAbstractSocket* socket)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (int32_t i = 0; i < kCapacity; ++i) {
        if (sockets_[i] == nullptr) {
            sockets_[i] = socket;
            if (i > highest_)
                highest_ = i;
            return i;
        }
    }
    return int32_t(0x80000000);
}

uint32_t VComSocketMapper::remove(int32_t serviceId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (int32_t i = 0; i <= highest_; ++i) {
        if (sockets_[i] && sockets_[i]->serviceId() == serviceId) {
            sockets_[i] = nullptr;
            if (i == highest_) {
                while (highest_ >= 0 && sockets_[highest_] == nullptr)
                    --highest_;
            }
            return 0;
        }
    }
    return 0x80000000;
}

int32_t VComSocketMapper::highest() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return highest_;
}

uint32_t VComSocketMapper::dispatch(int32_t serviceId, const VSOCK_EVENT& event)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (int32_t i = 0; i <= highest_; ++i) {
        VComAbstractSocket* s = sockets_[i];
        if (s == nullptr || s->serviceId() != serviceId)
            continue;
        switch (event.code) {
        case 0:
            s->onAccepted(event.result);
            break;
        case 1:
            s->onConnectResult(event.result);
            break;
        case 2:
        case 4:
            s->onSendResult(event.result);
            break;
        case 3:
        case 5:
            s->onReceiveResult(event.result);
            break;
        default:
            break;
        }
        return 0;
    }
    return 0x80000000;
}

void VComSocketMapper::serviceCallback(int32_t serviceId, VSOCK_EVENT* event)
{
    if (event)
        getInstance().dispatch(serviceId, *event);
}

// ---- the abstract socket ------------------------------------------------------------------

VComAbstractSocket::VComAbstractSocket()
{
    int32_t task = 0;
    oswrap_getTaskId(&task);
    ownerTask_ = uint16_t(task);
    reset();
}

VComAbstractSocket::~VComAbstractSocket()
{
    // The subclasses close the service socket in their own destructors while
    // they are still whole; here only the table entry may be left.
    if (serviceId_ >= 0)
        VComSocketMapper::getInstance().remove(serviceId_);
}

void VComAbstractSocket::reset()
{
    tableIndex_ = -1;
    serviceId_ = -1;
    kind_ = 0;
    state_ = 0;
    receiveStream_.clear();
    sendStream_.clear();
    heldReceive_ = 0;
    sendBlocked_ = false;
    std::lock_guard<std::mutex> lock(classLock());
    events_ = EventRecord{};
    peer_.clear();
    peerPort_ = 0;
}

uint32_t VComAbstractSocket::attach(int32_t ownerId, IVComWakeupFunction* wakeup)
{
    closeServiceSocket();
    reset();
    ownerId_ = ownerId;
    wakeup_ = wakeup;
    return 0;
}

uint32_t VComAbstractSocket::detach()
{
    closeServiceSocket();
    reset();
    ownerId_ = 0;
    wakeup_ = nullptr;
    return 0;
}

uint32_t VComAbstractSocket::closeServiceSocket()
{
    if (serviceId_ < 0)
        return 0;
    const int32_t id = serviceId_;
    uint32_t r = vsock_checkOpen(id);
    if (r == 0)
        r = vsock_close(id);
    VComSocketMapper::getInstance().remove(id);
    reset();
    return vcom_mapResult(r);
}

uint32_t VComAbstractSocket::registerService(int32_t id)
{
    serviceId_ = id;
    const int32_t index = VComSocketMapper::getInstance().add(this);
    if (index < 0) {
        vsock_close(id);
        serviceId_ = -1;
        return VCOM_E_RESOURCE;
    }
    tableIndex_ = index;
    return 0;
}

uint32_t VComAbstractSocket::wake()
{
    if (wakeup_ == nullptr)
        return VCOM_E_NOTOPEN;
    return wakeup_->wakeup(ownerTask_, this);
}

void VComAbstractSocket::raise(uint32_t flags)
{
    {
        std::lock_guard<std::mutex> lock(classLock());
        events_.flags |= flags;
    }
    wake();
}

uint32_t VComAbstractSocket::setPeerAddress(const VComSocketAddress& address, uint16_t port)
{
    if (!isOpen())
        return VCOM_E_NOTOPEN;
    std::lock_guard<std::mutex> lock(classLock());
    peer_ = address;
    peerPort_ = port;
    return 0;
}

VComSocketAddress VComAbstractSocket::peerAddress() const
{
    std::lock_guard<std::mutex> lock(classLock());
    return peer_;
}

uint16_t VComAbstractSocket::peerPort() const
{
    std::lock_guard<std::mutex> lock(classLock());
    return peerPort_;
}

std::string VComAbstractSocket::peerText() const
{
    char text[64] = "";
    peerAddress().toText(nullptr, text, sizeof text);
    return text;
}

void VComAbstractSocket::log(const char* format, ...)
{
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (std::strncmp(text, "VComUdpSocket::", 15) == 0)
        return;
    ConsoleLog::put(4, 0, "%s", text);
}

uint32_t VComAbstractSocket::processEvents(IVComCallback* callback)
{
    if (tableIndex_ < 0 || serviceId_ < 0)
        return VCOM_E_NOTOPEN;
    EventRecord record;
    {
        std::lock_guard<std::mutex> lock(classLock());
        record = events_;
        events_.flags = 0;
    }
    if (record.flags == 0)
        return 0;
    return dispatchEvents(callback, 0, record);
}

// ---- TCP ---------------------------------------------------------------------------------------

VComAbstractTcpSocket::VComAbstractTcpSocket()
    : receiveBuffer_(new (std::nothrow) uint8_t[VCOM_TCP_BUFFER]), sendBuffer_(new (std::nothrow) uint8_t[VCOM_TCP_BUFFER])
{
    receiveStream_.init(0, VCOM_STREAM_SIZE);
    sendStream_.init(0, VCOM_STREAM_SIZE);
}

VComAbstractTcpSocket::~VComAbstractTcpSocket()
{
    closeServiceSocket();
}

uint32_t VComAbstractTcpSocket::onConnectResult(uint32_t)
{
    return VCOM_E_UNSUPPORTED;
}

uint32_t VComAbstractTcpSocket::onAccepted(uint32_t)
{
    return VCOM_E_UNSUPPORTED;
}

uint32_t VComAbstractTcpSocket::onCloseRequest()
{
    raise(VCOM_EVENT_DISCONNECTED);
    return 0;
}

uint32_t VComAbstractTcpSocket::onReceiveResult(uint32_t result)
{
    {
        std::lock_guard<std::mutex> lock(classLock());
        events_.flags |= VCOM_EVENT_RECEIVED;
        events_.receiveResult = result;
    }
    wake();
    return 0;
}

uint32_t VComAbstractTcpSocket::onSendResult(uint32_t result)
{
    {
        std::lock_guard<std::mutex> lock(classLock());
        if (!vsock_failed(result) && !failed(result)) {
            sendPosition_ += result;
            sendRemaining_ = result < sendRemaining_ ? sendRemaining_ - result : 0;
        }
        events_.flags |= VCOM_EVENT_SENT;
        events_.sendResult = result;
    }
    wake();
    return 0;
}

uint32_t VComAbstractTcpSocket::adoptConnection(int32_t serviceId, const VSOCK_ENDPOINT& peer)
{
    if (state_ != 0)
        return VCOM_E_NOTOPEN;
    kind_ = 1;
    if (uint32_t r = registerService(serviceId))
        return r;
    {
        std::lock_guard<std::mutex> lock(classLock());
        peer_ = VComSocketAddress(peer.address);
        peerPort_ = peer.port;
    }
    state_ = 1;
    raise(VCOM_EVENT_CONNECTED);
    return 0;
}

uint32_t VComAbstractTcpSocket::armReceive()
{
    if (state_ != 4)
        return VCOM_E_NOTOPEN;
    const uint32_t r = vsock_receive(serviceId_, receiveBuffer_.get(), int32_t(VCOM_TCP_BUFFER), -1);
    if (!vsock_failed(r)) {
        onReceiveResult(r);
        return 0;
    }
    if (r == VSOCK_E_PENDING)
        return VCOM_PENDING;
    if (r == VSOCK_E_OBJ) {
        onReceiveResult(r);
        return vcom_mapResult(r);
    }
    return vcom_mapResult(r);
}

uint32_t VComAbstractTcpSocket::flush()
{
    if (!sendBuffer_)
        return VCOM_E_OTHER;
    if (state_ != 4)
        return VCOM_E_NOTOPEN;
    if (sendBlocked_)
        return 0;
    while (sendStream_.count() > 0) {
        uint32_t n = 0;
        sendStream_.read(sendBuffer_.get(), VCOM_TCP_BUFFER, &n);
        {
            std::lock_guard<std::mutex> lock(classLock());
            sendPosition_ = 0;
            sendRemaining_ = n;
        }
        const uint32_t r = vsock_send(serviceId_, sendBuffer_.get(), int32_t(n), -1);
        if (r == VSOCK_E_PENDING) {
            sendBlocked_ = true;
            return VCOM_PENDING;
        }
        if (vsock_failed(r)) {
            onSendResult(r);
            return vcom_mapResult(r);
        }
        if (r < n)
            sendBlocked_ = true;
        onSendResult(r);
        if (sendBlocked_)
            return 0;
    }
    return 0;
}

uint32_t VComAbstractTcpSocket::send(const void* data, uint32_t length, uint32_t* count)
{
    if (count)
        *count = 0;
    if (data == nullptr || length == 0)
        return VCOM_E_ARGUMENT;
    if (state_ != 4)
        return VCOM_E_NOTOPEN;
    uint32_t taken = 0;
    sendStream_.write(static_cast<const uint8_t*>(data), length, &taken);
    if (count)
        *count = taken;
    const uint32_t r = flush();
    return taken == length ? r : VCOM_E_NOTALL;
}

uint32_t VComAbstractTcpSocket::receive(void* buffer, uint32_t size, uint32_t* count)
{
    if (count)
        *count = 0;
    if (buffer == nullptr)
        return VCOM_E_ARGUMENT;
    if (state_ != 4)
        return VCOM_E_NOTOPEN;
    uint32_t n = 0;
    receiveStream_.read(static_cast<uint8_t*>(buffer), size, &n);
    if (count)
        *count = n;
    if (n > 0 && receiveStream_.count() > 0) {
        raise(VCOM_EVENT_MORE);
        return VCOM_MORE;
    }
    return 0;
}

void VComAbstractTcpSocket::errorReport(IVComCallback* callback, int32_t sub, uint32_t code)
{
    const std::string addr = peerText();
    switch (code & 0xFFFF) {
    case 4:
        log("VComAbstractTcpSocket::[%d][%d]OnCommunicationFailed - [err=VSOCK_E_RES, addr=%s, port=%d]\n", ownerId_,
            sub, addr.c_str(), peerPort());
        if (callback)
            callback->onCommunicationFailed(ownerId_, sub, 2);
        break;
    case 0x81:
    case 0x82:
    case 0x84:
        log("VComAbstractTcpSocket::[%d][%d]OnConnectionFailed - [err=0x%08X, addr=%s, port=%d]\n", ownerId_, sub,
            code, addr.c_str(), peerPort());
        if (callback)
            callback->onConnectionFailed(ownerId_, sub, 2);
        closeServiceSocket();
        break;
    default:
        log("VComAbstractTcpSocket::[%d][%d]OnCommunicationFailed - [err=0x%08X, addr=%s, port=%d]\n", ownerId_,
            sub, code, addr.c_str(), peerPort());
        if (callback)
            callback->onCommunicationFailed(ownerId_, sub, 3);
        break;
    }
}

void VComAbstractTcpSocket::sendFailureReport(IVComCallback* callback, int32_t sub, uint32_t code)
{
    const std::string addr = peerText();
    if (code == 0x80000000u || code == VSOCK_E_NOEXS || code == VSOCK_E_OBJ) {
        log("VComAbstractTcpSocket::[%d][%d]OnDisconnected - [err=0x%08X, addr=%s, port=%d]\n", ownerId_, sub, code,
            addr.c_str(), peerPort());
        closeServiceSocket();
        if (callback)
            callback->onDisconnected(ownerId_, sub);
    } else if (code == VSOCK_E_TIMEOUT) {
        log("VComAbstractTcpSocket::[%d][%d]OnCommunicationFailed - [err=VSOCK_E_TIMEOUT, addr=%s, port=%d]\n",
            ownerId_, sub, addr.c_str(), peerPort());
        if (callback)
            callback->onCommunicationFailed(ownerId_, sub, 1);
    } else {
        log("VComAbstractTcpSocket::[%d][%d]OnCommunicationFailed - [err=0x%08X, addr=%s, port=%d]\n", ownerId_,
            sub, code, addr.c_str(), peerPort());
        if (callback)
            callback->onCommunicationFailed(ownerId_, sub, 0);
    }
}

uint32_t VComAbstractTcpSocket::dispatchEvents(IVComCallback* callback, int32_t sub, EventRecord& record)
{
    const std::string addr = peerText();
    if (record.flags & VCOM_EVENT_CONNECTED) {
        state_ = 4;
        log("VComAbstractTcpSocket::[%d][%d]OnConnected - [addr=%s, port=%d]\n", ownerId_, sub, addr.c_str(),
            peerPort());
        if (callback)
            callback->onConnected(ownerId_, sub);
        const uint32_t r = armReceive();
        if (failed(r))
            errorReport(callback, sub, r);
    }
    if (record.flags & VCOM_EVENT_CONNECT_FAILED) {
        closeServiceSocket();
        log("VComAbstractTcpSocket::[%d][%d]OnConnectionFailed - [err=%d, addr=%s, port=%d]\n", ownerId_, sub,
            record.connectTimedOut, addr.c_str(), peerPort());
        if (callback)
            callback->onConnectionFailed(ownerId_, sub, uint32_t(record.connectTimedOut));
        return 0;
    }
    if (record.flags & VCOM_EVENT_DISCONNECTED) {
        if (serviceId_ < 0)
            return 0;
        closeServiceSocket();
        log("VComAbstractTcpSocket::[%d][%d]OnDisconnected - [addr=%s, port=%d]\n", ownerId_, sub, addr.c_str(),
            peerPort());
        if (callback)
            callback->onDisconnected(ownerId_, sub);
        return 0;
    }
    if (record.flags & VCOM_EVENT_RECEIVED) {
        uint32_t result = record.receiveResult;
        if (result == VSOCK_E_PENDING)
            result = heldReceive_;
        if (vsock_failed(result) || result == 0) {
            if (result == VSOCK_E_OBJ) {
                log("VComAbstractTcpSocket::[%d][%d]OnConnectionFailed - [err = VSOCK_E_OBJ, addr=%s, port=%d]\n",
                    ownerId_, sub, addr.c_str(), peerPort());
                closeServiceSocket();
                if (callback)
                    callback->onConnectionFailed(ownerId_, sub, 2);
            } else if (result != 0) {
                log("VComAbstractTcpSocket::[%d][%d]OnConnectionFailed - [err = 0x%08X, addr=%s, port=%d]\n",
                    ownerId_, sub, result, addr.c_str(), peerPort());
                closeServiceSocket();
                if (callback)
                    callback->onConnectionFailed(ownerId_, sub, 2);
            } else {
                log("VComAbstractTcpSocket::[%d][%d]OnDisconnected - [addr=%s, port=%d]\n", ownerId_, sub,
                    addr.c_str(), peerPort());
                closeServiceSocket();
                if (callback)
                    callback->onDisconnected(ownerId_, sub);
            }
            return 0;
        }
        if (receiveStream_.freeSize() < result) {
            // Nothing received is lost: the block waits until the owner has
            // read enough, and the next processEvents tries again.
            heldReceive_ = result;
            if (callback)
                callback->onReceived(ownerId_, sub);
            onReceiveResult(VSOCK_E_PENDING);
        } else {
            uint32_t written = 0;
            receiveStream_.write(receiveBuffer_.get(), result, &written);
            heldReceive_ = 0;
            if (callback)
                callback->onReceived(ownerId_, sub);
            if (state_ == 4) {
                const uint32_t r = armReceive();
                if (failed(r))
                    errorReport(callback, sub, r);
            }
        }
    }
    if ((record.flags & VCOM_EVENT_MORE) && callback && state_ == 4)
        callback->onReceived(ownerId_, sub);
    if ((record.flags & VCOM_EVENT_SENT) && state_ == 4) {
        const uint32_t result = record.sendResult;
        if ((vsock_failed(result) || failed(result)) && result != VSOCK_E_PENDING) {
            sendFailureReport(callback, sub, result);
            return 0;
        }
        uint32_t remaining = 0, position = 0;
        {
            std::lock_guard<std::mutex> lock(classLock());
            remaining = sendRemaining_;
            position = sendPosition_;
        }
        if (remaining == 0) {
            sendBlocked_ = false;
            if (callback)
                callback->onSent(ownerId_, sub);
            flush();
        } else {
            const uint32_t r = vsock_send(serviceId_, sendBuffer_.get() + position, int32_t(remaining), -1);
            if (r == VSOCK_E_PENDING) {
                sendBlocked_ = true;
            } else {
                if (!vsock_failed(r) && r < remaining)
                    sendBlocked_ = true;
                onSendResult(r);
            }
        }
    }
    return 0;
}

uint32_t VComTcpClientSocket::connect(const VComSocketAddress& local, const VComSocketAddress& remote,
                                      uint16_t port)
{
    if (state_ == 1)
        return VCOM_PENDING;
    if (state_ == 4)
        return VCOM_CONNECTED_ALREADY;
    if (state_ != 0)
        return VCOM_E_NOTOPEN;
    VSOCK_OPEN_PARAM open{};
    open.kind = VSOCK_KIND_CLIENT;
    open.local.address = local.get();
    if (open.local.address.family == 0)
        open.local.address.family = remote.get().family ? remote.get().family : 4;
    open.local.port = 0;
    VSOCK_NOTIFY notify{};
    notify.flags = VSOCK_NOTIFY_CALLBACK;
    notify.callback = &VComSocketMapper::serviceCallback;
    const uint32_t id = vsock_open(&open, &notify);
    if (vsock_failed(id))
        return vcom_mapResult(id);
    kind_ = 1;
    if (uint32_t r = registerService(int32_t(id)))
        return r;
    remote_.address = remote.get();
    remote_.port = port;
    const uint32_t r = vsock_connect(serviceId_, &remote_, -1);
    if (r == 0) {
        state_ = 1;
        onConnectResult(0);
        return 0;
    }
    if (r == VSOCK_E_PENDING) {
        state_ = 1;
        return VCOM_PENDING;
    }
    return vcom_mapResult(r);
}

uint32_t VComTcpClientSocket::onConnectResult(uint32_t result)
{
    {
        std::lock_guard<std::mutex> lock(classLock());
        if (result == VSOCK_E_TIMEOUT) {
            events_.flags |= VCOM_EVENT_CONNECT_FAILED;
            events_.connectTimedOut = 1;
        } else if (vsock_failed(result)) {
            events_.flags |= VCOM_EVENT_CONNECT_FAILED;
            events_.connectTimedOut = 0;
        } else {
            peer_ = VComSocketAddress(remote_.address);
            peerPort_ = remote_.port;
            events_.flags |= VCOM_EVENT_CONNECTED;
        }
    }
    wake();
    return 0;
}

// ---- UDP ----------------------------------------------------------------------------------------

VComUdpSocket::VComUdpSocket() : sendBuffer_(new (std::nothrow) uint8_t[VCOM_UDP_BUFFER])
{
    sendCapacity_ = sendBuffer_ ? VCOM_UDP_BUFFER : 0;
}

VComUdpSocket::~VComUdpSocket()
{
    closeServiceSocket();
}

uint32_t VComUdpSocket::open(const VComSocketAddress& local, uint16_t port, int32_t options)
{
    if (state_ != 0)
        return VCOM_E_NOTOPEN;
    VSOCK_OPEN_PARAM param{};
    param.kind = VSOCK_KIND_UDP;
    param.local.address = local.get();
    param.local.port = port;
    param.options = options;
    VSOCK_NOTIFY notify{};
    notify.flags = VSOCK_NOTIFY_CALLBACK;
    notify.callback = &VComSocketMapper::serviceCallback;
    const uint32_t id = vsock_open(&param, &notify);
    if (vsock_failed(id))
        return vcom_mapResult(id);
    kind_ = 2;
    // A full table closes the service socket it just opened.
    if (uint32_t r = registerService(int32_t(id)))
        return r;
    state_ = 4;
    return 0;
}

uint32_t VComUdpSocket::getWritableSize()
{
    return (sendBuffer_ && !sendBlocked_) ? VCOM_UDP_BUFFER : 0;
}

uint32_t VComUdpSocket::send(const void* data, uint32_t length, uint32_t* count)
{
    if (count)
        *count = 0;
    if (data == nullptr || length == 0)
        return VCOM_E_ARGUMENT;
    if (!sendBuffer_)
        return VCOM_E_OTHER;
    if (state_ != 4)
        return VCOM_E_NOTOPEN;
    if (sendBlocked_ || length > sendCapacity_)
        return VCOM_E_NOTALL;
    std::memcpy(sendBuffer_.get(), data, length);
    if (count)
        *count = length;
    VSOCK_ENDPOINT to{};
    {
        std::lock_guard<std::mutex> lock(classLock());
        to.address = peer_.get();
        to.port = peerPort_;
    }
    if (to.address.family != 4 && to.address.family != 6)
        return VCOM_E_STATE;
    inFlight_ = length;
    const uint32_t r = vsock_sendTo(serviceId_, sendBuffer_.get(), int32_t(length), &to, -1);
    if (r == VSOCK_E_PENDING) {
        sendBlocked_ = true;
        return VCOM_PENDING;
    }
    onSendResult(r);
    return vcom_mapResult(r);
}

uint32_t VComUdpSocket::receive(void* buffer, uint32_t size, uint32_t* count)
{
    if (count)
        *count = 0;
    if (state_ != 4)
        return VCOM_E_NOTOPEN;
    sender_.clear();
    senderPort_ = 0;
    VSOCK_ENDPOINT from{};
    const uint32_t r = vsock_receiveFrom(serviceId_, buffer, int32_t(size), &from, -1);
    if (!vsock_failed(r)) {
        if (count)
            *count = r;
        sender_ = VComSocketAddress(from.address);
        senderPort_ = from.port;
        return 0;
    }
    return vcom_mapResult(r, true);
}

uint32_t VComUdpSocket::getSenderAddress(VComSocketAddress* address, uint16_t* port) const
{
    if (address)
        *address = sender_;
    if (port)
        *port = senderPort_;
    return 0;
}

uint32_t VComUdpSocket::onReceiveResult(uint32_t result)
{
    {
        std::lock_guard<std::mutex> lock(classLock());
        events_.flags |= VCOM_EVENT_RECEIVED;
        events_.receiveResult = result;
    }
    wake();
    return 0;
}

uint32_t VComUdpSocket::onSendResult(uint32_t result)
{
    {
        std::lock_guard<std::mutex> lock(classLock());
        events_.flags |= VCOM_EVENT_SENT;
        events_.sendResult = result;
    }
    wake();
    return 0;
}

uint32_t VComUdpSocket::dispatchEvents(IVComCallback* callback, int32_t sub, EventRecord& record)
{
    if (record.flags & VCOM_EVENT_RECEIVED) {
        const uint32_t r = record.receiveResult;
        if ((!vsock_failed(r) && r > 0) || r == VSOCK_E_PENDING) {
            if (callback)
                callback->onReceived(ownerId_, sub);
        } else if (r == VSOCK_E_RES) {
            if (callback) {
                callback->onCommunicationFailed(ownerId_, sub, 2);
                callback->onReceived(ownerId_, sub);
            }
        } else {
            closeServiceSocket();
            if (callback) {
                if (r == 0)
                    callback->onDisconnected(ownerId_, sub);
                else
                    callback->onConnectionFailed(ownerId_, sub, 2);
            }
            return 0;
        }
    }
    if (record.flags & VCOM_EVENT_SENT) {
        const uint32_t r = record.sendResult;
        if (!vsock_failed(r)) {
            inFlight_ = 0;
            sendBlocked_ = false;
            if (callback)
                callback->onSent(ownerId_, sub);
        } else if (r == VSOCK_E_PENDING) {
            VSOCK_ENDPOINT to{};
            {
                std::lock_guard<std::mutex> lock(classLock());
                to.address = peer_.get();
                to.port = peerPort_;
            }
            const uint32_t again = vsock_sendTo(serviceId_, sendBuffer_.get(), int32_t(inFlight_), &to, -1);
            if (again == VSOCK_E_PENDING)
                sendBlocked_ = true;
            else
                onSendResult(again);
        } else {
            sendBlocked_ = false;
            if (callback)
                callback->onCommunicationFailed(ownerId_, sub, r == VSOCK_E_TIMEOUT ? 1 : 0);
        }
    }
    return 0;
}

} // namespace VCOM

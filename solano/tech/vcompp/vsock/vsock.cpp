// The socket service on POSIX sockets. One thread waits in poll() on every
// socket that has an operation armed and on a wake-up pipe; any call that
// changes what it waits for writes to the pipe. Nothing polls on a timer.
#include "vsock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "vsock_internal.h"
#include "vsock_queue.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kKindUdp = 1;
constexpr int32_t kKindClient = 2;
constexpr int32_t kKindListener = 3;
constexpr int32_t kKindAccepted = 4;

constexpr uint32_t kStagingBytes = 2048;
constexpr auto kStartLimit = std::chrono::seconds(5);

struct Wait {
    bool armed = false;
    bool limited = false;
    int32_t ms = -1;
    Clock::time_point deadline{};
    void arm(int32_t wait)
    {
        armed = true;
        ms = wait;
        limited = wait > 0;
        if (limited)
            deadline = Clock::now() + std::chrono::milliseconds(wait);
    }
    // A repeated call of a pending operation: true when it has run out.
    bool expiredOnRepeat() const { return armed && (ms == 0 || (limited && Clock::now() >= deadline)); }
};

struct Block {
    int32_t state = 0;  // 0 free, 1 being opened, 3 open
    VSOCK_OPEN_PARAM param{};
    VSOCK_NOTIFY notify{};
    int32_t slot = -1;
    int32_t user = 0;
    int32_t kind = 0;
    // send (listener: accept)
    int32_t sendState = 0;
    const uint8_t* sendData = nullptr;
    int32_t sendLength = 0;
    int32_t sendCount = 0;
    Wait sendWait;
    const void* sendTag = nullptr;
    VSOCK_ENDPOINT destination{};
    VSOCK_ENDPOINT* acceptBuffer = nullptr;
    int32_t acceptState = 0;
    int32_t liveConnections = 0;
    // TCP receive
    int32_t receiveState = 0;
    uint8_t* receiveDestination = nullptr;
    int32_t receiveHeld = 0;
    int32_t receiveSize = 0;
    Wait receiveWait;
    const void* receiveTag = nullptr;
    // UDP receive
    int32_t udpReceiveState = 0;
    DatagramQueue queue;
    // TCP client
    int32_t connectState = 0;
    int32_t connectResult = 0;
    Wait connectWait;
    int32_t listener = -1;

    void clear()
    {
        Block fresh;
        fresh.queue = std::move(queue);
        fresh.queue.empty();
        *this = std::move(fresh);
    }
};

struct Slot {
    bool inUse = false;
    int fd = -1;
    int32_t block = -1;
    uint32_t generation = 0;
};

struct Service {
    std::mutex stateMutex;           // the service state ("VSWSIF")
    std::condition_variable started;
    int32_t state = 0;               // 0 stopped, 1 starting, 2 running
    bool running = false;
    bool stopRequest = false;
    std::thread thread;
    int wakeRead = -1;
    int wakeWrite = -1;

    std::recursive_mutex setLock;    // the socket set ("VSWSINT")
    bool initialised = false;
    std::unique_ptr<Block[]> blocks;
    Slot slots[VSOCK_SLOTS];
    uint32_t generation = 0;
};

Service& service()
{
    static Service s;
    return s;
}

void wake()
{
    Service& s = service();
    if (s.wakeWrite >= 0) {
        const uint8_t b = 1;
        (void)!write(s.wakeWrite, &b, 1);
    }
}

bool isRunning()
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.stateMutex);
    return s.state == 2;
}

Block* blockOf(int32_t id)
{
    Service& s = service();
    if (id < 0 || id >= VSOCK_BLOCKS || !s.blocks)
        return nullptr;
    return &s.blocks[id];
}

void report(int32_t id, Block& b, int32_t code, uint32_t result)
{
    if ((b.notify.flags & VSOCK_NOTIFY_CALLBACK) && b.notify.callback) {
        VSOCK_EVENT e{code, result};
        b.notify.callback(id, &e);
    }
}

int32_t takeSlot(int fd, int32_t block)
{
    Service& s = service();
    for (int32_t i = 0; i < VSOCK_SLOTS; ++i) {
        if (!s.slots[i].inUse) {
            s.slots[i].inUse = true;
            s.slots[i].fd = fd;
            s.slots[i].block = block;
            s.slots[i].generation = ++s.generation;
            return i;
        }
    }
    return -1;
}

void freeSlot(int32_t slot)
{
    Service& s = service();
    if (slot < 0 || slot >= VSOCK_SLOTS)
        return;
    if (s.slots[slot].fd >= 0)
        ::close(s.slots[slot].fd);
    s.slots[slot] = Slot{};
}

int fdOf(const Block& b)
{
    Service& s = service();
    return b.slot >= 0 ? s.slots[b.slot].fd : -1;
}

uint32_t toSockaddr(const VSOCK_ENDPOINT& e, sockaddr_storage* out, socklen_t* length)
{
    std::memset(out, 0, sizeof *out);
    if (e.address.family == 4) {
        auto* a = reinterpret_cast<sockaddr_in*>(out);
        a->sin_family = AF_INET;
        a->sin_port = htons(e.port);
        std::memcpy(&a->sin_addr, e.address.bytes, 4);
        *length = sizeof(sockaddr_in);
        return 0;
    }
    if (e.address.family == 6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(out);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(e.port);
        std::memcpy(&a->sin6_addr, e.address.bytes, 16);
        a->sin6_scope_id = e.address.scopeId;
        *length = sizeof(sockaddr_in6);
        return 0;
    }
    return VSOCK_E_PAR;
}

uint32_t fromSockaddr(const sockaddr_storage& in, VSOCK_ENDPOINT* out)
{
    std::memset(out, 0, sizeof *out);
    if (in.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&in);
        out->address.family = 4;
        std::memcpy(out->address.bytes, &a->sin_addr, 4);
        out->port = ntohs(a->sin_port);
        return 0;
    }
    if (in.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&in);
        out->address.family = 6;
        std::memcpy(out->address.bytes, &a->sin6_addr, 16);
        out->address.scopeId = a->sin6_scope_id;
        out->port = ntohs(a->sin6_port);
        return 0;
    }
    return VSOCK_E_PAR;
}


// ---- handlers run by the service thread under the set lock ------------------------

void completeConnect(int32_t id, Block& b, uint32_t result)
{
    b.connectWait = Wait{};
    b.connectResult = int32_t(result);
    b.connectState = vsock_failed(result) ? 4 : 3;
    report(id, b, 1, result);
    if (b.connectState == 4)
        b.connectState = 0;
}

void tcpReceive(int32_t id, Block& b)
{
    if (b.receiveState != 2)
        return;
    const ssize_t n = recv(fdOf(b), b.receiveDestination, size_t(b.receiveSize), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    const uint32_t result = n >= 0 ? uint32_t(n) : vsock_mapError(VSOCK_CALL_RECEIVE, errno);
    b.receiveHeld = int32_t(result);
    b.receiveState = 3;
    b.receiveWait = Wait{};
    if ((b.notify.flags & VSOCK_NOTIFY_CALLBACK) && b.notify.callback) {
        b.receiveState = 0;
        report(id, b, 3, result);
    }
}

void tcpWritable(int32_t id, Block& b)
{
    if (b.sendState == 2) {
        const ssize_t n = send(fdOf(b), b.sendData + b.sendCount, size_t(b.sendLength - b.sendCount), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return;
            const uint32_t code = vsock_mapError(VSOCK_CALL_SEND, errno);
            b.sendState = 4;
            b.sendCount = int32_t(code);
            if ((b.notify.flags & VSOCK_NOTIFY_CALLBACK) && b.notify.callback) {
                b.sendState = 0;
                report(id, b, 2, code);
            }
            return;
        }
        b.sendCount += int32_t(n);
        if (b.sendCount >= b.sendLength)
            b.sendState = 3;
        return;
    }
    if (b.sendState == 3) {
        b.sendState = 4;
        b.sendWait = Wait{};
        if ((b.notify.flags & VSOCK_NOTIFY_CALLBACK) && b.notify.callback) {
            b.sendState = 0;
            report(id, b, 2, uint32_t(b.sendCount));
        }
    }
}

void clientWritable(int32_t id, Block& b)
{
    if (b.connectState == 2) {
        int error = 0;
        socklen_t length = sizeof error;
        uint32_t result = 0;
        if (getsockopt(fdOf(b), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            result = vsock_mapError(VSOCK_CALL_PENDING_CONNECT_READ, errno);
        else if (error != 0)
            result = vsock_mapError(VSOCK_CALL_PENDING_CONNECT, error);
        completeConnect(id, b, result);
        return;
    }
    tcpWritable(id, b);
}

void udpReadable(int32_t id, Block& b)
{
    if (b.udpReceiveState != 2)
        return;
    uint8_t staging[kStagingBytes];
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = recvfrom(fdOf(b), staging, sizeof staging, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED)
            return;
        report(id, b, 5, vsock_mapError(VSOCK_CALL_RECEIVE_FROM, errno));
        return;
    }
    if (n == 0)
        return;
    VSOCK_ENDPOINT sender{};
    fromSockaddr(from, &sender);
    if (!b.queue.put(sender, staging, uint32_t(n))) {
        report(id, b, 5, VSOCK_E_RES);
        return;
    }
    report(id, b, 5, uint32_t(n));
}

void udpWritable(int32_t id, Block& b)
{
    if (b.sendState == 2) {
        sockaddr_storage to{};
        socklen_t toLength = 0;
        toSockaddr(b.destination, &to, &toLength);
        const ssize_t n = sendto(fdOf(b), b.sendData, size_t(b.sendLength), MSG_NOSIGNAL,
                                 reinterpret_cast<sockaddr*>(&to), toLength);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return;
            b.sendState = 0;
            report(id, b, 4, vsock_mapError(VSOCK_CALL_SEND_TO, errno));
            return;
        }
        b.sendCount = int32_t(n);
        b.sendState = 3;
        return;
    }
    if (b.sendState == 3) {
        b.sendState = 0;
        report(id, b, 4, uint32_t(b.sendCount));
    }
}

int32_t takeBlockFromTop()
{
    Service& s = service();
    for (int32_t i = VSOCK_BLOCKS - 1; i >= 0; --i)
        if (s.blocks[i].state == 0)
            return i;
    return -1;
}

void listenerReadable(int32_t id, Block& b)
{
    if (b.acceptState != 1)
        return;
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    const int fd = accept4(fdOf(b), reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return;
        b.acceptState = 0;
        report(id, b, 0, vsock_mapError(VSOCK_CALL_ACCEPT, errno));
        return;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    VSOCK_ENDPOINT endpoint{};
    fromSockaddr(peer, &endpoint);
    const int32_t nb = takeBlockFromTop();
    const int32_t slot = nb >= 0 ? takeSlot(fd, nb) : -1;
    b.acceptState = 0;
    if (nb < 0 || slot < 0) {
        ::close(fd);
        report(id, b, 0, VSOCK_E_RES);
        return;
    }
    Block& n = service().blocks[nb];
    n.clear();
    n.state = 3;
    n.kind = kKindAccepted;
    n.param = b.param;
    n.param.local = endpoint;
    n.notify = b.notify;
    n.slot = slot;
    n.listener = id;
    ++b.liveConnections;
    if (b.acceptBuffer)
        *b.acceptBuffer = endpoint;
    b.acceptBuffer = nullptr;
    report(id, b, 0, uint32_t(nb));
}

void serviceLoop()
{
    Service& s = service();
    {
        std::lock_guard<std::mutex> lock(s.stateMutex);
        s.running = true;
    }
    s.started.notify_all();
    std::vector<pollfd> fds;
    struct Watched {
        int32_t slot;
        uint32_t generation;
    };
    std::vector<Watched> watched;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(s.stateMutex);
            if (s.stopRequest)
                break;
        }
        fds.clear();
        watched.clear();
        fds.push_back({s.wakeRead, POLLIN, 0});
        {
            std::lock_guard<std::recursive_mutex> lock(s.setLock);
            for (int32_t i = 0; i < VSOCK_SLOTS; ++i) {
                const Slot& slot = s.slots[i];
                if (!slot.inUse || slot.block < 0)
                    continue;
                const Block& b = s.blocks[slot.block];
                if (b.state != 3)
                    continue;
                short events = 0;
                switch (b.kind) {
                case kKindUdp:
                    if (b.udpReceiveState == 2)
                        events |= POLLIN;
                    if (b.sendState == 2 || b.sendState == 3)
                        events |= POLLOUT;
                    break;
                case kKindClient:
                    if (b.receiveState == 2)
                        events |= POLLIN;
                    if (b.connectState == 2 || b.sendState == 2 || b.sendState == 3)
                        events |= POLLOUT;
                    break;
                case kKindListener:
                    if (b.acceptState == 1)
                        events |= POLLIN;
                    break;
                case kKindAccepted:
                    if (b.receiveState == 2)
                        events |= POLLIN;
                    if (b.sendState == 2 || b.sendState == 3)
                        events |= POLLOUT;
                    break;
                default:
                    break;
                }
                // A socket nobody waits on is not watched: a hang-up there
                // would wake the loop for nothing, again and again.
                if (events == 0)
                    continue;
                fds.push_back({slot.fd, events, 0});
                watched.push_back({i, slot.generation});
            }
        }
        const int n = poll(fds.data(), nfds_t(fds.size()), -1);
        if (n < 0)
            continue;
        if (fds[0].revents & POLLIN) {
            uint8_t drain[64];
            while (read(s.wakeRead, drain, sizeof drain) > 0) {
            }
        }
        std::lock_guard<std::recursive_mutex> lock(s.setLock);
        for (size_t k = 1; k < fds.size(); ++k) {
            const short r = fds[k].revents;
            if (r == 0)
                continue;
            const Watched& w = watched[k - 1];
            const Slot& slot = s.slots[w.slot];
            if (!slot.inUse || slot.generation != w.generation || slot.block < 0)
                continue;
            const int32_t id = slot.block;
            Block& b = s.blocks[id];
            if (b.state != 3)
                continue;
            const bool readable = r & (POLLIN | POLLHUP | POLLERR);
            const bool writable = r & (POLLOUT | POLLHUP | POLLERR);
            switch (b.kind) {
            case kKindUdp:
                if (readable && (fds[k].events & POLLIN))
                    udpReadable(id, b);
                if (b.state == 3 && writable && (fds[k].events & POLLOUT))
                    udpWritable(id, b);
                break;
            case kKindClient:
                if (writable && b.connectState == 2) {
                    clientWritable(id, b);
                    break;
                }
                if (readable && (fds[k].events & POLLIN))
                    tcpReceive(id, b);
                if (b.state == 3 && writable && (fds[k].events & POLLOUT))
                    tcpWritable(id, b);
                break;
            case kKindListener:
                if (readable)
                    listenerReadable(id, b);
                break;
            case kKindAccepted:
                if (readable && (fds[k].events & POLLIN))
                    tcpReceive(id, b);
                if (b.state == 3 && writable && (fds[k].events & POLLOUT))
                    tcpWritable(id, b);
                break;
            default:
                break;
            }
        }
    }
}

uint32_t checkRunningAndOpen(int32_t id, Block** block)
{
    if (!isRunning())
        return VSOCK_E_OBJ;
    Block* b = blockOf(id);
    if (b == nullptr)
        return VSOCK_E_PAR;
    if (b->state != 3)
        return VSOCK_E_NOEXS;
    *block = b;
    return 0;
}

} // namespace

// ---- start and stop -------------------------------------------------------------------

uint32_t vsock_start()
{
    Service& s = service();
    {
        std::lock_guard<std::mutex> lock(s.stateMutex);
        if (s.state != 0)
            return 0;
        s.state = 1;
        s.running = false;
        s.stopRequest = false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(s.setLock);
        if (!s.initialised) {
            s.blocks.reset(new Block[VSOCK_BLOCKS]);
            s.initialised = true;
        }
        for (Slot& slot : s.slots)
            slot = Slot{};
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::lock_guard<std::mutex> lock(s.stateMutex);
        s.state = 0;
        return VSOCK_E_SYS;
    }
    s.wakeRead = pipeFds[0];
    s.wakeWrite = pipeFds[1];
    try {
        s.thread = std::thread(serviceLoop);
    } catch (...) {
        ::close(s.wakeRead);
        ::close(s.wakeWrite);
        s.wakeRead = s.wakeWrite = -1;
        std::lock_guard<std::mutex> lock(s.stateMutex);
        s.state = 0;
        return VSOCK_E_SYS;
    }
    std::unique_lock<std::mutex> lock(s.stateMutex);
    // A service task that does not come up ends the start with an error
    // instead of holding the console's start-up.
    if (!s.started.wait_for(lock, kStartLimit, [&] { return s.running; })) {
        s.stopRequest = true;
        lock.unlock();
        wake();
        s.thread.join();
        lock.lock();
        s.state = 0;
        return VSOCK_E_TIMEOUT;
    }
    s.state = 2;
    return 0;
}

uint32_t vsock_stop()
{
    Service& s = service();
    {
        std::lock_guard<std::mutex> lock(s.stateMutex);
        if (s.state != 2)
            return VSOCK_E_OBJ;
        s.stopRequest = true;
    }
    wake();
    if (s.thread.joinable())
        s.thread.join();
    {
        std::lock_guard<std::recursive_mutex> lock(s.setLock);
        for (int32_t i = 0; i < VSOCK_SLOTS; ++i)
            if (s.slots[i].inUse)
                freeSlot(i);
        for (int32_t i = 0; i < VSOCK_BLOCKS; ++i)
            s.blocks[i].clear();
    }
    ::close(s.wakeRead);
    ::close(s.wakeWrite);
    s.wakeRead = s.wakeWrite = -1;
    std::lock_guard<std::mutex> lock(s.stateMutex);
    s.state = 0;
    s.running = false;
    return 0;
}

bool vsock_isRunning()
{
    return isRunning();
}

// ---- sockets ----------------------------------------------------------------------------

uint32_t vsock_open(const VSOCK_OPEN_PARAM* param, const VSOCK_NOTIFY* notify)
{
    if (param == nullptr || notify == nullptr || param->kind < 0 || param->kind > 2)
        return VSOCK_E_PAR;
    if (param->local.address.family != 4 && param->local.address.family != 6)
        return VSOCK_E_PAR;
    if (!(notify->flags & VSOCK_NOTIFY_CALLBACK) || notify->callback == nullptr)
        return VSOCK_E_PAR;
    if (!isRunning())
        return VSOCK_E_OBJ;
    Service& s = service();
    std::lock_guard<std::recursive_mutex> lock(s.setLock);
    if (!s.initialised)
        return VSOCK_E_OBJ;
    int32_t id = -1;
    for (int32_t i = 0; i < VSOCK_BLOCKS; ++i) {
        if (s.blocks[i].state == 0) {
            id = i;
            break;
        }
    }
    if (id < 0)
        return VSOCK_E_RES;
    Block& b = s.blocks[id];
    b.clear();
    b.state = 1;
    b.param = *param;
    b.notify = *notify;
    b.kind = param->kind == VSOCK_KIND_UDP ? kKindUdp : param->kind == VSOCK_KIND_LISTENER ? kKindListener
                                                                                        : kKindClient;
    auto fail = [&](int fd, int32_t slot, uint32_t code) {
        if (slot >= 0)
            freeSlot(slot);
        else if (fd >= 0)
            ::close(fd);
        b.clear();
        return code;
    };
    const bool ipv4 = param->local.address.family == 4;
    if (b.kind != kKindClient && !ipv4)
        return fail(-1, -1, VSOCK_E_PAR);
    const int type = (b.kind == kKindUdp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC;
    const int fd = socket(ipv4 ? AF_INET : AF_INET6, type, 0);
    if (fd < 0)
        return fail(-1, -1, vsock_mapError(VSOCK_CALL_SOCKET, errno));
    const int32_t slot = takeSlot(fd, id);
    if (slot < 0)
        return fail(fd, -1, VSOCK_E_RES);
    const int one = 1;
    sockaddr_storage local{};
    socklen_t localLength = 0;
    toSockaddr(param->local, &local, &localLength);
    if (b.kind == kKindUdp) {
        if (param->local.port != 0 && bind(fd, reinterpret_cast<sockaddr*>(&local), localLength) != 0)
            return fail(fd, slot, vsock_mapError(VSOCK_CALL_BIND, errno));
        if ((param->options & VSOCK_OPTION_BROADCAST) &&
            setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0)
            return fail(fd, slot, vsock_mapError(VSOCK_CALL_SET_OPTION, errno));
        b.queue.allocate();
        b.udpReceiveState = 2;
    } else if (b.kind == kKindListener) {
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), localLength) != 0)
            return fail(fd, slot, vsock_mapError(VSOCK_CALL_BIND, errno));
        if (listen(fd, 1) != 0)
            return fail(fd, slot, vsock_mapError(VSOCK_CALL_LISTEN, errno));
    } else {
        if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0)
            return fail(fd, slot, vsock_mapError(VSOCK_CALL_SET_OPTION, errno));
    }
    b.slot = slot;
    b.state = 3;
    wake();
    return uint32_t(id);
}

uint32_t vsock_close(int32_t id)
{
    Block* b = nullptr;
    if (uint32_t r = checkRunningAndOpen(id, &b))
        return r;
    Service& s = service();
    std::lock_guard<std::recursive_mutex> lock(s.setLock);
    if (b->state != 3)
        return VSOCK_E_NOEXS;
    switch (b->kind) {
    case kKindUdp:
        freeSlot(b->slot);
        b->slot = -1;
        if (b->sendState >= 1 && b->sendState <= 3)
            report(id, *b, 4, VSOCK_E_NOEXS);
        break;
    case kKindListener:
        if (b->liveConnections > 0)
            return VSOCK_E_OBJ;
        freeSlot(b->slot);
        b->slot = -1;
        break;
    case kKindAccepted:
    case kKindClient: {
        freeSlot(b->slot);
        b->slot = -1;
        if (b->kind == kKindAccepted) {
            Block* l = blockOf(b->listener);
            if (l && l->liveConnections > 0)
                --l->liveConnections;
        }
        if (b->kind == kKindClient && b->connectState == 2) {
            report(id, *b, 1, VSOCK_E_NOEXS);
        } else if (b->kind == kKindAccepted || b->connectState == 3) {
            if (b->sendState == 2 || b->sendState == 3)
                report(id, *b, 2, VSOCK_E_NOEXS);
            if (b->receiveState == 2)
                report(id, *b, 3, VSOCK_E_NOEXS);
        }
        b->connectState = 0;
        break;
    }
    default:
        break;
    }
    b->clear();
    wake();
    return 0;
}

uint32_t vsock_checkOpen(int32_t id)
{
    Block* b = blockOf(id);
    if (b == nullptr)
        return VSOCK_E_PAR;
    std::lock_guard<std::recursive_mutex> lock(service().setLock);
    return b->state == 3 ? 0 : VSOCK_E_NOEXS;
}

uint32_t vsock_connect(int32_t id, const VSOCK_ENDPOINT* remote, int32_t wait)
{
    Block* b = nullptr;
    if (uint32_t r = checkRunningAndOpen(id, &b))
        return r;
    if (remote == nullptr)
        return VSOCK_E_PAR;
    std::lock_guard<std::recursive_mutex> lock(service().setLock);
    if (b->state != 3 || b->kind != kKindClient)
        return VSOCK_E_OBJ;
    switch (b->connectState) {
    case 0: {
        if (!vsock_destinationAllowed(*remote))
            return VSOCK_E_OBJ;
        sockaddr_storage to{};
        socklen_t length = 0;
        if (toSockaddr(*remote, &to, &length) != 0)
            return VSOCK_E_PAR;
        if (::connect(fdOf(*b), reinterpret_cast<sockaddr*>(&to), length) == 0) {
            b->connectState = 3;
            b->connectResult = 0;
            return 0;
        }
        const uint32_t code = vsock_mapError(VSOCK_CALL_CONNECT, errno);
        if (code == VSOCK_E_PENDING) {
            b->connectState = 2;
            b->connectWait.arm(wait);
            wake();
        }
        return code;
    }
    case 2:
        if (b->connectWait.expiredOnRepeat()) {
            b->connectState = 0;
            return VSOCK_E_TIMEOUT;
        }
        return VSOCK_E_PENDING;
    case 3:
        if (vsock_failed(uint32_t(b->connectResult))) {
            b->connectState = 0;
        }
        return uint32_t(b->connectResult);
    default:
        return VSOCK_E_OBJ;
    }
}

uint32_t vsock_send(int32_t id, const void* data, int32_t length, int32_t wait)
{
    Block* b = nullptr;
    if (uint32_t r = checkRunningAndOpen(id, &b))
        return r;
    if (data == nullptr || length < 0)
        return VSOCK_E_PAR;
    std::lock_guard<std::recursive_mutex> lock(service().setLock);
    if (b->kind != kKindClient && b->kind != kKindAccepted)
        return VSOCK_E_OBJ;
    if (b->sendState != 0) {
        if (b->sendTag != data)
            return VSOCK_E_PENDING;
        if (b->sendState == 4) {
            b->sendState = 0;
            return uint32_t(b->sendCount);
        }
        if (b->sendWait.expiredOnRepeat()) {
            b->sendState = 0;
            return VSOCK_E_TIMEOUT;
        }
        return VSOCK_E_PENDING;
    }
    b->sendTag = data;
    b->sendData = static_cast<const uint8_t*>(data);
    b->sendLength = length;
    b->sendCount = 0;
    b->sendWait.arm(wait);
    const ssize_t n = ::send(fdOf(*b), data, size_t(length), MSG_NOSIGNAL);
    if (n < 0) {
        const uint32_t code = vsock_mapError(VSOCK_CALL_SEND, errno);
        if (code == VSOCK_E_PENDING) {
            b->sendState = 3;
            wake();
            return VSOCK_E_PENDING;
        }
        b->sendState = 4;
        b->sendCount = int32_t(code);
        return code;
    }
    b->sendCount = int32_t(n);
    b->sendState = n < length ? 2 : 3;
    wake();
    return VSOCK_E_PENDING;
}

uint32_t vsock_receive(int32_t id, void* buffer, int32_t size, int32_t wait)
{
    Block* b = nullptr;
    if (uint32_t r = checkRunningAndOpen(id, &b))
        return r;
    if (buffer == nullptr || size <= 0)
        return VSOCK_E_PAR;
    std::lock_guard<std::recursive_mutex> lock(service().setLock);
    if (b->kind != kKindClient && b->kind != kKindAccepted)
        return VSOCK_E_OBJ;
    if (b->receiveState == 3 && b->receiveTag == buffer) {
        b->receiveState = 0;
        return uint32_t(b->receiveHeld);
    }
    if (b->receiveState == 2) {
        if (b->receiveTag != buffer)
            return VSOCK_E_PENDING;
        if (b->receiveWait.expiredOnRepeat()) {
            b->receiveState = 0;
            return VSOCK_E_TIMEOUT;
        }
        return VSOCK_E_PENDING;
    }
    if (b->receiveState != 0)
        return VSOCK_E_PENDING;
    b->receiveTag = buffer;
    b->receiveDestination = static_cast<uint8_t*>(buffer);
    b->receiveSize = size;
    b->receiveState = 2;
    b->receiveWait.arm(wait);
    wake();
    return VSOCK_E_PENDING;
}

uint32_t vsock_sendTo(int32_t id, const void* data, int32_t length, const VSOCK_ENDPOINT* destination, int32_t)
{
    Block* b = nullptr;
    if (uint32_t r = checkRunningAndOpen(id, &b))
        return r;
    if (data == nullptr || destination == nullptr || length < 0)
        return VSOCK_E_PAR;
    std::lock_guard<std::recursive_mutex> lock(service().setLock);
    if (b->kind != kKindUdp || b->sendState != 0)
        return VSOCK_E_OBJ;
    if (!vsock_destinationAllowed(*destination))
        return VSOCK_E_OBJ;
    b->destination = *destination;
    b->sendData = static_cast<const uint8_t*>(data);
    b->sendLength = length;
    b->sendState = 2;
    wake();
    return VSOCK_E_PENDING;
}

uint32_t vsock_receiveFrom(int32_t id, void* buffer, int32_t size, VSOCK_ENDPOINT* sender, int32_t)
{
    Block* b = nullptr;
    if (uint32_t r = checkRunningAndOpen(id, &b))
        return r;
    if (buffer == nullptr || size < 0)
        return VSOCK_E_PAR;
    std::lock_guard<std::recursive_mutex> lock(service().setLock);
    if (b->kind != kKindUdp)
        return VSOCK_E_OBJ;
    return b->queue.take(buffer, uint32_t(size), sender);
}

uint32_t vsock_accept(int32_t id, VSOCK_ENDPOINT* peer)
{
    Block* b = nullptr;
    if (uint32_t r = checkRunningAndOpen(id, &b))
        return r;
    std::lock_guard<std::recursive_mutex> lock(service().setLock);
    if (b->kind != kKindListener)
        return VSOCK_E_OBJ;
    if (b->acceptState != 0)
        return VSOCK_E_PENDING;
    b->acceptState = 1;
    b->acceptBuffer = peer;
    wake();
    return VSOCK_E_PENDING;
}

uint32_t vsock_getLocalEndpoint(int32_t id, VSOCK_ENDPOINT* local)
{
    Block* b = nullptr;
    if (uint32_t r = checkRunningAndOpen(id, &b))
        return r;
    if (local == nullptr)
        return VSOCK_E_PAR;
    std::lock_guard<std::recursive_mutex> lock(service().setLock);
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    if (getsockname(fdOf(*b), reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return VSOCK_E_SYS;
    return fromSockaddr(a, local);
}

// ---- what the address operations need of the set --------------------------------------------

uint32_t vsock_forUdpSocket(int32_t id, uint32_t (*action)(int fd, const VSOCK_ENDPOINT& local, void* user),
                            void* user)
{
    Block* b = nullptr;
    if (uint32_t r = checkRunningAndOpen(id, &b))
        return r;
    std::lock_guard<std::recursive_mutex> lock(service().setLock);
    if (b->kind != kKindUdp)
        return VSOCK_E_OBJ;
    return action(fdOf(*b), b->param.local, user);
}

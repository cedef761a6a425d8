#include "FaderLevelCom.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace FaderExchange {

namespace {

sockaddr_in endpoint(uint32_t address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

} // namespace

UdpEndpoint::~UdpEndpoint() { close(); }

uint32_t UdpEndpoint::open(uint32_t localAddress, uint16_t port, uint32_t group)
{
    close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return kErrNotStarted;
    const sockaddr_in local = endpoint(localAddress, port);
    bool ok = ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    if (ok && group != 0) {
        ip_mreq request{};
        request.imr_multiaddr.s_addr = htonl(group);
        request.imr_interface.s_addr = htonl(localAddress);
        ok = ::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0;
    }
    if (!ok) {
        close();
        return kErrNotStarted;
    }
    return 0;
}

void UdpEndpoint::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

uint32_t UdpEndpoint::sendTo(const uint8_t* data, uint32_t length, uint32_t address, uint16_t port)
{
    if (fd_ < 0)
        return kErrNotStarted;
    const sockaddr_in to = endpoint(address, port);
    const ssize_t n = ::sendto(fd_, data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return n == ssize_t(length) ? 0 : 0x80000080;
}

uint32_t UdpEndpoint::receive(uint8_t* buffer, uint32_t size, uint32_t* length, uint32_t* address, uint16_t* port)
{
    *length = 0;
    if (fd_ < 0)
        return kErrNotStarted;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : 0x80000080;
    *length = uint32_t(n);
    *address = ntohl(from.sin_addr.s_addr);
    *port = ntohs(from.sin_port);
    return 0;
}

FaderLevelCom::FaderLevelCom(const FaderConfig& config, const std::array<uint32_t, kCategories>& counts,
                             ILevelStore* store, Clock clock)
    : config_(config), counts_(counts), store_(store), clock_(std::move(clock))
{
    counts_[0] = 0;
    for (uint32_t c = 1; c < kCategories; ++c) {
        factorBytes_[c].assign(counts_[c], 0);
        fading_[c].assign(counts_[c], 0);
    }
    createSocket();
}

uint32_t FaderLevelCom::createSocket()
{
    if (config_.localAddress == 0)
        return kErrNotStarted;
    if (socket_.isOpen())
        return 0;
    return socket_.open(config_.localAddress, config_.port, config_.group);
}

uint32_t FaderLevelCom::command(const uint8_t* message, uint32_t length)
{
    if (message == nullptr || length < 26)
        return kErrNotStarted;
    const uint32_t peer = be32(message + 20);
    const uint16_t port = uint16_t(message[24] << 8 | message[25]);
    if (be32(message + 12) != 0)
        return start(peer, port, message[16]);
    return stop(peer);
}

uint32_t FaderLevelCom::start(uint32_t peer, uint16_t peerPort, uint8_t ownFactor)
{
    onReceived();
    receiver_.start(peer);
    peerPort_ = peerPort;
    ownFactor_ = ownFactor;
    if (config_.localAddress == 0)
        return kErrNotStarted;
    uint32_t result = buildParts(counts_, config_.localAddress, ownFactor_, parts_);
    if (result != 0)
        return result;
    if (store_ != nullptr && peer != 0)
        result = readLevels();
    return result;
}

uint32_t FaderLevelCom::stop(uint32_t address)
{
    if (address == receiver_.peer() && address != 0) {
        receiver_.stop(address);
        ownFactor_ = 0;
    }
    return 0;
}

void FaderLevelCom::refillFactors(uint32_t category)
{
    Part* part = nullptr;
    for (Part& p : parts_)
        if (p.factors[category] != 0)
            part = &p;
    if (part == nullptr)
        return;
    uint8_t* values = part->bytes.data() + part->factors[category];
    for (uint32_t i = 0; i < counts_[category]; ++i) {
        values[2 * i] = sentFactor(config_.unitCategory, fading_[category][i] != 0, factorBytes_[category][i],
                                   ownFactor_);
        values[2 * i + 1] = 0;
    }
}

uint32_t FaderLevelCom::readLevels()
{
    if (store_ == nullptr)
        return kErrNotStarted;
    uint32_t result = 0;
    std::vector<int16_t> levels;
    for (uint32_t c = 1; c < kCategories; ++c) {
        const uint32_t n = counts_[c];
        if (n == 0)
            continue;
        Part* part = nullptr;
        for (Part& p : parts_)
            if (p.levels[c] != 0)
                part = &p;
        if (part == nullptr)
            continue;
        // No provider of the external values exists here: they go out as
        // zeros with the own factor, so that peers find the packet they expect.
        if (c == 6) {
            refillFactors(c);
            continue;
        }
        levels.assign(n, 0);
        if (config_.unitCategory == kUnitConsole)
            store_->readFading(c, fading_[c].data(), n);
        result = store_->readLevels(c, levels.data(), factorBytes_[c].data(), n);
        uint8_t* values = part->bytes.data() + part->levels[c];
        for (uint32_t i = 0; i < n; ++i) {
            values[2 * i] = uint8_t(uint16_t(levels[i]) & 0xFF);
            values[2 * i + 1] = uint8_t(uint16_t(levels[i]) >> 8);
        }
        refillFactors(c);
    }
    return result;
}

void FaderLevelCom::onEvent(uint32_t bits)
{
    if (bits & kEventSecond)
        createSocket();
    if (bits & kEventCycle) {
        for (int i = 0; i < 2; ++i)
            pending_[size_t(i)] = !parts_[size_t(i)].bytes.empty();
        if (store_ != nullptr && receiver_.peer() != 0)
            readLevels();
        sendFaderLevel();
    }
    if (bits & kEventReadable)
        onReceived();
}

uint32_t FaderLevelCom::sendFaderLevel()
{
    uint32_t result = 0;
    for (int k = 0; k < 2; ++k) {
        const int i = (first_ + k) % 2;
        if (!pending_[size_t(i)])
            continue;
        Part& part = parts_[size_t(i)];
        result = 0;
        if (part.bytes.empty() || receiver_.peer() == 0 || !socket_.isOpen()) {
            pending_[size_t(i)] = false;
            result = 1;
            continue;
        }
        stampSendTime(part, clock_());
        const uint32_t sent = socket_.sendTo(part.bytes.data(), uint32_t(part.bytes.size()), receiver_.peer(),
                                             peerPort_);
        if (sent != 0) {
            // The socket is made again at the next second.
            socket_.close();
            first_ = i;
            return kErrNotStarted;
        }
        ++sent_;
        pending_[size_t(i)] = false;
        first_ = (i + 1) % 2;
    }
    return result;
}

uint32_t FaderLevelCom::onReceived()
{
    if (!socket_.isOpen())
        return kErrNotStarted;
    uint8_t buffer[kPacketMax];
    const FaderWriter write = [this](uint32_t category, uint32_t first, const int16_t* levels,
                                     const uint8_t* factors, uint32_t count, uint16_t senderFactor) {
        if (store_ == nullptr || category >= kCategories || first >= counts_[category])
            return;
        // A block that starts inside the category keeps its elements' places;
        // what lies past the category's end is dropped.
        const uint32_t room = counts_[category] - first;
        const FaderFactorChecker checker{config_.unitCategory, senderFactor, ownFactor_};
        store_->writeLevels(category, first, levels, factors, count < room ? count : room, checker);
    };
    for (;;) {
        uint32_t length = 0;
        uint32_t address = 0;
        uint16_t port = 0;
        const uint32_t got = socket_.receive(buffer, sizeof buffer, &length, &address, &port);
        if (got != 0) {
            socket_.close();
            return 0;
        }
        if (length == 0)
            return 0;
        if (store_ != nullptr)
            receiver_.take(buffer, length, address, port, clock_(), write);
    }
}

void runFaderLevelTask(FaderLevelCom& task, const std::atomic<bool>& stop)
{
    using namespace std::chrono;
    auto nextCycle = steady_clock::now();
    auto nextSecond = nextCycle;
    while (!stop.load()) {
        const auto now = steady_clock::now();
        uint32_t bits = 0;
        if (now >= nextCycle) {
            bits |= kEventCycle;
            nextCycle += milliseconds(kCycleMs);
            if (nextCycle < now)
                nextCycle = now + milliseconds(kCycleMs);
        }
        if (now >= nextSecond) {
            bits |= kEventSecond;
            nextSecond = now + seconds(1);
        }
        if (bits != 0)
            task.onEvent(bits);
        const int wait = int(duration_cast<milliseconds>(nextCycle - steady_clock::now()).count());
        pollfd p{task.socketFd(), POLLIN, 0};
        if (p.fd >= 0) {
            if (::poll(&p, 1, wait > 0 ? wait : 0) > 0 && (p.revents & POLLIN))
                task.onEvent(kEventReadable);
        } else if (wait > 0) {
            ::poll(nullptr, 0, wait);
        }
    }
}

} // namespace FaderExchange

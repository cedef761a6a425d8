// The fader level exchange task: every 30 ms it sends the unit's fader
// levels to the peer a start command named, and writes the levels that peer
// sends back into the parameter memory where the factor rules allow.
//
// It speaks only where it was told to: without a configured local address it
// opens no socket at all, it joins a multicast group only when one is
// configured, and it takes datagrams only from the peer of the start command.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "fader_packet.h"

namespace FaderExchange {

// The unit's levels as the task reads and writes them (the Mixing and
// Status memories of the console).
class ILevelStore {
public:
    virtual ~ILevelStore() = default;
    // Elements 0..count-1 of the category's levels, each with its factor byte.
    virtual uint32_t readLevels(uint32_t category, int16_t* levels, uint8_t* factors, uint32_t count) = 0;
    // The fading flags of a console unit's category.
    virtual uint32_t readFading(uint32_t category, uint8_t* flags, uint32_t count) = 0;
    // Writes elements first..first+count-1 of the category where the checker
    // accepts their factor byte.
    virtual uint32_t writeLevels(uint32_t category, uint32_t first, const int16_t* levels, const uint8_t* factors,
                                 uint32_t count, const FaderFactorChecker& checker) = 0;
};

// One UDP socket bound to the configured address and the exchange port.
class UdpEndpoint {
public:
    UdpEndpoint() = default;
    ~UdpEndpoint();
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;

    // Addresses in host order. A group of 0 joins none.
    uint32_t open(uint32_t localAddress, uint16_t port, uint32_t group);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    uint32_t sendTo(const uint8_t* data, uint32_t length, uint32_t address, uint16_t port);
    // 0 and *length 0 when nothing is waiting.
    uint32_t receive(uint8_t* buffer, uint32_t size, uint32_t* length, uint32_t* address, uint16_t* port);

private:
    int fd_ = -1;
};

struct FaderConfig {
    uint8_t unitCategory = 6;   // 1 console, 3 and 6 engines
    uint32_t localAddress = 0;  // host order; 0: not configured, no socket
    uint32_t group = 0;         // multicast group an engine joins; 0: none
    uint16_t port = kPort;
};

constexpr uint32_t kEventCycle = 1;    // every 30 ms
constexpr uint32_t kEventSecond = 2;   // every second
constexpr uint32_t kEventReadable = 4; // datagrams waiting
constexpr uint32_t kCycleMs = 30;
constexpr uint32_t kErrNotStarted = 0x80000000;

class FaderLevelCom {
public:
    using Clock = std::function<uint32_t()>;
    // counts: element counts of categories 1-6. Category 6 (external
    // values) has no provider here: it is sent as zeros and a missing
    // provider is no failure of the start command.
    FaderLevelCom(const FaderConfig& config, const std::array<uint32_t, kCategories>& counts, ILevelStore* store,
                  Clock clock);

    // Command 1: bytes 12-15 start (non-zero) or stop, byte 16 the own
    // factor, 20-23 the peer address (big-endian), 24-25 its port.
    uint32_t command(const uint8_t* message, uint32_t length);
    uint32_t start(uint32_t peer, uint16_t peerPort, uint8_t ownFactor);
    uint32_t stop(uint32_t address);
    void onEvent(uint32_t bits);
    uint32_t sendFaderLevel();
    uint32_t onReceived();
    uint32_t readLevels();

    bool hasSocket() const { return socket_.isOpen(); }
    int socketFd() const { return socket_.fd(); }
    uint32_t peer() const { return receiver_.peer(); }
    const Part& part(int i) const { return parts_[size_t(i)]; }
    uint32_t sentPackets() const { return sent_; }

private:
    uint32_t createSocket();
    void refillFactors(uint32_t category);

    FaderConfig config_;
    std::array<uint32_t, kCategories> counts_{};
    ILevelStore* store_;
    Clock clock_;
    UdpEndpoint socket_;
    Receiver receiver_;
    std::array<Part, 2> parts_{};
    std::array<bool, 2> pending_{};
    int first_ = 0;
    uint16_t peerPort_ = kPort;
    uint8_t ownFactor_ = 0;
    std::array<std::vector<uint8_t>, kCategories> factorBytes_;
    std::array<std::vector<uint8_t>, kCategories> fading_;
    std::atomic<uint32_t> sent_{0};
};

// The task's loop: the 30 ms cycle, the once-a-second socket check and the
// socket's datagrams, until stop is set.
void runFaderLevelTask(FaderLevelCom& task, const std::atomic<bool>& stop);

} // namespace FaderExchange

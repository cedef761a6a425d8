// Service discovery on the console network: a responder answers queries for
// its service name with a prepared packet; a searcher sends its prepared
// query periodically and records every device that answers. Known devices
// expire 7000 ms after they were last heard; observers are told when one is
// added, changes or expires.
//
// The service does its work in passes on a thread of its own (or, for a
// caller that drives it, in cycles the caller runs); socket completions only
// raise bits. Nothing in the program registers a network, so a started
// service ticks over empty tables; it records only devices whose address a
// user configured and answers only to them (the socket service refuses
// others), at most once a second per asking device. A datagram too large for
// a packet is dropped; the socket stays open.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "vsock.h"

namespace OSDP {

constexpr uint32_t OSDP_MIN_LENGTH = 28;
constexpr uint32_t OSDP_MAX_LENGTH = 1306;
constexpr uint32_t OSDP_MAX_DATA = 1024;
constexpr uint32_t OSDP_RECEIVE_SIZE = 1480;
constexpr uint32_t OSDP_EXPIRY_MS = 7000;
constexpr uint32_t OSDP_ANSWER_INTERVAL_MS = 1000;
constexpr int OSDP_NETWORKS = 10;
constexpr int OSDP_SERVICES = 7;
constexpr int OSDP_HOSTS = 128;
constexpr int OSDP_OBSERVERS = 5;
constexpr int OSDP_TX_QUEUE = 135;

// Task-flag bits of the passes.
constexpr uint32_t OSDP_BIT_TICK = 0x80000000;
constexpr uint32_t OSDP_BIT_RESET = 0x40000000;
constexpr uint32_t OSDP_BIT_NOTIFY = 0x20000000;
constexpr uint32_t OSDP_BIT_SOCKET = 0x08000000;
constexpr uint32_t OSDP_BIT_RECEIVE = 0x04000000;
constexpr uint32_t OSDP_BIT_TRANSMIT = 0x02000000;

struct OSDP_PACKET {
    uint8_t kind = 0;  // 1 response, 2 query
    uint8_t version = 0;
    uint8_t type = 0;
    VSOCK_ADDR device{};
    uint8_t hardware[6] = {};
    uint8_t nameLength = 0;
    uint8_t name[255] = {};
    uint16_t dataLength = 0;
    uint8_t data[OSDP_MAX_DATA] = {};
    VSOCK_ADDR local{};
    VSOCK_ADDR sender{};
    uint8_t magic[4] = {};
    uint8_t flags = 0;
    uint8_t family = 0;
};

// 0 and the decoded packet, or 0x80000000 for a datagram that is not one.
uint32_t osdp_decode(const uint8_t* data, uint32_t length, OSDP_PACKET* out);
// A packet of the given parts into buffer (its size at most 1312 bytes).
uint32_t osdp_encode(uint8_t* buffer, uint32_t size, uint32_t* length, bool response, uint8_t version, uint8_t type,
                     const VSOCK_ADDR& device, const uint8_t hardware[6], const char* name, uint32_t nameLength,
                     const uint8_t* data, uint32_t dataLength);
bool osdp_sameAddress(const VSOCK_ADDR& a, const VSOCK_ADDR& b);
bool osdp_samePacket(const OSDP_PACKET& a, const OSDP_PACKET& b);

constexpr uint8_t OSDP_ROLE_RESPONDER = 1;
constexpr uint8_t OSDP_ROLE_SEARCHER = 2;

struct LocalHost {
    OSDP_PACKET packet;
    uint32_t heardAt = 0;
    bool changed = false;
    bool present = false;
    bool used = false;
    uint32_t answeredAt = 0;
    bool answered = false;
};

using OsdpObserver = void (*)(void* user, const LocalHost& host, int32_t present);
using OsdpNotify = void (*)(int32_t serviceId, const VSOCK_EVENT& event);

class Service {
public:
    static Service& instance();

    // With a thread: the service runs its passes by itself; without, the
    // caller runs cycles.
    uint32_t start(bool withThread = true);
    uint32_t stop();
    bool started() const { return starts_ > 0; }

    // Registration (under the tables' lock). Ids, or a negative value when
    // the table is full.
    int32_t addNetwork(const VSOCK_ADDR& local, uint16_t port);
    int32_t addService(int32_t network, uint8_t role, const char* name, const uint8_t* packet, uint32_t length,
                       const VSOCK_ENDPOINT& destination, uint32_t periodMs, bool joinGroup,
                       const VSOCK_ADDR& group, OsdpNotify notify);
    int32_t addObserver(OsdpObserver observer, void* user);
    void requestReset();

    // One cycle: the passes of the bits given and of those pending.
    void cycle(uint32_t bits);
    uint32_t takePending();
    size_t hostCount();
    uint32_t droppedDatagrams() const { return dropped_.load(); }

    // The socket service's completions.
    static void socketCallback(int32_t socketId, VSOCK_EVENT* event);

private:
    Service() = default;
    struct Tx {
        bool queued = false;
        VSOCK_ENDPOINT destination{};
        const uint8_t* data = nullptr;
        uint32_t length = 0;
    };
    struct ServiceRecord {
        bool used = false;
        int32_t id = 0;
        uint8_t role = 0;
        bool joinGroup = false;
        VSOCK_ADDR group{};
        std::vector<uint8_t> name;
        std::vector<uint8_t> packet;
        Tx tx;
        uint32_t periodMs = 0;
        uint32_t periodStart = 0;
        bool started = false;
        OsdpNotify notify = nullptr;
    };
    struct Tracker {
        int32_t socketId = -1;
        uint32_t bits = 0;
        uint32_t sendResult = 0;
        uint32_t receiveError = 0;
        int32_t received = 0;
    };
    struct Network {
        bool used = false;
        VSOCK_ADDR local{};
        uint16_t port = 0;
        int32_t socketId = -1;
        int openState = 0;  // 0 closed, 1 open, 2 failed
        int32_t waiting = 0;
        std::vector<int32_t> services;
        std::vector<Tx*> transmit;
        int txState = 0;
        uint32_t txResult = 0;
        Tracker live, snapshot;
    };

    void post(uint32_t bits);
    void run();
    uint32_t networkPass();
    uint32_t expiryPass();
    uint32_t trackerPass();
    uint32_t receivePass();
    uint32_t transmitPass();
    void observerPass();
    void closeNetwork(Network& n);
    bool queue(Network& n, Tx* item);
    uint32_t handlePacket(Network& n, const OSDP_PACKET& p, const VSOCK_ENDPOINT& from);
    void resetAll();

    std::mutex tables_;
    std::mutex trackers_;
    std::mutex wake_;
    std::condition_variable woken_;
    std::atomic<uint32_t> pending_{0};
    std::atomic<uint32_t> dropped_{0};
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    int starts_ = 0;
    int state_ = 0;
    Network networks_[OSDP_NETWORKS];
    ServiceRecord services_[OSDP_SERVICES];
    LocalHost hosts_[OSDP_HOSTS];
    Tx answers_[OSDP_HOSTS];
    struct ObserverRecord {
        OsdpObserver function = nullptr;
        void* user = nullptr;
    } observers_[OSDP_OBSERVERS];
};

// The start-up and shutdown code's calls.
uint32_t osdp_start();
uint32_t osdp_stop();

} // namespace OSDP

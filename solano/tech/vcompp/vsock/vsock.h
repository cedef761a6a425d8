// The socket service of the console software: asynchronous, event-driven
// sockets on a task of its own ("VSOCK"). Callers open a socket and start an
// operation; they get an immediate result or VSOCK_E_PENDING, and the
// completion later through the callback they gave at open, which runs on the
// service's task with the service's lock held (it must not call back in).
//
// The service is off until vsock_start; the desktop program never starts it.
// Even when it runs, no connection and no datagram goes to an address that is
// not on the list of destinations the user configured (vsock_setDestinations);
// a refused destination answers VSOCK_E_OBJ and is counted.
#pragma once

#include <cstdint>

constexpr uint32_t VSOCK_E_SYS = 0xFACE0000;
constexpr uint32_t VSOCK_E_PAR = 0xFACE0001;
constexpr uint32_t VSOCK_E_NOEXS = 0xFACE0002;
constexpr uint32_t VSOCK_E_OBJ = 0xFACE0003;
constexpr uint32_t VSOCK_E_RES = 0xFACE0004;
constexpr uint32_t VSOCK_E_PENDING = 0xFACE0005;
constexpr uint32_t VSOCK_E_TIMEOUT = 0xFACE0006;
constexpr uint32_t VSOCK_E_BOVR = 0xFACE0007;
constexpr uint32_t VSOCK_E_NODATA = 0xFACE0008;

inline bool vsock_failed(uint32_t r)
{
    return (r & 0xFFFF0000u) == 0xFACE0000u;
}

struct VSOCK_ADDR {
    int32_t family;      // 4, 6, or 0 for none
    uint8_t bytes[16];   // network order; IPv4 uses the first 4
    uint32_t scopeId;    // IPv6 only
};

struct VSOCK_ENDPOINT {
    uint16_t port;       // host order
    VSOCK_ADDR address;
};

constexpr int32_t VSOCK_KIND_UDP = 0;
constexpr int32_t VSOCK_KIND_LISTENER = 1;
constexpr int32_t VSOCK_KIND_CLIENT = 2;
// Option bits of VSOCK_OPEN_PARAM: a UDP socket sends broadcasts only when
// it asks for them.
constexpr int32_t VSOCK_OPTION_BROADCAST = 1;

struct VSOCK_OPEN_PARAM {
    int32_t kind;
    VSOCK_ENDPOINT local;
    int32_t options;
};

struct VSOCK_EVENT {
    int32_t code;    // 0 accepted, 1 connected, 2 sent, 3 received, 4 sent to, 5 received from
    uint32_t result; // a count, a socket id, 0 or a result code
};

using VSOCK_CALLBACK = void (*)(int32_t socketId, VSOCK_EVENT* event);

constexpr uint32_t VSOCK_NOTIFY_CALLBACK = 0x40;
struct VSOCK_NOTIFY {
    uint32_t flags;
    uint32_t reserved[3];
    VSOCK_CALLBACK callback;
};

struct VSOCK_IFADDR {
    int32_t family;
    uint8_t bytes[16];
    uint32_t scopeId;
    uint32_t maskOrPrefix;  // IPv4 mask in network order, or the IPv6 prefix length
};

constexpr int32_t VSOCK_SLOTS = 144;
constexpr int32_t VSOCK_BLOCKS = 288;

// Start and stop (the console's start-up and shutdown code).
uint32_t vsock_start();
uint32_t vsock_stop();
bool vsock_isRunning();

uint32_t vsock_open(const VSOCK_OPEN_PARAM* param, const VSOCK_NOTIFY* notify);
uint32_t vsock_close(int32_t id);
uint32_t vsock_checkOpen(int32_t id);
uint32_t vsock_connect(int32_t id, const VSOCK_ENDPOINT* remote, int32_t wait);
uint32_t vsock_send(int32_t id, const void* data, int32_t length, int32_t wait);
uint32_t vsock_receive(int32_t id, void* buffer, int32_t size, int32_t wait);
uint32_t vsock_sendTo(int32_t id, const void* data, int32_t length, const VSOCK_ENDPOINT* destination, int32_t wait);
uint32_t vsock_receiveFrom(int32_t id, void* buffer, int32_t size, VSOCK_ENDPOINT* sender, int32_t wait);
// Arms a listener: the next connection is accepted and reported as event 0,
// its peer endpoint copied to the caller's endpoint (kept until then).
uint32_t vsock_accept(int32_t id, VSOCK_ENDPOINT* peer);
// The bound local endpoint of an open socket (port 0 until bound).
uint32_t vsock_getLocalEndpoint(int32_t id, VSOCK_ENDPOINT* local);

// Addresses and interfaces.
uint32_t vsock_getInterfaceAddresses(int32_t interfaceIndex, int32_t family, VSOCK_IFADDR* out, int32_t max);
uint32_t vsock_joinGroup(int32_t id, const VSOCK_ADDR* group);
uint32_t vsock_leaveGroup(int32_t id, const VSOCK_ADDR* group);
uint32_t vsock_addressToText(const VSOCK_ADDR* address, char* buffer, uint32_t size);
uint32_t vsock_textToAddress(int32_t family, const char* text, VSOCK_ADDR* out);

// The interface list the service reads, replaceable for tests. An entry per
// adapter in the order the system lists them.
struct VSOCK_ADAPTER {
    int32_t type;         // 6 Ethernet, 71 IEEE 802.11, 24 software loopback, other
    bool up;
    int32_t ipv4Index;    // 0 when the adapter has no IPv4 interface
    int32_t ipv6Index;
    int32_t addressCount;
    VSOCK_IFADDR addresses[16];
};
using VSOCK_ADAPTER_SOURCE = int32_t (*)(VSOCK_ADAPTER* adapters, int32_t max);
void vsock_setAdapterSource(VSOCK_ADAPTER_SOURCE source);

// The destinations the user configured; connections and datagrams go to
// nothing else. Null or count 0: none. A port of 0 allows every port of that
// address.
uint32_t vsock_setDestinations(const VSOCK_ENDPOINT* destinations, int32_t count);
// Whether datagrams from this address may be taken in: a configured
// destination (any port), and a loopback one while the test guard is on.
// Nothing is counted: a stranger's datagram is its receiver's to drop.
bool vsock_sourceConfigured(const VSOCK_ADDR& address);
// How many destinations were refused since the last call.
uint32_t vsock_takeRefusedDestinations();
// A second guard for test builds: only 127.0.0.0/8 and ::1 pass, whatever is
// configured; its refusals are counted apart.
void vsock_setLoopbackGuard(bool on);
uint32_t vsock_loopbackGuardRefusals();

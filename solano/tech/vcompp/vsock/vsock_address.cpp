// The socket service's error map, its address and interface operations and
// the destinations the user allows.
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <mutex>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <vector>

#include "vsock_internal.h"

namespace {

struct ErrorRow {
    int error;
    uint32_t code;
};

// Windows Sockets names of the service's map, in their POSIX form. What a
// call does not list maps to VSOCK_E_SYS (VSOCK_E_PAR for a connect).
const ErrorRow kSocket[] = {{EPROTOTYPE, VSOCK_E_PAR},   {EPROTONOSUPPORT, VSOCK_E_PAR},
                            {ESOCKTNOSUPPORT, VSOCK_E_PAR}, {EAFNOSUPPORT, VSOCK_E_PAR},
                            {EINPROGRESS, VSOCK_E_OBJ},  {ENETDOWN, VSOCK_E_OBJ},
                            {EMFILE, VSOCK_E_RES},       {ENFILE, VSOCK_E_RES},
                            {ENOBUFS, VSOCK_E_RES},      {ENOMEM, VSOCK_E_RES}};
const ErrorRow kClose[] = {{EBADF, VSOCK_E_PAR}, {EINTR, VSOCK_E_OBJ}, {EINPROGRESS, VSOCK_E_OBJ},
                           {ENETDOWN, VSOCK_E_OBJ}, {EAGAIN, VSOCK_E_PENDING}};
const ErrorRow kOption[] = {{EFAULT, VSOCK_E_PAR},   {EINVAL, VSOCK_E_PAR},   {ENOTSOCK, VSOCK_E_PAR},
                            {ENOPROTOOPT, VSOCK_E_PAR}, {EINPROGRESS, VSOCK_E_OBJ}, {ENETDOWN, VSOCK_E_OBJ},
                            {ENETRESET, VSOCK_E_OBJ}, {ENOTCONN, VSOCK_E_OBJ}};
const ErrorRow kBind[] = {{EFAULT, VSOCK_E_PAR},      {ENOTSOCK, VSOCK_E_PAR},   {EADDRNOTAVAIL, VSOCK_E_PAR},
                          {EACCES, VSOCK_E_OBJ},      {EINVAL, VSOCK_E_OBJ},     {EINPROGRESS, VSOCK_E_OBJ},
                          {EADDRINUSE, VSOCK_E_OBJ},  {ENETDOWN, VSOCK_E_OBJ},   {ENOBUFS, VSOCK_E_RES}};
const ErrorRow kListen[] = {{ENOTSOCK, VSOCK_E_PAR},   {EINVAL, VSOCK_E_OBJ},     {EINPROGRESS, VSOCK_E_OBJ},
                            {EOPNOTSUPP, VSOCK_E_OBJ}, {EADDRINUSE, VSOCK_E_OBJ}, {ENETDOWN, VSOCK_E_OBJ},
                            {EISCONN, VSOCK_E_OBJ},    {EMFILE, VSOCK_E_RES},     {ENOBUFS, VSOCK_E_RES}};
const ErrorRow kAccept[] = {{EFAULT, VSOCK_E_PAR},      {ENOTSOCK, VSOCK_E_PAR},   {EINTR, VSOCK_E_OBJ},
                            {EINVAL, VSOCK_E_OBJ},      {EINPROGRESS, VSOCK_E_OBJ}, {EOPNOTSUPP, VSOCK_E_OBJ},
                            {ENETDOWN, VSOCK_E_OBJ},    {ECONNRESET, VSOCK_E_OBJ}, {ECONNABORTED, VSOCK_E_OBJ},
                            {EMFILE, VSOCK_E_RES},      {ENFILE, VSOCK_E_RES},     {ENOBUFS, VSOCK_E_RES},
                            {EAGAIN, VSOCK_E_PENDING}};
const ErrorRow kSend[] = {{EFAULT, VSOCK_E_PAR},        {ENOTSOCK, VSOCK_E_PAR},      {EMSGSIZE, VSOCK_E_PAR},
                          {EINTR, VSOCK_E_OBJ},         {EACCES, VSOCK_E_OBJ},        {EINVAL, VSOCK_E_OBJ},
                          {EINPROGRESS, VSOCK_E_OBJ},   {EOPNOTSUPP, VSOCK_E_OBJ},    {ENETDOWN, VSOCK_E_OBJ},
                          {ENETRESET, VSOCK_E_OBJ},     {ECONNABORTED, VSOCK_E_OBJ},  {ECONNRESET, VSOCK_E_OBJ},
                          {ENOTCONN, VSOCK_E_OBJ},      {ESHUTDOWN, VSOCK_E_OBJ},     {EPIPE, VSOCK_E_OBJ},
                          {EHOSTUNREACH, VSOCK_E_OBJ},  {ENOBUFS, VSOCK_E_RES},       {EAGAIN, VSOCK_E_PENDING},
                          {ETIMEDOUT, VSOCK_E_TIMEOUT}};
const ErrorRow kSendTo[] = {{EDESTADDRREQ, VSOCK_E_PAR}, {EAFNOSUPPORT, VSOCK_E_PAR}, {EADDRNOTAVAIL, VSOCK_E_PAR},
                            {ENETUNREACH, VSOCK_E_OBJ}};
const ErrorRow kReceive[] = {{EFAULT, VSOCK_E_PAR},      {ENOTSOCK, VSOCK_E_PAR},     {EMSGSIZE, VSOCK_E_PAR},
                             {EINTR, VSOCK_E_OBJ},      {EINVAL, VSOCK_E_OBJ},       {EINPROGRESS, VSOCK_E_OBJ},
                             {EOPNOTSUPP, VSOCK_E_OBJ}, {ENETDOWN, VSOCK_E_OBJ},     {ENETRESET, VSOCK_E_OBJ},
                             {ECONNABORTED, VSOCK_E_OBJ}, {ECONNRESET, VSOCK_E_OBJ}, {ENOTCONN, VSOCK_E_OBJ},
                             {ESHUTDOWN, VSOCK_E_OBJ},  {EAGAIN, VSOCK_E_PENDING},   {ETIMEDOUT, VSOCK_E_TIMEOUT}};
const ErrorRow kReceiveFrom[] = {{EFAULT, VSOCK_E_PAR},       {ENOTSOCK, VSOCK_E_PAR},    {EMSGSIZE, VSOCK_E_PAR},
                                 {EINTR, VSOCK_E_OBJ},        {EINVAL, VSOCK_E_OBJ},      {EINPROGRESS, VSOCK_E_OBJ},
                                 {EOPNOTSUPP, VSOCK_E_OBJ},   {ENETDOWN, VSOCK_E_OBJ},    {ENETRESET, VSOCK_E_OBJ},
                                 {EISCONN, VSOCK_E_OBJ},      {ESHUTDOWN, VSOCK_E_OBJ},   {EAGAIN, VSOCK_E_PENDING},
                                 {ETIMEDOUT, VSOCK_E_TIMEOUT}};
// A non-blocking connect under way is pending on this system.
const ErrorRow kConnect[] = {{EINTR, VSOCK_E_OBJ},       {EACCES, VSOCK_E_OBJ},      {EINVAL, VSOCK_E_OBJ},
                             {EALREADY, VSOCK_E_OBJ},    {EADDRINUSE, VSOCK_E_OBJ},  {ENETDOWN, VSOCK_E_OBJ},
                             {EISCONN, VSOCK_E_OBJ},     {ECONNREFUSED, VSOCK_E_OBJ}, {ENETUNREACH, VSOCK_E_OBJ},
                             {EHOSTUNREACH, VSOCK_E_OBJ}, {ECONNRESET, VSOCK_E_OBJ}, {ENOBUFS, VSOCK_E_RES},
                             {EINPROGRESS, VSOCK_E_PENDING}, {EAGAIN, VSOCK_E_PENDING}, {ETIMEDOUT, VSOCK_E_TIMEOUT}};
const ErrorRow kPendingRead[] = {{EFAULT, VSOCK_E_PAR}, {EINVAL, VSOCK_E_PAR}, {ENOTSOCK, VSOCK_E_PAR},
                                 {ENOPROTOOPT, VSOCK_E_PAR}, {EINPROGRESS, VSOCK_E_OBJ}, {ENETDOWN, VSOCK_E_OBJ}};

template <size_t N>
bool find(const ErrorRow (&rows)[N], int error, uint32_t* code)
{
    for (const ErrorRow& r : rows) {
        if (r.error == error) {
            *code = r.code;
            return true;
        }
    }
    return false;
}

std::mutex g_destinationsMutex;
std::vector<VSOCK_ENDPOINT> g_destinations;
std::atomic<uint32_t> g_refused{0};
std::atomic<bool> g_loopbackGuard{false};
std::atomic<uint32_t> g_guardRefusals{0};
std::atomic<VSOCK_ADAPTER_SOURCE> g_adapterSource{nullptr};

bool isLoopback(const VSOCK_ADDR& a)
{
    if (a.family == 4)
        return a.bytes[0] == 127;
    if (a.family == 6) {
        static const uint8_t kOne[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        return std::memcmp(a.bytes, kOne, 16) == 0;
    }
    return false;
}

bool sameAddress(const VSOCK_ADDR& a, const VSOCK_ADDR& b)
{
    if (a.family != b.family)
        return false;
    if (a.family == 4)
        return std::memcmp(a.bytes, b.bytes, 4) == 0;
    return std::memcmp(a.bytes, b.bytes, 16) == 0 && a.scopeId == b.scopeId;
}

int32_t systemAdapters(VSOCK_ADAPTER* adapters, int32_t max)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return -1;
    std::vector<std::string> order;
    std::map<std::string, VSOCK_ADAPTER> byName;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (i->ifa_name == nullptr)
            continue;
        auto [it, fresh] = byName.try_emplace(i->ifa_name);
        VSOCK_ADAPTER& a = it->second;
        if (fresh) {
            order.push_back(i->ifa_name);
            std::memset(&a, 0, sizeof a);
            a.type = 1;
        }
        a.up = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING);
        if (i->ifa_flags & IFF_LOOPBACK)
            a.type = 24;
        if (i->ifa_addr == nullptr)
            continue;
        const int family = i->ifa_addr->sa_family;
        if (family == AF_PACKET && a.type != 24) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
            if (link->sll_hatype == ARPHRD_ETHER) {
                struct stat st {};
                const std::string wireless = std::string("/sys/class/net/") + i->ifa_name + "/wireless";
                a.type = stat(wireless.c_str(), &st) == 0 ? 71 : 6;
            }
            continue;
        }
        if ((family != AF_INET && family != AF_INET6) || a.addressCount >= 16)
            continue;
        VSOCK_IFADDR& e = a.addresses[a.addressCount++];
        std::memset(&e, 0, sizeof e);
        const int index = int(if_nametoindex(i->ifa_name));
        if (family == AF_INET) {
            e.family = 4;
            std::memcpy(e.bytes, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, 4);
            if (i->ifa_netmask)
                std::memcpy(&e.maskOrPrefix, &reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr, 4);
            a.ipv4Index = index;
        } else {
            const auto* a6 = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
            e.family = 6;
            std::memcpy(e.bytes, &a6->sin6_addr, 16);
            if (e.bytes[0] == 0xFE && (e.bytes[1] & 0xC0) == 0x80)
                e.scopeId = a6->sin6_scope_id;
            if (i->ifa_netmask) {
                const auto* m = reinterpret_cast<const sockaddr_in6*>(i->ifa_netmask);
                uint32_t prefix = 0;
                for (int b = 0; b < 16; ++b)
                    prefix += uint32_t(__builtin_popcount(m->sin6_addr.s6_addr[b]));
                e.maskOrPrefix = prefix;
            }
            a.ipv6Index = index;
        }
    }
    freeifaddrs(list);
    int32_t n = 0;
    for (const std::string& name : order) {
        if (n >= max)
            break;
        adapters[n++] = byName[name];
    }
    return n;
}

} // namespace

uint32_t vsock_mapError(VsockCall call, int error)
{
    uint32_t code = 0;
    switch (call) {
    case VSOCK_CALL_SOCKET:
        return find(kSocket, error, &code) ? code : VSOCK_E_SYS;
    case VSOCK_CALL_CLOSE:
        return find(kClose, error, &code) ? code : VSOCK_E_SYS;
    case VSOCK_CALL_SET_OPTION:
    case VSOCK_CALL_NONBLOCKING:
        return find(kOption, error, &code) ? code : VSOCK_E_SYS;
    case VSOCK_CALL_BIND:
        return find(kBind, error, &code) ? code : VSOCK_E_SYS;
    case VSOCK_CALL_LISTEN:
        return find(kListen, error, &code) ? code : VSOCK_E_SYS;
    case VSOCK_CALL_ACCEPT:
        return find(kAccept, error, &code) ? code : VSOCK_E_SYS;
    case VSOCK_CALL_SEND:
        return find(kSend, error, &code) ? code : VSOCK_E_SYS;
    case VSOCK_CALL_SEND_TO:
        return find(kSendTo, error, &code) || find(kSend, error, &code) ? code : VSOCK_E_SYS;
    case VSOCK_CALL_RECEIVE:
        return find(kReceive, error, &code) ? code : VSOCK_E_SYS;
    case VSOCK_CALL_RECEIVE_FROM:
        return find(kReceiveFrom, error, &code) ? code : VSOCK_E_SYS;
    case VSOCK_CALL_CONNECT:
    case VSOCK_CALL_PENDING_CONNECT:
        return find(kConnect, error, &code) ? code : VSOCK_E_PAR;
    case VSOCK_CALL_PENDING_CONNECT_READ:
        return find(kPendingRead, error, &code) ? code : VSOCK_E_SYS;
    }
    return VSOCK_E_SYS;
}

uint32_t vsock_setDestinations(const VSOCK_ENDPOINT* destinations, int32_t count)
{
    if (count < 0 || (destinations == nullptr && count > 0))
        return VSOCK_E_PAR;
    std::lock_guard<std::mutex> lock(g_destinationsMutex);
    g_destinations.assign(destinations, destinations + count);
    return 0;
}

uint32_t vsock_takeRefusedDestinations()
{
    return g_refused.exchange(0);
}

void vsock_setLoopbackGuard(bool on)
{
    g_loopbackGuard.store(on);
}

uint32_t vsock_loopbackGuardRefusals()
{
    return g_guardRefusals.load();
}

bool vsock_destinationAllowed(const VSOCK_ENDPOINT& endpoint)
{
    if (g_loopbackGuard.load() && !isLoopback(endpoint.address)) {
        ++g_guardRefusals;
        return false;
    }
    std::lock_guard<std::mutex> lock(g_destinationsMutex);
    for (const VSOCK_ENDPOINT& d : g_destinations)
        if (sameAddress(d.address, endpoint.address) && (d.port == 0 || d.port == endpoint.port))
            return true;
    ++g_refused;
    return false;
}

bool vsock_sourceConfigured(const VSOCK_ADDR& address)
{
    if (g_loopbackGuard.load() && !isLoopback(address))
        return false;
    std::lock_guard<std::mutex> lock(g_destinationsMutex);
    for (const VSOCK_ENDPOINT& d : g_destinations)
        if (sameAddress(d.address, address))
            return true;
    return false;
}

void vsock_setAdapterSource(VSOCK_ADAPTER_SOURCE source)
{
    g_adapterSource.store(source);
}

uint32_t vsock_getInterfaceAddresses(int32_t interfaceIndex, int32_t family, VSOCK_IFADDR* out, int32_t max)
{
    if (interfaceIndex < 0 || (family != 0 && family != 4 && family != 6) || out == nullptr || max <= 0)
        return VSOCK_E_PAR;
    if (!vsock_isRunning())
        return VSOCK_E_OBJ;
    std::vector<VSOCK_ADAPTER> adapters(32);
    VSOCK_ADAPTER_SOURCE source = g_adapterSource.load();
    const int32_t count = source ? source(adapters.data(), int32_t(adapters.size()))
                                 : systemAdapters(adapters.data(), int32_t(adapters.size()));
    if (count < 0)
        return 0x80000000;
    adapters.resize(size_t(count));
    const VSOCK_ADAPTER* v4 = nullptr;
    const VSOCK_ADAPTER* v6 = nullptr;
    if (interfaceIndex >= 1) {
        int32_t seen = 0;
        for (const VSOCK_ADAPTER& a : adapters) {
            if (a.type != 6 && a.type != 71)
                continue;
            if (++seen == interfaceIndex) {
                v4 = v6 = &a;
                break;
            }
        }
        if (v4 == nullptr)
            return VSOCK_E_NOEXS;
    } else {
        for (const VSOCK_ADAPTER& a : adapters) {
            if (a.type != 24 || !a.up)
                continue;
            if (v4 == nullptr && a.ipv4Index)
                v4 = &a;
            if (v6 == nullptr && a.ipv6Index)
                v6 = &a;
        }
        if (v4 == nullptr && v6 == nullptr)
            return 0x80000000;
    }
    int32_t written = 0;
    if ((family == 0 || family == 4) && v4) {
        for (int32_t i = 0; i < v4->addressCount && written < max; ++i)
            if (v4->addresses[i].family == 4)
                out[written++] = v4->addresses[i];
    }
    if ((family == 0 || family == 6) && v6) {
        for (int32_t i = 0; i < v6->addressCount && written < max; ++i)
            if (v6->addresses[i].family == 6)
                out[written++] = v6->addresses[i];
    }
    return uint32_t(written);
}

namespace {

struct GroupRequest {
    const VSOCK_ADDR* group;
    bool join;
};

uint32_t applyGroup(int fd, const VSOCK_ENDPOINT& local, void* user)
{
    const auto* request = static_cast<const GroupRequest*>(user);
    if (request->group->family != 4 || local.address.family != 4)
        return 0;
    ip_mreq m{};
    std::memcpy(&m.imr_multiaddr, request->group->bytes, 4);
    // Left on the interface it was joined on: the system would otherwise
    // look for the group on the interface of its route.
    std::memcpy(&m.imr_interface, local.address.bytes, 4);
    if (setsockopt(fd, IPPROTO_IP, request->join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &m, sizeof m) != 0)
        return vsock_mapError(VSOCK_CALL_SET_OPTION, errno);
    return 0;
}

} // namespace

uint32_t vsock_joinGroup(int32_t id, const VSOCK_ADDR* group)
{
    if (group == nullptr)
        return VSOCK_E_PAR;
    GroupRequest request{group, true};
    // Only the socket that asks joins: the others keep their own traffic.
    return vsock_forUdpSocket(id, applyGroup, &request);
}

uint32_t vsock_leaveGroup(int32_t id, const VSOCK_ADDR* group)
{
    if (group == nullptr)
        return VSOCK_E_PAR;
    GroupRequest request{group, false};
    return vsock_forUdpSocket(id, applyGroup, &request);
}

// ---- address text --------------------------------------------------------------------------

uint32_t vsock_addressToText(const VSOCK_ADDR* address, char* buffer, uint32_t size)
{
    if (address == nullptr || buffer == nullptr || size == 0)
        return VSOCK_E_PAR;
    char text[64];
    if (address->family == 4) {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", address->bytes[0], address->bytes[1], address->bytes[2],
                      address->bytes[3]);
    } else if (address->family == 6) {
        uint16_t g[8];
        for (int i = 0; i < 8; ++i)
            g[i] = uint16_t(address->bytes[2 * i] << 8 | address->bytes[2 * i + 1]);
        bool mapped = g[5] == 0xFFFF;
        for (int i = 0; i < 5; ++i)
            mapped = mapped && g[i] == 0;
        if (mapped) {
            std::snprintf(text, sizeof text, "::FFFF:%u.%u.%u.%u", address->bytes[12], address->bytes[13],
                          address->bytes[14], address->bytes[15]);
        } else {
            int bestStart = -1, bestLength = 0;
            for (int i = 0; i < 8;) {
                if (g[i] != 0) {
                    ++i;
                    continue;
                }
                int j = i;
                while (j < 8 && g[j] == 0)
                    ++j;
                if (j - i >= 2 && j - i > bestLength) {
                    bestStart = i;
                    bestLength = j - i;
                }
                i = j;
            }
            std::string t;
            for (int i = 0; i < 8; ++i) {
                if (i == bestStart) {
                    t += "::";
                    i += bestLength - 1;
                    continue;
                }
                if (!t.empty() && t.back() != ':')
                    t += ':';
                char group[8];
                std::snprintf(group, sizeof group, "%X", g[i]);
                t += group;
            }
            std::snprintf(text, sizeof text, "%s", t.c_str());
        }
    } else {
        return VSOCK_E_PAR;
    }
    const size_t n = std::strlen(text);
    if (n + 1 > size)
        return 0x80000000;
    std::memcpy(buffer, text, n + 1);
    return 0;
}

namespace {

// Dotted IPv4 text: four decimal numbers 0..255 without leading zeros.
uint32_t parseIPv4(const char* text, uint8_t out[4])
{
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (*p < '0' || *p > '9')
            return 0x80000000;
        if (*p == '0') {
            ++p;
            if (*p >= '0' && *p <= '9')
                return part == 3 ? VSOCK_E_SYS : 0x80000000;
            out[part] = 0;
        } else {
            uint32_t v = 0;
            while (*p >= '0' && *p <= '9') {
                v = v * 10 + uint32_t(*p - '0');
                if (v > 255)
                    return 0x80000000;
                ++p;
            }
            out[part] = uint8_t(v);
        }
        if (part < 3) {
            if (*p != '.')
                return 0x80000000;
            ++p;
        }
    }
    return *p == '\0' ? 0 : 0x80000000;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

uint32_t parseIPv6(const char* text, uint8_t out[16])
{
    uint16_t head[8], tail[8];
    int headCount = 0, tailCount = 0;
    bool gap = false;
    const char* p = text;
    uint8_t v4[4];
    bool hasV4 = false;
    if (p[0] == ':') {
        if (p[1] != ':')
            return 0x80000000;
        gap = true;
        p += 2;
    }
    while (*p) {
        // A dotted IPv4 part may close the text.
        const char* dot = std::strchr(p, '.');
        const char* colon = std::strchr(p, ':');
        if (dot && (colon == nullptr || dot < colon)) {
            if (parseIPv4(p, v4) != 0)
                return 0x80000000;
            hasV4 = true;
            break;
        }
        uint32_t value = 0;
        int digits = 0;
        while (hexValue(*p) >= 0) {
            value = value * 16 + uint32_t(hexValue(*p));
            if (++digits > 4)
                return 0x80000000;
            ++p;
        }
        if (digits == 0 || headCount + tailCount == 8)
            return 0x80000000;
        (gap ? tail[tailCount++] : head[headCount++]) = uint16_t(value);
        if (*p == '\0')
            break;
        if (*p != ':')
            return 0x80000000;
        ++p;
        if (*p == ':') {
            if (gap)
                return 0x80000000;
            gap = true;
            ++p;
        } else if (*p == '\0') {
            return 0x80000000;
        }
    }
    const int groups = headCount + tailCount + (hasV4 ? 2 : 0);
    if (groups > 8 || (!gap && groups != 8) || (gap && groups == 8))
        return 0x80000000;
    uint16_t all[8] = {};
    for (int i = 0; i < headCount; ++i)
        all[i] = head[i];
    const int tailStart = 8 - tailCount - (hasV4 ? 2 : 0);
    for (int i = 0; i < tailCount; ++i)
        all[tailStart + i] = tail[i];
    if (hasV4) {
        for (int i = 0; i < 5; ++i)
            if (all[i] != 0)
                return 0x80000000;
        if (all[5] != 0 && all[5] != 0xFFFF)
            return 0x80000000;
        all[6] = uint16_t(v4[0] << 8 | v4[1]);
        all[7] = uint16_t(v4[2] << 8 | v4[3]);
    }
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = uint8_t(all[i] >> 8);
        out[2 * i + 1] = uint8_t(all[i]);
    }
    return 0;
}

} // namespace

uint32_t vsock_textToAddress(int32_t family, const char* text, VSOCK_ADDR* out)
{
    if (text == nullptr || out == nullptr || (family != 4 && family != 6))
        return VSOCK_E_PAR;
    VSOCK_ADDR parsed{};
    parsed.family = family;
    const uint32_t r = family == 4 ? parseIPv4(text, parsed.bytes) : parseIPv6(text, parsed.bytes);
    if (r != 0)
        return r;
    *out = parsed;
    return 0;
}

#include "plfu_nic.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>

#include "plfu_paths.h"
#include "plfu_utilities.h"

namespace {

std::string dottedText(const sockaddr* a)
{
    char text[INET_ADDRSTRLEN] = "";
    if (a == nullptr || a->sa_family != AF_INET)
        return "";
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
    return text;
}

bool parseDotted(const std::string& text, uint32_t* out)
{
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    *out = a.s_addr;
    return true;
}

} // namespace

bool plfu_readAdapterList(std::vector<PLFU_ADAPTER>* adapters)
{
    if (adapters == nullptr)
        return false;
    adapters->clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    std::map<unsigned, PLFU_ADAPTER> byIndex;
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_name == nullptr || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        const unsigned index = if_nametoindex(i->ifa_name);
        if (index == 0)
            continue;
        PLFU_ADAPTER& adapter = byIndex[index];
        adapter.name = i->ifa_name;
        if (i->ifa_addr == nullptr)
            continue;
        if (i->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
            adapter.ethernet = link->sll_hatype == ARPHRD_ETHER;
            adapter.hardwareLength = std::min<uint32_t>(link->sll_halen, sizeof adapter.hardwareAddress);
            std::memcpy(adapter.hardwareAddress, link->sll_addr, adapter.hardwareLength);
        } else if (i->ifa_addr->sa_family == AF_INET) {
            adapter.addresses.push_back({dottedText(i->ifa_addr), dottedText(i->ifa_netmask)});
        }
    }
    freeifaddrs(list);
    for (auto& [index, adapter] : byIndex)
        adapters->push_back(std::move(adapter));
    return true;
}

uint32_t plfu_readNicPosition(uint32_t kind, uint32_t* position)
{
    const char* key = nullptr;
    uint32_t keySize = 0;
    if (position == nullptr || plfu_getNicKeyName(&key, &keySize, kind) != 0)
        return 0x80000001;
    char value[64] = "";
    if (plfu_readIniString(key, keySize, value, sizeof value) != 0)
        return 0x80000001;
    uint32_t n = 0;
    int digits = 0;
    for (; digits < 3 && std::isdigit(static_cast<unsigned char>(value[digits])); ++digits)
        n = n * 10 + uint32_t(value[digits] - '0');
    if (digits == 0)
        return 0x80000001;
    *position = n;
    return 0;
}

uint32_t plfu_pickNicAddress(const std::vector<PLFU_ADAPTER>& adapters, uint32_t position, uint32_t networkKind,
                             uint32_t* address, uint32_t* mask)
{
    if (address == nullptr || mask == nullptr)
        return 0x80000000;
    *address = 0;
    *mask = 0;
    const bool console = networkKind == 0 || networkKind == 5;
    if (!console && networkKind != 9 && networkKind != 29)
        return 0x80000000;
    if (position >= adapters.size() || !adapters[position].ethernet)
        return 0x80000000;
    for (const PLFU_ADAPTER::Address& a : adapters[position].addresses) {
        if (console && (a.address.compare(0, 11, "192.168.53.") != 0 || a.mask.compare(0, 13, "255.255.255.0") != 0))
            continue;
        uint32_t ip = 0, netmask = 0;
        if (!parseDotted(a.address, &ip) || !parseDotted(a.mask, &netmask))
            return 0x80000000;
        *address = ip;
        *mask = netmask;
        return 0;
    }
    return 0x80000000;
}

uint32_t plfu_getNicMacAddress(uint32_t kind, uint8_t* buffer)
{
    uint32_t position = 0;
    if (buffer == nullptr || plfu_readNicPosition(kind, &position) != 0)
        return 0x80000001;
    std::vector<PLFU_ADAPTER> adapters;
    if (!plfu_readAdapterList(&adapters) || position >= adapters.size())
        return 0x80000000;
    std::memcpy(buffer, adapters[position].hardwareAddress, std::min<uint32_t>(adapters[position].hardwareLength, 6));
    return 0;
}

uint32_t plfu_getNicAddress(uint32_t, uint32_t networkKind, uint32_t* address, uint32_t* mask)
{
    if (address == nullptr || mask == nullptr)
        return 0x80000000;
    *address = 0;
    *mask = 0;
    uint32_t position = 0;
    const uint32_t keyKind = (networkKind == 9 || networkKind == 29) ? 2 : 0;
    if (plfu_readNicPosition(keyKind, &position) != 0)
        return 0x80000000;
    std::vector<PLFU_ADAPTER> adapters;
    if (!plfu_readAdapterList(&adapters))
        return 0x80000000;
    return plfu_pickNicAddress(adapters, position, networkKind, address, mask);
}

// The console's network adapters: the adapter list as the system gives it
// (loopback left out, in interface order), and the picks of the adapter the
// INI file names for the console and the snake network. Nothing here opens a
// socket.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PLFU_ADAPTER {
    std::string name;
    bool ethernet = false;
    uint8_t hardwareAddress[8] = {};
    uint32_t hardwareLength = 0;
    struct Address {
        std::string address, mask;  // dotted texts
    };
    std::vector<Address> addresses;
};

// False when the system's adapter list cannot be read.
bool plfu_readAdapterList(std::vector<PLFU_ADAPTER>* adapters);
// The adapter position the INI key of a NIC kind holds (at most 3 digits).
uint32_t plfu_readNicPosition(uint32_t kind, uint32_t* position);
// The first address of the adapter at `position` that the network kind
// accepts, and its mask, in network byte order.
uint32_t plfu_pickNicAddress(const std::vector<PLFU_ADAPTER>& adapters, uint32_t position, uint32_t networkKind,
                             uint32_t* address, uint32_t* mask);

uint32_t plfu_getNicMacAddress(uint32_t kind, uint8_t* buffer);
uint32_t plfu_getNicAddress(uint32_t ignored, uint32_t networkKind, uint32_t* address, uint32_t* mask);

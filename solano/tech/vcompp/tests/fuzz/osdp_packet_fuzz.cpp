// Fuzz target: a discovery datagram as any device on the network may send it.
// A packet the decoder takes must encode back to the same packet.
#include <cstddef>
#include <cstdint>

#include "Osdp.h"

using namespace OSDP;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    if (length > OSDP_RECEIVE_SIZE)
        return 0;
    OSDP_PACKET p;
    if (osdp_decode(bytes, uint32_t(length), &p) != 0)
        return 0;
    uint8_t again[1400];
    uint32_t n = 0;
    if (osdp_encode(again, sizeof again, &n, p.kind == 1, p.version, p.type, p.device, p.hardware,
                    reinterpret_cast<const char*>(p.name), p.nameLength, p.data, p.dataLength)
        != 0)
        __builtin_trap();
    OSDP_PACKET q;
    if (osdp_decode(again, n, &q) != 0 || !osdp_samePacket(p, q))
        __builtin_trap();
    return 0;
}

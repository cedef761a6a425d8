// Received fader level datagrams: whatever arrives on the port is read
// without reading past it and without writing outside a category.
#include <cstddef>
#include <cstdint>

#include "fader_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FaderExchange::Receiver receiver;
    receiver.start(0x0A000002);
    const FaderExchange::FaderWriter write = [](uint32_t category, uint32_t first, const int16_t*, const uint8_t*,
                                                uint32_t count, uint16_t) {
        if (category == 0 || category > 5 || first + count > 0x20000)
            __builtin_trap();
    };
    // Twice, so the second take compares with what the first one kept.
    for (int i = 0; i < 2; ++i)
        receiver.take(data, uint32_t(size), 0x0A000002, FaderExchange::kPort, uint32_t(i), write);
    return 0;
}

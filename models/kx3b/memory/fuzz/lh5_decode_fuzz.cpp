// Arbitrary bytes as a packed image: the decoder must stay inside its tables,
// its window and the destination, whatever the stream says.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "LH5Decomp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static kx3b::CLH5Decomp decoder;
    static std::vector<uint8_t> out(1 << 16);
    // The destination is sized exactly to the declared size when it fits, so
    // any write past it is caught by the address sanitizer.
    if (size >= 4) {
        const uint32_t declared = (uint32_t(data[0]) << 24) | (uint32_t(data[1]) << 16) | (uint32_t(data[2]) << 8) | data[3];
        if (declared <= out.size()) {
            std::vector<uint8_t> exact(declared);
            decoder.Decode(data, size, exact.data(), exact.size());
            return 0;
        }
    }
    decoder.Decode(data, size, out.data(), out.size());
    return 0;
}

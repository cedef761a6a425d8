#include "RecordChecksum.h"

namespace vega {

uint32_t RecordChecksumValue(const void* record, size_t size)
{
    if (size < 4 || record == nullptr)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(record);
    const size_t words = size / 4 - 1;
    // The wrapping sum of the big-endian words is that of their bytes, each
    // weighed by its place: the bytes of each place are summed apart, two
    // places in 16-bit halves of a word, over blocks short enough that a half
    // cannot overflow (the loop the compiler turns into vector code), and the
    // places are weighed once at the end.
    constexpr size_t kBlock = 256;  // 256 * 0xFF fits in 16 bits
    uint64_t places[4] = {};       // bytes 0 (highest) to 3 of the words
    for (size_t start = 0; start < words; start += kBlock) {
        const size_t end = start + kBlock < words ? start + kBlock : words;
        uint32_t evenPlaces = 0;  // bytes 0 and 2, in the low and high halves
        uint32_t oddPlaces = 0;   // bytes 1 and 3
        for (size_t i = start; i < end; ++i) {
            // Byte 0 lowest, whatever the host's order.
            const uint8_t* b = bytes + 4 * i;
            const uint32_t word =
                uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
            evenPlaces += word & 0x00FF00FFu;
            oddPlaces += (word >> 8) & 0x00FF00FFu;
        }
        places[0] += evenPlaces & 0xFFFFu;
        places[2] += evenPlaces >> 16;
        places[1] += oddPlaces & 0xFFFFu;
        places[3] += oddPlaces >> 16;
    }
    const uint64_t sum = (places[0] << 24) + (places[1] << 16) + (places[2] << 8) + places[3];
    return ~uint32_t(sum);
}

uint32_t CalcRecordChecksum(const void* record, size_t size)
{
    uint8_t stored[4];
    StoreBE32(stored, RecordChecksumValue(record, size));
    uint32_t inStoredOrder;
    std::memcpy(&inStoredOrder, stored, sizeof inStoredOrder);
    return inStoredOrder;
}

void WriteRecordChecksum(void* record, size_t size)
{
    if (size < 4 || record == nullptr)
        return;
    StoreBE32(static_cast<uint8_t*>(record) + RecordChecksumOffset(size), RecordChecksumValue(record, size));
}

bool IsRecordChecksumValid(const void* record, size_t size)
{
    if (size < 4 || record == nullptr)
        return false;
    return LoadBE32(static_cast<const uint8_t*>(record) + RecordChecksumOffset(size)) == RecordChecksumValue(record, size);
}

} // namespace vega

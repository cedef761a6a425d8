// Fuzz target: damaged struct descriptions and records handed to the struct
// conversion, and damaged cuts to the first-leaf lookup. Whatever the bytes,
// every call answers a code and stays inside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "MmsStruct.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> data(bytes, bytes + size);
    const auto length = static_cast<uint32_t>(data.size());

    mms_getFirstLeafData(nullptr, nullptr, nullptr, nullptr, nullptr, data.data(), length, nullptr);

    // The input as a description; the bytes after its records (as its header
    // claims them) as the record, so that well-formed inputs get past the
    // length check.
    uint32_t tagLength = 0;
    if (size >= 88) {
        std::memcpy(&tagLength, &data[80], 4);
        if (std::memcmp(&data[4], "BIG", 3) == 0)
            tagLength = __builtin_bswap32(tagLength);
    }
    const uint64_t recordAt = 88ull + tagLength;
    std::vector<uint8_t> record;
    if (recordAt <= size)
        record.assign(data.begin() + static_cast<std::ptrdiff_t>(recordAt), data.end());
    std::vector<uint8_t> target = record;
    const auto recordLength = static_cast<uint32_t>(record.size());
    mmsConvertStruct(data.data(), length, target.data(), recordLength, data.data(), length, record.data(),
                     recordLength);
    return 0;
}

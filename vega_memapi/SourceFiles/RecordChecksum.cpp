#include "RecordChecksum.h"

namespace vega {

uint32_t RecordChecksumValue(const void* record, size_t size)
{
    if (size < 4 || record == nullptr)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(record);
    const size_t words = size / 4;
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < words; ++i)
        sum += LoadBE32(bytes + 4 * i);
    return ~sum;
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

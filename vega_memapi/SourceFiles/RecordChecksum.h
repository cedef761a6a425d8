// Integrity marks of a stored record: the layout version word after the title
// and the checksum in the record's last whole 32-bit word. Every record that
// the console memory packs, imports or hands to a file codec carries both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "MemTypes.h"

namespace vega {

// The layout version sits right after the 16-byte record title.
inline constexpr size_t kRecordVersionOffset = 16;

// Offset of the checksum word of a record of `size` bytes: the last whole
// 32-bit word; bytes past it (size not a multiple of 4) carry no mark.
inline constexpr size_t RecordChecksumOffset(size_t size) { return (size & ~size_t(3)) - 4; }

// One's complement of the wrapping sum of the big-endian words before the
// checksum word, as a host value. Sizes below 4 have no checksum word and
// give 0 without reading the record.
uint32_t RecordChecksumValue(const void* record, size_t size);

// The same checksum in the byte order in which it is stored: a plain 32-bit
// store of the result into the record's last word puts the big-endian value
// in place.
uint32_t CalcRecordChecksum(const void* record, size_t size);

// Writes the checksum of a record of `size` bytes into its last whole word
// (nothing for sizes below 4).
void WriteRecordChecksum(void* record, size_t size);

// True when the record's last whole word holds the checksum over `size`
// bytes; false for sizes below 4.
bool IsRecordChecksumValid(const void* record, size_t size);

inline uint16_t GetRecordLayoutVersion(const void* record)
{
    return LoadBE16(static_cast<const uint8_t*>(record) + kRecordVersionOffset);
}

inline void SetRecordLayoutVersion(void* record, uint16_t version)
{
    StoreBE16(static_cast<uint8_t*>(record) + kRecordVersionOffset, version);
}

} // namespace vega

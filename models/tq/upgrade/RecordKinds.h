// The record kinds of the TQ console memory that its files carry: the record
// variants of the 30 libraries and the current-memory collection, with their
// record type, current layout version and record size.
#pragma once

#include <cstdint>

namespace tq {

struct RecordKind {
    uint16_t recordType;
    uint16_t currentVersion;
    uint32_t size;  // current record size
};

inline constexpr uint32_t kLibraryCount = 30;
inline constexpr uint32_t kCurrentMemoryCollection = 25;
inline constexpr uint16_t kCurrentMemoryRecordType = 71;
inline constexpr uint16_t kSceneRecordType = 0;

// Variants of a library (0 for a number that is no library).
uint32_t VariantCount(uint32_t library);
// The kind of a library variant; null when there is none.
const RecordKind* LibraryKind(uint32_t library, uint32_t variant);
// The kind of the current-memory record (collection 25).
const RecordKind& CurrentMemoryKind();
// Largest record size of a library's variants (its entry size).
uint32_t LibraryRecordSize(uint32_t library);

} // namespace tq

#pragma once

#include <cstdint>
#include <vector>

#include "RecordLayout.h"

namespace jn8s {

// The record version table of the JN8S memory with the older layouts of the
// seven record types that had them, each with the upgrade that turns a
// stored record of that version into the current layout.
const vega::RecordVersion* const* RecordVersionsWithUpgrades(const vega::RecordVersion* const* current,
                                                             uint32_t recordTypes);

// The layout of an older version, or null; for the tests.
const vega::RecordLayout* OlderLayout(uint32_t recordType, uint32_t version);
// The packed size of a layout under the shapes the version stores.
uint32_t StoredLayoutSize(uint32_t recordType, uint32_t version);

}  // namespace jn8s

namespace jn8s {
// Writes a value into a record of an older version (for building test records).
bool SetStoredValue(uint8_t* record, uint32_t recordType, uint32_t version, uint32_t element, uint32_t parameter,
                    uint32_t index, int32_t value);
}  // namespace jn8s

namespace jn8s {
// Brings a stored record of an older version of its record type into the
// current layout. Returns 0 with `current` empty when the record needs no
// upgrade (its version is the current one, or one this table does not know,
// which the memory then refuses); 0 with `current` filled after an upgrade;
// 0xFFFA for a record of another length than its version's, 0xFFFE for a
// bad checksum.
uint32_t UpgradeStoredRecord(uint32_t recordType, const uint8_t* record, uint32_t length, std::vector<uint8_t>& current);
}  // namespace jn8s

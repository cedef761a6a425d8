// Upgrades of stored scene records of layouts 0-5 to the current layout 6.
#pragma once

#include <cstdint>

namespace tq {

// The values of the console memory that reads a file, as far as an upgrade
// needs them. Given explicitly to every routine that reads live values, so
// two models never share one.
class ILiveValues {
public:
    virtual ~ILiveValues() = default;
    virtual int32_t Value(uint32_t element, uint32_t instance, uint32_t param) const = 0;
};

// Result codes of the record upgrades and the import.
inline constexpr uint16_t kRecordOk = 0;
inline constexpr uint16_t kRecordBadChecksum = 0xFFFE;
inline constexpr uint16_t kRecordUnknownLayout = 0xFFF7;
inline constexpr uint16_t kRecordMissingBuffer = 0xFFFD;

// Converts a stored scene record of layout `version` (0-5) into the current
// layout in dst (dstLen at least the current record size; the checksum goes
// into dst's last whole word). Values the old layout lacks take the initial
// scene record's values; layouts 0 and 1 take elements 734-746 from the live
// memory's elements 359-371, or their initial values when there is none.
// A source shorter than a record of its layout is refused (kRecordUnknownLayout)
// and dst is not touched.
uint16_t UpgradeSceneRecord(uint16_t version, const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen,
                            const ILiveValues* memory);

} // namespace tq

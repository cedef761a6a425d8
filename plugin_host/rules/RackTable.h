// The Coral rack plug-ins the console accepts, with the slots each takes
// and its placement kind. Two tables: the full one of the full engine and a
// reduced one for every other operating mode. Look-ups match names exactly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KestrelHost {

struct PluginRackEntry {
    const char* name; // at most 16 characters; empty ends the table
    int32_t slots;    // 1 to 16
    uint8_t kind;
};

enum class RackTableVariant { Full, Reduced };

extern const PluginRackEntry kPluginRackTableFull[];
extern const size_t kPluginRackTableFullRows;
extern const PluginRackEntry kPluginRackTableReduced[];
extern const size_t kPluginRackTableReducedRows;

// Row i of the variant; the empty end row for an index past the table (and
// from 128 on).
const PluginRackEntry& getPluginRackEntry(RackTableVariant variant, size_t row);
// 0 with the slots (0 for a name not listed); 0x80000001 for a null output.
int32_t getPluginSlotCount(RackTableVariant variant, const char* name, int32_t* slots);
// 0 with the placement kind (0 for a name not listed); 0x80000001 for a null output.
int32_t getPluginPlacementKind(RackTableVariant variant, const char* name, uint8_t* kind);

} // namespace KestrelHost

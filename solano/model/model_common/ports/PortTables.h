// The tables of channel ids and port codes, kept as data: each array is
// generated from a CSV file of data/ by data/gen_port_tables.py into
// generated/PortTables.cpp (see data/README.md for what they were derived
// from). Counts are checked by the generator and by the ports test.
#pragma once

#include <cstdint>

namespace DeviceControl {

// --- channel ids and port codes ------------------------------------------------------
struct ChannelKindRow {
    uint32_t kind;
    const char* name;
};
inline constexpr uint32_t kChannelKindCount = 14;
extern const ChannelKindRow kChannelKinds[kChannelKindCount];

struct ChannelGridRow {
    uint32_t kind, rows, columns;
};
inline constexpr uint32_t kChannelGridCount = 6;
extern const ChannelGridRow kChannelGrids[kChannelGridCount];

inline constexpr uint32_t kDeviceModelNameCount = 8;
extern const char* const kDeviceModelNames[kDeviceModelNameCount];  // 8 bytes, blank padded

enum class BusLayout : uint8_t { Flat, Stereo, None, Grid };
struct BusPortKindRow {
    uint32_t portKind;
    uint32_t channelKind;
    BusLayout layout;
};
inline constexpr uint32_t kBusPortKindCount = 9;
extern const BusPortKindRow kBusPortKinds[kBusPortKindCount];

enum class LocalCondition : uint8_t { SubSlot0, Slot0, Slot1, None };
enum class LocalSecond : uint8_t { Slot, Port16, SubSlot, None };
struct LocalPortKindRow {
    uint32_t portKind;
    LocalCondition condition;
    LocalSecond second;
    bool portModulo16;
};
inline constexpr uint32_t kLocalPortKindCount = 12;
extern const LocalPortKindRow kLocalPortKinds[kLocalPortKindCount];

struct IoUnitCategoryRow {
    uint32_t portKind, firstSlot, lastSlot, category;
};
inline constexpr uint32_t kIoUnitCategoryCount = 7;
extern const IoUnitCategoryRow kIoUnitCategories[kIoUnitCategoryCount];

} // namespace DeviceControl

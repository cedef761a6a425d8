// Patch parameters as a routing matrix: which stored values mean "nothing
// patched", how a source port code splits into a source family and an offset
// inside it, how a destination (family base and offset) becomes a port code,
// and which destination parameters exist with how the indices of their
// memory address give the destination's offset. Four definitions serve the
// Dante network, one the console's own ports and the I/O racks.
#pragma once

#include <cstdint>
#include <vector>

#include "ConsoleTables.h"

namespace DeviceControl {

inline constexpr uint32_t kIoOuterMask = 0xF8000;      // slot
inline constexpr uint32_t kIoInnerMask = 0x7000;       // sub-slot
inline constexpr uint32_t kRackOuterMask = 0x1FE00000; // rack kind
inline constexpr uint32_t kRackInnerMask = 0xFF000;    // rack number

struct SourceFamily {
    uint32_t base, size;
};

struct PatchDefinition {
    bool (*isNone)(uint32_t code);
    uint32_t (*decode)(uint32_t* base, uint32_t* offset, uint32_t code);
    uint32_t (*encode)(uint32_t* code, uint32_t base, uint32_t offset);
    std::vector<SourceFamily> families;
    std::vector<PatchDestinationRow> destinations;
};

bool isPortCodeNoneOrAny(uint32_t code);
uint32_t depositBits(uint32_t mask, uint32_t value);
// The number of inner values per outer value a range row spans.
uint32_t spanOf(const PortRangeRow& row);
uint32_t decodeByPortRanges(const PortRangeRow* table, uint32_t rows, uint32_t* base, uint32_t* offset, uint32_t code,
                            uint32_t outerMask, uint32_t innerMask);
uint32_t encodeByPortRanges(const PortRangeRow* table, uint32_t rows, uint32_t* code, uint32_t base, uint32_t offset,
                            uint32_t outerMask, uint32_t innerMask);
uint32_t decodeIOByRanges(const PortRangeRow* table, uint32_t rows, uint32_t* base, uint32_t* offset, uint32_t code);
uint32_t encodeIOByRanges(const PortRangeRow* table, uint32_t rows, uint32_t* code, uint32_t base, uint32_t offset);
uint32_t decodeRackByRanges(const PortRangeRow* table, uint32_t rows, uint32_t* base, uint32_t* offset, uint32_t code);
uint32_t encodeRackByRanges(const PortRangeRow* table, uint32_t rows, uint32_t* code, uint32_t base, uint32_t offset);

uint32_t internalPortDecode(uint32_t* base, uint32_t* offset, uint32_t code);
uint32_t internalPortEncode(uint32_t* code, uint32_t base, uint32_t offset);
uint32_t danteInputDecode(uint32_t* base, uint32_t* offset, uint32_t code);
uint32_t danteInputEncode(uint32_t* code, uint32_t base, uint32_t offset);
uint32_t danteOutputDecode(uint32_t* base, uint32_t* offset, uint32_t code);
uint32_t danteOutputEncode(uint32_t* code, uint32_t base, uint32_t offset);
uint32_t dantePoolDecode(uint32_t* base, uint32_t* offset, uint32_t code);
uint32_t dantePoolEncode(uint32_t* code, uint32_t base, uint32_t offset);
uint32_t danteTargetSlotDecode(uint32_t* base, uint32_t* offset, uint32_t code);
uint32_t danteTargetSlotEncode(uint32_t* code, uint32_t base, uint32_t offset);

// The five definitions: the internal one first, then the Dante network's
// inputs, remote-controlled outputs, pool assignments and target slots.
const PatchDefinition& internalPatchDefinition();
const PatchDefinition& danteInputPatchDefinition();
const PatchDefinition& danteOutputPatchDefinition();
const PatchDefinition& dantePoolPatchDefinition();
const PatchDefinition& danteTargetSlotPatchDefinition();

// Index-offset functions: the offset of a destination from the indices of
// its memory address (0 for no indices).
uint32_t offsetBy16(const uint32_t* i, uint32_t n);
uint32_t offsetBy256(const uint32_t* i, uint32_t n);
uint32_t offsetBy128From1(const uint32_t* i, uint32_t n);
uint32_t inPatchOffset(const uint32_t* i, uint32_t n);
uint32_t localDAOffset(const uint32_t* i, uint32_t n);
uint32_t localCardOffset(const uint32_t* i, uint32_t n);
uint32_t offsetBy2(const uint32_t* i, uint32_t n);
uint32_t coralSlotInputOffset(const uint32_t* i, uint32_t n);
uint32_t inputInsertOffset(const uint32_t* i, uint32_t n);
uint32_t mixInsertOffset(const uint32_t* i, uint32_t n);
uint32_t matrixInsertOffset(const uint32_t* i, uint32_t n);
uint32_t stereoInsertOffset(const uint32_t* i, uint32_t n);
uint32_t monitorInsertOffset(const uint32_t* i, uint32_t n);
uint32_t cueInsertOffset(const uint32_t* i, uint32_t n);
uint32_t surroundMonitorInsertOffset(const uint32_t* i, uint32_t n);
uint32_t firstIndexOffset(const uint32_t* i, uint32_t n);
uint32_t snakeUnitOffset(const uint32_t* i, uint32_t n);
uint32_t danteOutputOffset(const uint32_t* i, uint32_t n);
uint32_t dantePoolOffset(const uint32_t* i, uint32_t n);
uint32_t danteTargetSlotOffset(const uint32_t* i, uint32_t n);

} // namespace DeviceControl

// The TQ scene record: its seven layouts (6 is current), where each value of
// a layout lies, and the initial scene record, as the TQ model table gives
// them (record type 0 and initial image 1).
#pragma once

#include <cstdint>
#include <vector>

#include "RecordLayout.h"

namespace tq::scene {

struct PadRun {
    uint32_t offset;
    uint32_t length;
};

inline constexpr uint16_t kCurrentVersion = 6;
inline constexpr uint32_t kRecordSize = 39448;
// Size of a record of each layout as the packing rule gives it, and as
// records of that layout are stored (layouts 0 and 1 store the values of
// elements 162-166 in 8 bits).
inline constexpr uint32_t kPackedSize[7] = {32464, 32660, 34692, 38136, 38288, 38824, 39448};
inline constexpr uint32_t kStoredSize[7] = {32392, 32588, 34692, 38136, 38288, 38824, 39448};

// The layout descriptor of a version (0-6), in the console memory's format.
const vega::RecordLayout& Layout(uint16_t version);
// Element shapes as the current layout stores them; `stored` gives the
// narrower shapes of stored records of layouts 0 and 1.
const vega::IRecordShapes& Shapes(bool narrowStored = false);

// Where one value lies in a record.
struct ValuePlace {
    uint32_t offset;  // byte of the value (of its bit for a bit value)
    uint8_t bit;      // bit within that byte for a bit value
    uint8_t type;     // vega value type
};

// Finds (element, parameter, instance) in a record of the given layout, as
// stored. False when the layout does not hold it.
bool Locate(uint16_t version, uint32_t element, uint32_t param, uint32_t instance, ValuePlace* place);

// Values of a record of the current layout; 0 and false for a value the
// layout does not hold.
int32_t ReadValue(const uint8_t* record, uint32_t element, uint32_t param, uint32_t instance, bool* found = nullptr);
bool WriteValue(uint8_t* record, uint32_t element, uint32_t param, uint32_t instance, int32_t value);

// Instance and parameter count of an element of the current layout (false
// when the scene record does not hold the element).
bool ElementShape(uint32_t element, uint32_t* instances, uint32_t* params);

// The initial scene record (current layout, title "Initial Data    ",
// valid checksum). Built once, shared, never changed.
const uint8_t* InitialRecord();

// The pad bytes of the current layout (no value covers them).
const std::vector<PadRun>& PadRuns();
// Writes zero into every pad byte of a current-layout record.
void ClearPadBytes(uint8_t* record);

} // namespace tq::scene

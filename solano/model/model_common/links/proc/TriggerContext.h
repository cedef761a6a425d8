// What a table-driven link's reaction works with: the fields of its trigger
// rows, the request's element indices and write arguments, and reads and
// writes of any of its rows at an address.
#pragma once
#include <cstdint>

#include "TriggerRow.h"

class OVariant;
class OVariantArray;

namespace MMS {
class IField;
class ISetChecker;
}

namespace ParameterProc {

// The arguments a field write takes after the address, passed through from
// the request to every write of its reaction. The low byte of option is the
// write-flags byte; a link that spreads one change sets bit 0x80 on every
// write after the first.
struct WriteArgs {
    bool notifyWriter = true;
    uint32_t option = 0;
    uint32_t writerTask = 0;
    uint32_t option2 = 0;
    MMS::ISetChecker* checker = nullptr;
};

struct ReadArgs {
    uint8_t* writerByte = nullptr;
    bool clear = false;
    uint32_t taskId = 0;
};

struct TriggerContext {
    MMS::IField* const* fields = nullptr;
    uint32_t rowCount = 0;
    const uint32_t* address = nullptr;  // the request's element indices (5)
    uint32_t levels = 0;
    WriteArgs args;
    uint8_t flags = 0;
    const TriggerRow* table = nullptr;
    const uint32_t* rowLevels = nullptr;
    const uint32_t (*rowIds)[5] = nullptr;

    uint32_t getValue(OVariant* value, uint32_t row, const uint32_t* at) const;
    uint32_t setValue(const OVariant& value, uint32_t row, const uint32_t* at) const;
    uint32_t getValues(OVariantArray* values, uint32_t row, const uint32_t* from, const uint32_t* to) const;
    uint32_t setValues(const OVariantArray& values, uint32_t row, const uint32_t* from, const uint32_t* to,
                       bool fill) const;
    uint32_t getElementCount(uint32_t* count, uint32_t row, uint32_t level) const;
    // The request's index at a level (0 beyond its levels).
    uint32_t index(uint32_t level) const { return address && level < levels && level < 5 ? address[level] : 0; }

private:
    MMS::IField* fieldOf(uint32_t row) const;
    uint32_t option() const { return (args.option & ~0xFFu) | flags; }
};

} // namespace ParameterProc

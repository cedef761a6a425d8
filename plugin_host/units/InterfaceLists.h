// The lists the host builds from the pointer-and-byte-count arguments of
// interface operations: a new instance's initial values, and rack names
// keyed by rack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "units/UnitHost.h"

namespace KestrelHost {

struct KeyedText {
    uint32_t key = 0;
    std::string text;
};

// A new instance's values and its two options (the bypass values of sides
// L and R). A byte count that is not a multiple of 4 answers 0x80000001 and
// leaves the output as it was; a null pointer gives an empty list.
int32_t fillInitialValues(const uint32_t* values, uint32_t bytes, int32_t first, int32_t second, UnitState* out);

// One (key, text) per index of two lists of equal length: keys of 4 bytes,
// text pointers of a pointer's width. A key byte count that is not a
// multiple of 4 answers 0x80000001, a text byte count that is not a
// multiple of the pointer width 0x80000002, counts that differ 0x80000003;
// a null list with a non-zero count 0x80000001. A refusal leaves the output
// as it was. Each text is copied up to its terminator.
int32_t fillKeyedTexts(const uint32_t* keys, uint32_t keyBytes, const char* const* texts, uint32_t textBytes,
                       std::vector<KeyedText>* out);

} // namespace KestrelHost

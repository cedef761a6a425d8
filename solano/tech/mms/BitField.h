// Filter bitmaps, bit ranges, address arithmetic and path-text building shared
// by the parameter tree, the field and the users of export data.
//
// Filter bitmaps number their bits most significant bit first: bit n lies in
// byte n / 8 under 0x80 >> (n % 8). (Bit parameters inside value data are
// packed the other way round.)
#pragma once
#include <cstddef>
#include <cstdint>

#include "MmsResult.h"

// true when bit n is set; false for a null bitmap.
bool mms_isFilterBitSet(const uint8_t* bitmap, uint32_t n);
// Sets or clears bit n. Answers 0x100 after a set (also when already set),
// 0x100 after clearing a set bit, 0 after clearing a clear one or for null.
uint32_t mms_setFilterBit(uint8_t* bitmap, uint32_t n, bool set);
// true when any of bits first .. first + count - 1 is set; false for null.
bool mms_isAnyBitSet(const uint8_t* bitmap, uint32_t first, uint32_t count);
// Sets or clears bits first .. first + count - 1; 0x100 when any bit changed.
uint32_t mms_setBitRange(uint8_t* bitmap, uint32_t first, uint32_t count, bool set);
// Copies count bits; a null source clears the target range (and answers as
// mms_setBitRange does); a null target answers 0x80000002; else 0.
uint32_t mms_copyBitRange(uint8_t* target, uint32_t targetFirst, const uint8_t* source,
                          uint32_t sourceFirst, uint32_t count);

// base + offset + elementSize * index
uint8_t* mms_elementAddress(uint8_t* base, uint32_t offset, uint32_t elementSize, uint32_t index);

struct MmsStrideRecord {
    uint8_t* base;
    uint32_t stride;
};
// base + index * stride
uint8_t* mms_strideAddress(const MmsStrideRecord& record, uint32_t index);

// Product over the levels of (to - from + 1), from counting as 0 when null.
// 0 when a to lies below its from, when to is null or levels is 0.
uint32_t mms_rangeElementCount(const uint32_t* from, const uint32_t* to, uint32_t levels);

// Splits a type code: 256 (bit) gives kind 1 and size 1; otherwise the size is
// the low byte (the text size for strings) and the kind the second byte
// (0 signed, 1 unsigned, 2 text, 3 float, anything else 5). Answers 0.
uint32_t mms_decodePrmType(uint32_t* kind, uint32_t* elementSize, uint32_t typeCode, uint32_t textSize);

// Reverses 2, 4 or 8 bytes in place; other widths are left alone. Answers 0.
uint32_t mms_swapBytes(void* value, uint32_t width);

// Copies a name of 1 to 23 characters (counted within 24) with its
// terminator into a 24-byte target; empty or 24+ characters: 0x80000002.
uint32_t mms_copyTagName(char* target, const char* source);

// Appends a name (counted within 24 characters) to the text in the buffer,
// after "/" when the text is not empty, or after a leading "/" when it is empty
// and leadingSlash is set. Writes no terminator: pass a zero-filled buffer.
// 0x80000002 when bufferSize < text length + name length + 1.
uint32_t mms_appendPathName(char* buffer, uint32_t bufferSize, const char* name, bool leadingSlash);
// Adds to length what mms_appendPathName would append.
uint32_t mms_addPathNameLength(uint32_t* length, const char* name, bool leadingSlash);

// A chain of entries inside one block, each beginning with the 32-bit offset
// (from the base) of the next entry; 0 ends the chain.
struct MmsChainCursor {
    uint8_t* base = nullptr;
    uint32_t offset = 0;
};
// The current entry's address, moving the cursor on; null at the end.
uint8_t* mms_nextChainEntry(MmsChainCursor* cursor);

// Length of a text counted within at most maximum bytes.
uint32_t mms_strnlen(const char* text, uint32_t maximum);

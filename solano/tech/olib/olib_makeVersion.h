// Packed version numbers: byte 3 'V' or 'R', byte 2 the major number, byte 1
// the two minor digits as one number (d1 * 10 + d2), byte 0 the letter
// ('a' = 0).
#pragma once

#include <cstdint>

// kind 0 'R', 1 'V'; major 0..255; digits 0..9; letter a..z (either case).
// 0, or 0x80000000 with out = 0 (a null out only answers 0x80000000).
uint32_t olib_makeVersion(uint32_t* out, uint32_t kind, uint32_t major, uint32_t minor1, uint32_t minor2, char letter);
// Every output is optional; 0x80000000 for a value that does not split.
uint32_t olib_splitVersion(bool* isV, uint32_t* major, uint32_t* minor1, uint32_t* minor2, char* letter, uint32_t value);
// "V1.23" or "V1.23c"; "V?.???" with 0x80000000 for a value that does not split.
uint32_t olib_formatVersion(char* buffer, uint32_t size, uint32_t value);

// Scene numbers ("%d.%02d" of a number in hundredths, "0.00" the initial
// scene) and the file names of new list items.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace MMSFUNC {

// The highest scene number the list arrays can hold without cutting it:
// their entries are 8 bytes with the terminating zero.
inline constexpr int32_t kMaxSceneNumber = 99999;  // "999.99"
inline constexpr const char* kInitialSceneNumber = "0.00";

// Reads "W.HH" (whole scenes without leading zeros, a point, exactly two
// digits: the text formatSceneNumber writes) into hundredths; false for
// anything else, including numbers above 999.99.
bool parseSceneNumber(const char* text, int32_t* hundredths);
// Writes "%d.%02d" into out (size bytes); 0x80000000 when the number is
// outside 0..999.99 or out is too small (out is then empty).
uint32_t formatSceneNumber(int32_t hundredths, char* out, size_t size);

// 32 upper-case hexadecimal digits of a fresh 16-byte id, ".", extension.
// 0x80000000 and an empty name when no id is given or the name fails the
// file-name check.
uint32_t makeItemFileName(const uint8_t id[16], const char* extension, std::string* name);

// Gives "stem (2).ext", "stem (3).ext" ... while taken(name) holds.
std::string uniqueItemFileName(std::string name, bool (*taken)(const std::string&, const void*), const void* context);

} // namespace MMSFUNC

// The scene and library lists keep the file name of each item (and a value
// beside it, such as its title) in the parameter memory: the clean-up of
// names whose file is gone, over the addresses of those parameters.
#pragma once
#include <cstdint>

namespace FILECACHE {
class VDir;
}

namespace MMSFUNC {

class MMSAddress;

// Reads every name the address matches, and the values of second when
// given; empties each name of at least one character that the cache holds no
// file of, and the value at the same position of second; writes both back.
// 0x80000000 without a name address, or when a read or a write fails (then
// nothing read afterwards is written).
uint32_t clearMissingFileNames(const MMSAddress* names, const MMSAddress* second, const FILECACHE::VDir& cache);

} // namespace MMSFUNC

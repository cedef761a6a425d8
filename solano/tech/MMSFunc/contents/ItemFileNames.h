// The scene and library lists keep the file name of each item (and a value
// beside it, such as its title) in the parameter memory: the clean-up of
// names whose file is gone, over the addresses of those parameters.
#pragma once
#include <cstdint>
#include <string>

namespace FILECACHE {
class VDir;
}

namespace MMSFUNC {

class MMSAddress;

// Whether a list's item file is there, asked of the file system itself for
// the exact name (a folder listing may be cut short, and a cut listing must
// never make a file count as gone). A link is not the list's file, whatever
// it points at; kUnknown when the file system gives no clear answer.
enum class ItemFileState { kPresent, kMissing, kLink, kUnknown };
ItemFileState itemFileState(const std::string& folder, const std::string& name);

// Reads every name the address matches, and the values of second when
// given; empties each name of at least one character whose file the file
// system says is missing from the cache's folder (never from the cache's
// listing, which may be cut), and the value at the same position of second;
// writes both back.
// 0x80000000 without a name address, or when a read or a write fails (then
// nothing read afterwards is written).
uint32_t clearMissingFileNames(const MMSAddress* names, const MMSAddress* second, const FILECACHE::VDir& cache);

} // namespace MMSFUNC

// Functions shared by the scene and library lists: digests of item data and
// item files, listing and removal of item files in a folder cache, names of
// files that no longer exist, a field with the roots of another, and the
// channel roots of the name and assignment library kinds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileCacheResult.h"

class OVariant;

namespace MMS {
class IField;
}

namespace FILECACHE {
class VDir;
class VDirTreeItem;
}

namespace MMSFUNC {

using FILECACHE::Result;

inline constexpr uint32_t kDigestSize = 16;
inline constexpr const char* kInitialSceneFile = "InitialSceneData.dms";
inline constexpr const char* kRecallUndoSceneFile = "RecallUndoSceneData.dms";

// MD5 of the bytes into the first 16 bytes of digest.
Result digestOfData(const void* bytes, uint32_t length, uint8_t* digest, uint32_t digestSize);
// MD5 of a file's contents; a file that cannot be read to its end gives a
// failure and leaves the digest untouched.
Result digestOfFile(const char* path, uint32_t pathLength, uint8_t* digest, uint32_t digestSize);

// Defines in target every root of source (same ids, same layout).
Result defineSameRoots(MMS::IField* target, MMS::IField* source);

bool isListedItemFile(const FILECACHE::VDirTreeItem& item, const std::vector<OVariant>* excludedNames,
                      bool leaveFixed);
Result collectItemFiles(std::vector<std::string>& names, const FILECACHE::VDir& cache,
                        const std::vector<OVariant>* excludedNames, bool leaveFixed);
// Remove the listed files (all of them, last first; or the first) from the
// cache and the disk and drop their names; the first failure is answered.
Result removeItemFiles(std::vector<std::string>& names, FILECACHE::VDir& cache);
Result removeFirstItemFile(std::vector<std::string>& names, FILECACHE::VDir& cache);

// Empties every name of at least one character that the cache holds no file
// of, and the value at the same position of second when given. The caller
// reads the names from, and writes them back to, its parameter addresses.
Result clearMissingFileNames(std::vector<std::string>& names, std::vector<std::string>* second,
                             const FILECACHE::VDir& cache);

struct ChannelRoot {
    const char* root;
    int stereo;
};
// The channel roots of library kinds 8 to 12; none (count 0) for others.
const ChannelRoot* libraryChannelRoots(int libraryKind, uint32_t* count);

}  // namespace MMSFUNC

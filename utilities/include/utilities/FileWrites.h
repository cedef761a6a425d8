#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "utilities/UtilitiesExport.h"

// The one road by which the bytes of a file the program makes reach the
// system: the converted files and the console's own files. A test puts a
// write that fails as a full disk does in its place.
namespace filewrites {

using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t count);

// As the system's write(2), errno included.
UTILITIES_EXPORT ssize_t write(int fd, const void* data, std::size_t count);
// Replaces the system's write for every later call; null puts it back.
UTILITIES_EXPORT void setWriteCall(WriteCall call);

// What a write that failed found full.
enum class Full {
    Disk,         // ENOSPC
    Quota,        // EDQUOT
    DiskOrQuota,  // a cause that does not tell the two apart
};
// Disk or Quota for those two error numbers, nothing for any other.
UTILITIES_EXPORT std::optional<Full> fullFor(int error);
// "the disk holding its folder F is full: nothing was written, and a file
// already there under its name is as it was"
UTILITIES_EXPORT std::string fullWords(Full full, const std::string& folder);

}  // namespace filewrites

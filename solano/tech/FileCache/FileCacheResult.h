// Result words of the file cache: 0 for success, failures from 0x80000000 up.
// Each operation documents which of them it answers; the meaning of a code
// depends a little on the operation (a "bad state" of an accessor and a
// damaged block share 0x80000003), so the names below are the common reading.
#pragma once

#include <atomic>
#include <cstdint>

namespace FILECACHE {

using Result = uint32_t;

inline constexpr Result kOk = 0;
inline constexpr Result kFailed = 0x80000000;       // null argument, invalid container, generic failure
inline constexpr Result kBadArgument = 0x80000001;  // null or bad argument, unsafe stored path
inline constexpr Result kBadBlock = 0x80000002;     // operation on an invalid block or a block without tag
inline constexpr Result kCorrupt = 0x80000003;      // short, malformed or oversized data; wrong accessor state
inline constexpr Result kIoError = 0x80000004;      // open, read, seek or write failed
inline constexpr Result kNoMemory = 0x80000005;     // allocation failed; also an existing read-only target
inline constexpr Result kNotLoaded = 0x80000006;    // contents not in memory
inline constexpr Result kNotFound = 0x80000007;     // no such item; export of a directory
inline constexpr Result kDiskFull = 0x80000009;     // writing failed because the disk is full
inline constexpr Result kAbortSeen = 0x8000000A;    // the abort flag was seen inside a block read
inline constexpr Result kBadHandle = 0x8000F000;    // bad argument to the file layer
inline constexpr Result kUnsupported = 0x80000100; // operation the platform layer does not implement

inline constexpr bool failed(Result r) { return (r & 0x80000000u) != 0; }

// A long operation stops at its next check once the caller sets this byte to
// a non-zero value; a null pointer lets it run to the end. Another thread may
// set it at any time.
using AbortFlag = std::atomic<uint8_t>;

inline bool isAborted(const AbortFlag* abort)
{
    return abort != nullptr && abort->load(std::memory_order_relaxed) != 0;
}

}  // namespace FILECACHE

// Result codes of the parameter memory. Bit 31 set means failure; the cause
// sits in the low byte. Success may carry flags or counts below bit 31.
#pragma once
#include <cstdint>

namespace MMS {

using Result = uint32_t;

inline constexpr Result kOk = 0;
inline constexpr Result kErrGeneral = 0x80000000u;      // allocation below, not offered
inline constexpr Result kErrMissing = 0x80000001u;      // internal object missing
inline constexpr Result kErrArgument = 0x80000002u;     // bad argument
inline constexpr Result kErrNoMemory = 0x80000003u;     // out of memory
inline constexpr Result kErrState = 0x80000004u;        // wrong state
inline constexpr Result kErrAbsent = 0x80000005u;       // value absent
inline constexpr Result kErrNotFound = 0x80000006u;     // root, node or address not found
inline constexpr Result kErrNoEntry = 0x80000007u;      // entry not found
inline constexpr Result kErrEnd = 0x80000008u;          // iteration ended / value refused
inline constexpr Result kErrExists = 0x80000009u;       // already present
inline constexpr Result kErrUnsupported = 0x8000000Au;  // not supported

inline constexpr Result kFlagChanged = 0x100;   // stored memory changed
inline constexpr Result kFlagCorrected = 0x200; // value corrected to range or step
inline constexpr Result kFlagLinked = 0x800;    // a link plug-in acted
inline constexpr Result kFlagReady = 0x8000;    // already ready / found mark

inline constexpr bool isFailure(Result r) { return (r & 0x80000000u) != 0; }

} // namespace MMS

// The binding counts racks and units from 0, the plug-in host's registry
// from 1: these are the host's own rack-key conversions under the names
// the binding uses, so that both sides shift numbers in one place.
#pragma once

#include <cstdint>
#include <vector>

#include "rack/HostBuilder.h"

namespace tq::rack {

inline int32_t toOneBased(int32_t n, int32_t* out) { return KestrelHost::toRackKey(n, out); }
inline int32_t toZeroBased(int32_t n, int32_t* out) { return KestrelHost::fromRackKey(n, out); }
// A byte length that is no multiple of 4 is refused with the list as it was.
inline int32_t copyListToOneBased(const uint32_t* values, uint32_t bytes, std::vector<uint32_t>* out)
{
    return KestrelHost::toRackKeys(values, bytes, out);
}
inline int32_t copyListToZeroBased(const uint32_t* values, uint32_t bytes, std::vector<uint32_t>* out)
{
    return KestrelHost::fromRackKeys(values, bytes, out);
}
// The list of the one unit that has a rack memory: {0}.
inline int32_t makeFirstUnitList(std::vector<uint32_t>* out)
{
    const uint32_t first = 1;
    const int32_t r = copyListToZeroBased(&first, sizeof first, out);
    return r < 0 ? int32_t((uint32_t(r) << 4) | 0x80000002u) : r;
}

} // namespace tq::rack

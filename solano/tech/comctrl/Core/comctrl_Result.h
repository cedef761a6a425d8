// Results of the communication layers: 0 or a small positive value for
// success, bit 31 set for failure.
#pragma once

#include <cstdint>

namespace ComControl {

inline bool failed(uint32_t r)
{
    return (r & 0x80000000u) != 0;
}

} // namespace ComControl

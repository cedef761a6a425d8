#pragma once
// The number of levels a node path text names: one more than its '/'s
// ("Input/Fader" has two).
#include <cstdint>
#include <string_view>

namespace MMSFUNC {

inline uint32_t pathLevels(std::string_view path)
{
    uint32_t n = 1;
    for (char c : path)
        n += c == '/';
    return n;
}

} // namespace MMSFUNC

// Helpers shared by the files of the parameter synchronizer.
#pragma once

#include <cstring>

namespace ComControl::detail {

inline void copyId(char* to, const char* from)
{
    std::memset(to, 0, 24);
    if (from)
        std::strncpy(to, from, 23);
}

} // namespace ComControl::detail

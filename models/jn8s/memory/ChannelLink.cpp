#include "Jn8sPatch.h"
namespace jn8s {
uint32_t CChannelLink::SearchFaderLevel(const int16_t* table, int32_t level)
{
    if (level > table[1023]) return 1023;
    int32_t lo = 0, hi = 1023;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        if (table[mid] > level) hi = mid - 1;
        else if (table[mid] < level) lo = mid + 1;
        else return uint32_t(mid);
    }
    return uint32_t(hi < 0 ? 0 : hi);
}
}  // namespace jn8s

#include "filters/FilterAddress.h"

#include <cstring>

#include "Field.h"

namespace MMSFUNC {

uint32_t FilterAddress::bind(MMS::IField* f, const char* root, const char* path)
{
    *this = FilterAddress();
    if (f == nullptr || path == nullptr || path[0] == '\0')
        return 0x80000000u;
    uint32_t found = 0;
    const MMS::Result r = f->getNodeIds(ids, &found, kMaxLevels, root, path, uint32_t(std::strlen(path)));
    if (MMS::isFailure(r) || found == 0 || found > kMaxLevels) {
        *this = FilterAddress();
        return MMS::isFailure(r) ? r : 0x80000000u;
    }
    field = f;
    rootId = root;
    levels = found;
    return 0;
}

} // namespace MMSFUNC

#include "Field.h"

namespace MMS {

Result IField::getPrmDefaultFirstById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    const uint32_t zeros[5] = {0, 0, 0, 0, 0};
    return getPrmDefaultById(value, rootId, ids, levels <= 5 ? zeros : nullptr, levels);
}

Result IField::getPrmDefaultFirst(OVariant* value, const char* rootId, const char* path, uint32_t pathLength)
{
    const uint32_t zeros[5] = {0, 0, 0, 0, 0};
    return getPrmDefault(value, rootId, path, pathLength, zeros, 5);
}

} // namespace MMS

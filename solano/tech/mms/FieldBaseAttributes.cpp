// MMS::Base: parameter attributes, defaults and memory information.
#include "FieldBaseOps.h"

namespace MMS {

using namespace detail;

// ---- attributes -------------------------------------------------------------

#define MMS_ATTRIBUTE(Name, OutType)                                                                        \
    Result Base::Name##ById(OutType out, const char* rootId, const uint32_t* ids, uint32_t levels)          \
    {                                                                                                       \
        MMS_ROOT(kReady)                                                                                    \
        return root->Name##ById(out, ids, levels);                                                          \
    }                                                                                                       \
    Result Base::Name(OutType out, const char* rootId, const char* path, uint32_t pathLength)               \
    {                                                                                                       \
        MMS_PATH(kReady)                                                                                    \
        return root->Name##ById(out, ids.v, ids.n);                                                         \
    }

MMS_ATTRIBUTE(getPrmInfo, PrmInfo*)
MMS_ATTRIBUTE(getPrmType, uint32_t*)
MMS_ATTRIBUTE(getPrmMin, OVariant*)
MMS_ATTRIBUTE(getPrmMax, OVariant*)
MMS_ATTRIBUTE(getPrmStep, OVariant*)
MMS_ATTRIBUTE(getPrmNominal, OVariant*)
MMS_ATTRIBUTE(getPrmUnitLength, uint32_t*)
MMS_ATTRIBUTE(getPrmScaling, uint32_t*)
MMS_ATTRIBUTE(getPrmKind, uint32_t*)
MMS_ATTRIBUTE(getPrmNameFormatLength, uint32_t*)
#undef MMS_ATTRIBUTE

Result Base::getPrmUnitById(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids,
                            uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getPrmUnitById(buffer, bufferSize, ids, levels);
}

Result Base::getPrmUnit(char* buffer, uint32_t bufferSize, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kReady)
    return root->getPrmUnitById(buffer, bufferSize, ids.v, ids.n);
}

Result Base::getPrmNameFormatById(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids,
                                  uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getPrmNameFormatById(buffer, bufferSize, ids, levels);
}

Result Base::getPrmNameFormat(char* buffer, uint32_t bufferSize, const char* rootId, const char* path,
                              uint32_t pathLength)
{
    MMS_PATH(kReady)
    return root->getPrmNameFormatById(buffer, bufferSize, ids.v, ids.n);
}

Result Base::getPrmDefaultById(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                               uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getPrmDefaultById(value, ids, indices, levels);
}

Result Base::getPrmDefault(OVariant* value, const char* rootId, const char* path, uint32_t pathLength,
                           const uint32_t* indices, uint32_t indexCount)
{
    MMS_PATH(kReady)
    if (ids.n && (!indices || indexCount < ids.n))
        return kErrArgument;
    return root->getPrmDefaultById(value, ids.v, indices, ids.n);
}

Result Base::getMemoryInfoById(RootMemoryInfo* info, const char* rootId, const uint32_t* ids,
                               const uint32_t* indices, uint32_t levels)
{
    MMS_ROOT(kReady)
    if (!info || (levels && !ids))
        return kErrArgument;
    // Every element of a collection has the same layout, so the record is the
    // same for each; given indices must still name an element that exists.
    if (indices && levels) {
        uint32_t highest[kMaxLevels + 1] = {};
        if (levels > kMaxLevels)
            return kErrArgument;
        if (Result r = root->getNodeInfoById(ids, levels, nullptr, nullptr, nullptr, nullptr, highest); isFailure(r))
            return r;
        for (uint32_t k = 0; k < levels; ++k)
            if (indices[k] > highest[k])
                return kErrArgument;
    }
    return root->getMemoryInfoById(info, ids, levels);
}

Result Base::getMemoryInfoByPath(RootMemoryInfo* info, const char* rootId, const char* path, uint32_t pathLength,
                                 const uint32_t* indices, uint32_t indexCount)
{
    MMS_PATH(kReady)
    if (indices && indexCount < ids.n)
        return kErrNotFound;
    return getMemoryInfoById(info, rootId, ids.v, indices, ids.n);
}

#undef MMS_PATH
#undef MMS_ROOT

} // namespace MMS

// MMS::Base: change queries.
#include "FieldBaseOps.h"

namespace MMS {

using namespace detail;

// ---- change queries ---------------------------------------------------------

Result Base::isChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                           uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    return root->isChangedById(changed, ids, indices, levels, clear, taskId);
}

Result Base::clearChangesAt(const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                            uint32_t taskId)
{
    MMS_ROOT(kReady)
    return root->clearElementChanges(ids, indices, levels, taskId);
}

Result Base::isChanged(uint8_t* changed, const char* rootId, const char* path, uint32_t pathLength,
                       const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t taskId)
{
    MMS_PATH(kReady)
    if (ids.n && (!indices || indexCount < ids.n))
        return kErrNotFound;
    return root->isChangedById(changed, ids.v, indices, ids.n, clear, taskId);
}

Result Base::isCollectionChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids,
                                     const uint32_t* indices, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    return root->isCollectionChangedById(changed, ids, indices, levels, clear, taskId);
}

Result Base::isCollectionChanged(uint8_t* changed, const char* rootId, const char* path, uint32_t pathLength,
                                 const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t taskId)
{
    MMS_PATH(kReady)
    if (ids.n && (!indices || indexCount < ids.n))
        return kErrNotFound;
    return root->isCollectionChangedById(changed, ids.v, indices, ids.n, clear, taskId);
}

Result Base::hasPendingChanges(uint8_t* pending, const char* rootId, uint32_t taskId)
{
    MMS_ROOT(kReady)
    return root->hasPendingChanges(pending, taskId);
}

Result Base::getNextChangedAddressById(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity,
                                       const char* rootId, bool clear, uint32_t taskId)
{
    return getNextChangedPrmById(nullptr, nullptr, ids, indices, levels, capacity, rootId, clear, taskId);
}

Result Base::getNextChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* ids, uint32_t* indices,
                                   uint32_t* levels, uint32_t capacity, const char* rootId, bool clear,
                                   uint32_t taskId)
{
    MMS_ROOT(kReady)
    if (!levels)
        return kErrArgument;
    return root->getNextChangedPrmById(ids, indices, levels, *levels == 0, capacity, clear, taskId, value,
                                       writerByte);
}

Result Base::getNextChangedAddress(char* path, uint32_t pathSize, uint32_t* indices, uint32_t* levels,
                                   uint32_t capacity, const char* rootId, bool clear, uint32_t taskId)
{
    return getNextChangedPrm(nullptr, nullptr, path, pathSize, indices, levels, capacity, rootId, clear, taskId);
}

Result Base::getNextChangedPrm(OVariant* value, uint8_t* writerByte, char* path, uint32_t pathSize,
                               uint32_t* indices, uint32_t* levels, uint32_t capacity, const char* rootId, bool clear,
                               uint32_t taskId)
{
    MMS_ROOT(kReady)
    if (!path || !levels)
        return kErrArgument;
    // The path in the buffer (with the indices) is where the search resumes.
    Ids ids;
    if (*levels) {
        if (Result r = pathIds(root, path, pathSize, &ids); isFailure(r))
            return r;
    }
    Result r = root->getNextChangedPrmById(ids.v, indices, levels, *levels == 0, capacity, clear, taskId, value,
                                           writerByte);
    if (isFailure(r))
        return r;
    if (Result t = root->getPathText(ids.v, *levels, path, pathSize, false); isFailure(t))
        return t;
    return r;
}

Result Base::findChangedPrmById(OVariant* value, uint8_t* writerByte, uint32_t* indices, uint32_t* levelsOut,
                                uint32_t capacity, const char* rootId, const uint32_t* ids,
                                const uint32_t* startIndices, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    if (!indices || capacity < levels || levels > kMaxLevels || (levels && !ids))
        return kErrArgument;
    uint32_t nodeIds[kMaxLevels] = {};
    for (uint32_t k = 0; k < levels; ++k) {
        nodeIds[k] = ids[k];
        indices[k] = startIndices ? startIndices[k] : 0;
    }
    const Result r = root->findChangedPrmById(nodeIds, indices, levels, clear, taskId, value, writerByte);
    if (!isFailure(r) && levelsOut)
        *levelsOut = levels;
    return r;
}

Result Base::findChangedAddressById(uint32_t* indices, uint32_t* levelsOut, uint32_t capacity, const char* rootId,
                                    const uint32_t* ids, const uint32_t* startIndices, uint32_t levels, bool clear,
                                    uint32_t taskId)
{
    return findChangedPrmById(nullptr, nullptr, indices, levelsOut, capacity, rootId, ids, startIndices, levels,
                              clear, taskId);
}

Result Base::findChangedPrm(OVariant* value, uint8_t* writerByte, uint32_t* indices, uint32_t* levelsOut,
                            uint32_t capacity, const char* rootId, const char* path, uint32_t pathLength,
                            const uint32_t* startIndices, uint32_t indexCount, bool clear, uint32_t taskId)
{
    MMS_PATH(kReady)
    if (startIndices && indexCount < ids.n)
        return kErrNotFound;
    return findChangedPrmById(value, writerByte, indices, levelsOut, capacity, rootId, ids.v, startIndices, ids.n,
                              clear, taskId);
}

Result Base::findChangedAddress(uint32_t* indices, uint32_t* levelsOut, uint32_t capacity, const char* rootId,
                                const char* path, uint32_t pathLength, const uint32_t* startIndices,
                                uint32_t indexCount, bool clear, uint32_t taskId)
{
    return findChangedPrm(nullptr, nullptr, indices, levelsOut, capacity, rootId, path, pathLength, startIndices,
                          indexCount, clear, taskId);
}

Result Base::getNextChangedCollectionById(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity,
                                          const char* rootId, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    if (!levels)
        return kErrArgument;
    return root->getNextChangedCollectionById(ids, indices, levels, *levels == 0, capacity, clear, taskId);
}

Result Base::getNextChangedCollection(char* path, uint32_t pathSize, uint32_t* indices, uint32_t* levels,
                                      uint32_t capacity, const char* rootId, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    if (!path || !levels)
        return kErrArgument;
    Ids ids;
    if (*levels) {
        if (Result r = pathIds(root, path, pathSize, &ids); isFailure(r))
            return r;
    }
    const Result r =
        root->getNextChangedCollectionById(ids.v, indices, levels, *levels == 0, capacity, clear, taskId);
    if (isFailure(r))
        return r;
    if (Result t = root->getPathText(ids.v, *levels, path, pathSize, false); isFailure(t))
        return t;
    return r;
}

#undef MMS_PATH
#undef MMS_ROOT

} // namespace MMS

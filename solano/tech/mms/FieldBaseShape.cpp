// MMS::Base: addresses, root information and the shape of the tree.
#include "FieldBaseOps.h"

namespace MMS {

using namespace detail;

// ---- addresses --------------------------------------------------------------

Result Base::getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* rootId, const char* path,
                        uint32_t pathLength)
{
    MMS_ROOT(kReady)
    return root->getNodeIds(path, pathLength, ids, maxLevels, levels);
}

Result Base::getPathText(char* buffer, uint32_t bufferSize, const char* rootId, const uint32_t* ids,
                         uint32_t levels, bool absolute)
{
    MMS_ROOT(kReady)
    return root->getPathText(ids, levels, buffer, bufferSize, absolute);
}

Result Base::getNodeIdsByNumber(uint32_t* ids, uint32_t* levels, uint32_t capacity, const char* rootId,
                                uint32_t nodeNumber)
{
    MMS_ROOT(kReady)
    return root->getNodeIdsByNumber(nodeNumber, ids, capacity, levels);
}

Result Base::getNodeNumber(uint32_t* nodeNumber, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getNodeNumber(ids, levels, nodeNumber);
}

Result Base::getAddressByElementNumber(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t capacity,
                                       const char* rootId, uint32_t elementNumber)
{
    MMS_ROOT(kReady)
    return root->getAddressByElementNumber(elementNumber, ids, indices, capacity, levels);
}

Result Base::getPathTextByElementNumber(char* buffer, uint32_t bufferSize, const char* rootId,
                                        uint32_t elementNumber)
{
    MMS_ROOT(kReady)
    return root->getPathTextByElementNumber(elementNumber, buffer, bufferSize, false);
}

// ---- root information -------------------------------------------------------

Result Base::countTagRecords(uint32_t* collections, uint32_t* parameters, const char* rootId)
{
    MMS_ROOT(kReady)
    uint32_t c = 0, p = 0;
    const Result r = root->countTagRecords(&c, &p);
    if (isFailure(r))
        return r;
    if (collections)
        *collections = c;
    if (parameters)
        *parameters = p;
    return r;
}

Result Base::getCollectionTagCount(uint32_t* collections, const char* rootId)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    if (!collections)
        return kErrArgument;
    return countTagRecords(collections, nullptr, rootId);
}

Result Base::getParameterTagCount(uint32_t* parameters, const char* rootId)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    if (!parameters)
        return kErrArgument;
    return countTagRecords(nullptr, parameters, rootId);
}

Result Base::getFunctionName(char* name24, const char* rootId)
{
    MMS_ROOT(kReady)
    return root->getFunctionName(name24);
}

Result Base::getVersion(char* version12, const char* rootId)
{
    MMS_ROOT(kReady)
    return root->getVersion(version12);
}

Result Base::getDepth(uint32_t* depth, const char* rootId)
{
    MMS_ROOT(kReady)
    return root->getDepth(depth);
}

Result Base::getLayoutDigest(char* digest36, const char* rootId)
{
    MMS_ROOT(kReady)
    return root->getLayoutDigest(digest36);
}

Result Base::isSameLayout(const char* rootId, const void* data, uint32_t size)
{
    MMS_ROOT(kReady)
    return root->isSameLayout(static_cast<const uint8_t*>(data), size);
}

Result Base::getElementCount(uint32_t* count, const char* rootId)
{
    MMS_ROOT(kReady)
    return root->getElementCount(count);
}

Result Base::getMaxPathTextLength(uint32_t* size, const char* rootId, bool withRoot)
{
    MMS_ROOT(kReady)
    return root->getMaxPathTextLength(withRoot, size);
}

Result Base::getPathTextLength(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels,
                               bool withRoot)
{
    MMS_ROOT(kReady)
    return root->getPathTextLength(ids, levels, withRoot, size);
}

// ---- shape ------------------------------------------------------------------

Result Base::getChildCountById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getChildCountById(ids, levels, count);
}

Result Base::getChildCount(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kReady)
    return root->getChildCountById(ids.v, ids.n, count);
}

Result Base::getNodeName(char* name24, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getNodeName(ids, levels, name24);
}

Result Base::getChildName(char* name24, const char* rootId, const char* path, uint32_t pathLength, uint32_t child)
{
    MMS_PATH(kReady)
    return root->getChildNameById(ids.v, ids.n, child, name24);
}

Result Base::getNodeInfoById(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize, uint32_t* arraySize,
                             uint32_t* highestIndices, uint32_t* levelsOut, const char* rootId, uint32_t levels,
                             const uint32_t* ids)
{
    MMS_ROOT(kReady)
    const Result r = root->getNodeInfoById(ids, levels, isParameter, typeCode, elementSize, arraySize, highestIndices);
    if (levelsOut)
        *levelsOut = levels;
    return r;
}

Result Base::getNodeInfo(uint8_t* isParameter, uint32_t* typeCode, uint32_t* elementSize, uint32_t* arraySize,
                         uint32_t* highestIndices, uint32_t* levelsOut, const char* rootId, const char* path,
                         uint32_t pathLength)
{
    MMS_PATH(kReady)
    return getNodeInfoById(isParameter, typeCode, elementSize, arraySize, highestIndices, levelsOut, rootId, ids.n,
                           ids.v);
}

Result Base::getArraySizeById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    if (!count)
        return kErrArgument;
    return getNodeInfoById(nullptr, nullptr, nullptr, count, nullptr, nullptr, rootId, levels, ids);
}

Result Base::getArraySize(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kReady)
    return getArraySizeById(count, rootId, ids.v, ids.n);
}

Result Base::isParameterById(uint8_t* isParameter, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    if (!isParameter)
        return kErrArgument;
    return getNodeInfoById(isParameter, nullptr, nullptr, nullptr, nullptr, nullptr, rootId, levels, ids);
}

Result Base::isParameter(uint8_t* isParameter, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kReady)
    return isParameterById(isParameter, rootId, ids.v, ids.n);
}

Result Base::getElementDataSizeById(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    if (!size)
        return kErrArgument;
    return getNodeInfoById(nullptr, nullptr, size, nullptr, nullptr, nullptr, rootId, levels, ids);
}

Result Base::getElementDataSize(uint32_t* size, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kReady)
    return getElementDataSizeById(size, rootId, ids.v, ids.n);
}

Result Base::getElementNumberStrideById(uint32_t* stride, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getElementNumberStrideById(ids, levels, stride);
}

Result Base::getElementNumberStride(uint32_t* stride, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kReady)
    return root->getElementNumberStrideById(ids.v, ids.n, stride);
}

Result Base::getChangeBitStrideById(uint32_t* stride, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kReady)
    return root->getChangeBitStrideById(ids, levels, stride);
}

Result Base::getChangeBitStride(uint32_t* stride, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kReady)
    return root->getChangeBitStrideById(ids.v, ids.n, stride);
}

#undef MMS_PATH
#undef MMS_ROOT

} // namespace MMS

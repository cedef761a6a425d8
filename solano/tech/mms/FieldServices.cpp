// Change services of a field built on its slots: testing and clearing a
// task's change bits over a whole address range, and finding the next run of
// changed elements of a node. They only call field operations, so every
// implementation of MMS::IField inherits them (MMS::Base clears a collection
// element's changes in one pass over its root); MMS::Field takes its lock once
// around each so that no other task's write falls between the test and the
// clearing.
#include <cstring>

#include "FieldImpl.h"

namespace MMS {

namespace {

constexpr uint32_t kEvery = 0xFFFFFFFFu;

// The shape of the node at ids: kind and highest index per level.
struct NodeShape {
    uint8_t isParameter = 0;
    uint32_t highest[kMaxLevels + 1] = {};
};

Result shapeOf(IField& f, const char* rootId, const uint32_t* ids, uint32_t levels, NodeShape* shape)
{
    if (levels > kMaxLevels || (levels && !ids))
        return kErrArgument;
    if (levels == 0)
        return kOk;  // the top collection element
    return f.getNodeInfoById(&shape->isParameter, nullptr, nullptr, nullptr, shape->highest, nullptr, rootId, levels,
                             ids);
}

bool sameElement(const uint32_t* ids, const uint32_t* idx, const uint32_t* wantIds, const uint32_t* wantIdx,
                 uint32_t levels)
{
    for (uint32_t k = 0; k < levels; ++k)
        if (ids[k] != wantIds[k] || idx[k] != wantIdx[k])
            return false;
    return true;
}

// Clears every change bit of the task at one element (and, for a collection
// element, below it).
Result clearElement(IField& f, const char* rootId, const uint32_t* ids, const uint32_t* idx, uint32_t levels,
                    bool isParameter, uint32_t taskId)
{
    if (!isParameter)
        return f.clearChangesAt(rootId, ids, idx, levels, taskId);
    uint8_t dummy = 0;
    return f.isChangedById(&dummy, rootId, ids, idx, levels, true, taskId);
}

// Odometer step over [from, to] per level, the last level fastest.
bool advance(uint32_t* cur, const uint32_t* from, const uint32_t* to, uint32_t levels)
{
    for (uint32_t k = levels; k-- > 0;) {
        if (cur[k] < to[k]) {
            ++cur[k];
            return true;
        }
        cur[k] = from[k];
    }
    return false;
}

} // namespace

// The walk over changed parameter elements runs without clearing so that an
// element outside this one is never touched; each one inside is cleared
// through the element query, which keeps the upward rule.
Result IField::clearChangesAt(const char* rootId, const uint32_t* ids, const uint32_t* idx, uint32_t levels,
                              uint32_t taskId)
{
    if (levels > kMaxLevels || (levels && (!ids || !idx)))
        return kErrArgument;
    uint8_t dummy = 0;
    uint32_t walkIds[kMaxLevels + 1] = {};
    uint32_t walkIdx[kMaxLevels + 1] = {};
    uint32_t walkLevels = levels;
    if (levels) {
        std::memcpy(walkIds, ids, levels * sizeof(uint32_t));
        std::memcpy(walkIdx, idx, levels * sizeof(uint32_t));
    }
    for (;;) {
        Result r = getNextChangedAddressById(walkIds, walkIdx, &walkLevels, kMaxLevels, rootId, false, taskId);
        if (r == kErrNoEntry)
            break;
        if (isFailure(r))
            return r;
        if (walkLevels <= levels || !sameElement(walkIds, walkIdx, ids, idx, levels))
            break;  // past the element: the rest of the tree is not ours
        r = isChangedById(&dummy, rootId, walkIds, walkIdx, walkLevels, true, taskId);
        if (isFailure(r))
            return r;
    }
    // The element's own bit (a collection element with nothing marked below
    // it keeps its bit otherwise).
    return isChangedById(&dummy, rootId, ids, idx, levels, true, taskId);
}

Result IField::checkChangedFlags(uint8_t* flag, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                                 uint32_t levels, uint32_t reset, uint32_t taskId)
{
    if (!flag)
        return kErrArgument;
    NodeShape shape;
    if (Result r = shapeOf(*this, rootId, ids, levels, &shape); isFailure(r))
        return r;
    uint32_t from[kMaxLevels + 1] = {}, to[kMaxLevels + 1] = {};
    for (uint32_t k = 0; k < levels; ++k) {
        if (!indices || indices[k] == kEvery) {
            to[k] = shape.highest[k];
        } else if (indices[k] > shape.highest[k]) {
            return kErrArgument;
        } else {
            from[k] = to[k] = indices[k];
        }
    }
    uint32_t cur[kMaxLevels + 1] = {};
    std::memcpy(cur, from, sizeof cur);
    *flag = 0;
    do {
        uint8_t changed = 0;
        Result r = isChangedById(&changed, rootId, ids, cur, levels, false, taskId);
        if (isFailure(r))
            return r;
        if (!changed)
            continue;
        *flag = 1;
        if (reset != 1)
            return kOk;
        r = clearElement(*this, rootId, ids, cur, levels, shape.isParameter != 0, taskId);
        if (isFailure(r))
            return r;
    } while (advance(cur, from, to, levels));
    return kOk;
}

Result IField::checkChangedFlagsOfPath(uint8_t* flag, const char* rootId, const char* path, uint32_t pathLength,
                                       const uint32_t* indices, uint32_t indexCount, uint32_t reset, uint32_t taskId)
{
    uint32_t ids[kMaxLevels] = {};
    uint32_t levels = 0;
    if (path && pathLength && path[0]) {
        Result r = getNodeIds(ids, &levels, kMaxLevels, rootId, path, pathLength);
        if (isFailure(r))
            return r;
        if (indices && indexCount < levels)
            return kErrNotFound;
    }
    return checkChangedFlags(flag, rootId, ids, indices, levels, reset, taskId);
}

Result IField::getNextChangedRangeById(uint32_t* from, uint32_t* to, uint32_t* levelsOut, uint32_t capacity,
                                       const char* rootId, const uint32_t* ids, const uint32_t* start,
                                       uint32_t levels, bool clear, uint32_t taskId)
{
    if (!from || !to || !levelsOut || !ids || levels == 0)
        return kErrArgument;
    if (capacity < levels)
        return kErrArgument;
    NodeShape shape;
    if (Result r = shapeOf(*this, rootId, ids, levels, &shape); isFailure(r))
        return r;
    const uint32_t zero[kMaxLevels + 1] = {};
    uint32_t cur[kMaxLevels + 1] = {};
    const uint32_t last = levels - 1;
    for (uint32_t k = 0; k < levels; ++k) {
        cur[k] = start ? start[k] : 0;
        if (cur[k] > shape.highest[k] && !(k == last && cur[k] - 1 == shape.highest[k]))
            return kErrArgument;
    }
    // A start one past the last element (the index after the previous run)
    // goes on with the next element of the enclosing levels.
    if (cur[last] > shape.highest[last]) {
        cur[last] = shape.highest[last];
        if (!advance(cur, zero, shape.highest, levels))
            return kErrNoEntry;
    }
    do {
        uint8_t changed = 0;
        Result r = isChangedById(&changed, rootId, ids, cur, levels, false, taskId);
        if (isFailure(r))
            return r;
        if (!changed)
            continue;
        std::memcpy(from, cur, levels * sizeof(uint32_t));
        std::memcpy(to, cur, levels * sizeof(uint32_t));
        while (to[last] < shape.highest[last]) {
            ++to[last];
            r = isChangedById(&changed, rootId, ids, to, levels, false, taskId);
            if (isFailure(r))
                return r;
            if (!changed) {
                --to[last];
                break;
            }
        }
        if (clear) {
            uint32_t at[kMaxLevels + 1] = {};
            std::memcpy(at, from, levels * sizeof(uint32_t));
            for (; at[last] <= to[last]; ++at[last]) {
                r = clearElement(*this, rootId, ids, at, levels, shape.isParameter != 0, taskId);
                if (isFailure(r))
                    return r;
            }
        }
        *levelsOut = levels;
        return kOk;
    } while (advance(cur, zero, shape.highest, levels));
    return kErrNoEntry;
}

// ---- MMS::Field: one lock around the whole service ------------------------------------

Result Field::checkChangedFlags(uint8_t* flag, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                                uint32_t levels, uint32_t reset, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.checkChangedFlags(flag, rootId, ids, indices, levels, reset, taskId);
}

Result Field::checkChangedFlagsOfPath(uint8_t* flag, const char* rootId, const char* path, uint32_t pathLength,
                                      const uint32_t* indices, uint32_t indexCount, uint32_t reset, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.checkChangedFlagsOfPath(flag, rootId, path, pathLength, indices, indexCount, reset, taskId);
}

Result Field::getNextChangedRangeById(uint32_t* from, uint32_t* to, uint32_t* levelsOut, uint32_t capacity,
                                      const char* rootId, const uint32_t* ids, const uint32_t* start, uint32_t levels,
                                      bool clear, uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.getNextChangedRangeById(from, to, levelsOut, capacity, rootId, ids, start, levels, clear, taskId);
}

Result Field::clearChangesAt(const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                             uint32_t taskId)
{
    MMS_GUARD(lock, mutex_, 3);
    return base_.clearChangesAt(rootId, ids, indices, levels, taskId);
}

} // namespace MMS

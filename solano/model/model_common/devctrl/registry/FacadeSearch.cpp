// The facade's searches walk the tree through its shape queries only, so
// every facade (and every memory behind one) answers them alike.
#include "Facade.h"

#include <algorithm>
#include <vector>

#include "MmsResult.h"

namespace DeviceControl {

namespace {

// Moves the address to the next node in tree order that is at most capacity
// levels deep. kErrNoEntry past the last node.
Result stepInTreeOrder(IFacade& facade, const char* rootId, std::vector<uint32_t>& ids, uint32_t* levels,
                       uint32_t capacity)
{
    uint32_t count = 0;
    if (*levels < capacity && !MMS::isFailure(facade.getChildCountById(&count, rootId, ids.data(), *levels)) &&
        count > 0) {
        ids[(*levels)++] = 0;
        return 0;
    }
    while (*levels > 0) {
        const uint32_t parent = *levels - 1;
        const Result r = facade.getChildCountById(&count, rootId, ids.data(), parent);
        if (MMS::isFailure(r))
            return r;
        if (ids[parent] + 1 < count) {
            ++ids[parent];
            return 0;
        }
        *levels = parent;
    }
    return MMS::kErrNoEntry;
}

template <typename Accept>
Result search(IFacade& facade, uint32_t* ids, uint32_t* levels, uint32_t capacity, const char* rootId,
              const uint32_t* fromIds, uint32_t fromLevels, Accept accept)
{
    if (ids == nullptr || levels == nullptr || fromLevels > capacity || (fromLevels > 0 && fromIds == nullptr))
        return MMS::kErrArgument;
    uint32_t count = 0;
    std::vector<uint32_t> at(capacity + 1, 0);
    std::copy(fromIds, fromIds + fromLevels, at.begin());
    // A start that names no node would make the walk begin anywhere.
    if (MMS::isFailure(facade.getChildCountById(&count, rootId, at.data(), fromLevels)))
        return MMS::kErrArgument;
    uint32_t depth = fromLevels;
    for (;;) {
        const Result r = stepInTreeOrder(facade, rootId, at, &depth, capacity);
        if (MMS::isFailure(r))
            return r;
        const Result accepted = accept(at.data(), depth);
        if (MMS::isFailure(accepted))
            return accepted;
        if (accepted == 0)
            break;
    }
    std::copy(at.begin(), at.begin() + depth, ids);
    *levels = depth;
    return 0;
}

constexpr Result kPassOver = 1;

} // namespace

Result IFacade::searchParameter(uint32_t* ids, uint32_t* levels, uint32_t capacity, const char* rootId,
                                const uint32_t* fromIds, uint32_t fromLevels)
{
    return search(*this, ids, levels, capacity, rootId, fromIds, fromLevels,
                  [&](const uint32_t* at, uint32_t depth) -> Result {
                      uint8_t isParameter = 0;
                      const Result r = isParameterById(&isParameter, rootId, at, depth);
                      if (MMS::isFailure(r))
                          return r;
                      return isParameter != 0 ? 0 : kPassOver;
                  });
}

Result IFacade::searchChannel(uint32_t* ids, uint32_t* levels, uint32_t capacity, const char* rootId,
                              const uint32_t* fromIds, uint32_t fromLevels)
{
    if (fromLevels == 0)
        return MMS::kErrArgument;
    // Never deeper than the start: the walk then meets only the start's level
    // and the levels above it.
    const uint32_t depthOfStart = std::min(fromLevels, capacity);
    return search(*this, ids, levels, depthOfStart, rootId, fromIds, fromLevels,
                  [&](const uint32_t*, uint32_t depth) -> Result { return depth == fromLevels ? 0 : kPassOver; });
}

} // namespace DeviceControl

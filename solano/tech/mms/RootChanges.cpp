// Change queries over the per-task bitmaps, and attaching link plug-ins.
#include <cstring>

#include "BitField.h"
#include "Root.h"
#include "olib_OVariant.h"

namespace MMS {

Result Root::isChangedById(uint8_t* changed, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                           bool clear, uint32_t taskId)
{
    if (!changed || (levels && (!ids || !indices)))
        return kErrArgument;
    ResolvedAddress a;
    Result r = resolveReadyAddress(ids, indices, levels, &a);
    if (isFailure(r))
        return r;
    uint8_t* bitmap = tasks_.getTaskDirtyMem(taskId);
    if (!bitmap)
        return kErrArgument;
    uint32_t bit = a.parameter ? a.position().changeBit + a.parameter->changeBitBase + a.parameterIndex
                               : a.position().changeBit;
    *changed = mms_isFilterBitSet(bitmap, bit) ? 1 : 0;
    if (clear && *changed) {
        if (a.parameter) {
            clearChangeBit(bitmap, a, bit);
        } else {
            // A collection element: its own bit, then upward as for a parameter.
            ResolvedAddress up = a;
            --up.count;
            mms_setFilterBit(bitmap, bit, false);
            if (up.count)
                clearChangeBit(bitmap, up, bit);
        }
    }
    return kOk;
}

Result Root::isCollectionChangedById(uint8_t* changed, const uint32_t* ids, const uint32_t* indices,
                                     uint32_t levels, bool clear, uint32_t taskId)
{
    if (!changed || (levels && (!ids || !indices)))
        return kErrArgument;
    ResolvedAddress a;
    Result r = resolveReadyAddress(ids, indices, levels, &a);
    if (isFailure(r))
        return r;
    if (a.parameter)
        return kErrNotFound;
    uint8_t* import = tasks_.getImportBitmap(taskId);
    uint8_t* search = tasks_.getSearchBitmap(taskId);
    if (!import)
        return kErrArgument;
    uint32_t bit = a.position().collectionBit;
    *changed = mms_isFilterBitSet(import, bit) ? 1 : 0;
    if (clear && *changed)
        clearCollectionBit(import, search, a, bit);
    return kOk;
}

// ---- clearing an element's changes in one pass --------------------------------------------
//
// Clearing each marked parameter element in turn (walk, clear, upward
// clearing) ends in a state that needs no order: a parameter element is
// cleared when the walk reaches it, that is when every enclosing collection
// element is marked; a collection element is cleared when a clearing below it
// reaches its level and nothing is marked below it at the end. One pass over
// the marked elements gives that state directly.

namespace {

// The walk below needs only the change bits: an element's own mark at 'own',
// a child element's at own + base + k x bits per element, as the layout
// places them.
bool clearMarksUnder(uint8_t* bitmap, const CollectionNode& c, uint32_t own)
{
    bool reached = false;
    // The layout gives the parameters' marks one run right after the
    // element's own mark, in parameter order: they are cleared at once.
    if (!c.parameters.empty()) {
        const uint32_t first = c.parameters.front()->changeBitBase;
        const uint32_t end = c.parameters.back()->changeBitBase + c.parameters.back()->arraySize;
        if (mms_setBitRange(bitmap, own + first, end - first, false))
            reached = true;
    }
    for (const CollectionNode* x : c.collections) {
        const uint32_t base = own + x->changeBitBase;
        const uint32_t per = x->changeBitsPerElement;
        // A child array with no mark at all is passed over whole.
        const uint64_t span = uint64_t(x->arraySize) * per;
        if (span <= 0xFFFFFFFFu && !mms_isAnyBitSet(bitmap, base, static_cast<uint32_t>(span)))
            continue;
        for (uint32_t k = 0; k < x->arraySize; ++k) {
            const uint32_t q = base + k * per;
            if (!(bitmap[q / 8] & (0x80u >> (q % 8))))
                continue;
            if (clearMarksUnder(bitmap, *x, q) && !mms_isAnyBitSet(bitmap, q + 1, per - 1)) {
                mms_setFilterBit(bitmap, q, false);
                reached = true;
            }
        }
    }
    return reached;
}

} // namespace

bool Root::clearMarksBelow(uint8_t* bitmap, const CollectionNode& c, const ElementPosition& p)
{
    return clearMarksUnder(bitmap, c, p.changeBit);
}

Result Root::clearElementChanges(const uint32_t* ids, const uint32_t* indices, uint32_t levels, uint32_t taskId)
{
    if (levels && (!ids || !indices))
        return kErrArgument;
    ResolvedAddress a;
    Result r = resolveReadyAddress(ids, indices, levels, &a);
    if (isFailure(r))
        return r;
    if (a.parameter)
        return kErrArgument;
    uint8_t* bitmap = tasks_.getTaskDirtyMem(taskId);
    if (!bitmap)
        return kErrArgument;
    uint32_t own = a.position().changeBit;
    if (!mms_isFilterBitSet(bitmap, own))
        return kOk;
    bool reachable = true;
    for (uint32_t k = 0; k < a.count; ++k)
        if (!mms_isFilterBitSet(bitmap, a.path[k].position.changeBit))
            reachable = false;
    if (reachable)
        clearMarksBelow(bitmap, *a.collection(), a.position());
    // The element itself, then upward while nothing else is marked.
    mms_setFilterBit(bitmap, own, false);
    for (uint32_t k = a.count - 1; k-- > 0;) {
        const PathLevel& level = a.path[k];
        uint32_t bit = level.position.changeBit;
        if (mms_isAnyBitSet(bitmap, bit + 1, level.collection->changeBitsPerElement - 1))
            break;
        mms_setFilterBit(bitmap, bit, false);
    }
    return kOk;
}

// ---- walks ------------------------------------------------------------------------------

struct Root::Walk {
    const uint8_t* bitmap;   // change bitmap (parameter walk) or import bitmap
    const uint8_t* search;   // collection walk: the search bitmap
    const uint32_t* startIds;
    const uint32_t* startIdx;
    uint32_t startLevels;
    uint32_t ids[kMaxLevels + 1];
    uint32_t idx[kMaxLevels + 1];
    uint32_t levels = 0;

    // Parameter walk below the collection element at p (at level depth);
    // onStart while the walk still follows the start address.
    bool prm(const CollectionNode& c, const ElementPosition& p, uint32_t depth, bool onStart)
    {
        bool follow = onStart && depth < startLevels;
        uint32_t firstChild = follow ? startIds[depth] : 0;
        uint32_t np = static_cast<uint32_t>(c.parameters.size());
        for (uint32_t child = firstChild; child < c.childCount(); ++child) {
            bool startChild = follow && child == firstChild;
            if (child < np) {
                const ParameterNode& x = *c.parameters[child];
                uint32_t from = startChild ? startIdx[depth] + 1 : 0;
                if (startChild && depth + 1 < startLevels)
                    from = x.arraySize;  // the start names something below a parameter: nothing here
                for (uint32_t i = from; i < x.arraySize; ++i) {
                    if (mms_isFilterBitSet(bitmap, p.changeBit + x.changeBitBase + i)) {
                        ids[depth] = child;
                        idx[depth] = i;
                        levels = depth + 1;
                        return true;
                    }
                }
            } else {
                const CollectionNode& x = *c.collections[child - np];
                uint32_t from = startChild ? startIdx[depth] : 0;
                for (uint32_t k = from; k < x.arraySize; ++k) {
                    ElementPosition q = childElementPosition(p, x, k);
                    if (!mms_isFilterBitSet(bitmap, q.changeBit))
                        continue;
                    ids[depth] = child;
                    idx[depth] = k;
                    if (depth + 1 < kMaxLevels + 1 && prm(x, q, depth + 1, startChild && k == from))
                        return true;
                }
            }
        }
        return false;
    }

    // Collection walk: an element with its import bit set is a result, one
    // with its search bit set is descended into.
    bool coll(const CollectionNode& c, const ElementPosition& p, uint32_t depth, bool onStart)
    {
        bool follow = onStart && depth < startLevels;
        uint32_t np = static_cast<uint32_t>(c.parameters.size());
        uint32_t firstChild = follow ? startIds[depth] : np;
        if (firstChild < np)
            firstChild = np;
        for (uint32_t child = firstChild; child < c.childCount(); ++child) {
            bool startChild = follow && child == startIds[depth];
            const CollectionNode& x = *c.collections[child - np];
            uint32_t from = startChild ? startIdx[depth] : 0;
            for (uint32_t k = from; k < x.arraySize; ++k) {
                ElementPosition q = childElementPosition(p, x, k);
                bool isStart = startChild && k == from && depth + 1 == startLevels;
                ids[depth] = child;
                idx[depth] = k;
                if (!isStart && mms_isFilterBitSet(bitmap, q.collectionBit)) {
                    levels = depth + 1;
                    return true;
                }
                if (search && mms_isFilterBitSet(search, q.collectionBit) && depth + 1 < kMaxLevels &&
                    coll(x, q, depth + 1, startChild && k == from))
                    return true;
            }
        }
        return false;
    }
};

Result Root::getNextChangedPrmById(uint32_t* ids, uint32_t* indices, uint32_t* levels, bool fromStart,
                                   uint32_t capacity, bool clear, uint32_t taskId, OVariant* value,
                                   uint8_t* writer)
{
    if (!ids || !indices || !levels)
        return kErrArgument;
    if (Result r = requireReady(); isFailure(r))
        return r;
    uint8_t* bitmap = tasks_.getTaskDirtyMem(taskId);
    if (!bitmap)
        return kErrArgument;
    uint32_t startLevels = fromStart ? 0 : *levels;
    if (startLevels > kMaxLevels)
        return kErrNotFound;
    Walk w{bitmap, nullptr, ids, indices, startLevels, {}, {}, 0};
    bool found = mms_isFilterBitSet(bitmap, 0) && w.prm(*tree_->top(), ElementPosition{}, 0, startLevels > 0);
    if (!found)
        return kErrNoEntry;
    if (capacity < w.levels)
        return kErrArgument;
    std::memcpy(ids, w.ids, w.levels * sizeof(uint32_t));
    std::memcpy(indices, w.idx, w.levels * sizeof(uint32_t));
    *levels = w.levels;
    ResolvedAddress a;
    Result r = resolveAddress(*tree_, ids, indices, w.levels, &a);
    if (isFailure(r))
        return r;
    uint32_t bit = a.position().changeBit + a.parameter->changeBitBase + a.parameterIndex;
    if (value)
        readElement(*a.parameter, data_, tree_->stringBase(), a.position(), a.parameterIndex, *value);
    if (writer)
        *writer = writerBytes_[bit];
    if (clear)
        clearChangeBit(bitmap, a, bit);
    return kOk;
}

Result Root::findChangedPrmById(uint32_t* ids, uint32_t* indices, uint32_t levels, bool clear,
                                uint32_t taskId, OVariant* value, uint8_t* writer)
{
    if (!ids || !indices || levels == 0)
        return kErrArgument;
    if (Result r = requireReady(); isFailure(r))
        return r;
    uint8_t* bitmap = tasks_.getTaskDirtyMem(taskId);
    if (!bitmap)
        return kErrArgument;
    NodeRef ref;
    Result r = resolveNode(*tree_, ids, levels, &ref);
    if (isFailure(r))
        return r;
    uint32_t found[kMaxLevels];
    // Depth-first over the levels, each from its given index, only into
    // marked collection elements.
    struct Finder {
        const Tree& tree;
        const uint8_t* bitmap;
        const uint32_t* ids;
        const uint32_t* start;
        uint32_t levels;
        uint32_t* out;
        bool go(const CollectionNode& c, const ElementPosition& p, uint32_t k)
        {
            uint32_t np = static_cast<uint32_t>(c.parameters.size());
            if (ids[k] < np) {
                const ParameterNode& x = *c.parameters[ids[k]];
                for (uint32_t i = start[k]; i < x.arraySize; ++i)
                    if (mms_isFilterBitSet(bitmap, p.changeBit + x.changeBitBase + i)) {
                        out[k] = i;
                        return true;
                    }
                return false;
            }
            const CollectionNode& x = *c.collections[ids[k] - np];
            for (uint32_t i = start[k]; i < x.arraySize; ++i) {
                ElementPosition q = childElementPosition(p, x, i);
                if (!mms_isFilterBitSet(bitmap, q.changeBit))
                    continue;
                out[k] = i;
                if (k + 1 == levels || go(x, q, k + 1))
                    return true;
            }
            return false;
        }
    } finder{*tree_, bitmap, ids, indices, levels, found};
    if (!mms_isFilterBitSet(bitmap, 0) || !finder.go(*tree_->top(), ElementPosition{}, 0))
        return kErrNoEntry;
    std::memcpy(indices, found, levels * sizeof(uint32_t));
    ResolvedAddress a;
    r = resolveAddress(*tree_, ids, indices, levels, &a);
    if (isFailure(r))
        return r;
    if (a.parameter) {
        uint32_t bit = a.position().changeBit + a.parameter->changeBitBase + a.parameterIndex;
        if (value)
            readElement(*a.parameter, data_, tree_->stringBase(), a.position(), a.parameterIndex, *value);
        if (writer)
            *writer = writerBytes_[bit];
        if (clear)
            clearChangeBit(bitmap, a, bit);
    } else {
        if (value)
            value->clear();
        if (writer)
            *writer = writerBytes_[a.position().changeBit];
        if (clear) {
            uint8_t dummy = 0;
            isChangedById(&dummy, ids, indices, levels, true, taskId);
        }
    }
    return kOk;
}

Result Root::getNextChangedCollectionById(uint32_t* ids, uint32_t* indices, uint32_t* levels,
                                          bool fromStart, uint32_t capacity, bool clear, uint32_t taskId)
{
    if (!ids || !indices || !levels)
        return kErrArgument;
    if (Result r = requireReady(); isFailure(r))
        return r;
    uint8_t* import = tasks_.getImportBitmap(taskId);
    uint8_t* search = tasks_.getSearchBitmap(taskId);
    if (!import)
        return kErrArgument;
    uint32_t startLevels = fromStart ? 0 : *levels;
    if (startLevels > kMaxLevels)
        return kErrNotFound;
    Walk w{import, search, ids, indices, startLevels, {}, {}, 0};
    bool found = false;
    if (fromStart && mms_isFilterBitSet(import, 0)) {
        found = true;  // the top collection element itself
        w.levels = 0;
    } else if ((search && mms_isFilterBitSet(search, 0)) || mms_isFilterBitSet(import, 0)) {
        found = w.coll(*tree_->top(), ElementPosition{}, 0, startLevels > 0);
    }
    if (!found)
        return kErrNoEntry;
    if (capacity < w.levels)
        return kErrArgument;
    std::memcpy(ids, w.ids, w.levels * sizeof(uint32_t));
    std::memcpy(indices, w.idx, w.levels * sizeof(uint32_t));
    *levels = w.levels;
    if (clear) {
        ResolvedAddress a;
        Result r = resolveAddress(*tree_, ids, indices, w.levels, &a);
        if (isFailure(r))
            return r;
        clearCollectionBit(import, search, a, a.position().collectionBit);
    }
    return kOk;
}

// ---- link plug-ins -------------------------------------------------------------------------

Result Root::attachLinkPluginById(ILinkPlugin* plugin, const uint32_t* ids, uint32_t levels)
{
    if (!plugin)
        return kErrArgument;
    if (state_ != kRootLaidOut)
        return kErrState;
    const CollectionNode* collection = nullptr;
    Result r = resolveCollection(ids, levels, &collection);
    if (isFailure(r))
        return r;
    uint32_t slot = collection->linkSlot - tree_->linkSlotBase();
    if (links_[slot])
        return kErrExists;
    CollectionWrapper* wrapper =
        new CollectionWrapper(collection, reinterpret_cast<const uint8_t*>(tree_->stringBase()));
    r = plugin->attach(wrapper);
    if (isFailure(r)) {
        delete wrapper;
        return r == kErrState ? kErrArgument : kErrExists;
    }
    links_[slot] = plugin;
    ++attachedPlugins_;
    wrapper->setRelease([this, slot, wrapper] {
        links_[slot] = nullptr;
        --attachedPlugins_;
        delete wrapper;
    });
    return kOk;
}

Result Root::detachLinkPluginById(const uint32_t* ids, uint32_t levels)
{
    if (state_ != kRootLaidOut)
        return kErrState;
    const CollectionNode* collection = nullptr;
    Result r = resolveCollection(ids, levels, &collection);
    if (isFailure(r))
        return r;
    uint32_t slot = collection->linkSlot - tree_->linkSlotBase();
    ILinkPlugin* plugin = links_[slot];
    if (!plugin)
        return kOk;
    delete plugin->getCollection();
    plugin->detach();
    links_[slot] = nullptr;
    --attachedPlugins_;
    return kOk;
}

Result Root::getLinkPluginById(ILinkPlugin** plugin, const uint32_t* ids, uint32_t levels) const
{
    if (!plugin)
        return kErrArgument;
    if (state_ != kRootLaidOut && state_ != kRootReady)
        return kErrState;
    const CollectionNode* collection = nullptr;
    Result r = resolveCollection(ids, levels, &collection);
    if (isFailure(r))
        return r;
    *plugin = links_ ? links_[collection->linkSlot - tree_->linkSlotBase()] : nullptr;
    return kOk;
}

} // namespace MMS

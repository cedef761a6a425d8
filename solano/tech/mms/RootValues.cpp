// Reading and writing values: range and step rules, change detection, writer
// bytes, change bits of the registered tasks, link plug-in and channel-linker
// hooks.
#include <cstring>

#include "BitField.h"
#include "Root.h"
#include "olib_OVariant.h"

namespace MMS {

namespace {
// Values are read and written only at parameters; an address ending at a collection is kErrNotFound.
Result parameterAt(const Tree& tree, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                   ResolvedAddress* a)
{
    Result r = resolveAddress(tree, ids, indices, levels, a);
    if (isFailure(r))
        return r;
    if (!a->parameter)
        return kErrNotFound;
    return kOk;
}

// What a plug-in's context record points to while its hook runs: the
// written address and the level of the plug-in's collection on it.
struct HookFrame {
    ResolvedAddress address;
    uint32_t level;
};


// Value class an OVariantArray must have for a parameter, and the least
// element size.
bool arrayFits(const ParameterNode& prm, const OVariantArray& a)
{
    if (!a.isSetUp())
        return false;
    switch (prm.type) {
    case kTypeInt8: case kTypeInt16: case kTypeInt32:
        return a.getType() == OVariant::TYPE_INT && a.getElementSize() >= (prm.type & 0xFF);
    case kTypeBit: case kTypeUInt8:
        return a.getType() == OVariant::TYPE_UINT && a.getElementSize() >= 1;
    case kTypeUInt16:
        return a.getType() == OVariant::TYPE_UINT && a.getElementSize() >= 2;
    case kTypeUInt32:
        return a.getType() == OVariant::TYPE_UINT && a.getElementSize() >= 4;
    case kTypeFloat:
        return a.getType() == OVariant::TYPE_FLOAT && a.getElementSize() == 4;
    case kTypeString:
        return a.getType() == OVariant::TYPE_STRING;
    default:
        return false;
    }
}

} // namespace

void Root::markPath(const ResolvedAddress& a, uint32_t upTo, IDirtyFlagHolder& marker, uint8_t writerId)
{
    for (uint32_t k = upTo; k-- > 0;) {
        uint32_t bit = a.path[k].position.changeBit;
        writerBytes_[bit] = writerId;
        marker.markChange(bit);
    }
}

void Root::clearChangeBit(uint8_t* bitmap, const ResolvedAddress& a, uint32_t bit)
{
    if (!bitmap)
        return;
    mms_setFilterBit(bitmap, bit, false);
    for (uint32_t k = a.count; k-- > 0;) {
        const PathLevel& level = a.path[k];
        uint32_t own = level.position.changeBit;
        if (own != bit && mms_isAnyBitSet(bitmap, own + 1, level.collection->changeBitsPerElement - 1))
            return;
        mms_setFilterBit(bitmap, own, false);
    }
}

void Root::clearCollectionBit(uint8_t* import, uint8_t* search, const ResolvedAddress& a, uint32_t bit)
{
    if (import)
        mms_setFilterBit(import, bit, false);
    for (uint32_t k = a.count; k-- > 0;) {
        const PathLevel& level = a.path[k];
        uint32_t own = level.position.collectionBit;
        uint32_t below = level.collection->collectionBitsPerElement - 1;
        if (own == bit) {
            // The element itself: its search bit goes when nothing below it is marked.
            if ((import && mms_isAnyBitSet(import, own + 1, below)) ||
                (search && mms_isAnyBitSet(search, own + 1, below)))
                return;
            if (search)
                mms_setFilterBit(search, own, false);
            continue;
        }
        if ((import && mms_isAnyBitSet(import, own, below + 1)) ||
            (search && mms_isAnyBitSet(search, own + 1, below)))
            return;
        if (search)
            mms_setFilterBit(search, own, false);
    }
}

// ---- reading ---------------------------------------------------------------------------

Result Root::getPrmById(OVariant* value, uint8_t* writer, const uint32_t* ids, const uint32_t* indices,
                        uint32_t levels, bool clear, uint32_t taskId)
{
    if (!value || (levels && (!ids || !indices)))
        return kErrArgument;
    ResolvedAddress a;
    Result r = resolveReadyAddress(ids, indices, levels, &a);
    if (isFailure(r))
        return r;
    if (!a.parameter)
        return kErrNotFound;
    r = readElement(*a.parameter, data_, tree_->stringBase(), a.position(), a.parameterIndex, *value);
    if (isFailure(r))
        return r;
    uint32_t bit = a.position().changeBit + a.parameter->changeBitBase + a.parameterIndex;
    if (writer)
        *writer = writerBytes_[bit];
    if (clear)
        clearChangeBit(tasks_.getTaskDirtyMem(taskId), a, bit);
    return kOk;
}

Result Root::getPrmByIdKept(OVariant* value, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                            KeptElement& kept)
{
    if (!value || (levels && (!ids || !indices)))
        return kErrArgument;
    if (Result r = requireReady(); isFailure(r))
        return r;
    // The indices are compared with those the kept element was resolved
    // and bounds-checked from under this very layout: an index beyond its
    // array never matches and is refused by the resolution below.
    if (kept.root != this || kept.layout != layoutStamp_ || !kept.sameAddress(ids, indices, levels)) {
        kept = KeptElement{};
        ResolvedAddress a;
        Result r = resolveAddress(*tree_, ids, indices, levels, &a);
        if (isFailure(r))
            return r;
        if (!a.parameter)
            return kErrNotFound;
        kept.levels = levels;
        for (uint32_t k = 0; k < levels; ++k) {
            kept.ids[k] = ids[k];
            kept.indices[k] = indices[k];
        }
        kept.parameter = a.parameter;
        kept.parameterIndex = a.parameterIndex;
        kept.position = a.position();
        kept.layout = layoutStamp_;
        kept.root = this;
    }
    if (kept.parameterIndex >= kept.parameter->arraySize)
        return kErrArgument;
    Result r = readElement(*kept.parameter, data_, tree_->stringBase(), kept.position, kept.parameterIndex, *value);
    return isFailure(r) ? r : kOk;
}

bool Root::readKeptElement(OVariant* value, const KeptElement& kept) const
{
    if (!value || requireReady() != kOk || kept.root != this || kept.layout != layoutStamp_ || !kept.parameter ||
        kept.parameterIndex >= kept.parameter->arraySize)
        return false;
    return !isFailure(readElement(*kept.parameter, data_, tree_->stringBase(), kept.position, kept.parameterIndex,
                                  *value));
}

Result Root::getPrm(OVariant* value, uint8_t* writer, const char* path, uint32_t pathLength,
                    const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t taskId)
{
    uint32_t ids[kMaxLevels], levels = 0;
    Result r = pathIds(path, pathLength, ids, &levels);
    if (isFailure(r))
        return r;
    if (indexCount < levels)
        return kErrNotFound;
    return getPrmById(value, writer, ids, indices, levels, clear, taskId);
}

Result Root::getPrmArrayExById(OVariantArray* values, uint8_t* changeBits, uint8_t* writers,
                               uint32_t expectedCount, const uint32_t* ids, const uint32_t* from,
                               const uint32_t* to, uint32_t levels, bool clear, uint32_t taskId)
{
    if (!values || levels == 0 || !ids || !from || !to)
        return kErrArgument;
    ResolvedAddress a;
    Result r = resolveReadyAddress(ids, from, levels, &a);
    if (isFailure(r))
        return r;
    if (!a.parameter)
        return kErrNotFound;
    const ParameterNode& prm = *a.parameter;
    RangeWalker walk;
    r = walk.init(from, to, levels, nullptr);
    if (isFailure(r))
        return r;
    if (!arrayFits(prm, *values) || walk.count() != values->getCount() ||
        (expectedCount && expectedCount != walk.count()))
        return kErrArgument;
    uint8_t* bitmap = tasks_.getTaskDirtyMem(taskId);
    if (changeBits)
        std::memset(changeBits, 0, (walk.count() + 7) / 8);
    uint32_t n = 0;
    do {
        ResolvedAddress e;
        r = resolveAddress(*tree_, ids, walk.current(), levels, &e);
        if (isFailure(r))
            return r;
        OVariant v;
        readElement(prm, data_, tree_->stringBase(), e.position(), e.parameterIndex, v);
        if (prm.type == kTypeString) {
            const char* text = v.getString();
            values->setStringAt(n, text ? text : "", values->getElementSize());
        } else {
            values->setAt(n, v);
        }
        uint32_t bit = e.position().changeBit + prm.changeBitBase + e.parameterIndex;
        if (writers)
            writers[n] = writerBytes_[bit];
        if (changeBits && bitmap && mms_isFilterBitSet(bitmap, bit)) {
            mms_setFilterBit(changeBits, n, true);
        }
        if (clear && bitmap)
            clearChangeBit(bitmap, e, bit);
        ++n;
    } while (walk.next());
    return kOk;
}

// ---- writing ------------------------------------------------------------------------------

Result Root::writeOne(const ResolvedAddress& a, const OVariant& value, uint8_t writerId,
                      uint32_t rangeFlags, ISetChecker* checker, DirtyFlagHolder& marker)
{
    const ParameterNode& prm = *a.parameter;
    if (attachedPlugins_ && links_)
        rangeFlags |= pluginRangeFlags(a);
    OVariant normalized;
    Result result = normalizeValue(prm, value, rangeFlags, normalized);
    if (isFailure(result))
        return result;
    uint32_t bit = a.position().changeBit + prm.changeBitBase + a.parameterIndex;
    if (checker && checker->skipWrite(writerBytes_[bit], writerId))
        return result;
    Result stored = storeElement(prm, data_, writerBytes_, &marker, writerId, a.position(),
                                 a.parameterIndex, normalized);
    if (isFailure(stored))
        return stored;
    if (stored & kFlagChanged) {
        notify_.notify(a.position().elementNumber + prm.elementNumberBase + a.parameterIndex);
        markPath(a, a.count, marker, writerId);
    }
    return result | stored;
}

namespace {

// The ids and indices of a's address below collection level k; answers
// their level count.
uint32_t addressBelow(const ResolvedAddress& a, uint32_t k, uint32_t* ids, uint32_t* indices)
{
    uint32_t levels = 0;
    for (uint32_t j = k + 1; j < a.count; ++j) {
        const CollectionNode* parent = a.path[j - 1].collection;
        const CollectionNode* c = a.path[j].collection;
        uint32_t id = 0;
        for (uint32_t x = 0; x < parent->collections.size(); ++x)
            if (parent->collections[x] == c)
                id = static_cast<uint32_t>(parent->parameters.size()) + x;
        ids[levels] = id;
        indices[levels++] = a.path[j].index;
    }
    if (a.parameter) {
        const CollectionNode* parent = a.path[a.count - 1].collection;
        for (uint32_t x = 0; x < parent->parameters.size(); ++x)
            if (parent->parameters[x] == a.parameter)
                ids[levels] = x;
        indices[levels++] = a.parameterIndex;
    }
    return levels;
}

} // namespace

uint32_t Root::pluginRangeFlags(const ResolvedAddress& a)
{
    uint32_t flags = 0;
    uint32_t ids[kMaxLevels + 1], indices[kMaxLevels + 1];
    for (uint32_t k = 0; k < a.count; ++k) {
        ILinkPlugin* plugin = links_[a.path[k].collection->linkSlot - tree_->linkSlotBase()];
        if (plugin)
            flags |= plugin->rangeFlagsFor(ids, addressBelow(a, k, ids, indices));
    }
    return flags;
}

Result Root::callChangeHook(const ResolvedAddress& a, const OVariant& newValue, const OVariant* oldValue,
                            const ChangeNotice& notice)
{
    if (!attachedPlugins_ || !links_)
        return kOk;
    // The plug-ins on the path from the root down, each with the address
    // below its own collection. One that acted (or failed) ends the walk;
    // one that let the write pass leaves it to the plug-ins mounted deeper,
    // so a plug-in of a sub-collection is not hidden by its root's.
    Result passed = kOk;
    uint32_t ids[kMaxLevels + 1], indices[kMaxLevels + 1];
    for (uint32_t k = 0; k < a.count; ++k) {
        ILinkPlugin* plugin = links_[a.path[k].collection->linkSlot - tree_->linkSlotBase()];
        if (!plugin)
            continue;
        const uint32_t levels = addressBelow(a, k, ids, indices);
        MMS_PLUGIN_STRUCT context;
        context.isArray = a.path[k].collection->arraySize > 1 ? 1 : 0;
        context.arraySize = a.path[k].collection->arraySize;
        context.access = this;
        HookFrame frame{a, k};
        context.memories = &frame;
        const ChangeNotice* savedNotice = hookNotice_;
        uint8_t savedWriter = hookWriter_;
        hookNotice_ = &notice;
        // Writes made through the plug-in's wrapper carry the writer of the change.
        hookWriter_ = a.parameter
                          ? writerBytes_[a.position().changeBit + a.parameter->changeBitBase + a.parameterIndex]
                          : writerBytes_[a.position().changeBit];
        int32_t answer = plugin->changeHook(newValue, oldValue, a.path[k].index, ids, indices, levels,
                                            nullptr, &context);
        hookNotice_ = savedNotice;
        hookWriter_ = savedWriter;
        if (answer < 0)
            return kErrMissing;
        Result result = context.result & ~0x80000000u;
        if (answer == 0) {
            passed |= result;
            continue;
        }
        return passed | result | kFlagLinked;
    }
    return passed;
}

Result Root::setPrmResolved(const OVariant& value, const uint32_t* ids, const uint32_t* indices,
                            uint32_t levels, uint8_t writerId, uint32_t rangeFlags,
                            ISetChecker* checker, const ChangeNotice& notice)
{
    ResolvedAddress a;
    Result r = parameterAt(*tree_, ids, indices, levels, &a);
    if (isFailure(r))
        return r;
    DirtyFlagHolder marker(&tasks_, notice.changeKindMask, notice.notifyWriter, notice.writerTask);
    OVariant old;
    bool hooks = attachedPlugins_ != 0;
    if (hooks)
        readElement(*a.parameter, data_, tree_->stringBase(), a.position(), a.parameterIndex, old);
    Result result = writeOne(a, value, writerId, rangeFlags, checker, marker);
    if (isFailure(result))
        return result;
    if ((result & kFlagChanged) && hooks) {
        OVariant stored;
        readElement(*a.parameter, data_, tree_->stringBase(), a.position(), a.parameterIndex, stored);
        Result h = callChangeHook(a, stored, &old, notice);
        if (isFailure(h))
            return h;
        result |= h;
    }
    return result;
}

Result Root::setPrmById(const OVariant& value, const uint32_t* ids, const uint32_t* indices,
                        uint32_t levels, uint8_t writerId, uint32_t rangeFlags, ISetChecker* checker,
                        const ChangeNotice& notice)
{
    if (levels == 0 || !ids || !indices)
        return kErrArgument;
    if (Result r = requireReady(); isFailure(r))
        return r;
    uint8_t uncovered = 0;
    ILinkTarget* target = linker_ ? linker_->firstTargetOf(ids, indices, levels, &uncovered) : nullptr;
    OVariant own;
    const OVariant* ownValue = &value;
    if (target) {
        // The linker supplies what is written at the address itself.
        if (isFailure(target->limitLeaderValue(value, own)))
            return kErrArgument;
        ownValue = &own;
    }
    Result result = setPrmResolved(*ownValue, ids, indices, levels, writerId, rangeFlags, checker, notice);
    if (isFailure(result))
        return result;
    if (linker_ && !target && uncovered) {
        // Not a linked parameter: the linker carries the whole channel over.
        Result r = linker_->linkWholeChannel(ids, indices, levels);
        return isFailure(r) ? r : (result | r);
    }
    ChangeNotice linked = notice;
    linked.changeKindMask |= 1;
    for (; target; target = linker_->nextTarget(target)) {
        OVariant converted;
        const OVariant* v = &value;
        if (target->convertsValue()) {
            if (isFailure(target->convert(value, converted)))
                return kErrArgument;
            v = &converted;
        }
        Result r = setPrmResolved(*v, target->nodeIds(), target->indices(), target->levels(), writerId,
                                  rangeFlags, checker, linked);
        if (isFailure(r))
            return r;
        result |= r;
    }
    return result;
}

Result Root::setPrm(const OVariant& value, const char* path, uint32_t pathLength, const uint32_t* indices,
                    uint32_t indexCount, uint8_t writerId, uint32_t rangeFlags, ISetChecker* checker,
                    const ChangeNotice& notice)
{
    uint32_t ids[kMaxLevels], levels = 0;
    Result r = pathIds(path, pathLength, ids, &levels);
    if (isFailure(r))
        return r;
    if (indexCount < levels)
        return kErrNotFound;
    return setPrmById(value, ids, indices, levels, writerId, rangeFlags, checker, notice);
}

Result Root::setRange(OVariantArray* values, const uint32_t* ids, const uint32_t* from, const uint32_t* to,
                      uint32_t levels, bool sameValue, uint8_t writerId, const uint8_t* writerBytesIn,
                      uint32_t rangeFlags, ISetChecker* checker, const ChangeNotice& notice)
{
    ResolvedAddress a;
    Result r = parameterAt(*tree_, ids, from, levels, &a);
    if (isFailure(r))
        return r;
    RangeWalker walk;
    r = walk.init(from, to, levels, nullptr);
    if (isFailure(r))
        return r;
    if (!values->isSetUp() || (!sameValue && walk.count() != values->getCount()) ||
        (sameValue && values->getCount() == 0))
        return kErrArgument;
    DirtyFlagHolder marker(&tasks_, notice.changeKindMask, notice.notifyWriter, notice.writerTask);
    bool hooks = attachedPlugins_ != 0;
    Result result = kOk;
    uint32_t n = 0;
    do {
        ResolvedAddress e;
        r = resolveAddress(*tree_, ids, walk.current(), levels, &e);
        if (isFailure(r))
            return r;
        OVariant v;
        if (values->getAt(&v, sameValue ? 0 : n) != OVARIANT_OK)
            return kErrArgument;
        OVariant old;
        if (hooks)
            readElement(*e.parameter, data_, tree_->stringBase(), e.position(), e.parameterIndex, old);
        uint8_t writer = writerBytesIn ? writerBytesIn[n] : writerId;
        r = writeOne(e, v, writer, rangeFlags, checker, marker);
        if (isFailure(r))
            return r;
        result |= r;
        if (!sameValue || n == 0) {
            // Hand the stored (corrected) value back.
            OVariant stored;
            readElement(*e.parameter, data_, tree_->stringBase(), e.position(), e.parameterIndex, stored);
            if (!sameValue) {
                if (e.parameter->type == kTypeString) {
                    const char* text = stored.getString();
                    values->setStringAt(n, text ? text : "", values->getElementSize());
                } else {
                    values->setAt(n, stored);
                }
            }
            if ((r & kFlagChanged) && hooks) {
                Result h = callChangeHook(e, stored, &old, notice);
                if (isFailure(h))
                    return h;
                result |= h;
            }
        } else if ((r & kFlagChanged) && hooks) {
            OVariant stored;
            readElement(*e.parameter, data_, tree_->stringBase(), e.position(), e.parameterIndex, stored);
            Result h = callChangeHook(e, stored, &old, notice);
            if (isFailure(h))
                return h;
            result |= h;
        }
        ++n;
    } while (walk.next());
    return result;
}

Result Root::setPrmArrayById(OVariantArray* values, const uint32_t* ids, const uint32_t* from,
                             const uint32_t* to, uint32_t levels, bool sameValue, uint8_t writerId,
                             const uint8_t* writerBytesIn, uint32_t rangeFlags, ISetChecker* checker,
                             const ChangeNotice& notice, bool noLink)
{
    if (!values || levels == 0 || !ids || !from || !to)
        return kErrArgument;
    if (Result r = requireReady(); isFailure(r))
        return r;
    if (linker_ && !noLink && !linker_->isLinked(ids, from, to, levels))
        return setPrmArrayEach(values, ids, from, to, levels, sameValue, writerId, writerBytesIn,
                               rangeFlags, checker, notice);
    Result result = setRange(values, ids, from, to, levels, sameValue, writerId, writerBytesIn,
                             rangeFlags, checker, notice);
    if (isFailure(result) || noLink || !linker_)
        return result;
    ChangeNotice linked = notice;
    linked.changeKindMask |= 1;
    for (ILinkTarget* t = linker_->firstTarget(ids, from, levels); t; t = linker_->nextTarget(t)) {
        Result r = setRange(values, t->nodeIds(), t->indices(), t->toIndices(), t->levels(), sameValue,
                            writerId, writerBytesIn, rangeFlags, checker, linked);
        if (isFailure(r))
            return r;
        result |= r;
    }
    return result;
}

Result Root::setPrmArrayEach(OVariantArray* values, const uint32_t* ids, const uint32_t* from,
                             const uint32_t* to, uint32_t levels, bool sameValue, uint8_t writerId,
                             const uint8_t* writerBytesIn, uint32_t rangeFlags, ISetChecker* checker,
                             const ChangeNotice& notice)
{
    if (!values || levels == 0 || !ids || !from || !to)
        return kErrArgument;
    if (Result r = requireReady(); isFailure(r))
        return r;
    RangeWalker walk;
    Result r = walk.init(from, to, levels, nullptr);
    if (isFailure(r))
        return r;
    if (!values->isSetUp() || (!sameValue && walk.count() != values->getCount()) ||
        (sameValue && values->getCount() == 0))
        return kErrArgument;
    Result result = kOk;
    uint32_t n = 0;
    do {
        OVariant v;
        if (values->getAt(&v, sameValue ? 0 : n) != OVARIANT_OK)
            return kErrArgument;
        r = setPrmById(v, ids, walk.current(), levels, writerBytesIn ? writerBytesIn[n] : writerId,
                       rangeFlags, checker, notice);
        if (isFailure(r))
            return r;
        result |= r;
        ++n;
    } while (walk.next());
    return result;
}

Result Root::setDefaultPrmsById(const uint32_t* ids, uint32_t levels, bool enable, uint8_t writerId,
                                const ChangeNotice& notice)
{
    if (!enable)
        return kErrUnsupported;
    if (Result r = requireReady(); isFailure(r))
        return r;
    ResolvedAddress a;
    Result r = resolveAddress(*tree_, ids, nullptr, ids ? levels : 0, &a);
    if (isFailure(r))
        return r;
    if (a.parameter)
        return kErrUnsupported;
    DirtyFlagHolder marker(&tasks_, notice.changeKindMask, notice.notifyWriter, notice.writerTask);
    // A reset calls out to nobody while it marks: the tasks' bitmaps are
    // looked up once for all its marks.
    HeldMarks held(marker);
    const CollectionNode& c = *a.collection();
    // Every element of the addressed collection, whatever its index says.
    const ElementPosition& parent = a.count > 1 ? a.path[a.count - 2].position : ElementPosition{};
    Result result = kOk, changed = kOk;
    for (uint32_t k = 0; k < c.arraySize; ++k) {
        ElementPosition p = a.count > 1 ? childElementPosition(parent, c, k) : ElementPosition{};
        Result one = kOk;
        r = tree_->applyDefaults(data_, writerBytes_, &held, writerId, c, p, &one);
        if (isFailure(r))
            result = r;
        changed |= one;
    }
    if (changed & kFlagChanged)
        markPath(a, a.count - 1, marker, writerId);
    return isFailure(result) ? result : changed;
}

Result Root::checkPrmValueById(const OVariant& value, const uint32_t* ids, uint32_t levels,
                               uint32_t rangeFlags) const
{
    const ParameterNode* p = nullptr;
    Result r = resolveParameter(ids, levels, &p);
    if (isFailure(r))
        return r;
    OVariant normalized;
    r = normalizeValue(*p, value, rangeFlags, normalized);
    if (r == kErrArgument && p->type != kTypeString)
        return kErrArgument;
    return r;
}

// ---- plug-in node access ---------------------------------------------------------------------
//
// A plug-in writes and reads below its own collection at one of its
// elements. These writes go to the tree directly: they do not call the
// plug-in hooks again.

namespace {

// Absolute ids and indices: the path down to the plug-in's collection (at
// the given element), then the relative part.
Result absoluteAddress(const MMS_PLUGIN_STRUCT* context, uint32_t element, const uint32_t* ids,
                       const uint32_t* indices, uint32_t levels, uint32_t* outIds, uint32_t* outIndices,
                       uint32_t* outLevels)
{
    if (!context || !context->memories)
        return kErrArgument;
    const HookFrame& f = *static_cast<const HookFrame*>(context->memories);
    const CollectionNode* c = f.address.path[f.level].collection;
    if (context->isArray ? element >= c->arraySize : element != 0)
        return context->isArray ? kErrArgument : kErrNotFound;
    uint32_t n = 0;
    for (uint32_t j = 1; j <= f.level; ++j) {
        const CollectionNode* parent = f.address.path[j - 1].collection;
        const CollectionNode* child = f.address.path[j].collection;
        for (uint32_t x = 0; x < parent->collections.size(); ++x)
            if (parent->collections[x] == child)
                outIds[n] = static_cast<uint32_t>(parent->parameters.size()) + x;
        outIndices[n] = j == f.level ? element : f.address.path[j].index;
        ++n;
    }
    if (n + levels > kMaxLevels)
        return kErrNotFound;
    for (uint32_t k = 0; k < levels; ++k) {
        outIds[n] = ids[k];
        outIndices[n++] = indices ? indices[k] : 0;
    }
    *outLevels = n;
    return kOk;
}

// A hook's single-element access: the element below the hook's collection must be a parameter.
Result resolveHookElement(const Tree& tree, const MMS_PLUGIN_STRUCT* context, uint32_t element,
                          const uint32_t* ids, const uint32_t* indices, uint32_t levels, ResolvedAddress* a)
{
    uint32_t absIds[kMaxLevels], absIdx[kMaxLevels], n = 0;
    Result r = absoluteAddress(context, element, ids, indices, levels, absIds, absIdx, &n);
    if (isFailure(r))
        return r;
    return parameterAt(tree, absIds, absIdx, n, a);
}

// A hook's range access: both corners made absolute, then a walker over the span between them.
Result openHookRange(const MMS_PLUGIN_STRUCT* context, uint32_t element, const uint32_t* ids,
                     const uint32_t* from, const uint32_t* to, uint32_t levels, uint32_t* absIds,
                     uint32_t* n, RangeWalker* walk)
{
    uint32_t absFrom[kMaxLevels], absTo[kMaxLevels];
    Result r = absoluteAddress(context, element, ids, from, levels, absIds, absFrom, n);
    if (isFailure(r))
        return r;
    r = absoluteAddress(context, element, ids, to, levels, absIds, absTo, n);
    if (isFailure(r))
        return r;
    return walk->init(absFrom, absTo, *n, nullptr);
}
} // namespace

Result Root::setPrm(const OVariant& value, uint32_t element, const uint32_t* ids, const uint32_t* indices,
                    uint32_t levels, MMS_PLUGIN_STRUCT* context)
{
    ResolvedAddress a;
    Result r = resolveHookElement(*tree_, context, element, ids, indices, levels, &a);
    if (isFailure(r))
        return r;
    ChangeNotice none;
    const ChangeNotice& notice = hookNotice_ ? *hookNotice_ : none;
    DirtyFlagHolder marker(&tasks_, notice.changeKindMask, notice.notifyWriter, notice.writerTask);
    r = writeOne(a, value, hookWriter_, 0, nullptr, marker);
    if (!isFailure(r))
        context->result |= r;
    return r;
}

Result Root::setPrmArray(const OVariantArray& values, uint32_t element, const uint32_t* ids,
                         const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue,
                         MMS_PLUGIN_STRUCT* context)
{
    uint32_t absIds[kMaxLevels], n = 0;
    RangeWalker walk;
    Result r = openHookRange(context, element, ids, from, to, levels, absIds, &n, &walk);
    if (isFailure(r))
        return r;
    if (!values.isSetUp() || (!sameValue && walk.count() != values.getCount()))
        return kErrArgument;
    Result result = kOk;
    uint32_t k = 0;
    do {
        OVariant v;
        if (values.getAt(&v, sameValue ? 0 : k) != OVARIANT_OK)
            return kErrArgument;
        uint32_t rel[kMaxLevels];
        std::memcpy(rel, walk.current() + (n - levels), levels * sizeof(uint32_t));
        r = setPrm(v, element, ids, rel, levels, context);
        if (isFailure(r))
            return r;
        result |= r;
        ++k;
    } while (walk.next());
    return result;
}

Result Root::getPrm(OVariant* value, uint32_t element, const uint32_t* ids, const uint32_t* indices,
                    uint32_t levels, MMS_PLUGIN_STRUCT* context)
{
    if (!value)
        return kErrArgument;
    ResolvedAddress a;
    Result r = resolveHookElement(*tree_, context, element, ids, indices, levels, &a);
    if (isFailure(r))
        return r;
    return readElement(*a.parameter, data_, tree_->stringBase(), a.position(), a.parameterIndex, *value);
}

Result Root::getPrmArray(OVariantArray* values, uint32_t element, const uint32_t* ids, const uint32_t* from,
                         const uint32_t* to, uint32_t levels, MMS_PLUGIN_STRUCT* context)
{
    if (!values)
        return kErrArgument;
    uint32_t absIds[kMaxLevels], n = 0;
    RangeWalker walk;
    Result r = openHookRange(context, element, ids, from, to, levels, absIds, &n, &walk);
    if (isFailure(r))
        return r;
    if (walk.count() != values->getCount())
        return kErrArgument;
    uint32_t k = 0;
    do {
        ResolvedAddress a;
        r = parameterAt(*tree_, absIds, walk.current(), n, &a);
        if (isFailure(r))
            return r;
        OVariant v;
        readElement(*a.parameter, data_, tree_->stringBase(), a.position(), a.parameterIndex, v);
        if (a.parameter->type == kTypeString) {
            const char* text = v.getString();
            values->setStringAt(k, text ? text : "", values->getElementSize());
        } else {
            values->setAt(k, v);
        }
        ++k;
    } while (walk.next());
    return kOk;
}

Result Root::getPrmDefault(OVariant* value, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                           MMS_PLUGIN_STRUCT* context)
{
    if (!value)
        return kErrArgument;
    if (!context)
        return kErrState;
    uint32_t absIds[kMaxLevels], absIdx[kMaxLevels], n = 0;
    uint32_t element = 0;
    if (context->memories) {
        const HookFrame& f = *static_cast<const HookFrame*>(context->memories);
        element = f.address.path[f.level].index;
    }
    Result r = absoluteAddress(context, element, ids, indices, levels, absIds, absIdx, &n);
    if (isFailure(r))
        return r;
    const ParameterNode* p = nullptr;
    r = resolveParameter(absIds, n, &p);
    if (isFailure(r))
        return r;
    return attributeValue(*p, kHasDefault, tree_->stringBase(), *value);
}

// ---- channel linker defaults -----------------------------------------------------------

Result ILinkTarget::limitLeaderValue(const OVariant& requested, OVariant& out) const
{
    if (convertsValue())
        return convert(requested, out);
    out = requested;
    return kOk;
}

ILinkTarget* IChannelLinker::firstTargetOf(const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                           uint8_t* uncovered)
{
    if (uncovered)
        *uncovered = 0;
    return firstTarget(ids, indices, levels);
}

Result IChannelLinker::linkWholeChannel(const uint32_t*, const uint32_t*, uint32_t) { return kOk; }

} // namespace MMS

// Taking export data back into a root: structurally where the stored layout
// is the root's own, by name where it is not (an older or newer descriptor),
// with protection masks, change bits, writer bytes and link notification.
#include <cstring>
#include <vector>

#include "BitField.h"
#include "ExportData.h"
#include "Root.h"
#include "olib_OVariant.h"

namespace MMS {

namespace {

// Offset of the first byte from 'from' on where a and b differ; length when
// they are equal up to there.
uint64_t firstDifference(const uint8_t* a, const uint8_t* b, uint64_t length, uint64_t from)
{
    uint64_t at = from;
    for (; length - at >= 8; at += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        if (x != y)
            break;
    }
    for (; at < length; ++at)
        if (a[at] != b[at])
            return at;
    return length;
}

} // namespace

struct Root::ImportContext {
    Root& root;
    const uint8_t* values = nullptr;  // stored value data, host order
    uint64_t valuesLength = 0;
    const uint8_t* mask = nullptr;    // mask values, aligned as maskOnData says
    bool maskOnData = false;
    uint8_t writerId = 0;
    HeldMarks* marker = nullptr;
    ISetChecker* checker = nullptr;
    std::vector<uint32_t>* changed = nullptr;  // element numbers, for link notification

    // Whether the mask protects size bytes (or one bit) of an element.
    bool isProtected(uint64_t ownByte, uint64_t storedByte, uint32_t size, int bit) const
    {
        if (!mask)
            return false;
        uint64_t at = maskOnData ? ownByte : storedByte;
        if (bit >= 0)
            return (mask[at] >> bit) & 1u;
        for (uint32_t i = 0; i < size; ++i)
            if (mask[at + i])
                return true;
        return false;
    }

    void elementChanged(const ElementPosition& p, const ParameterNode& prm, uint32_t i)
    {
        uint32_t bit = p.changeBit + prm.changeBitBase + i;
        root.writerBytes_[bit] = writerId;
        marker->change(bit);
        uint32_t number = p.elementNumber + prm.elementNumberBase + i;
        root.notify_.notify(number);
        if (changed)
            changed->push_back(number);
    }

    // Same class and element size: compare and copy over the shorter array.
    // Values are compared as runs: equal bytes are skipped, and only the
    // elements holding a difference are looked at one by one.
    bool copySame(const ParameterNode& own, const StoredParameter& sp, const ElementPosition& p,
                  uint64_t storedElem)
    {
        bool any = false;
        uint32_t n = own.arraySize < sp.arraySize ? own.arraySize : sp.arraySize;
        uint8_t* data = root.data_;
        if (own.type == kTypeBit) {
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t byte = 0, bit = 0;
                parameterElementLocation(p, own, i, &byte, &bit);
                uint64_t sb = sp.bitPosition + i;
                uint64_t sByte = storedElem + sp.dataOffset + sb / 8;
                uint8_t want = (values[sByte] >> (sb % 8)) & 1u;
                if (((data[byte] >> bit) & 1u) == want)
                    continue;
                if (maskOnData ? isProtected(byte, 0, 1, static_cast<int>(bit))
                               : isProtected(0, sByte, 1, static_cast<int>(sb % 8)))
                    continue;
                data[byte] = static_cast<uint8_t>(want ? (data[byte] | (1u << bit)) : (data[byte] & ~(1u << bit)));
                elementChanged(p, own, i);
                any = true;
            }
            return any;
        }
        const uint32_t size = own.elementSize;
        if (size == 0 || n == 0)
            return false;
        uint32_t first = 0, bit = 0;
        parameterElementLocation(p, own, 0, &first, &bit);
        const uint64_t storedFirst = storedElem + sp.dataOffset;
        const uint64_t length = uint64_t(n) * size;
        for (uint64_t at = firstDifference(data + first, values + storedFirst, length, 0); at < length;
             at = firstDifference(data + first, values + storedFirst, length, at)) {
            uint32_t i = static_cast<uint32_t>(at / size);
            uint64_t offset = uint64_t(i) * size;
            at = offset + size;
            uint32_t byte = first + static_cast<uint32_t>(offset);
            uint64_t sOff = storedFirst + offset;
            if (isProtected(byte, sOff, size, -1))
                continue;
            std::memcpy(data + byte, values + sOff, size);
            elementChanged(p, own, i);
            any = true;
        }
        return any;
    }

    // Same class, another width: each stored value is converted and put
    // through the range rule (corrected, never refused).
    bool convert(const ParameterNode& own, const StoredParameter& sp, const ElementPosition& p,
                 uint64_t storedElem)
    {
        bool any = false;
        uint32_t n = own.arraySize < sp.arraySize ? own.arraySize : sp.arraySize;
        for (uint32_t i = 0; i < n; ++i) {
            OVariant v;
            uint64_t sOff = storedElem + sp.dataOffset + uint64_t(i) * sp.elementSize;
            const uint8_t* at = values + sOff;
            switch (sp.tagClass) {
            case 0: {
                uint32_t limit = (sp.elementSize < own.elementSize ? sp.elementSize : own.elementSize);
                limit = limit ? limit - 1 : 0;
                v.setString(reinterpret_cast<const char*>(at), static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(at), limit)));
                break;
            }
            case 1:
                if (sp.elementSize == 1) v.setInt(static_cast<int8_t>(at[0]));
                else if (sp.elementSize == 2) { int16_t x; std::memcpy(&x, at, 2); v.setInt(x); }
                else { int32_t x; std::memcpy(&x, at, 4); v.setInt(x); }
                break;
            case 2:
                if (sp.elementSize == 0) {
                    uint64_t sb = sp.bitPosition + i;
                    sOff = storedElem + sp.dataOffset + sb / 8;
                    v.setUInt((values[sOff] >> (sb % 8)) & 1u);
                } else if (sp.elementSize == 1) v.setUInt(at[0]);
                else if (sp.elementSize == 2) { uint16_t x; std::memcpy(&x, at, 2); v.setUInt(x); }
                else { uint32_t x; std::memcpy(&x, at, 4); v.setUInt(x); }
                break;
            default: { float x; std::memcpy(&x, at, 4); v.setFloat(x); break; }
            }
            uint32_t byte = 0, bit = 0;
            parameterElementLocation(p, own, i, &byte, &bit);
            // A stored string of size 0 covers no mask byte; a stored bit one.
            bool storedBit = sp.tagClass == 2 && sp.elementSize == 0;
            uint32_t storedSize = storedBit ? 1 : sp.elementSize;
            if (maskOnData ? isProtected(byte, 0, own.type == kTypeBit ? 1 : own.elementSize,
                                         own.type == kTypeBit ? static_cast<int>(bit) : -1)
                           : isProtected(0, sOff, storedSize,
                                         storedBit ? static_cast<int>((sp.bitPosition + i) % 8) : -1))
                continue;
            OVariant normalized;
            if (isFailure(normalizeValue(own, v, 0, normalized)))
                continue;
            if (storeElement(own, root.data_, root.writerBytes_, marker, writerId, p, i, normalized) ==
                kFlagChanged) {
                root.notify_.notify(p.elementNumber + own.elementNumberBase + i);
                if (changed)
                    changed->push_back(p.elementNumber + own.elementNumberBase + i);
                any = true;
            }
        }
        return any;
    }

    bool importParameters(const StoredCollection& sc, const CollectionNode& c, const uint8_t* ownRecord,
                          const ElementPosition& p, uint64_t storedElem)
    {
        bool any = false;
        bool identical = sc.prBytes == c.parameters.size() * kParameterRecordSize &&
                         std::memcmp(sc.record + kCollectionRecordSize, ownRecord + kCollectionRecordSize,
                                     sc.prBytes) == 0;
        for (size_t s = 0; s < sc.parameters.size(); ++s) {
            const StoredParameter& sp = sc.parameters[s];
            const ParameterNode* own = nullptr;
            if (identical) {
                own = c.parameters[s];
            } else if (sp.name[0] == 0) {
                own = s < c.parameters.size() ? c.parameters[s] : nullptr;
            } else {
                for (const ParameterNode* x : c.parameters)
                    if (std::strncmp(x->name, sp.name, kNameSize) == 0)
                        own = x;
                if (!own) {
                    bool isCollection = false;
                    for (const CollectionNode* x : c.collections)
                        if (std::strncmp(x->name, sp.name, kNameSize) == 0)
                            isCollection = true;
                    // The rest of this element's stored parameters are skipped.
                    if (isCollection)
                        break;
                }
            }
            if (!own || tagClassOf(own->type) != sp.tagClass)
                continue;
            if (own->elementSize == sp.elementSize)
                any |= copySame(*own, sp, p, storedElem);
            else
                any |= convert(*own, sp, p, storedElem);
        }
        return any;
    }

    // Whether the stored collection's elements are laid out byte for byte as
    // the root's own elements of c: the same stride and the same records for
    // its parameters and everything below it. The top collection's stride
    // must also fit the root's data memory.
    bool isAlike(const StoredCollection& sc, const CollectionNode& c, const uint8_t* ownRecord, bool isTop) const
    {
        if (sc.stride != c.dataStride || sc.stride == 0 || sc.recordBytes != c.tagBytes ||
            sc.recordBytes < kCollectionRecordSize)
            return false;
        if (isTop && sc.stride > root.dataSize_)
            return false;
        return std::memcmp(sc.record + kCollectionRecordSize, ownRecord + kCollectionRecordSize,
                           sc.recordBytes - kCollectionRecordSize) == 0;
    }

    // Imports count elements of c from index first on, stored element 0 at
    // storedBase. Marks import bits and writer bytes of the imported elements
    // when anything changed.
    bool importCollection(const StoredCollection& sc, uint64_t storedBase, const CollectionNode& c,
                          const uint8_t* ownRecord, const ElementPosition& parent, uint32_t first,
                          uint32_t count, bool isTop = false)
    {
        // The top collection has one element at position 0, whatever bases
        // its record carries (a root built over a subtree has them).
        auto position = [&](uint32_t e) {
            return isTop ? ElementPosition{} : childElementPosition(parent, c, first + e);
        };
        if (count == 0)
            return false;
        // Where the stored elements are laid out as the root's own, equal
        // bytes mean equal values: an equal run of elements changes nothing
        // (a protection mask or a write checker only ever holds a change
        // back), and neither does an equal element.
        const bool alike = isAlike(sc, c, ownRecord, isTop);
        const uint8_t* ownData = root.data_ + position(0).data;
        if (alike && firstDifference(ownData, values + storedBase, uint64_t(count) * sc.stride, 0) ==
                         uint64_t(count) * sc.stride)
            return false;
        // The element's parameters come first in its data, its child
        // collections after them: alike, equal parameter bytes mean the
        // parameters change nothing, and only the children are looked at.
        const uint64_t parameterBytes = c.collections.empty() ? c.dataStride : c.collections.front()->dataOffset;
        // Child collections: positional pairing while the records agree, by
        // name after that. The records are the same for every element, so
        // the agreeing run is found once.
        size_t positional = 0;
        while (positional < sc.children.size() && positional < c.collections.size()) {
            const StoredCollection& s = sc.children[positional];
            const CollectionNode& o = *c.collections[positional];
            if (s.recordBytes != o.tagBytes || std::memcmp(s.record, ownRecord + o.tagOffset, s.recordBytes) != 0)
                break;
            ++positional;
        }
        bool any = false;
        for (uint32_t e = 0; e < count; ++e) {
            uint64_t storedElem = storedBase + uint64_t(e) * sc.stride;
            const uint8_t* ownElem = ownData + uint64_t(e) * sc.stride;
            if (alike && std::memcmp(ownElem, values + storedElem, sc.stride) == 0)
                continue;
            ElementPosition p = position(e);
            if (checker && checker->skipWrite(root.writerBytes_[p.changeBit], writerId))
                continue;
            bool elem = alike && std::memcmp(ownElem, values + storedElem, parameterBytes) == 0
                            ? false
                            : importParameters(sc, c, ownRecord, p, storedElem);
            for (size_t k = 0; k < sc.children.size(); ++k) {
                const StoredCollection& s = sc.children[k];
                const CollectionNode* o = nullptr;
                if (k < positional) {
                    o = c.collections[k];
                } else {
                    for (const CollectionNode* x : c.collections)
                        if (std::strncmp(x->name, s.name, kNameSize) == 0)
                            o = x;
                }
                if (!o)
                    continue;
                uint32_t n = s.arraySize < o->arraySize ? s.arraySize : o->arraySize;
                if (importCollection(s, storedElem + s.dataOffset, *o, ownRecord + o->tagOffset, p, 0, n)) {
                    elem = true;
                    marker->search(p.collectionBit);
                }
            }
            if (elem) {
                root.writerBytes_[p.changeBit] = writerId;
                marker->change(p.changeBit);
                any = true;
            }
        }
        if (any) {
            // Consecutive elements: their marks a fixed number of bits apart.
            const ElementPosition p0 = position(0);
            for (uint32_t e = 0; e < count; ++e) {
                root.writerBytes_[p0.changeBit + e * c.changeBitsPerElement] = writerId;
                marker->import(p0.collectionBit + e * c.collectionBitsPerElement);
            }
        }
        return any;
    }
};

struct Root::ParsedLayout {
    std::vector<uint8_t> tags;
    StoredCollection stored;  // its records point into tags
};

Result Root::parseImportLayout(const uint8_t* tags, uint32_t length, std::shared_ptr<const ParsedLayout>* out)
{
    {
        std::lock_guard<std::mutex> lock(parsedLayoutMutex_);
        if (parsedLayout_ && parsedLayout_->tags.size() == length &&
            (length == 0 || std::memcmp(parsedLayout_->tags.data(), tags, length) == 0)) {
            *out = parsedLayout_;
            return kOk;
        }
    }
    // The parse reads only the record bytes: one made from an equal copy
    // is the same parse, its records pointing at bytes equal to the import's.
    auto parsed = std::make_shared<ParsedLayout>();
    parsed->tags.assign(tags, tags + length);
    const Result r = parseStoredRecords(parsed->tags.data(), length, false, &parsed->stored);
    if (isFailure(r))
        return r;
    {
        std::lock_guard<std::mutex> lock(parsedLayoutMutex_);
        parsedLayout_ = parsed;
    }
    *out = std::move(parsed);
    return r;
}

Result Root::importResolved(uint8_t* data, uint32_t length, const uint8_t* mask, uint32_t maskLength,
                            const uint32_t* ids, const uint32_t* indices, uint32_t levels, uint8_t writerId,
                            uint32_t options, const ChangeNotice& notice, ISetChecker* checker)
{
    // The data is in host order here.
    ExportHeader h;
    Result r = readExportHeader(data, length, &h);
    if (isFailure(r))
        return r;
    const uint8_t* tags = data + h.headerLength;
    const uint8_t* values = tags + h.tagLength;
    std::shared_ptr<const ParsedLayout> layout;
    r = parseImportLayout(tags, h.tagLength, &layout);
    if (isFailure(r))
        return r;
    const StoredCollection& stored = layout->stored;
    if (stored.dataOffset + uint64_t(stored.arraySize) * stored.stride > h.dataLength)
        return kErrArgument;
    if (checker && checker->skipImport(stored.name, tree_->top()->name))
        return kOk;

    ImportContext ctx{*this};
    ctx.values = values;
    ctx.valuesLength = h.dataLength;
    ctx.writerId = writerId;
    ctx.checker = checker;
    if (mask) {
        ExportHeader mh;
        if (isFailure(readExportHeader(mask, maskLength, &mh)))
            return kErrArgument;
        const uint8_t* maskValues = mask + mh.headerLength + mh.tagLength;
        if (mh.hostOrder() && std::memcmp(mh.digest, tree_->digest(), 32) == 0 && mh.dataLength == dataSize_) {
            ctx.mask = maskValues;
            ctx.maskOnData = true;
        } else if (maskLength == length && mh.tagLength == h.tagLength && mh.dataLength == h.dataLength) {
            if (mh.hostOrder()) {
                if (std::memcmp(mask + mh.headerLength, tags, h.tagLength) != 0)
                    return kErrArgument;
                ctx.mask = maskValues;
            }
            // A mask in the other byte order is ignored.
        } else {
            return kErrArgument;
        }
    }

    ResolvedAddress a;
    r = resolveAddress(*tree_, ids, indices, levels, &a);
    if (isFailure(r))
        return r;
    if (a.parameter)
        return kErrNotFound;

    // Leading path records are followed down to the addressed collection.
    const StoredCollection* sc = &stored;
    uint64_t storedBase = stored.dataOffset;
    uint32_t level = 0;
    while (level + 1 < a.count && sc->prBytes == 0 && sc->children.size() == 1 &&
           std::strncmp(sc->name, a.path[level].collection->name, kNameSize) == 0) {
        sc = &sc->children[0];
        storedBase += sc->dataOffset;
        ++level;
    }

    const CollectionNode& c = *a.collection();
    uint32_t first = a.path[a.count - 1].index;
    uint32_t available = c.arraySize - first;
    uint32_t count = sc->arraySize < available ? sc->arraySize : available;
    uint32_t ownTag = 0;
    for (uint32_t k = 1; k < a.count; ++k)
        ownTag += a.path[k].collection->tagOffset;
    const uint8_t* ownRecord = tree_->tagData().data() + ownTag;
    const ElementPosition& parent = a.count > 1 ? a.path[a.count - 2].position : ElementPosition{};

    DirtyFlagHolder holder(&tasks_, notice.changeKindMask, notice.notifyWriter, notice.writerTask);
    // No task is registered or removed while the import marks: the link
    // notification, which may call out, comes after the marking.
    HeldMarks marker(holder);
    ctx.marker = &marker;
    std::vector<uint32_t> changedElements;
    bool notifyLinks = (options & kImportNotifyLinks) && attachedPlugins_;
    if (notifyLinks)
        ctx.changed = &changedElements;
    bool any;
    if (a.count == 1) {
        // The top collection has one element and no parent.
        any = ctx.importCollection(*sc, storedBase, c, ownRecord, ElementPosition{}, 0, count ? 1 : 0, true);
    } else {
        any = ctx.importCollection(*sc, storedBase, c, ownRecord, parent, first, count);
    }
    Result result = kOk;
    if (any) {
        result |= kFlagChanged;
        for (uint32_t k = a.count - 1; k-- > 0;) {
            uint32_t bit = a.path[k].position.changeBit;
            writerBytes_[bit] = writerId;
            marker.change(bit);
            marker.search(a.path[k].position.collectionBit);
        }
    }

    if (notifyLinks && any) {
        ChangeNotice linkNotice = notice;
        linkNotice.changeKindMask |= 1;
        for (uint32_t number : changedElements) {
            uint32_t eids[kMaxLevels], eidx[kMaxLevels], elevels = 0;
            if (isFailure(addressByElementNumber(*tree_, number, eids, eidx, kMaxLevels, &elevels)))
                continue;
            ResolvedAddress e;
            if (isFailure(resolveAddress(*tree_, eids, eidx, elevels, &e)) || !e.parameter)
                continue;
            OVariant v;
            readElement(*e.parameter, data_, tree_->stringBase(), e.position(), e.parameterIndex, v);
            Result hr = callChangeHook(e, v, &v, linkNotice);
            if (isFailure(hr))
                return hr;
            result |= hr & kFlagLinked;
        }
    }
    return result;
}

Result Root::loadMemoryImage(const RootMemoryInfo& other, uint32_t options, uint32_t changeKindMask,
                             const uint8_t* bitmap)
{
    if (Result r = requireReady(); isFailure(r))
        return r;
    const std::vector<uint8_t>& own = tree_->tagData();
    if (!other.tagData || other.tagSize != own.size() || std::memcmp(other.tagData, own.data(), own.size()) != 0 ||
        !other.dataMemory || other.dataSize != dataSize_)
        return kErrArgument;
    // Every registered task is told, the writer's own included.
    DirtyFlagHolder marker(&tasks_, changeKindMask, true, 0);
    if (options & kImageWithChanges) {
        StoredCollection stored;
        Result r = parseStoredRecords(own.data(), static_cast<uint32_t>(own.size()), false, &stored);
        if (isFailure(r))
            return r;
        ImportContext ctx{*this};
        ctx.values = other.dataMemory;
        ctx.valuesLength = other.dataSize;
        ctx.writerId = 0;
        HeldMarks held(marker);
        ctx.marker = &held;
        ctx.importCollection(stored, 0, *tree_->top(), own.data(), ElementPosition{}, 0, 1, true);
    } else {
        std::memcpy(data_, other.dataMemory, dataSize_);
    }
    if ((options & kImageWriterBytes) && other.writerBytes && other.writerSize == writerSize_)
        std::memcpy(writerBytes_, other.writerBytes, writerSize_);
    if ((options & kImageChangeBitmap) && bitmap) {
        uint64_t bits = uint64_t(other.changeBitmapSize) * 8;
        if (bits > writerSize_)
            bits = writerSize_;
        for (uint32_t n = 0; n < bits; ++n)
            if (mms_isFilterBitSet(bitmap, n))
                marker.markChange(n);
    }
    return kOk;
}

Result Root::importDataById(uint8_t* data, uint32_t length, const uint8_t* mask, uint32_t maskLength,
                            const uint32_t* ids, const uint32_t* indices, uint32_t levels, uint8_t writerId,
                            uint32_t options, const ChangeNotice& notice, ISetChecker* checker)
{
    if (!data || (levels && (!ids || !indices)))
        return kErrArgument;
    if (Result r = requireReady(); isFailure(r))
        return r;
    // Foreign byte order: the caller's buffer is converted in place. The
    // conversion checks everything before it changes a byte.
    Result r = convertExportToHost(data, length);
    if (isFailure(r))
        return r;
    Result result = importResolved(data, length, mask, maskLength, ids, indices, levels, writerId, options,
                                   notice, checker);
    if (isFailure(result) || !linker_)
        return result;
    ChangeNotice linked = notice;
    linked.changeKindMask |= 1;
    for (ILinkTarget* t = linker_->firstTarget(ids, indices, levels); t; t = linker_->nextTarget(t)) {
        r = importResolved(data, length, mask, maskLength, t->nodeIds(), t->indices(), t->levels(), writerId,
                           options, linked, checker);
        if (isFailure(r))
            return r;
        result |= r;
    }
    return result;
}

Result Root::importDataCopyById(const uint8_t* data, uint32_t length, const uint8_t* mask, uint32_t maskLength,
                                const uint32_t* ids, const uint32_t* indices, uint32_t levels, uint8_t writerId,
                                uint32_t options, const ChangeNotice& notice, ISetChecker* checker)
{
    if (!data)
        return kErrArgument;
    // Host-order data is only read by the import, never converted: it is
    // taken where it lies. Data in the other order is converted in a copy.
    ExportHeader h;
    if (!isFailure(readExportHeader(data, length, &h)) && h.hostOrder())
        return importDataById(const_cast<uint8_t*>(data), length, mask, maskLength, ids, indices, levels, writerId,
                              options, notice, checker);
    std::vector<uint8_t> copy;
    try {
        copy.assign(data, data + length);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    return importDataById(copy.data(), length, mask, maskLength, ids, indices, levels, writerId, options,
                          notice, checker);
}

} // namespace MMS

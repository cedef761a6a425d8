// Writing export data for an address range of a root.
#include <cstring>

#include "BitField.h"
#include "ExportData.h"
#include "Root.h"
#include "SharedMemWrapper.h"

namespace MMS {

namespace {

void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Exported element counts per level and the collections on the path.
struct ExportPlan {
    const CollectionNode* path[kMaxLevels + 1] = {};  // path[0] top .. path[levels] exported
    uint32_t from[kMaxLevels] = {};
    uint32_t to[kMaxLevels] = {};
    uint32_t count[kMaxLevels + 1] = {};  // count[0] = 1 for the top
    uint32_t levels = 0;
    uint32_t tagOffset = 0;  // of the exported collection's record in the root's tag data
    uint64_t tagBytes = 0;
    uint64_t dataBytes = 0;
};

Result plan(const Tree& tree, const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels,
            bool includePath, bool strictRanges, ExportPlan* p)
{
    if (levels > kMaxLevels || (levels && (!ids || !from || !to)))
        return kErrArgument;
    p->levels = levels;
    p->path[0] = tree.top();
    p->count[0] = 1;
    p->tagOffset = 0;
    for (uint32_t k = 0; k < levels; ++k) {
        const CollectionNode* c = p->path[k];
        uint32_t np = static_cast<uint32_t>(c->parameters.size());
        if (ids[k] < np)
            return kErrNotFound;  // the address must end at a collection
        if (ids[k] - np >= c->collections.size())
            return kErrNotFound;
        const CollectionNode* child = c->collections[ids[k] - np];
        uint32_t f = from[k];
        uint32_t t = to[k] == 0xFFFFFFFFu ? child->arraySize - 1 : to[k];
        if (t >= child->arraySize)
            t = child->arraySize - 1;  // the walk of a level stops at the array size
        if (f >= child->arraySize)
            return kErrArgument;
        if (t < f) {
            if (strictRanges)
                return kErrNotFound;
            t = f;  // counts as one element
        }
        if (!includePath && k + 1 < levels && f != t)
            return kErrArgument;
        p->from[k] = f;
        p->to[k] = t;
        p->count[k + 1] = t - f + 1;
        p->path[k + 1] = child;
        p->tagOffset += child->tagOffset;
    }
    const CollectionNode* x = p->path[levels];
    p->tagBytes = x->tagBytes + (includePath ? uint64_t(kCollectionRecordSize) * levels : 0);
    uint64_t elements = 1;
    for (uint32_t k = includePath ? 1 : levels; k <= levels; ++k)
        elements *= p->count[k];
    p->dataBytes = elements * x->dataStride;
    return kOk;
}

uint32_t get32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A whole-tree export in host order copies the tree's tag data unchanged
// when its top record already says offset 0 and one element: the export's
// digest is then the tree's stored one.
bool isWholeTreeTags(const Tree& tree, const ExportPlan& p)
{
    const std::vector<uint8_t>& tags = tree.tagData();
    return p.levels == 0 && p.tagOffset == 0 && p.tagBytes == tags.size() && tags.size() >= kCollectionRecordSize &&
           get32(tags.data() + 36) == 0 && get32(tags.data() + 44) == p.count[0];
}

} // namespace

Result Root::getExportDataSizeOfElementsFast(uint32_t* size, const uint32_t* ids, const uint32_t* from,
                                             const uint32_t* to, uint32_t levels, bool includePath) const
{
    if (!size)
        return kErrArgument;
    if (Result r = requireReady(); isFailure(r))
        return r;
    ExportPlan p;
    Result r = plan(*tree_, ids, from, to, levels, includePath, false, &p);
    if (isFailure(r))
        return r;
    uint64_t total = kExportHeaderSize + p.tagBytes + p.dataBytes;
    if (total > 0xFFFFFFFFull)
        return kErrArgument;
    *size = static_cast<uint32_t>(total);
    return kOk;
}

Result Root::getExportDataSizeFast(uint32_t* size, const uint32_t* ids, uint32_t levels,
                                   bool wholeLastLevel) const
{
    uint32_t from[kMaxLevels] = {}, to[kMaxLevels] = {};
    if (levels > kMaxLevels)
        return kErrArgument;
    if (wholeLastLevel && levels)
        to[levels - 1] = 0xFFFFFFFFu;
    return getExportDataSizeOfElementsFast(size, ids, from, to, levels, false);
}

Result Root::exportElementsFast(uint8_t* buffer, uint32_t bufferSize, uint32_t* written, const uint32_t* ids,
                                const uint32_t* from, const uint32_t* to, uint32_t levels, bool includePath,
                                bool clearChangeBits, bool clearCollectionBits, uint32_t byteOrder,
                                uint32_t taskId, uint8_t* writers, uint32_t writerCapacity)
{
    if (!buffer || bufferSize < kExportHeaderSize || byteOrder > kOrderBig)
        return kErrArgument;
    if (Result r = requireReady(); isFailure(r))
        return r;
    ExportPlan p;
    Result r = plan(*tree_, ids, from, to, levels, includePath, true, &p);
    if (isFailure(r))
        return r;
    uint64_t total = kExportHeaderSize + p.tagBytes + p.dataBytes;
    if (total > bufferSize)
        return kErrArgument;
    uint8_t* tags = buffer + kExportHeaderSize;
    uint8_t* values = tags + p.tagBytes;

    // Records: path records, then the exported collection's own records.
    uint8_t* rec = tags;
    const CollectionNode* x = p.path[levels];
    if (includePath) {
        uint64_t stride = x->dataStride;
        uint64_t strides[kMaxLevels + 1];
        strides[levels] = stride;
        for (uint32_t j = levels; j-- > 0;)
            strides[j] = strides[j + 1] * p.count[j + 1];
        for (uint32_t j = 0; j < levels; ++j) {
            std::memset(rec, 0, kCollectionRecordSize);
            std::memcpy(rec, "COL", 3);
            rec[3] = kCollectionRecordSize;
            std::memcpy(rec + 4, p.path[j]->name, kNameSize);
            put32(rec + 28, 0);
            put32(rec + 32, static_cast<uint32_t>(p.tagBytes - uint64_t(kCollectionRecordSize) * (j + 1)));
            put32(rec + 36, 0);
            put32(rec + 40, static_cast<uint32_t>(strides[j]));
            put32(rec + 44, p.count[j]);
            rec += kCollectionRecordSize;
        }
    }
    std::memcpy(rec, tree_->tagData().data() + p.tagOffset, x->tagBytes);
    put32(rec + 36, 0);
    put32(rec + 44, p.count[levels]);

    // Values: the exported elements of every exported path element, in order.
    Result result = kOk;
    uint8_t* changeMap = clearChangeBits ? tasks_.getTaskDirtyMem(taskId) : nullptr;
    uint8_t* importMap = clearCollectionBits ? tasks_.getImportBitmap(taskId) : nullptr;
    uint8_t* searchMap = clearCollectionBits ? tasks_.getSearchBitmap(taskId) : nullptr;
    uint8_t* out = values;
    uint32_t writerCount = 0;
    RangeWalker walk;
    if (levels) {
        // Without path records only the last level ranges.
        uint32_t wf[kMaxLevels], wt[kMaxLevels];
        for (uint32_t k = 0; k < levels; ++k) {
            wf[k] = p.from[k];
            wt[k] = p.to[k];
        }
        r = walk.init(wf, wt, levels, nullptr);
        if (isFailure(r))
            return r;
    }
    do {
        const uint32_t* idx = levels ? walk.current() : nullptr;
        ResolvedAddress a;
        r = resolveAddress(*tree_, ids, idx, levels, &a);
        if (isFailure(r))
            return r;
        const ElementPosition& pos = a.position();
        std::memcpy(out, data_ + pos.data, x->dataStride);
        out += x->dataStride;
        if (writers && writerCount < writerCapacity)
            writers[writerCount++] = writerBytes_[pos.changeBit];
        if (changeMap && mms_setBitRange(changeMap, pos.changeBit, x->changeBitsPerElement, false)) {
            result |= kFlagChanged;
            clearChangeBit(changeMap, a, pos.changeBit);
        }
        if (importMap && (mms_setBitRange(importMap, pos.collectionBit, x->collectionBitsPerElement, false) |
                          (searchMap ? mms_setBitRange(searchMap, pos.collectionBit, x->collectionBitsPerElement, false) : 0))) {
            result |= kFlagCorrected;
            clearCollectionBit(importMap, searchMap, a, pos.collectionBit);
        }
    } while (levels && walk.next());

    bool big = byteOrder == kOrderBig;
    if (big) {
        r = convertBodyToBig(tags, static_cast<uint32_t>(p.tagBytes), values, static_cast<uint32_t>(p.dataBytes));
        if (isFailure(r))
            return r;
    }
    char digest[kDigestSize] = {};
    if (!big && levels == 0 && isWholeTreeTags(*tree_, p))
        std::memcpy(digest, tree_->digest(), kDigestSize);  // the same bytes the tree digested when laid out
    else
        mms_digestHex(digest, tags, p.tagBytes);
    writeExportHeader(buffer, big, functionName_, version_, digest, static_cast<uint32_t>(p.tagBytes),
                      static_cast<uint32_t>(p.dataBytes));
    if (written)
        *written = static_cast<uint32_t>(total);
    return result;
}

Result Root::exportDataFast(uint8_t* buffer, uint32_t bufferSize, uint32_t* written, const uint32_t* ids,
                            const uint32_t* indices, uint32_t levels, bool wholeLastLevel, uint32_t byteOrder,
                            bool clearChangeBits, bool clearCollectionBits, uint32_t taskId)
{
    if (levels > kMaxLevels || (levels && !indices))
        return kErrArgument;
    uint32_t to[kMaxLevels] = {};
    for (uint32_t k = 0; k < levels; ++k)
        to[k] = indices[k];
    if (wholeLastLevel && levels)
        to[levels - 1] = 0xFFFFFFFFu;
    return exportElementsFast(buffer, bufferSize, written, ids, indices, to, levels, false, clearChangeBits,
                              clearCollectionBits, byteOrder, taskId, nullptr, 0);
}

Result Root::isSameLayout(const uint8_t* data, uint32_t length) const
{
    if (Result r = requireReady(); isFailure(r))
        return r;
    ExportHeader h;
    if (isFailure(readExportHeader(data, length, &h)))
        return 0;
    return std::memcmp(h.digest, tree_->digest(), 32) == 0 ? 1 : 0;
}

} // namespace MMS

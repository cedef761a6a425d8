// Export data accessors: visitors, the validated view of a root block's export
// data, navigation, and the root blocks of a buffer.
#include "ExportDataLayout.h"

#include <cstring>
#include <vector>

namespace MMS {

// ---- visitors ---------------------------------------------------------------

Result GetTagVisitorFor1Param::visitParameter(const uint8_t* record)
{
    last_ = {1, record};
    found_ = true;
    return kOk;
}

Result GetTagVisitorFor1Param::visitCollection(const uint8_t* record)
{
    last_ = {0, record};
    found_ = true;
    return kOk;
}

Result GetTagVisitorForArray::add(uint32_t kind, const uint8_t* record)
{
    if (count_ >= kCapacity)
        return kErrGeneral;
    entries_[count_++] = {kind, record};
    return kOk;
}

Result GetTagVisitorForArray::visitParameter(const uint8_t* record) { return add(1, record); }
Result GetTagVisitorForArray::visitCollection(const uint8_t* record) { return add(0, record); }

const TagEntry& GetTagVisitorForArray::entry(uint32_t index) const
{
    static const TagEntry empty{};
    return index < count_ ? entries_[index] : empty;
}

namespace exportdata {

// ---- one root block's export data, validated --------------------------------

namespace {

// Field dump or bare export data: the block list of a buffer.
struct Blocks {
    bool dump = false;
    bool foreignOrder = false;
    uint32_t count = 0;
    uint32_t firstOffset = 0;
};

Result readBlocks(const uint8_t* data, uint32_t length, Blocks* out)
{
    if (!data)
        return kErrArgument;
    if (length >= 3 && std::memcmp(data, "MDF", 3) == 0) {
        if (length < 8)
            return kErrArgument;
        const bool lit = std::memcmp(data + 4, "LIT", 4) == 0 || std::memcmp(data + 4, "LIT", 3) == 0;
        const bool big = std::memcmp(data + 4, "BIG", 3) == 0;
        if (!lit && !big)
            return kErrArgument;
        const uint32_t headerLength = data[3];
        // The count lies in bytes 44-47 of a full header.
        if (headerLength < kDumpHeaderSize || headerLength > length)
            return kErrArgument;
        out->dump = true;
        out->foreignOrder = big;
        out->count = big ? swap32(rd32(data + 44)) : rd32(data + 44);
        out->firstOffset = headerLength;
        return kOk;
    }
    if (length >= 3 && std::memcmp(data, "MMS", 3) == 0) {
        out->dump = false;
        out->count = 1;
        out->firstOffset = 0;
        return kOk;
    }
    return kErrArgument;
}

Result blockAt(const uint8_t* data, uint32_t length, uint32_t index, uint8_t** blockData, uint32_t* blockLength,
               const char** rootId)
{
    Blocks b;
    Result r = readBlocks(data, length, &b);
    if (r != kOk)
        return r;
    if (!b.dump) {
        if (index != 0)
            return kErrNoEntry;
        *blockData = const_cast<uint8_t*>(data);
        *blockLength = length;
        *rootId = nullptr;
        return kOk;
    }
    if (index >= b.count)
        return kErrNoEntry;
    uint64_t at = b.firstOffset;
    for (uint32_t i = 0;; ++i) {
        if (at + 4 > length)
            return kErrEnd;
        const uint8_t* h = data + at;
        if (std::memcmp(h, "MDR", 3) != 0)
            return kErrArgument;
        const uint32_t headerLength = h[3];
        // The block's size lies in bytes 28-31 of its header.
        if (headerLength < kRootHeaderSize)
            return kErrArgument;
        if (at + headerLength > length)
            return kErrEnd;
        const uint32_t size = b.foreignOrder ? swap32(rd32(h + 28)) : rd32(h + 28);
        if (at + headerLength + uint64_t(size) > length)
            return kErrEnd;
        if (i == index) {
            *blockData = const_cast<uint8_t*>(h + headerLength);
            *blockLength = size;
            *rootId = reinterpret_cast<const char*>(h + 4);
            return kOk;
        }
        at += headerLength + uint64_t(size);
    }
}

Result findBlock(const uint8_t* data, uint32_t length, const char* rootId, uint8_t** blockData,
                 uint32_t* blockLength)
{
    for (uint32_t i = 0;; ++i) {
        const char* id = nullptr;
        const Result r = blockAt(data, length, i, blockData, blockLength, &id);
        if (r != kOk)
            return r;
        if (!rootId || !id || std::strncmp(id, rootId, 24) == 0)
            return kOk;
    }
}

// Checks a collection record at r within [.., areaEnd) of the block.
Result checkCol(const View& v, const uint8_t* r, uint64_t areaEnd)
{
    const uint64_t at = static_cast<uint64_t>(r - v.base);
    if (at + kColSize > areaEnd || !isCol(r))
        return kErrArgument;
    if (at + colTagBytes(r) > areaEnd)
        return kErrArgument;
    return kOk;
}

} // namespace

Result openView(const void* data, uint32_t length, const char* rootId, View* v)
{
    if (!data)
        return kErrArgument;
    uint8_t* block = nullptr;
    uint32_t blockLength = 0;
    Result r = findBlock(static_cast<const uint8_t*>(data), length, rootId, &block, &blockLength);
    if (r != kOk)
        return r;
    if (blockLength < 4 || std::memcmp(block, "MMS", 3) != 0)
        return kErrArgument;
    const uint32_t headerLength = block[3];
    if (uint64_t(headerLength) + kColSize > blockLength)
        return kErrArgument;
    v->base = block;
    v->size = blockLength;
    v->headerLength = headerLength;
    v->tagEnd = blockLength;
    uint64_t dataLength = UINT64_MAX;
    if (headerLength >= 8) {
        // Values and lengths are taken in host order: data in the other
        // order would be read as garbage, so it is refused.
        if (std::memcmp(block + 4, "BIG", 3) == 0)
            return kErrArgument;
        if (std::memcmp(block + 4, "LIT", 3) != 0)
            return kErrArgument;
    }
    if (headerLength >= kExportHeaderSize) {
        const uint64_t tagLength = rd32(block + 80);
        dataLength = rd32(block + 84);
        if (headerLength + tagLength + dataLength > blockLength)
            return kErrArgument;
        v->tagEnd = headerLength + tagLength;
    }
    v->top = block + headerLength;
    r = checkCol(*v, v->top, v->tagEnd);
    if (r != kOk)
        return r;
    v->dataStart = headerLength + colTagBytes(v->top);
    v->dataEnd = dataLength == UINT64_MAX ? blockLength : v->dataStart + dataLength;
    if (v->dataEnd > blockLength)
        return kErrArgument;
    return kOk;
}

Result paramLayouts(const View& v, const uint8_t* col, std::vector<ParamLayout>* out)
{
    const uint64_t begin = static_cast<uint64_t>(col - v.base) + kColSize;
    const uint64_t end = begin + colPrBytes(col);
    uint64_t offset = 0;
    uint32_t openBits = 0;
    for (uint64_t at = begin; at < end; at += kPrSize) {
        if (end - at < kPrSize || !isPr(v.base + at))
            return kErrArgument;
        const uint8_t* pr = v.base + at;
        ParamLayout p{pr, 0, 0, prElementSize(pr), prArraySize(pr), typeCodeOf(pr) == 256};
        if (p.bit) {
            p.startByte = offset;
            p.startBit = openBits;
            const uint64_t bits = uint64_t(openBits) + p.arraySize;
            offset += bits / 8;
            openBits = static_cast<uint32_t>(bits % 8);
        } else {
            if (openBits) {
                offset += 1;
                openBits = 0;
            }
            p.startByte = offset;
            offset += uint64_t(p.elementSize) * p.arraySize;
        }
        out->push_back(p);
    }
    return kOk;
}

Result childCollections(const View& v, const uint8_t* col, std::vector<const uint8_t*>* out)
{
    const uint64_t begin = static_cast<uint64_t>(col - v.base) + kColSize + colPrBytes(col);
    const uint64_t end = begin + colChildBytes(col);
    for (uint64_t at = begin; at < end;) {
        const uint8_t* child = v.base + at;
        const Result r = checkCol(v, child, end);
        if (r != kOk)
            return r;
        out->push_back(child);
        at += colTagBytes(child);
    }
    return kOk;
}

// Splits a path into steps; a leading "/" names the top collection first.
Result pathSteps(const char* path, uint32_t pathLength, bool* absolute, std::vector<Step>* steps)
{
    if (!path && pathLength)
        return kErrArgument;
    const uint32_t length = mms_strnlen(path, pathLength);
    *absolute = length > 0 && path[0] == '/';
    uint32_t pos = 0;
    while (pos < length) {
        if (path[pos] == '/') {
            ++pos;
            continue;
        }
        uint32_t end = pos;
        while (end < length && path[end] != '/')
            ++end;
        steps->push_back({path + pos, end - pos, 0, false});
        pos = end;
    }
    return kOk;
}

// Walks the steps from the top collection, checking every record and index.
Result walk(const View& v, const std::vector<Step>& steps, const uint32_t* indices, uint32_t indexCount,
            IGetTagVisitor* visitor, Nav* out)
{
    if (indexCount > steps.size())
        return kErrNotFound;  // indices beyond the levels of the address
    Result r = visitor ? visitor->visitCollection(v.top) : kOk;
    if (r != kOk)
        return r;
    const uint8_t* col = v.top;
    Position element{v.dataStart + colDataOffset(v.top), 0};
    uint32_t lastIndex = 0;
    for (size_t k = 0; k < steps.size(); ++k) {
        const Step& s = steps[k];
        const uint32_t index = (indices && k < indexCount) ? indices[k] : 0;
        std::vector<ParamLayout> params;
        r = paramLayouts(v, col, &params);
        if (r != kOk)
            return r;
        const ParamLayout* found = nullptr;
        if (s.byId) {
            if (s.id < params.size())
                found = &params[s.id];
        } else {
            for (const ParamLayout& p : params) {
                if (nameMatches(p.record, s.name, s.nameLength)) {
                    found = &p;
                    break;
                }
            }
        }
        if (found) {
            if (k + 1 != steps.size())
                return kErrNotFound;  // the address goes on below a parameter
            if (index >= found->arraySize)
                return kErrNotFound;
            out->kind = 1;
            out->record = found->record;
            out->bit = found->bit;
            if (found->bit) {
                out->at = {element.byte + found->startByte, found->startBit + uint64_t(index)};
                out->at.normalise();
            } else {
                out->at = {element.byte + found->startByte + uint64_t(found->elementSize) * index, 0};
            }
            out->lastIndex = index;
            out->levels = static_cast<uint32_t>(steps.size());
            return visitor ? visitor->visitParameter(found->record) : kOk;
        }
        std::vector<const uint8_t*> children;
        r = childCollections(v, col, &children);
        if (r != kOk)
            return r;
        const uint8_t* child = nullptr;
        if (s.byId) {
            const uint64_t c = uint64_t(s.id) - params.size();
            if (s.id >= params.size() && c < children.size())
                child = children[c];
        } else {
            for (const uint8_t* c : children) {
                if (nameMatches(c, s.name, s.nameLength)) {
                    child = c;
                    break;
                }
            }
        }
        if (!child || index >= colArraySize(child))
            return kErrNotFound;
        element.byte += colDataOffset(child) + uint64_t(colStride(child)) * index;
        col = child;
        lastIndex = index;
        if (visitor && (r = visitor->visitCollection(child)) != kOk)
            return r;
    }
    out->kind = 0;
    out->record = col;
    out->at = element;
    out->bit = false;
    out->lastIndex = lastIndex;
    out->levels = static_cast<uint32_t>(steps.size());
    return kOk;
}

Result navigatePath(const View& v, const char* path, uint32_t pathLength, const uint32_t* indices,
                    uint32_t indexCount, IGetTagVisitor* visitor, Nav* out)
{
    bool absolute = false;
    std::vector<Step> steps;
    Result r = pathSteps(path, pathLength, &absolute, &steps);
    if (r != kOk)
        return r;
    if (absolute) {
        if (steps.empty() || !nameMatches(v.top, steps[0].name, steps[0].nameLength))
            return kErrArgument;
        steps.erase(steps.begin());
    }
    if (indices && indexCount == 0 && !steps.empty())
        return kErrNotFound;
    return walk(v, steps, indices, indexCount, visitor, out);
}

Result navigateIds(const View& v, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                   IGetTagVisitor* visitor, Nav* out)
{
    if (!ids && levels)
        return kErrArgument;
    std::vector<Step> steps;
    for (uint32_t k = 0; k < levels; ++k)
        steps.push_back({nullptr, 0, ids[k], true});
    return walk(v, steps, indices, indices ? levels : 0, visitor, out);
}

} // namespace exportdata
} // namespace MMS

using namespace MMS;
using namespace MMS::exportdata;

// ---- root blocks ------------------------------------------------------------

uint32_t mms_getRootBlockCount(const void* data, uint32_t length)
{
    Blocks b;
    if (readBlocks(static_cast<const uint8_t*>(data), length, &b) != kOk)
        return 0;
    return b.count;
}

uint32_t mms_getRootBlock(uint8_t** blockData, uint32_t* blockLength, const char** rootId, const void* data,
                          uint32_t length, uint32_t index)
{
    uint8_t* block = nullptr;
    uint32_t size = 0;
    const char* id = nullptr;
    const Result r = blockAt(static_cast<const uint8_t*>(data), length, index, &block, &size, &id);
    if (r != kOk)
        return r;
    if (blockData)
        *blockData = block;
    if (blockLength)
        *blockLength = size;
    if (rootId)
        *rootId = id;
    return kOk;
}

uint32_t mms_getRootBlockId(const char** rootId, const void* data, uint32_t length, uint32_t index)
{
    if (!rootId)
        return kErrArgument;
    return mms_getRootBlock(nullptr, nullptr, rootId, data, length, index);
}

uint32_t mms_findRootBlock(uint8_t** blockData, uint32_t* blockLength, const void* data, uint32_t length,
                           const char* rootId)
{
    uint8_t* block = nullptr;
    uint32_t size = 0;
    const Result r = findBlock(static_cast<const uint8_t*>(data), length, rootId, &block, &size);
    if (r != kOk)
        return r;
    if (blockData)
        *blockData = block;
    if (blockLength)
        *blockLength = size;
    return kOk;
}

uint32_t mms_findExportedRoot(uint8_t** valueData, uint8_t** topRecord, const void* data, uint32_t length,
                              const char* rootId)
{
    View v;
    const Result r = openView(data, length, rootId, &v);
    if (r != kOk)
        return r;
    if (valueData)
        *valueData = v.base + v.dataStart;
    if (topRecord)
        *topRecord = v.top;
    return kOk;
}

uint32_t mms_getExportedRootName(const char** name, const void* data, uint32_t length, const char* rootId)
{
    if (!name)
        return kErrArgument;
    View v;
    const Result r = openView(data, length, rootId, &v);
    if (r != kOk)
        return r;
    *name = reinterpret_cast<const char*>(v.top + 4);
    return kOk;
}

uint32_t mms_readExportHeader(uint8_t* header88, uint32_t* byteOrder, const void* data, uint32_t length)
{
    const auto* d = static_cast<const uint8_t*>(data);
    if (!header88 || !d || length < 4 || std::memcmp(d, "MMS", 3) != 0)
        return kErrArgument;
    const uint32_t headerLength = d[3] < kExportHeaderSize ? d[3] : kExportHeaderSize;
    if (headerLength < kExportHeaderSize || length < headerLength)
        return kErrArgument;
    std::memset(header88, 0, kExportHeaderSize);
    std::memcpy(header88, d, headerLength);
    const bool big = std::memcmp(d + 4, "BIG", 3) == 0;
    if (!big && std::memcmp(d + 4, "LIT", 3) != 0)
        return kErrArgument;
    if (big) {
        wr32(header88 + 80, swap32(rd32(header88 + 80)));
        wr32(header88 + 84, swap32(rd32(header88 + 84)));
        std::memcpy(header88 + 4, "LIT", 4);
    }
    if (uint64_t(d[3]) + rd32(header88 + 80) + rd32(header88 + 84) > length)
        return kErrArgument;
    if (byteOrder)
        *byteOrder = big ? 2 : 1;
    return kOk;
}

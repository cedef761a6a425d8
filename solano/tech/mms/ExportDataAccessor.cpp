#include "ExportDataAccessor.h"

#include <cstring>
#include <vector>

#include "BitField.h"

namespace MMS {

// ---- visitors and strategies -----------------------------------------------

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

const uint8_t* StringSetOVariantStrategy::bytes(const OVariant& value) const
{
    return value.getType() == OVariant::TYPE_STRING ? reinterpret_cast<const uint8_t*>(value.getString())
                                                    : nullptr;
}

uint32_t StringSetOVariantStrategy::length(const OVariant& value) const
{
    if (value.getType() != OVariant::TYPE_STRING)
        return 0;
    const uint32_t size = value.getStringSize();
    return size ? size - 1 : 0;
}

const uint8_t* BinarySetOVariantStrategy::bytes(const OVariant& value) const
{
    return value.getType() == OVariant::TYPE_BINARY ? value.getBinary() : nullptr;
}

uint32_t BinarySetOVariantStrategy::length(const OVariant& value) const
{
    return value.getType() == OVariant::TYPE_BINARY ? value.getBinarySize() : 0;
}

const OVariant& GetArrayValueStrategyForDiffValue::next()
{
    static const OVariant empty;
    if (counter_ >= values_.getCount())
        return empty;
    if (values_.getAt(&scratch_, counter_++) != OVARIANT_OK)
        return empty;
    return scratch_;
}

namespace {

// ---- byte helpers -----------------------------------------------------------

constexpr uint32_t kExportHeaderSize = 88;
constexpr uint32_t kColSize = 48;
constexpr uint32_t kPrSize = 32;
constexpr uint32_t kDumpHeaderSize = 48;
constexpr uint32_t kRootHeaderSize = 32;
constexpr uint32_t kMaxRangeLevels = 5;

uint32_t rd32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t rd16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void wr32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

bool isCol(const uint8_t* r) { return std::memcmp(r, "COL", 3) == 0; }
bool isPr(const uint8_t* r) { return r[0] == 'P' && r[1] == 'R'; }

// "COL" fields
uint32_t colPrBytes(const uint8_t* r) { return rd32(r + 28); }
uint32_t colChildBytes(const uint8_t* r) { return rd32(r + 32); }
uint32_t colDataOffset(const uint8_t* r) { return rd32(r + 36); }
uint32_t colStride(const uint8_t* r) { return rd32(r + 40); }
uint32_t colArraySize(const uint8_t* r) { return rd32(r + 44); }
uint64_t colTagBytes(const uint8_t* r) { return uint64_t(kColSize) + colPrBytes(r) + colChildBytes(r); }
// "PR" fields
uint8_t prClass(const uint8_t* r) { return r[3]; }
uint32_t prElementSize(const uint8_t* r) { return rd16(r + 4); }
uint32_t prArraySize(const uint8_t* r) { return rd16(r + 6); }
const char* recordName(const uint8_t* r) { return reinterpret_cast<const char*>(isCol(r) ? r + 4 : r + 8); }

uint32_t typeCodeOf(const uint8_t* pr)
{
    const uint32_t size = prElementSize(pr);
    switch (prClass(pr)) {
    case 1:
        return (size == 1 || size == 2 || size == 4) ? size : 0;
    case 2:
        if (size == 1) return 257;
        if (size == 2) return 258;
        if (size == 4) return 260;
        if (size == 0) return 256;
        return 257;  // a byte string
    case 0:
        return 513;
    case 3:
        return size == 4 ? 772 : 0;
    default:
        return 0;
    }
}

bool nameMatches(const uint8_t* record, const char* name, uint32_t length)
{
    const char* n = recordName(record);
    return mms_strnlen(n, 24) == length && std::memcmp(n, name, length) == 0;
}

// ---- one root block's export data, validated --------------------------------

struct View {
    uint8_t* base = nullptr;  // start of the export data
    uint64_t size = 0;
    uint32_t headerLength = 0;
    uint64_t tagEnd = 0;      // end of the record area
    uint64_t dataStart = 0;   // value data
    uint64_t dataEnd = 0;
    uint8_t* top = nullptr;

    bool dataFits(uint64_t offset, uint64_t bytes) const
    {
        return offset >= dataStart && offset <= dataEnd && bytes <= dataEnd - offset;
    }
};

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

// Where the parameters of a collection element lie, relative to its start.
struct ParamLayout {
    const uint8_t* record;
    uint64_t startByte;  // non-bit: element 0; bits: the byte holding bit 0 of the run
    uint32_t startBit;   // bits only: position of element 0 from startByte
    uint32_t elementSize;
    uint32_t arraySize;
    bool bit;
};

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

// A position inside the value data: a byte, and for bit elements a bit
// (least significant first) that may run past 7 until normalised.
struct Position {
    uint64_t byte = 0;
    uint64_t bit = 0;
    void normalise()
    {
        byte += bit / 8;
        bit %= 8;
    }
};

// The result of navigation.
struct Nav {
    uint32_t kind = 0;             // 0 collection, 1 parameter
    const uint8_t* record = nullptr;
    Position at;                   // the element (collection element or parameter element)
    bool bit = false;
    uint32_t lastIndex = 0;        // index taken at the last level
    uint32_t levels = 0;           // levels below the top collection
};

// One step of an address: a name or a child number.
struct Step {
    const char* name = nullptr;
    uint32_t nameLength = 0;
    uint32_t id = 0;
    bool byId = false;
};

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

// ---- element access ---------------------------------------------------------

Result readAt(const View& v, const uint8_t* pr, const Position& at, OVariant* value)
{
    const uint32_t type = typeCodeOf(pr);
    if (type == 256) {
        if (!v.dataFits(at.byte, 1))
            return kErrArgument;
        value->clear();
        const bool set = (v.base[at.byte] >> at.bit) & 1;
        return value->setUInt(set ? 1 : 0) == OVARIANT_OK ? kOk : kErrMissing;
    }
    const uint32_t size = prElementSize(pr);
    if (!v.dataFits(at.byte, size))
        return kErrArgument;
    const uint8_t* p = v.base + at.byte;
    uint32_t r = 0;
    switch (type) {
    case 1: r = value->setInt(static_cast<int8_t>(p[0])); break;
    case 2: r = value->setInt(static_cast<int16_t>(rd16(p))); break;
    case 4: r = value->setInt(static_cast<int32_t>(rd32(p))); break;
    case 258: r = value->setUInt(rd16(p)); break;
    case 260: r = value->setUInt(rd32(p)); break;
    case 257: r = size == 1 ? value->setUInt(p[0]) : value->setBinary(p, size); break;
    case 513: r = value->setString(reinterpret_cast<const char*>(p), size); break;
    case 772: {
        float f;
        std::memcpy(&f, p, 4);
        r = value->setFloat(f);
        break;
    }
    default:
        return kErrMissing;
    }
    return r == OVARIANT_OK ? kOk : kErrMissing;
}

Result writeBytes(uint8_t* p, uint32_t size, const OVariant& value, const ISetOVariantStrategy& strategy)
{
    const uint8_t* source = strategy.bytes(value);
    const uint32_t length = strategy.length(value);
    if (!source || length > size)
        return kErrMissing;
    std::memcpy(p, source, length);
    std::memset(p + length, 0, size - length);
    return kOk;
}

Result writeAt(const View& v, const Nav& n, const OVariant& value, uint32_t mode)
{
    if (mode >= 3)
        return kErrArgument;
    if (n.kind == 1 && n.bit) {
        if (mode == 1)
            return kErrArgument;
        if (!v.dataFits(n.at.byte, 1))
            return kErrArgument;
        const uint8_t mask = static_cast<uint8_t>(1u << n.at.bit);
        if (value.getInteger() != 0)
            v.base[n.at.byte] |= mask;
        else
            v.base[n.at.byte] &= static_cast<uint8_t>(~mask);
        return kOk;
    }
    if (n.kind == 0 && mode == 0)
        return kErrMissing;
    const uint32_t size = n.kind == 1 ? prElementSize(n.record) : colStride(n.record);
    if (!v.dataFits(n.at.byte, size))
        return kErrArgument;
    uint8_t* p = v.base + n.at.byte;
    if (mode == 1) {
        std::memset(p, static_cast<uint8_t>(value.getInteger()), size);
        return kOk;
    }
    if (mode == 2) {
        std::memset(p, value.getInteger() != 0 ? 0xFF : 0x00, size);
        return kOk;
    }
    const uint32_t integer = value.getInteger();
    switch (typeCodeOf(n.record)) {
    case 1: p[0] = static_cast<uint8_t>(integer); return kOk;
    case 2:
    case 258: {
        const uint16_t v16 = static_cast<uint16_t>(integer);
        std::memcpy(p, &v16, 2);
        return kOk;
    }
    case 4:
    case 260: wr32(p, integer); return kOk;
    case 257:
        if (size == 1 && value.getType() != OVariant::TYPE_BINARY) {
            p[0] = static_cast<uint8_t>(integer);
            return kOk;
        }
        return writeBytes(p, size, value, BinarySetOVariantStrategy());
    case 513: return writeBytes(p, size, value, StringSetOVariantStrategy());
    case 772: {
        const float f = value.getFloat();
        std::memcpy(p, &f, 4);
        return kOk;
    }
    default: return kErrMissing;
    }
}

// ---- ranges -----------------------------------------------------------------

// Steps the element position through a range in odometer order.
class RangeCursor {
public:
    Result init(const IGetTagVisitor& chain, const Nav& start, const uint32_t* from, const uint32_t* to,
                uint32_t levels)
    {
        if (chain.count() != levels + 1)
            return kErrNotFound;
        levels_ = levels;
        at_ = start.at;
        bitParameter_ = start.kind == 1 && start.bit;
        for (uint32_t k = 0; k < levels; ++k) {
            const uint8_t* record = chain.entry(k + 1).record;
            const bool parameter = chain.entry(k + 1).kind == 1;
            const uint32_t count = parameter ? prArraySize(record) : colArraySize(record);
            if (count == 0)
                return kErrNotFound;
            from_[k] = from[k];
            withinArrays_ = withinArrays_ && to[k] < count && to[k] >= from[k];
            last_[k] = to[k] < count - 1 ? to[k] : count - 1;
            cur_[k] = from[k];
            step_[k] = parameter ? prElementSize(record) : colStride(record);
        }
        return kOk;
    }
    const Position& at() const { return at_; }
    // False when a level's range is reversed or reaches past its array.
    bool withinArrays() const { return withinArrays_; }
    // 0 with the next combination ready, 0x80000008 after the last one.
    Result advance()
    {
        for (uint32_t k = levels_; k-- > 0;) {
            if (cur_[k] < from_[k])
                return kErrNotFound;
            const bool bits = bitParameter_ && k + 1 == levels_;
            if (cur_[k] < last_[k]) {
                ++cur_[k];
                if (bits) {
                    ++at_.bit;
                    at_.normalise();
                } else {
                    at_.byte += step_[k];
                }
                return kOk;
            }
            const uint64_t back = uint64_t(cur_[k] - from_[k]);
            cur_[k] = from_[k];
            if (bits) {
                const uint64_t absolute = at_.byte * 8 + at_.bit - back;
                at_.byte = absolute / 8;
                at_.bit = absolute % 8;
            } else {
                at_.byte -= back * step_[k];
            }
        }
        return kErrEnd;
    }

private:
    uint32_t levels_ = 0;
    Position at_;
    bool bitParameter_ = false;
    bool withinArrays_ = true;
    uint32_t from_[kMaxRangeLevels] = {};
    uint32_t last_[kMaxRangeLevels] = {};
    uint32_t cur_[kMaxRangeLevels] = {};
    uint64_t step_[kMaxRangeLevels] = {};
};

struct RangeAddress {
    const char* path = nullptr;
    uint32_t pathLength = 0;
    const uint32_t* ids = nullptr;
    bool byId = false;
};

// Range reads and writes open the image, then find the first element and set up the cursor from it.
Result openRange(const void* data, uint32_t length, const char* rootId, const RangeAddress& a, const uint32_t* from,
                 const uint32_t* to, uint32_t levels, View* v, GetTagVisitorForArray* chain, Nav* start,
                 RangeCursor* cursor)
{
    Result r = openView(data, length, rootId, v);
    if (r != kOk)
        return r;
    if (levels > kMaxRangeLevels || !from || !to)
        return kErrArgument;
    r = a.byId ? navigateIds(*v, a.ids, from, levels, chain, start)
               : navigatePath(*v, a.path, a.pathLength, from, levels, chain, start);
    if (r != kOk)
        return r;
    return cursor->init(*chain, *start, from, to, levels);
}

Result readRange(OVariantArray* values, const void* data, uint32_t length, const char* rootId,
                 const RangeAddress& a, const uint32_t* from, const uint32_t* to, uint32_t levels)
{
    if (!values)
        return kErrArgument;
    View v;
    GetTagVisitorForArray chain;
    Nav start;
    RangeCursor cursor;
    Result r = openRange(data, length, rootId, a, from, to, levels, &v, &chain, &start, &cursor);
    if (r != kOk)
        return r;
    if (start.kind != 1)
        return kErrArgument;
    // A caller that asked for more elements than the stored arrays hold
    // would otherwise take the unfilled rest of its array as read values.
    if (!cursor.withinArrays())
        return kErrNotFound;
    uint32_t position = 0;
    for (;;) {
        OVariant value;
        if (readAt(v, start.record, cursor.at(), &value) == kOk) {
            if (values->setAt(position, value) != OVARIANT_OK)
                return kErrEnd;
            ++position;
        }
        r = cursor.advance();
        if (r == kErrEnd)
            return kOk;
        if (r != kOk)
            return r;
    }
}

Result writeRange(IGetArrayValueStrategy& strategy, void* data, uint32_t length, const char* rootId,
                  const RangeAddress& a, const uint32_t* from, const uint32_t* to, uint32_t levels, uint32_t mode)
{
    View v;
    GetTagVisitorForArray chain;
    Nav start;
    RangeCursor cursor;
    Result r = openRange(data, length, rootId, a, from, to, levels, &v, &chain, &start, &cursor);
    if (r != kOk)
        return r;
    for (;;) {
        const OVariant& value = strategy.next();
        if (!value.isValid())
            return kErrEnd;
        Nav element = start;
        element.at = cursor.at();
        writeAt(v, element, value, mode);  // a failed element does not stop the range
        r = cursor.advance();
        if (r == kErrEnd)
            return kOk;
        if (r != kOk)
            return r;
    }
}

Result writeRangeFrom(const OVariantArray& values, void* data, uint32_t length, const char* rootId,
                      const RangeAddress& a, const uint32_t* from, const uint32_t* to, uint32_t levels,
                      bool sameValue, uint32_t mode)
{
    if (sameValue) {
        OVariant first;
        if (values.getCount() == 0 || values.getAt(&first, 0) != OVARIANT_OK)
            return kErrEnd;
        GetArrayValueStrategyForSameValue strategy(first);
        return writeRange(strategy, data, length, rootId, a, from, to, levels, mode);
    }
    GetArrayValueStrategyForDiffValue strategy(values);
    return writeRange(strategy, data, length, rootId, a, from, to, levels, mode);
}

Result flagRange(void* data, uint32_t length, const char* rootId, const RangeAddress& a, const uint32_t* from,
                 const uint32_t* to, uint32_t levels, int flag)
{
    OVariant value;
    value.setInt(flag);
    GetArrayValueStrategyForSameValue strategy(value);
    return writeRange(strategy, data, length, rootId, a, from, to, levels, 2);
}

// ---- sub-exports ------------------------------------------------------------

struct SubExport {
    View v;
    GetTagVisitorForArray chain;
    Nav nav;
    uint32_t count = 1;
    uint64_t size = 0;
};

Result planSubExport(SubExport* s, const void* data, uint32_t length, const char* rootId, const RangeAddress& a,
                     const uint32_t* indices, uint32_t indexCount, bool wholeArray, bool withParents)
{
    Result r = openView(data, length, rootId, &s->v);
    if (r != kOk)
        return r;
    r = a.byId ? navigateIds(s->v, a.ids, indices, indexCount, &s->chain, &s->nav)
               : navigatePath(s->v, a.path, a.pathLength, indices, indexCount, &s->chain, &s->nav);
    if (r != kOk)
        return r;
    if (s->nav.kind != 0)
        return kErrNotFound;
    const uint8_t* col = s->nav.record;
    const bool top = s->nav.levels == 0;
    // The whole array from the addressed element: never past its end.
    s->count = (wholeArray && !top) ? colArraySize(col) - s->nav.lastIndex : 1;
    s->size = s->v.headerLength + colTagBytes(col) + uint64_t(s->count) * colStride(col);
    if (withParents && !top) {
        for (uint32_t k = 0; k + 1 < s->chain.count(); ++k) {
            if (s->chain.entry(k).kind != 0)
                return kErrMissing;
            s->size += kColSize;
        }
    }
    if (s->size > 0xFFFFFFFFu)
        return kErrArgument;
    return kOk;
}

Result subExportSize(uint32_t* size, const void* data, uint32_t length, const char* rootId, const RangeAddress& a,
                     const uint32_t* indices, uint32_t indexCount, bool wholeArray, bool withParents)
{
    if (!size)
        return kErrArgument;
    SubExport s;
    const Result r = planSubExport(&s, data, length, rootId, a, indices, indexCount, wholeArray, withParents);
    if (r != kOk)
        return r;
    *size = static_cast<uint32_t>(s.size);
    return kOk;
}

Result extract(void* out, uint32_t* outSize, uint32_t capacity, const void* data, uint32_t length,
               const char* rootId, const RangeAddress& a, const uint32_t* indices, uint32_t indexCount,
               bool wholeArray, bool withParents)
{
    if (!out || !outSize)
        return kErrArgument;
    SubExport s;
    if (planSubExport(&s, data, length, rootId, a, indices, indexCount, wholeArray, withParents) != kOk)
        return kErrArgument;
    if (capacity < s.size)
        return kErrArgument;
    const uint8_t* col = s.nav.record;
    const uint64_t valueBytes = uint64_t(s.count) * colStride(col);
    if (!s.v.dataFits(s.nav.at.byte, valueBytes))
        return kErrArgument;

    auto* o = static_cast<uint8_t*>(out);
    uint64_t at = 0;
    std::memmove(o, s.v.base, s.v.headerLength);
    at += s.v.headerLength;
    std::vector<uint64_t> enclosing;
    if (withParents && s.nav.levels > 0) {
        for (uint32_t k = 0; k + 1 < s.chain.count(); ++k) {
            enclosing.push_back(at);
            std::memmove(o + at, s.chain.entry(k).record, kColSize);
            at += kColSize;
        }
    }
    const uint64_t own = at;
    std::memmove(o + at, col, colTagBytes(col));
    at += colTagBytes(col);
    std::memmove(o + at, s.v.base + s.nav.at.byte, valueBytes);

    wr32(o + own + 36, 0);
    wr32(o + own + 44, s.count);
    uint64_t below = own;
    for (size_t k = enclosing.size(); k-- > 0;) {
        uint8_t* r = o + enclosing[k];
        wr32(r + 28, 0);
        wr32(r + 36, 0);
        wr32(r + 32, static_cast<uint32_t>(colTagBytes(o + below)));
        wr32(r + 40, colArraySize(o + below) * colStride(o + below));
        wr32(r + 44, 1);
        below = enclosing[k];
    }
    const uint8_t* outermost = o + below;
    if (s.v.headerLength >= kExportHeaderSize) {
        std::memset(o + 44, 0, 36);
        wr32(o + 80, static_cast<uint32_t>(colTagBytes(outermost)));
        wr32(o + 84, colArraySize(outermost) * colStride(outermost));
    }
    *outSize = static_cast<uint32_t>(s.size);
    return kOk;
}

// ---- copies between layouts -------------------------------------------------

Result copyElements(const View& tv, const uint8_t* tcol, uint64_t tstart, const View& sv, const uint8_t* scol,
                    uint64_t sstart, uint32_t n, int depth);

// Copies the children of one source element into one target element,
// matching them by name.
Result copyElementByName(const View& tv, const uint8_t* tcol, uint64_t telem, const View& sv, const uint8_t* scol,
                         uint64_t selem, int depth)
{
    std::vector<ParamLayout> sparams, tparams;
    std::vector<const uint8_t*> scols, tcols;
    if (paramLayouts(sv, scol, &sparams) != kOk || childCollections(sv, scol, &scols) != kOk ||
        paramLayouts(tv, tcol, &tparams) != kOk || childCollections(tv, tcol, &tcols) != kOk)
        return kErrArgument;

    auto findTarget = [&](const uint8_t* srecord, Nav* found) -> bool {
        const char* name = recordName(srecord);
        const uint32_t length = mms_strnlen(name, 24);
        if (std::memchr(name, '/', length)) {
            // A path below the target collection element.
            bool absolute = false;
            std::vector<Step> steps;
            pathSteps(name, length, &absolute, &steps);
            View below = tv;
            below.top = const_cast<uint8_t*>(tcol);
            Nav n;
            if (walk(below, steps, nullptr, 0, nullptr, &n) != kOk)
                return false;
            // walk() starts at the collection's data offset from the value
            // data; re-base the result onto this element.
            n.at.byte = n.at.byte - (tv.dataStart + colDataOffset(tcol)) + telem;
            *found = n;
            return true;
        }
        for (const ParamLayout& p : tparams) {
            if (nameMatches(p.record, name, length)) {
                found->kind = 1;
                found->record = p.record;
                found->bit = p.bit;
                found->at = {telem + p.startByte, p.startBit};
                return true;
            }
        }
        for (const uint8_t* c : tcols) {
            if (nameMatches(c, name, length)) {
                found->kind = 0;
                found->record = c;
                found->at = {telem + colDataOffset(c), 0};
                return true;
            }
        }
        return false;
    };

    for (const ParamLayout& sp : sparams) {
        Nav t;
        if (!findTarget(sp.record, &t) || t.kind != 1)
            continue;
        // The found position is element 0 of the target parameter.
        const uint32_t tcount = prArraySize(t.record);
        const uint32_t n = sp.arraySize < tcount ? sp.arraySize : tcount;
        for (uint32_t i = 0; i < n; ++i) {
            Position s = sp.bit ? Position{selem + sp.startByte, sp.startBit + uint64_t(i)}
                                : Position{selem + sp.startByte + uint64_t(sp.elementSize) * i, 0};
            s.normalise();
            OVariant value;
            if (readAt(sv, sp.record, s, &value) != kOk)
                continue;
            Nav target = t;
            if (t.bit) {
                target.at.bit += i;
                target.at.normalise();
            } else {
                target.at.byte += uint64_t(prElementSize(t.record)) * i;
            }
            writeAt(tv, target, value, 0);
        }
    }
    for (const uint8_t* sc : scols) {
        Nav t;
        if (!findTarget(sc, &t) || t.kind != 0)
            continue;
        const uint32_t sn = colArraySize(sc);
        const uint32_t tn = colArraySize(t.record);
        copyElements(tv, t.record, t.at.byte, sv, sc, selem + colDataOffset(sc), sn < tn ? sn : tn, depth + 1);
    }
    return kOk;
}

Result copyElements(const View& tv, const uint8_t* tcol, uint64_t tstart, const View& sv, const uint8_t* scol,
                    uint64_t sstart, uint32_t n, int depth)
{
    if (depth > 8 || n == 0)
        return kOk;  // stored trees are at most five levels deep
    const uint32_t tstride = colStride(tcol);
    const uint32_t sstride = colStride(scol);
    const uint64_t tagBytes = colPrBytes(scol) + uint64_t(colChildBytes(scol));
    if (tstride == sstride && colPrBytes(tcol) + uint64_t(colChildBytes(tcol)) == tagBytes &&
        std::memcmp(tcol + kColSize, scol + kColSize, tagBytes) == 0) {
        const uint64_t bytes = uint64_t(n) * sstride;
        if (!tv.dataFits(tstart, bytes) || !sv.dataFits(sstart, bytes))
            return kErrArgument;
        std::memmove(tv.base + tstart, sv.base + sstart, bytes);
        return kOk;
    }
    for (uint32_t i = 0; i < n; ++i)
        copyElementByName(tv, tcol, tstart + uint64_t(i) * tstride, sv, scol, sstart + uint64_t(i) * sstride, depth);
    return kOk;
}

Result copyCollection(void* target, uint32_t targetLength, const void* source, uint32_t sourceLength,
                      const char* rootId, const RangeAddress& a, const uint32_t* indices, uint32_t indexCount)
{
    View tv, sv;
    Result r = openView(target, targetLength, rootId, &tv);
    if (r != kOk)
        return r;
    if ((r = openView(source, sourceLength, nullptr, &sv)) != kOk)
        return r;
    Nav t;
    r = a.byId ? navigateIds(tv, a.ids, indices, indexCount, nullptr, &t)
               : navigatePath(tv, a.path, a.pathLength, indices, indexCount, nullptr, &t);
    if (r != kOk)
        return r;
    if (t.kind != 0 || !isCol(sv.top))
        return kErrArgument;
    const uint32_t start = t.levels ? t.lastIndex : 0;
    const uint32_t sn = colArraySize(sv.top);
    const uint32_t room = colArraySize(t.record) - start;
    copyElements(tv, t.record, t.at.byte, sv, sv.top, sv.dataStart + colDataOffset(sv.top), sn < room ? sn : room, 0);
    return kOk;
}

// ---- tag information --------------------------------------------------------

Result tagInfo(const void* data, uint32_t length, const char* rootId, const char* path, uint32_t pathLength,
               GetTagVisitorForArray* chain, Nav* nav)
{
    View v;
    Result r = openView(data, length, rootId, &v);
    if (r != kOk)
        return r;
    r = navigatePath(v, path, pathLength, nullptr, 0, chain, nav);
    if (r != kOk)
        return r;
    return chain->count() ? kOk : kErrMissing;
}

} // namespace
} // namespace MMS

using namespace MMS;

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

// ---- single values ----------------------------------------------------------

namespace {

// Single-element reads and writes find their element the same way, by id or by path.
Result openAt(const void* data, uint32_t length, const char* rootId, const RangeAddress& a, const uint32_t* indices,
              uint32_t indexCount, View* v, Nav* n)
{
    Result r = openView(data, length, rootId, v);
    if (r != kOk)
        return r;
    return a.byId ? navigateIds(*v, a.ids, indices, indexCount, nullptr, n)
                  : navigatePath(*v, a.path, a.pathLength, indices, indexCount, nullptr, n);
}

Result getPrm(OVariant* value, const void* data, uint32_t length, const char* rootId, const RangeAddress& a,
              const uint32_t* indices, uint32_t indexCount)
{
    if (!value)
        return kErrArgument;
    View v;
    Nav n;
    if (Result r = openAt(data, length, rootId, a, indices, indexCount, &v, &n); r != kOk)
        return r;
    if (n.kind != 1)
        return kErrArgument;
    return readAt(v, n.record, n.at, value);
}

Result setPrm(const OVariant& value, void* data, uint32_t length, const char* rootId, const RangeAddress& a,
              const uint32_t* indices, uint32_t indexCount, uint32_t mode)
{
    if (mode >= 3)
        return kErrArgument;
    View v;
    Nav n;
    if (Result r = openAt(data, length, rootId, a, indices, indexCount, &v, &n); r != kOk)
        return r;
    return writeAt(v, n, value, mode);
}

RangeAddress byPath(const char* path, uint32_t length) { return {path, length, nullptr, false}; }
RangeAddress byIds(const uint32_t* ids) { return {nullptr, 0, ids, true}; }

} // namespace

uint32_t mms_getExportedPrm(OVariant* value, const void* data, uint32_t length, const char* rootId,
                            const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount)
{
    return getPrm(value, data, length, rootId, byPath(path, pathLength), indices, indexCount);
}

uint32_t mms_getExportedPrmById(OVariant* value, const void* data, uint32_t length, const char* rootId,
                                const uint32_t* ids, const uint32_t* indices, uint32_t levels)
{
    if (!ids && levels)
        return kErrArgument;
    return getPrm(value, data, length, rootId, byIds(ids), indices, levels);
}

uint32_t mms_setExportedPrm(const OVariant& value, void* data, uint32_t length, const char* rootId,
                            const char* path, uint32_t pathLength, const uint32_t* indices, uint32_t indexCount,
                            uint32_t mode)
{
    return setPrm(value, data, length, rootId, byPath(path, pathLength), indices, indexCount, mode);
}

uint32_t mms_setExportedPrmById(const OVariant& value, void* data, uint32_t length, const char* rootId,
                                const uint32_t* ids, const uint32_t* indices, uint32_t levels, uint32_t mode)
{
    if (!ids && levels)
        return kErrArgument;
    return setPrm(value, data, length, rootId, byIds(ids), indices, levels, mode);
}

uint32_t mms_getExportedTagInfo(uint32_t* kind, uint32_t* typeCode, uint32_t* elementSize, uint32_t* arraySize,
                                uint32_t* lastIndices, uint32_t* depth, uint32_t capacity, const void* data,
                                uint32_t length, const char* rootId, const char* path, uint32_t pathLength)
{
    GetTagVisitorForArray chain;
    Nav n;
    const Result r = tagInfo(data, length, rootId, path, pathLength, &chain, &n);
    if (r != kOk)
        return r;
    const uint32_t d = chain.count() - 1;
    if (depth)
        *depth = d;
    if (lastIndices && capacity >= d) {
        for (uint32_t k = 1; k <= d; ++k) {
            const TagEntry& e = chain.entry(k);
            const uint32_t count = e.kind == 1 ? prArraySize(e.record) : colArraySize(e.record);
            lastIndices[k - 1] = count ? count - 1 : 0;
        }
    }
    const TagEntry& last = chain.entry(d);
    const bool parameter = last.kind == 1;
    if (kind)
        *kind = last.kind;
    if (typeCode)
        *typeCode = parameter ? typeCodeOf(last.record) : 0;
    if (elementSize)
        *elementSize = parameter ? prElementSize(last.record) : colStride(last.record);
    if (arraySize)
        *arraySize = parameter ? prArraySize(last.record) : colArraySize(last.record);
    return kOk;
}

uint32_t mms_getExportedPrmType(uint32_t* typeCode, const void* data, uint32_t length, const char* rootId,
                                const char* path, uint32_t pathLength)
{
    if (!typeCode)
        return kErrArgument;
    uint32_t kind = 0, type = 0;
    const Result r =
        mms_getExportedTagInfo(&kind, &type, nullptr, nullptr, nullptr, nullptr, 0, data, length, rootId, path,
                               pathLength);
    if (r != kOk)
        return r;
    if (kind != 1 || type == 0)
        return kErrNoEntry;
    *typeCode = type;
    return kOk;
}

uint32_t mms_getExportedElementSize(uint32_t* size, const void* data, uint32_t length, const char* rootId,
                                    const char* path, uint32_t pathLength)
{
    if (!size)
        return kErrArgument;
    return mms_getExportedTagInfo(nullptr, nullptr, size, nullptr, nullptr, nullptr, 0, data, length, rootId,
                                  path, pathLength);
}

uint32_t mms_getExportedArraySize(uint32_t* arraySize, const void* data, uint32_t length, const char* rootId,
                                  const char* path, uint32_t pathLength)
{
    if (!arraySize)
        return kErrArgument;
    return mms_getExportedTagInfo(nullptr, nullptr, nullptr, arraySize, nullptr, nullptr, 0, data, length,
                                  rootId, path, pathLength);
}

uint32_t mms_renameExportedTag(const char* newName, void* data, uint32_t length, const char* rootId,
                               const char* path, uint32_t pathLength)
{
    if (!newName)
        return kErrArgument;
    GetTagVisitorForArray chain;
    Nav n;
    const Result r = tagInfo(data, length, rootId, path, pathLength, &chain, &n);
    if (r != kOk)
        return r;
    const uint32_t nameLength = mms_strnlen(newName, 24);
    if (nameLength >= 24)
        return kErrEnd;
    auto* record = const_cast<uint8_t*>(n.record);
    uint8_t* field = isCol(record) ? record + 4 : record + 8;
    std::memset(field, 0, 24);
    std::memcpy(field, newName, nameLength);
    View v;
    openView(data, length, rootId, &v);
    if (v.headerLength >= kExportHeaderSize)
        std::memset(v.base + 44, 0, 36);
    return kOk;
}

// ---- ranges -----------------------------------------------------------------

uint32_t mms_getExportedArrayValues(OVariantArray* values, const void* data, uint32_t length, const char* rootId,
                                    const char* path, uint32_t pathLength, const uint32_t* from,
                                    const uint32_t* to, uint32_t levels)
{
    return readRange(values, data, length, rootId, byPath(path, pathLength), from, to, levels);
}

uint32_t mms_getExportedArrayValuesById(OVariantArray* values, const void* data, uint32_t length,
                                        const char* rootId, const uint32_t* ids, const uint32_t* from,
                                        const uint32_t* to, uint32_t levels)
{
    return readRange(values, data, length, rootId, byIds(ids), from, to, levels);
}

uint32_t mms_setExportedArrayValues(const OVariantArray& values, void* data, uint32_t length, const char* rootId,
                                    const char* path, uint32_t pathLength, const uint32_t* from,
                                    const uint32_t* to, uint32_t levels, bool sameValue, uint32_t mode)
{
    return writeRangeFrom(values, data, length, rootId, byPath(path, pathLength), from, to, levels, sameValue,
                          mode);
}

uint32_t mms_setExportedArrayValuesById(const OVariantArray& values, void* data, uint32_t length,
                                        const char* rootId, const uint32_t* ids, const uint32_t* from,
                                        const uint32_t* to, uint32_t levels, bool sameValue, uint32_t mode)
{
    return writeRangeFrom(values, data, length, rootId, byIds(ids), from, to, levels, sameValue, mode);
}

uint32_t mms_nextIndex(uint32_t* current, const uint32_t* from, const uint32_t* to, uint32_t levels)
{
    if (!current || !from || !to)
        return kErrArgument;
    for (uint32_t k = levels; k-- > 0;) {
        if (to[k] < from[k])
            return kErrArgument;
        if (current[k] < from[k] || current[k] > to[k])
            return kErrNotFound;
        if (current[k] < to[k]) {
            ++current[k];
            return kOk;
        }
        current[k] = from[k];
    }
    return kErrEnd;
}

// ---- flag buffers -----------------------------------------------------------

uint32_t mms_setExportedFlag(void* data, uint32_t length, const char* rootId)
{
    return mms_setExportedPrm(OVariant(1), data, length, rootId, nullptr, 0, nullptr, 0, 2);
}

uint32_t mms_clearExportedFlag(void* data, uint32_t length, const char* rootId)
{
    return mms_setExportedPrm(OVariant(0), data, length, rootId, nullptr, 0, nullptr, 0, 2);
}

uint32_t mms_setExportedFlagAt(void* data, uint32_t length, const char* path, uint32_t pathLength,
                               const uint32_t* indices, uint32_t indexCount, const char* rootId)
{
    return mms_setExportedPrm(OVariant(1), data, length, rootId, path, pathLength, indices, indexCount, 2);
}

uint32_t mms_setExportedFlagById(void* data, uint32_t length, const uint32_t* ids, const uint32_t* indices,
                                 uint32_t levels, const char* rootId)
{
    return mms_setExportedPrmById(OVariant(1), data, length, rootId, ids, indices, levels, 2);
}

uint32_t mms_setExportedFlagRange(void* data, uint32_t length, const char* path, uint32_t pathLength,
                                  const uint32_t* from, const uint32_t* to, uint32_t levels, const char* rootId)
{
    return flagRange(data, length, rootId, byPath(path, pathLength), from, to, levels, 1);
}

uint32_t mms_setExportedFlagRangeById(void* data, uint32_t length, const uint32_t* ids, const uint32_t* from,
                                      const uint32_t* to, uint32_t levels, const char* rootId)
{
    return flagRange(data, length, rootId, byIds(ids), from, to, levels, 1);
}

uint32_t mms_clearExportedFlagRangeById(void* data, uint32_t length, const uint32_t* ids, const uint32_t* from,
                                        const uint32_t* to, uint32_t levels, const char* rootId)
{
    return flagRange(data, length, rootId, byIds(ids), from, to, levels, 0);
}

// ---- sub-exports and copies -------------------------------------------------

uint32_t mms_getSubExportSize(uint32_t* size, const void* data, uint32_t length, const char* rootId,
                              const char* path, uint32_t pathLength, const uint32_t* indices,
                              uint32_t indexCount, bool wholeArray, bool withParents)
{
    return subExportSize(size, data, length, rootId, byPath(path, pathLength), indices, indexCount, wholeArray,
                         withParents);
}

uint32_t mms_getSubExportSizeById(uint32_t* size, const void* data, uint32_t length, const char* rootId,
                                  const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                  bool wholeArray, bool withParents)
{
    return subExportSize(size, data, length, rootId, byIds(ids), indices, levels, wholeArray, withParents);
}

uint32_t mms_extractSubExport(void* out, uint32_t* outSize, uint32_t capacity, const void* data,
                              uint32_t length, const char* rootId, const char* path, uint32_t pathLength,
                              const uint32_t* indices, uint32_t indexCount, bool wholeArray, bool withParents)
{
    return extract(out, outSize, capacity, data, length, rootId, byPath(path, pathLength), indices, indexCount,
                   wholeArray, withParents);
}

uint32_t mms_extractSubExportById(void* out, uint32_t* outSize, uint32_t capacity, const void* data,
                                  uint32_t length, const char* rootId, const uint32_t* ids,
                                  const uint32_t* indices, uint32_t levels, bool wholeArray, bool withParents)
{
    return extract(out, outSize, capacity, data, length, rootId, byIds(ids), indices, levels, wholeArray,
                   withParents);
}

uint32_t mms_copyExportedCollection(void* target, uint32_t targetLength, const void* source,
                                    uint32_t sourceLength, const char* rootId, const char* path,
                                    uint32_t pathLength, const uint32_t* indices, uint32_t indexCount)
{
    return copyCollection(target, targetLength, source, sourceLength, rootId, byPath(path, pathLength), indices,
                          indexCount);
}

uint32_t mms_copyExportedCollectionById(void* target, uint32_t targetLength, const void* source,
                                        uint32_t sourceLength, const char* rootId, const uint32_t* ids,
                                        const uint32_t* indices, uint32_t levels)
{
    return copyCollection(target, targetLength, source, sourceLength, rootId, byIds(ids), indices, levels);
}

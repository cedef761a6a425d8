#include "ExportData.h"

#include <cstring>
#include <memory>
#include <vector>

namespace MMS {

namespace {

// Records nest: the path records and at most 5 levels below the top.
constexpr uint32_t kMaxRecordDepth = 16;

uint32_t load32(const uint8_t* p, bool big)
{
    return big ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
               : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}

uint16_t load16(const uint8_t* p, bool big)
{
    return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

void store32(uint8_t* p, uint32_t v, bool big)
{
    for (int i = 0; i < 4; ++i)
        p[big ? i : 3 - i] = uint8_t(v >> (24 - 8 * i));
}

void store16(uint8_t* p, uint16_t v, bool big)
{
    p[big ? 0 : 1] = uint8_t(v >> 8);
    p[big ? 1 : 0] = uint8_t(v);
}

void copyName(char* out, const uint8_t* in)
{
    std::memcpy(out, in, kNameSize);
    out[kNameSize - 1] = 0;
}

Result parseCollection(const uint8_t* p, uint32_t avail, bool big, uint32_t depth, StoredCollection* c)
{
    if (depth > kMaxRecordDepth)
        return kErrArgument;
    if (avail < kCollectionRecordSize || std::memcmp(p, "COL", 3) != 0)
        return kErrMissing;
    if (p[3] != kCollectionRecordSize)
        return kErrArgument;
    c->record = p;
    copyName(c->name, p + 4);
    c->prBytes = load32(p + 28, big);
    c->childBytes = load32(p + 32, big);
    c->dataOffset = load32(p + 36, big);
    c->stride = load32(p + 40, big);
    c->arraySize = load32(p + 44, big);
    uint64_t total = uint64_t(kCollectionRecordSize) + c->prBytes + c->childBytes;
    if (total > avail || c->prBytes % kParameterRecordSize != 0)
        return kErrArgument;
    c->recordBytes = static_cast<uint32_t>(total);

    // Parameters, placed as the layout rules place them.
    uint64_t data = 0, bits = 0;
    const uint8_t* pr = p + kCollectionRecordSize;
    for (uint32_t off = 0; off < c->prBytes; off += kParameterRecordSize, pr += kParameterRecordSize) {
        if (std::memcmp(pr, "PR", 2) != 0)
            return kErrMissing;
        // A record length other than 32 (0 included) is damage: walking on
        // by it would loop or run off the area.
        if (pr[2] != kParameterRecordSize)
            return kErrArgument;
        StoredParameter sp;
        sp.record = pr;
        sp.tagClass = pr[3];
        sp.elementSize = load16(pr + 4, big);
        sp.arraySize = load16(pr + 6, big);
        copyName(sp.name, pr + 8);
        bool sizeOk = false;
        switch (sp.tagClass) {
        case 0: sizeOk = true; break;
        case 1: sizeOk = sp.elementSize == 1 || sp.elementSize == 2 || sp.elementSize == 4; break;
        case 2: sizeOk = sp.elementSize <= 2 || sp.elementSize == 4; break;
        case 3: sizeOk = sp.elementSize == 4; break;
        default: break;
        }
        if (!sizeOk || sp.arraySize == 0)
            return kErrArgument;
        if (isStoredBits(sp)) {
            sp.dataOffset = static_cast<uint32_t>(data);
            sp.bitPosition = static_cast<uint32_t>(bits);
            bits += sp.arraySize;
            data += bits / 8;
            bits %= 8;
        } else {
            if (bits) {
                ++data;
                bits = 0;
            }
            sp.dataOffset = static_cast<uint32_t>(data);
            data += uint64_t(sp.arraySize) * sp.elementSize;
        }
        c->parameters.push_back(sp);
    }
    if (bits)
        ++data;

    // Child collections follow one after another.
    const uint8_t* child = p + kCollectionRecordSize + c->prBytes;
    uint32_t left = c->childBytes;
    while (left > 0) {
        StoredCollection sc;
        Result r = parseCollection(child, left, big, depth + 1, &sc);
        if (isFailure(r))
            return r;
        if (sc.dataOffset != data)
            return kErrArgument;
        data += uint64_t(sc.arraySize) * sc.stride;
        child += sc.recordBytes;
        left -= sc.recordBytes;
        c->children.push_back(std::move(sc));
    }
    if (data != c->stride)
        return kErrArgument;
    return kOk;
}

// The 2- and 4-byte values of one element of a collection, as runs of
// values of one size lying one after another, plus the child arrays that
// are too large to be written out value by value. Worked out once per
// conversion from the records, then applied to every element: the records
// are not walked again per element and per value.
struct SwapRun {
    uint32_t offset;  // within the element
    uint32_t size;    // 2 or 4
    uint32_t count;
};

struct SwapPlan;

struct NestedSwap {
    const SwapPlan* plan;
    uint32_t offset;  // of child element 0 within the parent's element
    uint32_t stride;
    uint32_t count;
};

struct SwapPlan {
    std::vector<SwapRun> runs;
    std::vector<NestedSwap> nested;
    std::vector<std::unique_ptr<SwapPlan>> owned;
    bool empty() const { return runs.empty() && nested.empty(); }
};

// A child array whose element runs times its count stay below this is
// written into the parent's runs; a larger one is kept as a nested array,
// so that a plan never grows much beyond the records it comes from.
constexpr uint64_t kMaxInlineRuns = 256;

void addRun(std::vector<SwapRun>& runs, uint32_t offset, uint32_t size, uint32_t count)
{
    if (count == 0)
        return;
    if (!runs.empty()) {
        SwapRun& last = runs.back();
        if (last.size == size && uint64_t(last.offset) + uint64_t(last.size) * last.count == offset) {
            last.count += count;
            return;
        }
    }
    runs.push_back({offset, size, count});
}

// Builds the plan of one element of c. Every run and child array must lie
// within the element; the records were checked to say so, and a plan that
// does not is refused before any byte is touched.
Result buildSwapPlan(const StoredCollection& c, SwapPlan* plan)
{
    for (const StoredParameter& sp : c.parameters) {
        if (sp.tagClass == 0 || (sp.elementSize != 2 && sp.elementSize != 4))
            continue;
        if (uint64_t(sp.dataOffset) + uint64_t(sp.arraySize) * sp.elementSize > c.stride)
            return kErrArgument;
        addRun(plan->runs, sp.dataOffset, sp.elementSize, sp.arraySize);
    }
    for (const StoredCollection& child : c.children) {
        if (uint64_t(child.dataOffset) + uint64_t(child.arraySize) * child.stride > c.stride)
            return kErrArgument;
        if (child.stride == 0 || child.arraySize == 0)
            continue;
        auto sub = std::make_unique<SwapPlan>();
        Result r = buildSwapPlan(child, sub.get());
        if (isFailure(r))
            return r;
        if (sub->empty())
            continue;
        if (sub->nested.empty() && uint64_t(sub->runs.size()) * child.arraySize <= kMaxInlineRuns) {
            for (uint32_t e = 0; e < child.arraySize; ++e)
                for (const SwapRun& run : sub->runs)
                    addRun(plan->runs, child.dataOffset + e * child.stride + run.offset, run.size, run.count);
            continue;
        }
        plan->nested.push_back({sub.get(), child.dataOffset, child.stride, child.arraySize});
        plan->owned.push_back(std::move(sub));
    }
    return kOk;
}

void swapRun16(uint8_t* p, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, p += 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        v = __builtin_bswap16(v);
        std::memcpy(p, &v, 2);
    }
}

void swapRun32(uint8_t* p, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, p += 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        v = __builtin_bswap32(v);
        std::memcpy(p, &v, 4);
    }
}

void applySwapPlan(const SwapPlan& plan, uint8_t* elem)
{
    for (const SwapRun& run : plan.runs) {
        if (run.size == 2)
            swapRun16(elem + run.offset, run.count);
        else
            swapRun32(elem + run.offset, run.count);
    }
    for (const NestedSwap& n : plan.nested)
        for (uint32_t e = 0; e < n.count; ++e)
            applySwapPlan(*n.plan, elem + n.offset + uint64_t(e) * n.stride);
}

// Swaps the 2- and 4-byte values of every element of c, whose elements
// start at base (offset of element 0 already applied).
Result swapValues(const StoredCollection& c, uint8_t* base, uint64_t avail)
{
    if (uint64_t(c.arraySize) * c.stride > avail)
        return kErrArgument;
    if (c.stride == 0 || c.arraySize == 0)
        return kOk;
    SwapPlan plan;
    Result r = buildSwapPlan(c, &plan);
    if (isFailure(r))
        return r;
    if (plan.empty())
        return kOk;
    for (uint32_t e = 0; e < c.arraySize; ++e)
        applySwapPlan(plan, base + uint64_t(e) * c.stride);
    return kOk;
}

// Rewrites the numeric fields of the records in the other order.
void rewriteRecords(const StoredCollection& c, bool toBig)
{
    uint8_t* p = const_cast<uint8_t*>(c.record);
    store32(p + 28, c.prBytes, toBig);
    store32(p + 32, c.childBytes, toBig);
    store32(p + 36, c.dataOffset, toBig);
    store32(p + 40, c.stride, toBig);
    store32(p + 44, c.arraySize, toBig);
    for (const StoredParameter& sp : c.parameters) {
        uint8_t* pr = const_cast<uint8_t*>(sp.record);
        store16(pr + 4, sp.elementSize, toBig);
        store16(pr + 6, sp.arraySize, toBig);
    }
    for (const StoredCollection& child : c.children)
        rewriteRecords(child, toBig);
}

} // namespace

Result parseStoredRecords(const uint8_t* tags, uint32_t length, bool bigEndian, StoredCollection* top)
{
    if (!tags || !top)
        return kErrArgument;
    *top = StoredCollection{};
    Result r = parseCollection(tags, length, bigEndian, 0, top);
    if (isFailure(r))
        return r;
    if (top->recordBytes != length)
        return kErrArgument;
    return kOk;
}

Result readExportHeader(const uint8_t* data, uint32_t length, ExportHeader* header)
{
    if (!data || !header)
        return kErrArgument;
    if (length < 4 || std::memcmp(data, "MMS", 3) != 0)
        return kErrArgument;
    *header = ExportHeader{};
    header->headerLength = data[3];
    // The header's fields must all be present, whatever its length byte says.
    if (length < kExportHeaderSize || header->headerLength < 8)
        return kErrArgument;
    if (std::memcmp(data + 4, "BIG", 4) == 0)
        header->bigEndian = true;
    else if (std::memcmp(data + 4, "LIT", 4) != 0)
        return kErrArgument;
    copyName(header->functionName, data + 8);
    std::memcpy(header->version, data + 32, kVersionSize);
    header->version[kVersionSize - 1] = 0;
    std::memcpy(header->digest, data + 44, kDigestSize);
    header->tagLength = load32(data + 80, header->bigEndian);
    header->dataLength = load32(data + 84, header->bigEndian);
    uint64_t total = uint64_t(header->headerLength) + header->tagLength + header->dataLength;
    if (total > length)
        return kErrArgument;
    return kOk;
}

void writeExportHeader(uint8_t* out, bool bigEndian, const char* functionName, const char* version,
                       const char* digest36, uint32_t tagLength, uint32_t dataLength)
{
    std::memset(out, 0, kExportHeaderSize);
    std::memcpy(out, "MMS", 3);
    out[3] = kExportHeaderSize;
    std::memcpy(out + 4, bigEndian ? "BIG" : "LIT", 4);
    if (functionName)
        std::memcpy(out + 8, functionName, strnlen(functionName, kMaxNameLength));
    if (version)
        std::memcpy(out + 32, version, strnlen(version, kVersionSize - 1));
    if (digest36)
        std::memcpy(out + 44, digest36, strnlen(digest36, 32));
    store32(out + 80, tagLength, bigEndian);
    store32(out + 84, dataLength, bigEndian);
}

Result convertExportToHost(uint8_t* data, uint32_t length)
{
    ExportHeader h;
    Result r = readExportHeader(data, length, &h);
    if (isFailure(r))
        return r;
    if (h.hostOrder())
        return kOk;
    uint8_t* tags = data + h.headerLength;
    uint8_t* values = tags + h.tagLength;
    StoredCollection top;
    r = parseStoredRecords(tags, h.tagLength, true, &top);
    if (isFailure(r))
        return r;
    r = swapValues(top, values + top.dataOffset, h.dataLength >= top.dataOffset ? h.dataLength - top.dataOffset : 0);
    if (isFailure(r))
        return r;
    rewriteRecords(top, false);
    std::memcpy(data + 4, "LIT", 4);
    store32(data + 80, h.tagLength, false);
    store32(data + 84, h.dataLength, false);
    return kOk;
}

Result convertBodyToBig(uint8_t* tags, uint32_t tagLength, uint8_t* values, uint32_t dataLength)
{
    StoredCollection top;
    Result r = parseStoredRecords(tags, tagLength, false, &top);
    if (isFailure(r))
        return r;
    r = swapValues(top, values + top.dataOffset, dataLength >= top.dataOffset ? dataLength - top.dataOffset : 0);
    if (isFailure(r))
        return r;
    rewriteRecords(top, true);
    return kOk;
}

} // namespace MMS

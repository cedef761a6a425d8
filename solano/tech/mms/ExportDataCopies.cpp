// Export data accessors: sub-exports and copies between layouts.
#include "ExportDataLayout.h"

#include <cstring>
#include <vector>

namespace MMS::exportdata {
namespace {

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

} // namespace
} // namespace MMS::exportdata

using namespace MMS;
using namespace MMS::exportdata;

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

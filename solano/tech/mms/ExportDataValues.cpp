// Export data accessors: element reads and writes, single values and tag
// information.
#include "ExportDataLayout.h"

#include <cstring>
#include <vector>

namespace MMS {

// ---- strategies -------------------------------------------------------------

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

namespace exportdata {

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

namespace {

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


} // namespace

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

namespace {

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
} // namespace
} // namespace exportdata
} // namespace MMS

using namespace MMS;
using namespace MMS::exportdata;

// ---- single values ----------------------------------------------------------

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

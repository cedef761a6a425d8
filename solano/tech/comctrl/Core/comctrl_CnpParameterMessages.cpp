// Builders and parsers of the messages that set parameters: single values,
// dumps, arrays and whole fields.
#include "comctrl_CnpMessages.h"

#include "comctrl_Result.h"
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ExportDataAccessor.h"
#include "MemoryFacade.h"
#include "comctrl_Factor.h"
#include "olib_OVariant.h"
#include "olib_md5.h"
#include "comctrl_CnpWire.h"

namespace ComControl {

using detail::Reader;
using detail::Writer;
using detail::expectCommand;
using detail::makeResult;

namespace {

// ---- the address part of the parameter messages ------------------------------

uint32_t writeAddress(Writer& w, const char* fieldId, const CnpAddress& a, bool range)
{
    w.u16(0).str(fieldId).str(a.rootId, false).u16(uint16_t(a.levels));
    if (a.path != nullptr)
        w.str(a.path);
    else
        w.u32s(a.ids, a.levels);
    w.u32s(a.indices, a.levels);
    if (range)
        w.u32s(a.last, a.levels);
    return w.result();
}

uint32_t readAddress(Reader& r, CnpParsedPrm* out, bool range)
{
    uint32_t u16 = 0, result = 0;
    if ((result = r.u32(&u16)) != CNP_OK || (result = r.str(&out->fieldId)) != CNP_OK)
        return result;
    if ((result = r.str(&out->rootId)) != CNP_OK || (result = r.u32(&out->levels)) != CNP_OK)
        return result;
    if (out->levels > CNP_MAX_LEVELS)
        return CNP_E_MALFORMED;
    uint32_t n = 0;
    if (r.peekKind() == CNP_STRING) {
        if ((result = r.str(&out->path)) != CNP_OK)
            return result;
        if (out->path == nullptr && out->levels > 0)
            return CNP_E_MALFORMED;
    } else {
        if ((result = r.u32s(out->ids, CNP_MAX_LEVELS, &n)) != CNP_OK)
            return result;
        if (n != out->levels)
            return CNP_E_MALFORMED;
    }
    if ((result = r.u32s(out->indices, CNP_MAX_LEVELS, &n)) != CNP_OK)
        return result;
    if (n != out->levels)
        return CNP_E_MALFORMED;
    if (range) {
        if ((result = r.u32s(out->last, CNP_MAX_LEVELS, &n)) != CNP_OK)
            return result;
        if (n != out->levels)
            return CNP_E_MALFORMED;
    }
    return CNP_OK;
}

bool addressUsable(const CnpAddress& a, bool range)
{
    if (a.levels > CNP_MAX_LEVELS)
        return false;
    if (a.levels == 0)
        return true;
    return (a.path != nullptr || a.ids != nullptr) && a.indices != nullptr && (!range || a.last != nullptr);
}

// Writes the export of the addressed node as a byte item, in place when the
// room is contiguous.
uint32_t writeExport(Writer& w, IMemoryFacade* facade, const CnpAddress& a, uint8_t* flag)
{
    *flag = 0;
    if (w.result() != CNP_OK)
        return w.result();
    if (facade == nullptr)
        return w.blob(nullptr, 0).result();
    uint32_t exportSize = 0;
    uint32_t r = a.path ? facade->getExportDataSize(&exportSize, a.rootId, a.path)
                        : facade->getExportDataSizeFast(&exportSize, a.rootId, a.ids, a.levels);
    if (failed(r))
        return 0x80000000;
    IWriteBuffer* b = w.buffer();
    uint32_t& pos = w.position();
    if (uint64_t(pos) + CNP_ITEM_HEADER_SIZE + exportSize > b->getFreeSize())
        return CNP_E_NOROOM;
    const uint8_t kind = CNP_UINT8;
    uint8_t count[4];
    putBigEndian(count, 4, exportSize);
    b->write(pos, &kind, 1, nullptr);
    b->write(pos + 1, count, 4, nullptr);
    const uint32_t dataAt = pos + CNP_ITEM_HEADER_SIZE;
    uint32_t written = 0;
    uint8_t* direct = exportSize ? b->getWritePointer(dataAt, exportSize) : nullptr;
    std::vector<uint8_t> temporary;
    uint8_t* target = direct;
    if (exportSize && target == nullptr) {
        try {
            temporary.resize(exportSize);
        } catch (const std::bad_alloc&) {
            return 0x80000002;
        }
        target = temporary.data();
    }
    if (exportSize) {
        r = a.path ? facade->exportData(target, exportSize, &written, flag, a.rootId, a.path, a.indices, a.levels)
                   : facade->exportDataFast(target, exportSize, &written, flag, a.rootId, a.ids, a.indices,
                                            a.levels);
        if (failed(r) || written != exportSize)
            return 0x80000000;
        if (!direct)
            b->write(dataAt, target, exportSize, nullptr);
    }
    pos = dataAt + exportSize;
    return CNP_OK;
}

uint32_t makeSetPrmCommon(IWriteBuffer* buffer, const char* fieldId, const CnpSetPrmRequest& request,
                          uint32_t factor, IPacketDataConverter* converter, const CnpAddress& address,
                          uint32_t* size)
{
    const bool dump = request.command == PRM_SETDUMP_CMD;
    if ((!dump && request.command != PRM_SETPRM_CMD) || fieldId == nullptr || !addressUsable(address, false))
        return CNP_E_ARGUMENT;
    Writer w(buffer, request.command, dump ? 9 : 8);
    writeAddress(w, fieldId, address, false);
    const uint32_t factorAt = w.position();
    w.u32(factor);
    uint8_t flag = 0;
    if (w.result() == CNP_OK) {
        if (dump) {
            w.result() = writeExport(w, request.facade, address, &flag);
        } else {
            if (request.value == nullptr)
                return CNP_E_ARGUMENT;
            w.result() = cnpAddVariant(buffer, &w.position(), *request.value);
        }
    }
    if (w.result() == CNP_OK && converter) {
        uint8_t bytes[4];
        putBigEndian(bytes, 4, converter->convert(flag));
        buffer->write(factorAt + CNP_ITEM_HEADER_SIZE, bytes, 4, nullptr);
    }
    if (dump)
        w.blob(request.filter, request.filterLength);
    return w.finish(size);
}

} // namespace

uint32_t cnpMakeSetPrmCmd(IWriteBuffer* buffer, const char* fieldId, const CnpSetPrmRequest& request,
                          uint32_t factor, IPacketDataConverter* converter, const CnpAddress& address,
                          uint32_t* size)
{
    return makeSetPrmCommon(buffer, fieldId, request, factor, converter, address, size);
}

uint32_t cnpMakeSetDumpCmd(IWriteBuffer* buffer, const char* fieldId, const CnpSetPrmRequest& request,
                           uint32_t factor, IPacketDataConverter* converter, const CnpAddress& address,
                           uint32_t* size)
{
    return makeSetPrmCommon(buffer, fieldId, request, factor, converter, address, size);
}

uint32_t cnpMakeSetDumpCmdForRoot(IWriteBuffer* buffer, IMemoryFacade* facade, const uint8_t* filter,
                                  uint32_t filterLength, uint32_t factor, IPacketDataConverter* converter,
                                  const char* fieldId, const char* rootId, uint32_t* size)
{
    CnpSetPrmRequest request;
    request.command = PRM_SETDUMP_CMD;
    request.facade = facade;
    request.filter = filter;
    request.filterLength = filterLength;
    CnpAddress address;
    address.rootId = rootId;
    return makeSetPrmCommon(buffer, fieldId, request, factor, converter, address, size);
}

uint32_t cnpParseSetPrmCmd(const uint8_t* message, uint32_t size, CnpParsedPrm* out, OVariant* value)
{
    if (out == nullptr || value == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, PRM_SETPRM_CMD);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    if ((result = readAddress(r, out, false)) != CNP_OK || (result = r.u32(&out->factor)) != CNP_OK)
        return result;
    return r.variant(value);
}

uint32_t cnpParseSetDumpCmd(const uint8_t* message, uint32_t size, CnpParsedPrm* out)
{
    if (out == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, PRM_SETDUMP_CMD);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    if ((result = readAddress(r, out, false)) != CNP_OK || (result = r.u32(&out->factor)) != CNP_OK)
        return result;
    if ((result = r.blob(&out->data, &out->dataLength)) != CNP_OK)
        return result;
    return r.blob(&out->filter, &out->filterLength);
}

uint32_t cnpMakeSetPrmArrayCmd(IWriteBuffer* buffer, uint8_t valueKind, const void* values, uint32_t count,
                               const uint8_t* factors, uint32_t factorCount, IPacketDataConverter* converter,
                               const char* fieldId, const CnpAddress& address, uint32_t* size)
{
    if ((values == nullptr && count > 0) || fieldId == nullptr || !addressUsable(address, true) ||
        valueKind == CNP_STRING)
        return CNP_E_ARGUMENT;
    switch (valueKind) {
    case CNP_UINT8:
    case CNP_UINT16:
    case CNP_UINT32:
    case CNP_INT8:
    case CNP_INT16:
    case CNP_INT32:
        break;
    default:
        return CNP_E_ARGUMENT;
    }
    Writer w(buffer, PRM_SETPRMARRAY_CMD, 9);
    writeAddress(w, fieldId, address, true);
    w.add(CNP_UINT8, factors, factors ? factorCount : 0, converter);
    if (w.result() == CNP_OK) {
        // The values go out as they lie in the sender's memory.
        const uint32_t width = valueKind & 0x0F;
        const uint64_t bytes = uint64_t(width) * count;
        uint32_t& pos = w.position();
        if (uint64_t(pos) + CNP_ITEM_HEADER_SIZE + bytes > buffer->getFreeSize())
            return CNP_E_NOROOM;
        uint8_t header[5];
        header[0] = valueKind;
        putBigEndian(header + 1, 4, count);
        buffer->write(pos, header, 5, nullptr);
        if (bytes)
            buffer->write(pos + 5, values, uint32_t(bytes), nullptr);
        pos += 5 + uint32_t(bytes);
    }
    return w.finish(size);
}

uint32_t cnpParseSetPrmArrayCmd(const uint8_t* message, uint32_t size, CnpParsedPrm* out, uint8_t* valueKind,
                                void* valueBuffer, uint32_t valueBufferSize, uint32_t* valueCount,
                                uint32_t* factors, uint32_t factorCapacity, IPacketDataConverter* converter)
{
    if (out == nullptr || valueKind == nullptr || valueCount == nullptr || (factors == nullptr && factorCapacity))
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, PRM_SETPRMARRAY_CMD);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    if ((result = readAddress(r, out, true)) != CNP_OK)
        return result;
    const uint8_t* factorData = nullptr;
    uint32_t factorCount = 0;
    uint8_t factorKind = 0;
    if ((result = r.raw(&factorData, &factorCount, &factorKind)) != CNP_OK)
        return result;
    const uint32_t factorWidth = factorKind & 0x0F;
    if ((factorKind & 0xF0) == 0x30 || (factorWidth != 1 && factorWidth != 2 && factorWidth != 4))
        return CNP_E_MALFORMED;
    const uint8_t* data = nullptr;
    uint32_t n = 0;
    uint8_t kind = 0;
    if ((result = r.raw(&data, &n, &kind)) != CNP_OK)
        return result;
    const uint32_t width = kind & 0x0F;
    if (width != 0 && uint64_t(n) * width > valueBufferSize)
        return CNP_E_MALFORMED;
    if (width != 0 && n != 0) {
        if (valueBuffer == nullptr)
            return CNP_E_ARGUMENT;
        std::memcpy(valueBuffer, data, size_t(n) * width);
    }
    *valueKind = kind;
    *valueCount = n;
    const uint32_t take = n < factorCapacity ? n : factorCapacity;
    for (uint32_t i = 0; i < take; ++i) {
        uint32_t f = 0;
        if (factorCount > 0) {
            const uint32_t at = i < factorCount ? i : 0;
            f = getBigEndian(factorData + size_t(at) * factorWidth, factorWidth);
        }
        factors[i] = converter ? converter->convertIncoming(f) : f;
    }
    return CNP_OK;
}

uint32_t cnpMakeSetFieldDumpCmd(IWriteBuffer* buffer, const uint8_t* dump, uint32_t dumpSize, uint32_t factor,
                                const char* fieldId, uint32_t* size)
{
    if (fieldId == nullptr || (dump == nullptr && dumpSize))
        return CNP_E_ARGUMENT;
    Writer w(buffer, PRM_SETFIELDDUMP_CMD, 5);
    w.u16(0).str(fieldId).u32(factor).u32(dumpSize);
    if (w.result() != CNP_OK)
        return w.result();
    uint32_t& pos = w.position();
    const uint32_t free = buffer->getFreeSize();
    if (uint64_t(pos) + CNP_ITEM_HEADER_SIZE > free)
        return CNP_E_NOROOM;
    const uint32_t room = free - pos - CNP_ITEM_HEADER_SIZE;
    const uint32_t capacity = dumpSize < room ? dumpSize : room;
    const uint8_t kind = CNP_UINT8;
    buffer->write(pos, &kind, 1, nullptr);
    uint8_t* direct = capacity ? buffer->getWritePointer(pos + CNP_ITEM_HEADER_SIZE, capacity) : nullptr;
    std::vector<uint8_t> temporary;
    uint8_t* target = direct;
    if (target == nullptr) {
        try {
            temporary.resize(capacity ? capacity : 1);
        } catch (const std::bad_alloc&) {
            return 0x80000002;
        }
        target = temporary.data();
    }
    uint32_t compressed = 0;
    const uint32_t r = compressToBuffer(target, &compressed, capacity, dump, dumpSize);
    if (r != 0)
        return r == 0x80000003 ? CNP_E_NOROOM : 0x80000000;
    if (!direct && compressed)
        buffer->write(pos + CNP_ITEM_HEADER_SIZE, target, compressed, nullptr);
    uint8_t count[4];
    putBigEndian(count, 4, compressed);
    if (failed(buffer->write(pos + 1, count, 4, nullptr)))
        return 0x80000000;
    pos += CNP_ITEM_HEADER_SIZE + compressed;
    return w.finish(size);
}

uint32_t cnpParseSetFieldDumpCmd(const uint8_t* message, uint32_t size, const char** fieldId, uint32_t* factor,
                                 uint32_t* uncompressedSize, const uint8_t** data, uint32_t* count)
{
    if (fieldId == nullptr || factor == nullptr || uncompressedSize == nullptr || data == nullptr ||
        count == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, PRM_SETFIELDDUMP_CMD);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    uint32_t u16 = 0;
    if ((result = r.u32(&u16)) != CNP_OK || (result = r.str(fieldId)) != CNP_OK ||
        (result = r.u32(factor)) != CNP_OK || (result = r.u32(uncompressedSize)) != CNP_OK)
        return result;
    return r.blob(data, count);
}

uint32_t cnpMakeSetPrmReply(IWriteBuffer* buffer, uint32_t result, uint32_t* size)
{
    return makeResult(buffer, PRM_SETPRM_REPLY, result, size);
}

uint32_t cnpMakeSetDumpReply(IWriteBuffer* buffer, uint32_t result, uint32_t* size)
{
    return makeResult(buffer, PRM_SETDUMP_REPLY, result, size);
}

uint32_t cnpMakeSetPrmArrayReply(IWriteBuffer* buffer, uint32_t result, uint32_t* size)
{
    return makeResult(buffer, PRM_SETPRMARRAY_REPLY, result, size);
}

uint32_t cnpMakeTellRootNumReply(IWriteBuffer* buffer, uint32_t result, uint32_t* size)
{
    return makeResult(buffer, PRM_TELLROOTNUM_REPLY, result, size);
}

uint32_t cnpMakeTellRootIdReply(IWriteBuffer* buffer, uint32_t result, uint32_t* size)
{
    return makeResult(buffer, PRM_TELLROOTID_REPLY, result, size);
}

uint32_t cnpParseResult(const uint8_t* message, uint32_t size, uint32_t* result)
{
    if (result == nullptr)
        return CNP_E_ARGUMENT;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    return r.u32(result);
}

uint32_t cnpMaxDumpMessageSize(IMemoryFacade* facade)
{
    uint32_t count = 0;
    if (facade == nullptr || failed(facade->getRootNum(&count)))
        return 0;
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        char id[24] = {};
        uint32_t size = 0;
        if (failed(facade->getRootId(id, i)) || failed(facade->getExportDataSizeFast(&size, id, nullptr, 0)))
            continue;
        if (size > largest)
            largest = size;
    }
    const uint64_t total = uint64_t(largest) * 2 + 255;
    return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(total);
}

} // namespace ComControl

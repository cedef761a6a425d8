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

int hexDigit(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

uint32_t makeResultAndId(IWriteBuffer* buffer, uint32_t command, uint32_t result, const char* rootId,
                         uint32_t* size)
{
    return Writer(buffer, command, 2).u32(result).str(rootId).finish(size);
}

uint32_t makeU16AndU32(IWriteBuffer* buffer, uint32_t command, uint32_t number, uint32_t* size)
{
    return Writer(buffer, command, 2).u16(0).u32(number).finish(size);
}

} // namespace

// ---- parameter synchronisation ------------------------------------------------------

uint32_t cnpMakeAssociateCmd(IWriteBuffer* buffer, const char* fieldId, bool receives, const char* rootId,
                             uint32_t* size)
{
    return Writer(buffer, PRM_ASSOCIATE_CMD, 4).str(fieldId).u8(receives ? 0x80 : 0x00).u16(0).str(rootId).finish(
        size);
}

uint32_t cnpParseAssociateCmd(const uint8_t* message, uint32_t size, const char** fieldId, bool* receives,
                              const char** rootId)
{
    if (fieldId == nullptr || receives == nullptr || rootId == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, PRM_ASSOCIATE_CMD);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    if ((result = r.str(fieldId)) != CNP_OK)
        return result;
    uint32_t direction = 0;
    if ((result = r.u32(&direction)) != CNP_OK)
        return result;
    if (direction != 0x00 && direction != 0x80)
        return CNP_E_MALFORMED;
    *receives = direction == 0x80;
    // An older peer sends only the first two items.
    uint32_t u16 = 0;
    const char* id = nullptr;
    if (r.u32(&u16) != CNP_OK || r.str(&id) != CNP_OK || id == nullptr)
        id = "";
    *rootId = id;
    return CNP_OK;
}

uint32_t cnpMakeAssociateReply(IWriteBuffer* buffer, uint32_t result, const char* rootId, uint32_t* size)
{
    return makeResultAndId(buffer, PRM_ASSOCIATE_REPLY, result, rootId, size);
}

uint32_t cnpMakeEstablishReply(IWriteBuffer* buffer, uint32_t result, const char* rootId, uint32_t* size)
{
    return makeResultAndId(buffer, PRM_ESTABLISH_REPLY, result, rootId, size);
}

uint32_t cnpParseResultAndId(const uint8_t* message, uint32_t size, uint32_t* result, const char** rootId)
{
    if (result == nullptr || rootId == nullptr)
        return CNP_E_ARGUMENT;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    uint32_t value = 0;
    const char* id = nullptr;
    if (r.u32(&value) != CNP_OK)
        value = 0;
    if (r.str(&id) != CNP_OK || id == nullptr)
        id = "";
    *result = value;
    *rootId = id;
    return CNP_OK;
}

uint32_t cnpMakeEstablishCmd(IWriteBuffer* buffer, const char* rootId, uint32_t* size)
{
    return Writer(buffer, PRM_ESTABLISH_CMD, 2).u16(0).str(rootId).finish(size);
}

uint32_t cnpParseEstablishCmd(const uint8_t* message, uint32_t size, const char** rootId)
{
    if (rootId == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, PRM_ESTABLISH_CMD);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    uint32_t u16 = 0;
    const char* id = nullptr;
    if (r.u32(&u16) != CNP_OK || r.str(&id) != CNP_OK || id == nullptr)
        id = "";
    *rootId = id;
    return CNP_OK;
}

uint32_t cnpMakeEndCmd(IWriteBuffer* buffer, uint32_t* position)
{
    return cnpSetEmptyMessage(buffer, position, PRM_END_CMD);
}

uint32_t cnpParseEndCmd(const uint8_t* message)
{
    return message ? CNP_OK : CNP_E_ARGUMENT;
}

uint32_t cnpMakeEndReply(IWriteBuffer* buffer, uint32_t result, uint32_t* size)
{
    return makeResult(buffer, PRM_END_REPLY, result, size);
}

uint32_t cnpParseEndReply(const uint8_t* message, uint32_t size, uint32_t* result)
{
    if (result == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t r0 = expectCommand(message, size, PRM_END_REPLY);
    if (r0 != CNP_OK)
        return r0;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    uint32_t value = 0;
    if (r.u32(&value) != CNP_OK)
        value = 0;
    *result = value;
    return CNP_OK;
}

uint32_t cnpMakeTellRootNumCmd(IWriteBuffer* buffer, uint32_t number, uint32_t* size)
{
    return makeU16AndU32(buffer, PRM_TELLROOTNUM_CMD, number, size);
}

uint32_t cnpMakeReqRootIdCmd(IWriteBuffer* buffer, uint32_t number, uint32_t* size)
{
    return makeU16AndU32(buffer, PRM_REQROOTID_CMD, number, size);
}

uint32_t cnpParseU16AndU32(const uint8_t* message, uint32_t size, uint32_t* number)
{
    if (number == nullptr)
        return CNP_E_ARGUMENT;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    uint32_t u16 = 0, result = 0;
    if ((result = r.u32(&u16)) != CNP_OK)
        return result;
    return r.u32(number);
}

uint32_t cnpMakeTellRootIdCmd(IWriteBuffer* buffer, uint32_t index, const char* rootId, uint32_t* size)
{
    return Writer(buffer, PRM_TELLROOTID_CMD, 3).u16(0).u32(index).str(rootId).finish(size);
}

uint32_t cnpParseTellRootIdCmd(const uint8_t* message, uint32_t size, uint32_t* index, const char** rootId)
{
    if (index == nullptr || rootId == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, PRM_TELLROOTID_CMD);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    uint32_t u16 = 0;
    if ((result = r.u32(&u16)) != CNP_OK || (result = r.u32(index)) != CNP_OK || (result = r.str(rootId)) != CNP_OK)
        return result;
    return *rootId ? CNP_OK : CNP_E_MALFORMED;
}

uint32_t cnpMakeReqRootNumCmd(IWriteBuffer* buffer, uint32_t* size)
{
    return Writer(buffer, PRM_REQROOTNUM_CMD, 1).u16(0).finish(size);
}

uint32_t cnpParseReqRootNumCmd(const uint8_t* message, uint32_t size)
{
    uint32_t result = expectCommand(message, size, PRM_REQROOTNUM_CMD);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    uint32_t u16 = 0;
    return r.u32(&u16);
}

uint32_t cnpMakeReqRootNumReply(IWriteBuffer* buffer, uint32_t result, uint32_t number, uint32_t* size)
{
    return Writer(buffer, PRM_REQROOTNUM_REPLY, 2).u32(result).u32(number).finish(size);
}

uint32_t cnpParseReqRootNumReply(const uint8_t* message, uint32_t size, uint32_t* result, uint32_t* number)
{
    if (result == nullptr || number == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t r0 = expectCommand(message, size, PRM_REQROOTNUM_REPLY);
    if (r0 != CNP_OK)
        return r0;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    if ((r0 = r.u32(result)) != CNP_OK)
        return r0;
    return r.u32(number);
}

uint32_t cnpMakeReqRootIdReply(IWriteBuffer* buffer, uint32_t result, uint32_t index, const char* rootId,
                               uint32_t* size)
{
    return Writer(buffer, PRM_REQROOTID_REPLY, 3).u32(result).u32(index).str(rootId).finish(size);
}

uint32_t cnpParseReqRootIdReply(const uint8_t* message, uint32_t size, uint32_t* result, uint32_t* index,
                                const char** rootId)
{
    if (result == nullptr || index == nullptr || rootId == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t r0 = expectCommand(message, size, PRM_REQROOTID_REPLY);
    if (r0 != CNP_OK)
        return r0;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    if ((r0 = r.u32(result)) != CNP_OK || (r0 = r.u32(index)) != CNP_OK || (r0 = r.str(rootId)) != CNP_OK)
        return r0;
    if (*rootId == nullptr)
        *rootId = "";
    return CNP_OK;
}

uint32_t cnpRootDigests(IMemoryFacade* facade, const char* rootId, uint8_t structure[16], uint8_t data[16])
{
    std::memset(structure, 0, 16);
    std::memset(data, 0, 16);
    if (facade == nullptr)
        return 0x80000000;
    uint32_t size = 0;
    if (failed(facade->getExportDataSizeFast(&size, rootId, nullptr, 0)))
        return 0;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!buffer)
        return 0x80000002;
    uint32_t written = 0;
    uint8_t flag = 0;
    if (failed(facade->exportDataFast(buffer.get(), size, &written, &flag, rootId, nullptr, nullptr, 0)) ||
        written > size)
        return 0x80000000;
    uint8_t header[88];
    uint32_t order = 0;
    if (mms_readExportHeader(header, &order, buffer.get(), written) != 0)
        return 0x80000000;
    uint8_t digest[16];
    for (int i = 0; i < 16; ++i) {
        const int hi = hexDigit(header[44 + 2 * i]), lo = hexDigit(header[45 + 2 * i]);
        if (hi < 0 || lo < 0)
            return 0x80000000;
        digest[i] = uint8_t(hi << 4 | lo);
    }
    std::memcpy(structure, digest, 16);
    OLIB_MD5_CTX md5;
    olib_md5Init(&md5);
    olib_md5Update(&md5, buffer.get(), written);
    olib_md5Final(data, &md5);
    return 0;
}

uint32_t cnpMakeTellStructureCmd(IWriteBuffer* buffer, IMemoryFacade* facade, const char* rootId, uint32_t* size)
{
    uint8_t structure[16], data[16];
    const uint32_t r = cnpRootDigests(facade, rootId && *rootId ? rootId : nullptr, structure, data);
    if (failed(r))
        return r;
    return Writer(buffer, PRM_TELLSTRUCTURE_CMD, 4)
        .u8(0)
        .str(rootId)
        .blob(structure, 16)
        .blob(data, 16)
        .finish(size);
}

uint32_t cnpParseTellStructureCmd(const uint8_t* message, uint32_t size, IMemoryFacade* facade,
                                  const char** rootId, uint8_t* structureEqual, uint8_t* dataEqual)
{
    if (rootId == nullptr || structureEqual == nullptr || dataEqual == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, PRM_TELLSTRUCTURE_CMD);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    uint32_t u8 = 0;
    const uint8_t *structure = nullptr, *data = nullptr;
    uint32_t ns = 0, nd = 0;
    if ((result = r.u32(&u8)) != CNP_OK || (result = r.str(rootId)) != CNP_OK ||
        (result = r.blob(&structure, &ns)) != CNP_OK || (result = r.blob(&data, &nd)) != CNP_OK)
        return result;
    if (*rootId == nullptr)
        *rootId = "";
    uint8_t localStructure[16], localData[16];
    result = cnpRootDigests(facade, **rootId ? *rootId : nullptr, localStructure, localData);
    if (failed(result))
        return result;
    if (ns == 16 && std::memcmp(structure, localStructure, 16) == 0)
        *structureEqual = 1;
    if (nd == 16 && std::memcmp(data, localData, 16) == 0)
        *dataEqual = 1;
    return CNP_OK;
}

uint32_t cnpMakeTellStructureReply(IWriteBuffer* buffer, uint32_t result, const char* rootId,
                                   uint8_t structureEqual, uint8_t dataEqual, uint32_t* size)
{
    return Writer(buffer, PRM_TELLSTRUCTURE_REPLY, 4)
        .u32(result)
        .str(rootId)
        .u8(structureEqual ? 0 : 1)
        .u8(dataEqual ? 0 : 1)
        .finish(size);
}

uint32_t cnpParseTellStructureReply(const uint8_t* message, uint32_t size, uint32_t* result, const char** rootId,
                                    uint8_t* structureEqual, uint8_t* dataEqual)
{
    if (result == nullptr || rootId == nullptr || structureEqual == nullptr || dataEqual == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t r0 = expectCommand(message, size, PRM_TELLSTRUCTURE_REPLY);
    if (r0 != CNP_OK)
        return r0;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    uint32_t structureDiffers = 0, dataDiffers = 0;
    if ((r0 = r.u32(result)) != CNP_OK || (r0 = r.str(rootId)) != CNP_OK ||
        (r0 = r.u32(&structureDiffers)) != CNP_OK || (r0 = r.u32(&dataDiffers)) != CNP_OK)
        return r0;
    if (*rootId == nullptr)
        *rootId = "";
    *structureEqual = structureDiffers ? 0 : 1;
    *dataEqual = dataDiffers ? 0 : 1;
    return CNP_OK;
}

} // namespace ComControl

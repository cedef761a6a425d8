// Builders and parsers of the file transfer messages.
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

namespace {

uint32_t parseFileCommon(Reader& r, uint32_t* status, uint32_t* factor, const char** name, const char** path)
{
    uint32_t result = 0;
    if ((result = r.u32(status)) != CNP_OK || (result = r.u32(factor)) != CNP_OK)
        return result;
    if ((result = r.str(name)) != CNP_OK || (result = r.str(path)) != CNP_OK)
        return result;
    // A name or path item without text is no name at all.
    if ((name && *name == nullptr) || (path && *path == nullptr))
        return CNP_E_MALFORMED;
    return CNP_OK;
}

uint32_t parseFileReply(const uint8_t* message, uint32_t size, uint32_t command, uint32_t* status,
                        uint32_t* factor, const char** name, const char** path)
{
    if (status == nullptr || factor == nullptr || name == nullptr || path == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, command);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    return parseFileCommon(r, status, factor, name, path);
}

uint32_t parseFileCmd(const uint8_t* message, uint32_t size, uint32_t command, uint32_t* factor,
                      const char** name, const char** path)
{
    if (factor == nullptr || name == nullptr || path == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, command);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    uint32_t status = 0;
    return parseFileCommon(r, &status, factor, name, path);
}

uint32_t makeFile(IWriteBuffer* buffer, uint32_t* size, uint32_t command, const char* name, const char* path,
                  uint32_t factor, uint32_t status)
{
    if (name == nullptr || path == nullptr)
        return CNP_E_ARGUMENT;
    return Writer(buffer, command, 4).u32(status).u32(factor).str(name).str(path).finish(size);
}

} // namespace

// ---- file transfer -----------------------------------------------------------------

uint32_t cnpMakeFileStartSendCmd(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                                 uint32_t factor, uint32_t fileSize, const uint8_t* hash, uint32_t hashLength)
{
    if (name == nullptr || path == nullptr || (hash && hashLength > CNP_MAX_HASH))
        return CNP_E_ARGUMENT;
    return Writer(buffer, FILE_STARTSEND_CMD, 6)
        .u32(0)
        .u32(factor)
        .str(name)
        .str(path)
        .u32(fileSize)
        .blob(hash, hashLength)
        .finish(size);
}

uint32_t cnpMakeFileReqSendCmd(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                               uint32_t factor)
{
    return makeFile(buffer, size, FILE_REQSEND_CMD, name, path, factor, 0);
}

uint32_t cnpMakeFileSendCmd(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                            uint32_t factor, uint32_t offset, const uint8_t* data, uint32_t dataLength, bool last)
{
    if (name == nullptr || path == nullptr || (data == nullptr && dataLength))
        return CNP_E_ARGUMENT;
    return Writer(buffer, FILE_SEND_CMD, 7)
        .u32(0)
        .u32(factor)
        .str(name)
        .str(path)
        .u32(offset)
        .blob(data, dataLength)
        .u16(last ? 1 : 0)
        .finish(size);
}

uint32_t cnpMakeFileCancelCmd(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                              uint32_t factor)
{
    return makeFile(buffer, size, FILE_CANCEL_CMD, name, path, factor, 0);
}

uint32_t cnpMakeFileRemoveCmd(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                              uint32_t factor)
{
    return makeFile(buffer, size, FILE_REMOVE_CMD, name, path, factor, 0);
}

uint32_t cnpMakeFileStartSendReply(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                                   uint32_t factor, uint32_t status)
{
    return makeFile(buffer, size, FILE_STARTSEND_REPLY, name, path, factor, status);
}

uint32_t cnpMakeFileReqSendReply(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                                 uint32_t factor, uint32_t status)
{
    return makeFile(buffer, size, FILE_REQSEND_REPLY, name, path, factor, status);
}

uint32_t cnpMakeFileSendReply(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                              uint32_t factor, uint32_t status, uint32_t offset, uint32_t length)
{
    if (name == nullptr || path == nullptr)
        return CNP_E_ARGUMENT;
    return Writer(buffer, FILE_SEND_REPLY, 6)
        .u32(status)
        .u32(factor)
        .str(name)
        .str(path)
        .u32(offset)
        .u32(length)
        .finish(size);
}

uint32_t cnpMakeFileCancelReply(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                                uint32_t factor, uint32_t status)
{
    return makeFile(buffer, size, FILE_CANCEL_REPLY, name, path, factor, status);
}

uint32_t cnpMakeFileRemoveReply(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                                uint32_t factor, uint32_t status)
{
    return makeFile(buffer, size, FILE_REMOVE_REPLY, name, path, factor, status);
}

uint32_t cnpParseFileStartSendCmd(const uint8_t* message, uint32_t size, const char** name, const char** path,
                                  uint32_t* fileSize, uint32_t* factor, const uint8_t** hash,
                                  uint32_t* hashLength)
{
    if (name == nullptr || path == nullptr || fileSize == nullptr || factor == nullptr || hash == nullptr ||
        hashLength == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, FILE_STARTSEND_CMD);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    uint32_t status = 0;
    if ((result = parseFileCommon(r, &status, factor, name, path)) != CNP_OK || (result = r.u32(fileSize)) != CNP_OK)
        return result;
    *hash = nullptr;
    *hashLength = 0;
    if (r.itemCount() >= 6) {
        if ((result = r.blob(hash, hashLength)) != CNP_OK)
            return result;
        if (*hashLength > CNP_MAX_HASH)
            return CNP_E_MALFORMED;
    }
    return CNP_OK;
}

uint32_t cnpParseFileReqSendCmd(const uint8_t* message, uint32_t size, uint32_t* factor, const char** name,
                                const char** path)
{
    return parseFileCmd(message, size, FILE_REQSEND_CMD, factor, name, path);
}

uint32_t cnpParseFileCancelCmd(const uint8_t* message, uint32_t size, uint32_t* factor, const char** name,
                               const char** path)
{
    return parseFileCmd(message, size, FILE_CANCEL_CMD, factor, name, path);
}

uint32_t cnpParseFileRemoveCmd(const uint8_t* message, uint32_t size, uint32_t* factor, const char** name,
                               const char** path)
{
    return parseFileCmd(message, size, FILE_REMOVE_CMD, factor, name, path);
}

uint32_t cnpParseFileStartSendReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                                    const char** name, const char** path)
{
    return parseFileReply(message, size, FILE_STARTSEND_REPLY, status, factor, name, path);
}

uint32_t cnpParseFileReqSendReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                                  const char** name, const char** path)
{
    return parseFileReply(message, size, FILE_REQSEND_REPLY, status, factor, name, path);
}

uint32_t cnpParseFileCancelReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                                 const char** name, const char** path)
{
    return parseFileReply(message, size, FILE_CANCEL_REPLY, status, factor, name, path);
}

uint32_t cnpParseFileRemoveReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                                 const char** name, const char** path)
{
    return parseFileReply(message, size, FILE_REMOVE_REPLY, status, factor, name, path);
}

uint32_t cnpParseFileSendCmd(const uint8_t* message, uint32_t size, uint32_t* factor, const char** name,
                             const char** path, uint32_t* offset, const uint8_t** data, uint32_t* dataLength,
                             uint32_t* end)
{
    if (factor == nullptr || name == nullptr || path == nullptr || offset == nullptr || data == nullptr ||
        dataLength == nullptr || end == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, FILE_SEND_CMD);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    uint32_t status = 0;
    if ((result = parseFileCommon(r, &status, factor, name, path)) != CNP_OK || (result = r.u32(offset)) != CNP_OK ||
        (result = r.blob(data, dataLength)) != CNP_OK)
        return result;
    return r.u32(end);
}

uint32_t cnpParseFileSendReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                               const char** name, const char** path, uint32_t* offset, uint32_t* length)
{
    if (offset == nullptr || length == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, FILE_SEND_REPLY);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    if ((result = parseFileCommon(r, status, factor, name, path)) != CNP_OK || (result = r.u32(offset)) != CNP_OK)
        return result;
    return r.u32(length);
}

uint32_t cnpMaxFileMessageSize()
{
    return 2388;
}

} // namespace ComControl

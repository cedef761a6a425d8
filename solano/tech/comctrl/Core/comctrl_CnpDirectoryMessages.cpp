// Builders and parsers of the folder synchronisation messages.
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

uint32_t makeDir(IWriteBuffer* buffer, uint32_t* size, uint32_t command, const char* folder, uint32_t factor,
                 uint32_t status)
{
    if (folder == nullptr)
        return 0x80000000;
    return Writer(buffer, command, 3).u32(status).u32(factor).str(folder).finish(size);
}

uint32_t parseDir(const uint8_t* message, uint32_t size, uint32_t command, uint32_t* status, uint32_t* factor,
                  const char** folder)
{
    if (factor == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, command);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    uint32_t s = 0;
    const char* name = nullptr;
    if ((result = r.u32(&s)) != CNP_OK || (result = r.u32(factor)) != CNP_OK || (result = r.str(&name)) != CNP_OK)
        return result;
    if (name == nullptr)
        return CNP_E_MALFORMED;
    if (status)
        *status = s;
    if (folder)
        *folder = name;
    return CNP_OK;
}

} // namespace

// ---- directory synchronisation ------------------------------------------------------------

uint32_t cnpMakeDirStartSyncCmd(IWriteBuffer* buffer, uint32_t* size, const char* folder, uint32_t factor)
{
    return makeDir(buffer, size, DIR_STARTSYNC_CMD, folder, factor, 0);
}

uint32_t cnpMakeDirReqSyncCmd(IWriteBuffer* buffer, uint32_t* size, const char* folder, uint32_t factor)
{
    return makeDir(buffer, size, DIR_REQSYNC_CMD, folder, factor, 0);
}

uint32_t cnpMakeDirFinishSyncCmd(IWriteBuffer* buffer, uint32_t* size, const char* folder, uint32_t factor)
{
    return makeDir(buffer, size, DIR_FINISHSYNC_CMD, folder, factor, 0);
}

uint32_t cnpMakeDirStartSyncReply(IWriteBuffer* buffer, uint32_t* size, const char* folder, uint32_t factor,
                                  uint32_t status, const char* text)
{
    if (folder == nullptr)
        return 0x80000000;
    return Writer(buffer, DIR_STARTSYNC_REPLY, 4).u32(status).u32(factor).str(folder).str(text).finish(size);
}

uint32_t cnpMakeDirReqSyncReply(IWriteBuffer* buffer, uint32_t* size, const char* folder, uint32_t factor,
                                uint32_t status)
{
    return makeDir(buffer, size, DIR_REQSYNC_REPLY, folder, factor, status);
}

uint32_t cnpMakeDirFinishSyncReply(IWriteBuffer* buffer, uint32_t* size, const char* folder, uint32_t factor,
                                   uint32_t status)
{
    return makeDir(buffer, size, DIR_FINISHSYNC_REPLY, folder, factor, status);
}

uint32_t cnpParseDirStartSyncCmd(const uint8_t* message, uint32_t size, uint32_t* factor, const char** folder)
{
    return parseDir(message, size, DIR_STARTSYNC_CMD, nullptr, factor, folder);
}

uint32_t cnpParseDirReqSyncCmd(const uint8_t* message, uint32_t size, uint32_t* factor, const char** folder)
{
    return parseDir(message, size, DIR_REQSYNC_CMD, nullptr, factor, folder);
}

uint32_t cnpParseDirFinishSyncCmd(const uint8_t* message, uint32_t size, uint32_t* factor, const char** folder)
{
    return parseDir(message, size, DIR_FINISHSYNC_CMD, nullptr, factor, folder);
}

uint32_t cnpParseDirStartSyncReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                                   const char** text, const char** folder)
{
    if (text == nullptr)
        return 0x80000000;
    if (status == nullptr || factor == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, DIR_STARTSYNC_REPLY);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    const char* name = nullptr;
    if ((result = r.u32(status)) != CNP_OK || (result = r.u32(factor)) != CNP_OK || (result = r.str(&name)) != CNP_OK)
        return result;
    if (name == nullptr)
        return CNP_E_MALFORMED;
    if (folder)
        *folder = name;
    *text = nullptr;
    if (r.itemsLeft() && r.peekKind() == CNP_STRING && r.str(text) != CNP_OK)
        *text = nullptr;
    return CNP_OK;
}

uint32_t cnpParseDirReqSyncReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                                 const char** folder)
{
    if (status == nullptr)
        return CNP_E_ARGUMENT;
    return parseDir(message, size, DIR_REQSYNC_REPLY, status, factor, folder);
}

uint32_t cnpParseDirFinishSyncReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                                    const char** folder)
{
    if (status == nullptr)
        return CNP_E_ARGUMENT;
    return parseDir(message, size, DIR_FINISHSYNC_REPLY, status, factor, folder);
}

} // namespace ComControl

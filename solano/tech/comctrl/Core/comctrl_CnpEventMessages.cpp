// Builders and parsers of the event messages, and the room a received event needs.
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

constexpr uint32_t kEventNameLimit = 24;
constexpr uint32_t kEventTextLimit = 1024;

} // namespace

// ---- events ----------------------------------------------------------------------------

uint32_t cnpMakeEventCmd(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* text, uint32_t factor)
{
    if (size == nullptr || name == nullptr || text == nullptr)
        return CNP_E_ARGUMENT;
    return Writer(buffer, STDEVENT_EVENT_CMD, 4).u32(0).u32(factor).str(name).str(text).finish(size);
}

uint32_t cnpMakeEventReply(IWriteBuffer* buffer, uint32_t* size, uint32_t factor, const char* name,
                           const char* text, uint32_t status)
{
    if (size == nullptr)
        return CNP_E_ARGUMENT;
    return Writer(buffer, STDEVENT_EVENT_REPLY, 4).u32(status).u32(factor).str(name).str(text).finish(size);
}

uint32_t cnpParseEventCmd(const uint8_t* message, uint32_t size, IEventExecutor* handler, uint32_t ownFactor,
                          int32_t handlerArgument, uint32_t* factor, const char** name, const char** text)
{
    if (factor == nullptr || name == nullptr || text == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, STDEVENT_EVENT_CMD);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    uint32_t status = 0;
    if ((result = r.u32(&status)) != CNP_OK || (result = r.u32(factor)) != CNP_OK ||
        (result = r.str(name)) != CNP_OK || (result = r.str(text)) != CNP_OK)
        return result;
    if (*name == nullptr || *text == nullptr)
        return CNP_E_MALFORMED;
    uint32_t executeFactor = 0;
    if (!eventFactorAccept(&executeFactor, ownFactor, *factor))
        return CNP_OK;
    if (handler && failed(handler->execute(handlerArgument, executeFactor, *name, *text)))
        return 0x80003002;
    return CNP_OK;
}

uint32_t cnpParseEventReply(const uint8_t* message, uint32_t size, uint32_t* status, const char** name,
                            const char** text, uint32_t* factor)
{
    if (status == nullptr || name == nullptr || text == nullptr || factor == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t result = expectCommand(message, size, STDEVENT_EVENT_REPLY);
    if (result != CNP_OK)
        return result;
    Reader r(message, size);
    if (!r.ok())
        return r.result();
    if ((result = r.u32(status)) != CNP_OK || (result = r.u32(factor)) != CNP_OK || (result = r.str(name)) != CNP_OK)
        return result;
    return r.str(text);
}

uint32_t cnpEventStorageSize(uint32_t* storage, uint8_t version, const uint8_t* message, uint32_t messageSize)
{
    if (storage == nullptr || message == nullptr)
        return CNP_E_ARGUMENT;
    constexpr uint32_t kBoth = kEventNameLimit + kEventTextLimit + 29;
    uint32_t command = 0;
    if (cnpGetCommand(message, messageSize, version, &command, nullptr) != CNP_OK) {
        *storage = kBoth;
        return CNP_OK;
    }
    if (command == STDEVENT_EVENT_REPLY) {
        *storage = 0;
        return CNP_OK;
    }
    if (command != STDEVENT_EVENT_CMD)
        return CNP_E_COMMAND;
    Reader r(message, messageSize);
    uint32_t status = 0, factor = 0;
    const char *name = nullptr, *text = nullptr;
    if (!r.ok() || r.u32(&status) != CNP_OK || r.u32(&factor) != CNP_OK || r.str(&name) != CNP_OK ||
        r.str(&text) != CNP_OK) {
        *storage = kBoth;
        return CNP_OK;
    }
    const auto bounded = [](const char* t, uint32_t limit) {
        if (t == nullptr)
            return uint32_t(1);
        const uint32_t n = uint32_t(strnlen(t, limit));
        return n >= limit ? limit : n + 1;
    };
    *storage = bounded(name, kEventNameLimit) + bounded(text, kEventTextLimit) + 29;
    return CNP_OK;
}

uint32_t cnpMaxEventMessageSize()
{
    return 1085;
}

} // namespace ComControl

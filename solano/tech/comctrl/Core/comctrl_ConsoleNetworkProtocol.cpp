#include "comctrl_ConsoleNetworkProtocol.h"

#include <atomic>
#include <cstring>

#include "olib_OVariant.h"

namespace ComControl {

namespace {

std::atomic<CnpTraceHook> g_traceHook{nullptr};

void trace(int line, const char* text)
{
    if (CnpTraceHook hook = g_traceHook.load())
        hook("comctrl_ConsoleNetworkProtocol", line, text);
}

bool isKnownKind(uint8_t kind)
{
    switch (kind) {
    case CNP_UINT8:
    case CNP_UINT16:
    case CNP_UINT32:
    case CNP_INT8:
    case CNP_INT16:
    case CNP_INT32:
    case CNP_STRING:
        return true;
    default:
        return false;
    }
}

bool isNumericKind(uint8_t kind)
{
    return isKnownKind(kind) && kind != CNP_STRING;
}

bool isSignedKind(uint8_t kind)
{
    return (kind & 0xF0) == 0x20;
}

// True when `need` more bytes fit after the position in the buffer's room.
bool fits(IWriteBuffer* buffer, uint32_t position, uint64_t need)
{
    return uint64_t(position) + need <= buffer->getFreeSize();
}

uint32_t writeBigEndian(IWriteBuffer* buffer, uint32_t offset, uint32_t width, uint32_t value)
{
    uint8_t bytes[4];
    putBigEndian(bytes, width, value);
    return buffer->write(offset, bytes, width, nullptr);
}

// The data bytes of the item at the cursor fit before the end. The count is
// compared with the room divided by the width, so no product can wrap.
bool itemFits(const CNP_PARSER* parser, uint32_t count, uint32_t width)
{
    const uint64_t room = uint64_t(parser->end) - parser->cursor - CNP_ITEM_HEADER_SIZE;
    return width == 0 || uint64_t(count) <= room / width;
}

bool headerFits(const CNP_PARSER* parser)
{
    return uint64_t(parser->cursor) + CNP_ITEM_HEADER_SIZE <= parser->end;
}

} // namespace

void cnpSetTraceHook(CnpTraceHook hook)
{
    g_traceHook.store(hook);
}

uint32_t putBigEndian(uint8_t* buffer, uint32_t size, uint32_t value)
{
    if (buffer == nullptr || size < 1 || size > 4)
        return 0x80000000;
    for (uint32_t i = 0; i < size; ++i)
        buffer[i] = uint8_t(value >> (8 * (size - 1 - i)));
    return 0;
}

uint32_t getBigEndian(const uint8_t* data, uint32_t size)
{
    if (data == nullptr || size < 1 || size > 4)
        return 0;
    uint32_t v = 0;
    for (uint32_t i = 0; i < size; ++i)
        v = (v << 8) | data[i];
    return v;
}

uint32_t getBigEndianSigned(const uint8_t* data, uint32_t size)
{
    uint32_t v = getBigEndian(data, size);
    if (data != nullptr && size >= 1 && size < 4 && (data[0] & 0x80))
        v |= ~uint32_t(0) << (8 * size);
    return v;
}

uint32_t cnpSetHeader(IWriteBuffer* buffer, uint32_t* position, uint32_t command, uint8_t itemCount)
{
    if (position == nullptr || buffer == nullptr)
        return CNP_E_ARGUMENT;
    if (buffer->getFreeSize() < CNP_HEADER_SIZE)
        return CNP_E_NOROOM;
    const uint8_t version = CNP_VERSION;
    buffer->write(0, &version, 1, nullptr);
    writeBigEndian(buffer, 5, 3, command);
    buffer->write(8, &itemCount, 1, nullptr);
    *position = CNP_HEADER_SIZE;
    return CNP_OK;
}

uint32_t cnpAddData(IWriteBuffer* buffer, uint32_t* position, uint8_t kind, const void* data, uint32_t count,
                    IPacketDataConverter* converter)
{
    if (position == nullptr || buffer == nullptr || !isKnownKind(kind))
        return CNP_E_ARGUMENT;
    if (count > 0 && data == nullptr)
        return CNP_E_ARGUMENT;
    const uint32_t sourceWidth = kind & 0x0F;
    const uint32_t wireWidth = converter ? converter->getDataSize() : sourceWidth;
    if (wireWidth != 1 && wireWidth != 2 && wireWidth != 4)
        return CNP_E_ARGUMENT;
    const uint8_t wireKind = uint8_t((kind & 0xF0) | wireWidth);

    if (!fits(buffer, *position, 1))
        return CNP_E_NOROOM;
    buffer->write(*position, &wireKind, 1, nullptr);
    *position += 1;
    if (!fits(buffer, *position, 4))
        return CNP_E_NOROOM;
    writeBigEndian(buffer, *position, 4, count);
    *position += 4;
    if (!fits(buffer, *position, uint64_t(count) * wireWidth))
        return CNP_E_NOROOM;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        switch (sourceWidth) {
        case 1:
            v = bytes[i];
            break;
        case 2: {
            uint16_t s;
            std::memcpy(&s, bytes + 2 * i, 2);
            v = s;
            break;
        }
        default:
            std::memcpy(&v, bytes + 4 * size_t(i), 4);
            break;
        }
        if (converter)
            v = converter->convert(v);
        if (writeBigEndian(buffer, *position, wireWidth, v) & 0x80000000u)
            return CNP_E_NOROOM;
        *position += wireWidth;
    }
    return CNP_OK;
}

uint32_t cnpAddString(IWriteBuffer* buffer, uint32_t* position, const char* text, bool nullAsEmpty)
{
    if (text == nullptr)
        return nullAsEmpty ? cnpAddData(buffer, position, CNP_STRING, "", 1, nullptr)
                           : cnpAddData(buffer, position, CNP_STRING, nullptr, 0, nullptr);
    return cnpAddData(buffer, position, CNP_STRING, text, uint32_t(std::strlen(text)) + 1, nullptr);
}

uint32_t cnpSetSize(IWriteBuffer* buffer, uint32_t* position)
{
    if (position == nullptr || buffer == nullptr)
        return CNP_E_ARGUMENT;
    writeBigEndian(buffer, 1, 4, *position - 5);
    buffer->commit(*position);
    return CNP_OK;
}

uint32_t cnpSetEmptyMessage(IWriteBuffer* buffer, uint32_t* position, uint32_t command)
{
    uint32_t r = cnpSetHeader(buffer, position, command, 0);
    if (r != CNP_OK)
        return r;
    return cnpSetSize(buffer, position);
}

uint32_t cnpAddVariant(IWriteBuffer* buffer, uint32_t* position, const OVariant& value)
{
    switch (value.getType()) {
    case OVariant::TYPE_INT:
    case OVariant::TYPE_UINT: {
        const uint32_t v = value.getInteger();
        return cnpAddData(buffer, position, value.getType() == OVariant::TYPE_INT ? CNP_INT32 : CNP_UINT32, &v, 1,
                          nullptr);
    }
    case OVariant::TYPE_STRING: {
        const char* text = value.getString();
        uint32_t size = value.getStringSize();
        if (text == nullptr || size == 0) {
            text = "";
            size = 1;
        }
        return cnpAddData(buffer, position, CNP_STRING, text, size, nullptr);
    }
    default:
        return CNP_E_VALUE;
    }
}

uint32_t cnpGetCommand(const uint8_t* message, uint32_t size, uint8_t version, uint32_t* command,
                       uint8_t* versionOut)
{
    if (message == nullptr || command == nullptr)
        return CNP_E_ARGUMENT;
    if (size >= 1 && versionOut)
        *versionOut = message[0];
    // The header carries the length and the command: nothing shorter is read.
    if (size < CNP_HEADER_SIZE)
        return CNP_E_MALFORMED;
    if (message[0] != version)
        return CNP_E_MALFORMED;
    if (uint64_t(getBigEndian(message + 1, 4)) + 5 != size)
        return CNP_E_MALFORMED;
    *command = getBigEndian(message + 5, 3);
    return CNP_OK;
}

uint32_t cnpInitParser(const uint8_t* message, CNP_PARSER* parser)
{
    if (message == nullptr || parser == nullptr)
        return CNP_E_ARGUMENT;
    const uint64_t end = uint64_t(getBigEndian(message + 1, 4)) + 5;
    parser->itemsRead = 0;
    parser->cursor = CNP_HEADER_SIZE;
    parser->end = end > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(end);
    parser->itemCount = message[8];
    return CNP_OK;
}

uint32_t cnpStartParser(const uint8_t* message, uint32_t size, CNP_PARSER* parser)
{
    if (message == nullptr || parser == nullptr)
        return CNP_E_ARGUMENT;
    if (size < CNP_HEADER_SIZE)
        return CNP_E_MALFORMED;
    cnpInitParser(message, parser);
    if (parser->end > size || parser->end < CNP_HEADER_SIZE)
        return CNP_E_MALFORMED;
    return CNP_OK;
}

uint32_t cnpGetDataPtr(const uint8_t* message, CNP_PARSER* parser, bool stringFlag, const uint8_t** data,
                       uint32_t* count)
{
    if (message == nullptr || parser == nullptr || data == nullptr)
        return CNP_E_ARGUMENT;
    if (parser->itemsRead >= parser->itemCount) {
        trace(__LINE__, "[E] cnpGetDataPtr (Error:parse 0)");
        return CNP_E_MALFORMED;
    }
    if (!headerFits(parser)) {
        trace(__LINE__, "[E] cnpGetDataPtr (Error:parse 1)");
        return CNP_E_MALFORMED;
    }
    const uint8_t* item = message + parser->cursor;
    const uint8_t kind = item[0];
    const uint32_t n = getBigEndian(item + 1, 4);
    const uint32_t width = kind & 0x0F;
    if (!itemFits(parser, n, width)) {
        trace(__LINE__, "[E] cnpGetDataPtr (Error:parse 2)");
        return CNP_E_MALFORMED;
    }
    const uint32_t dataSize = n * width;
    if ((kind & 0xF0) == 0x30) {
        if (item[CNP_ITEM_HEADER_SIZE + dataSize - 1] != 0) {
            trace(__LINE__, "[E] cnpGetDataPtr (Error:parse 3)");
            return CNP_E_MALFORMED;
        }
    } else if (stringFlag) {
        trace(__LINE__, "[E] cnpGetDataPtr (Error:parse 4)");
        return CNP_E_MALFORMED;
    }
    *data = n == 0 ? nullptr : item + CNP_ITEM_HEADER_SIZE;
    if (count)
        *count = n;
    parser->cursor += CNP_ITEM_HEADER_SIZE + dataSize;
    parser->itemsRead++;
    return CNP_OK;
}

uint8_t cnpPeekKind(const uint8_t* message, const CNP_PARSER* parser)
{
    if (message == nullptr || parser == nullptr || parser->itemsRead >= parser->itemCount || !headerFits(parser))
        return 0;
    return message[parser->cursor];
}

uint32_t cnpGetValue(uint8_t fromKind, uint8_t toKind, const uint8_t* source, uint32_t count, void* destination)
{
    if (fromKind == CNP_STRING) {
        trace(__LINE__, "[E] cnpGetValue (Error:Parameter FromType String)!!!!!!!!!!");
        return CNP_E_MALFORMED;
    }
    if (!isNumericKind(fromKind)) {
        trace(__LINE__, "[E] cnpGetValue (Error:Parameter FromType Unknown)!!!!!!!!!!");
        return CNP_E_MALFORMED;
    }
    if (toKind == CNP_STRING) {
        trace(__LINE__, "[E] cnpGetValue (Error:Parameter ToType String)!!!!!!!!!!");
        return CNP_E_MALFORMED;
    }
    if (count == 0)
        return CNP_OK;
    if (source == nullptr || destination == nullptr)
        return CNP_E_ARGUMENT;
    const uint32_t width = fromKind & 0x0F;
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = source + size_t(i) * width;
        const uint32_t v = isSignedKind(fromKind) ? getBigEndianSigned(p, width) : getBigEndian(p, width);
        switch (toKind) {
        case CNP_UINT8:
        case CNP_INT8:
            out[i] = uint8_t(v);
            break;
        case CNP_UINT16:
        case CNP_INT16: {
            const uint16_t s = uint16_t(v);
            std::memcpy(out + 2 * size_t(i), &s, 2);
            break;
        }
        case CNP_UINT32:
        case CNP_INT32:
            std::memcpy(out + 4 * size_t(i), &v, 4);
            break;
        default:
            trace(__LINE__, "[E] cnpGetValue (Error:Parameter ToType Unknown)!!!!!!!!!!");
            return CNP_E_MALFORMED;
        }
    }
    return CNP_OK;
}

uint32_t cnpGetDataValue(const uint8_t* message, CNP_PARSER* parser, uint8_t targetKind, void* destination,
                         uint32_t capacity)
{
    if (message == nullptr || parser == nullptr)
        return CNP_E_ARGUMENT;
    if (parser->itemsRead >= parser->itemCount) {
        trace(__LINE__, "[E] cnpGetDataValue (Parse Error 0)");
        return CNP_E_MALFORMED;
    }
    if (targetKind == CNP_STRING)
        return CNP_E_ARGUMENT;
    if (!headerFits(parser)) {
        trace(__LINE__, "[E] cnpGetDataValue (Parse Error 1)");
        return CNP_E_MALFORMED;
    }
    const uint8_t* item = message + parser->cursor;
    const uint8_t kind = item[0];
    const uint32_t n = getBigEndian(item + 1, 4);
    const uint32_t width = kind & 0x0F;
    if (!itemFits(parser, n, width)) {
        trace(__LINE__, "[E] cnpGetDataValue (Parse Error 2)");
        return CNP_E_MALFORMED;
    }
    if (n > capacity) {
        trace(__LINE__, "[E] cnpGetDataValue (Parse Error 3)");
        return CNP_E_MALFORMED;
    }
    if (n > 0 && destination == nullptr)
        return CNP_E_ARGUMENT;
    parser->cursor += CNP_ITEM_HEADER_SIZE + n * width;
    parser->itemsRead++;
    if (n == 0)
        return CNP_OK;
    return cnpGetValue(kind, targetKind, item + CNP_ITEM_HEADER_SIZE, n, destination);
}

uint32_t cnpGetDataValueForSetPrm(const uint8_t* message, CNP_PARSER* parser, OVariant* value)
{
    if (message == nullptr || parser == nullptr || value == nullptr)
        return CNP_E_ARGUMENT;
    if (parser->itemsRead >= parser->itemCount) {
        trace(__LINE__, "[E] cnpGetDataValueForSetPrm (Error:parse 0)");
        return CNP_E_MALFORMED;
    }
    if (headerFits(parser) && message[parser->cursor] == CNP_STRING) {
        const uint8_t* text = nullptr;
        uint32_t n = 0;
        const uint32_t r = cnpGetDataPtr(message, parser, true, &text, &n);
        if (r != CNP_OK)
            return r;
        const uint32_t s = value->setString(text ? reinterpret_cast<const char*>(text) : "", n);
        return (s & 0x80000000u) ? CNP_E_VALUE : CNP_OK;
    }
    if (!headerFits(parser)) {
        trace(__LINE__, "[E] cnpGetDataValueForSetPrm (Error:parse 1)");
        return CNP_E_MALFORMED;
    }
    const uint8_t* item = message + parser->cursor;
    const uint8_t kind = item[0];
    const uint32_t n = getBigEndian(item + 1, 4);
    const uint32_t width = kind & 0x0F;
    if (n != 1) {
        trace(__LINE__, "[E] cnpGetDataValueForSetPrm (Error:parse 2)");
        return CNP_E_MALFORMED;
    }
    if (!itemFits(parser, 1, width)) {
        trace(__LINE__, "[E] cnpGetDataValueForSetPrm (Error:parse 3)");
        return CNP_E_MALFORMED;
    }
    parser->cursor += CNP_ITEM_HEADER_SIZE + width;
    parser->itemsRead++;
    if (!isNumericKind(kind)) {
        trace(__LINE__, "[E] cnpGetDataValueForSetPrm (Error:parse 4)");
        return CNP_E_MALFORMED;
    }
    const uint8_t* p = item + CNP_ITEM_HEADER_SIZE;
    if (isSignedKind(kind))
        value->setInt(int32_t(getBigEndianSigned(p, width)));
    else
        value->setUInt(getBigEndian(p, width));
    return CNP_OK;
}

uint32_t cnpConvertResult(uint32_t result)
{
    if ((result & 0x80000000u) == 0)
        return 0;
    if (result & 0xF000u)
        return 0x80000000u | (result & 0xFFFFu);
    switch (result & 0xFFFFu) {
    case 2:
    case 3:
        return 0x80000005;
    case 4:
        return 0x80000001;
    case 5:
        return 0x80000002;
    case 6:
        return 0x80000003;
    default:
        return 0x80000000;
    }
}

} // namespace ComControl

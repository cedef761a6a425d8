// The writer and the reader of one protocol message, shared by the builders
// and parsers of every kind of message.
#pragma once

#include <cstdint>

#include "comctrl_CnpMessages.h"
#include "comctrl_Result.h"
#include "olib_OVariant.h"

namespace ComControl::detail {

// One message being written; the first failure sticks and later items are
// not attempted.
class Writer {
public:
    Writer(IWriteBuffer* buffer, uint32_t command, uint8_t items) : buffer_(buffer)
    {
        result_ = cnpSetHeader(buffer, &position_, command, items);
    }
    Writer& u8(uint8_t v) { return add(CNP_UINT8, &v, 1); }
    Writer& u16(uint16_t v) { return add(CNP_UINT16, &v, 1); }
    Writer& u32(uint32_t v) { return add(CNP_UINT32, &v, 1); }
    Writer& u32s(const uint32_t* v, uint32_t n) { return add(CNP_UINT32, v, n); }
    Writer& blob(const uint8_t* data, uint32_t n) { return add(CNP_UINT8, data, data ? n : 0); }
    Writer& str(const char* text, bool nullAsEmpty = true)
    {
        if (result_ == CNP_OK)
            result_ = cnpAddString(buffer_, &position_, text, nullAsEmpty);
        return *this;
    }
    Writer& add(uint8_t kind, const void* data, uint32_t n, IPacketDataConverter* converter = nullptr)
    {
        if (result_ == CNP_OK)
            result_ = cnpAddData(buffer_, &position_, kind, data, n, converter);
        return *this;
    }
    uint32_t finish(uint32_t* size)
    {
        if (result_ == CNP_OK)
            result_ = cnpSetSize(buffer_, &position_);
        if (result_ == CNP_OK && size)
            *size = position_;
        return result_;
    }
    uint32_t& result() { return result_; }
    uint32_t& position() { return position_; }
    IWriteBuffer* buffer() { return buffer_; }

private:
    IWriteBuffer* buffer_;
    uint32_t position_ = 0;
    uint32_t result_ = CNP_OK;
};

// One received message being read.
class Reader {
public:
    Reader(const uint8_t* message, uint32_t size) : message_(message)
    {
        result_ = message ? cnpStartParser(message, size, &parser_) : CNP_E_ARGUMENT;
    }
    bool ok() const { return result_ == CNP_OK; }
    uint32_t result() const { return result_; }
    uint32_t itemCount() const { return parser_.itemCount; }
    uint32_t itemsLeft() const { return ok() ? uint32_t(parser_.itemCount - parser_.itemsRead) : 0; }
    uint8_t peekKind() const { return ok() ? cnpPeekKind(message_, &parser_) : 0; }

    uint32_t u32(uint32_t* v)
    {
        uint32_t value = 0;
        const uint32_t r = cnpGetDataValue(message_, &parser_, CNP_UINT32, &value, 1);
        if (r == CNP_OK && v)
            *v = value;
        return r;
    }
    uint32_t str(const char** text)
    {
        const uint8_t* data = nullptr;
        const uint32_t r = cnpGetDataPtr(message_, &parser_, true, &data, nullptr);
        if (r == CNP_OK && text)
            *text = reinterpret_cast<const char*>(data);
        return r;
    }
    // A byte blob: an item of one-byte elements that is no string.
    uint32_t blob(const uint8_t** data, uint32_t* n)
    {
        const uint8_t kind = cnpPeekKind(message_, &parser_);
        if (kind != CNP_UINT8 && kind != CNP_INT8)
            return CNP_E_MALFORMED;
        return cnpGetDataPtr(message_, &parser_, false, data, n);
    }
    // Up to capacity numbers of any integer kind as 32-bit values.
    uint32_t u32s(uint32_t* out, uint32_t capacity, uint32_t* count)
    {
        const uint8_t kind = cnpPeekKind(message_, &parser_);
        CNP_PARSER saved = parser_;
        const uint8_t* data = nullptr;
        uint32_t n = 0;
        uint32_t r = cnpGetDataPtr(message_, &parser_, false, &data, &n);
        if (r != CNP_OK)
            return r;
        if (n > capacity) {
            parser_ = saved;
            return CNP_E_MALFORMED;
        }
        r = cnpGetValue(kind, CNP_UINT32, data, n, out);
        if (r == CNP_OK && count)
            *count = n;
        return r;
    }
    uint32_t variant(OVariant* value) { return cnpGetDataValueForSetPrm(message_, &parser_, value); }
    uint32_t raw(const uint8_t** data, uint32_t* n, uint8_t* kind)
    {
        if (kind)
            *kind = cnpPeekKind(message_, &parser_);
        return cnpGetDataPtr(message_, &parser_, false, data, n);
    }

private:
    const uint8_t* message_;
    CNP_PARSER parser_{};
    uint32_t result_;
};

inline uint32_t expectCommand(const uint8_t* message, uint32_t size, uint32_t command)
{
    if (message == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t found = 0;
    const uint32_t r = cnpGetCommand(message, size, CNP_VERSION, &found, nullptr);
    if (r != CNP_OK)
        return r;
    return found == command ? CNP_OK : CNP_E_COMMAND;
}

inline uint32_t makeResult(IWriteBuffer* buffer, uint32_t command, uint32_t result, uint32_t* size)
{
    return Writer(buffer, command, 1).u32(result).finish(size);
}

} // namespace ComControl::detail

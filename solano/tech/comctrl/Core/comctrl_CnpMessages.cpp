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

namespace ComControl {

namespace {

constexpr uint32_t kEventNameLimit = 24;
constexpr uint32_t kEventTextLimit = 1024;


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

uint32_t expectCommand(const uint8_t* message, uint32_t size, uint32_t command)
{
    if (message == nullptr)
        return CNP_E_ARGUMENT;
    uint32_t found = 0;
    const uint32_t r = cnpGetCommand(message, size, CNP_VERSION, &found, nullptr);
    if (r != CNP_OK)
        return r;
    return found == command ? CNP_OK : CNP_E_COMMAND;
}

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

uint32_t makeResult(IWriteBuffer* buffer, uint32_t command, uint32_t result, uint32_t* size)
{
    return Writer(buffer, command, 1).u32(result).finish(size);
}

uint32_t makeU16AndU32(IWriteBuffer* buffer, uint32_t command, uint32_t number, uint32_t* size)
{
    return Writer(buffer, command, 2).u16(0).u32(number).finish(size);
}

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

uint32_t cnpMaxFileMessageSize()
{
    return 2388;
}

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

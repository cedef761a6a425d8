#include "ConsoleEvents.h"

#include "comctrl_Result.h"
#include <cstdio>
#include <cstring>

#include "CommandRepository.h"
#include "ItemBroker.h"
#include "olib_string.h"
#include "plfu_utilities.h"

namespace ComControl {

const EventEscape kEventEscapes[6] = {
    {':', 0}, {' ', 0}, {'\\', 0}, {'\t', 't'}, {'\n', 'n'}, {'\r', 'r'},
};

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}


const EventEscape* escapeOf(char c)
{
    for (const EventEscape& e : kEventEscapes)
        if (e.character == c)
            return &e;
    return nullptr;
}

// A numeric item "NAME:" + printf text; fits only when shorter than size - 1.
uint32_t putFormatted(char* buffer, uint32_t size, const char* name, const char* number, uint32_t* length)
{
    uint32_t nameLength = 0;
    uint32_t r = event_putParamName(buffer, size, name, &nameLength);
    if (r != 0)
        return r;
    const uint32_t n = uint32_t(std::strlen(number));
    if (uint64_t(nameLength) + n >= uint64_t(size) - 1)
        return EVENT_E_FULL;
    std::memcpy(buffer + nameLength, number, n);
    if (length)
        *length = nameLength + n;
    return 0;
}

bool nameIs(const char* name, uint32_t length, const char* wanted)
{
    return std::strlen(wanted) == length && std::strncmp(name, wanted, length) == 0;
}

// Walks the items of a text and hands each to f(name, nameLength, value,
// valueLength); stops at the first malformed item or when f says so.
template <class F>
void eachItem(const char* text, F f)
{
    if (text == nullptr)
        return;
    const char* at = text;
    for (;;) {
        const char *name = nullptr, *value = nullptr;
        uint32_t nameLength = 0, valueLength = 0, advance = 0;
        if (event_getNextParam(&name, &nameLength, &value, &valueLength, at, 0, &advance) != 0)
            return;
        if (!f(name, nameLength, value, valueLength))
            return;
        at += advance;
    }
}

// The raw value unescaped into a field of n bytes (n - 1 characters and the
// terminator); false when it does not fit.
bool unescapeInto(char* field, uint32_t n, const char* value, uint32_t valueLength)
{
    std::memset(field, 0, n);
    if (valueLength == 0)
        return true;
    uint32_t written = 0;
    return event_unescapeParamValue(field, n - 1, value, valueLength, &written) == 0;
}

// The C library's base-0 conversion of a raw value (no terminator needed).
uint32_t baseZero(const char* value, uint32_t valueLength)
{
    uint32_t v = 0;
    if (valueLength == 0)
        return 0;
    olib_strtoul(&v, value, nullptr, 0, valueLength);
    return v;
}

int32_t baseZeroSigned(const char* value, uint32_t valueLength)
{
    int32_t v = 0;
    if (valueLength == 0)
        return 0;
    olib_strtol(&v, value, nullptr, 0, valueLength);
    return v;
}

// Encoder helper: items separated by one space, after a zeroed buffer.
class TextWriter {
public:
    TextWriter(char* buffer, uint32_t size) : buffer_(buffer), size_(size)
    {
        if (buffer && size)
            std::memset(buffer, 0, size);
    }
    bool ok() const { return result_ == 0 && buffer_ && size_; }
    uint32_t position() const { return position_; }
    uint32_t result() const { return result_; }
    TextWriter& space()
    {
        if (ok()) {
            if (position_ + 1 >= size_)
                result_ = EVENT_E_FULL;
            else
                buffer_[position_++] = ' ';
        }
        return *this;
    }
    template <class F>
    TextWriter& item(F f)
    {
        if (ok()) {
            uint32_t n = 0;
            result_ = f(buffer_ + position_, size_ - position_, &n);
            if (result_ == 0)
                position_ += n;
        }
        if (!ok() && result_ == 0)
            result_ = EVENT_E_ARGUMENT;
        return *this;
    }
    TextWriter& u32(const char* name, uint32_t v)
    {
        return item([&](char* b, uint32_t s, uint32_t* n) { return appendNamedUInt(b, s, name, v, n); });
    }
    TextWriter& u16(const char* name, uint32_t v)
    {
        return item([&](char* b, uint32_t s, uint32_t* n) { return appendNamedUShort(b, s, name, v, n); });
    }
    TextWriter& u8(const char* name, uint32_t v)
    {
        return item([&](char* b, uint32_t s, uint32_t* n) { return event_putParamUInt8(b, s, name, v, n); });
    }
    TextWriter& i32(const char* name, int32_t v)
    {
        return item([&](char* b, uint32_t s, uint32_t* n) { return event_putParamInt(b, s, name, v, n); });
    }
    TextWriter& str(const char* name, const char* v)
    {
        return item([&](char* b, uint32_t s, uint32_t* n) { return event_putParamString(b, s, name, v, n); });
    }
    TextWriter& hex(const char* name, const uint8_t* bytes, uint32_t count)
    {
        return item([&](char* b, uint32_t s, uint32_t* n) { return event_putParamHex(b, s, name, bytes, count, n); });
    }

private:
    char* buffer_;
    uint32_t size_;
    uint32_t position_ = 0;
    uint32_t result_ = 0;
};

uint32_t finishWith(const TextWriter& w, uint32_t* length, uint32_t reported, uint32_t failure = EVENT_E_GENERAL)
{
    if (!w.ok())
        return failure == 0 ? w.result() : failure;
    if (length)
        *length = reported;
    return 0;
}

} // namespace

// ---- item writers ------------------------------------------------------------------

uint32_t event_checkParamName(const char* name)
{
    if (name == nullptr)
        return EVENT_E_ARGUMENT;
    for (const char* c = name; *c; ++c)
        if (!isAlnum(*c))
            return EVENT_E_CHARACTER;
    return 0;
}

uint32_t event_putParamName(char* buffer, uint32_t size, const char* name, uint32_t* length)
{
    if (buffer == nullptr || size == 0 || name == nullptr)
        return EVENT_E_ARGUMENT;
    if (event_checkParamName(name) != 0)
        return EVENT_E_CHARACTER;
    uint32_t n = uint32_t(std::strlen(name));
    if (n > size - 1)
        n = size - 1;
    std::memcpy(buffer, name, n);
    uint32_t total = n;
    if (total < size)
        buffer[total++] = ':';
    if (length)
        *length = total;
    return 0;
}

uint32_t event_escapeParamValue(char* buffer, uint32_t size, const char* value, uint32_t valueLength,
                                uint32_t* length)
{
    uint32_t out = 0;
    if (length)
        *length = 0;
    if (buffer == nullptr || value == nullptr)
        return EVENT_E_ARGUMENT;
    const uint32_t n = valueLength ? valueLength : uint32_t(std::strlen(value));
    auto put = [&](char c) {
        if (out >= size)
            return false;
        buffer[out++] = c;
        return out < size;
    };
    for (uint32_t i = 0; i < n && value[i]; ++i) {
        const EventEscape* e = escapeOf(value[i]);
        bool room = true;
        if (e) {
            room = put('\\') && put(e->replacement ? e->replacement : e->character);
        } else {
            room = put(value[i]);
        }
        if (!room) {
            if (length)
                *length = out;
            return EVENT_E_FULL;
        }
    }
    if (length)
        *length = out;
    return 0;
}

uint32_t event_putParamStringN(char* buffer, uint32_t size, const char* name, const char* value,
                               uint32_t valueLength, uint32_t* length)
{
    uint32_t nameLength = 0;
    uint32_t r = event_putParamName(buffer, size, name, &nameLength);
    if (r != 0)
        return r;
    if (nameLength >= size)
        return EVENT_E_FULL;
    uint32_t n = 0;
    if (value != nullptr) {
        r = event_escapeParamValue(buffer + nameLength, size - nameLength, value, valueLength, &n);
        if (r != 0)
            return EVENT_E_FULL;
    }
    if (uint64_t(nameLength) + n >= uint64_t(size) - 1)
        return EVENT_E_FULL;
    if (length)
        *length = nameLength + n;
    return 0;
}

uint32_t event_putParamString(char* buffer, uint32_t size, const char* name, const char* value, uint32_t* length)
{
    return event_putParamStringN(buffer, size, name, value, 0, length);
}

uint32_t event_putParamInt(char* buffer, uint32_t size, const char* name, int32_t value, uint32_t* length)
{
    char number[16];
    std::snprintf(number, sizeof number, "%d", value);
    return putFormatted(buffer, size, name, number, length);
}

uint32_t event_putParamUInt8(char* buffer, uint32_t size, const char* name, uint32_t value, uint32_t* length)
{
    char number[16];
    std::snprintf(number, sizeof number, "%u", value & 0xFF);
    return putFormatted(buffer, size, name, number, length);
}

uint32_t appendNamedUInt(char* buffer, uint32_t size, const char* name, uint32_t value, uint32_t* length)
{
    char number[16];
    std::snprintf(number, sizeof number, "%u", value);
    return putFormatted(buffer, size, name, number, length);
}

uint32_t appendNamedUShort(char* buffer, uint32_t size, const char* name, uint32_t value, uint32_t* length)
{
    char number[16];
    std::snprintf(number, sizeof number, "%u", value & 0xFFFF);
    return putFormatted(buffer, size, name, number, length);
}

uint32_t event_putParamHex(char* buffer, uint32_t size, const char* name, const uint8_t* bytes, uint32_t count,
                           uint32_t* length)
{
    uint32_t nameLength = 0;
    uint32_t r = event_putParamName(buffer, size, name, &nameLength);
    if (r != 0)
        return r;
    if (bytes == nullptr && count)
        return EVENT_E_ARGUMENT;
    if (uint64_t(nameLength) + 2ull * count >= uint64_t(size) - 1)
        return EVENT_E_FULL;
    static const char kDigits[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < count; ++i) {
        buffer[nameLength + 2 * i] = kDigits[bytes[i] >> 4];
        buffer[nameLength + 2 * i + 1] = kDigits[bytes[i] & 15];
    }
    if (length)
        *length = nameLength + 2 * count;
    return 0;
}

// ---- item readers -------------------------------------------------------------------------

uint32_t event_getNextParam(const char** name, uint32_t* nameLength, const char** value, uint32_t* valueLength,
                            const char* text, uint32_t limit, uint32_t* advance)
{
    if (text == nullptr || name == nullptr || nameLength == nullptr || value == nullptr || valueLength == nullptr)
        return EVENT_E_ARGUMENT;
    auto end = [&](uint32_t p) { return (limit && p >= limit) || text[p] == '\0'; };
    uint32_t p = 0;
    while (!(limit && p >= limit) && isBlank(text[p]))
        ++p;
    if (limit && p >= limit)
        return EVENT_E_FULL;
    const uint32_t nameStart = p;
    bool malformed = false;
    for (;;) {
        if (end(p))
            return EVENT_E_NAME;
        if (text[p] == ':')
            break;
        if (isBlank(text[p]))
            malformed = true;
        ++p;
    }
    if (malformed)
        return EVENT_E_NAME;
    *name = text + nameStart;
    *nameLength = p - nameStart;
    ++p;
    const uint32_t valueStart = p;
    while (!end(p)) {
        const char c = text[p];
        if (c == '\\') {
            if (end(p + 1))
                return EVENT_E_CHARACTER;
            p += 2;
            continue;
        }
        if (isBlank(c))
            break;
        ++p;
    }
    *value = text + valueStart;
    *valueLength = p - valueStart;
    while (!(limit && p >= limit) && isBlank(text[p]))
        ++p;
    if (advance)
        *advance = p;
    return 0;
}

uint32_t event_unescapeParamValue(char* buffer, uint32_t size, const char* raw, uint32_t rawLength,
                                  uint32_t* length)
{
    uint32_t out = 0;
    if (length)
        *length = 0;
    if (buffer == nullptr || raw == nullptr)
        return EVENT_E_ARGUMENT;
    auto within = [&](uint32_t i) { return (rawLength == 0 || i < rawLength) && raw[i] != '\0'; };
    for (uint32_t i = 0; within(i);) {
        char c = raw[i];
        if (c == '\\' && within(i + 1)) {
            const char n = raw[i + 1];
            c = n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
            i += 2;
        } else {
            ++i;
        }
        if (out >= size) {
            if (length)
                *length = out;
            return EVENT_E_FULL;
        }
        buffer[out++] = c;
    }
    if (length)
        *length = out;
    return 0;
}

uint32_t event_parseHex(uint8_t* buffer, uint32_t size, const char* text, uint32_t length, uint32_t* count)
{
    if (count)
        *count = 0;
    if (buffer == nullptr || text == nullptr)
        return EVENT_E_ARGUMENT;
    std::memset(buffer, 0, size);
    uint32_t digits = 0;
    for (uint32_t i = 0; (length == 0 || i < length) && text[i] && !isBlank(text[i]); ++i) {
        const char c = text[i];
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        if (v < 0)
            return EVENT_E_NAME;
        if (digits / 2 >= size)
            return EVENT_E_FULL;
        buffer[digits / 2] |= uint8_t(digits % 2 ? v : v << 4);
        ++digits;
        if (count)
            *count = (digits + 1) / 2;
    }
    return 0;
}

uint32_t event_parseUInt(uint32_t* value, const char* raw, uint32_t length)
{
    if (value == nullptr)
        return EVENT_E_ARGUMENT;
    *value = 0;
    uint32_t v = 0;
    int32_t kind = 0;
    if (raw == nullptr || length == 0 || failed(olib_parseNumber(&v, &kind, raw, length)) || kind == OLIB_NUM_FLOAT)
        return EVENT_E_GENERAL;
    *value = v;
    return 0;
}

uint32_t event_parseInt(int32_t* value, const char* raw, uint32_t length)
{
    if (value == nullptr)
        return EVENT_E_ARGUMENT;
    uint32_t v = 0;
    const uint32_t r = event_parseUInt(&v, raw, length);
    *value = int32_t(v);
    return r;
}

uint32_t event_parseUInt8(uint8_t* value, const char* raw, uint32_t length)
{
    if (value == nullptr)
        return EVENT_E_ARGUMENT;
    uint32_t v = 0;
    const uint32_t r = event_parseUInt(&v, raw, length);
    *value = uint8_t(v);
    return r;
}

uint32_t event_parseParams(const char* text, IParamStrategy* strategy)
{
    if (text == nullptr)
        return EVENT_E_ARGUMENT;
    eachItem(text, [&](const char* n, uint32_t nl, const char* v, uint32_t vl) {
        if (strategy)
            strategy->onParameter(n, nl, v, vl);
        return true;
    });
    return 0;
}

uint32_t MapStrategy::onParameter(const char* name, uint32_t nameLength, const char* value, uint32_t valueLength)
{
    items_.emplace(std::string(name, nameLength), std::string(value, valueLength));
    return 0;
}

std::string MapStrategy::get(const char* name) const
{
    auto it = items_.find(name);
    return it == items_.end() ? std::string() : it->second;
}

// ---- encoders --------------------------------------------------------------------------------

uint32_t event_putChangeVCardParams(char* buffer, uint32_t size, uint32_t* length, uint32_t unitType,
                                    uint32_t unitNumber, uint32_t slotType, uint32_t slotNumber,
                                    const char* cardName, uint32_t factor)
{
    TextWriter w(buffer, size);
    w.u32("UCAT", unitType).space().u32("UNO", unitNumber).space().u32("STYPE", slotType).space();
    w.u32("SNO", slotNumber).space().str("CNAME", cardName).space().u32("FACTOR", factor);
    return finishWith(w, length, w.position() + 1);
}

namespace {

// One or two plug-in records, the second one's names ending in "2"; a delete
// carries only where the plug-in stands and what became of it.
uint32_t encodePlugins(char* buffer, uint32_t size, uint32_t* length, uint32_t rackType,
                       const PluginRequest* records, uint32_t count, bool create)
{
    if (count > 2 || (records == nullptr && count))
        return EVENT_E_GENERAL;
    TextWriter w(buffer, size);
    w.u32("RACKTYPE", rackType).space();
    for (uint32_t i = 0; i < count; ++i) {
        const PluginRequest& p = records[i];
        if (create ? !p.isValidForCreate() : !p.isValidForDelete())
            continue;
        const bool second = i == 1;
        w.u32(second ? "RACKNO2" : "RACKNO", uint32_t(p.rack)).space();
        w.u32(second ? "SLOTNO2" : "SLOTNO", uint32_t(p.slot)).space();
        if (create) {
            w.u32(second ? "LRNO2" : "LRNO", uint32_t(p.lr)).space();
            w.str(second ? "NAME2" : "NAME", p.name).space();
            w.u8(second ? "BYPASSL2" : "BYPASSL", p.bypassL).space();
            w.u8(second ? "BYPASSR2" : "BYPASSR", p.bypassR).space();
        }
        w.u32(second ? "RESULT2" : "RESULT", p.result).space();
        if (create)
            w.u8(second ? "REUSE2" : "REUSE", p.reuse).space();
    }
    return finishWith(w, length, w.position());
}

} // namespace

uint32_t event_putCreatePluginParams(char* buffer, uint32_t size, uint32_t* length, uint32_t rackType,
                                     const PluginRequest* records, uint32_t count)
{
    return encodePlugins(buffer, size, length, rackType, records, count, true);
}

uint32_t event_putDeletePluginParams(char* buffer, uint32_t size, uint32_t* length, uint32_t rackType,
                                     const PluginRequest* records, uint32_t count)
{
    return encodePlugins(buffer, size, length, rackType, records, count, false);
}

uint32_t event_putDateTime(char* buffer, uint32_t size, uint32_t* length, const EventDateTime& r)
{
    if (buffer == nullptr || size == 0)
        return EVENT_E_GENERAL;
    std::memset(buffer, 0, size);
    const int n = std::snprintf(buffer, size, "DAT:%d/%d/%d TIM:%d'%d'%d", r.year % 100, r.month, r.day, r.hour,
                                r.minute, r.second);
    if (n < 0 || uint32_t(n) >= size) {
        return EVENT_E_GENERAL;
    }
    if (length)
        *length = uint32_t(n);
    return 0;
}

uint32_t event_putUiEventParams(char* buffer, uint32_t size, uint32_t* length, uint32_t frm, const char* prm)
{
    TextWriter w(buffer, size);
    w.u32("FRM", frm).space().str("PRM", prm);
    return finishWith(w, length, w.position() + 1);
}

uint32_t event_putKindSourceParams(char* buffer, uint32_t size, uint32_t* length, uint32_t kind, uint32_t source)
{
    if (kind > 1)
        return EVENT_E_GENERAL;
    TextWriter w(buffer, size);
    w.str("KND", kind == 0 ? "Scene" : "Plugin").space().u16("SRC", source).space();
    return finishWith(w, length, w.position() + 1);
}

uint32_t event_putMirroringEventType(char* buffer, uint32_t size, uint32_t* length, int32_t type)
{
    TextWriter w(buffer, size);
    w.i32("TYP", type).space();
    return finishWith(w, length, w.position() + 1);
}

uint32_t event_putEvtListLibRecallParams(char* buffer, uint32_t size, uint32_t* length,
                                         const LibraryRecallEventParams& p)
{
    TextWriter w(buffer, size);
    w.u32("Kind", p.kind).space().u8("Bank", p.bank).space().u16("No", p.number).space();
    w.u32("Dest", p.destination).space().u8("Dyn", p.dynamics).space().u32("TC", p.timeCode);
    return finishWith(w, length, w.position() + 1, 0);
}

uint32_t event_putSsRecallParams(char* buffer, uint32_t size, uint32_t* length, uint32_t category,
                                 const char* list, const char* name, const char* comment, const uint8_t* hash,
                                 uint32_t hashCount, const char* transition, uint32_t eventFlag, uint32_t source)
{
    if (category > 1 || list == nullptr)
        return EVENT_E_GENERAL;
    TextWriter w(buffer, size);
    w.str("CAT", category == 0 ? "scene" : "preset").space().str("LST", list).space();
    if (name)
        w.str("NAM", name);
    if (hash && hashCount)
        w.space().hex("HAS", hash, hashCount);
    if (comment)
        w.space().str("COM", comment);
    if (transition)
        w.space().str("TRS", transition);
    w.space().u8("EVT", eventFlag).space().u32("SRC", source);
    return finishWith(w, length, w.position() + 1);
}

uint32_t event_putSourceParam(char* buffer, uint32_t size, uint32_t* length, uint32_t source)
{
    TextWriter w(buffer, size);
    w.u32("SRC", source);
    return finishWith(w, length, w.position() + 1);
}

uint32_t event_putActionParam(char* buffer, uint32_t size, uint32_t* length, int32_t action)
{
    TextWriter w(buffer, size);
    w.i32("ACT", action).space();
    return finishWith(w, length, w.position() + 1);
}

// ---- decoders ------------------------------------------------------------------------------------

uint32_t event_getSsRecallCategory(const char* text, uint32_t* category)
{
    if (category == nullptr)
        return EVENT_E_ARGUMENT;
    *category = 0;
    eachItem(text, [&](const char* n, uint32_t nl, const char* v, uint32_t vl) {
        if (!nameIs(n, nl, "CAT") && !nameIs(n, nl, "CATEGORY"))
            return true;
        char value[16];
        *category = 2;
        if (unescapeInto(value, sizeof value, v, vl)) {
            if (std::strcmp(value, "scene") == 0)
                *category = 0;
            else if (std::strcmp(value, "preset") == 0)
                *category = 1;
        }
        return false;
    });
    return 0;
}

uint32_t event_getSsRecallSceneParams(const char* text, SsRecallScene* out)
{
    if (out == nullptr)
        return EVENT_E_ARGUMENT;
    *out = SsRecallScene{};
    uint32_t result = 0;
    eachItem(text, [&](const char* n, uint32_t nl, const char* v, uint32_t vl) {
        if (nameIs(n, nl, "CAT") || nameIs(n, nl, "CATEGORY")) {
            char value[16];
            out->category = unescapeInto(value, sizeof value, v, vl) && std::strcmp(value, "scene") == 0 ? 0
                            : std::strcmp(value, "preset") == 0                                       ? 1
                                                                                                      : 2;
        } else if (nameIs(n, nl, "RES")) {
            const uint32_t r = baseZero(v, vl);
            out->result = r >= 3 ? 2 : r;
        } else if (nameIs(n, nl, "LST")) {
            if (!unescapeInto(out->list, sizeof out->list, v, vl))
                result = EVENT_E_GENERAL;
        } else if (nameIs(n, nl, "HAS")) {
            uint32_t count = 0;
            if (event_parseHex(out->hash, sizeof out->hash, v, vl, &count) != 0)
                result = EVENT_E_GENERAL;
        } else if (nameIs(n, nl, "TRS")) {
            if (!unescapeInto(out->transition, sizeof out->transition, v, vl))
                result = EVENT_E_GENERAL;
        } else if (nameIs(n, nl, "EVT")) {
            out->eventFlag = (vl == 1 && v[0] != '0') ? 1 : 0;
        } else if (nameIs(n, nl, "SRC")) {
            event_parseUInt(&out->source, v, vl);
        }
        return result == 0;
    });
    return result;
}

uint32_t event_getSsRecallPresetParams(const char* text, SsRecallPreset* out)
{
    if (out == nullptr)
        return EVENT_E_ARGUMENT;
    *out = SsRecallPreset{};
    uint32_t result = 0;
    eachItem(text, [&](const char* n, uint32_t nl, const char* v, uint32_t vl) {
        if (nameIs(n, nl, "RES")) {
            const uint32_t r = baseZero(v, vl);
            out->result = r >= 3 ? 2 : r;
        } else if (nameIs(n, nl, "LST") || nameIs(n, nl, "LIST")) {
            if (!unescapeInto(out->list, sizeof out->list, v, vl))
                result = EVENT_E_GENERAL;
        } else if (nameIs(n, nl, "LIT")) {
            event_parseUInt(&out->libraryItem, v, vl);
        } else if (nameIs(n, nl, "CHT")) {
            if (vl && !unescapeInto(out->cht, sizeof out->cht, v, vl))
                result = EVENT_E_GENERAL;
        } else if (nameIs(n, nl, "PST")) {
            if (vl && !unescapeInto(out->pst, sizeof out->pst, v, vl))
                result = EVENT_E_GENERAL;
        } else if (nameIs(n, nl, "HAS") || nameIs(n, nl, "HASH")) {
            uint32_t count = 0;
            if (event_parseHex(out->hash, sizeof out->hash, v, vl, &count) != 0)
                result = EVENT_E_GENERAL;
        } else if (nameIs(n, nl, "PRM")) {
            const char* comma = static_cast<const char*>(std::memchr(v, ',', vl));
            if (comma == nullptr || comma + 1 == v + vl)
                return true;
            static thread_local char rest[1024];
            if (!unescapeInto(rest, sizeof rest, comma + 1, uint32_t(v + vl - comma - 1))) {
                result = EVENT_E_GENERAL;
                return false;
            }
            out->parameters[std::string(v, size_t(comma - v))] = rest;
        }
        return result == 0;
    });
    return result;
}

uint32_t event_getSsRecallUndoParams(const char* text, uint32_t* result, uint32_t* source)
{
    if (result == nullptr || source == nullptr)
        return EVENT_E_ARGUMENT;
    *result = 0;
    *source = 0;
    eachItem(text, [&](const char* n, uint32_t nl, const char* v, uint32_t vl) {
        if (nameIs(n, nl, "RES")) {
            const uint32_t r = baseZero(v, vl);
            *result = r >= 2 ? 1 : r;
        } else if (nameIs(n, nl, "SRC")) {
            event_parseUInt(source, v, vl);
        }
        return true;
    });
    return 0;
}

namespace {

uint32_t decodePlugins(const char* text, uint32_t* rackType, PluginRequest* first, PluginRequest* second,
                       bool create)
{
    if (rackType == nullptr || first == nullptr || second == nullptr)
        return EVENT_E_ARGUMENT;
    *first = PluginRequest{};
    *second = PluginRequest{};
    bool sawRackType = false;
    uint32_t result = 0;
    eachItem(text, [&](const char* n, uint32_t nl, const char* v, uint32_t vl) {
        const bool two = nl > 0 && n[nl - 1] == '2';
        PluginRequest& p = two ? *second : *first;
        const uint32_t base = two ? nl - 1 : nl;
        uint32_t u = 0;
        if (nameIs(n, nl, "RACKTYPE")) {
            event_parseUInt(rackType, v, vl);
            sawRackType = true;
        } else if (nameIs(n, base, "RACKNO")) {
            event_parseUInt(&u, v, vl);
            p.rack = int32_t(u);
        } else if (nameIs(n, base, "SLOTNO")) {
            event_parseUInt(&u, v, vl);
            p.slot = int32_t(u);
        } else if (nameIs(n, base, "RESULT")) {
            event_parseUInt(&p.result, v, vl);
        } else if (create && nameIs(n, base, "LRNO")) {
            event_parseUInt(&u, v, vl);
            p.lr = int32_t(u);
        } else if (create && nameIs(n, base, "NAME")) {
            if (!unescapeInto(p.name, sizeof p.name, v, vl)) {
                result = EVENT_E_GENERAL;
                return false;
            }
        } else if (create && nameIs(n, base, "BYPASSL")) {
            event_parseUInt8(&p.bypassL, v, vl);
        } else if (create && nameIs(n, base, "BYPASSR")) {
            event_parseUInt8(&p.bypassR, v, vl);
        } else if (create && nameIs(n, base, "REUSE")) {
            event_parseUInt8(&p.reuse, v, vl);
        }
        return true;
    });
    if (result != 0 || !sawRackType)
        return EVENT_E_GENERAL;
    if (create ? !first->isValidForCreate() : !first->isValidForDelete())
        return EVENT_E_GENERAL;
    return 0;
}

} // namespace

uint32_t event_getCreatePluginParams(const char* text, uint32_t* rackType, PluginRequest* first,
                                     PluginRequest* second)
{
    return decodePlugins(text, rackType, first, second, true);
}

uint32_t event_getDeletePluginParams(const char* text, uint32_t* rackType, PluginRequest* first,
                                     PluginRequest* second)
{
    return decodePlugins(text, rackType, first, second, false);
}

uint32_t event_getDateTime(const char* text, EventDateTime* out)
{
    if (out == nullptr || text == nullptr)
        return EVENT_E_GENERAL;
    *out = EventDateTime{};
    auto numbers = [](const char* v, uint32_t vl, char separator, uint32_t* values, int count) {
        const uint32_t n = vl < 1023 ? vl : 1023;
        int k = 0;
        uint32_t current = 0;
        bool any = false;
        for (uint32_t i = 0; i <= n && k < count; ++i) {
            const char c = i < n ? v[i] : separator;
            if (c >= '0' && c <= '9') {
                current = current * 10 + uint32_t(c - '0');
                any = true;
            } else if (c == separator || (separator == '/' && c == '\'')) {
                if (any)
                    values[k] = current;
                ++k;
                current = 0;
                any = false;
            } else {
                break;
            }
        }
    };
    eachItem(text, [&](const char* n, uint32_t nl, const char* v, uint32_t vl) {
        uint32_t values[3] = {};
        if (nl >= 3 && std::strncmp(n, "DAT", 3) == 0) {
            numbers(v, vl, '/', values, 3);
            out->year = uint16_t(values[0]);
            out->month = uint8_t(values[1]);
            out->day = uint8_t(values[2]);
        } else if (nl >= 3 && std::strncmp(n, "TIM", 3) == 0) {
            numbers(v, vl, '\'', values, 3);
            out->hour = uint8_t(values[0]);
            out->minute = uint8_t(values[1]);
            out->second = uint8_t(values[2]);
        }
        return true;
    });
    return 0;
}

uint32_t event_getUiEventText(const char* text, char* buffer, uint32_t size, uint32_t* length)
{
    if (buffer == nullptr || size == 0)
        return EVENT_E_ARGUMENT;
    std::memset(buffer, 0, size);
    uint32_t result = EVENT_E_GENERAL;
    eachItem(text, [&](const char* n, uint32_t nl, const char* v, uint32_t vl) {
        if (!nameIs(n, nl, "PRM"))
            return true;
        uint32_t written = 0;
        if (event_unescapeParamValue(buffer, size - 1, v, vl, &written) == 0) {
            buffer[written] = '\0';
            if (length)
                *length = written + 1;
            result = 0;
        }
        return false;
    });
    return result;
}

uint32_t event_getEngErrParams(const char* text, EngineErrorRecord* out)
{
    if (out == nullptr)
        return EVENT_E_ARGUMENT;
    *out = EngineErrorRecord{};
    uint32_t result = 0;
    eachItem(text, [&](const char* n, uint32_t nl, const char* v, uint32_t vl) {
        if (nameIs(n, nl, "UNT")) {
            out->code = baseZero(v, vl);
        } else if (nameIs(n, nl, "ERR")) {
            if (!unescapeInto(out->text, sizeof out->text, v, vl))
                result = EVENT_E_GENERAL;
        } else if (nameIs(n, nl, "LEVEL")) {
            event_parseUInt(&out->level, v, vl);
        } else if (nameIs(n, nl, "NUM")) {
            uint32_t count = 0;
            event_parseUInt(&count, v, vl);
            out->parameterCount = count > 5 ? 5 : count;
        } else if (nl == 4 && std::strncmp(n, "PRM", 3) == 0 && n[3] >= '1' && n[3] <= '5') {
            if (!unescapeInto(out->parameters[n[3] - '1'], 64, v, vl))
                result = EVENT_E_GENERAL;
        }
        return result == 0;
    });
    return result;
}

uint32_t event_getPreAnaSsActionReply(const char* text, int32_t* action, uint32_t* answer)
{
    if (action == nullptr || answer == nullptr)
        return EVENT_E_ARGUMENT;
    *action = 0;
    *answer = 0;
    eachItem(text, [&](const char* n, uint32_t nl, const char* v, uint32_t vl) {
        if (nameIs(n, nl, "ACT"))
            *action = baseZeroSigned(v, vl);
        else if (nameIs(n, nl, "ANS"))
            *answer = baseZero(v, vl);
        return true;
    });
    return 0;
}

uint32_t event_getMirroringEventReply(const char* text, int32_t* type, uint32_t* answer)
{
    if (type == nullptr || answer == nullptr)
        return EVENT_E_ARGUMENT;
    *type = 0;
    *answer = 0;
    eachItem(text, [&](const char* n, uint32_t nl, const char* v, uint32_t vl) {
        if (nameIs(n, nl, "TYP"))
            event_parseInt(type, v, vl);
        else if (nameIs(n, nl, "ANS"))
            event_parseUInt(answer, v, vl);
        return true;
    });
    return 0;
}

uint32_t event_getEvtListLibRecallParams(const char* text, LibraryRecallEventParams* out)
{
    if (out == nullptr)
        return EVENT_E_ARGUMENT;
    *out = LibraryRecallEventParams{};
    eachItem(text, [&](const char* n, uint32_t nl, const char* v, uint32_t vl) {
        uint32_t u = 0;
        if (nameIs(n, nl, "Kind")) {
            event_parseUInt(&out->kind, v, vl);
        } else if (nameIs(n, nl, "Bank")) {
            event_parseUInt8(&out->bank, v, vl);
        } else if (nameIs(n, nl, "No")) {
            event_parseUInt(&u, v, vl);
            out->number = uint16_t(u);
        } else if (nameIs(n, nl, "Dest")) {
            event_parseUInt(&out->destination, v, vl);
        } else if (nameIs(n, nl, "Dyn")) {
            event_parseUInt8(&out->dynamics, v, vl);
        } else if (nameIs(n, nl, "TC")) {
            event_parseUInt(&out->timeCode, v, vl);
        }
        return true;
    });
    return 0;
}

uint32_t event_getChangeVCardParams(const char* text, VirtualCardChange* out)
{
    if (out == nullptr)
        return EVENT_E_ARGUMENT;
    *out = VirtualCardChange{};
    MapStrategy items;
    event_parseParams(text, &items);
    auto number = [&](const char* name, uint32_t fallback) {
        if (!items.contains(name))
            return fallback;
        const std::string v = items.get(name);
        uint32_t u = 0;
        return event_parseUInt(&u, v.data(), uint32_t(v.size())) == 0 ? u : fallback;
    };
    out->unitType = number("UCAT", 1);
    out->unitNumber = number("UNO", 0);
    out->slotType = number("STYPE", 0);
    out->slotNumber = number("SNO", 0);
    out->factor = number("FACTOR", 0);
    if (items.contains("CNAME")) {
        const std::string v = items.get("CNAME");
        if (!unescapeInto(out->cardName, sizeof out->cardName, v.data(), uint32_t(v.size())))
            std::memset(out->cardName, 0, sizeof out->cardName);
    }
    return 0;
}

uint32_t event_getFullConnectReply(const char* text, FullConnectReply* out)
{
    if (out == nullptr)
        return EVENT_E_ARGUMENT;
    *out = FullConnectReply{};
    eachItem(text, [&](const char* n, uint32_t nl, const char* v, uint32_t vl) {
        int32_t value = 0;
        if (nameIs(n, nl, "ANS") || nameIs(n, nl, "ANSWER")) {
            if (event_parseInt(&value, v, vl) == 0)
                out->answer = uint32_t(value);
        } else if (nameIs(n, nl, "DST")) {
            event_parseInt(&out->destination, v, vl);
        } else if (nameIs(n, nl, "SRC")) {
            event_parseInt(&out->source, v, vl);
        } else if (nameIs(n, nl, "REASON")) {
            event_parseInt(&out->reason, v, vl);
        }
        return true;
    });
    return 0;
}

// ---- unit names and sending ----------------------------------------------------------------------

uint32_t event_makeEngineUnitName(char* buffer, uint32_t* length, uint32_t size, uint32_t engine)
{
    if (engine >= 2)
        return EVENT_E_ARGUMENT;
    return plfu_formatUnitName(buffer, length, size, 1, engine);
}

const char* event_getItemName(uint32_t index, uint32_t* size)
{
    if (size)
        *size = index == 0 ? 6 : 0;
    return index == 0 ? "Event" : nullptr;
}

const char* event_getItemTag(uint32_t index)
{
    return index == 0 ? "EVT" : nullptr;
}

const char* fileItem_getName(uint32_t index, uint32_t* size)
{
    if (size)
        *size = index == 0 ? 10 : 0;
    return index == 0 ? "Systemlog" : nullptr;
}

const char* fileItem_getTag(uint32_t index)
{
    return index == 0 ? "LOG" : nullptr;
}

uint32_t event_joinUnitPath(char* buffer, uint32_t size, const char* unitName, const char* itemName)
{
    if (buffer == nullptr || size == 0 || itemName == nullptr)
        return EVENT_E_ARGUMENT;
    const size_t unit = unitName ? std::strlen(unitName) : 0;
    const size_t item = std::strlen(itemName);
    if (unit) {
        if (unit + 2 > size || unit + 1 + item + 1 > size)
            return EVENT_E_FULL;
        std::snprintf(buffer, size, "%s/%s", unitName, itemName);
    } else {
        if (item + 1 > size)
            return EVENT_E_FULL;
        std::memcpy(buffer, itemName, item + 1);
    }
    return 0;
}

uint32_t event_sendToEngine(const char* name, const char* text, uint32_t engine, uint32_t targetUnitId,
                            uint16_t sender)
{
    IItemBroker* broker = itemBroker();
    if (broker == nullptr)
        return EVENT_E_GENERAL;
    char unit[16] = {};
    uint32_t r = event_makeEngineUnitName(unit, nullptr, sizeof unit, engine);
    if (r != 0)
        return r;
    char path[48] = {};
    r = event_joinUnitPath(path, sizeof path, unit, event_getItemName(0, nullptr));
    if (r != 0)
        return r;
    // No repository published for the engine: nothing was queued, and the
    // caller must not take the event for sent.
    void* object = nullptr;
    if (broker->acquireObject(&object, path) != 0 || object == nullptr)
        return EVENT_E_REFUSED;
    auto* repository = static_cast<TCM::CommandRepository*>(object);
    r = repository->post(1, targetUnitId, name, text ? text : nullptr, sender, nullptr, 0, nullptr);
    broker->releaseObject(&object, path);
    // A text cut to the repository's size is still queued.
    return r == 5 ? 0 : r;
}

} // namespace ComControl

#include "ConsoleEvents.h"

#include "comctrl_Result.h"
#include <cstdio>
#include <cstring>

#include "CommandRepository.h"
#include "ItemBroker.h"
#include "olib_string.h"
#include "plfu_utilities.h"
#include "ConsoleEventsDetail.h"

namespace ComControl {

using detail::eachItem;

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

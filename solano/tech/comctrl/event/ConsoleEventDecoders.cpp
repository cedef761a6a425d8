// Decoders of the event texts a peer sends: one function per kind of event.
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

namespace {

bool nameIs(const char* name, uint32_t length, const char* wanted)
{
    return std::strlen(wanted) == length && std::strncmp(name, wanted, length) == 0;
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

} // namespace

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

} // namespace ComControl

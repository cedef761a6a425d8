#include "plfu_utilities.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "olib_makeVersion.h"
#include "plfu_nic.h"
#include "oswrap.h"

namespace {

const char* const kEngines[] = {"Engine00", "Engine01", "Engine10", "Engine11"};

const struct {
    const char* prefix;
    uint32_t type;
} kPrefixes[] = {{"Engine", 1}, {"TARN", 2}, {"Console", 3}, {"Editor", 6}, {"CSIO", 7}};

const struct {
    const char* root;
    const char* tag;
} kTags[] = {{"Mixing", "mix"},        {"Processing", "proc"}, {"Setup", "stup"},     {"CoralRack", "corl"},
             {"Overlay", "ovly"},      {"Backup", "bkup"},     {"ConsoleSetup", "stup"}, {"SceneInfo", "sinf"},
             {"SceneList", "slst"},    {"PresetList", "llst"}, {"Cache", "cach"},     {"CardSetup", "cdsp"}};

std::atomic<uint32_t> g_idState{0x50000};

// Formats the unit name, with "/name" after it when a name is given.
uint32_t formatUnit(char* buffer, uint32_t* length, uint32_t size, const char* name, uint32_t type, uint32_t index)
{
    if (buffer == nullptr || type >= 8)
        return 0x80000000;
    char unit[32];
    switch (type) {
    case 1:
        if (index > 3)
            return 0x80000000;
        std::snprintf(unit, sizeof unit, "%s", kEngines[index]);
        break;
    case 2: std::snprintf(unit, sizeof unit, "TARN%u%02u", index / 12, index % 12); break;
    case 3: std::snprintf(unit, sizeof unit, "Console%02u", index); break;
    case 6: std::snprintf(unit, sizeof unit, "Editor%02u", index); break;
    case 7: std::snprintf(unit, sizeof unit, "CSIO%02u", index); break;
    default: return 0x80000000;
    }
    const int n = name ? std::snprintf(buffer, size, "%s/%s", unit, name) : std::snprintf(buffer, size, "%s", unit);
    if (n < 0 || uint32_t(n) >= size)
        return 0x80000000;
    if (length)
        *length = uint32_t(n) + 1;
    return 0;
}

uint32_t indexOfId(uint32_t unitId, uint32_t* type, uint32_t* index)
{
    *type = (unitId >> 8) & 0xFF;
    const uint32_t number = unitId & 0xFF;
    if (*type >= 8 || number == 0)
        return 0x80000000;
    *index = *type == 1 ? (system_isUnitB(number) ? 1 : 0) : number - 1;
    return 0;
}

uint32_t dotted(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return htonl((a & 0xFF) << 24 | (b & 0xFF) << 16 | (c & 0xFF) << 8 | (d & 0xFF));
}

} // namespace

uint32_t plfu_formatUnitName(char* buffer, uint32_t* length, uint32_t size, uint32_t type, uint32_t index)
{
    return formatUnit(buffer, length, size, nullptr, type, index);
}

uint32_t plfu_formatUnitPath(char* buffer, uint32_t* length, uint32_t size, const char* name, uint32_t type,
                             uint32_t index)
{
    if (name == nullptr)
        return 0x80000000;
    return formatUnit(buffer, length, size, name, type, index);
}

uint32_t plfu_formatUnitNameById(char* buffer, uint32_t* length, uint32_t size, uint32_t unitId)
{
    uint32_t type = 0, index = 0;
    if (indexOfId(unitId, &type, &index) != 0)
        return 0x80000000;
    return formatUnit(buffer, length, size, nullptr, type, index);
}

uint32_t plfu_formatUnitPathById(char* buffer, uint32_t* length, uint32_t size, const char* name, uint32_t unitId)
{
    uint32_t type = 0, index = 0;
    if (name == nullptr || indexOfId(unitId, &type, &index) != 0)
        return 0x80000000;
    return formatUnit(buffer, length, size, name, type, index);
}

uint32_t plfu_unitTypeFromName(uint32_t* type, const char* name)
{
    if (type == nullptr || name == nullptr)
        return 0x80000000;
    for (const auto& p : kPrefixes) {
        if (std::strncmp(name, p.prefix, std::strlen(p.prefix)) == 0) {
            *type = p.type;
            break;
        }
    }
    return 0;
}

uint32_t system_makeUnitId(uint32_t category, uint32_t kind, uint32_t index, uint16_t* id)
{
    if (id == nullptr)
        return 0x80000000;
    uint32_t number = index + 1;
    if (category == 2) {
        if (kind == 6)
            number = index + 13;
        else if (kind != 5) {
            *id = 0;
            return 0x80000000;
        }
    }
    *id = uint16_t(category << 8 | (number & 0xFF));
    return 0;
}

uint32_t system_unitIdToCode(uint16_t id, uint16_t* code)
{
    if (code == nullptr)
        return 0x80000000;
    *code = uint16_t((id & 0xFF) | ((id >> 8) & 0xFF) << 5);
    return 0;
}

uint32_t system_formatUnitPath(const char* name, uint32_t category, uint32_t kind, uint32_t number, char* buffer,
                               uint32_t size, uint32_t* length)
{
    if (name == nullptr || buffer == nullptr || std::strlen(name) > 24)
        return 0x80000000;
    int n;
    switch (category) {
    case 1: n = std::snprintf(buffer, size, "EN%02u/%s", number, name); break;
    case 2:
        if (kind != 5 && kind != 6)
            return 0x80000000;
        n = std::snprintf(buffer, size, "TARN%d%02u/%s", kind == 6 ? 1 : 0, number, name);
        break;
    case 3:
    case 6: n = std::snprintf(buffer, size, "%s", name); break;
    case 7: n = std::snprintf(buffer, size, "CSIO%02u/%s", number, name); break;
    default: return 0x80000000;
    }
    if (n < 0 || uint32_t(n) >= size)
        return 0x80000000;
    if (length)
        *length = uint32_t(n);
    return 0;
}

bool system_isUnitA(uint32_t n) { return n != 0 && n % 4 == 1; }
bool system_isUnitB(uint32_t n) { return n != 0 && n % 4 == 2; }

bool system_areUnitPair(uint32_t a, uint32_t b)
{
    return (system_isUnitA(a) && b == a + 1) || (system_isUnitB(a) && a == b + 1);
}

uint32_t system_unitModeFromName(int32_t* mode, const char* name, uint32_t size)
{
    if (mode == nullptr || name == nullptr)
        return 0x80000000;
    if (std::strncmp(name, "Default", size) == 0)
        *mode = 0;
    else if (std::strncmp(name, "Theatre", size) == 0)
        *mode = 1;
    else {
        *mode = -1;
        return 1;
    }
    return 0;
}

uint32_t system_unitModeToName(char* buffer, uint32_t size, int32_t mode)
{
    const char* name = mode == 0 ? "Default" : mode == 1 ? "Theatre" : "Unknown";
    if (buffer == nullptr || std::strlen(name) >= size)
        return 0x80000000;
    std::strcpy(buffer, name);
    return (mode == 0 || mode == 1) ? 0 : 1;
}

const char* system_getRootTag(const char* rootName)
{
    if (rootName == nullptr || std::strlen(rootName) > 24)
        return nullptr;
    for (const auto& t : kTags)
        if (std::strcmp(t.root, rootName) == 0)
            return t.tag;
    return nullptr;
}

uint32_t plfu_formatShortVersion(char* buffer, uint16_t version)
{
    if (buffer == nullptr)
        return 0x80000000;
    if (version == 0xFFFF) {
        std::strcpy(buffer, "--.---");
        return 0;
    }
    const uint32_t letter = version & 0xF;
    std::sprintf(buffer, "%c%x.%02x%c", (version & 0x8000) ? 'V' : 'R', (version >> 12) & 7, (version >> 4) & 0xFF,
                 letter ? char('a' + letter) : ' ');
    return 0;
}

uint32_t plfu_parseShortVersion(const char* text, uint16_t* version)
{
    if (text == nullptr || version == nullptr)
        return 0x80000000;
    if ((text[0] != 'V' && text[0] != 'R') || text[1] < '0' || text[1] > '7' || text[2] != '.'
        || text[3] < '0' || text[3] > '9' || text[4] < '0' || text[4] > '9')
        return 0x80000000;
    uint32_t letter;
    if (text[5] == '\0' || text[5] == ' ')
        letter = 0;
    else if (text[5] >= 'a' && text[5] <= 'p' && text[6] == '\0')
        letter = uint32_t(text[5] - 'a');
    else
        return 0x80000000;
    *version = uint16_t((text[0] == 'V' ? 0x8000 : 0) | (text[1] - '0') << 12 | (text[3] - '0') << 8
                        | (text[4] - '0') << 4 | letter);
    return 0;
}

uint32_t plfu_getProgramVersion(uint16_t* version)
{
    if (version)
        *version = 0x301A;
    return 0;
}

uint32_t plfu_getNicKeyName(const char** key, uint32_t* keySize, uint32_t kind)
{
    const char* name = kind <= 1 ? "CONSOLE_NIC_NO" : kind == 2 ? "SNAKE_NIC_NO" : nullptr;
    if (key)
        *key = name;
    if (keySize)
        *keySize = name ? uint32_t(std::strlen(name) + 1) : 0;
    return name ? 0 : 0x80000000;
}

uint32_t plfu_getUnitIpAddress(uint32_t unitId, uint32_t kind, uint32_t* address, uint32_t* mask)
{
    if (address == nullptr)
        return 0x80000000;
    *address = 0;
    const uint32_t u = unitId & 0xFF;
    const uint32_t slot = (u - 1) / 4 + 4 * ((u - 1) % 4);
    uint32_t a = 0, b = 0, c = 0, d = 0;
    if (kind <= 4) {
        a = 192, b = 168, c = 53, d = (33 + 8 * (u - 1) + kind) % 256;
    } else if (kind <= 8) {
        a = 192, b = 168, c = 53, d = (97 + (kind - 5) + 8 * slot) % 256;
    } else if (kind <= 28) {
        a = 172, b = 17 + (kind - 9) / 5, c = 1 + slot, d = 1 + (kind - 9) % 5;
    } else if (kind <= 38) {
        if (u < 1 || u > 24)
            return 0x80000000;
        const bool second = kind >= 34;
        a = 172;
        b = (u <= 12 ? 17 : 18) + (second ? 8 : 0);
        c = u <= 12 ? 16 + u : 4 + u;
        d = second ? kind - 33 : kind - 28;
    } else {
        return 0x80000000;
    }
    *address = dotted(a, b, c, d);
    if (mask && a >= 128 && a <= 223)
        *mask = a < 192 ? dotted(255, 255, 0, 0) : dotted(255, 255, 255, 0);
    return (unitId >= 0x10000 || u == 0) ? 0x80000000 : 0;
}

uint32_t plfu_nextIdValue()
{
    uint32_t state = g_idState.load();
    state = uint32_t(int64_t(-179203) * int64_t(state) - 3957053) & 0xFFFFFF;
    g_idState.store(state);
    return state;
}

void plfu_resetIdGenerator()
{
    g_idState.store(0x50000);
}

uint32_t plfu_getTickCount(uint32_t* out)
{
    return oswrap_getTimeMs(out);
}

uint32_t plfu_makeIdFromMac(const uint8_t* mac, uint8_t* buffer, uint32_t size)
{
    if (buffer == nullptr || size < 16 || mac == nullptr)
        return 0x80000000;
    std::memcpy(buffer, mac, 6);
    uint32_t tick = 0;
    plfu_getTickCount(&tick);
    for (int i = 0; i < 4; ++i)
        buffer[6 + i] = uint8_t(tick >> (8 * i));
    const uint32_t first = plfu_nextIdValue(), second = plfu_nextIdValue();
    for (int i = 0; i < 3; ++i) {
        buffer[10 + i] = uint8_t(first >> (8 * i));
        buffer[13 + i] = uint8_t(second >> (8 * i));
    }
    return 0;
}

uint32_t plfu_makeIdFromGuid(uint8_t* buffer, uint32_t size)
{
    if (buffer == nullptr || size < 16)
        return 0;
    std::random_device random;
    for (int i = 0; i < 16; i += 4) {
        const uint32_t r = random();
        std::memcpy(buffer + i, &r, 4);
    }
    buffer[6] = uint8_t((buffer[6] & 0x0F) | 0x40);  // a random (version 4) id
    buffer[8] = uint8_t((buffer[8] & 0x3F) | 0x80);
    return 0;
}

uint32_t plfu_generateUniqueId(uint8_t* buffer, uint32_t size)
{
    if (buffer == nullptr || size < 16)
        return 0x80000000;
    uint8_t mac[6] = {};
    if (plfu_getNicMacAddress(0, mac) == 0)
        return plfu_makeIdFromMac(mac, buffer, size);
    return plfu_makeIdFromGuid(buffer, size);
}

uint32_t system_getLocalDateTime(SYSTEM_DATETIME* record)
{
    if (record == nullptr)
        return 0x80000000;
    std::memset(record, 0, sizeof *record);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return 0x80000000;
    record->year = uint16_t(local.tm_year % 100);
    record->month = uint8_t(local.tm_mon + 1);
    record->day = uint8_t(local.tm_mday);
    record->hour = uint8_t(local.tm_hour);
    record->minute = uint8_t(local.tm_min);
    record->second = uint8_t(local.tm_sec);
    return 0;
}

uint32_t system_setLocalDateTime(const SYSTEM_DATETIME*)
{
    return 0x80000000;
}

void plfu_clearWord(uint32_t* word)
{
    if (word)
        *word = 0;
}

uint32_t plfu_shortToVersion(uint16_t version)
{
    uint32_t packed = 0;
    const char letter = char('a' + (version & 0xF));
    if (olib_makeVersion(&packed, (version & 0x8000) ? 1 : 0, (version >> 12) & 7, (version >> 8) & 0xF,
                         (version >> 4) & 0xF, letter)
        != 0)
        return 0;
    return packed;
}

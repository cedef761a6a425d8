// Shared small functions of the console tasks: unit names and ids, short
// versions, the console network's address plan, unique ids, local time,
// unit modes and root tags.
#pragma once

#include <cstdint>

uint32_t plfu_formatUnitName(char* buffer, uint32_t* length, uint32_t size, uint32_t type, uint32_t index);
uint32_t plfu_formatUnitPath(char* buffer, uint32_t* length, uint32_t size, const char* name, uint32_t type,
                             uint32_t index);
uint32_t plfu_formatUnitNameById(char* buffer, uint32_t* length, uint32_t size, uint32_t unitId);
uint32_t plfu_formatUnitPathById(char* buffer, uint32_t* length, uint32_t size, const char* name, uint32_t unitId);
uint32_t plfu_unitTypeFromName(uint32_t* type, const char* name);

uint32_t system_makeUnitId(uint32_t category, uint32_t kind, uint32_t index, uint16_t* id);
uint32_t system_unitIdToCode(uint16_t id, uint16_t* code);
uint32_t system_formatUnitPath(const char* name, uint32_t category, uint32_t kind, uint32_t number, char* buffer,
                               uint32_t size, uint32_t* length);
bool system_isUnitA(uint32_t n);
bool system_isUnitB(uint32_t n);
bool system_areUnitPair(uint32_t a, uint32_t b);
uint32_t system_unitModeFromName(int32_t* mode, const char* name, uint32_t size);
uint32_t system_unitModeToName(char* buffer, uint32_t size, int32_t mode);
const char* system_getRootTag(const char* rootName);

uint32_t plfu_formatShortVersion(char* buffer, uint16_t version);
uint32_t plfu_parseShortVersion(const char* text, uint16_t* version);
uint32_t plfu_shortToVersion(uint16_t version);
uint32_t plfu_getProgramVersion(uint16_t* version);

uint32_t plfu_getNicKeyName(const char** key, uint32_t* keySize, uint32_t kind);
uint32_t plfu_getUnitIpAddress(uint32_t unitId, uint32_t kind, uint32_t* address, uint32_t* mask);

uint32_t plfu_makeIdFromMac(const uint8_t* mac, uint8_t* buffer, uint32_t size);
uint32_t plfu_makeIdFromGuid(uint8_t* buffer, uint32_t size);
uint32_t plfu_generateUniqueId(uint8_t* buffer, uint32_t size);
// The next value of the process's 24-bit id generator.
uint32_t plfu_nextIdValue();
void plfu_resetIdGenerator();
uint32_t plfu_getTickCount(uint32_t* out);

struct SYSTEM_DATETIME {
    uint16_t year;  // within the century
    uint8_t month, day, hour, minute, second;
};
uint32_t system_getLocalDateTime(SYSTEM_DATETIME* record);
// Setting the clock needs a privilege the program does not have: refused.
uint32_t system_setLocalDateTime(const SYSTEM_DATETIME* record);
void plfu_clearWord(uint32_t* word);

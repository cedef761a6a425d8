// The built-in factory presets of ten library kinds: per kind one constant
// blob of an optional default ("DEF") and numbered read-only ("ROM") presets.
#pragma once

#include <cstdint>

uint32_t snapshot_parsePresetBlobHeader(const uint8_t* blob, uint32_t length, uint32_t* headerSize,
                                        const char** name, uint16_t* count);
uint32_t snapshot_parsePresetEntry(const uint8_t* entry, uint32_t length, uint32_t* entrySize, char* tag,
                                   uint32_t tagSize, uint16_t* number, const uint8_t** data, uint32_t* dataLength);
uint32_t snapshot_countRomPresets(uint32_t kind, uint32_t* count);
uint32_t snapshot_getRomPreset(uint32_t kind, uint32_t number, const uint8_t** data, uint32_t* length);
uint32_t snapshot_getDefaultPreset(uint32_t kind, const uint8_t** data, uint32_t* length);

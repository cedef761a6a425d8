// The rack unit types: GEQ racks (equalisers and automixers) and Coral
// plug-ins, with their inputs, outputs, instances and slots; the predicates
// on GEQ type texts; and the parser of rack assignment texts ("GEQ03-01",
// "PLUGIN12-01-02").
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ConsoleTables.h"

class OVariant;

namespace DeviceControl {

using RackTypeMap = std::map<std::string, const RackTypeInfo*>;

// Exact, case-sensitive name; null for none.
const RackTypeInfo* findPluginTypeInfo(const char* name);
const RackTypeMap& getPluginTypeInfoMap();
const RackTypeMap& getGEQRackTypeInfoMap();
const RackTypeInfo* findMappedPointer(const RackTypeMap& map, const char* name);

// Makes the type lookups known to the older-data converter (slot size and
// item number of a GEQ rack or plug-in type).
void registerRackTypeLookups();

// Kinds of an assignment: 0 plug-in, 1 GEQ, 2 nothing assigned.
// 1 when read, 0 for an empty text, 0x80000000 for any other text.
uint32_t parseRackAssignText(const char* text, uint32_t* kind, uint32_t* first, uint32_t* second, uint32_t* third);
uint32_t parseRackAssignVariant(const OVariant& value, uint32_t* kind, uint32_t* first, uint32_t* second,
                                uint32_t* third);

} // namespace DeviceControl

namespace ParameterUtil {
bool is31BandGEQ(const char* text);
bool isVario15GEQ(const char* text);
bool is8BandPEQ(const char* text);
bool isAutomixer32(const char* text);
bool isAutomixer64(const char* text);
bool isAutomixerType(const char* text);
uint32_t getGEQRackKind(const char* text);
uint32_t getGEQRackUnitCount(const char* text);
} // namespace ParameterUtil

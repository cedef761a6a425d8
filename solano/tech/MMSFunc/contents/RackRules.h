// Which rack a GEQ, PEQ-on-GEQ or effect library item may be recalled into,
// and the placeholder map of the linked partner (A/B side or rack pair) that
// takes the same item. Every lookup that fails answers false.
#pragma once
#include <cstdint>
#include <string>

#include "contents/ParameterSetTables.h"

namespace MMS {
class IField;
}

namespace MMSFUNC {

class FieldCollection;

// The number of instances a plug-in type provides, or -1 for an unknown name
// (the plug-in type table of the device-control side answers it).
using PluginInstanceLookup = int32_t (*)(const char* pluginName);
void setPluginInstanceLookup(PluginInstanceLookup lookup);

bool isGEQRackKind(uint32_t kind, const char* firstPattern);
bool isEffectKind(uint32_t kind);
bool isGEQRackOfType(FieldCollection* collection, uint32_t rack, const char* typeName);
bool isRackSlotInputFromMonitorBus(FieldCollection* collection, uint32_t rack, uint32_t slot, uint32_t port);
bool isGEQRackInputFromMonitorBus(FieldCollection* collection, uint32_t rack, uint32_t side);
bool isRackInputFromMonitorBus(uint32_t kind, FieldCollection* collection, const PlaceholderMap& map);
uint32_t getRackPluginName(std::string* name, FieldCollection* collection, uint32_t rack, uint32_t slot);
// The item's "Info/PresetOption" as a number; a null item gives 0 and 0.
uint32_t getItemPresetOption(int32_t* option, MMS::IField* itemField);
bool isPluginOfKind(const char* pluginName, uint32_t kind);
bool canRecallRackItem(FieldCollection* collection, uint32_t kind, const char* firstPattern,
                       const PlaceholderMap& map, MMS::IField* itemField);
bool getLinkedRackMap(FieldCollection* collection, uint32_t kind, const char* firstPattern, const char* typeName,
                      const PlaceholderMap& map, PlaceholderMap* partner);
// The kinds a recall also carries to a linked GEQ rack side: a GEQ item
// (kind 3) and the EQ of a GEQ rack side ("PEQ on GEQ", kinds 1 and 88).
bool isLinkedCustomKind(uint32_t kind, const char* firstPattern);
// The map of the side that is linked to the map's GEQ rack side ("#RackNo",
// "#ABNo"), as the console's rack links pair them: the EQ of a side with the
// other side of its rack while "GEQRack2/PEQLRLink" of the rack is on; a
// 15-band GEQ side with the other side while "GEQRack2/GEQLRLink" is on; a
// 31-band GEQ rack with the other rack of its pair (2k, 2k + 1), same side,
// while "GEQRack2/GEQLink" of the pair's even rack is on and the other rack
// is a 31-band GEQ too. False, with partner untouched, when there is none.
bool getLinkedChannelMap(FieldCollection* collection, uint32_t kind, const char* firstPattern,
                         const char* secondPattern, const PlaceholderMap& map, PlaceholderMap* partner);

} // namespace MMSFUNC

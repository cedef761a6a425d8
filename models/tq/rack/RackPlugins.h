// What the TQ library knows of the Coral rack plug-ins without loading them:
// the 18 display names with their dual-mono form and slot span, and the
// slot-size table by 8-character type name. Both are our own design (the
// console's plug-in metadata is not known); they agree with each other.
#pragma once

#include <cstdint>
#include <string_view>

#include "RackMemory.h"

namespace tq::rack {

struct PluginDefinition {
    const char* displayName;
    const char* typeName;  // 8 characters, space padded
    bool dualMono;
    uint32_t span;  // slots
};

inline constexpr uint32_t kPluginDefinitionCount = 18;
extern const PluginDefinition kPluginDefinitions[kPluginDefinitionCount];

// The definition of a display name, or null.
const PluginDefinition* FindPluginDefinition(std::string_view displayName);
// True for a name of the table (an empty name never counts).
bool isCoralRackPluginName(std::string_view displayName);
// Dual-mono flag and slot span of a display name; kRackFailed for a name
// the table does not hold (flag false, span 1).
MMS::Result isDualMonoPluginName(bool* dualMono, uint32_t* span, std::string_view displayName);

// Slots of a plug-in type (8 characters): 2 for the one 64-parameter type
// (the Q58), 1 for every other name, the empty one included. kRackFailed for
// no name.
MMS::Result getRackPluginSlotSize(const char* typeName, uint32_t* count);

} // namespace tq::rack

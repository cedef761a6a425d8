#include "RackPlugins.h"

#include <cstring>

namespace tq::rack {
namespace {

struct SlotSize {
    const char* typeName;  // 8 characters, not terminated in the table's sense
    uint32_t parameters;
};

constexpr uint32_t kParametersPerSlot = 32;
constexpr SlotSize kSlotSizes[] = {{"Q58     ", 64}};

} // namespace

// A stereo and a dual-mono form of nine plug-ins. The Q58 spans two slots,
// as it takes two engine racks on the KX40 (starting on an even one, as a
// two-slot plug-in starts on an even slot here).
const PluginDefinition kPluginDefinitions[kPluginDefinitionCount] = {
    {"Q58 Dual", "Q58     ", true, 2},          {"Q58 St", "Q58     ", false, 2},
    {"Lum-3C Dual", "LUM3C   ", true, 1},       {"Lum-3C St", "LUM3C   ", false, 1},
    {"PV-7C Dual", "PV7C    ", true, 1},        {"PV-7C St", "PV7C    ", false, 1},
    {"DynamicEQ Dual", "DYNEQ   ", true, 1},    {"DynamicEQ St", "DYNEQ   ", false, 1},
    {"Sextant2620 Dual", "SXT2620 ", true, 1},  {"Sextant2620 St", "SXT2620 ", false, 1},
    {"Sextant2610 Dual", "SXT2610 ", true, 1},  {"Sextant2610 St", "SXT2610 ", false, 1},
    {"GlueComp582 Du", "GLUE582 ", true, 1},    {"GlueComp582 St", "GLUE582 ", false, 1},
    {"TBK6 Dual", "TBK6    ", true, 1},         {"TBK6 St", "TBK6    ", false, 1},
    {"Sextant2625 Dual", "SXT2625 ", true, 1},  {"Sextant2625 St", "SXT2625 ", false, 1},
};

const PluginDefinition* FindPluginDefinition(std::string_view displayName)
{
    if (displayName.empty())
        return nullptr;
    for (const PluginDefinition& d : kPluginDefinitions)
        if (displayName == d.displayName)
            return &d;
    return nullptr;
}

bool isCoralRackPluginName(std::string_view displayName) { return FindPluginDefinition(displayName) != nullptr; }

MMS::Result isDualMonoPluginName(bool* dualMono, uint32_t* span, std::string_view displayName)
{
    if (!dualMono || !span)
        return kRackFailed;
    *dualMono = false;
    *span = 1;
    const PluginDefinition* d = FindPluginDefinition(displayName);
    if (!d)
        return kRackFailed;
    *dualMono = d->dualMono;
    *span = d->span;
    return 0;
}

MMS::Result getRackPluginSlotSize(const char* typeName, uint32_t* count)
{
    if (!typeName || !count)
        return kRackFailed;
    *count = 1;
    const std::string_view name(typeName, strnlen(typeName, 8));
    for (const SlotSize& s : kSlotSizes)
        if (name == s.typeName)
            *count = s.parameters / kParametersPerSlot;
    return 0;
}

} // namespace tq::rack

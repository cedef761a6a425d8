// The link plug-ins a unit's memory gets (the parameter task's table) and
// their attachment when the memory is built, their detachment and release
// when it goes. The plug-in classes belong to the parameter links; until they
// land, their factories make nothing, so no plug-in is attached.
#pragma once

#include <cstdint>
#include <vector>

namespace MMS {
class IField;
class ILinkPlugin;
}

namespace ParameterProc {

class ILinkPluginFactory {
public:
    virtual ~ILinkPluginFactory() = default;
    virtual MMS::ILinkPlugin* create() = 0;
    // Deletes the plug-in in the slot and nulls the slot.
    virtual uint32_t destroy(MMS::ILinkPlugin** slot) = 0;
};

} // namespace ParameterProc

namespace DeviceControl {

struct FieldTableEntry;

struct LinkPluginEntry {
    const char* name;  // name filter of the entry; null: any
    const char* path;
    uint32_t pathLength;  // with the terminator
    ParameterProc::ILinkPluginFactory* factory;
};

// The entries of (unit, memory); no unit name is the console (kind 3), which
// has none. Answers the unit-kind look-up's result.
uint32_t findLinkPluginEntries(std::vector<LinkPluginEntry>* entries, const char* unitName, const char* memoryName,
                               uint32_t nameLength);
uint32_t attachLinkPlugins(MMS::IField* field, const char* unitName, const char* memoryName, const char* filter,
                           std::vector<MMS::ILinkPlugin*>* plugins, std::vector<const LinkPluginEntry*>* used);
uint32_t detachLinkPlugins(const std::vector<LinkPluginEntry>& entries, const char* filter,
                           std::vector<MMS::ILinkPlugin*>* plugins, MMS::IField* field);
uint32_t releaseLinkPlugins(std::vector<MMS::ILinkPlugin*>* plugins, const std::vector<LinkPluginEntry>& entries,
                            const char* filter);

// The same over a device-control table entry, which keeps what it attached.
uint32_t attachLinkPlugins(FieldTableEntry* entry, const char* unitName, const char* memoryName);
uint32_t detachLinkPlugins(FieldTableEntry* entry);

} // namespace DeviceControl

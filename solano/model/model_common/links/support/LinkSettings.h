// What the links need to know of the console they run in and of the
// services device control and the channel link provide. Device control sets
// them up once, before it builds the links; until then the links see a
// KX40 engine (144 input channels, 24 plug-in racks) without channel-link
// groups and without plug-in types.
#pragma once
#include <cstdint>

namespace ParameterLink {

// The channel-link groups of the console (inputs: kind 0; outputs: 1, 2).
class IChannelLinkGroups {
public:
    virtual ~IChannelLinkGroups() = default;
    // The group number of a channel (0: in no group); temporaryOff gets the
    // group's temporary-off flag.
    virtual uint32_t getGroup(uint8_t* temporaryOff, uint32_t kind, uint32_t channel) = 0;
    // Whether the group links the item ("ChannelLink/Input/HeadAmp/Gain", ...).
    virtual bool isItemLinked(uint32_t kind, uint32_t group, const char* item) = 0;
    // The member channels of the group in member order; 0, 0x80000001 for a
    // bad group or no room at all, 0x80000002 when more members than room.
    virtual uint32_t getGroupMembers(uint32_t* channels, uint32_t* count, uint32_t capacity, uint32_t kind,
                                     uint32_t group, bool includeMarked) = 0;
};

// A plug-in type's instance count (0: unknown type).
using PluginInstanceLookup = uint32_t (*)(const char* pluginName);

struct LinkSettings {
    uint32_t inputChannelMax = 144;
    uint32_t coralRackCount = 24;
    IChannelLinkGroups* channelLinkGroups = nullptr;  // not owned
    PluginInstanceLookup pluginInstances = nullptr;
};

// The settings every link reads; set them before the links are built.
const LinkSettings& linkSettings();
void setLinkSettings(const LinkSettings& settings);

inline uint32_t inputChannelMax() { return linkSettings().inputChannelMax; }

} // namespace ParameterLink

// Channel link: input channels grouped into link groups follow each other's
// linked parameters. The link mask table and the rule lists are designed
// data (see TqChannelLink.cpp) built from the category map of the console.
#pragma once

#include <functional>
#include <vector>

#include "MixerMemory.h"

namespace vega::tq {

struct LinkMasks {
    uint32_t category;
    uint32_t bus;
};

struct LinkRule {
    uint8_t parameter;
    uint8_t flags;        // 0x1 stereo inputs, 0x2 mono inputs, 0x4 same stereo pair only, 0x80 relative level
    uint16_t mirrorPlus1;  // 0: none
    uint16_t enablePlus1;  // 0: none
};

struct LinkMaskRow {
    uint16_t element;
    std::vector<LinkRule> rules;
    uint32_t categoryMask;  // kAllCategories: always linked
    uint32_t busMask;       // 0: none
};

// Called for each linked channel written by a propagation.
using LinkCallback = std::function<void(uint32_t channel)>;

class CChannelLink {
public:
    explicit CChannelLink(CMixerMemory* memory);
    CMixerMemory* Memory() const { return memory_; }

    static const std::vector<LinkMaskRow>& MaskTable();
    static uint32_t GetGroupElement(uint32_t kind, uint32_t* count);
    int32_t FindGroupMember(int32_t group, uint32_t groupElement, uint32_t count) const;
    int32_t IsRelativeOff(int32_t group) const;
    LinkMasks ReadGroupMasks(uint32_t channel, const ChangeRecord* change) const;
    void ApplyRuleList(bool skipRelative, uint32_t planes, uint32_t target, uint32_t source, uint32_t element,
                       const std::vector<LinkRule>& rules) const;
    int32_t CopyLinkedSettings(const LinkMasks& masks, uint32_t target, uint32_t source, uint32_t kind,
                               uint32_t planes) const;
    int32_t CopyGroupSettings(uint32_t kind, int32_t group, const LinkMasks& masks) const;
    void CopyFaderToLinkReference(uint32_t planes, uint32_t kind, const LinkMasks& masks, int32_t group,
                                  uint32_t channelCode) const;
    int32_t OnGroupAssigned(uint32_t planes, ChangeRecord& change, uint32_t kind);
    int32_t PropagateChange(uint32_t planes, ChangeRecord& change, int32_t kind, uint32_t sourceChannel,
                            uint32_t categoryMask, const uint32_t* busMask, int32_t mirrorElement,
                            const LinkCallback& callback, uint32_t channelMap);

    // Fader level table of the memory (the designed one when the memory has none).
    int32_t LevelAt(int32_t index) const;
    int32_t IndexOfLevel(int32_t level) const;

private:
    const LinkRule* FindRule(uint32_t element, uint32_t parameter, const LinkMaskRow** row) const;
    int32_t GroupOf(uint32_t channel) const;

    CMixerMemory* memory_;
    uint32_t changing_ = 0, changingPartner_ = 0;  // channel + 1, 0 = none
};

}  // namespace vega::tq

// Access modes and permission rules of the TQ memory. Mode 0 passes every
// write; modes 1-3 test the rule of the written (element, parameter) against
// the permission words of its control elements.
#pragma once

#include "MixerMemory.h"

namespace vega::tq {

struct PermissionRule {
    uint16_t element;
    int16_t parameter;  // -1: every parameter of the element
    uint32_t control;
    uint32_t mask;
    uint16_t sendControl;
    uint16_t reserved;
};

// The rule table of this build: the console's table holds 448 rows, of which
// only two are known; the mechanism takes any table (sorted on first use).
struct PermissionRuleTable {
    const PermissionRule* rows;
    uint32_t count;
};
PermissionRuleTable KnownPermissionRules();

class CParamPermission final : public IParamPermission {
public:
    explicit CParamPermission(CMixerMemory* memory);
    // Rules to use instead of the built-in ones (tests, a fuller model table); sorted here.
    void SetRules(std::vector<PermissionRule> rules);

    bool IsAllowed(uint32_t mode, uint32_t operation, uint32_t elementId, uint32_t parameter, uint32_t channel,
                   int32_t value) override
    {
        return IsPermitted(mode, operation, elementId, parameter, channel, value);
    }
    bool IsPermitted(uint32_t mode, uint32_t kind, uint32_t elementId, uint32_t parameter, uint32_t channel,
                     int32_t value) const;
    // (mask AND word) = mask for the word of control at (channel, column); control 0 passes.
    bool TestControl(uint32_t control, uint32_t column, uint32_t channel, uint32_t mask) const;
    const PermissionRule* FindRule(uint32_t elementId, uint32_t parameter) const;

private:
    bool TestWord(uint32_t control, uint32_t column, uint32_t channel, uint32_t mask, bool anyBit) const;
    bool PortTest(uint32_t console, uint32_t column) const;
    bool RackMountTest(uint32_t unit, int32_t type, uint32_t column) const;
    bool PatchCodeTest(int32_t code, uint32_t column) const;

    CMixerMemory* memory_;
    std::vector<PermissionRule> rules_;
};

}  // namespace vega::tq

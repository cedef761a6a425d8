// Bus link groups: output buses (24 mixes, 8 matrices) joined into groups
// follow each other's settings by the rules the group's two masks select.
#pragma once

#include "MixerMemory.h"
#include "TqAccess.h"

namespace vega::tq {

struct BusLinkRule {
    int32_t mix, matrix, stereo;  // 0: none
    int32_t first, last, step;
    int32_t maskA, maskB;
};
constexpr uint32_t kBusLinkRuleCount = 47;
extern const BusLinkRule kBusLinkRules[kBusLinkRuleCount];

// Run for each member written by a propagation: kind 0 mix, 1 matrix, 2 stereo.
class IOutputChLinkAdditionalRelatedProc {
public:
    virtual ~IOutputChLinkAdditionalRelatedProc() = default;
    virtual int32_t Run(CElement* const* elements, const ChangeRecord& change, uint32_t kind, uint32_t channel,
                        uint32_t planes) = 0;
};

class BusLinkContext {
public:
    BusLinkContext(CMixerMemory* memory, int32_t group);
    static BusLinkContext FromColumn(CMixerMemory* memory, uint32_t column);
    int32_t Group() const { return group_; }
    bool Applies(uint32_t rule) const;
    int32_t FindOtherMember(int32_t excluded) const;
    void DissolveSingleMember() const;
    bool AnyMemberFlagged() const;
    int32_t FindMemberForRule(uint32_t rule, int32_t excluded) const;
    bool IsMember(uint32_t column) const;

private:
    CMixerMemory* memory_;
    int32_t group_;
    uint32_t maskA_ = 0, maskB_ = 0;
};

class BusLinkPropagator {
public:
    BusLinkPropagator(CMixerMemory* memory, uint32_t planes) : t_(memory->GetElements()), planes_(planes) {}
    int32_t Propagate(const ChangeRecord& change, uint32_t rule, uint32_t column,
                      IOutputChLinkAdditionalRelatedProc* additional);
    void PairColumns(uint32_t first, uint32_t last);
    void SyncFaderMirrors(int32_t group);
    int32_t PropagateRule(uint32_t rule, uint32_t column);
    int32_t PropagateFader(const ChangeRecord& change, uint32_t rule, uint32_t column);
    void JoinGroup(uint32_t column, int32_t group);
    void SpreadGroup(int32_t group);

private:
    void Write(uint32_t e, uint32_t ch, uint32_t p, int32_t v) const { t_.Put(e, ch, p, v, planes_); }
    Tq t_;
    uint32_t planes_;
};

// Column split: 0-23 mix, 24-31 matrix, 32-33 stereo; false for higher columns.
bool SplitColumn(uint32_t column, uint32_t* kind, uint32_t* channel);
int32_t RuleElement(uint32_t rule, uint32_t kind);

}  // namespace vega::tq

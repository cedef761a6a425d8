// The cue logic of the two cue buses ("Volatile" root): which cues go off
// when another is pressed, which are suspended and come back, and what kind
// of cue a bus has active. A bus works in mix-cue mode ("MIX": several
// sources of one priority at once) or last-cue mode ("LAS": the source
// pressed last).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BoundAddress.h"
#include "MMSPluginAddressSet.h"
#include "MMSPluginNode.h"

namespace MMS {
class IField;
}
namespace MMSFUNC {
class FieldCollection;
}

namespace ParameterLink {

class MMSStLinkInfo;

struct IndexTuple {
    uint32_t i[5] = {};
    bool operator==(const IndexTuple& o) const;
};

struct CueKindInfo {
    std::string kind = "NONE";
    uint32_t entry = 17;
    uint32_t priority = 0;
};

struct CueStackSlot {
    const AddressEntry* entry = nullptr;  // the Cue/On entry; null: empty
    std::vector<IndexTuple> elements;
    CueKindInfo info;
    bool empty() const { return entry == nullptr; }
};

using CueGroup = std::vector<CueStackSlot>;

class CueStack : public MMSPluginNode, public MMSPluginNodeObserver {
public:
    CueStack(MMSFUNC::FieldCollection* collection, MMS::IField* volatileField, MMSStLinkInfo* info);
    ~CueStack() override;

    uint32_t init() override;
    uint32_t onSet(const OVariant& newValue, const OVariant& current, uint32_t parentIndex,
                   const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context) override;
    // A change of "Cue/Mode" or "Preference/CueTargetMode" (the cue-mode node).
    uint32_t update(const OVariant& value, const char* path, uint32_t length, const NodeAddress& address) override;
    uint32_t onSendsOnFaderOn(bool on, uint32_t course);
    uint32_t onSelectedSendChanged(uint32_t previousStrip, uint32_t newStrip, uint32_t course);
    // 0 rebuilds both buses from the memory (after a load); otherwise only
    // what changed in the modes is reset.
    uint32_t refresh(uint32_t flag);

    // State a test looks at.
    uint32_t cueMode(uint32_t bus) const { return bus < 2 ? cueMode_[bus] : 2; }
    uint32_t cueTargetMode() const { return cueTargetMode_; }
    const CueGroup& currentGroup(uint32_t bus) const { return current_[bus & 1]; }
    const std::vector<CueGroup>& suspendedGroups(uint32_t bus) const { return suspended_[bus & 1]; }
    const CueStackSlot& lastCue(uint32_t bus) const { return last_[bus & 1]; }
    const std::vector<CueStackSlot>& lastCueHistory(uint32_t bus) const { return history_[bus & 1]; }

private:
    struct Source {
        uint32_t entry;
        const CueKindInfo* info;
        IndexTuple tuple;
        bool hasPartner;
        IndexTuple partner;
        uint32_t bus;
    };
    struct Writer;

    const CueKindInfo* kindOf(uint32_t entry) const;
    uint32_t busLevel(uint32_t entry) const;
    bool partnerTuple(uint32_t entry, const IndexTuple& t, IndexTuple* partner);
    bool isStereoPluginPair(const CueStackSlot& slot, const IndexTuple& t);
    CueStackSlot makeSlot(uint32_t entry, const CueKindInfo* info) const;
    void addElement(CueStackSlot& slot, const IndexTuple& t) const;

    uint32_t writeCueOn(const OVariant& v, const CueStackSlot& slot, Writer& w);
    uint32_t writeCueStack(const OVariant& v, const CueStackSlot& slot, Writer& w);
    uint32_t writeCueOnAll(const OVariant& v, const CueGroup& group, Writer& w);
    uint32_t writeCueStackAll(const OVariant& v, const CueGroup& group, Writer& w);
    uint32_t writeCueStackHistory(const OVariant& v, const std::vector<CueGroup>& stack, Writer& w);
    uint32_t writeCueActive(const CueStackSlot& slot, uint32_t bus, Writer& w);

    uint32_t applyMixCue(const OVariant& value, const Source& s, const NodeAddress& address, Writer& w);
    uint32_t applyLastCue(const OVariant& value, const Source& s, const NodeAddress& address, Writer& w);
    uint32_t clearBus(uint32_t bus, Writer& w);
    uint32_t resetBus(uint32_t bus, const CueStackSlot* keep = nullptr);
    uint32_t rebuildBus(uint32_t bus, uint32_t mode);
    uint32_t collectStackedSources(CueGroup& group, uint32_t bus, uint32_t entry, bool firstOnly);
    CueGroup collect(const std::vector<uint32_t>& entries, uint32_t bus, bool firstOnly);
    uint32_t rebuildMixBus(uint32_t bus);
    uint32_t rebuildLastBus(uint32_t bus);
    uint32_t getCueAssign(uint32_t kind, uint32_t index, uint32_t course);
    bool isStripCued(bool isMix, uint32_t index, uint32_t mask);
    uint32_t readModes();

    MMSFUNC::FieldCollection* collection_;
    MMS::IField* volatile_;
    MMSStLinkInfo* info_;
    std::unique_ptr<PathAddressSet> set_;
    std::map<uint32_t, CueKindInfo> kinds_;
    CueKindInfo none_;

    uint32_t cueMode_[2] = {0, 0};
    uint32_t cueTargetMode_ = 1;
    bool busy_ = false;
    CueGroup current_[2];
    std::vector<CueGroup> suspended_[2];
    CueStackSlot last_[2];
    std::vector<CueStackSlot> history_[2];

    BoundAddress cueModeAddress_, targetModeAddress_;
    BoundAddress stack_[13];  // entries 4-16
    BoundAddress assignCourse_, assignInput_, assignMix_, assignMatrix_;
    BoundAddress selectedSend_, selectedChannel_, selectedChannelUI_, selCueLink_;
    BoundAddress pluginName_;
};

uint32_t cueModeFromText(const OVariant& value);
const char* cueModeText(uint32_t mode);

} // namespace ParameterLink

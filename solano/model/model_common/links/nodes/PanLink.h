// The pan link of a mixing root: while a mix or matrix pair is pan-linked,
// the pans of the sends into it follow the sending channel's stereo pan; a
// change of a stereo-linked pair's pan type resets its pans.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "BoundAddress.h"
#include "MMSPluginAddressSet.h"
#include "MMSPluginNode.h"

namespace ParameterLink {

class MMSStLinkInfo;

class PanLink : public MMSPluginNode {
public:
    enum Role : uint32_t { kChannel, kPanLink, kToMixPan, kToMatrixPan, kStereoPan, kPanType };

    explicit PanLink(MMSStLinkInfo* info) : info_(info) {}

    uint32_t init() override;
    uint32_t onSet(const OVariant& newValue, const OVariant& current, uint32_t parentIndex,
                   const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context) override;

private:
    struct Call {
        PathAddressSet* set;
        uint32_t channel;
        MMS::MMS_PLUGIN_STRUCT* context;
        uint32_t* count;
    };
    PathAddressSet* setOfKind(uint32_t kind) const;
    uint32_t channelCount(PathAddressSet* set, MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t pairPartner(PathAddressSet* set, uint32_t channel, MMS::MMS_PLUGIN_STRUCT* context);
    bool isPanLinked(PathAddressSet* set, uint32_t bus, MMS::MMS_PLUGIN_STRUCT* context);
    bool write(PathAddressSet* set, uint32_t role, uint32_t i0, uint32_t i1, const OVariant& value, const Call& c);
    uint32_t linkOn(const Call& c);
    uint32_t linkOff(const Call& c);
    uint32_t followPan(const Call& c, const OVariant& value, const NodeAddress& address);
    uint32_t panTypeChanged(const Call& c, const OVariant& value);

    MMSStLinkInfo* info_;
    std::vector<std::unique_ptr<PathAddressSet>> sets_;
    std::map<uint32_t, PathAddressSet*> byFirstId_;
};

// The A/B selections of an input's PEQ and dynamics move together, on the
// channel and its stereo partner, while the channel's bank link is on.
class TheatreSelectLinkMixing : public MMSPluginNode {
public:
    TheatreSelectLinkMixing(MMSFUNC::FieldCollection* collection, MMSStLinkInfo* info)
        : collection_(collection), info_(info)
    {
    }

    uint32_t init() override;
    uint32_t onSet(const OVariant& newValue, const OVariant& current, uint32_t parentIndex,
                   const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context) override;

private:
    MMSFUNC::FieldCollection* collection_;
    MMSStLinkInfo* info_;
    std::unique_ptr<PathAddressSet> set_;
    BoundAddress bankLink_;
};

} // namespace ParameterLink

// The head-amp gains of a stereo pair (the "Processing" root): they move
// together, and the pair's gain offset (in the mixing root, on the second
// channel) records by how much the second stands above the first. A channel
// whose gain is unlinked keeps its gain; only the offset follows.
#pragma once
#include <memory>
#include <vector>

#include "BoundAddress.h"
#include "MMSPluginAddressSet.h"
#include "StLinkOtherField.h"

namespace ParameterLink {

class StLinkProcessing : public StLinkOtherField {
public:
    StLinkProcessing(MMSFUNC::FieldCollection* collection, MMS::IField* processing, MMSStLinkInfo* info);

    uint32_t init() override;
    uint32_t onSet(const OVariant& newValue, const OVariant& current, uint32_t parentIndex,
                   const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context) override;
    uint32_t applyLink(uint32_t kind, uint32_t a, uint32_t b, uint32_t* count) override;

private:
    std::vector<uint32_t> linkGroup(uint32_t p);
    std::vector<uint32_t> chainGroup(uint32_t p);
    bool gainUnlinked(uint32_t channel);
    bool readGain(uint32_t entry, uint32_t port, int32_t* gain, MMS::MMS_PLUGIN_STRUCT* context);
    bool writeGain(uint32_t entry, uint32_t port, int32_t gain, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count);
    bool gainRange(uint32_t entry, int32_t* minimum, int32_t* maximum, MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t recomputeOffset(uint32_t entry, uint32_t q, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count);
    uint32_t builtInRule(const OVariant& newValue, const OVariant& previous, const NodeAddress& address,
                         MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t slotRule(const OVariant& newValue, const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context);

    MMSFUNC::FieldCollection* collection_;
    std::unique_ptr<PathAddressSet> set_;
    BoundAddress inputUnlink_, stInUnlink_, builtInOffset_, slotOffset_, stInSlotOffset_;
    bool handling_ = true;
};

} // namespace ParameterLink

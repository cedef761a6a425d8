// The stereo link of a mixing root: while two channels form a pair, a change
// of one is written to the other (except what stays per channel); setting a
// channel's relation links or unlinks the pair, which copies the channel onto
// its partner, sets the pair's pans and gangs, brings the sends to a linked
// bus pair into line and tells the nodes of the other roots.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "MMSPluginNode.h"
#include "StLinkAddressSet.h"

namespace MMSFUNC {
class FieldCollection;
}

namespace ParameterLink {

class MMSStLinkInfo;
class StLinkOtherField;

class StLink : public MMSPluginNode {
public:
    StLink(MMSFUNC::FieldCollection* collection, MMSStLinkInfo* info);
    ~StLink() override;

    uint32_t init() override;
    uint32_t onSet(const OVariant& newValue, const OVariant& current, uint32_t parentIndex,
                   const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context) override;

    // Reads the relations of the mixing root into the link states.
    uint32_t refresh();
    uint32_t addOtherField(StLinkOtherField* node);
    StLinkAddressSet* tableOfKind(uint32_t kind) const;

private:
    struct Change {
        StLinkAddressSet* table;
        const NodeAddress& address;
        uint32_t channel;
        MMS::MMS_PLUGIN_STRUCT* context;
        uint32_t* count;
    };

    // Reads, writes and element counts through the collection view.
    bool read(const AddressEntry* e, const uint32_t* indices, OVariant* value, MMS::MMS_PLUGIN_STRUCT* context);
    bool write(const AddressEntry* e, const uint32_t* indices, const OVariant& value, MMS::MMS_PLUGIN_STRUCT* context,
               uint32_t* count);
    bool writeAt(const NodeAddress& address, const uint32_t* indices, const OVariant& value,
                 MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count);
    uint32_t channelCount(StLinkAddressSet* table, MMS::MMS_PLUGIN_STRUCT* context);
    bool readRelation(StLinkAddressSet* table, uint32_t channel, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* relation);
    // Linked and partner by relation; stereo buses pair by parity.
    bool isLinked(StLinkAddressSet* table, uint32_t channel, MMS::MMS_PLUGIN_STRUCT* context);
    bool partnerOf(StLinkAddressSet* table, uint32_t channel, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* partner);

    void mirror(const Change& c, const OVariant& value);
    void sendsToLinkedBus(const Change& c, const OVariant& value);
    void busTypeOrMono(const Change& c, const OVariant& value);
    void channelLinkFlags(const Change& c, const OVariant& value);

    // Making and releasing links (StLinkMaking.cpp).
    uint32_t linkOn(StLinkAddressSet* table, uint32_t a, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count);
    uint32_t linkOff(StLinkAddressSet* table, uint32_t a, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count);
    void relinkPair(StLinkAddressSet* table, uint32_t kind, uint32_t a, uint32_t c, bool on,
                    MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count);
    void panReset(StLinkAddressSet* table, uint32_t x, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count);
    void mixMinusOwnerCopy(uint32_t a, uint32_t c, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count);
    void copyMixToLinkedMatrices(uint32_t a, uint32_t c, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* count);
    void busLinkPropagation(uint32_t busKind, uint32_t a, uint32_t b, bool on, MMS::MMS_PLUGIN_STRUCT* context,
                            uint32_t* count);

    MMSFUNC::FieldCollection* collection_;
    MMSStLinkInfo* info_;
    std::map<uint32_t, StLinkAddressSet*> byFirstId_;
    std::map<uint32_t, StLinkAddressSet*> byKind_;
    std::vector<std::unique_ptr<StLinkAddressSet>> owned_;
    std::vector<StLinkOtherField*> others_;
};

} // namespace ParameterLink

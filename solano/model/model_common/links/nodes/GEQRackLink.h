// The link plug-in of the graphic-EQ racks ("GEQRack2" of a mixing root):
// linked halves stay alike (a 31-band rack pair, or the two sides of a
// Vario15 or eight-band PEQ rack), band gains stay within the rack's limit,
// a Vario15 side keeps at most fifteen bands away from 0, and the PEQ bands
// get their default frequencies.
#pragma once
#include <cstdint>

#include "LinkGate.h"

class OVariant;
class OVariantArray;

namespace ParameterLink {

class GEQRackLink : public GatedPlugin {
public:
    enum Entry : uint32_t {
        // The two on switches of a side stand where the single "AB/On" of the
        // watch table stood before: the tree holds one per kind of rack.
        kGEQLink, kGEQLRLink, kPEQLRLink, kType, kOnGEQ, kOnPEQ, kNotchOn, kNotchFrequency, kNotchQ, kLimit, kBandGain,
        kPeqType, kPeqBypass, kPeqFrequency, kPeqGain, kPeqQ, kLowShelving, kHighShelving, kEntryCount
    };

    GEQRackLink();

    // Returns 1 when the hook's own write of the value succeeded. Failures
    // after the memory stored the value are reported as warnings.
    int32_t changeHook(const OVariant& newValue, const OVariant* oldValue, uint32_t rack, const uint32_t* ids,
                       const uint32_t* indices, uint32_t levels, MMS::ILinkReason* reason,
                       MMS::MMS_PLUGIN_STRUCT* context) override;
    int32_t defaultHook(OVariant* value, uint32_t rack, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                        MMS::MMS_PLUGIN_STRUCT* context) override;
    MMS::Result getWatchedAddresses(MMS::WatchedAddress** table, uint32_t* count) override;
    uint32_t rangeFlagsFor(const uint32_t* ids, uint32_t levels) override;

    // The entry a changed address names, kEntryCount for none.
    uint32_t matchEntry(const uint32_t* ids, uint32_t levels) const;

private:
    struct Half {
        uint32_t rack;
        uint32_t side;
    };
    uint32_t rackType(uint32_t rack, MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t linkFlag(uint32_t rack, uint32_t type, MMS::MMS_PLUGIN_STRUCT* context);
    Half partnerOf(Half h, uint32_t type) const;
    bool limitOf(Half h, int32_t* lowest, int32_t* highest, MMS::MMS_PLUGIN_STRUCT* context);
    const MMS::WatchedAddress* placeOf(uint32_t entry, Half h, uint32_t index, uint32_t* at);
    uint32_t readAt(uint32_t entry, Half h, uint32_t index, OVariant* value, MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t writeAt(uint32_t entry, Half h, uint32_t index, const OVariant& value, MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t copyRange(uint32_t entry, Half from, Half to, int32_t type, uint32_t size, uint32_t count,
                       MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t copyValue(uint32_t entry, Half from, Half to, MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t copyOnNotchesAndLimit(Half from, Half to, MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t copyGEQ(Half from, Half to, MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t copyPEQ(uint32_t rack, uint32_t from, uint32_t to, MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t resetValue(uint32_t entry, Half h, uint32_t index, MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t resetGEQ(Half h, MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t resetPEQ(Half h, MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t reclamp(Half h, MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t peqBandFrequency(uint32_t band, MMS::MMS_PLUGIN_STRUCT* context, OVariant* value);

    MMS::WatchedAddress entries_[kEntryCount];
};

} // namespace ParameterLink

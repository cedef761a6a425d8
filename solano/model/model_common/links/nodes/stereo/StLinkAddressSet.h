// The watched addresses of the stereo link for one channel kind: 38 role
// slots (the entries that play a fixed part), the kept-apart list (group 1:
// parameters that stay per channel) and the link-copy list (group 0: what a
// new partner is given).
#pragma once
#include "MMSPluginAddressSet.h"

namespace ParameterLink {

enum StLinkRole : uint32_t {
    kRoleChannel = 0,
    kRoleToMix = 1,
    kRoleToMatrix = 2,
    kRoleRelation = 3,
    kRoleBalance = 4,
    kRoleMixSend = 5,      // Level; + 1 Pan, + 2 On, ... + 9 FollowPan
    kRoleMatrixSend = 15,  // the same ten for matrix sends
    kRoleStereoPan = 25,
    kRolePanType = 26,
    kRoleDelayGang = 27,
    kRoleGainGang = 28,
    kRoleBusType = 29,     // stereo buses: mono
    kRoleStereoInputType = 30,
    kRoleMixMinusOwner = 31,
    kRolePanLink = 32,
    kRoleChLinkToMix = 33,
    kRoleChLinkToMatrix = 34,
    kRoleChLinkOutToMatrix = 35,
    kRoleChLinkMixRelation = 36,
    kRoleChLinkMatrixRelation = 37,
    kRoleCount = 38,
};

enum StLinkGroup : uint32_t { kGroupCopy = 0, kGroupKept = 1 };

class StLinkAddressSet : public MMSPluginAddressSet {
public:
    // Kinds 0 input, 1 mix, 2 matrix, 3 stereo, 19 channel link; null for any other.
    static StLinkAddressSet* create(uint32_t kind);

    uint32_t build(MMS::CollectionWrapper* access) override;
    // The entry of a role, null when the kind has none or it did not resolve.
    AddressEntry* role(uint32_t slot) const { return slot < kRoleCount ? roles_[slot] : nullptr; }
    bool isRole(uint32_t slot, const uint32_t* ids, uint32_t levels) const;
    bool isKeptApart(const uint32_t* ids, uint32_t levels) const { return findInGroup(kGroupKept, ids, levels); }
    // The link-copy entries in list order.
    const std::vector<AddressEntry*>& copyList() const { return copies_; }

private:
    StLinkAddressSet(uint32_t kind, const void* rows, uint32_t count);

    const void* rows_;
    uint32_t rowCount_;
    AddressEntry* roles_[kRoleCount] = {};
    std::vector<AddressEntry*> copies_;
};

} // namespace ParameterLink

#include "StLinkAddressSet.h"

#include <cstring>

#include "LinkResult.h"
#include "LinkTables.h"

namespace ParameterLink {

using tables::StLinkRow;

StLinkAddressSet* StLinkAddressSet::create(uint32_t kind)
{
    switch (kind) {
    case 0:
        return new (std::nothrow) StLinkAddressSet(0, tables::kStLinkInputRows, 168);
    case 1:
        return new (std::nothrow) StLinkAddressSet(1, tables::kStLinkMixRows, 123);
    case 2:
        return new (std::nothrow) StLinkAddressSet(2, tables::kStLinkMatrixRows, 87);
    case 3:
        return new (std::nothrow) StLinkAddressSet(3, tables::kStLinkStereoRows, 26);
    case 19:
        return new (std::nothrow) StLinkAddressSet(19, tables::kStLinkChannelLinkRows, 6);
    default:
        return nullptr;
    }
}

StLinkAddressSet::StLinkAddressSet(uint32_t kind, const void* rows, uint32_t count)
    : MMSPluginAddressSet(kind), rows_(rows), rowCount_(count)
{
}

uint32_t StLinkAddressSet::build(MMS::CollectionWrapper* access)
{
    const auto* rows = static_cast<const StLinkRow*>(rows_);
    entries_.assign(rowCount_, AddressEntry{});
    for (uint32_t i = 0; i < rowCount_; ++i)
        entries_[i].path = rows[i].path;
    setGroups(2);
    std::fill(std::begin(roles_), std::end(roles_), nullptr);
    copies_.clear();
    const uint32_t r = resolveAll(access);
    if (isLinkFailure(r))
        return r;
    for (uint32_t i = 0; i < rowCount_; ++i) {
        AddressEntry* e = &entries_[i];
        if (!e->resolved)
            continue;
        switch (rows[i].group) {
        case StLinkRow::kRole:
            roles_[uint32_t(rows[i].role)] = e;
            break;
        case StLinkRow::kKept:
            addToGroup(kGroupKept, e);
            break;
        case StLinkRow::kCopy:
            addToGroup(kGroupCopy, e);
            copies_.push_back(e);
            break;
        case StLinkRow::kEnd:
            break;
        }
    }
    return r;
}

bool StLinkAddressSet::isRole(uint32_t slot, const uint32_t* ids, uint32_t levels) const
{
    const AddressEntry* e = role(slot);
    return e && ids && e->levels == levels && levels <= 5 &&
           std::memcmp(e->nodeIds, ids, levels * sizeof(uint32_t)) == 0;
}

} // namespace ParameterLink

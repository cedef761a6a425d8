#include "MMSPluginAddressSet.h"

#include <cstring>

#include "BitField.h"
#include "Field.h"
#include "LinkConstants.h"
#include "LinkResult.h"
#include "olib_OVariant.h"

namespace ParameterLink {

namespace {
constexpr uint32_t kMaxWatchedPath = 120;
const AddressGroup emptyGroup;

// Resolves each entry's path through the lookup; an entry without a path or
// whose path does not resolve is left unresolved. What it answers is the last
// entry's own result (kLinkOk for an unresolved one), or kLinkFailure when
// none resolved.
template <typename Lookup>
uint32_t resolveEach(AddressEntry* first, uint32_t count, Lookup lookup)
{
    bool any = false;
    uint32_t last = kLinkOk;
    for (uint32_t i = 0; i < count; ++i) {
        AddressEntry& e = first[i];
        e.levels = 0;
        const uint32_t length = e.path ? mms_strnlen(e.path, kMaxWatchedPath) : 0;
        const uint32_t r = e.path ? lookup(e, length) : kLinkFailure;
        e.resolved = !isLinkFailure(r);
        if (e.resolved) {
            any = true;
            last = r;
        } else {
            e.levels = 0;
            last = kLinkOk;
        }
    }
    return any ? last : kLinkFailure;
}
} // namespace

NodeIdKey::NodeIdKey(const uint32_t* nodeIds, uint32_t count) : levels(count)
{
    for (uint32_t i = 0; i < count && i < 5 && nodeIds; ++i)
        ids[i] = nodeIds[i];
}

bool NodeIdKey::operator<(const NodeIdKey& other) const
{
    if (levels != other.levels)
        return levels < other.levels;
    for (uint32_t i = 0; i < levels && i < 5; ++i)
        if (ids[i] != other.ids[i])
            return ids[i] < other.ids[i];
    return false;
}

AddressEntry* MMSPluginAddressSet::getEntry(uint32_t i)
{
    return i < entries_.size() ? &entries_[i] : nullptr;
}

bool MMSPluginAddressSet::matchesEntry(uint32_t i, const uint32_t* ids, uint32_t count)
{
    const AddressEntry* e = getEntry(i);
    if (!e || !ids || !e->resolved || e->levels != count || count > 5)
        return false;
    return std::memcmp(e->nodeIds, ids, count * sizeof(uint32_t)) == 0;
}

uint32_t MMSPluginAddressSet::findEntry(const uint32_t* ids, uint32_t count)
{
    for (uint32_t i = 0; i < entries_.size(); ++i)
        if (matchesEntry(i, ids, count))
            return i;
    return uint32_t(entries_.size());
}

uint32_t MMSPluginAddressSet::setEntries(const char* const* paths, uint32_t count)
{
    entries_.assign(count, AddressEntry{});
    for (uint32_t i = 0; i < count; ++i)
        entries_[i].path = paths ? paths[i] : nullptr;
    return kLinkOk;
}

uint32_t MMSPluginAddressSet::setGroups(uint32_t count)
{
    groups_.assign(count, AddressGroup{});
    return kLinkOk;
}

uint32_t MMSPluginAddressSet::setEntry(uint32_t i, const AddressEntry& entry)
{
    if (i >= entries_.size())
        return kLinkFailure;
    entries_[i] = entry;
    return kLinkOk;
}

uint32_t MMSPluginAddressSet::addToGroup(uint32_t group, AddressEntry* entry)
{
    if (group >= groups_.size() || !entry)
        return kLinkFailure;
    groups_[group].emplace(NodeIdKey(entry->nodeIds, entry->levels), entry);
    return kLinkOk;
}

const AddressGroup& MMSPluginAddressSet::getGroup(uint32_t group) const
{
    return group < groups_.size() ? groups_[group] : emptyGroup;
}

AddressEntry* MMSPluginAddressSet::findInGroup(uint32_t group, const uint32_t* ids, uint32_t count) const
{
    if (!ids || count > 5)
        return nullptr;
    const AddressGroup& g = getGroup(group);
    auto it = g.find(NodeIdKey(ids, count));
    return it == g.end() ? nullptr : it->second;
}

uint32_t MMSPluginAddressSet::resolveEntries(MMS::CollectionWrapper* access, AddressEntry* first, uint32_t count)
{
    if (!access || !first || count == 0)
        return kLinkFailure;
    return resolveEach(first, count, [access](AddressEntry& e, uint32_t length) {
        return access->getNodeIds(e.nodeIds, &e.levels, 5, e.path, length);
    });
}

uint32_t MMSPluginAddressSet::resolveEntriesInField(MMS::IField* field, const char* rootId, AddressEntry* first,
                                                    uint32_t count)
{
    if (!field || !rootId || !first || count == 0)
        return kLinkFailure;
    return resolveEach(first, count, [field, rootId](AddressEntry& e, uint32_t length) {
        return field->getNodeIds(e.nodeIds, &e.levels, 5, rootId, e.path, length);
    });
}

PathAddressSet::PathAddressSet(uint32_t kind, const char* const* paths, uint32_t count) : MMSPluginAddressSet(kind)
{
    setEntries(paths, count);
}

uint32_t PathAddressSet::build(MMS::CollectionWrapper* access)
{
    return resolveAll(access);
}

namespace {
bool readRelation(MMSPluginAddressSet* set, uint32_t entry, uint32_t channel, MMS::CollectionWrapper* access,
                  MMS::MMS_PLUGIN_STRUCT* context, uint32_t* relation)
{
    AddressEntry* e = set->getEntry(entry);
    if (!e || !e->resolved)
        return false;
    uint32_t at[5] = {channel, 0, 0, 0, 0};
    OVariant value;
    if (isLinkFailure(access->getPrm(&value, 0, e->nodeIds, at, e->levels, context)))
        return false;
    *relation = value.getInteger();
    return true;
}
} // namespace

bool isStereoLinked(MMSPluginAddressSet* set, uint32_t entry, uint32_t channel, MMS::CollectionWrapper* access,
                    MMS::MMS_PLUGIN_STRUCT* context)
{
    if (!set)
        return false;
    if (set->kind() == 3)
        return true;
    if (!access || !context)
        return false;
    uint32_t relation = 0;
    if (!readRelation(set, entry, channel, access, context, &relation))
        return false;
    return relation == 128 || relation == 1;
}

uint32_t getStereoPartner(MMSPluginAddressSet* set, uint32_t entry, uint32_t channel,
                          MMS::CollectionWrapper* access, MMS::MMS_PLUGIN_STRUCT* context)
{
    if (!set || !access || !context)
        return channel;
    AddressEntry* e = set->getEntry(entry);
    if (!e || !e->resolved)
        return channel % 2 ? channel - 1 : channel + 1;
    uint32_t relation = 0;
    if (!readRelation(set, entry, channel, access, context, &relation))
        return channel;
    if (relation == 1)
        return channel - 1;
    if (relation == 128)
        return channel + 1;
    return channel;
}

OVariant correctLinkedOffset(int32_t offset, int32_t partner, int32_t minimum, int32_t maximum)
{
    int32_t excess = 0;
    if (partner > maximum)
        excess = partner - maximum;
    else if (partner < minimum)
        excess = minimum - partner;
    else
        return OVariant();
    return OVariant(int(offset > 0 ? offset - excess : offset + excess));
}

} // namespace ParameterLink

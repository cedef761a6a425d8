// The watched addresses of a link node: path texts below the node's root,
// resolved to node ids when the node is bound, and groups of them keyed by
// node ids so that a changed address finds its entry without texts.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "LinkPlugin.h"

class OVariant;

namespace MMS {
class IField;
}

namespace ParameterLink {

// Node ids of an address as a map key: shorter addresses first, then id by id.
struct NodeIdKey {
    uint32_t levels = 0;
    uint32_t ids[5] = {};
    NodeIdKey() = default;
    NodeIdKey(const uint32_t* nodeIds, uint32_t count);
    bool operator<(const NodeIdKey& other) const;
};

using AddressEntry = MMS::WatchedAddress;
using AddressGroup = std::map<NodeIdKey, AddressEntry*>;

class MMSPluginAddressSet {
public:
    explicit MMSPluginAddressSet(uint32_t kind) : kind_(kind) {}
    virtual ~MMSPluginAddressSet() = default;
    MMSPluginAddressSet(const MMSPluginAddressSet&) = delete;
    MMSPluginAddressSet& operator=(const MMSPluginAddressSet&) = delete;

    // Fills the entries and groups from the set's own table and resolves them.
    virtual uint32_t build(MMS::CollectionWrapper* access) = 0;

    uint32_t kind() const { return kind_; }
    uint32_t entryCount() const { return uint32_t(entries_.size()); }
    // Null for an index beyond the entries.
    AddressEntry* getEntry(uint32_t i);
    // Entry i exists, has count levels and starts with those node ids.
    bool matchesEntry(uint32_t i, const uint32_t* ids, uint32_t count);
    // The index of the first resolved entry with exactly those ids, or entryCount().
    uint32_t findEntry(const uint32_t* ids, uint32_t count);

    uint32_t setEntries(const char* const* paths, uint32_t count);
    uint32_t setGroups(uint32_t count);
    uint32_t setEntry(uint32_t i, const AddressEntry& entry);
    uint32_t addToGroup(uint32_t group, AddressEntry* entry);
    // Group g, or a shared empty group when g is out of range.
    const AddressGroup& getGroup(uint32_t group) const;
    AddressEntry* findInGroup(uint32_t group, const uint32_t* ids, uint32_t count) const;

    // Resolves count entries from first through a collection view, or in a
    // root of a field. 0x80000000 when nothing resolved.
    static uint32_t resolveEntries(MMS::CollectionWrapper* access, AddressEntry* first, uint32_t count);
    static uint32_t resolveEntriesInField(MMS::IField* field, const char* rootId, AddressEntry* first,
                                          uint32_t count);
    uint32_t resolveAll(MMS::CollectionWrapper* access)
    {
        return resolveEntries(access, entries_.data(), uint32_t(entries_.size()));
    }
    uint32_t resolveAllInField(MMS::IField* field, const char* rootId)
    {
        return resolveEntriesInField(field, rootId, entries_.data(), uint32_t(entries_.size()));
    }

protected:
    std::vector<AddressEntry> entries_;
    std::vector<AddressGroup> groups_;

private:
    uint32_t kind_;
};

// An address set over a plain list of paths, resolved through a collection view.
class PathAddressSet : public MMSPluginAddressSet {
public:
    PathAddressSet(uint32_t kind, const char* const* paths, uint32_t count);
    uint32_t build(MMS::CollectionWrapper* access) override;
};

// Reads the relation of a channel from entry i (128 or 1 counts as linked);
// a set of kind 3 (stereo buses) is always linked.
bool isStereoLinked(MMSPluginAddressSet* set, uint32_t entry, uint32_t channel, MMS::CollectionWrapper* access,
                    MMS::MMS_PLUGIN_STRUCT* context);
uint32_t getStereoPartner(MMSPluginAddressSet* set, uint32_t entry, uint32_t channel,
                          MMS::CollectionWrapper* access, MMS::MMS_PLUGIN_STRUCT* context);
// An offset that keeps its partner's value within minimum..maximum; empty
// when the partner lies within them.
OVariant correctLinkedOffset(int32_t offset, int32_t partner, int32_t minimum, int32_t maximum);

} // namespace ParameterLink

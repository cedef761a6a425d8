// Link nodes: the pieces a root's link plug-in hands each change to. A node
// reads and writes its root through the collection view of the plug-in it is
// bound to; its writes start below the plug-in's collection and never come
// back to a node.
#pragma once
#include <cstdint>
#include <vector>

#include "LinkPlugin.h"

class OVariant;

namespace ParameterLink {

// The address of a change below the plug-in's collection.
struct NodeAddress {
    const uint32_t* ids;
    const uint32_t* indices;
    uint32_t levels;
};

class MMSPluginNode {
public:
    MMSPluginNode() = default;
    virtual ~MMSPluginNode() = default;
    MMSPluginNode(const MMSPluginNode&) = delete;
    MMSPluginNode& operator=(const MMSPluginNode&) = delete;

    // Runs each time the node is bound; builds what it watches.
    virtual uint32_t init() = 0;
    // A change of the root: the number of writes done, 0 when it does not
    // concern the node.
    virtual uint32_t onSet(const OVariant& newValue, const OVariant& current, uint32_t parentIndex,
                           const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context);
    // Non-zero when the node supplied the default.
    virtual uint32_t onGetDefault(OVariant* value, uint32_t parentIndex, const NodeAddress& address,
                                  MMS::MMS_PLUGIN_STRUCT* context);

    uint32_t copyAddress(uint32_t* destination, uint32_t count, const uint32_t* source) const;
    // Copies every element of one parameter of channel source to channel
    // destination (level 0 is the channel); counter counts the writes.
    uint32_t setValue(uint32_t source, uint32_t destination, const uint32_t* ids, uint32_t levels,
                      MMS::MMS_PLUGIN_STRUCT* context, uint32_t* counter);
    uint32_t setValue(uint32_t source, uint32_t destination, const uint32_t* ids, const uint32_t* indices,
                      uint32_t levels, uint32_t depth, MMS::MMS_PLUGIN_STRUCT* context, uint32_t* counter);
    static uint32_t getPairPartner(uint32_t index) { return index % 2 ? index - 1 : index + 1; }

    uint32_t setAccess(MMS::CollectionWrapper* access)
    {
        access_ = access;
        return 0;
    }
    MMS::CollectionWrapper* access() const { return access_; }

protected:
    MMS::CollectionWrapper* access_ = nullptr;
};

class MMSPluginNodeObserver {
public:
    virtual ~MMSPluginNodeObserver() = default;
    // A watched value of another node changed: its new value, the watched
    // path, the path's length and the changed address.
    virtual uint32_t update(const OVariant& value, const char* path, uint32_t length,
                            const NodeAddress& address) = 0;
};

class MMSPluginNodeSubject {
public:
    virtual ~MMSPluginNodeSubject() = default;
    uint32_t addObserver(MMSPluginNodeObserver* observer);
    uint32_t notify(const OVariant& value, const char* path, uint32_t length, const NodeAddress& address);
    const std::vector<MMSPluginNodeObserver*>& observers() const { return observers_; }

private:
    std::vector<MMSPluginNodeObserver*> observers_;
};

} // namespace ParameterLink

// The link plug-in of a root: attached to the root's top collection, it hands
// every change and every default request below it to its nodes in the order
// they were added.
#pragma once
#include <cstdint>
#include <vector>

#include "LinkGate.h"
#include "MMSPluginNode.h"

namespace ParameterLink {

class MMSLinkPlugin : public GatedPlugin {
public:
    MMSLinkPlugin();
    ~MMSLinkPlugin() override = default;

    uint32_t addNode(MMSPluginNode* node);
    // Gives every node the plug-in's collection view and runs its init.
    uint32_t bindNodes();
    const std::vector<MMSPluginNode*>& nodes() const { return nodes_; }

    // The nodes' answers summed; bit 31 set when one of them failed. A
    // request without a current value, node ids or indices is none of the
    // nodes' business (0).
    uint32_t set(const OVariant& newValue, const OVariant* current, uint32_t parentIndex, const uint32_t* ids,
                 const uint32_t* indices, uint32_t levels, MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t getDefault(OVariant* value, uint32_t parentIndex, const uint32_t* ids, const uint32_t* indices,
                        uint32_t levels, MMS::MMS_PLUGIN_STRUCT* context);

    // The memory has stored the value before it calls the hook: a node that
    // fails after that is reported as a warning, and the store stands.
    int32_t changeHook(const OVariant& newValue, const OVariant* oldValue, uint32_t element, const uint32_t* ids,
                       const uint32_t* indices, uint32_t levels, MMS::ILinkReason* reason,
                       MMS::MMS_PLUGIN_STRUCT* context) override;
    int32_t defaultHook(OVariant* value, uint32_t element, const uint32_t* ids, const uint32_t* indices,
                        uint32_t levels, MMS::MMS_PLUGIN_STRUCT* context) override;
    MMS::Result getWatchedAddresses(MMS::WatchedAddress** table, uint32_t* count) override;

private:
    std::vector<MMSPluginNode*> nodes_;  // not owned
    // The collection itself: attaching needs one entry that resolves.
    MMS::WatchedAddress self_{"", {}, 0, 0};
};

} // namespace ParameterLink

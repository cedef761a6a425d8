#include "MMSLinkPlugin.h"

#include "LinkLog.h"
#include "LinkResult.h"

namespace ParameterLink {

MMSLinkPlugin::MMSLinkPlugin()
{
    nodes_.reserve(7);
}

uint32_t MMSLinkPlugin::addNode(MMSPluginNode* node)
{
    if (!node)
        return kLinkFailure;
    nodes_.push_back(node);
    return kLinkOk;
}

uint32_t MMSLinkPlugin::bindNodes()
{
    for (MMSPluginNode* node : nodes_) {
        if (node && node->setAccess(getCollection()) == 0)
            node->init();
    }
    return kLinkOk;
}

uint32_t MMSLinkPlugin::set(const OVariant& newValue, const OVariant* current, uint32_t parentIndex,
                            const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                            MMS::MMS_PLUGIN_STRUCT* context)
{
    if (!current || !ids || !indices)
        return 0;
    const NodeAddress address{ids, indices, levels};
    ResultSum sum;
    for (MMSPluginNode* node : nodes_)
        if (node)
            sum.add(node->onSet(newValue, *current, parentIndex, address, context));
    return sum.value();
}

uint32_t MMSLinkPlugin::getDefault(OVariant* value, uint32_t parentIndex, const uint32_t* ids,
                                   const uint32_t* indices, uint32_t levels, MMS::MMS_PLUGIN_STRUCT* context)
{
    if (!value || !ids || !indices)
        return 0;
    const NodeAddress address{ids, indices, levels};
    ResultSum sum;
    for (MMSPluginNode* node : nodes_)
        if (node)
            sum.add(node->onGetDefault(value, parentIndex, address, context));
    return sum.value();
}

int32_t MMSLinkPlugin::changeHook(const OVariant& newValue, const OVariant* oldValue, uint32_t element,
                                  const uint32_t* ids, const uint32_t* indices, uint32_t levels, MMS::ILinkReason*,
                                  MMS::MMS_PLUGIN_STRUCT* context)
{
    if (gateClosed())
        return 0;
    const uint32_t r = set(newValue, oldValue, element, ids, indices, levels, context);
    if (isLinkFailure(r))
        linkWarning("link plug-in: a node could not follow a change (%u levels, first id %u); %u writes made",
                    levels, levels && ids ? ids[0] : 0u, r & 0x7FFFFFFFu);
    return int32_t(r & 0x7FFFFFFFu);
}

int32_t MMSLinkPlugin::defaultHook(OVariant* value, uint32_t element, const uint32_t* ids, const uint32_t* indices,
                                   uint32_t levels, MMS::MMS_PLUGIN_STRUCT* context)
{
    return int32_t(getDefault(value, element, ids, indices, levels, context));
}

MMS::Result MMSLinkPlugin::getWatchedAddresses(MMS::WatchedAddress** table, uint32_t* count)
{
    if (!table || !count)
        return MMS::kErrArgument;
    *table = &self_;
    *count = 1;
    return MMS::kOk;
}

} // namespace ParameterLink

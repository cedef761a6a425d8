// MMS::Base: link plug-ins and channel linkers.
#include "FieldBaseOps.h"

namespace MMS {

using namespace detail;

// ---- link plug-ins ----------------------------------------------------------

Result Base::attachLinkPluginById(ILinkPlugin* plugin, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kDefining)
    return root->attachLinkPluginById(plugin, ids, levels);
}

Result Base::attachLinkPlugin(ILinkPlugin* plugin, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kDefining)
    return root->attachLinkPluginById(plugin, ids.v, ids.n);
}

Result Base::detachLinkPluginById(const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kDefining)
    return root->detachLinkPluginById(ids, levels);
}

Result Base::detachLinkPlugin(const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kDefining)
    return root->detachLinkPluginById(ids.v, ids.n);
}

Result Base::getLinkPluginById(ILinkPlugin** plugin, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    MMS_ROOT(kDefiningOrReady)
    return root->getLinkPluginById(plugin, ids, levels);
}

Result Base::getLinkPlugin(ILinkPlugin** plugin, const char* rootId, const char* path, uint32_t pathLength)
{
    MMS_PATH(kDefiningOrReady)
    return root->getLinkPluginById(plugin, ids.v, ids.n);
}

Result Base::hasLinkPluginById(uint8_t* has, const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (Result r = need(kDefiningOrReady); r != kOk)
        return r;
    if (!has)
        return kErrArgument;
    ILinkPlugin* plugin = nullptr;
    const Result r = getLinkPluginById(&plugin, rootId, ids, levels);
    if (isFailure(r))
        return r;
    *has = plugin ? 1 : 0;
    return kOk;
}

Result Base::hasLinkPlugin(uint8_t* has, const char* rootId, const char* path, uint32_t pathLength)
{
    if (Result r = need(kDefiningOrReady); r != kOk)
        return r;
    if (!has)
        return kErrArgument;
    ILinkPlugin* plugin = nullptr;
    const Result r = getLinkPlugin(&plugin, rootId, path, pathLength);
    if (isFailure(r))
        return r;
    *has = plugin ? 1 : 0;
    return kOk;
}

Result Base::setChannelLinker(const char* rootId, IChannelLinker* linker)
{
    MMS_ROOT(kReady)
    return root->setChannelLinker(linker);
}

#undef MMS_PATH
#undef MMS_ROOT

} // namespace MMS

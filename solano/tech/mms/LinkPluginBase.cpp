#include "LinkPlugin.h"

#include "BitField.h"

namespace MMS {

namespace {
constexpr uint32_t kMaxWatchedPath = 120;
}

int32_t BasedPlugin::changeHook(const OVariant&, const OVariant*, uint32_t, const uint32_t*, const uint32_t*,
                                uint32_t, ILinkReason*, MMS_PLUGIN_STRUCT*)
{
    return static_cast<int32_t>(kErrMissing);
}

int32_t BasedPlugin::defaultHook(OVariant*, uint32_t, const uint32_t*, const uint32_t*, uint32_t,
                                 MMS_PLUGIN_STRUCT*)
{
    return static_cast<int32_t>(kErrMissing);
}

Result BasedPlugin::getWatchedAddresses(WatchedAddress**, uint32_t*)
{
    return kErrMissing;
}

Result BasedPlugin::attach(CollectionWrapper* wrapper)
{
    if (!wrapper)
        return kErrArgument;
    if (wrapper_)
        return kErrState;
    wrapper_ = wrapper;

    WatchedAddress* table = nullptr;
    uint32_t count = 0;
    const Result r = getWatchedAddresses(&table, &count);
    if (isFailure(r) || !table || count == 0) {
        wrapper_ = nullptr;  // forgotten, not deleted: the root owns it
        return kErrNoMemory;
    }

    bool anyResolved = false;
    Result last = kOk;
    for (uint32_t i = 0; i < count; ++i) {
        WatchedAddress& entry = table[i];
        entry.levels = 0;
        const uint32_t length = mms_strnlen(entry.path, kMaxWatchedPath);
        const Result found = entry.path ? wrapper->getNodeIds(entry.nodeIds, &entry.levels, 5, entry.path, length)
                                        : kErrArgument;
        if (isFailure(found)) {
            entry.resolved = 0;
            last = kOk;
        } else {
            entry.resolved = 1;
            anyResolved = true;
            last = found;
        }
    }
    if (!anyResolved) {
        wrapper_ = nullptr;
        return kErrNoMemory;
    }
    return last;
}

BasedPlugin::~BasedPlugin()
{
    if (CollectionWrapper* wrapper = wrapper_) {
        wrapper_ = nullptr;
        wrapper->pluginGone();
    }
}

Result BasedPlugin::detach()
{
    wrapper_ = nullptr;
    return kOk;
}

} // namespace MMS

#include "MMSPluginNode.h"

#include <algorithm>
#include <cstring>

#include "LinkResult.h"
#include "olib_OVariant.h"

namespace ParameterLink {

uint32_t MMSPluginNode::onSet(const OVariant&, const OVariant&, uint32_t, const NodeAddress&,
                              MMS::MMS_PLUGIN_STRUCT*)
{
    return 0;
}

uint32_t MMSPluginNode::onGetDefault(OVariant*, uint32_t, const NodeAddress&, MMS::MMS_PLUGIN_STRUCT*)
{
    return 0;
}

uint32_t MMSPluginNode::copyAddress(uint32_t* destination, uint32_t count, const uint32_t* source) const
{
    if (!destination || !source)
        return kLinkFailure;
    std::memcpy(destination, source, count * sizeof(uint32_t));
    return kLinkOk;
}

uint32_t MMSPluginNode::setValue(uint32_t source, uint32_t destination, const uint32_t* ids, uint32_t levels,
                                 MMS::MMS_PLUGIN_STRUCT* context, uint32_t* counter)
{
    const uint32_t zeros[5] = {};
    return setValue(source, destination, ids, zeros, levels, 1, context, counter);
}

uint32_t MMSPluginNode::setValue(uint32_t source, uint32_t destination, const uint32_t* ids,
                                 const uint32_t* indices, uint32_t levels, uint32_t depth,
                                 MMS::MMS_PLUGIN_STRUCT* context, uint32_t* counter)
{
    if (!ids || !indices || !context || !counter || !access_)
        return kLinkFailure;
    if (depth < levels) {
        uint32_t count = 0;
        const uint32_t r = access_->getArraySize(&count, ids, depth + 1, context);
        if (isLinkFailure(r))
            return r;
        for (uint32_t e = 0; e < count; ++e) {
            uint32_t next[5] = {};
            std::memcpy(next, indices, std::min<uint32_t>(depth, 5) * sizeof(uint32_t));
            if (depth < 5)
                next[depth] = e;
            setValue(source, destination, ids, next, levels, depth + 1, context, counter);
        }
        return kLinkOk;
    }
    const uint32_t n = std::min<uint32_t>(levels, 5);
    uint32_t at[5] = {};
    std::memcpy(at, indices, n * sizeof(uint32_t));
    at[0] = source;
    OVariant value;
    const uint32_t r = access_->getPrm(&value, 0, ids, at, levels, context);
    if (isLinkFailure(r))
        return r;
    at[0] = destination;
    if (!isLinkFailure(access_->setPrm(value, 0, ids, at, levels, context)))
        ++*counter;
    return kLinkOk;
}

uint32_t MMSPluginNodeSubject::addObserver(MMSPluginNodeObserver* observer)
{
    if (!observer)
        return kLinkFailure;
    observers_.push_back(observer);
    return kLinkOk;
}

uint32_t MMSPluginNodeSubject::notify(const OVariant& value, const char* path, uint32_t length,
                                      const NodeAddress& address)
{
    ResultSum sum;
    for (MMSPluginNodeObserver* o : observers_)
        if (o)
            sum.add(o->update(value, path, length, address));
    return sum.value();
}

} // namespace ParameterLink

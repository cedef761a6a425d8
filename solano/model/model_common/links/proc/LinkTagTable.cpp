#include "LinkTagTable.h"

#include "Field.h"
#include "LinkResult.h"

namespace ParameterProc {

using namespace ParameterLink;

std::string LinkTagTable::rootOf(const char* rootId) const
{
    if (rootId)
        return rootId;
    char id[24] = {};
    if (!field_ || isLinkFailure(field_->getRootId(id, 0)))
        return std::string();
    id[23] = '\0';
    return id;
}

LinkEntry* LinkTagTable::lookup(const char* rootId, const uint32_t* ids, uint32_t levels, bool* exact) const
{
    if (exact)
        *exact = false;
    if (!ids || levels == 0 || levels > 5)
        return nullptr;
    auto it = slots_.find({rootOf(rootId), NodeIdKey(ids, levels)});
    if (it == slots_.end())
        return nullptr;
    // Only parameters are ever stored.
    if (exact)
        *exact = true;
    return it->second;
}

uint32_t LinkTagTable::storeIfEmpty(const char* rootId, const uint32_t* ids, uint32_t levels, LinkEntry* head,
                                    LinkEntry** current)
{
    if (!field_ || !ids || levels == 0 || levels > 5 || !current)
        return kLinkBadArgument;
    uint8_t isParameter = 0;
    if (isLinkFailure(field_->isParameterById(&isParameter, rootId, ids, levels)) || !isParameter)
        return kLinkNotFound;
    auto [it, inserted] = slots_.emplace(std::make_pair(rootOf(rootId), NodeIdKey(ids, levels)), head);
    (void)inserted;
    *current = it->second;
    return kLinkOk;
}

uint32_t LinkTagTable::rootCount() const
{
    uint32_t n = 0;
    if (!field_ || isLinkFailure(field_->getRootNum(&n)))
        return 0;
    return n;
}

std::string LinkTagTable::rootName(uint32_t i) const
{
    char id[24] = {};
    if (!field_ || isLinkFailure(field_->getRootId(id, i)))
        return std::string();
    id[23] = '\0';
    return id;
}

} // namespace ParameterProc

#include "LinkTagTable.h"

#include "Field.h"
#include "LinkResult.h"

namespace ParameterProc {

using namespace ParameterLink;

std::string_view LinkTagTable::rootOf(const char* rootId, char (&id24)[24]) const
{
    if (rootId)
        return rootId;
    if (!field_ || isLinkFailure(field_->getRootId(id24, 0)))
        return std::string_view();
    id24[23] = '\0';
    return id24;
}

LinkEntry* LinkTagTable::lookup(const char* rootId, const uint32_t* ids, uint32_t levels, bool* exact) const
{
    if (exact)
        *exact = false;
    if (!ids || levels == 0 || levels > 5)
        return nullptr;
    const NodeIdKey key(ids, levels);
    if (storedIds_.find(key) == storedIds_.end())
        return nullptr;  // no root holds a slot at these ids
    char id24[24] = {};
    auto it = slots_.find(std::pair<std::string_view, NodeIdKey>(rootOf(rootId, id24), key));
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
    char id24[24] = {};
    auto [it, inserted] =
        slots_.emplace(std::make_pair(std::string(rootOf(rootId, id24)), NodeIdKey(ids, levels)), head);
    if (inserted)
        ++storedIds_[it->first.second];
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

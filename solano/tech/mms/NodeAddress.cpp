#include "NodeAddress.h"

#include <algorithm>
#include <cstring>

namespace MMS {

Result resolveAddress(const Tree& tree, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                      ResolvedAddress* out)
{
    if (!out || (levels && !ids))
        return kErrArgument;
    if (!tree.top())
        return kErrMissing;
    if (levels > kMaxLevels)
        return kErrNotFound;
    out->count = 1;
    out->parameter = nullptr;
    out->parameterIndex = 0;
    out->path[0].collection = tree.top();
    out->path[0].index = 0;
    out->path[0].position = ElementPosition{};
    for (uint32_t k = 0; k < levels; ++k) {
        if (out->parameter)
            return kErrNotFound;  // ids continue below a parameter
        const CollectionNode* c = out->path[out->count - 1].collection;
        uint32_t id = ids[k];
        uint32_t index = indices ? indices[k] : 0;
        uint32_t p = static_cast<uint32_t>(c->parameters.size());
        if (id < p) {
            const ParameterNode* prm = c->parameters[id];
            if (index >= prm->arraySize)
                return kErrArgument;
            out->parameter = prm;
            out->parameterIndex = index;
        } else if (id - p < c->collections.size()) {
            const CollectionNode* child = c->collections[id - p];
            if (index >= child->arraySize)
                return kErrArgument;
            PathLevel& level = out->path[out->count++];
            level.collection = child;
            level.index = index;
            level.position = childElementPosition(out->path[out->count - 2].position, *child, index);
        } else {
            return kErrNotFound;
        }
    }
    return kOk;
}

Result resolveNode(const Tree& tree, const uint32_t* ids, uint32_t levels, NodeRef* out)
{
    if (!out || (levels && !ids))
        return kErrArgument;
    if (!tree.top())
        return kErrMissing;
    *out = NodeRef{};
    out->collection = tree.top();
    for (uint32_t k = 0; k < levels; ++k) {
        if (out->parameter)
            return kErrNotFound;
        const CollectionNode* c = out->collection;
        uint32_t p = static_cast<uint32_t>(c->parameters.size());
        if (ids[k] < p) {
            out->parameter = c->parameters[ids[k]];
            out->parent = c;
        } else if (ids[k] - p < c->collections.size()) {
            out->parent = c;
            out->collection = c->collections[ids[k] - p];
        } else {
            return kErrNotFound;
        }
    }
    return kOk;
}

Result pathToNodeIds(const Tree& tree, const char* text, uint32_t length, uint32_t* ids,
                     uint32_t capacity, uint32_t* levels)
{
    if (!text || !ids || !levels)
        return kErrArgument;
    if (!tree.top())
        return kErrMissing;
    uint32_t end = static_cast<uint32_t>(strnlen(text, length));
    uint32_t pos = 0;
    auto nextName = [&](uint32_t* start, uint32_t* len) {
        while (pos < end && text[pos] == '/')
            ++pos;
        *start = pos;
        while (pos < end && text[pos] != '/')
            ++pos;
        *len = pos - *start;
        return *len > 0;
    };
    uint32_t start = 0, len = 0;
    if (end > 0 && text[0] == '/') {
        if (!nextName(&start, &len))
            return kErrNotFound;
        const char* top = tree.top()->name;
        if (strnlen(top, kNameSize) != len || std::memcmp(top, text + start, len) != 0)
            return kErrNotFound;
    }
    const CollectionNode* c = tree.top();
    uint32_t count = 0;
    while (nextName(&start, &len)) {
        if (count >= capacity)
            return kErrArgument;
        auto same = [&](const char* name) {
            return strnlen(name, kNameSize) == len && std::memcmp(name, text + start, len) == 0;
        };
        bool found = false;
        for (uint32_t k = 0; k < c->parameters.size(); ++k) {
            if (same(c->parameters[k]->name)) {
                ids[count++] = k;
                *levels = count;
                return kOk;  // names after a parameter are not examined
            }
        }
        for (uint32_t k = 0; k < c->collections.size(); ++k) {
            if (same(c->collections[k]->name)) {
                ids[count++] = static_cast<uint32_t>(c->parameters.size()) + k;
                c = c->collections[k];
                found = true;
                break;
            }
        }
        if (!found)
            return kErrNotFound;
    }
    *levels = count;
    return kOk;
}

namespace {

// The node names along ids, top collection excluded.
Result namesAlong(const Tree& tree, const uint32_t* ids, uint32_t levels, const char** names)
{
    const CollectionNode* c = tree.top();
    for (uint32_t k = 0; k < levels; ++k) {
        if (!c)
            return kErrNotFound;
        uint32_t p = static_cast<uint32_t>(c->parameters.size());
        if (ids[k] < p) {
            names[k] = c->parameters[ids[k]]->name;
            c = nullptr;
        } else if (ids[k] - p < c->collections.size()) {
            c = c->collections[ids[k] - p];
            names[k] = c->name;
        } else {
            return kErrNotFound;
        }
    }
    return kOk;
}

} // namespace

Result nodeIdsToPath(const Tree& tree, const uint32_t* ids, uint32_t levels, char* buffer,
                     uint32_t size, bool absolute)
{
    if (!buffer || size == 0 || (levels && !ids))
        return kErrArgument;
    if (!tree.top())
        return kErrMissing;
    if (levels > kMaxLevels)
        return kErrNotFound;
    const char* names[kMaxLevels];
    Result r = namesAlong(tree, ids, levels, names);
    if (isFailure(r))
        return r;
    std::memset(buffer, 0, size);
    uint32_t used = 0;
    auto append = [&](const char* name, bool slash) -> bool {
        uint32_t n = static_cast<uint32_t>(strnlen(name, kNameSize));
        uint32_t need = used + (slash ? 1 : 0) + n + 1;
        if (need > size)
            return false;
        if (slash)
            buffer[used++] = '/';
        std::memcpy(buffer + used, name, n);
        used += n;
        return true;
    };
    if (absolute && !append(tree.top()->name, true))
        return kErrArgument;
    for (uint32_t k = 0; k < levels; ++k)
        if (!append(names[k], absolute || k > 0))
            return kErrArgument;
    return kOk;
}

Result pathTextLength(const Tree& tree, const uint32_t* ids, uint32_t levels, bool absolute,
                      uint32_t* length)
{
    if (!length || (levels && !ids))
        return kErrArgument;
    if (levels > kMaxLevels)
        return kErrNotFound;
    const char* names[kMaxLevels];
    Result r = namesAlong(tree, ids, levels, names);
    if (isFailure(r))
        return r;
    uint32_t n = 0;
    if (absolute)
        n += 1 + static_cast<uint32_t>(strnlen(tree.top()->name, kNameSize));
    for (uint32_t k = 0; k < levels; ++k)
        n += ((absolute || k > 0) ? 1 : 0) + static_cast<uint32_t>(strnlen(names[k], kNameSize));
    *length = n + 1;
    return kOk;
}

Result nodeNumberOf(const Tree& tree, const uint32_t* ids, uint32_t levels, uint32_t* number)
{
    if (!number)
        return kErrArgument;
    NodeRef ref;
    Result r = resolveNode(tree, ids, levels, &ref);
    if (isFailure(r))
        return r;
    // Sum the relative first numbers along the path.
    int64_t n = 0;
    const CollectionNode* c = tree.top();
    for (uint32_t k = 0; k < levels; ++k) {
        uint32_t p = static_cast<uint32_t>(c->parameters.size());
        if (ids[k] < p) {
            n += c->parameters[ids[k]]->nodeNumber;
        } else {
            c = c->collections[ids[k] - p];
            n += c->nodeNumberFirst;
        }
    }
    *number = static_cast<uint32_t>(n);
    return kOk;
}

Result nodeIdsByNumber(const Tree& tree, uint32_t number, uint32_t* ids, uint32_t capacity,
                       uint32_t* levels)
{
    if (!ids || !levels)
        return kErrArgument;
    if (!tree.top())
        return kErrMissing;
    if (number >= tree.top()->nodeNumberCount)
        return kErrNoEntry;
    const CollectionNode* c = tree.top();
    uint32_t rel = number;  // relative to c's own number
    uint32_t count = 0;
    while (rel != 0) {
        if (count >= capacity)
            return kErrArgument;
        uint32_t p = static_cast<uint32_t>(c->parameters.size());
        if (rel <= p) {
            ids[count++] = rel - 1;
            *levels = count;
            return kOk;
        }
        // Children are in ascending order of their first number.
        const CollectionNode* next = nullptr;
        uint32_t k = 0;
        for (; k < c->collections.size(); ++k) {
            const CollectionNode* child = c->collections[k];
            uint32_t first = static_cast<uint32_t>(child->nodeNumberFirst);
            if (rel >= first && rel < first + child->nodeNumberCount) {
                next = child;
                break;
            }
        }
        if (!next)
            return kErrNoEntry;
        ids[count++] = p + k;
        rel -= static_cast<uint32_t>(next->nodeNumberFirst);
        c = next;
    }
    *levels = count;
    return kOk;
}

Result addressByElementNumber(const Tree& tree, uint32_t number, uint32_t* ids, uint32_t* indices,
                              uint32_t capacity, uint32_t* levels)
{
    if (!ids || !indices || !levels)
        return kErrArgument;
    if (!tree.top())
        return kErrMissing;
    const CollectionNode* c = tree.top();
    uint32_t rel = number;  // relative to the start of c's element range
    uint32_t count = 0;
    for (;;) {
        if (c->elementNumbersPerElement == 0)
            return kErrNoEntry;
        uint32_t index = rel / c->elementNumbersPerElement;
        // The top collection has one element, whatever its record says.
        if (index >= (count == 0 ? 1u : c->arraySize))
            return kErrNoEntry;
        if (count > 0)
            indices[count - 1] = index;
        rel %= c->elementNumbersPerElement;
        // Parameters: ordered ranges [base, base + arraySize).
        const auto& prms = c->parameters;
        auto pit = std::upper_bound(prms.begin(), prms.end(), rel,
                                    [](uint32_t v, const ParameterNode* p) { return v < p->elementNumberBase; });
        if (pit != prms.begin()) {
            const ParameterNode* p = *(pit - 1);
            if (rel < p->elementNumberBase + p->arraySize) {
                if (count >= capacity)
                    return kErrArgument;
                ids[count] = static_cast<uint32_t>(pit - 1 - prms.begin());
                indices[count] = rel - p->elementNumberBase;
                *levels = count + 1;
                return kOk;
            }
        }
        const auto& cols = c->collections;
        auto cit = std::upper_bound(cols.begin(), cols.end(), rel,
                                    [](uint32_t v, const CollectionNode* x) { return v < x->elementNumberBase; });
        if (cit == cols.begin())
            return kErrNoEntry;
        const CollectionNode* child = *(cit - 1);
        uint64_t span = uint64_t(child->elementNumbersPerElement) * child->arraySize;
        if (rel >= child->elementNumberBase + span)
            return kErrNoEntry;
        if (count >= capacity)
            return kErrArgument;
        ids[count++] = static_cast<uint32_t>(prms.size() + (cit - 1 - cols.begin()));
        rel -= child->elementNumberBase;
        c = child;
    }
}

Result RangeWalker::init(const uint32_t* from, const uint32_t* to, uint32_t levels, const uint32_t* limits)
{
    if (levels > kMaxLevels + 1 || (levels && (!from || !to)))
        return kErrArgument;
    levels_ = levels;
    count_ = 1;
    for (uint32_t k = 0; k < levels; ++k) {
        from_[k] = from[k];
        to_[k] = (to[k] == 0xFFFFFFFFu && limits) ? (limits[k] ? limits[k] - 1 : 0) : to[k];
        if (to_[k] < from_[k])
            return kErrNotFound;
        if (limits && to_[k] >= limits[k])
            return kErrArgument;
        cur_[k] = from_[k];
        count_ *= uint64_t(to_[k] - from_[k] + 1);
    }
    return kOk;
}

bool RangeWalker::next()
{
    for (uint32_t k = levels_; k-- > 0;) {
        if (cur_[k] < to_[k]) {
            ++cur_[k];
            return true;
        }
        cur_[k] = from_[k];
    }
    return false;
}

} // namespace MMS

// Addresses inside one tree: node ids (a child number per level, parameters
// numbered before collections) with element indices, index ranges walked in
// odometer order, path text ("A/B/C" or "/Function/A/B/C"), node numbers and
// element numbers.
#pragma once
#include <cstdint>

#include "TreeNode.h"

namespace MMS {

// One collection element on a resolved path.
struct PathLevel {
    const CollectionNode* collection = nullptr;
    uint32_t index = 0;
    ElementPosition position;  // of that element
};

// The result of resolving node ids (and indices) against a tree.
struct ResolvedAddress {
    // path[0] is the top collection's element; path[count - 1] the last
    // collection element reached.
    PathLevel path[kMaxLevels + 1];
    uint32_t count = 0;
    const ParameterNode* parameter = nullptr;  // set when the address ends at a parameter
    uint32_t parameterIndex = 0;

    const CollectionNode* collection() const { return path[count - 1].collection; }
    const ElementPosition& position() const { return path[count - 1].position; }
    bool endsAtParameter() const { return parameter != nullptr; }
};

// A parameter element resolved once for a reader that reads it again and
// again (the reader's own: it is not shared between threads). It holds
// only for the root it was resolved in, while that root keeps the layout
// stamp it had, and for the very ids and indices it was resolved from;
// otherwise the address is resolved anew.
struct KeptElement {
    const void* root = nullptr;
    uint64_t layout = 0;
    uint32_t levels = 0;
    uint32_t ids[kMaxLevels] = {};
    uint32_t indices[kMaxLevels] = {};
    const ParameterNode* parameter = nullptr;
    uint32_t parameterIndex = 0;
    ElementPosition position;  // of the collection element holding the parameter
    // The root as the field found it by name: it is taken again without the
    // look-up only from the same root list while that list's serial is
    // unchanged (any root added or removed changes it; serials are unique
    // in the process, so a list made anew at the same place never matches)
    // and only for the same root id.
    const void* list = nullptr;
    uint64_t listSerial = 0;
    bool firstRoot = false;  // found for a null id
    char rootId[kNameSize] = {};

    // True when it was resolved from these ids and indices.
    bool sameAddress(const uint32_t* otherIds, const uint32_t* otherIndices, uint32_t otherLevels) const
    {
        if (otherLevels != levels)
            return false;
        for (uint32_t k = 0; k < levels; ++k)
            if (otherIds[k] != ids[k] || otherIndices[k] != indices[k])
                return false;
        return true;
    }
};

// Resolves ids (and, when given, indices: each is checked against its node's
// array size, 0x80000002 beyond it; without indices every level takes 0).
// 0x80000006 for an id out of range or ids below a parameter.
Result resolveAddress(const Tree& tree, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                      ResolvedAddress* out);

// The node (collection or parameter) named by ids, without element indices.
struct NodeRef {
    const CollectionNode* collection = nullptr;
    const ParameterNode* parameter = nullptr;
    const CollectionNode* parent = nullptr;  // null for the top collection
};
Result resolveNode(const Tree& tree, const uint32_t* ids, uint32_t levels, NodeRef* out);

// Path text to node ids (at most capacity levels). An absolute text must
// name the top collection first. A name after a parameter is ignored.
Result pathToNodeIds(const Tree& tree, const char* text, uint32_t length, uint32_t* ids,
                     uint32_t capacity, uint32_t* levels);
// Node ids to path text, NUL-terminated.
Result nodeIdsToPath(const Tree& tree, const uint32_t* ids, uint32_t levels, char* buffer,
                     uint32_t size, bool absolute);
// Bytes the text of nodeIdsToPath needs, terminator included.
Result pathTextLength(const Tree& tree, const uint32_t* ids, uint32_t levels, bool absolute,
                      uint32_t* length);
// Room for the longest path text: a name of up to 23 characters and its
// separator (or the terminator) for every collection level below the top
// and for the parameter at the end (as many as the levels, the top
// counted), plus "/" and the top's name in the absolute form.
inline uint32_t maxPathTextLength(const Tree& tree, bool absolute)
{
    return tree.totals().depth * 24 + (absolute ? 25 : 0);
}

Result nodeNumberOf(const Tree& tree, const uint32_t* ids, uint32_t levels, uint32_t* number);
Result nodeIdsByNumber(const Tree& tree, uint32_t number, uint32_t* ids, uint32_t capacity,
                       uint32_t* levels);
Result addressByElementNumber(const Tree& tree, uint32_t number, uint32_t* ids, uint32_t* indices,
                              uint32_t capacity, uint32_t* levels);

// Odometer walk over an index range: the last level runs fastest.
class RangeWalker {
public:
    // to-indices of 0xFFFFFFFF are replaced by limits[k] - 1 when limits is
    // given. 0x80000006 when a level is reversed.
    Result init(const uint32_t* from, const uint32_t* to, uint32_t levels, const uint32_t* limits);
    const uint32_t* current() const { return cur_; }
    uint64_t count() const { return count_; }
    bool next();  // false after the last element

private:
    uint32_t from_[kMaxLevels + 1] = {};
    uint32_t to_[kMaxLevels + 1] = {};
    uint32_t cur_[kMaxLevels + 1] = {};
    uint32_t levels_ = 0;
    uint64_t count_ = 0;
};

} // namespace MMS

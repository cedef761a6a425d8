#include "NodeSlotTable.h"

#include <cstdlib>
#include <cstring>

#include "Field.h"

namespace MMS {

namespace {

constexpr uint32_t kMaxSlotLevels = 5;

// Collection block: parameter bytes, sub-block bytes, the collection's own
// slot, then one slot per parameter and the sub-collection blocks.
struct CollectionHeader {
    uint32_t parameterBytes;
    uint32_t subBlockBytes;
    NodeSlot slot;
};
constexpr uint32_t kHeader = sizeof(CollectionHeader);

CollectionHeader* header(uint8_t* block) { return reinterpret_cast<CollectionHeader*>(block); }
uint64_t blockBytes(const uint8_t* block)
{
    const auto* h = reinterpret_cast<const CollectionHeader*>(block);
    return uint64_t(kHeader) + h->parameterBytes + h->subBlockBytes;
}
NodeSlot* parameterSlot(uint8_t* block, uint32_t i)
{
    return reinterpret_cast<NodeSlot*>(block + kHeader) + i;
}
uint32_t parameterCount(const uint8_t* block)
{
    return reinterpret_cast<const CollectionHeader*>(block)->parameterBytes / sizeof(NodeSlot);
}

// Builds the block of the collection at ids into [at, at + space); answers
// the bytes written through *written.
Result buildCollection(IField& field, const char* rootName, uint32_t* ids, uint32_t levels, uint8_t* at,
                       uint64_t space, uint64_t* written)
{
    if (space < kHeader)
        return kErrEnd;
    uint32_t children = 0;
    if (isFailure(field.getChildCountById(&children, rootName, ids, levels)))
        return kErrMissing;
    if (children && levels >= kMaxSlotLevels)
        return kErrEnd;
    uint64_t used = kHeader;
    uint32_t parameters = 0;
    for (uint32_t id = 0; id < children; ++id) {
        ids[levels] = id;
        uint8_t isParameter = 0;
        if (isFailure(field.isParameterById(&isParameter, rootName, ids, levels + 1)))
            return kErrMissing;
        if (isParameter) {
            if (space - used < sizeof(NodeSlot))
                return kErrEnd;
            ++parameters;
            used += sizeof(NodeSlot);
        } else {
            uint64_t sub = 0;
            const Result r = buildCollection(field, rootName, ids, levels + 1, at + used, space - used, &sub);
            if (r != kOk)
                return r;
            used += sub;
        }
    }
    ids[levels] = 0;
    header(at)->parameterBytes = parameters * sizeof(NodeSlot);
    header(at)->subBlockBytes = static_cast<uint32_t>(used - header(at)->parameterBytes - kHeader);
    *written = used;
    return kOk;
}

// Lexicographic order of node positions; a collection comes before its contents.
bool after(const uint32_t* a, uint32_t an, const uint32_t* b, uint32_t bn)
{
    for (uint32_t k = 0; k < an && k < bn; ++k) {
        if (a[k] != b[k])
            return a[k] > b[k];
    }
    return an > bn;
}

struct Search {
    const uint32_t* start;
    uint32_t startLevels;
    uint32_t path[kMaxSlotLevels + 1];
    NodeSlot value = 0;
    uint32_t kind = 0;
    uint32_t levels = 0;
    uint32_t found[kMaxSlotLevels + 1] = {};
    bool done = false;

    bool candidate(uint32_t depth)
    {
        return !start || after(path, depth, start, startLevels);
    }
    void take(NodeSlot v, uint32_t k, uint32_t depth)
    {
        value = v;
        kind = k;
        levels = depth;
        std::memcpy(found, path, sizeof(uint32_t) * depth);
        done = true;
    }
    // Walks the block of a collection at the given depth within [block, end).
    Result walk(uint8_t* block, const uint8_t* end, uint32_t depth)
    {
        if (static_cast<uint64_t>(end - block) < kHeader || blockBytes(block) > static_cast<uint64_t>(end - block))
            return kErrEnd;
        const uint32_t p = parameterCount(block);
        for (uint32_t i = 0; i < p && !done; ++i) {
            path[depth] = i;
            const NodeSlot v = *parameterSlot(block, i);
            if (v && candidate(depth + 1))
                take(v, 1, depth + 1);
        }
        uint8_t* sub = block + kHeader + header(block)->parameterBytes;
        const uint8_t* subEnd = block + blockBytes(block);
        for (uint32_t c = 0; sub < subEnd && !done; ++c) {
            if (depth >= kMaxSlotLevels)
                return kErrEnd;
            path[depth] = p + c;
            if (static_cast<uint64_t>(subEnd - sub) < kHeader)
                return kErrEnd;
            const NodeSlot own = header(sub)->slot;
            if (own && candidate(depth + 1))
                take(own, 0, depth + 1);
            if (!done) {
                const Result r = walk(sub, subEnd, depth + 1);
                if (r != kOk)
                    return r;
            }
            sub += blockBytes(sub);
        }
        return kOk;
    }
};

} // namespace

struct NodeSlotTable::RootBlock {
    uint32_t size;  // the whole block, this header included
    char name[24];
    RootBlock* next;
    uint8_t* collection() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* end() const { return reinterpret_cast<const uint8_t*>(this) + size; }
};

void SetCommand::execute(uint32_t kind, void* p)
{
    if (kind == 1)
        *static_cast<NodeSlot*>(p) = value_;
    else if (kind == 0)
        *NodeSlotTable::collectionSlot(p) = value_;
}

void GetCommand::execute(uint32_t kind, void* p)
{
    if (kind == 1)
        value_ = *static_cast<NodeSlot*>(p);
    else if (kind == 0)
        value_ = *NodeSlotTable::collectionSlot(p);
    else
        return;
    kind_ = kind;
}

void UnsetCommand::execute(uint32_t kind, void* p)
{
    GetCommand::execute(kind, p);
    if (kind == 1)
        *static_cast<NodeSlot*>(p) = 0;
    else if (kind == 0)
        *NodeSlotTable::collectionSlot(p) = 0;
}

void AssignCommand::execute(uint32_t kind, void* p)
{
    get_.execute(kind, p);
    if ((kind == 0 || kind == 1) && get_.value() == 0)
        set_.execute(kind, p);
}

NodeSlot* NodeSlotTable::collectionSlot(void* block)
{
    return &header(static_cast<uint8_t*>(block))->slot;
}

NodeSlotTable::~NodeSlotTable()
{
    mms_freeNodeChain(this);
}

void mms_freeNodeChain(NodeSlotTable* table)
{
    if (!table)
        return;
    while (NodeSlotTable::RootBlock* b = table->head_) {
        table->head_ = b->next;
        std::free(b);
    }
}

const NodeSlotTable::RootBlock* NodeSlotTable::findBlock(const char* rootName) const
{
    for (const RootBlock* b = head_; b; b = b->next) {
        if (!rootName || std::strncmp(b->name, rootName, 24) == 0)
            return b;
    }
    return nullptr;
}

Result NodeSlotTable::addRoots(IField& field)
{
    uint32_t count = 0;
    if (isFailure(field.getRootNum(&count)))
        return kErrMissing;
    Result first = kOk;
    auto note = [&first](Result r) {
        if (first == kOk)
            first = r;
    };
    for (uint32_t i = 0; i < count; ++i) {
        char name[25] = {};
        if (isFailure(field.getRootId(name, i)))
            continue;
        if (findBlock(name)) {
            note(kErrExists);
            continue;
        }
        uint32_t collections = 0, parameters = 0;
        if (isFailure(field.countTagRecords(&collections, &parameters, name))) {
            note(kErrMissing);
            continue;
        }
        const uint64_t space = uint64_t(sizeof(NodeSlot)) * parameters + uint64_t(kHeader) * collections;
        const uint64_t size = sizeof(RootBlock) + space;
        if (size > 0xFFFFFFFFu) {
            note(kErrEnd);
            continue;
        }
        auto* block = static_cast<RootBlock*>(std::calloc(1, size));
        if (!block) {
            note(kErrNoMemory);
            continue;
        }
        block->size = static_cast<uint32_t>(size);
        std::memcpy(block->name, name, 24);
        uint32_t ids[kMaxSlotLevels + 1] = {};
        uint64_t written = 0;
        const Result r = buildCollection(field, name, ids, 0, block->collection(), space, &written);
        if (r != kOk) {
            std::free(block);
            note(r);
            continue;
        }
        RootBlock** tail = &head_;
        while (*tail)
            tail = &(*tail)->next;
        *tail = block;
    }
    return first;
}

Result NodeSlotTable::getRootCount(uint32_t* count) const
{
    if (!count)
        return kErrArgument;
    uint32_t n = 0;
    for (const RootBlock* b = head_; b; b = b->next)
        ++n;
    *count = n;
    return kOk;
}

Result NodeSlotTable::getRootName(char* buffer, uint32_t bufferSize, uint32_t index) const
{
    if (!buffer)
        return kErrArgument;
    for (const RootBlock* b = head_; b; b = b->next) {
        if (index-- == 0) {
            std::memcpy(buffer, b->name, bufferSize < 24 ? bufferSize : 24);
            return kOk;
        }
    }
    return kErrArgument;
}

Result NodeSlotTable::execute(ICommand& command, const char* rootName, const uint32_t* ids, uint32_t levels) const
{
    if (!ids && levels)
        return kErrArgument;
    const RootBlock* root = findBlock(rootName);
    if (!root)
        return kErrNotFound;
    if (root->size < sizeof(RootBlock) + kHeader)
        return kErrEnd;
    auto* block = const_cast<RootBlock*>(root)->collection();
    const uint8_t* end = root->end();
    for (uint32_t k = 0; k < levels; ++k) {
        if (blockBytes(block) > static_cast<uint64_t>(end - block))
            return kErrEnd;
        const uint32_t p = parameterCount(block);
        if (ids[k] < p) {
            if (k + 1 != levels)
                return kErrNotFound;
            command.execute(1, parameterSlot(block, ids[k]));
            return kOk;
        }
        uint8_t* sub = block + kHeader + header(block)->parameterBytes;
        const uint8_t* subEnd = block + blockBytes(block);
        for (uint32_t skip = ids[k] - p; skip > 0 && sub < subEnd; --skip)
            sub += blockBytes(sub);
        if (sub >= subEnd || static_cast<uint64_t>(subEnd - sub) < kHeader)
            return kErrNotFound;
        end = subEnd;
        block = sub;
    }
    command.execute(0, block);
    return kOk;
}

Result NodeSlotTable::get(NodeSlot* value, uint32_t* kind, const char* rootName, const uint32_t* ids,
                          uint32_t levels) const
{
    if (!value || !kind)
        return kErrArgument;
    GetCommand get;
    const Result r = execute(get, rootName, ids, levels);
    if (r == kOk) {
        *value = get.value();
        *kind = get.kind();
    }
    return r;
}

Result NodeSlotTable::unset(NodeSlot* value, uint32_t* kind, const char* rootName, const uint32_t* ids,
                            uint32_t levels)
{
    if (!value || !kind)
        return kErrArgument;
    UnsetCommand unset;
    const Result r = execute(unset, rootName, ids, levels);
    if (r == kOk) {
        *value = unset.value();
        *kind = unset.kind();
    }
    return r;
}

Result NodeSlotTable::assign(NodeSlot* previous, uint32_t* kind, NodeSlot value, const char* rootName,
                             const uint32_t* ids, uint32_t levels)
{
    if (!previous || !kind)
        return kErrArgument;
    AssignCommand assign(value);
    const Result r = execute(assign, rootName, ids, levels);
    if (r == kOk) {
        *previous = assign.previous().value();
        *kind = assign.previous().kind();
    }
    return r;
}

Result NodeSlotTable::findNext(NodeSlot* value, uint32_t* kind, uint32_t* ids, uint32_t* levels, uint32_t capacity,
                               const char* rootName, const uint32_t* startIds, uint32_t startLevels) const
{
    if (!value || !kind || !ids || !levels)
        return kErrArgument;
    if (!startIds && startLevels)
        return kErrArgument;
    const RootBlock* root = findBlock(rootName);
    if (!root)
        return kErrNotFound;
    if (root->size < sizeof(RootBlock))
        return kErrEnd;
    Search search{startIds, startLevels, {}};
    if (!startIds)
        search.start = nullptr;
    const Result r = search.walk(const_cast<RootBlock*>(root)->collection(), root->end(), 0);
    if (!search.done)
        return r != kOk ? r : kErrNoEntry;
    *value = search.value;
    *kind = search.kind;
    const uint32_t n = search.levels < capacity ? search.levels : capacity;
    std::memcpy(ids, search.found, sizeof(uint32_t) * (n < kMaxSlotLevels ? n : kMaxSlotLevels));
    *levels = search.levels;
    return kOk;
}

} // namespace MMS

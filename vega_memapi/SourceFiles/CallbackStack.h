// Per-event callback stacks. Callbacks registered with a plane mask are called,
// in the order of registration, for every event whose planes meet the mask.
// List nodes come from one pool shared by all stacks of a memory.
#pragma once

#include <cstdint>
#include <memory>

#include "MemTypes.h"

namespace vega {

using MemCallback = int32_t (*)(MemEventRecord* event);

class CStackedCallback;

// Pool of list nodes; nodes beyond the preallocated block come from the heap
// and join the pool when they are given back.
class CListNodeRepository {
public:
    struct Node {
        Node* next = nullptr;
        Node* prev = nullptr;
        uint32_t planeMask = 0;
        MemCallback callback = nullptr;
        bool fromBlock = false;
        bool removed = false;  // removed while its stack was dispatching; unlinked afterwards
    };

    explicit CListNodeRepository(uint32_t nodeCount);
    ~CListNodeRepository();
    CListNodeRepository(const CListNodeRepository&) = delete;
    CListNodeRepository& operator=(const CListNodeRepository&) = delete;

    // The last free node (the one most recently given back), or a new heap node.
    Node* Take();
    void GiveBack(Node* node);
    uint32_t FreeCount() const { return freeCount_; }

private:
    std::unique_ptr<Node[]> block_;
    Node free_;  // sentinel of the free list
    uint32_t freeCount_ = 0;
};

class CStackedCallback {
public:
    explicit CStackedCallback(CListNodeRepository* pool);
    virtual ~CStackedCallback();
    CStackedCallback(const CStackedCallback&) = delete;
    CStackedCallback& operator=(const CStackedCallback&) = delete;

    // A mask of 0 is refused.
    bool Add(uint32_t planeMask, MemCallback callback);
    // Removes the earliest registration of the callback. During a dispatch of
    // this stack the node is only marked (it is no longer called) and leaves
    // the list when the outermost dispatch ends, so the walk stays on the list.
    bool Remove(MemCallback callback);
    // Calls every callback whose mask meets planes. For an event that names an
    // element, the element's dispatch nesting is counted around the calls and
    // the result is that of leaving the dispatch; otherwise the result of the
    // last callback, or planes when none ran.
    int32_t Dispatch(uint32_t planes, MemEventRecord& event);
    uint32_t Count() const { return count_; }
    // No registration is linked, not even one removed during a dispatch.
    bool IsEmpty() const { return head_.next == &head_; }

private:
    void Release(CListNodeRepository::Node* node);
    void SweepRemoved();

    CListNodeRepository::Node head_;
    uint32_t count_ = 0;
    CListNodeRepository* pool_;
    uint32_t dispatching_ = 0;
    bool removedDuringDispatch_ = false;
};

}  // namespace vega

#include "CallbackStack.h"

#include "Element.h"

namespace vega {

namespace {
void Unlink(CListNodeRepository::Node* n)
{
    n->prev->next = n->next;
    n->next->prev = n->prev;
    n->next = n->prev = nullptr;
}
void LinkBefore(CListNodeRepository::Node* sentinel, CListNodeRepository::Node* n)
{
    n->prev = sentinel->prev;
    n->next = sentinel;
    sentinel->prev->next = n;
    sentinel->prev = n;
}
}  // namespace

CListNodeRepository::CListNodeRepository(uint32_t nodeCount) : block_(new Node[nodeCount])
{
    free_.next = free_.prev = &free_;
    for (uint32_t i = 0; i < nodeCount; ++i) {
        block_[i].fromBlock = true;
        LinkBefore(&free_, &block_[i]);
    }
    freeCount_ = nodeCount;
}

CListNodeRepository::~CListNodeRepository()
{
    // Heap nodes that were given back live in the free list; the block goes with block_.
    Node* n = free_.next;
    while (n != &free_) {
        Node* next = n->next;
        if (!n->fromBlock) delete n;
        n = next;
    }
}

CListNodeRepository::Node* CListNodeRepository::Take()
{
    if (free_.prev == &free_) return new Node();
    Node* n = free_.prev;
    Unlink(n);
    --freeCount_;
    return n;
}

void CListNodeRepository::GiveBack(Node* node)
{
    node->planeMask = 0;
    node->callback = nullptr;
    node->removed = false;
    LinkBefore(&free_, node);
    ++freeCount_;
}

CStackedCallback::CStackedCallback(CListNodeRepository* pool) : pool_(pool)
{
    head_.next = head_.prev = &head_;
}

CStackedCallback::~CStackedCallback()
{
    while (head_.next != &head_) {
        CListNodeRepository::Node* n = head_.next;
        Unlink(n);
        Release(n);
    }
}

void CStackedCallback::Release(CListNodeRepository::Node* n)
{
    if (pool_)
        pool_->GiveBack(n);
    else if (!n->fromBlock)
        delete n;
}

void CStackedCallback::SweepRemoved()
{
    removedDuringDispatch_ = false;
    for (CListNodeRepository::Node* n = head_.next; n != &head_;) {
        CListNodeRepository::Node* next = n->next;
        if (n->removed) {
            Unlink(n);
            Release(n);
        }
        n = next;
    }
}

bool CStackedCallback::Add(uint32_t planeMask, MemCallback callback)
{
    if (planeMask == 0) return false;
    CListNodeRepository::Node* n = pool_ ? pool_->Take() : new CListNodeRepository::Node();
    n->planeMask = planeMask;
    n->callback = callback;
    LinkBefore(&head_, n);
    ++count_;
    return true;
}

bool CStackedCallback::Remove(MemCallback callback)
{
    for (CListNodeRepository::Node* n = head_.next; n != &head_; n = n->next) {
        if (n->removed || n->callback != callback) continue;
        --count_;
        if (dispatching_ != 0) {
            // A callback of this stack is running: unlinking now would pull a
            // node out from under the walk.
            n->removed = true;
            removedDuringDispatch_ = true;
            return true;
        }
        Unlink(n);
        Release(n);
        return true;
    }
    return false;
}

int32_t CStackedCallback::Dispatch(uint32_t planes, MemEventRecord& event)
{
    if (event.element) event.element->EnterDispatch();
    event.dispatchedPlanes = planes;
    int32_t result = int32_t(planes);
    {
        // Callbacks may add and remove registrations of this stack, their own
        // included; removed nodes stay linked until the outermost dispatch ends.
        struct Walk {
            CStackedCallback& stack;
            explicit Walk(CStackedCallback& s) : stack(s) { ++stack.dispatching_; }
            ~Walk()
            {
                if (--stack.dispatching_ == 0 && stack.removedDuringDispatch_) stack.SweepRemoved();
            }
        } walk(*this);
        for (CListNodeRepository::Node* n = head_.next; n != &head_;) {
            CListNodeRepository::Node* next = n->next;
            if (!n->removed && (n->planeMask & planes) != 0 && n->callback) result = n->callback(&event);
            n = next;
        }
    }
    if (event.element) return event.element->LeaveDispatch();
    return result;
}

}  // namespace vega

#include "RootList.h"

#include <atomic>
#include <cstring>

namespace MMS {

RootList::RootList(Result* result, IMemAllocator* nodeAllocator, IMemAllocator* dataAllocator,
                   IMemAllocator* flagAllocator)
    : node_(nodeAllocator), data_(dataAllocator), flag_(flagAllocator), serial_(nextSerial())
{
    if (result)
        *result = kOk;
}

RootList::~RootList()
{
    removeAll();
}

uint64_t RootList::nextSerial()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Result RootList::checkId(const char* rootId)
{
    if (!rootId)
        return kErrArgument;
    size_t n = strnlen(rootId, kNameSize);
    return (n >= 1 && n <= kMaxNameLength) ? kOk : kErrArgument;
}

Result RootList::append(const char* rootId, std::unique_ptr<Root> root)
{
    Result r = checkId(rootId);
    if (isFailure(r))
        return r;
    if (find(rootId))
        return kErrExists;
    try {
        Entry e;
        std::memcpy(e.id, rootId, strnlen(rootId, kMaxNameLength));
        e.root = std::move(root);
        entries_.push_back(std::move(e));
        serial_ = nextSerial();
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    return kOk;
}

template <class Build>
Result RootList::addBuilt(const char* rootId, Build&& build)
{
    // The id is checked first so that nothing is built for a root that
    // could not be listed.
    Result r = checkId(rootId);
    if (isFailure(r))
        return r;
    if (find(rootId))
        return kErrExists;
    auto root = std::make_unique<Root>(&node_, &data_, &flag_);
    r = build(*root);
    if (isFailure(r))
        return r;
    return append(rootId, std::move(root));
}

Result RootList::addRoot(const char* rootId, const char* functionName, uint32_t collections,
                         uint32_t parameters, uint32_t stringSize)
{
    return addBuilt(rootId, [&](Root& root) {
        return root.constructDefine(functionName, collections, parameters, stringSize);
    });
}

Result RootList::addRootSharing(const char* rootId, const RootMemoryInfo& info)
{
    return addBuilt(rootId, [&](Root& root) { return root.buildFromMemoryInfo(info); });
}

Result RootList::addRootAttached(const char* rootId, const RootMemoryInfo& info, uint32_t modeBits,
                                 bool reservedBlock)
{
    return addBuilt(rootId, [&](Root& root) { return root.attachMemoryInfo(info, modeBits, reservedBlock); });
}

Root* RootList::find(const char* rootId) const
{
    if (!rootId)
        return nullptr;
    size_t n = strnlen(rootId, kNameSize);
    for (const Entry& e : entries_)
        if (strnlen(e.id, kNameSize) == n && std::memcmp(e.id, rootId, n) == 0)
            return e.root.get();
    return nullptr;
}

Root* RootList::getRoot(uint32_t position) const
{
    for (const Entry& e : entries_)
        if (position-- == 0)
            return e.root.get();
    return nullptr;
}

Result RootList::getRootId(char* id24, uint32_t position) const
{
    if (!id24)
        return kErrArgument;
    for (const Entry& e : entries_) {
        if (position-- == 0) {
            std::memcpy(id24, e.id, kNameSize);
            return kOk;
        }
    }
    return kErrNotFound;
}

Result RootList::removeRoot(const char* rootId)
{
    if (!rootId)
        return kErrArgument;
    size_t n = strnlen(rootId, kNameSize);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (strnlen(it->id, kNameSize) == n && std::memcmp(it->id, rootId, n) == 0) {
            // Its memory must outlive the roots attached over it.
            if (it->root->isBorrowedFrom())
                return kErrState;
            entries_.erase(it);
            serial_ = nextSerial();
            return kOk;
        }
    }
    return kOk;
}

void RootList::removeAll()
{
    // Roots attached to another root's memory go before it.
    while (!entries_.empty())
        entries_.pop_back();
    serial_ = nextSerial();
}

} // namespace MMS

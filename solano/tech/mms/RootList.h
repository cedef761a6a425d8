// The ordered list of a field's roots, keyed by root id, and the three
// allocators (node records, data memory, flags) from which its roots take
// their memory.
#pragma once
#include <cstdint>
#include <list>
#include <memory>

#include "Root.h"
#include "SharedMemWrapper.h"

namespace MMS {

class RootList {
public:
    // Null allocators mean the heap. result receives 0.
    RootList(Result* result, IMemAllocator* nodeAllocator = nullptr,
             IMemAllocator* dataAllocator = nullptr, IMemAllocator* flagAllocator = nullptr);
    ~RootList();
    RootList(const RootList&) = delete;
    RootList& operator=(const RootList&) = delete;

    // A root in define mode.
    Result addRoot(const char* rootId, const char* functionName, uint32_t collections,
                   uint32_t parameters, uint32_t stringSize);
    // A root sharing another root's layout, with memories of its own.
    Result addRootSharing(const char* rootId, const RootMemoryInfo& info);
    // A root over an existing memory image (mode bits as for Root::attachMemoryInfo).
    Result addRootAttached(const char* rootId, const RootMemoryInfo& info, uint32_t modeBits,
                           bool reservedBlock);

    Root* find(const char* rootId) const;
    // A null id names the first root.
    Root* findOrFirst(const char* rootId) const { return rootId ? find(rootId) : getFirst(); }
    Root* getRoot(uint32_t position) const;
    Root* getFirst() const { return entries_.empty() ? nullptr : entries_.front().root.get(); }
    uint32_t getCount() const { return static_cast<uint32_t>(entries_.size()); }
    Result getRootId(char* id24, uint32_t position) const;
    // 0 also when no root has that id; 0x80000004 (nothing removed) while a
    // root attached over its memory still borrows from it.
    Result removeRoot(const char* rootId);
    void removeAll();

    // Changes whenever a root is added or removed; unique in the process.
    uint64_t serial() const { return serial_; }

    SharedMemWrapper* nodeAllocator() { return &node_; }
    SharedMemWrapper* dataAllocator() { return &data_; }
    SharedMemWrapper* flagAllocator() { return &flag_; }

private:
    struct Entry {
        char id[kNameSize] = {};
        std::unique_ptr<Root> root;
    };
    Result append(const char* rootId, std::unique_ptr<Root> root);
    static Result checkId(const char* rootId);
    static uint64_t nextSerial();
    // Lists a new root once build(Root&) has set it up; defined in RootList.cpp, its only user.
    template <class Build>
    Result addBuilt(const char* rootId, Build&& build);

    SharedMemWrapper node_;
    SharedMemWrapper data_;
    SharedMemWrapper flag_;
    std::list<Entry> entries_;
    uint64_t serial_;
};

} // namespace MMS

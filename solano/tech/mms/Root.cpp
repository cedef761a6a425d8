#include "Root.h"

#include <atomic>
#include <cstring>

#include "SharedMemWrapper.h"
#include "olib_OVariant.h"

namespace MMS {

Root::Root(SharedMemWrapper* nodeAllocator, SharedMemWrapper* dataAllocator,
           SharedMemWrapper* flagAllocator)
    : nodeAlloc_(nodeAllocator), dataAlloc_(dataAllocator), flagAlloc_(flagAllocator)
{
    if (!nodeAlloc_ || !dataAlloc_ || !flagAlloc_) {
        heap_ = std::make_unique<SharedMemWrapper>(nullptr);
        if (!nodeAlloc_)
            nodeAlloc_ = heap_.get();
        if (!dataAlloc_)
            dataAlloc_ = heap_.get();
        if (!flagAlloc_)
            flagAlloc_ = heap_.get();
    }
}

uint64_t Root::nextLayoutStamp()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Root::~Root()
{
    releaseAll();
}

void Root::releaseAll()
{
    if (links_ && !(flags_ & kRootLinksBorrowed) && tree_) {
        for (uint32_t slot = 0; slot < tree_->totals().collectionNodes; ++slot) {
            ILinkPlugin* plugin = links_[slot];
            if (!plugin)
                continue;
            delete plugin->getCollection();
            plugin->detach();
            links_[slot] = nullptr;
        }
    }
    links_ = nullptr;
    ownLinks_.clear();
    attachedPlugins_ = 0;
    if (data_ && !(flags_ & kRootDataBorrowed))
        dataAlloc_->release(data_);
    data_ = nullptr;
    if (!(flags_ & kRootTasksBorrowed)) {
        if (writerBytes_)
            flagAlloc_->release(writerBytes_);
        tasks_.releaseAll(flagAlloc_);
    }
    writerBytes_ = nullptr;
    tree_.reset();  // the layout goes with its last user
    layoutStamp_ = nextLayoutStamp();
    lender_.reset();  // nothing of the lender is used any more
}

// ---- construction --------------------------------------------------------------

Result Root::constructDefine(const char* functionName, uint32_t collections, uint32_t parameters,
                             uint32_t stringSize)
{
    if (state_ != 0)
        return kErrState;
    Result r = tasks_.createTable(flagAlloc_);
    if (isFailure(r))
        return r;
    try {
        tree_ = std::make_shared<Tree>();
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    r = tree_->init(functionName, collections, parameters, stringSize, nodeAlloc_);
    if (isFailure(r))
        return r;
    if (collections || parameters)
        flags_ |= kRootReservedBlock;
    std::memcpy(functionName_, functionName, strnlen(functionName, kMaxNameLength));
    setState(kRootDefining);
    return kOk;
}

Result Root::buildFromMemoryInfo(const RootMemoryInfo& info)
{
    if (state_ != 0)
        return kErrState;
    if (!info.tree || !info.tree->laidOut() || info.dataSize == 0 || info.changeBitmapSize == 0 ||
        info.collectionBitmapSize == 0 || info.writerSize == 0 ||
        info.dataSize != info.tree->totals().dataSize)
        return kErrArgument;
    tree_ = info.tree;
    Result r = tasks_.createTable(flagAlloc_);
    if (isFailure(r))
        return r;
    r = fixLayout(false);
    if (isFailure(r))
        return r;
    std::memcpy(functionName_, info.functionName, kNameSize);
    functionName_[kMaxNameLength] = 0;
    std::memcpy(version_, info.version, kVersionSize);
    version_[kVersionSize - 1] = 0;
    setState(kRootLaidOut);
    return kOk;
}

Result Root::attachMemoryInfo(const RootMemoryInfo& info, uint32_t modeBits, bool reservedBlock)
{
    if (state_ != 0)
        return kErrState;
    if (!info.tree || !info.tree->laidOut())
        return kErrArgument;
    const TreeTotals& t = info.tree->totals();
    tree_ = info.tree;
    flags_ |= reservedBlock ? kRootReservedBlock : kRootTreeBorrowed;
    Result r = kOk;
    if (modeBits & 0x4) {
        if (!info.dataMemory || info.dataSize != t.dataSize)
            return kErrArgument;
        data_ = info.dataMemory;
        dataSize_ = info.dataSize;
        flags_ |= kRootDataBorrowed;
    } else if (modeBits & 0x1) {
        if (!info.dataMemory || info.dataSize != t.dataSize || !info.taskTable || !info.writerBytes ||
            info.writerSize != t.changeBits)
            return kErrArgument;
        data_ = info.dataMemory;
        dataSize_ = info.dataSize;
        writerBytes_ = info.writerBytes;
        writerSize_ = info.writerSize;
        flags_ |= kRootDataBorrowed | kRootTasksBorrowed;
        r = tasks_.adoptTable(info.taskTable);
        if (isFailure(r))
            return r;
        uint32_t changeBytes = (t.changeBits + 7) / 8;
        uint32_t collBytes = (t.collectionBits + 7) / 8;
        if (isFailure(tasks_.setChangeBitmapSize(changeBytes)) ||
            isFailure(tasks_.setCollectionBitmapSize(collBytes)))
            return kErrNoMemory;
    }
    if (!(flags_ & kRootTasksBorrowed)) {
        r = tasks_.createTable(flagAlloc_);
        if (isFailure(r))
            return r;
    }
    // What is not borrowed is taken fresh.
    if (!data_) {
        data_ = static_cast<uint8_t*>(dataAlloc_->allocate(t.dataSize ? t.dataSize : 1));
        if (!data_)
            return kErrNoMemory;
        // A caller's allocator need not hand out cleared memory.
        std::memset(data_, 0, t.dataSize ? t.dataSize : 1);
        dataSize_ = t.dataSize;
    }
    if (!(flags_ & kRootTasksBorrowed)) {
        writerSize_ = t.changeBits;
        writerBytes_ = static_cast<uint8_t*>(flagAlloc_->allocate(writerSize_));
        if (!writerBytes_)
            return kErrNoMemory;
        std::memset(writerBytes_, 0, writerSize_);
        if (isFailure(tasks_.setChangeBitmapSize((t.changeBits + 7) / 8)) ||
            isFailure(tasks_.setCollectionBitmapSize((t.collectionBits + 7) / 8)))
            return kErrNoMemory;
    }
    if (!(modeBits & 0x6) && info.linkTable) {
        links_ = info.linkTable;
        flags_ |= kRootLinksBorrowed;
        for (uint32_t s = 0; s < t.collectionNodes; ++s)
            if (links_[s])
                ++attachedPlugins_;
    } else {
        ownLinks_.assign(t.collectionNodes, nullptr);
        links_ = ownLinks_.data();
    }
    if (flags_ & (kRootDataBorrowed | kRootTasksBorrowed | kRootLinksBorrowed))
        lender_ = info.owner.lock();
    std::memcpy(functionName_, info.functionName, kNameSize);
    functionName_[kMaxNameLength] = 0;
    std::memcpy(version_, info.version, kVersionSize);
    version_[kVersionSize - 1] = 0;
    setState(kRootLaidOut);
    return kOk;
}

// ---- state ------------------------------------------------------------------------

Result Root::fixLayout(bool applyDefaults)
{
    Result r = tree_->layout();
    if (isFailure(r))
        return r == kErrNoMemory ? kErrNoMemory : kErrMissing;
    const TreeTotals& t = tree_->totals();
    // Data memory is never empty so that every element pointer is valid.
    uint8_t* data = static_cast<uint8_t*>(dataAlloc_->allocate(t.dataSize ? t.dataSize : 1));
    uint8_t* writers = static_cast<uint8_t*>(flagAlloc_->allocate(t.changeBits));
    if (!data || !writers) {
        if (data)
            dataAlloc_->release(data);
        if (writers)
            flagAlloc_->release(writers);
        return kErrNoMemory;
    }
    if (isFailure(tasks_.setChangeBitmapSize((t.changeBits + 7) / 8)) ||
        isFailure(tasks_.setCollectionBitmapSize((t.collectionBits + 7) / 8))) {
        dataAlloc_->release(data);
        flagAlloc_->release(writers);
        return kErrNoMemory;
    }
    std::memset(data, 0, t.dataSize ? t.dataSize : 1);
    std::memset(writers, 0, t.changeBits);
    data_ = data;
    dataSize_ = t.dataSize;
    writerBytes_ = writers;
    writerSize_ = t.changeBits;
    try {
        ownLinks_.assign(t.collectionNodes, nullptr);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    links_ = ownLinks_.data();
    if (applyDefaults) {
        Result d = tree_->applyDefaults(data_, writerBytes_, nullptr, 0, *tree_->top(), ElementPosition{},
                                        nullptr);
        // Values written by the definition are not changes anybody saw.
        std::memset(writerBytes_, 0, writerSize_);
        if (isFailure(d))
            return kErrAbsent;
    }
    return kOk;
}

Result Root::finishDefinition(bool applyDefaults)
{
    if (state_ == kRootLaidOut)
        return kOk;
    if (state_ != kRootDefining)
        return kErrState;
    Result r = fixLayout(applyDefaults);
    if (isFailure(r) && r != kErrAbsent)
        return r;
    setState(kRootLaidOut);
    return r;
}

Result Root::endDefinition(bool applyDefaults)
{
    if (state_ == kRootReady)
        return kFlagReady;
    if (state_ == kRootLaidOut) {
        setState(kRootReady);
        return kOk;
    }
    if (state_ != kRootDefining)
        return kErrState;
    Result r = fixLayout(applyDefaults);
    if (isFailure(r) && r != kErrAbsent)
        return r;
    setState(kRootReady);
    return r;
}

Result Root::setOrderNotify(OrderedNotify::ISetOrderedNotify* receiver)
{
    if (state_ != kRootReady)
        return kErrState;
    if (!receiver || notify_.hasReceiver())
        return 2;
    return isFailure(notify_.attachReceiver(receiver)) ? 2 : kOk;
}

Result Root::setFunctionName(const char* name)
{
    if (state_ != kRootDefining)
        return kErrState;
    if (!name)
        return kErrArgument;
    std::memset(functionName_, 0, sizeof functionName_);
    std::memcpy(functionName_, name, strnlen(name, kMaxNameLength));
    return kOk;
}

Result Root::getFunctionName(char* name24) const
{
    if (!name24)
        return kErrArgument;
    if (state_ != kRootReady)
        return kErrState;
    std::memcpy(name24, functionName_, kNameSize);
    return kOk;
}

Result Root::setVersion(const char* version)
{
    if (state_ != kRootDefining)
        return kErrState;
    if (!version)
        return kErrArgument;
    std::memset(version_, 0, sizeof version_);
    std::memcpy(version_, version, strnlen(version, kVersionSize - 1));
    return kOk;
}

Result Root::getVersion(char* version12) const
{
    if (!version12)
        return kErrArgument;
    if (state_ != kRootReady)
        return kErrState;
    std::memcpy(version12, version_, kVersionSize);
    return kOk;
}

// ---- definition ------------------------------------------------------------------------

Result Root::pathIds(const char* path, uint32_t length, uint32_t* ids, uint32_t* levels) const
{
    if (!tree_)
        return kErrMissing;
    return pathToNodeIds(*tree_, path, length, ids, kMaxLevels, levels);
}

Result Root::defineCollectionById(uint32_t* childNumber, const uint32_t* parentIds, uint32_t levels,
                                  const char* name, uint32_t arraySize)
{
    if (state_ != kRootDefining)
        return kErrState;
    if (levels > kMaxLevels - 1)
        return kErrEnd;
    const CollectionNode* parent = nullptr;
    Result r = resolveCollection(parentIds, levels, &parent);
    if (isFailure(r))
        return r;
    return tree_->addCollection(const_cast<CollectionNode&>(*parent), name, arraySize, childNumber);
}

Result Root::defineCollection(uint32_t* childNumber, const char* parentPath, uint32_t pathLength,
                              const char* name, uint32_t arraySize)
{
    uint32_t ids[kMaxLevels], levels = 0;
    Result r = pathIds(parentPath, pathLength, ids, &levels);
    if (isFailure(r))
        return r;
    return defineCollectionById(childNumber, ids, levels, name, arraySize);
}

Result Root::defineParameterById(uint32_t* childNumber, const uint32_t* parentIds, uint32_t levels,
                                 const ParameterSpec& spec)
{
    if (state_ != kRootDefining)
        return kErrState;
    if (levels > kMaxLevels - 1)
        return kErrEnd;
    const CollectionNode* parent = nullptr;
    Result r = resolveCollection(parentIds, levels, &parent);
    if (isFailure(r))
        return r;
    return tree_->addParameter(const_cast<CollectionNode&>(*parent), spec, childNumber);
}

Result Root::defineParameter(uint32_t* childNumber, const char* parentPath, uint32_t pathLength,
                             const ParameterSpec& spec)
{
    uint32_t ids[kMaxLevels], levels = 0;
    Result r = pathIds(parentPath, pathLength, ids, &levels);
    if (isFailure(r))
        return r;
    return defineParameterById(childNumber, ids, levels, spec);
}

// ---- tasks ----------------------------------------------------------------------------

Result Root::registerTask(uint32_t taskMask, uint32_t taskId, uint32_t bankCount, uint32_t writeIndex,
                          uint32_t readIndex)
{
    return tasks_.registerTask(flagAlloc_, taskMask, taskId, bankCount, writeIndex, readIndex);
}

Result Root::unregisterTask(uint32_t taskId)
{
    return tasks_.unregisterTask(flagAlloc_, taskId);
}

Result Root::getTaskTableInfo(TaskTableHeader** table, int64_t* firstRecord) const
{
    if (!table || !firstRecord)
        return kErrArgument;
    *table = tasks_.getTableHeader();
    *firstRecord = tasks_.getFirstTaskRecord();
    return kOk;
}

Result Root::hasPendingChanges(uint8_t* pending, uint32_t taskId) const
{
    if (state_ != kRootReady)
        return kErrState;
    return tasks_.hasPendingChanges(pending, taskId);
}

// ---- memory images -------------------------------------------------------------------------

Result Root::getMemoryInfo(RootMemoryInfo* info) const
{
    if (!info)
        return kErrArgument;
    if (state_ != kRootReady)
        return kErrState;
    *info = RootMemoryInfo{};
    info->tree = tree_;
    info->stringMemory = tree_->strings().base();
    info->stringSize = tree_->strings().capacity();
    info->tagData = tree_->tagData().data();
    info->tagSize = static_cast<uint32_t>(tree_->tagData().size());
    info->dataMemory = data_;
    info->dataSize = dataSize_;
    info->taskTable = tasks_.getTableHeader();
    info->changeBitmapSize = tasks_.getChangeBitmapSize();
    info->writerBytes = writerBytes_;
    info->writerSize = writerSize_;
    info->linkTable = links_;
    std::memcpy(info->functionName, functionName_, kNameSize);
    std::memcpy(info->version, version_, kVersionSize);
    info->collectionBitmapSize = tasks_.getCollectionBitmapSize();
    info->owner = borrowers_;
    return kOk;
}

Result Root::getMemoryInfoById(RootMemoryInfo* info, const uint32_t* ids, uint32_t levels) const
{
    if (!info)
        return kErrArgument;
    NodeRef ref;
    Result r = resolveReadyNode(ids, levels, &ref);
    if (isFailure(r))
        return r;
    if (ref.parameter)
        return kErrNotFound;
    std::shared_ptr<Tree> view = tree_;
    if (levels) {
        uint32_t tagOffset = 0;
        const CollectionNode* c = tree_->top();
        for (uint32_t k = 0; k < levels; ++k) {
            c = c->collections[ids[k] - c->parameters.size()];
            tagOffset += c->tagOffset;
        }
        r = Tree::makeSubtreeView(tree_, ref.collection, tagOffset, &view);
        if (isFailure(r))
            return r;
    }
    const TreeTotals& t = view->totals();
    *info = RootMemoryInfo{};
    info->tree = view;
    info->stringMemory = view->strings().base();
    info->stringSize = view->strings().capacity();
    info->tagData = view->tagData().data();
    info->tagSize = static_cast<uint32_t>(view->tagData().size());
    info->dataSize = t.dataSize;
    info->changeBitmapSize = (t.changeBits + 7) / 8;
    info->writerSize = t.changeBits;
    info->collectionBitmapSize = (t.collectionBits + 7) / 8;
    info->linkTable = links_ + (ref.collection->linkSlot - tree_->linkSlotBase());
    info->owner = borrowers_;
    std::memcpy(info->functionName, functionName_, kNameSize);
    std::memcpy(info->version, version_, kVersionSize);
    return kOk;
}

Result Root::setChannelLinker(IChannelLinker* linker)
{
    if (state_ != kRootReady)
        return kErrState;
    linker_ = linker;
    return kOk;
}

// ---- addresses -----------------------------------------------------------------------------

Result Root::getNodeIds(const char* path, uint32_t length, uint32_t* ids, uint32_t capacity,
                        uint32_t* levels) const
{
    if (Result r = requireReady(); isFailure(r))
        return r;
    return pathToNodeIds(*tree_, path, length, ids, capacity, levels);
}

Result Root::getPathText(const uint32_t* ids, uint32_t levels, char* buffer, uint32_t size,
                         bool absolute) const
{
    if (Result r = requireReady(); isFailure(r))
        return r;
    return nodeIdsToPath(*tree_, ids, levels, buffer, size, absolute);
}

Result Root::getNodeNumber(const uint32_t* ids, uint32_t levels, uint32_t* number) const
{
    if (Result r = requireReady(); isFailure(r))
        return r;
    return nodeNumberOf(*tree_, ids, levels, number);
}

Result Root::getNodeIdsByNumber(uint32_t number, uint32_t* ids, uint32_t capacity, uint32_t* levels) const
{
    if (Result r = requireReady(); isFailure(r))
        return r;
    return nodeIdsByNumber(*tree_, number, ids, capacity, levels);
}

Result Root::getAddressByElementNumber(uint32_t number, uint32_t* ids, uint32_t* indices,
                                       uint32_t capacity, uint32_t* levels) const
{
    if (Result r = requireReady(); isFailure(r))
        return r;
    return addressByElementNumber(*tree_, number, ids, indices, capacity, levels);
}

Result Root::getPathTextByElementNumber(uint32_t number, char* buffer, uint32_t size, bool absolute) const
{
    uint32_t ids[kMaxLevels], indices[kMaxLevels], levels = 0;
    Result r = getAddressByElementNumber(number, ids, indices, kMaxLevels, &levels);
    if (isFailure(r))
        return r;
    return nodeIdsToPath(*tree_, ids, levels, buffer, size, absolute);
}

Result Root::getMaxPathTextLength(bool absolute, uint32_t* length) const
{
    if (!length)
        return kErrArgument;
    if (Result r = requireReady(); isFailure(r))
        return r;
    *length = maxPathTextLength(*tree_, absolute);
    return kOk;
}

Result Root::getPathTextLength(const uint32_t* ids, uint32_t levels, bool absolute, uint32_t* length) const
{
    if (Result r = requireReady(); isFailure(r))
        return r;
    return pathTextLength(*tree_, ids, levels, absolute, length);
}

Result Root::getChildCountById(const uint32_t* ids, uint32_t levels, uint32_t* count) const
{
    if (!count)
        return kErrArgument;
    NodeRef ref;
    Result r = resolveReadyNode(ids, levels, &ref);
    if (isFailure(r))
        return r;
    *count = ref.parameter ? 0 : ref.collection->childCount();
    return kOk;
}

Result Root::getNodeName(const uint32_t* ids, uint32_t levels, char* name24) const
{
    if (!name24)
        return kErrArgument;
    NodeRef ref;
    Result r = resolveReadyNode(ids, levels, &ref);
    if (isFailure(r))
        return r;
    std::memcpy(name24, ref.parameter ? ref.parameter->name : ref.collection->name, kNameSize);
    return kOk;
}

Result Root::getChildNameById(const uint32_t* ids, uint32_t levels, uint32_t child, char* name24) const
{
    if (!name24)
        return kErrArgument;
    NodeRef ref;
    Result r = resolveReadyNode(ids, levels, &ref);
    if (isFailure(r))
        return r;
    if (ref.parameter)
        return kErrArgument;
    const CollectionNode* c = ref.collection;
    if (child >= c->childCount())
        return kErrMissing;
    const char* name = child < c->parameters.size() ? c->parameters[child]->name
                                                     : c->collections[child - c->parameters.size()]->name;
    std::memcpy(name24, name, kNameSize);
    return kOk;
}

Result Root::getNodeInfoById(const uint32_t* ids, uint32_t levels, uint8_t* isParameter, uint32_t* type,
                             uint32_t* elementSize, uint32_t* arraySize, uint32_t* maxIndices) const
{
    if (Result r = requireReady(); isFailure(r))
        return r;
    if (levels > kMaxLevels || (levels && !ids))
        return kErrNotFound;
    Result first = kOk;
    // Per-level highest indices, 0 for a level that cannot be read.
    const CollectionNode* c = tree_->top();
    const ParameterNode* prm = nullptr;
    for (uint32_t k = 0; k < levels; ++k) {
        uint32_t top = 0;
        if (c && !prm) {
            uint32_t p = static_cast<uint32_t>(c->parameters.size());
            if (ids[k] < p) {
                prm = c->parameters[ids[k]];
                top = prm->arraySize - 1;
                c = nullptr;
            } else if (ids[k] - p < c->collections.size()) {
                c = c->collections[ids[k] - p];
                top = c->arraySize - 1;
            } else {
                c = nullptr;
                if (!isFailure(first))
                    first = kErrNotFound;
            }
        } else if (!isFailure(first)) {
            first = kErrNotFound;
        }
        if (maxIndices)
            maxIndices[k] = top;
    }
    if (isFailure(first))
        return first;
    if (isParameter)
        *isParameter = prm ? 1 : 0;
    if (type)
        *type = prm ? prm->type : 0;
    if (elementSize)
        *elementSize = prm ? prm->elementSize : c->dataStride;
    if (arraySize)
        *arraySize = prm ? prm->arraySize : c->arraySize;
    return kOk;
}

Result Root::getElementNumberStrideById(const uint32_t* ids, uint32_t levels, uint32_t* stride) const
{
    if (!stride)
        return kErrArgument;
    NodeRef ref;
    Result r = resolveReadyNode(ids, levels, &ref);
    if (isFailure(r))
        return r;
    *stride = ref.parameter ? 1 : ref.collection->elementNumbersPerElement;
    return kOk;
}

Result Root::getChangeBitStrideById(const uint32_t* ids, uint32_t levels, uint32_t* stride) const
{
    if (!stride)
        return kErrArgument;
    NodeRef ref;
    Result r = resolveReadyNode(ids, levels, &ref);
    if (isFailure(r))
        return r;
    *stride = ref.parameter ? 1 : ref.collection->changeBitsPerElement;
    return kOk;
}

Result Root::getDepth(uint32_t* depth) const
{
    if (!depth)
        return kErrArgument;
    if (Result r = requireReady(); isFailure(r))
        return r;
    *depth = tree_->totals().depth;
    return kOk;
}

Result Root::getElementCount(uint32_t* count) const
{
    if (!count)
        return kErrArgument;
    if (Result r = requireReady(); isFailure(r))
        return r;
    *count = tree_->totals().elementCount;
    return kOk;
}

Result Root::countTagRecords(uint32_t* collections, uint32_t* parameters) const
{
    if (!collections || !parameters)
        return kErrArgument;
    if (Result r = requireReady(); isFailure(r))
        return r;
    *collections = tree_->totals().collectionNodes;
    *parameters = tree_->totals().nodeCount - tree_->totals().collectionNodes;
    return kOk;
}

Result Root::getLayoutDigest(char* digest36) const
{
    if (!digest36)
        return kErrArgument;
    if (Result r = requireReady(); isFailure(r))
        return r;
    std::memcpy(digest36, tree_->digest(), kDigestSize);
    return kOk;
}

// ---- attributes ----------------------------------------------------------------------------

Result Root::resolveReadyNode(const uint32_t* ids, uint32_t levels, NodeRef* ref) const
{
    if (Result r = requireReady(); isFailure(r))
        return r;
    return resolveNode(*tree_, ids, levels, ref);
}

Result Root::resolveReadyAddress(const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                 ResolvedAddress* a) const
{
    if (Result r = requireReady(); isFailure(r))
        return r;
    return resolveAddress(*tree_, ids, indices, levels, a);
}

Result Root::resolveCollection(const uint32_t* ids, uint32_t levels, const CollectionNode** collection) const
{
    NodeRef ref;
    Result r = resolveNode(*tree_, ids, levels, &ref);
    if (isFailure(r))
        return r;
    if (ref.parameter)
        return kErrNotFound;
    *collection = ref.collection;
    return kOk;
}

Result Root::resolveParameter(const uint32_t* ids, uint32_t levels, const ParameterNode** prm) const
{
    NodeRef ref;
    Result r = resolveReadyNode(ids, levels, &ref);
    if (isFailure(r))
        return r;
    if (!ref.parameter)
        return kErrNotFound;
    *prm = ref.parameter;
    return kOk;
}

Result Root::getPrmTypeById(uint32_t* type, const uint32_t* ids, uint32_t levels) const
{
    if (!type)
        return kErrArgument;
    const ParameterNode* p = nullptr;
    Result r = resolveParameter(ids, levels, &p);
    if (isFailure(r))
        return r;
    *type = p->type;
    return kOk;
}

#define MMS_ATTRIBUTE_GETTER(Name, Bit)                                                         \
    Result Root::Name(OVariant* value, const uint32_t* ids, uint32_t levels) const              \
    {                                                                                           \
        if (!value)                                                                             \
            return kErrArgument;                                                                \
        const ParameterNode* p = nullptr;                                                       \
        Result r = resolveParameter(ids, levels, &p);                                           \
        if (isFailure(r))                                                                       \
            return r;                                                                           \
        return attributeValue(*p, Bit, tree_->stringBase(), *value);                            \
    }
MMS_ATTRIBUTE_GETTER(getPrmMinById, kHasMinimum)
MMS_ATTRIBUTE_GETTER(getPrmMaxById, kHasMaximum)
MMS_ATTRIBUTE_GETTER(getPrmStepById, kHasStep)
MMS_ATTRIBUTE_GETTER(getPrmNominalById, kHasNominal)
#undef MMS_ATTRIBUTE_GETTER

Result Root::getPrmDefaultById(OVariant* value, const uint32_t* ids, const uint32_t* indices, uint32_t levels)
{
    if (!value)
        return kErrArgument;
    const ParameterNode* p = nullptr;
    Result r = resolveParameter(ids, levels, &p);
    if (isFailure(r))
        return r;
    // The link plug-ins on the path may supply it, the root's first; one that
    // does not leaves it to those mounted deeper.
    if (attachedPlugins_ && indices) {
        ResolvedAddress a;
        if (!isFailure(resolveAddress(*tree_, ids, indices, levels, &a))) {
            for (uint32_t k = 0; k < a.count; ++k) {
                ILinkPlugin* plugin = links_[a.path[k].collection->linkSlot - tree_->linkSlotBase()];
                if (!plugin)
                    continue;
                MMS_PLUGIN_STRUCT context;
                context.isArray = a.path[k].collection->arraySize > 1;
                context.arraySize = a.path[k].collection->arraySize;
                if (plugin->defaultHook(value, a.path[k].index, ids + k, indices + k, levels - k, &context) > 0)
                    return kOk;
            }
        }
    }
    return attributeValue(*p, kHasDefault, tree_->stringBase(), *value);
}

namespace {
// Stored texts are copied by their length; the caller's buffer gets the terminator.
Result copyNodeText(char* buffer, uint32_t size, const char* text, uint32_t length)
{
    if (size < length + 1)
        return kErrArgument;
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return kOk;
}
} // namespace

Result Root::getPrmInfoById(PrmInfo* info, const uint32_t* ids, uint32_t levels) const
{
    if (!info)
        return kErrArgument;
    const ParameterNode* p = nullptr;
    Result r = resolveParameter(ids, levels, &p);
    if (isFailure(r))
        return r;
    const char* strings = tree_->stringBase();
    info->type = p->type;
    if (info->minimum && p->type != kTypeString)
        attributeValue(*p, kHasMinimum, strings, *info->minimum);
    if (info->maximum)
        attributeValue(*p, kHasMaximum, strings, *info->maximum);
    if (info->defaultValue)
        attributeValue(*p, kHasDefault, strings, *info->defaultValue);
    if (info->step && p->type != kTypeString)
        attributeValue(*p, kHasStep, strings, *info->step);
    if (info->nominal)
        attributeValue(*p, kHasNominal, strings, *info->nominal);
    auto shortText = [&](int32_t offset, uint32_t length, uint32_t* outLength, char* out4) {
        std::memset(out4, 0, 4);
        *outLength = p->type == kTypeString ? 0 : length;
        if (p->type != kTypeString && length >= 1 && length <= 3 && strings)
            std::memcpy(out4, strings + offset, length);
    };
    shortText(p->unitOffset, p->unitLength, &info->unitLength, info->unit);
    info->scaling = p->scaling;
    info->kind = p->kind;
    shortText(p->nameFormatOffset, p->nameFormatLength, &info->nameFormatLength, info->nameFormat);
    return kOk;
}

Result Root::getPrmUnitLengthById(uint32_t* length, const uint32_t* ids, uint32_t levels) const
{
    if (!length)
        return kErrArgument;
    const ParameterNode* p = nullptr;
    Result r = resolveParameter(ids, levels, &p);
    if (isFailure(r))
        return r;
    if (p->type == kTypeString)
        return kErrArgument;
    *length = p->unitLength;
    return kOk;
}

Result Root::getPrmUnitById(char* buffer, uint32_t size, const uint32_t* ids, uint32_t levels) const
{
    if (!buffer || size == 0)
        return kErrArgument;
    const ParameterNode* p = nullptr;
    Result r = resolveParameter(ids, levels, &p);
    if (isFailure(r))
        return r;
    if (p->type == kTypeString)
        return kErrArgument;
    if (p->unitLength == 0)
        return kOk;
    return copyNodeText(buffer, size, tree_->stringBase() + p->unitOffset, p->unitLength);
}

Result Root::getPrmScalingById(uint32_t* scaling, const uint32_t* ids, uint32_t levels) const
{
    if (!scaling)
        return kErrArgument;
    const ParameterNode* p = nullptr;
    Result r = resolveParameter(ids, levels, &p);
    if (isFailure(r))
        return r;
    *scaling = p->scaling;
    return kOk;
}

Result Root::getPrmKindById(uint32_t* kind, const uint32_t* ids, uint32_t levels) const
{
    if (!kind)
        return kErrArgument;
    const ParameterNode* p = nullptr;
    Result r = resolveParameter(ids, levels, &p);
    if (isFailure(r))
        return r;
    *kind = p->kind;
    return kOk;
}

Result Root::getPrmNameFormatLengthById(uint32_t* length, const uint32_t* ids, uint32_t levels) const
{
    if (!length)
        return kErrArgument;
    const ParameterNode* p = nullptr;
    Result r = resolveParameter(ids, levels, &p);
    if (isFailure(r))
        return r;
    // Like the unit, a name format has no meaning for strings.
    if (p->type == kTypeString)
        return kErrArgument;
    *length = p->nameFormatLength;
    return kOk;
}

Result Root::getPrmNameFormatById(char* buffer, uint32_t size, const uint32_t* ids, uint32_t levels) const
{
    if (!buffer || size == 0)
        return kErrArgument;
    const ParameterNode* p = nullptr;
    Result r = resolveParameter(ids, levels, &p);
    if (isFailure(r))
        return r;
    buffer[0] = 0;
    if (p->nameFormatLength == 0)
        return kErrAbsent;
    return copyNodeText(buffer, size, tree_->stringBase() + p->nameFormatOffset, p->nameFormatLength);
}

} // namespace MMS

// MMS::Base: field state, definition, roots and client-task registrations.
#include <cstddef>
#include <cstring>

#include "FieldImpl.h"
#include "SharedMemWrapper.h"

namespace MMS {

namespace {
constexpr uint8_t kAny = 0;
constexpr uint8_t kDefining = 1;
constexpr uint8_t kReady = 2;
constexpr uint8_t kDefiningOrReady = 3;

} // namespace

Base::Base(IEventFlagTrigger* trigger, IMemAllocator* nodeAllocator, IMemAllocator* dataAllocator,
           IMemAllocator* flagAllocator)
    : trigger_(trigger)
{
    Result r = kErrMissing;
    list_ = std::make_unique<RootList>(&r, nodeAllocator, dataAllocator, flagAllocator);
    if (r == kOk) {
        state_ = kFieldReady;
    } else {
        list_.reset();
        state_ = kFieldFailed;
    }
}

Base::~Base()
{
    registrations_.clear();
    if (list_)
        list_->removeAll();
}

Result Base::need(uint8_t states) const
{
    switch (states) {
    case kAny: return kOk;
    case kDefining: return state_ == kFieldDefining ? kOk : kErrState;
    case kReady: return state_ == kFieldReady ? kOk : kErrState;
    default: return (state_ == kFieldDefining || state_ == kFieldReady) ? kOk : kErrState;
    }
}

Result Base::find(uint8_t states, const char* rootId, Root** root) const
{
    if (Result r = need(states); r != kOk)
        return r;
    if (!list_)
        return kErrMissing;
    *root = list_->findOrFirst(rootId);
    return *root ? kOk : kErrNotFound;
}

Result Base::pathIds(Root* root, const char* path, uint32_t length, Ids* ids) const
{
    // Laid-out roots (link plug-ins are attached then) convert over their tree.
    if (root->getRootState() == kRootLaidOut && root->tree())
        return pathToNodeIds(*root->tree(), path, length, ids->v, kMaxLevels, &ids->n);
    return root->getNodeIds(path, length, ids->v, kMaxLevels, &ids->n);
}

void Base::raise(Result result, bool notifyWriter, uint32_t writerTask, Root* root)
{
    if (!trigger_ || isFailure(result) || !(result & kFlagChanged) || !root)
        return;
    trigger_->raise(notifyWriter ? 1 : 0, writerTask, root->getTaskChain());
}

IEventFlagTrigger* Base::getEventFlagTrigger() { return trigger_; }
IMutex* Base::getMutex() { return nullptr; }

Result Base::getState(uint8_t* state)
{
    if (!state)
        return kErrArgument;
    *state = state_;
    return kOk;
}

Result Base::getRootState(const char* rootId, uint8_t* state)
{
    Root* root = nullptr;
    if (Result r = find(kDefiningOrReady, rootId, &root); r != kOk)
        return r;
    if (!state)
        return kErrArgument;
    *state = root->getRootState();
    return kOk;
}

Result Base::beginDefinition()
{
    if (state_ == kFieldDefining)
        return kOk;
    if (state_ != kFieldReady)
        return kErrState;
    ++definitions_;
    state_ = kFieldDefining;
    return kOk;
}

uint32_t Base::getDefinitionCount() { return definitions_; }

Result Base::finishDefinition(bool applyDefaults)
{
    if (Result r = need(kDefining); r != kOk)
        return r;
    Result last = kOk;
    bool absent = false;
    for (uint32_t i = 0; i < list_->getCount(); ++i) {
        Root* root = list_->getRoot(i);
        if (root->getRootState() != kRootDefining)
            continue;  // laid out already (or built from a memory record)
        last = root->finishDefinition(applyDefaults);
        if (last == kErrAbsent) {
            absent = true;
            continue;
        }
        if (isFailure(last))
            return last;
    }
    return absent ? kErrAbsent : last;
}

Result Base::endDefinition(bool applyDefaults)
{
    if (state_ == kFieldReady)
        return kOk;
    if (state_ != kFieldDefining)
        return kErrState;
    bool absent = false;
    for (uint32_t i = 0; i < list_->getCount(); ++i) {
        Root* root = list_->getRoot(i);
        Result r = root->endDefinition(applyDefaults);
        if (r == kErrAbsent) {
            mms_log("[ %s ] Parameters without default value found.\n", "MMS::DEFAULT");
            absent = true;
            r = kOk;
        }
        if (isFailure(r))
            return r;
        if (!(r & kFlagReady)) {
            if (Result a = applyRegistrations(root); isFailure(a))
                return a;
            if (trigger_)
                trigger_->raise(1, 0, root->getTaskChain());
        }
    }
    state_ = kFieldReady;
    return absent ? kErrAbsent : kOk;
}

Result Base::applyRegistrations(Root* root)
{
    for (const Registration& reg : registrations_) {
        Result r = root->registerTask(reg.taskMask, reg.taskId, reg.bankCount, reg.writeIndex, reg.readIndex);
        if (isFailure(r))
            return r;
        root->setTaskFlag(1, reg.taskId);
    }
    return kOk;
}

Result Base::registerAddedRoot(const char* rootId, Result added)
{
    if (isFailure(added))
        return added;
    // A root the registered tasks cannot join would be half set up: take it out again.
    if (Result a = applyRegistrations(list_->find(rootId)); isFailure(a)) {
        list_->removeRoot(rootId);
        return a;
    }
    return added;
}

Result Base::defineRoot(const char* rootId, const char* name, uint32_t collections, uint32_t parameters,
                        uint32_t stringSize)
{
    if (Result r = need(kDefining); r != kOk)
        return r;
    return list_->addRoot(rootId, name, collections, parameters, stringSize);
}


Result Base::defineRootByCopy(const char* rootId, const RootMemoryInfo* info)
{
    if (Result r = need(kDefining); r != kOk)
        return r;
    if (!info || !rootId)
        return kErrArgument;
    return registerAddedRoot(rootId, list_->addRootSharing(rootId, *info));
}

Result Base::defineRootAttached(const char* rootId, const RootMemoryInfo* info, uint32_t mode)
{
    if (Result r = need(kDefining); r != kOk)
        return r;
    if (!info || !rootId)
        return kErrArgument;
    return registerAddedRoot(rootId, list_->addRootAttached(rootId, *info, mode, false));
}

Result Base::defineRootAttachedBlock(const char* rootId, const RootMemoryInfo* info, uint32_t mode)
{
    if (Result r = need(kDefining); r != kOk)
        return r;
    if (!info || !rootId)
        return kErrArgument;
    return registerAddedRoot(rootId, list_->addRootAttached(rootId, *info, mode, true));
}

Result Base::removeRoot(const char* rootId)
{
    if (Result r = need(kDefining); r != kOk)
        return r;
    // A null id names the first root, as everywhere else.
    char firstId[kNameSize + 1] = {};
    if (!rootId && list_->getCount() && !isFailure(list_->getRootId(firstId, 0)))
        rootId = firstId;
    Root* root = rootId ? list_->find(rootId) : nullptr;
    if (!root) {
        state_ = kFieldReady;
        return kErrNotFound;
    }
    // Refused before anything is told or unregistered: the root stays as it
    // was while another root borrows its memory.
    if (root->isBorrowedFrom()) {
        state_ = kFieldReady;
        return kErrState;
    }
    if (trigger_)
        trigger_->raise(1, 0, root->getTaskChain());
    for (const Registration& reg : registrations_) {
        // Every registration counts once on a root.
        root->unregisterTask(reg.taskId);
    }
    const Result r = list_->removeRoot(rootId);
    state_ = kFieldReady;
    return r;
}

Base::Registration* Base::registration(uint32_t taskId)
{
    for (Registration& reg : registrations_) {
        if (reg.taskId == taskId)
            return &reg;
    }
    return nullptr;
}

Result Base::getTaskFlag(const char* rootId, uint32_t taskId, bool clear)
{
    Root* root = nullptr;
    if (Result r = find(kReady, rootId, &root); r != kOk)
        return r;
    const Result flag = root->getTaskFlag(taskId);
    if (!isFailure(flag) && clear)
        root->setTaskFlag(0, taskId);
    return flag;
}

Result Base::registerEventFlags(uint32_t taskMask, uint32_t taskId, uint32_t bankCount, bool markAll)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    if (taskId == 0)
        return kErrArgument;
    if (registration(taskId))
        return kErrExists;
    Registration reg{taskId, bankCount, taskMask, 0, 0};
    const uint32_t count = list_->getCount();
    for (uint32_t i = 0; i < count; ++i) {
        const Result r = list_->getRoot(i)->registerTask(taskMask, taskId, bankCount, 0, 0);
        if (isFailure(r)) {
            for (uint32_t k = 0; k < i; ++k)
                list_->getRoot(k)->unregisterTask(taskId);
            return r;
        }
    }
    registrations_.push_back(reg);
    if (markAll) {
        for (uint32_t i = 0; i < count; ++i)
            list_->getRoot(i)->setAllChanged(taskId);
        if (trigger_) {
            // A chain of one record: only the new task reads everything once.
            struct OneRecord {
                TaskTableHeader header;
                TaskRecord record;
            } one{{0}, {0, taskId, 0}};
            const TaskChain chain{reinterpret_cast<const uint8_t*>(&one),
                                  static_cast<int64_t>(offsetof(OneRecord, record))};
            trigger_->raise(1, 0, chain);
        }
    }
    return kOk;
}

Result Base::unregisterEventFlags(uint32_t taskId)
{
    if (Result r = need(kReady); r != kOk)
        return r;
    for (auto it = registrations_.begin(); it != registrations_.end(); ++it) {
        if (it->taskId == taskId) {
            for (uint32_t i = 0; i < list_->getCount(); ++i)
                list_->getRoot(i)->unregisterTask(taskId);
            registrations_.erase(it);
            return kOk;
        }
    }
    return kOk;
}

Result Base::advanceTaskBank(uint32_t taskId, uint32_t Registration::*bank,
                             Result (Root::*select)(uint32_t, uint32_t))
{
    if (Result r = need(kReady); r != kOk)
        return r;
    Registration* reg = registration(taskId);
    if (!reg)
        return kErrNoEntry;
    if (reg->bankCount <= 1)
        return kOk;
    // The bank index is kept once per task, so every root is switched to the same one.
    reg->*bank = (reg->*bank + 1) % reg->bankCount;
    for (uint32_t i = 0; i < list_->getCount(); ++i)
        (list_->getRoot(i)->*select)(taskId, reg->*bank);
    return kOk;
}

Result Base::selectTaskWriteBitmap(uint32_t taskId)
{
    return advanceTaskBank(taskId, &Registration::writeIndex, &Root::selectTaskWriteBitmap);
}

Result Base::selectTaskReadBitmap(uint32_t taskId)
{
    return advanceTaskBank(taskId, &Registration::readIndex, &Root::selectTaskReadBitmap);
}

Result Base::setOrderNotify(const char* rootId, OrderedNotify::ISetOrderedNotify* notifier)
{
    Root* root = nullptr;
    if (Result r = find(kReady, rootId, &root); r != kOk)
        return r;
    return root->setOrderNotify(notifier);
}

Result Base::setFunctionName(const char* rootId, const char* text)
{
    Root* root = nullptr;
    if (Result r = find(kDefining, rootId, &root); r != kOk)
        return r;
    return root->setFunctionName(text);
}

Result Base::setVersion(const char* rootId, const char* text)
{
    Root* root = nullptr;
    if (Result r = find(kDefining, rootId, &root); r != kOk)
        return r;
    return root->setVersion(text);
}

Result Base::defineCollectionById(uint32_t* nodeId, const char* rootId, const uint32_t* parentIds,
                                  uint32_t parentLevels, const char* name, uint32_t arraySize)
{
    Root* root = nullptr;
    if (Result r = find(kDefining, rootId, &root); r != kOk)
        return r;
    return root->defineCollectionById(nodeId, parentIds, parentLevels, name, arraySize);
}

Result Base::defineCollection(uint32_t* nodeId, const char* rootId, const char* parentPath, uint32_t pathLength,
                              const char* name, uint32_t arraySize)
{
    Root* root = nullptr;
    if (Result r = find(kDefining, rootId, &root); r != kOk)
        return r;
    return root->defineCollection(nodeId, parentPath, pathLength, name, arraySize);
}

namespace {
ParameterSpec specOf(const char* name, uint32_t arraySize, uint32_t typeCode, const OVariant* minimum,
                     const OVariant* maximum, const OVariant* defaultValue, const OVariant* step,
                     const OVariant* nominal, const char* unit, uint32_t unitLength, uint32_t scaling, uint32_t kind,
                     const char* nameFormat, uint32_t nameFormatLength)
{
    ParameterSpec s;
    s.name = name;
    s.arraySize = arraySize;
    s.type = typeCode;
    s.minimum = minimum;
    s.maximum = maximum;
    s.defaultValue = defaultValue;
    s.step = step;
    s.nominal = nominal;
    s.unit = unit;
    s.unitLength = unitLength;
    s.scaling = scaling;
    s.kind = kind;
    s.nameFormat = nameFormat;
    s.nameFormatLength = nameFormatLength;
    return s;
}
} // namespace

Result Base::defineParameterById(uint32_t* nodeId, const char* rootId, const uint32_t* parentIds,
                                 uint32_t parentLevels, const char* name, uint32_t arraySize, uint32_t typeCode,
                                 const OVariant* minimum, const OVariant* maximum, const OVariant* defaultValue,
                                 const OVariant* step, const OVariant* nominal, const char* unit,
                                 uint32_t unitLength, uint32_t scaling, uint32_t kind, const char* nameFormat,
                                 uint32_t nameFormatLength)
{
    Root* root = nullptr;
    if (Result r = find(kDefining, rootId, &root); r != kOk)
        return r;
    return root->defineParameterById(nodeId, parentIds, parentLevels,
                                     specOf(name, arraySize, typeCode, minimum, maximum, defaultValue, step,
                                            nominal, unit, unitLength, scaling, kind, nameFormat,
                                            nameFormatLength));
}

Result Base::defineParameter(uint32_t* nodeId, const char* rootId, const char* parentPath, uint32_t pathLength,
                             const char* name, uint32_t arraySize, uint32_t typeCode, const OVariant* minimum,
                             const OVariant* maximum, const OVariant* defaultValue, const OVariant* step,
                             const OVariant* nominal, const char* unit, uint32_t unitLength, uint32_t scaling,
                             uint32_t kind, const char* nameFormat, uint32_t nameFormatLength)
{
    Root* root = nullptr;
    if (Result r = find(kDefining, rootId, &root); r != kOk)
        return r;
    return root->defineParameter(nodeId, parentPath, pathLength,
                                 specOf(name, arraySize, typeCode, minimum, maximum, defaultValue, step, nominal,
                                        unit, unitLength, scaling, kind, nameFormat, nameFormatLength));
}

Result Base::refuseRemoval(const char* rootId) const
{
    Root* root = nullptr;
    if (Result r = find(kDefining, rootId, &root); r != kOk)
        return r;
    return kErrUnsupported;  // trees only grow while they are defined
}

Result Base::removeCollectionById(const char* rootId, const uint32_t*, uint32_t)
{
    return refuseRemoval(rootId);
}

Result Base::removeCollection(const char* rootId, const char*, uint32_t)
{
    return refuseRemoval(rootId);
}

Result Base::removeParameterById(const char* rootId, const uint32_t*, uint32_t)
{
    return refuseRemoval(rootId);
}

Result Base::removeParameter(const char* rootId, const char*, uint32_t)
{
    return refuseRemoval(rootId);
}

Result Base::copyRoot(const char*, const char*, uint32_t, uint32_t, uint32_t, bool, uint32_t, uint32_t)
{
    return kErrMissing;
}

Result Base::copyPrm(const char*, IField*, const char*, uint32_t, uint32_t, uint32_t, bool, uint32_t, uint32_t)
{
    return kErrMissing;
}

Result Base::getRootNum(uint32_t* count)
{
    if (Result r = need(kDefiningOrReady); r != kOk)
        return r;
    if (!count)
        return kErrArgument;
    *count = list_->getCount();
    return kOk;
}

Result Base::getRootId(char* id24, uint32_t index)
{
    if (Result r = need(kDefiningOrReady); r != kOk)
        return r;
    if (!id24)
        return kErrArgument;
    return list_->getRootId(id24, index);
}

Result Base::getMemoryInfo(const char* rootId, RootMemoryInfo* info)
{
    Root* root = nullptr;
    if (Result r = find(kReady, rootId, &root); r != kOk)
        return r;
    if (!info)
        return kErrArgument;
    *info = RootMemoryInfo{};
    return root->getMemoryInfo(info);
}

namespace {
// The root's range flags from the caller's two option words.
uint32_t translateOptions(uint32_t o, uint32_t p)
{
    if (o & 0x01)
        p |= 0x2;
    if (o & 0x04)
        p |= 0x1;
    if (o & 0x20)
        p |= 0x4;
    if (o & 0x80)
        p |= 0x1;
    return p;
}
} // namespace

Result Base::loadMemoryImage(const char* targetRootId, const RootMemoryInfo& source, uint32_t copyFlags,
                             uint32_t option, uint32_t option2, uint32_t writerTask, const uint8_t* sourceBitmap)
{
    Root* root = nullptr;
    if (Result r = find(kReady, targetRootId, &root); r != kOk)
        return r;
    const Result r = root->loadMemoryImage(source, copyFlags, translateOptions(option, option2), sourceBitmap);
    if (!(option & 0x2))
        raise(r, true, writerTask, root);
    return r;
}

Result Base::clearAllChanged(const char* rootId, uint32_t taskId)
{
    Root* root = nullptr;
    if (Result r = find(kReady, rootId, &root); r != kOk)
        return r;
    return root->clearAllChanged(taskId);
}

uint8_t* Base::getTaskChangeBitmap(const char* rootId, uint32_t taskId)
{
    Root* root = nullptr;
    if (find(kReady, rootId, &root) != kOk)
        return nullptr;
    return root->getTaskChangeBitmap(taskId);
}

Result Base::getPrmByIdKept(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                            uint32_t levels, KeptElement& kept, uint32_t)
{
    // The root found for this read before is taken again while the list is
    // the one it came from and unchanged, and the id the same; the root
    // itself checks its layout and the address below.
    Root* root = nullptr;
    if (Result r = need(kReady); r != kOk)
        return r;
    const bool same = list_ && kept.root && kept.list == list_.get() && kept.listSerial == list_->serial() &&
                      (rootId ? !kept.firstRoot && std::strncmp(kept.rootId, rootId, kNameSize) == 0
                              : kept.firstRoot);
    if (same)
        root = static_cast<Root*>(const_cast<void*>(kept.root));
    else if (Result found = find(kReady, rootId, &root); found != kOk)
        return found;
    const Result r = root->getPrmByIdKept(value, ids, indices, levels, kept);
    // Noted after the read: the root's resolution may start the kept element anew.
    if (!same && kept.root == root) {
        kept.list = list_.get();
        kept.listSerial = list_->serial();
        kept.firstRoot = rootId == nullptr;
        if (rootId)
            std::strncpy(kept.rootId, rootId, kNameSize);
        else
            kept.rootId[0] = '\0';
    }
    return r;
}

bool Base::readKeptElement(OVariant* value, const KeptElement& kept, uint32_t)
{
    // As getPrmByIdKept when its root is taken from kept: the same list,
    // unchanged, and a named root (the root id itself the caller vouches
    // for, having read this address by it before).
    if (need(kReady) != kOk || !list_ || !kept.root || kept.firstRoot || kept.list != list_.get() ||
        kept.listSerial != list_->serial())
        return false;
    return static_cast<const Root*>(kept.root)->readKeptElement(value, kept);
}

// Exposed for the access half of the implementation.
uint32_t fieldTranslateOptions(uint32_t o, uint32_t p) { return translateOptions(o, p); }

} // namespace MMS

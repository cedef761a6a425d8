// MMS::Field construction, locking and the copies between roots.
#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include "FieldImpl.h"
#include "SharedMemWrapper.h"

namespace MMS {

MutexLock::MutexLock(IMutex* mutex, uint32_t flags) : mutex_(mutex), flags_(0)
{
    if (!mutex_)
        return;
    // Access, then write, then read; what was taken stays recorded so the
    // destructor gives back exactly that. Written out step by step: every
    // single value read passes here.
    Result r = kOk;
    // A value read: both holds in one call, so a lock can look up its
    // caller once for the pair.
    if (flags == 3) {
        if (r = mutex_->lockAccessRead(&token_); isFailure(r)) {
            result_ = r;
            return;
        }
        flags_ = kAccessRead;
        return;
    }
    if (flags & 1) {
        if (r = mutex_->lock(); isFailure(r)) {
            result_ = r;
            return;
        }
        flags_ |= 1;
    }
    if (flags & 4) {
        if (r = mutex_->lockWrite(); isFailure(r)) {
            result_ = r;
            return;
        }
        flags_ |= 4;
    }
    if (flags & 2) {
        if (r = mutex_->lockRead(); isFailure(r)) {
            result_ = r;
            return;
        }
        flags_ |= 2;
    }
}

MutexLock::~MutexLock()
{
    if (!mutex_)
        return;
    if (flags_ == kAccessRead) {
        mutex_->unlockAccessRead(token_);
        return;
    }
    if (flags_ & 2)
        mutex_->unlockRead();
    if (flags_ & 4)
        mutex_->unlockWrite();
    if (flags_ & 1)
        mutex_->unlock();
}

Result RecursiveMutex::lockRead()
{
    mutex_.lock();
    return kOk;
}
Result RecursiveMutex::unlockRead()
{
    mutex_.unlock();
    return kOk;
}
Result RecursiveMutex::lockWrite()
{
    mutex_.lock();
    return kOk;
}
Result RecursiveMutex::unlockWrite()
{
    mutex_.unlock();
    return kOk;
}
Result RecursiveMutex::lock()
{
    mutex_.lock();
    return kOk;
}
Result RecursiveMutex::unlock()
{
    mutex_.unlock();
    return kOk;
}

namespace {

// Both fields' mutexes for one copy. Two tasks copying between the same two
// fields in opposite directions must not each hold one mutex and wait for the
// other, so both are always taken in one fixed order (by address) and
// released in the reverse order, whichever field started the copy.
class DualMutex : public IMutex {
public:
    DualMutex(IMutex* a, IMutex* b)
    {
        if (a && b && a != b && std::less<IMutex*>()(b, a))
            std::swap(a, b);
        first_ = a;
        second_ = (b == a) ? nullptr : b;
        if (!first_) {
            first_ = second_;
            second_ = nullptr;
        }
    }
    Result lockRead() override { return take(&IMutex::lockRead, &IMutex::unlockRead); }
    Result unlockRead() override { return give(&IMutex::unlockRead); }
    Result reserved2() override { return take(&IMutex::reserved2, nullptr); }
    Result lockWrite() override { return take(&IMutex::lockWrite, &IMutex::unlockWrite); }
    Result unlockWrite() override { return give(&IMutex::unlockWrite); }
    Result reserved5() override { return take(&IMutex::reserved5, nullptr); }
    Result lock() override { return take(&IMutex::lock, &IMutex::unlock); }
    Result unlock() override { return give(&IMutex::unlock); }
    Result reserved8() override { return take(&IMutex::reserved8, nullptr); }

private:
    using Op = Result (IMutex::*)();
    Result both(IMutex* x, IMutex* y, Op op)
    {
        if (!x)
            return kOk;
        const Result a = (x->*op)();
        if (!y)
            return a;
        const Result b = (y->*op)();
        return (isFailure(a) || isFailure(b)) ? kErrGeneral : kOk;
    }
    // Both or neither: when the second cannot be taken the first is given back.
    Result take(Op op, Op undo)
    {
        if (!first_)
            return kOk;
        const Result a = (first_->*op)();
        if (isFailure(a) || !second_)
            return a;
        const Result b = (second_->*op)();
        if (isFailure(b) && undo)
            (first_->*undo)();
        return isFailure(b) ? b : kOk;
    }
    Result give(Op op) { return second_ ? both(second_, first_, op) : both(first_, nullptr, op); }

    IMutex* first_ = nullptr;
    IMutex* second_ = nullptr;
};

bool sameRootId(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return std::strncmp(a, b, kNameSize) == 0;
}

} // namespace

Field::Field(IEventFlagTrigger* trigger, IMutex* mutex, IMemAllocator* nodeAllocator, IMemAllocator* dataAllocator,
             IMemAllocator* flagAllocator)
    : base_(trigger, nodeAllocator, dataAllocator, flagAllocator), mutex_(mutex)
{
}

Field::~Field() = default;

void* Field::operator new(size_t bytes)
{
    void* p = mms_operatorNew(bytes);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void Field::operator delete(void* p)
{
    mms_operatorDelete(p);
}

IMutex* Field::getMutex() { return mutex_; }

Result Field::registerEventFlags(uint32_t taskMask, uint32_t taskId, uint32_t bankCount, bool markAll)
{
    if (taskId == 0xFFFFFFFFu)
        return kErrArgument;
    MMS_GUARD(lock, mutex_, 5);
    return base_.registerEventFlags(taskMask, taskId, bankCount, markAll);
}

Result Field::loadMemoryImage(const char* targetRootId, const RootMemoryInfo& source, uint32_t copyFlags,
                              uint32_t option, uint32_t option2, uint32_t writerTask, const uint8_t* sourceBitmap)
{
    MMS_GUARD(lock, mutex_, 5);
    return base_.loadMemoryImage(targetRootId, source, copyFlags, option, option2, writerTask, sourceBitmap);
}

namespace {

// Copies one root's values onto another root of the same layout (the
// target's change bits follow the copy flags), then clears the source
// task's read bank when asked.
Result copyBetween(Base& source, const char* sourceRootId, Base& target, const char* targetRootId,
                   uint32_t copyFlags, uint32_t option, uint32_t option2, uint32_t writerTask, uint32_t sourceTask,
                   bool clearSource)
{
    RootMemoryInfo info;
    Result r = source.getMemoryInfo(sourceRootId, &info);
    if (isFailure(r))
        return r;
    uint8_t* bitmap = source.getTaskChangeBitmap(sourceRootId, sourceTask);
    r = target.loadMemoryImage(targetRootId, info, copyFlags, option, option2, writerTask, bitmap);
    if (!isFailure(r) && clearSource && bitmap)
        std::memset(bitmap, 0, info.changeBitmapSize);  // every change bit of the bank, not only the first bytes' worth
    return r;
}

} // namespace

Result Field::copyRoot(const char* sourceRootId, const char* targetRootId, uint32_t copyFlags, uint32_t writerTask,
                       uint32_t sourceTask, bool clearSource, uint32_t option, uint32_t option2)
{
    MMS_GUARD(lock, mutex_, 3);
    if (sameRootId(sourceRootId, targetRootId))
        return kErrArgument;
    return copyBetween(base_, sourceRootId, base_, targetRootId, copyFlags, option, option2, writerTask, sourceTask,
                       clearSource);
}

Result Field::copyRootTo(const char* sourceRootId, Field* target, const char* targetRootId, uint32_t copyFlags,
                         uint32_t option, uint32_t option2, uint32_t writerTask, uint32_t sourceTask, bool clearSource)
{
    if (!target)
        return kErrArgument;
    return copyBetween(base_, sourceRootId, target->base_, targetRootId, copyFlags, option, option2, writerTask,
                       sourceTask, clearSource);
}

Result Field::copyPrm(const char* sourceRootId, IField* target, const char* targetRootId, uint32_t copyFlags,
                      uint32_t writerTask, uint32_t sourceTask, bool clearSource, uint32_t option, uint32_t option2)
{
    // The copy reaches into the target's embedded base: only fields of this
    // class can be targets.
    auto* targetField = dynamic_cast<Field*>(target);
    if (!targetField)
        return kErrArgument;
    DualMutex both(mutex_, targetField->getMutex());
    MMS_GUARD(lock, &both, 7);
    return copyRootTo(sourceRootId, targetField, targetRootId, copyFlags, option, option2, writerTask, sourceTask,
                      clearSource);
}

} // namespace MMS

#include "MMSStLinkInfo.h"

#include "LinkResult.h"

namespace ParameterLink {

uint32_t MMSLinkMutex::lock()
{
    std::unique_lock<std::mutex> guard(guard_);
    const std::thread::id self = std::this_thread::get_id();
    if (held_ && owner_ == self) {
        ++count_;
        return kLinkOk;
    }
    free_.wait(guard, [this] { return !held_; });
    held_ = true;
    owner_ = self;
    count_ = 0;
    return kLinkOk;
}

uint32_t MMSLinkMutex::unlock()
{
    std::unique_lock<std::mutex> guard(guard_);
    if (!held_ || owner_ != std::this_thread::get_id())
        return kLinkFailure;
    if (count_ > 0) {
        --count_;
        return kLinkOk;
    }
    held_ = false;
    owner_ = std::thread::id();
    guard.unlock();
    free_.notify_one();
    return kLinkOk;
}

uint32_t* MMSStLinkInfo::table(uint32_t kind, uint32_t* size)
{
    switch (kind) {
    case 0:
        *size = kInputs;
        return inputs_;
    case 1:
        *size = kMixes;
        return mixes_;
    case 2:
        *size = kMatrices;
        return matrices_;
    default:
        *size = 0;
        return nullptr;
    }
}

uint32_t MMSStLinkInfo::setState(uint32_t kind, uint32_t index, uint32_t state)
{
    MMSLinkLock lock(mutex_);
    uint32_t size = 0;
    uint32_t* states = table(kind, &size);
    if (!states || index >= size)
        return kLinkFailure;
    states[index] = state;
    return kLinkOk;
}

uint32_t MMSStLinkInfo::getState(uint32_t kind, uint32_t index)
{
    MMSLinkLock lock(mutex_);
    uint32_t size = 0;
    if (uint32_t* states = table(kind, &size))
        return index < size ? states[index] : 0;
    if (kind == 5)
        return 0;
    return index % 2 == 0 ? 1 : 2;
}

bool MMSStLinkInfo::isLinked(uint32_t kind, uint32_t index)
{
    MMSLinkLock lock(mutex_);
    uint32_t size = 0;
    if (uint32_t* states = table(kind, &size))
        return index < size && states[index] != 0;
    return kind != 5;
}

uint32_t MMSStLinkInfo::getPartner(uint32_t kind, uint32_t index)
{
    MMSLinkLock lock(mutex_);
    const uint32_t parity = index % 2 ? index - 1 : index + 1;
    switch (kind) {
    case 0:
        if (index >= kInputs)
            return index;
        if (inputs_[index] == 1)
            return index + 1;
        if (inputs_[index] == 2 && index > 0)
            return index - 1;
        return index;
    case 1:
        return isLinked(1, index) ? parity : index;
    case 5:
        return index;
    default:
        return parity;
    }
}

} // namespace ParameterLink

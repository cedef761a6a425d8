#include "StringMemory.h"

#include <cstring>

#include "BitField.h"
#include "SharedMemWrapper.h"

namespace MMS {

Result StringMemoryFactory::create(SharedMemWrapper* wrapper, uint32_t size)
{
    if (size == 0)
        return kOk;
    if (owned_ || base_)
        return kErrArgument;
    if (!wrapper)
        return kErrMissing;
    void* memory = wrapper->allocate(size);
    if (!memory)
        return kErrNoMemory;
    std::memset(memory, 0, size);
    base_ = static_cast<uint8_t*>(memory);
    capacity_ = size;
    used_ = 0;
    owned_ = true;
    return kOk;
}

Result StringMemoryFactory::createCopy(SharedMemWrapper* wrapper, const void* source, uint32_t size)
{
    if (!source || size == 0)
        return kOk;
    const Result r = create(wrapper, size);
    if (r != kOk)
        return r;
    std::memcpy(base_, source, size);
    used_ = size;
    return kOk;
}

Result StringMemoryFactory::adopt(void* memory, uint32_t size)
{
    if (owned_)
        return kErrMissing;
    if (!memory || size == 0)
        return kOk;
    base_ = static_cast<uint8_t*>(memory);
    capacity_ = size;
    used_ = size;
    return kOk;
}

Result StringMemoryFactory::release(SharedMemWrapper* wrapper)
{
    if (owned_) {
        if (!wrapper)
            return kOk;
        wrapper->release(base_);
    }
    owned_ = false;
    base_ = nullptr;
    capacity_ = 0;
    used_ = 0;
    return kOk;
}

Result StringMemoryFactory::allocString(uint32_t* offset, uint32_t* size, const char* text,
                                        uint32_t maximum, bool skipEmpty)
{
    if (!offset || !size)
        return kErrArgument;
    if (maximum == 0) {
        *offset = 0;
        *size = 0;
        return kOk;
    }
    uint32_t n = maximum;
    uint32_t copy = 0;
    if (text) {
        const uint32_t length = mms_strnlen(text, maximum);
        if (length == 0 && skipEmpty) {
            *offset = 0;
            *size = 0;
            return kOk;
        }
        n = (length + 1 <= maximum) ? length + 1 : maximum;
        copy = length < n ? length : n;
    }
    if (static_cast<uint64_t>(used_) + n > capacity_ || !base_)
        return kErrArgument;
    uint8_t* at = base_ + used_;
    std::memset(at, 0, n);
    if (copy)
        std::memcpy(at, text, copy);
    *offset = used_;
    *size = n;
    used_ += n;
    return kOk;
}

} // namespace MMS

// What every object handed to an editor shares: one reference count, atomic
// because an editor's window thread releases what the host task also holds,
// destruction at the last release, and
// the calls into the plug-in under the host's lock with the step codes of
// the decorators.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>

#include <kestrel/Interfaces.h>

#include "OffsetConverters.h"

namespace KestrelHost {

template <class... Interfaces>
class CountedObject : public Interfaces... {
public:
    void destroy(uint32_t flags) override
    {
        if (flags & 1)
            delete this;
    }
    int32_t AddRef() override { return ++references_; }
    int32_t Release() override
    {
        // The count is read once: after the decrement another thread may
        // already be destroying the object.
        const int32_t left = --references_;
        if (left == 0)
            destroy(1);
        return left;
    }

protected:
    CountedObject() = default;
    virtual ~CountedObject() = default;

    std::atomic<int32_t> references_{0};
};

// `self` as `As` with one reference added when the id is one of `ids`.
template <class As, class Self>
void* answerIds(Self* self, const Foundation::Guid* iid, std::initializer_list<const Foundation::Guid*> ids)
{
    if (!iid)
        return nullptr;
    for (const Foundation::Guid* id : ids)
        if (Foundation::isEqualGuid(*iid, *id)) {
            self->AddRef();
            return static_cast<As*>(self);
        }
    return nullptr;
}

namespace offsetcall {

// Passed on under the host's lock: no inner object 0x80000001, no lock
// `noLock`, the inner failure (rc << 4) | 0x80000003.
template <class Inner, class Call>
int32_t locked(const std::shared_ptr<std::recursive_mutex>& lock, Inner* inner, uint32_t noLock, Call call)
{
    if (!inner)
        return Kestrel::code(0x80000001);
    if (!lock)
        return Kestrel::code(noLock);
    std::lock_guard<std::recursive_mutex> guard(*lock);
    const int32_t r = call(*inner);
    return r < 0 ? Kestrel::compose(r, 0x80000003) : r;
}

// The editor's parameter number turned into the plug-in's, under the lock:
// no inner object 1, no converter 2, no lock 3, a failed conversion
// (s << 4) | 4 (nothing called), the inner failure (rc << 4) | 5.
template <class Inner, class Call>
int32_t withParameter(const std::shared_ptr<std::recursive_mutex>& lock, Inner* inner,
                      const IPluginOffsetConverter* converter, int32_t param, Call call)
{
    if (!inner)
        return Kestrel::code(0x80000001);
    if (!converter)
        return Kestrel::code(0x80000002);
    if (!lock)
        return Kestrel::code(0x80000003);
    std::lock_guard<std::recursive_mutex> guard(*lock);
    uint32_t number = 0;
    const int32_t s = converter->toPluginNumber(uint32_t(param), &number);
    if (s < 0)
        return Kestrel::compose(s, 0x80000004);
    const int32_t r = call(*inner, int32_t(number));
    return r < 0 ? Kestrel::compose(r, 0x80000005) : r;
}

} // namespace offsetcall
} // namespace KestrelHost

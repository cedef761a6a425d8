#include "ParameterHolder.h"

#include <algorithm>
#include <cstring>

#include <kestrel/Interfaces.h>

#include "services/PluginHost.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
constexpr int32_t kClosed = int32_t(0x80000001u);
} // namespace

int32_t CParameterHolder::open(const std::shared_ptr<IKestrelPluginHost>& host)
{
    host_ = host;
    if (!host_)
        return code(0x80000001);
    uint32_t count = 0;
    int32_t r = host_->getParameterCount(&count);
    if (r < 0)
        return compose(r, 0x80000002);
    committed_.clear();
    pending_.clear();
    committedCounters_.clear();
    pendingCounters_.clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        r = host_->getParameterValue(int32_t(i), &value);
        if (r < 0)
            return compose(r, 0x80000003);
        committed_.push_back(value);
        pending_.push_back(value);
        committedCounters_.push_back(0);
        pendingCounters_.push_back(0);
    }
    open_ = true;
    return r;
}

int32_t CParameterHolder::close()
{
    committed_.clear();
    pending_.clear();
    committedCounters_.clear();
    pendingCounters_.clear();
    host_.reset();
    open_ = false;
    return 0;
}

int32_t CParameterHolder::setValue(uint32_t index, uint32_t value, bool full)
{
    if (!open_)
        return kClosed;
    if (index >= pending_.size())
        return code(0x80000002);
    if (full) {
        uint32_t settable = 0;
        if (host_->getCountDifference(&settable) < 0)
            return code(0x80000003);
        if (index >= settable)
            return code(0x80000004);
    }
    if (pending_[index] == value)
        return 0;
    pending_[index] = value;
    return 1;
}

int32_t CParameterHolder::setValueAndApply(uint32_t index, uint32_t value, bool full)
{
    const int32_t r = setValue(index, value, full);
    if (r < 0)
        return compose(r, 0x80000002);
    const int32_t a = applyAndCommit(full ? 1 : 0);
    return a < 0 ? compose(a, 0x80000003) : 0;
}

int32_t CParameterHolder::getValue(uint32_t index, uint32_t* value) const
{
    if (!open_)
        return kClosed;
    if (index >= committed_.size())
        return code(0x80000002);
    if (!value)
        return code(0x80000003);
    *value = committed_[index];
    return 0;
}

int32_t CParameterHolder::setValues(uint32_t first, const uint32_t* source, uint32_t bytes, bool check)
{
    if (!open_)
        return kClosed;
    if (bytes % 4)
        return code(0x80000002);
    uint64_t end = uint64_t(first) + bytes / 4;
    if (end > pending_.size())
        return code(0x80000003);
    if (check) {
        uint32_t settable = 0;
        if (host_->getCountDifference(&settable) < 0)
            return code(0x80000004);
        if (first >= settable)
            return code(0x80000005);
        end = std::min<uint64_t>(end, settable);
    }
    if (!source || bytes == 0)
        return 0;
    const size_t n = size_t(end - first);
    if (std::equal(source, source + n, pending_.begin() + first))
        return 0;
    std::copy(source, source + n, pending_.begin() + first);
    return 1;
}

int32_t CParameterHolder::setValuesAndApply(uint32_t first, const uint32_t* source, uint32_t bytes, bool check)
{
    const int32_t r = setValues(first, source, bytes, check);
    if (r < 0)
        return compose(r, 0x80000002);
    const int32_t a = applyAndCommit(check ? 1 : 0);
    return a < 0 ? compose(a, 0x80000003) : 0;
}

int32_t CParameterHolder::getValues(uint32_t first, uint32_t* destination, uint32_t bytes) const
{
    if (!open_)
        return kClosed;
    if (bytes % 4)
        return code(0x80000002);
    if (uint64_t(first) + bytes / 4 > committed_.size())
        return code(0x80000003);
    if (destination && bytes)
        std::memcpy(destination, committed_.data() + first, bytes);
    return 0;
}

int32_t CParameterHolder::applyAndListChanges(uint32_t kind, std::vector<uint32_t>* list)
{
    if (!open_)
        return kClosed;
    const int32_t r = apply(kind);
    if (r < 0)
        return compose(r, 0x80000002);
    const int32_t l = listChanges(kind != 0, list);
    if (l < 0)
        return compose(l, 0x80000003);
    const int32_t c = commit();
    if (c < 0)
        return compose(c, 0x80000004);
    return r;
}

int32_t CParameterHolder::applyAndCommit(uint32_t kind)
{
    if (!open_)
        return kClosed;
    const int32_t r = apply(kind);
    if (r < 0)
        return compose(r, 0x80000002);
    const int32_t c = commit();
    if (c < 0)
        return compose(c, 0x80000003);
    return r;
}

int32_t CParameterHolder::apply(uint32_t kind)
{
    if (!open_)
        return kClosed;
    int32_t result = 0;
    if (!committed_.empty() && !pending_.empty()) {
        result = host_->applyParameterValues(committed_.data(), pending_.data(), kind);
        if (result < 0)
            return compose(result, 0x80000002);
    }
    uint32_t count = 0;
    int32_t r = host_->getParameterCount(&count);
    if (r < 0)
        return compose(r, 0x80000003);
    if (count != committedCounters_.size())
        return code(0x80000004);
    if (count != pendingCounters_.size())
        return code(0x80000005);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t counter = 0;
        r = host_->internalOp7(int32_t(i), &counter);
        if (r < 0)
            return compose(r, 0x80000006);
        pendingCounters_[i] = counter;
    }
    return result;
}

int32_t CParameterHolder::commit()
{
    if (!open_)
        return kClosed;
    committed_ = pending_;
    committedCounters_ = pendingCounters_;
    return 0;
}

int32_t CParameterHolder::listChanges(bool all, std::vector<uint32_t>* list) const
{
    if (!open_)
        return kClosed;
    uint32_t count = 0;
    const int32_t r = host_->getParameterCount(&count);
    if (r < 0)
        return compose(r, 0x80000002);
    if (count != committed_.size())
        return code(0x80000003);
    if (count != pending_.size())
        return code(0x80000004);
    if (count != committedCounters_.size())
        return code(0x80000005);
    if (count != pendingCounters_.size())
        return code(0x80000006);
    if (!list)
        return r;
    list->clear();
    for (uint32_t i = 0; i < count; ++i)
        if (all || committed_[i] != pending_[i] || committedCounters_[i] != pendingCounters_[i])
            list->push_back(i);
    return r;
}

} // namespace KestrelHost

#include "MemoryAddress.h"

#include <cstring>

#include "Field.h"
#include "olib_OVariant.h"

namespace DeviceControl {

uint32_t MemoryAddress::bind(MMS::IField* field, const char* rootId, const char* path)
{
    reset();
    if (!field || !path)
        return 0x80000000;
    uint32_t levels = 0;
    const uint32_t r = field->getNodeIds(ids_, &levels, kMaxLevels, rootId, path, uint32_t(std::strlen(path)) + 1);
    if ((r & 0x80000000u) || levels == 0) {
        reset();
        return r ? r : 0x80000000;
    }
    field_ = field;
    levels_ = levels;
    if (rootId)
        std::strncpy(rootId_, rootId, sizeof rootId_ - 1);
    return 0;
}

void MemoryAddress::reset()
{
    field_ = nullptr;
    levels_ = 0;
    std::memset(ids_, 0, sizeof ids_);
    std::memset(rootId_, 0, sizeof rootId_);
}

namespace {

void fill(uint32_t* out, uint32_t levels, const uint32_t* indices, uint32_t count)
{
    for (uint32_t k = 0; k < levels; ++k)
        out[k] = (indices && k < count) ? indices[k] : 0;
}

} // namespace

uint32_t MemoryAddress::read(OVariant* value, const uint32_t* indices, uint32_t count) const
{
    if (!field_)
        return 0x80000000;
    uint32_t at[kMaxLevels];
    fill(at, levels_, indices, count);
    return field_->getPrmById(value, nullptr, rootId(), ids_, at, levels_, false, 0);
}

uint32_t MemoryAddress::write(const OVariant& value, const uint32_t* indices, uint32_t count, uint32_t writerTask,
                              uint32_t option) const
{
    if (!field_)
        return 0x80000000;
    uint32_t at[kMaxLevels];
    fill(at, levels_, indices, count);
    return field_->setPrmById(value, rootId(), ids_, at, levels_, true, option, writerTask, 0, nullptr);
}

bool MemoryAddress::matches(const uint32_t* ids, uint32_t levels) const
{
    return field_ && ids && levels == levels_ && std::memcmp(ids, ids_, levels * sizeof(uint32_t)) == 0;
}

uint32_t MemoryAddress::nextChanged(uint32_t taskId, const uint32_t* prev, OVariant* value, uint32_t* found) const
{
    // The field's search starts every level at the given index for every
    // element of the levels above, so it is exact only below a fixed prefix:
    // look after prev within ever shorter prefixes of it, and accept a find
    // only when it kept the prefix.
    if (!prev) {
        const uint32_t start[kMaxLevels] = {};
        return field_->findChangedPrmById(value, nullptr, found, nullptr, kMaxLevels, rootId(), ids_, start, levels_,
                                          false, taskId)
                   & 0x80000000u
                   ? 0x80000000
                   : 0;
    }
    for (uint32_t j = levels_; j-- > 0;) {
        uint32_t start[kMaxLevels] = {};
        for (uint32_t k = 0; k < j; ++k)
            start[k] = prev[k];
        start[j] = prev[j] + 1;
        if (field_->findChangedPrmById(value, nullptr, found, nullptr, kMaxLevels, rootId(), ids_, start, levels_,
                                       false, taskId)
            & 0x80000000u)
            continue;
        if (std::memcmp(found, prev, j * sizeof(uint32_t)) == 0)
            return 0;
    }
    return 0x80000000;
}

} // namespace DeviceControl

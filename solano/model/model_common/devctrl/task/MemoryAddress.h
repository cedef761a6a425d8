// A parameter of one memory resolved once to node ids, read and written by
// element: what the edit marker and the cue links keep of the addresses
// they watch and write.
#pragma once

#include <cstdint>

#include "olib_OVariant.h"

namespace MMS {
class IField;
}

namespace DeviceControl {

class MemoryAddress {
public:
    static constexpr uint32_t kMaxLevels = 8;

    // Resolves path in the memory's root (null: its first root); on failure
    // the address stays unbound and the resolution's result is answered.
    uint32_t bind(MMS::IField* field, const char* rootId, const char* path);
    void reset();
    bool isBound() const { return field_ != nullptr; }
    MMS::IField* field() const { return field_; }
    const uint32_t* ids() const { return ids_; }
    uint32_t levels() const { return levels_; }
    const char* rootId() const { return rootId_[0] ? rootId_ : nullptr; }

    // indices: one per level (missing trailing ones are 0).
    uint32_t read(OVariant* value, const uint32_t* indices, uint32_t count) const;
    uint32_t write(const OVariant& value, const uint32_t* indices, uint32_t count, uint32_t writerTask,
                   uint32_t option = 0) const;
    // True when the changed parameter (ids over levels) is this one.
    bool matches(const uint32_t* ids, uint32_t levels) const;

    // Walks the elements of this parameter that carry the task's change mark,
    // in index order, without clearing them; stops when fn answers false.
    template <typename Fn>
    uint32_t forEachChanged(uint32_t taskId, Fn fn) const;

private:
    // The first marked element after prev (null: the first of all).
    uint32_t nextChanged(uint32_t taskId, const uint32_t* prev, OVariant* value, uint32_t* found) const;

    MMS::IField* field_ = nullptr;
    char rootId_[24] = {};
    uint32_t ids_[kMaxLevels] = {};
    uint32_t levels_ = 0;
};

template <typename Fn>
uint32_t MemoryAddress::forEachChanged(uint32_t taskId, Fn fn) const
{
    if (!field_)
        return 0x80000000;
    uint32_t prev[kMaxLevels] = {};
    bool first = true;
    for (;;) {
        OVariant value;
        uint32_t found[kMaxLevels] = {};
        if (nextChanged(taskId, first ? nullptr : prev, &value, found) != 0)
            return 0;
        if (!fn(value, found, levels_))
            return 0;
        for (uint32_t k = 0; k < levels_; ++k)
            prev[k] = found[k];
        first = false;
    }
}

} // namespace DeviceControl

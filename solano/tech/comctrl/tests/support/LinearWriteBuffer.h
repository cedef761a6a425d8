// A write buffer over one flat array, for building and reading messages
// without a port.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "comctrl_ConsoleNetworkProtocol.h"

namespace ComControl::Testing {

class LinearWriteBuffer : public IWriteBuffer {
public:
    explicit LinearWriteBuffer(uint32_t capacity) : bytes_(capacity, 0xEE) {}

    uint32_t getFreeSize() override { return uint32_t(bytes_.size()) - committed_; }
    uint32_t putByte(uint32_t offset, uint8_t byte) override { return write(offset, &byte, 1, nullptr); }
    uint32_t write(uint32_t offset, const void* data, uint32_t size, uint32_t* written) override
    {
        if (uint64_t(committed_) + offset + size > bytes_.size()) {
            if (written)
                *written = 0;
            return 0x80000002;
        }
        std::memcpy(bytes_.data() + committed_ + offset, data, size);
        if (written)
            *written = size;
        return 0;
    }
    uint8_t* getWritePointer(uint32_t offset, uint32_t size) override
    {
        if (!contiguous_ || uint64_t(committed_) + offset + size > bytes_.size())
            return nullptr;
        return bytes_.data() + committed_ + offset;
    }
    uint32_t commit(uint32_t size) override
    {
        if (uint64_t(committed_) + size > bytes_.size())
            return 0x80000002;
        committed_ += size;
        return 0;
    }

    // The committed messages.
    std::vector<uint8_t> content() const { return {bytes_.begin(), bytes_.begin() + committed_}; }
    const uint8_t* data() const { return bytes_.data(); }
    uint32_t committed() const { return committed_; }
    // Refuses write pointers, as a ring whose room wraps would.
    void setContiguous(bool contiguous) { contiguous_ = contiguous; }

private:
    std::vector<uint8_t> bytes_;
    uint32_t committed_ = 0;
    bool contiguous_ = true;
};

} // namespace ComControl::Testing

// An exported copy of MMS data: a root id and the owned export bytes of the
// whole root. (The addressed parts and filters of the library contents come
// with the library issues.)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace MMSFUNC {

class FieldData {
public:
    void clear()
    {
        rootId_.clear();
        data_.clear();
    }
    uint32_t setData(const char* rootId, const void* bytes, uint32_t size)
    {
        if (!bytes && size)
            return 0x80000000u;
        rootId_ = rootId ? rootId : "";
        const auto* p = static_cast<const uint8_t*>(bytes);
        data_.assign(p, p + size);
        return 0;
    }
    const uint8_t* getData() const { return data_.empty() ? nullptr : data_.data(); }
    uint32_t getSize() const { return uint32_t(data_.size()); }
    const std::string& rootId() const { return rootId_; }

private:
    std::string rootId_;
    std::vector<uint8_t> data_;
};

} // namespace MMSFUNC

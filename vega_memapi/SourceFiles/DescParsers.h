// Readers over the variable-length descriptor tables of a model table.
#pragma once

#include <vector>

#include "ModelTable.h"

namespace vega {

// A view of one element descriptor row.
struct ElementDescView {
    ElementDescHead head{};
    const uint32_t* paramWords = nullptr;  // paramCount ElementParam words

    ElementParam Param(uint32_t prm) const
    {
        ElementParam p{};
        std::memcpy(&p, paramWords + prm, sizeof p);
        return p;
    }
    uint32_t Area() const { return head.areaAndPlanes & kAreaCodeMask; }
    uint32_t Planes() const { return head.areaAndPlanes & 0x00FFFFFFu; }
};

// Element table: the first element starts at word 1, each next one
// 3 + paramCount words after the previous one.
class CElementDescParser {
public:
    explicit CElementDescParser(const uint32_t* table);
    uint32_t GetCount() const { return count_; }
    // An index beyond the count gives row 0.
    const uint32_t* GetEntry(uint32_t index) const;
    ElementDescView GetView(uint32_t index) const;

private:
    const uint32_t* table_;
    uint32_t count_ = 0;
    std::vector<uint32_t> offsets_;
};

// Collection table: u32 count, then 28-byte rows at word 1 + 7i.
class CCollectionDescParser {
public:
    explicit CCollectionDescParser(const uint32_t* table);
    uint32_t GetCount() const { return count_; }
    const RecordTypeDesc* GetEntry(uint32_t index) const;

private:
    const uint32_t* table_;
    uint32_t count_ = 0;
};

// Library table: u32 count, then LibraryDesc rows of 2 + 7 x recordTypeCount words.
class CLibraryDescParser {
public:
    explicit CLibraryDescParser(const uint32_t* table);
    uint32_t GetCount() const { return count_; }
    const LibraryDescHead* GetEntry(uint32_t index) const;
    const RecordTypeDesc* GetRecordTypes(uint32_t index) const;
    uint32_t GetTotalRecordTypes() const { return totalRecordTypes_; }

private:
    const uint32_t* table_;
    uint32_t count_ = 0;
    uint32_t totalRecordTypes_ = 0;
    std::vector<uint32_t> offsets_;
};

}  // namespace vega

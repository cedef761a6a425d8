#include "DescParsers.h"

namespace vega {

CElementDescParser::CElementDescParser(const uint32_t* table) : table_(table)
{
    if (!table_) return;
    count_ = table_[0];
    offsets_.resize(count_);
    uint32_t offset = 1;
    for (uint32_t i = 0; i < count_; ++i) {
        offsets_[i] = offset;
        ElementDescHead head{};
        std::memcpy(&head, table_ + offset, sizeof head);
        offset += kElementDescHeadWords + head.paramCount;
    }
}

const uint32_t* CElementDescParser::GetEntry(uint32_t index) const
{
    if (count_ == 0) return nullptr;
    return table_ + offsets_[index < count_ ? index : 0];
}

ElementDescView CElementDescParser::GetView(uint32_t index) const
{
    ElementDescView view;
    const uint32_t* row = GetEntry(index);
    if (!row) return view;
    std::memcpy(&view.head, row, sizeof view.head);
    view.paramWords = row + kElementDescHeadWords;
    return view;
}

CCollectionDescParser::CCollectionDescParser(const uint32_t* table) : table_(table)
{
    count_ = table_ ? table_[0] : 0;
}

const RecordTypeDesc* CCollectionDescParser::GetEntry(uint32_t index) const
{
    if (count_ == 0) return nullptr;
    return reinterpret_cast<const RecordTypeDesc*>(table_ + 1 + kRecordTypeDescWords * (index < count_ ? index : 0));
}

CLibraryDescParser::CLibraryDescParser(const uint32_t* table) : table_(table)
{
    if (!table_) return;
    count_ = table_[0];
    offsets_.resize(count_);
    uint32_t offset = 1;
    for (uint32_t i = 0; i < count_; ++i) {
        offsets_[i] = offset;
        LibraryDescHead head{};
        std::memcpy(&head, table_ + offset, sizeof head);
        totalRecordTypes_ += head.recordTypeCount;
        offset += kLibraryDescHeadWords + kRecordTypeDescWords * head.recordTypeCount;
    }
}

const LibraryDescHead* CLibraryDescParser::GetEntry(uint32_t index) const
{
    if (count_ == 0) return nullptr;
    return reinterpret_cast<const LibraryDescHead*>(table_ + offsets_[index < count_ ? index : 0]);
}

const RecordTypeDesc* CLibraryDescParser::GetRecordTypes(uint32_t index) const
{
    if (count_ == 0) return nullptr;
    return reinterpret_cast<const RecordTypeDesc*>(table_ + offsets_[index < count_ ? index : 0] +
                                                   kLibraryDescHeadWords);
}

}  // namespace vega

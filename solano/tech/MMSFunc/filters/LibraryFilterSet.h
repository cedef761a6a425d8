// The filters of a library recall, one per field of the collection, made on
// first use with every flag set: a recall clears the flags of the elements
// the library item carries, so only those pass into the console.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "filters/AbstractFilter.h"

namespace MMSFUNC {

class FieldCollection;

class LibraryFilterSet {
public:
    explicit LibraryFilterSet(FieldCollection* collection = nullptr) : collection_(collection) {}
    void bind(FieldCollection* collection)
    {
        collection_ = collection;
        filters_.clear();
    }
    // The filter of a field, made when asked for the first time; null when
    // the field does not exist.
    AbstractFilter* filterOf(uint32_t fieldIndex)
    {
        auto it = filters_.find(fieldIndex);
        if (it != filters_.end())
            return it->second.get();
        auto filter = std::make_unique<AbstractFilter>();
        if (!collection_ || filter->create(collection_, fieldIndex, true) != 0)
            return nullptr;
        AbstractFilter* raw = filter.get();
        filters_.emplace(fieldIndex, std::move(filter));
        return raw;
    }
    // The filter of a field only when it was made already.
    AbstractFilter* existingFilterOf(uint32_t fieldIndex) const
    {
        auto it = filters_.find(fieldIndex);
        return it == filters_.end() ? nullptr : it->second.get();
    }
    void clear() { filters_.clear(); }

private:
    FieldCollection* collection_;
    std::map<uint32_t, std::unique_ptr<AbstractFilter>> filters_;
};

} // namespace MMSFUNC

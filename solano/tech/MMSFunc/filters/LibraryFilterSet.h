// The filters of a library recall, one per field of the collection, made on
// first use with every flag set: a recall clears the flags of the elements
// the library item carries, so only those pass into the console. A shared
// library recall filter (refreshed with every flag set by the item) is
// cleared along with them: left set, it would keep the whole item out.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "filters/AbstractFilter.h"
#include "filters/SceneFilter.h"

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

    // The library recall filter whose flags follow the own ones during a
    // recall; null when there is none.
    void shareWith(ISceneFilterImpl* shared) { shared_ = shared; }
    ISceneFilterImpl* shared() const { return shared_; }
    // Lets the element through: clears it in the field's own filter and in
    // the shared filter of that field.
    uint32_t clearWritten(uint32_t fieldIndex, const FilterAddress& address)
    {
        uint32_t result = 0;
        if (AbstractFilter* own = filterOf(fieldIndex))
            result |= own->clearAddress(address);
        if (shared_ != nullptr && shared_->isFieldActive(fieldIndex))
            if (AbstractFilter* other = shared_->getFieldFilter(fieldIndex))
                result |= other->clearAddress(address);
        return result;
    }

    // Keeps the element out even though the item carries it: sets it in the
    // field's own filter and in the shared filter of that field.
    uint32_t keepOut(uint32_t fieldIndex, const FilterAddress& address)
    {
        AbstractFilter* own = filterOf(fieldIndex);
        if (own == nullptr)
            return 0x80000000u;
        uint32_t result = own->setAddress(address);
        if (shared_ != nullptr && shared_->isFieldActive(fieldIndex))
            if (AbstractFilter* other = shared_->getFieldFilter(fieldIndex))
                result |= other->setAddress(address);
        return result;
    }

private:
    FieldCollection* collection_;
    ISceneFilterImpl* shared_ = nullptr;
    std::map<uint32_t, std::unique_ptr<AbstractFilter>> filters_;
};

} // namespace MMSFUNC

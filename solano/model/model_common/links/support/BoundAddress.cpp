#include "BoundAddress.h"

#include <cstring>

#include "Field.h"
#include "FieldCollection.h"
#include "LinkResult.h"

namespace ParameterLink {

uint32_t BoundAddress::setAddress(MMS::IField* field, const char* rootId, const char* path)
{
    field_ = nullptr;
    levels_ = 0;
    if (!field || !path)
        return kLinkFailure;
    uint32_t ids[5] = {}, levels = 0;
    const uint32_t r = field->getNodeIds(ids, &levels, 5, rootId, path, uint32_t(std::strlen(path) + 1));
    if (isLinkFailure(r))
        return r;
    std::memcpy(ids_, ids, sizeof ids_);
    levels_ = levels;
    field_ = field;
    rootId_ = rootId;
    path_ = path;
    return kLinkOk;
}

uint32_t BoundAddress::setAddressInCollection(MMSFUNC::FieldCollection* collection, uint32_t fieldNumber,
                                              const char* rootId, const char* path)
{
    if (!collection) {
        field_ = nullptr;
        return kLinkFailure;
    }
    return setAddress(collection->getField(fieldNumber), rootId, path);
}

void BoundAddress::setIndices(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3, uint32_t i4)
{
    const uint32_t all[5] = {i0, i1, i2, i3, i4};
    std::memcpy(indices_, all, sizeof all);
}

uint32_t BoundAddress::getArraySize(uint32_t level, uint32_t* count) const
{
    if (!field_ || !count || level >= levels_)
        return kLinkFailure;
    return field_->getArraySizeById(count, rootId_, ids_, level + 1);
}

OVariant BoundAddress::getValue() const
{
    OVariant value;
    if (isLinkFailure(getValue(&value)))
        value.clear();
    return value;
}

uint32_t BoundAddress::getValue(OVariant* value) const
{
    if (!field_ || !value)
        return kLinkFailure;
    return field_->getPrmById(value, nullptr, rootId_, ids_, indices_, levels_, false, 0);
}

uint32_t BoundAddress::setValue(const OVariant& value, uint32_t option) const
{
    if (!field_)
        return kLinkFailure;
    return field_->setPrmById(value, rootId_, ids_, indices_, levels_, true, option, 0, 0, nullptr);
}

} // namespace ParameterLink

#include "ModelAccessor.h"

#include "ModelAccess.h"

#include "ModelResults.h"

namespace ModelFramework {

namespace {
constexpr uint32_t kScalingRead = 0x10;
} // namespace

void ModelAccessor::bind(IModelDataCollection* collection, std::vector<uint32_t> array, const char* rootIdText,
                         IModelAccess* access, std::vector<uint32_t> matchedRoots)
{
    collection_ = collection;
    array_ = std::move(array);
    rootIdText_ = rootIdText ? rootIdText : "";
    access_ = access;
    matchedRoots_ = std::move(matchedRoots);
    flags_ = 0;
}

uint32_t ModelAccessor::notify(uint32_t cookie, const OVariant& value, const std::vector<uint32_t>& indices)
{
    return target_ ? target_->notify(cookie, value, indices) : kFailed;
}

uint32_t ModelAccessor::notifyFromCore(uint32_t cookie, const OVariant& value, const std::vector<uint32_t>& indices,
                                       const char* coreName)
{
    if (matchedRoots_.empty())
        return notify(cookie, value, indices);
    for (size_t i = 0; i < matchedRoots_.size(); ++i) {
        const uint32_t root = i == 0 && !array_.empty() ? array_[0] : matchedRoots_[i];
        const char* name = collection_ ? collection_->getCoreName(root) : nullptr;
        if (!name || !coreName || std::string(name) != coreName)
            continue;
        if (i == 0)
            return notify(cookie, value, indices);
        std::vector<uint32_t> copy = indices;
        if (!copy.empty())
            copy[0] = (copy[0] & 0x00FFFFFFu) | (uint32_t(i) << 24);
        return notify(cookie, value, copy);
    }
    return kFailed;
}

bool ModelAccessor::isChanged(const uint32_t* indices, uint32_t levels)
{
    if (!access_ || array_.size() < 2)
        return false;
    const uint32_t count = array_[1];
    if (indices && levels != count)
        return false;
    const uint32_t depth = uint32_t((array_.size() - 2) / 2);
    const uint32_t* own = array_.data() + 2 + depth;
    uint8_t changed = 0;
    if (access_->isChangedById(&changed, rootIdText_.c_str(), array_.data() + 2, indices ? indices : own, count) != 0)
        return false;
    return changed == 1;
}

uint32_t ModelAccessor::getScaling(uint32_t* error)
{
    if (!access_)
        return kFailed;
    if (!(flags_ & kScalingRead)) {
        const uint32_t r = access_->getPrmScalingById(&scaling_, rootIdText_.c_str(), array_.data() + 2,
                                                      array_.size() >= 2 ? array_[1] : 0);
        if (r & 0x80000000u) {
            scaling_ = kFailed;
            if (error)
                *error = kFailed;
        }
        flags_ |= kScalingRead;
    }
    return scaling_;
}

OVariant ModelAccessor::getValue(const uint32_t* indices, uint32_t rootPosition, bool scaled, uint32_t option)
{
    IModelAccess* access = access_;
    if (rootPosition > 0 && rootPosition < matchedRoots_.size() && collection_) {
        const char* text = nullptr;
        IModelAccess* other = nullptr;
        if (collection_->getModelAccessById(matchedRoots_[rootPosition], &text, &other) == 0 && other)
            access = other;
    }
    if (!access || array_.size() < 2 || !indices)
        return OVariant(kFailed);
    OVariant value;
    access->getPrmById(&value, option, rootIdText_.c_str(), array_.data() + 2, indices, array_[1], false);
    if (scaled) {
        const uint32_t scaling = getScaling(nullptr);
        if (scaling && scaling != kFailed)
            return OVariant(float(double(int32_t(value.getInteger())) / double(scaling)));
    }
    return value;
}

OVariant ModelAccessor::getValue(uint32_t rootPosition, bool scaled)
{
    if (array_.size() < 2)
        return OVariant(kFailed);
    const uint32_t depth = uint32_t((array_.size() - 2) / 2);
    return getValue(array_.data() + 2 + depth, rootPosition, scaled, 0);
}

OVariant ModelAccessor::getValue(const std::vector<uint32_t>& indices, uint32_t rootPosition, bool scaled)
{
    return getValue(indices.empty() ? nullptr : indices.data(), rootPosition, scaled, 0);
}

} // namespace ModelFramework

#include "CacheManager.h"

#include "BridgePlatform.h"
#include "UIModelAccessors.h"

namespace UI {

namespace {

// Nothing in this program switches the console to theatre mode or another board.
constexpr int32_t kTheatreMode = 0;
constexpr int32_t kBoardType = 4;

} // namespace

uint32_t PAPlatformInterfaceCacheManager::refresh(bool all)
{
    UILib::ModelAccessorCollectionNimbus& accessors = UILib::getModelAccessorCollection(uint32_t(side_));
    if (all || accessors.isNumberChanged())
        number_ = accessors.getNumberValue();
    if (all || accessors.isFlagChanged())
        flag_ = accessors.getFlagValue() != 0;
    for (uint32_t course = 0; course < 3; ++course)
        if (all || accessors.isCourseFlagChanged(course))
            courseFlags_[course] = accessors.getCourseFlagValue(course) != 0;
    return 0;
}

bool isTheatreMode()
{
    return kTheatreMode == 1;
}

int32_t getBoardType()
{
    return kBoardType;
}

int32_t writeFilterTypeOf(int32_t boardType)
{
    if (boardType < 0)
        return 3;
    if (boardType <= 1)
        return 0;
    return boardType == 2 ? 1 : 3;
}

int32_t getWriteFilterType()
{
    return writeFilterTypeOf(getBoardType());
}

// Sides are numbered 1 (GUI) and 2 (HUI) throughout, here as in the
// platform interface.
PAPlatformInterface* getPlatformInterfaceOfSide(int32_t side)
{
    if (side == 1)
        return getGUIPlatformInterface();
    if (side == 2)
        return getHUIPlatformInterface();
    return nullptr;
}

std::string variantToStdString(const OVariant& value)
{
    if (value.getType() != OVariant::TYPE_STRING || !value.getString())
        return std::string();
    return value.getString();
}

OVariant getChPlaceholderVariant(const std::map<std::string, OVariant>& placeholders)
{
    const auto it = placeholders.find("#Ch");
    if (it == placeholders.end())
        return OVariant();
    const std::string text = variantToStdString(it->second);
    OVariant result;
    int32_t kind = 0;
    if (text.empty() || (olib_stringToVariant(&result, &kind, text.c_str(), uint32_t(text.size())) & 0x80000000u))
        return OVariant();
    return result;
}

} // namespace UI

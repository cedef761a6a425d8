#include "contents/ChannelPairs.h"

#include <cstdlib>
#include <cstring>

#include "Field.h"
#include "contents/Results.h"
#include "olib_OVariant.h"

namespace MMSFUNC {

namespace {

uint32_t pairLevelsOf(const std::string& path)
{
    uint32_t n = 1;
    for (char c : path)
        n += c == '/';
    return n;
}

bool pairPathResolves(MMS::IField* mixing, const std::string& path)
{
    uint32_t ids[8] = {}, levels = 0;
    return !MMS::isFailure(mixing->getNodeIds(ids, &levels, 8, nullptr, path.c_str(), uint32_t(path.size() + 1))) &&
           levels != 0;
}

uint32_t writeAt(MMS::IField* mixing, const std::string& path, uint32_t channel, const OVariant& value)
{
    const uint32_t idx[5] = {channel, 0, 0, 0, 0};
    return MMS::isFailure(mixing->setPrm(value, nullptr, path.c_str(), uint32_t(path.size()), idx, pairLevelsOf(path),
                                         false, 0, 0, 0, nullptr))
               ? kResultFailed
               : kResultOk;
}

} // namespace

uint32_t readChannelRelation(MMS::IField* mixing, const std::string& kind, uint32_t channel, uint32_t* relation)
{
    if (relation == nullptr)
        return kResultFailed;
    if (kind == "Stereo") {
        *relation = channel % 2 == 0 ? kFirstOfPair : kSecondOfPair;
        return kResultOk;
    }
    if (mixing == nullptr)
        return kResultFailed;
    const std::string path = kind + "/Signal/Relation";
    const uint32_t idx[5] = {channel, 0, 0, 0, 0};
    OVariant value;
    if (MMS::isFailure(mixing->getPrm(&value, nullptr, nullptr, path.c_str(), uint32_t(path.size()), idx,
                                      pairLevelsOf(path), false, 0)))
        return kResultFailed;
    switch (value.getInteger()) {
    case 0:
        *relation = kMonoChannel;
        return kResultOk;
    case 1:
        *relation = kSecondOfPair;
        return kResultOk;
    case 128:
        *relation = kFirstOfPair;
        return kResultOk;
    default:
        return kResultFailed;
    }
}

uint32_t partnerChannel(uint32_t channel, uint32_t relation)
{
    return relation == kFirstOfPair ? channel + 1 : relation == kSecondOfPair && channel > 0 ? channel - 1 : channel;
}

PlaceholderMap mapForChannel(const PlaceholderMap& map, uint32_t channel)
{
    PlaceholderMap other = map;
    const std::string text = decimalText(channel);
    for (auto& [key, value] : other)
        if (key.rfind("#_ChFor", 0) == 0)
            value = OVariant(text.c_str(), 16);
    setChannelPlaceholder(&other, channel);
    return other;
}

bool channelOfMap(const PlaceholderMap& map, uint32_t* channel)
{
    const auto it = map.find("#Ch");
    if (it == map.end() || channel == nullptr)
        return false;
    uint8_t isText = 0;
    const char* text = it->second.getString(&isText);
    if (isText) {
        if (text == nullptr || *text < '0' || *text > '9')
            return false;
        *channel = uint32_t(std::strtoul(text, nullptr, 10));
        return true;
    }
    uint8_t isNumber = 0;
    *channel = it->second.getInteger(&isNumber);
    return isNumber != 0;
}

uint32_t setPanType(MMS::IField* mixing, const std::string& kind, uint32_t channel, const char* name)
{
    if (mixing == nullptr || name == nullptr)
        return kResultFailed;
    return writeAt(mixing, kind + "/ToStereo/PanType", channel, OVariant(name, uint32_t(std::strlen(name) + 1))) |
           writeAt(mixing, kind + "/Out/Balance", channel, OVariant(int32_t(0)));
}

uint32_t clearGangs(MMS::IField* mixing, const std::string& kind, uint32_t channel)
{
    if (mixing == nullptr)
        return kResultFailed;
    uint32_t result = kResultOk;
    for (const char* member : {"/GainGang", "/DelayGang"})
        if (pairPathResolves(mixing, kind + member))
            result |= writeAt(mixing, kind + member, channel, OVariant(uint32_t(0)));
    return result;
}

} // namespace MMSFUNC

#include "contents/ChannelPairs.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Field.h"
#include "FieldData.h"
#include "address/MMSAddress.h"
#include "contents/Results.h"
#include "olib_OVariant.h"

namespace MMSFUNC {

namespace {

// The stored values of "<kind>/Signal/Relation".
constexpr uint32_t kMonoRelationValue = 0;
constexpr uint32_t kFirstRelationValue = 128;
constexpr uint32_t kSecondRelationValue = 1;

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

uint32_t setMonoRelation(MMS::IField* mixing, const std::string& kind, uint32_t channel)
{
    if (mixing == nullptr)
        return kResultFailed;
    const std::string path = kind + "/Signal/Relation";
    return pairPathResolves(mixing, path) ? writeAt(mixing, path, channel, OVariant(uint32_t(kMonoRelationValue)))
                                          : kResultOk;
}

uint32_t setPairRelation(MMS::IField* mixing, const std::string& kind, uint32_t channel, uint32_t partner)
{
    if (mixing == nullptr)
        return kResultFailed;
    const std::string path = kind + "/Signal/Relation";
    if (!pairPathResolves(mixing, path))
        return kResultOk;
    const uint32_t low = channel < partner ? channel : partner, high = channel < partner ? partner : channel;
    return writeAt(mixing, path, low, OVariant(uint32_t(kFirstRelationValue))) |
           writeAt(mixing, path, high, OVariant(uint32_t(kSecondRelationValue)));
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

namespace {

// One element of a send in the entry: S/member at (channel, bus).
struct SendAccess {
    FieldData* entry;
    MMS::IField* live;
    std::string sends;
    uint32_t channel;

    // A member's path is resolved in the live tree once per adjustment, not
    // once per bus: the live layout does not change while the entry is
    // adjusted, only the indices do.
    struct Member {
        std::string name;
        bool bound = false;
        MMSAddress base;
    };
    mutable std::vector<Member> members;

    const Member& member(const std::string& name) const
    {
        for (const Member& m : members)
            if (m.name == name)
                return m;
        Member m;
        m.name = name;
        const std::string path = sends + "/" + name;
        if (pairPathResolves(live, path)) {
            m.base = MMSAddress(live, nullptr, path.c_str());
            m.bound = m.base.isBound();
        }
        members.push_back(std::move(m));
        return members.back();
    }
    bool address(MMSAddress* at, const std::string& name, uint32_t bus) const
    {
        const Member& m = member(name);
        if (!m.bound)
            return false;
        *at = m.base;
        return !isFailed(at->setIndices(channel, bus, 0, 0, 0));
    }
    bool get(const std::string& member, uint32_t bus, OVariant* value) const
    {
        MMSAddress at;
        uint32_t r = kResultFailed;
        if (address(&at, member, bus))
            *value = entry->getValue(at, &r);
        return !isFailed(r);
    }
    uint32_t set(const std::string& member, uint32_t bus, const OVariant& value) const
    {
        MMSAddress at;
        return address(&at, member, bus) ? entry->setValue(at, value) : kResultOk;
    }
};

uint32_t readLive(MMS::IField* live, const std::string& path, uint32_t index, OVariant* value)
{
    const uint32_t idx[5] = {index, 0, 0, 0, 0};
    return MMS::isFailure(live->getPrm(value, nullptr, nullptr, path.c_str(), uint32_t(path.size() + 1), idx,
                                       pairLevelsOf(path), false, 0))
               ? kResultFailed
               : kResultOk;
}

} // namespace

uint32_t adjustBusSends(FieldData* entry, MMS::IField* live, const std::string& kind, const std::string& bus,
                        uint32_t channel)
{
    if (entry == nullptr || live == nullptr)
        return kResultFailed;
    const SendAccess sends{entry, live, kind + "/To" + bus, channel, {}};
    if (!pairPathResolves(live, sends.sends))
        return kResultOk;
    const uint32_t buses = MMSAddress(live, nullptr, sends.sends.c_str()).getArraySize(1);
    uint32_t result = kResultOk;
    if (bus == "Mix")
        for (uint32_t i = 0; i < buses; ++i) {
            OVariant type;
            if (readLive(live, "Mix/BusType", i, &type) == kResultOk && type.getString() != nullptr &&
                std::strcmp(type.getString(), "FIXED") == 0)
                result |= sends.set("Level", i, OVariant(int32_t(0)));
        }
    OVariant stereoPan;
    MMSAddress panAt;
    uint32_t panRead = kResultFailed;
    if (pairPathResolves(live, kind + "/ToStereo/Pan")) {
        panAt = MMSAddress(live, nullptr, (kind + "/ToStereo/Pan").c_str());
        panAt.setIndices(channel, 0, 0, 0, 0);
        stereoPan = entry->getValue(panAt, &panRead);
    }
    static const char* const kPairMembers[] = {"Pre", "PrePoint", "PostPoint", "Level", "On", "Pan"};
    for (uint32_t i = 0; i < buses; ++i) {
        uint32_t relation = kMonoChannel;
        readChannelRelation(live, bus, i, &relation);
        if (relation == kMonoChannel) {
            result |= sends.set("Pan", i, OVariant(int32_t(0)));
            continue;
        }
        if (relation == kFirstOfPair && i + 1 < buses)
            for (const char* member : kPairMembers) {
                OVariant value;
                if (sends.get(member, i, &value))
                    result |= sends.set(member, i + 1, value);
            }
        OVariant panLink;
        if (!isFailed(panRead) && readLive(live, bus + "/Signal/PanLink", i, &panLink) == kResultOk &&
            panLink.getInteger() != 0)
            result |= sends.set("Pan", i, stereoPan);
    }
    return result;
}

uint32_t adjustSends(FieldData* entry, MMS::IField* live, const std::string& kind, uint32_t channel)
{
    return adjustBusSends(entry, live, kind, "Mix", channel) | adjustBusSends(entry, live, kind, "Matrix", channel);
}

} // namespace MMSFUNC

// The head-amp link of the input side. A head amp belongs to the input port
// that feeds a channel, so linking the head amps of a group means following
// each member's selected patch bank to its port: an I/O rack's Trestle
// input, a console I/O unit's Trestle input, or a remote Dante unit's input
// reached through a Dante card. Ports whose head amp the console does not
// control (PX cards, rack ports outside the inputs) take no part.
#include <cstring>

#include "ChannelIds.h"
#include "Field.h"
#include "FieldCollection.h"
#include "chlink/ChannelLinkManager.h"
#include "contents/Results.h"
#include "olib_OVariant.h"

namespace MMSFUNC {

using namespace ChannelLink;

namespace {

constexpr uint32_t kMixingField = 0;
constexpr uint32_t kSetupField = 4;
constexpr uint32_t kFirstRackField = 19;
constexpr uint32_t kLastRackField = 42;
constexpr uint32_t kRacksPerNetwork = 12;
constexpr uint32_t kFirstUnitField = 139;
constexpr uint32_t kLastUnitField = 148;
constexpr uint32_t kDantePortKind = 21;
constexpr uint32_t kTrestleUnitCategory = 3;

uint32_t headAmpLevels(const char* path)
{
    uint32_t n = 1;
    for (const char* p = path; *p; ++p)
        n += *p == '/';
    return n;
}

bool headAmpRead(MMS::IField* field, const char* path, const uint32_t (&idx)[5], OVariant* value)
{
    return field != nullptr && !MMS::isFailure(field->getPrm(value, nullptr, nullptr, path,
                                                             uint32_t(std::strlen(path) + 1), idx,
                                                             headAmpLevels(path), false, 0));
}

bool headAmpNumber(MMS::IField* field, const char* path, const uint32_t (&idx)[5], uint32_t* value)
{
    OVariant v;
    if (!headAmpRead(field, path, idx, &v))
        return false;
    uint8_t ok = 0;
    *value = v.getInteger(&ok);
    return ok != 0;
}

bool headAmpResolves(MMS::IField* field, const char* path)
{
    uint32_t ids[8] = {}, levels = 0;
    return field != nullptr &&
           !MMS::isFailure(field->getNodeIds(ids, &levels, 8, nullptr, path, uint32_t(std::strlen(path) + 1))) &&
           levels != 0;
}

bool inFamily(uint32_t field, uint32_t first, uint32_t last) { return field >= first && field <= last; }

// The fields a sub-entry's field stands for.
void familyOf(uint32_t field, uint32_t* first, uint32_t* last)
{
    if (field == kFirstRackField) {
        *first = kFirstRackField;
        *last = kLastRackField;
    } else if (field == kFirstUnitField) {
        *first = kFirstUnitField;
        *last = kFirstUnitField + 1;
    } else {
        *first = *last = field;
    }
}

} // namespace

struct ChannelLinkManager::HeadAmpTarget {
    uint32_t field = 0;
    const HeadAmpSubEntry* entry = nullptr;
    uint32_t first = 0;
    uint32_t second = 0;
};

uint32_t ChannelLinkManager::refreshInputPatch(uint32_t skip)
{
    if (skip != 0)
        return kResultOk;
    MMS::IField* mixing = collection_ != nullptr ? collection_->getField(kMixingField) : nullptr;
    MMS::IField* setup = collection_ != nullptr ? collection_->getField(kSetupField) : nullptr;
    if (mixing == nullptr || setup == nullptr)
        return kCodeNoField;
    inputPatch_.sources.assign(2 * kInputPatchChannels, 0);
    inputPatch_.banks.assign(kInputPatchChannels, 0);
    inputPatch_.targetSlots.assign(kRemoteUnits, 0);
    uint32_t result = kResultOk;
    for (uint32_t c = 0; c < kInputPatchChannels; ++c) {
        for (uint32_t bank = 0; bank < 2; ++bank)
            if (!headAmpNumber(mixing, "InputChannel/InPatch/Bank/Source", {c, 0, bank, 0, 0},
                               &inputPatch_.sources[2 * c + bank]))
                result = kResultFailed;
        uint32_t selected = 0;
        if (headAmpNumber(mixing, "InputChannel/InPatch/Select", {c, 0, 0, 0, 0}, &selected))
            inputPatch_.banks[c] = uint8_t(selected);
        else
            result = kResultFailed;
    }
    for (uint32_t u = 0; u < kRemoteUnits; ++u)
        if (!headAmpNumber(setup, "DanteRemoteControl/IOUnit/TargetSlot", {0, u, 0, 0, 0},
                           &inputPatch_.targetSlots[u]))
            result = kResultFailed;
    return result;
}

bool ChannelLinkManager::headAmpTarget(uint32_t channel, const HeadAmpSubEntry* entries, uint32_t count,
                                       HeadAmpTarget* target) const
{
    using namespace ParameterUtil;
    if (channel >= kInputPatchChannels || inputPatch_.sources.empty())
        return false;
    const uint32_t bank = inputPatch_.banks[channel] != 0 ? 1 : 0;
    const uint32_t code = inputPatch_.sources[2 * channel + bank];
    auto firstIn = [&](uint32_t from, uint32_t to) -> const HeadAmpSubEntry* {
        for (uint32_t i = 0; i < count; ++i)
            if (entries[i].path != nullptr && inFamily(entries[i].field, from, to))
                return &entries[i];
        return nullptr;
    };

    // An I/O rack's input (port group 0); rack numbers count from 1.
    uint8_t network = 0, rack = 0, group = 0, row = 0, column = 0;
    if (decodeRackPortCode(code, &network, &rack, &group, &row, &column)) {
        const HeadAmpSubEntry* e = firstIn(kFirstRackField, kLastRackField);
        if (group != 0 || e == nullptr)
            return false;
        *target = {e->field + kRacksPerNetwork * network + rack - 1, e, row, column};
        return true;
    }
    // A console I/O unit's Trestle input.
    uint8_t subSlot = 0, category = 0, slot = 0;
    uint16_t port = 0;
    if (decodeIOPortCodeSub1Or2(code, &subSlot, &category, &slot, &port)) {
        const HeadAmpSubEntry* e = firstIn(kFirstUnitField, kLastUnitField);
        if (category != kTrestleUnitCategory || e == nullptr)
            return false;
        *target = {e->field + subSlot - 1, e, slot, port};
        return true;
    }
    // A Dante card's port, patched from a remote unit the console controls.
    if (getPortCodeClass(code) != 0 || getPortCodeKind(code) != kDantePortKind || collection_ == nullptr)
        return false;
    MMS::IField* setup = collection_->getField(kSetupField);
    const uint32_t danteSlot = getPortCodeSlot(code), dantePort = getPortCodePort(code);
    uint32_t remote = 0;
    if (!headAmpNumber(setup, "DanteNetwork/InputPort/Patch/Source", {danteSlot, dantePort, 0, 0, 0}, &remote))
        return false;
    const uint32_t unitNumber = (remote >> 12) & 0x1FF;
    if (unitNumber < 1 || unitNumber > 24)
        return false;
    for (uint32_t u = 0; u < kRemoteUnits && u < inputPatch_.targetSlots.size(); ++u) {
        const uint32_t word = inputPatch_.targetSlots[u];
        if (((word >> 8) & 0xFF) != unitNumber || ((word >> 16) & 0xFF) != danteSlot + 1)
            continue;
        OVariant name;
        if (!headAmpRead(setup, "DanteRemoteControl/IOUnit/ProductName", {0, u, 0, 0, 0}, &name))
            return false;
        // The console keeps the model name as its fixed 8-character field.
        uint8_t isText = 0;
        const char* text = name.getString(&isText);
        if (!isText || text == nullptr || !isKnownDeviceModelName(text, name.getStringSize()))
            return false;
        const HeadAmpSubEntry* e = firstIn(kMixingField, kMixingField);
        if (e == nullptr)
            return false;
        *target = {e->field, e, u, remote & 0xFFF};
        return true;
    }
    return false;
}

uint32_t ChannelLinkManager::findHeadAmpChannel(uint32_t* position, uint32_t skip, const int32_t* members,
                                                       uint32_t count) const
{
    if (skip != 0 || position == nullptr || members == nullptr || inputPatch_.sources.empty())
        return kResultOk;
    // Any kind of head amp the link reaches will do: rack and unit inputs
    // and remote units.
    static const HeadAmpSubEntry kAnyHeadAmp[] = {
        {kFirstRackField, "", 0, 1}, {kFirstUnitField, "", 0, 1}, {kMixingField, "", 1, 2}};
    for (uint32_t i = *position; i < count && members[i] != kEndOfList; ++i) {
        if (members[i] < 0)
            continue;
        HeadAmpTarget target;
        if (headAmpTarget(memberChannel(members[i]), kAnyHeadAmp, 3, &target)) {
            *position = i;
            return kResultOk;
        }
    }
    return kResultOk;
}

uint32_t ChannelLinkManager::linkHeadAmp(uint32_t side, uint32_t group, int32_t changed, const char* flagPath,
                                             bool reload)
{
    if (side == 1 || group < 1 || group > kMaxGroup)
        return kResultOk;
    if (collection_ == nullptr)
        return kCodeNoField;
    if (reload && isFailed(refreshInputPatch(0)))
        return kCodeTooDeep;
    if (inputPatch_.sources.empty() && isFailed(refreshInputPatch(0)))
        return kCodeTooDeep;
    int32_t members[kChannels];
    if (!copyGroupMembers(0, group, members))
        return kCodeBadArgument;

    uint32_t result = kResultOk;
    uint32_t rowCount = 0;
    const HeadAmpRow* rows = headAmpRows(&rowCount);
    for (uint32_t r = 0; r < rowCount; ++r) {
        const HeadAmpRow& row = rows[r];
        if (flagPath != nullptr && std::strcmp(flagPath, row.switchPath) != 0)
            continue;
        if (row.count == 0 || !isParameterFlagOn(0, group, row.switchPath, 0))
            continue;
        // A sub-entry whose parameter no unit of its family has is left out.
        HeadAmpSubEntry entries[2] = {};
        const uint32_t n = row.count < 2 ? row.count : 2;
        for (uint32_t i = 0; i < n; ++i) {
            entries[i] = row.entries[i];
            uint32_t first = 0, last = 0;
            familyOf(entries[i].field, &first, &last);
            bool found = false;
            for (uint32_t f = first; f <= last && !found; ++f)
                found = headAmpResolves(collection_->getField(f), entries[i].path);
            if (!found) {
                entries[i].path = nullptr;
                result = kResultFailed;
            }
        }
        OVariant held;
        bool holding = false;
        // Reads the member's head amp while none is held, then writes it.
        auto move = [&](uint32_t channel, bool readOnly) -> bool {
            HeadAmpTarget target;
            if (!headAmpTarget(channel, entries, n, &target))
                return false;
            MMS::IField* field = collection_->getField(target.field);
            if (field == nullptr)
                return false;
            uint32_t idx[5] = {};
            idx[target.entry->first] = target.first;
            idx[target.entry->second] = target.second;
            const char* path = target.entry->path;
            if (!holding) {
                if (!headAmpRead(field, path, {idx[0], idx[1], idx[2], idx[3], idx[4]}, &held))
                    return false;
                holding = true;
                return true;
            }
            if (readOnly)
                return false;
            return !MMS::isFailure(field->setPrm(held, nullptr, path, uint32_t(std::strlen(path) + 1), idx,
                                                 headAmpLevels(path), false, kLinkWriteOption, 0, 0, nullptr));
        };
        int32_t source = kEndOfList;
        if (changed != kEndOfList) {
            bool from = false;
            for (uint32_t i = 0; i < kChannels && members[i] != kEndOfList && !holding; ++i) {
                if (members[i] < 0)
                    continue;
                from = from || memberChannel(members[i]) == memberChannel(changed);
                if (from && move(memberChannel(members[i]), true))
                    source = members[i];
            }
        }
        for (uint32_t i = 0; i < kChannels && members[i] != kEndOfList; ++i)
            if (members[i] >= 0 && members[i] != source)
                move(memberChannel(members[i]), false);
    }
    return result;
}

} // namespace MMSFUNC

// The head-amp steps: from a channel's input patch (or the talkback
// input's) to the head-amp parameters of the port it is patched to, on a
// console card, a local I/O unit, an I/O rack or a remote Dante unit.
#include <cstring>

#include "ChannelIds.h"
#include "FieldCollection.h"
#include "filters/FilterRules.h"
#include "filters/SceneFilter.h"
#include "olib_OVariant.h"

namespace MMSFUNC {

namespace {

constexpr uint32_t kAllHeadAmps = 15;
constexpr uint32_t kMixingField = 0;
constexpr uint32_t kProcessingField = 3;
constexpr uint32_t kFirstRackField = 19;
constexpr uint32_t kFirstLocalIOField = 139;
constexpr uint32_t kRacksPerNetwork = 12;
constexpr uint32_t kRemoteUnits = 48;

bool headAmpLevel(int32_t level) { return level >= 0 && level <= 4; }

// The remote units whose ports start past the first ones of a Dante card.
struct RemoteProduct {
    const char* name;
    uint32_t portBase;
};
constexpr RemoteProduct kRemoteProducts[] = {{"WB2", 16}, {"WB9", 32}};

bool readNumber(const ResolvedRow& row, FieldCollection* source, IDataContainer* cache, const uint32_t* indices,
                uint32_t* value)
{
    OVariant v;
    if (row.rule == nullptr || !readAt(row, source, cache, uint32_t(row.rule->field), indices, &v))
        return false;
    *value = uint32_t(v.getInteger());
    return true;
}

} // namespace

uint32_t FilterHelper::applyHeadAmpPatchTable(const ResolvedHeadAmpTable& table, bool cacheChoice)
{
    uint32_t result = 0;
    for (const ResolvedHeadAmpItem& item : table.items)
        result |= item.channel.address.isEmpty() ? fixedHeadAmpPatch(item, table)
                                                 : followHeadAmpPatch(item, table, cacheChoice);
    return result;
}

uint32_t FilterHelper::followHeadAmpPatch(const ResolvedHeadAmpItem& item, const ResolvedHeadAmpTable& table,
                                          bool cacheChoice)
{
    if (item.categories.empty() || item.channel.rule == nullptr || item.patchSource.rule == nullptr ||
        item.patchSource.address.isEmpty())
        return 0;
    const RuleRow& channelRule = *item.channel.rule;
    const RuleRow& source = *item.patchSource.rule;
    if (!headAmpLevel(channelRule.channelLevel) || !headAmpLevel(source.channelLevel))
        return 0x80000000u;
    const uint32_t channels = arraySizeAt(item.channel.address, uint32_t(channelRule.channelLevel));
    if (channels == 0)
        return 0;
    std::vector<uint8_t> on;
    if (readFlags(item.channel.address, uint32_t(channelRule.channelLevel), channels, nullptr, &on) != 0)
        on.assign(channels, 0);
    uint32_t first = 0, segment = 0;
    const bool useSelection = options_.selection != nullptr &&
                              channelSegment(channelRule.kind, options_.inputMax, &first, &segment) &&
                              segment >= channels && first + segment <= options_.selection->size();
    const uint32_t banks =
        headAmpLevel(source.subLevel) ? arraySizeAt(item.patchSource.address, uint32_t(source.subLevel)) : 1;
    uint32_t result = 0;
    for (uint32_t i = 0; i < channels; ++i) {
        const bool chosen = useSelection && (*options_.selection)[first + i] != 0;
        uint32_t mask = kAllHeadAmps;
        if (!chosen) {
            if (on[i] == 0)
                continue;
            mask = 0;
            for (const ResolvedRow& category : item.categories) {
                uint32_t at[FilterAddress::kMaxLevels] = {}, value = 0;
                if (category.address.isEmpty() || !headAmpLevel(category.rule->channelLevel))
                    continue;
                at[category.rule->channelLevel] = i;
                if (readValue(category.address, at, &value) && value != 0)
                    mask |= category.rule->mask;
            }
            if (mask == 0)
                continue;
        }
        // Whose patch the head amps follow: the console's where the patch
        // switch says what cacheChoice says, else the scene's.
        uint32_t patchSwitch = 0;
        if (!item.patchFlag.address.isEmpty()) {
            uint32_t at[FilterAddress::kMaxLevels] = {};
            if (!headAmpLevel(item.patchFlag.rule->channelLevel))
                continue;
            at[item.patchFlag.rule->channelLevel] = i;
            if (!readValue(item.patchFlag.address, at, &patchSwitch))
                continue;
        }
        IDataContainer* from = nullptr;
        if (options_.cache != nullptr && (chosen || patchSwitch != 0) != cacheChoice)
            from = options_.cache;
        for (uint32_t bank = 0; bank < banks; ++bank) {
            uint32_t at[FilterAddress::kMaxLevels] = {}, code = 0;
            at[source.channelLevel] = i;
            if (headAmpLevel(source.subLevel))
                at[source.subLevel] = bank;
            if (readNumber(item.patchSource, options_.source, from, at, &code))
                result |= markPortHeadAmp(code, mask, table);
        }
    }
    return result;
}

uint32_t FilterHelper::fixedHeadAmpPatch(const ResolvedHeadAmpItem& item, const ResolvedHeadAmpTable& table)
{
    if (item.patchSource.rule == nullptr || item.patchSource.address.isEmpty())
        return 0;
    const RuleRow& source = *item.patchSource.rule;
    const uint32_t outer =
        headAmpLevel(source.channelLevel) ? arraySizeAt(item.patchSource.address, uint32_t(source.channelLevel)) : 1;
    const uint32_t inner =
        headAmpLevel(source.subLevel) ? arraySizeAt(item.patchSource.address, uint32_t(source.subLevel)) : 1;
    uint32_t result = 0;
    for (uint32_t a = 0; a < outer; ++a)
        for (uint32_t b = 0; b < inner; ++b) {
            uint32_t at[FilterAddress::kMaxLevels] = {}, code = 0;
            if (headAmpLevel(source.channelLevel))
                at[source.channelLevel] = a;
            if (headAmpLevel(source.subLevel))
                at[source.subLevel] = b;
            // A fixed patch is the console's, whatever the scene holds.
            if (readNumber(item.patchSource, options_.source, nullptr, at, &code))
                result |= markPortHeadAmp(code, kAllHeadAmps, table);
        }
    return result;
}

uint32_t FilterHelper::markPortHeadAmp(uint32_t code, uint32_t mask, const ResolvedHeadAmpTable& table)
{
    using namespace ParameterUtil;
    if (isPortCodeNone(code))
        return 0;
    uint8_t subSlot = 0, category = 0, slot = 0;
    uint16_t port = 0;
    if (decodeIOPortCodeSub1Or2(code, &subSlot, &category, &slot, &port)) {
        // A local I/O unit: its PX card, or the inputs of its Trestle card
        // (the second family sits in the card's third slot).
        uint32_t card = 0, cardSlot = slot;
        if (category == 1) {
            card = 10;
        } else if (category == 3) {
            card = 11;
        } else if (category == 4) {
            card = 11;
            cardSlot = 2;
        }
        if (card == 0)
            return 0;
        return applyHeadAmpEntry(table, 9, card, kFirstLocalIOField + subSlot - 1, cardSlot, port, mask);
    }
    if (decodeIOPortCodeSub0(code, &subSlot, &category, &slot, &port)) {
        if (category == 1)
            return applyHeadAmpEntry(table, 6, 7, kProcessingField, slot, port, mask);
        if (category != 2)
            return 0;
        // A Dante card's port may lead to a remote unit's head amp.
        bool decoded = false;
        uint32_t unit = 0, remotePort = 0;
        if (findRemoteDantePort(table, slot, port, &decoded, &unit, &remotePort))
            return applyHeadAmpEntry(table, 19, 19, kMixingField, unit, remotePort, mask);
        return decoded ? 0 : applyHeadAmpEntry(table, 6, 8, kProcessingField, slot, port, mask);
    }
    uint8_t network = 0, rack = 0, portGroup = 0, row = 0, column = 0;
    if (decodeRackPortCode(code, &network, &rack, &portGroup, &row, &column))
        return applyHeadAmpEntry(table, 15, 16 + portGroup, kFirstRackField + kRacksPerNetwork * network + rack - 1,
                                 row, column, mask);
    return 0;
}

uint32_t FilterHelper::applyHeadAmpEntry(const ResolvedHeadAmpTable& table, uint32_t unitKind, uint32_t cardKind,
                                         uint32_t fieldIndex, uint32_t slot, uint32_t port, uint32_t mask)
{
    for (const ResolvedChannelRule& unit : table.tree) {
        if (unit.row.rule == nullptr || unit.row.rule->kind != unitKind)
            continue;
        for (const ResolvedCategory& card : unit.categories) {
            if (card.row.rule == nullptr || card.row.rule->kind != cardKind)
                continue;
            uint32_t result = 0;
            for (const ResolvedRow& row : card.targets) {
                if (row.rule == nullptr || (row.rule->mask & mask) == 0 || row.address.isEmpty())
                    continue;
                FilterAddress address = row.address;
                for (uint32_t l = 0; l < FilterAddress::kMaxLevels; ++l)
                    address.indices[l] = FilterAddress::kAll;
                if (headAmpLevel(row.rule->channelLevel))
                    address.indices[row.rule->channelLevel] = int32_t(slot);
                if (headAmpLevel(row.rule->subLevel))
                    address.indices[row.rule->subLevel] = int32_t(row.rule->kind == 2 ? port / 2 : port);
                result |= markAddress(fieldIndex, address);
            }
            return result;
        }
    }
    return 0;
}

bool FilterHelper::findRemoteDantePort(const ResolvedHeadAmpTable& table, uint32_t slot, uint32_t port, bool* decoded,
                                       uint32_t* unit, uint32_t* remotePort)
{
    *decoded = false;
    const ResolvedRow& patch = table.danteInputPatch;
    if (patch.rule == nullptr || patch.address.isEmpty() || !headAmpLevel(patch.rule->channelLevel) ||
        !headAmpLevel(patch.rule->subLevel))
        return false;
    uint32_t at[FilterAddress::kMaxLevels] = {}, code = 0;
    at[patch.rule->channelLevel] = slot;
    at[patch.rule->subLevel] = port;
    uint32_t category = 0, seven = 0, rack = 0, rackPort = 0;
    if (!readNumber(patch, options_.source, nullptr, at, &code) ||
        !ParameterUtil::decodeRackKind3Or4PortCode(code, &category, &seven, &rack, &rackPort) || rack < 1 ||
        rack > 24)
        return false;
    *decoded = true;
    const ResolvedRow& target = table.danteTargetSlot;
    if (target.rule == nullptr || target.address.isEmpty() || !headAmpLevel(target.rule->channelLevel))
        return false;
    const uint32_t wanted = (((category + 1) * 65536u) % 16777216u) | ((rack * 256u) % 65536u);
    for (uint32_t m = 0; m < kRemoteUnits; ++m) {
        uint32_t u[FilterAddress::kMaxLevels] = {}, value = 0;
        u[target.rule->channelLevel] = m;
        if (!readNumber(target, options_.source, nullptr, u, &value) || value != wanted)
            continue;
        // Only the first unit serving that rack counts.
        uint32_t mounted = 0;
        if (!readNumber(table.danteDeviceMount, options_.source, nullptr, u, &mounted) || mounted == 0)
            return false;
        std::string product;
        if (!readText(table.danteProductName, u, nullptr, uint32_t(table.danteProductName.rule->field), &product) ||
            product.empty())
            return false;
        uint32_t base = 0;
        for (const RemoteProduct& p : kRemoteProducts)
            if (std::strncmp(product.c_str(), p.name, 3) == 0)
                base = p.portBase;
        if (rackPort < base)
            return false;
        *unit = m;
        *remotePort = rackPort - base;
        return true;
    }
    return false;
}

} // namespace MMSFUNC

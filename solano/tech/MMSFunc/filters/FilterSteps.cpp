// The evaluation steps that follow patches and compare racks: channel
// selection, port decisions, output-port patches, with-recall switches and
// the plug-in and GEQ rack rules.
#include <cstring>

#include "ExportDataAccessor.h"
#include "Field.h"
#include "FieldCollection.h"
#include "config/OlderDataSupport.h"
#include "filters/FilterRules.h"
#include "filters/SceneFilter.h"
#include "olib_OVariant.h"
#include "platform_constants.h"

namespace MMSFUNC {

namespace {

constexpr uint32_t kTarnFirstField = 19;
constexpr uint32_t kTarnUnits = 12;
constexpr uint32_t kTarnGroups = 2;

bool inLevels(int32_t level) { return level >= 0 && level <= 4; }

uint32_t fieldOf(const ResolvedRow& row) { return row.rule != nullptr ? uint32_t(row.rule->field) : 0; }

} // namespace

// Reads one value of row at indices: from the cached scene data of
// fieldIndex, or from the console's field of that index.
bool readAt(const ResolvedRow& row, FieldCollection* source, IDataContainer* cache, uint32_t fieldIndex,
            const uint32_t* indices, OVariant* value)
{
    if (row.address.isEmpty())
        return false;
    if (cache != nullptr) {
        const Stored stored = storedOf(cache, fieldIndex);
        if (!stored)
            return false;
        return mms_getExportedPrm(value, stored.data, stored.size, nullptr, row.path.c_str(),
                                  uint32_t(row.path.size()), indices, row.address.levels) == 0;
    }
    MMS::IField* field = source != nullptr ? source->getField(fieldIndex) : nullptr;
    if (field == nullptr || field == row.address.field)
        return !MMS::isFailure(row.address.field->getPrmById(value, nullptr, row.address.rootId, row.address.ids,
                                                            indices, row.address.levels, false, 0));
    // The I/O units share one resolved address; each unit has its own field.
    return !MMS::isFailure(field->getPrm(value, nullptr, nullptr, row.path.c_str(), uint32_t(row.path.size()),
                                         indices, row.address.levels, false, 0));
}

uint32_t slotsOfCard(uint32_t cardKind)
{
    switch (cardKind) {
    case 7: return 2;
    case 8: return 4;
    case 10: return 2;
    case 12:
    case 13:
    case 14: return 1;
    case 16: return 6;
    case 17:
    case 18: return 2;
    default: return 0;
    }
}

bool channelSegment(uint32_t kind, uint32_t inputMax, uint32_t* first, uint32_t* count)
{
    static const uint32_t kOffsets[] = {0, 0, 72, 108, 112};
    static const uint32_t kCounts[] = {0, 72, 36, 4, 24};
    if (kind < kChannelKindBase || kind > kChannelKindBase + 4)
        return false;
    const uint32_t k = kind - kChannelKindBase;
    *first = k == 0 ? 0 : inputMax + kOffsets[k];
    *count = k == 0 ? inputMax : kCounts[k];
    return true;
}

bool decodePatchSource(uint32_t code, uint32_t* kind, uint32_t* index, uint32_t* sub)
{
    // Port codes of class 0: kind in bits 21-28, slot 15-19, sub-slot
    // 12-14, port 0-11. A channel output's kind is its category, its slot
    // the output's type; stereo and monitor outputs count their port in
    // rows of 16.
    if ((code >> 30) != 0)
        return false;
    const uint32_t category = (code >> 21) & 0xFF;
    const uint32_t type = (code >> 15) & 0x1F;
    const uint32_t port = code & 0xFFF;
    *sub = 0;
    switch (category) {
    case 30:
        if (type != 1 && type != 5)
            return false;
        *kind = type == 1 ? 0x10001 : 0x1000D;
        *index = port;
        return true;
    case 31:
    case 32:
        *kind = category == 31 ? 0x10002 : 0x10003;
        *index = port;
        return true;
    case 33:
        *kind = 0x10004;
        *sub = port / 16;
        *index = port % 16 + 2 * *sub;
        return true;
    case 40:
    case 41:
        *kind = category == 40 ? 0x10006 : 0x10007;
        *sub = port / 16;
        *index = *sub;
        return true;
    case 43:
    case 47:
    case 48:
        *kind = category == 43 ? 0x1000A : category == 47 ? 0x10008 : 0x10009;
        *index = port;
        return true;
    case 158:
    case 159:
    case 160:
        *kind = 0x1000E + (category - 158);
        *index = port;
        return true;
    case 161:
        *kind = 0x10011;
        *index = port % 16 + 2 * (port / 16);
        return true;
    case 168:
    case 169:
    case 170:
    case 176:
        *kind = category == 168 ? 0x10012 : category == 169 ? 0x10013 : category == 170 ? 0x10015 : 0x10014;
        *index = port / 16;
        return true;
    default:
        return false;
    }
}

bool readValue(const FilterAddress& address, const uint32_t* indices, uint32_t* value)
{
    if (address.field == nullptr || address.isEmpty())
        return false;
    OVariant v;
    if (MMS::isFailure(address.field->getPrmById(&v, nullptr, address.rootId, address.ids, indices, address.levels,
                                                 false, 0)))
        return false;
    *value = uint32_t(v.getInteger());
    return true;
}

bool readText(const ResolvedRow& row, const uint32_t* indices, IDataContainer* cache, uint32_t fieldIndex,
              std::string* text)
{
    OVariant v;
    text->clear();
    if (!readAt(row, nullptr, cache, fieldIndex, indices, &v))
        return false;
    const char* s = v.getString();
    if (s != nullptr)
        text->assign(s, strnlen(s, v.getStringSize()));
    return true;
}

uint32_t buildChannelSelection(std::vector<uint8_t>* selection, uint32_t inputMax,
                               const std::vector<ResolvedChannelRule>& level1)
{
    if (selection->size() != inputMax + kNonInputChannels || level1.empty())
        return 0x80000000u;
    // Nothing of an earlier recall's temporary channels may stay selected.
    std::fill(selection->begin(), selection->end(), uint8_t(0));
    uint32_t offset = 0;
    for (const ResolvedChannelRule& row : level1) {
        uint32_t first = 0, count = 0;
        if (row.row.rule == nullptr || !channelSegment(row.row.rule->kind, inputMax, &first, &count))
            continue;
        const int32_t level = row.row.rule->channelLevel;
        std::vector<uint8_t> flags;
        if (!row.row.address.isEmpty() && inLevels(level) && arraySizeAt(row.row.address, uint32_t(level)) >= count &&
            offset + count <= selection->size() && readFlags(row.row.address, uint32_t(level), count, nullptr, &flags) == 0)
            std::copy(flags.begin(), flags.end(), selection->begin() + offset);
        offset += count;
    }
    return 0;
}

bool FilterHelper::selected(uint32_t kind, uint32_t index) const
{
    uint32_t first = 0, count = 0;
    return options_.selection != nullptr && channelSegment(kind, options_.inputMax, &first, &count) && index < count &&
           first + index < options_.selection->size() && (*options_.selection)[first + index] != 0;
}

uint32_t FilterHelper::markAt(const ResolvedRow& row, uint32_t fieldIndex, const int32_t* indices)
{
    if (row.address.isEmpty())
        return 0;
    FilterAddress address = row.address;
    for (uint32_t l = 0; l < FilterAddress::kMaxLevels; ++l)
        address.indices[l] = indices[l];
    return markAddress(fieldIndex, address);
}

uint32_t FilterHelper::applyChannelAll(const std::vector<ResolvedChannelRule>& tree, uint32_t kind, uint32_t index)
{
    for (const ResolvedChannelRule& level1 : tree) {
        if (level1.row.rule == nullptr || level1.row.rule->kind != kind)
            continue;
        uint32_t result = 0;
        for (const ResolvedCategory& category : level1.categories)
            result |= applyCategory(category, index, true);
        return result;
    }
    return 0;
}

uint32_t FilterHelper::applyWithRecall(const std::vector<ResolvedSimpleItem>& items)
{
    uint32_t result = 0;
    for (const ResolvedSimpleItem& item : items) {
        const FilterAddress& flags = item.row.address;
        if (item.row.rule == nullptr || flags.isEmpty())
            continue;
        const RuleRow& rule = *item.row.rule;
        int32_t at[FilterAddress::kMaxLevels];
        if (rule.kind == 15) {
            if (!inLevels(rule.channelLevel) || !inLevels(rule.subLevel) || !inLevels(rule.thirdLevel))
                return result | 0x80000000u;
            const uint32_t groups = std::min(arraySizeAt(flags, uint32_t(rule.channelLevel)), kTarnGroups);
            const uint32_t units = std::min(arraySizeAt(flags, uint32_t(rule.subLevel)), kTarnUnits);
            const uint32_t slots = arraySizeAt(flags, uint32_t(rule.thirdLevel));
            for (uint32_t g = 0; g < groups; ++g)
                for (uint32_t u = 0; u < units; ++u)
                    for (uint32_t s = 0; s < slots; ++s) {
                        uint32_t idx[FilterAddress::kMaxLevels] = {}, on = 0;
                        idx[rule.channelLevel] = g;
                        idx[rule.subLevel] = u;
                        idx[rule.thirdLevel] = s;
                        if (readValue(flags, idx, &on) && on != 0)
                            continue;
                        for (const ResolvedRow& target : item.targets) {
                            std::fill(at, at + FilterAddress::kMaxLevels, FilterAddress::kAll);
                            if (inLevels(target.rule->channelLevel))
                                at[target.rule->channelLevel] = int32_t(s);
                            result |= markAt(target, kTarnFirstField + kTarnUnits * g + u, at);
                        }
                    }
        } else if (rule.kind == 19) {
            if (!inLevels(rule.channelLevel))
                return result | 0x80000000u;
            const uint32_t units = arraySizeAt(flags, uint32_t(rule.channelLevel));
            for (uint32_t u = 0; u < units; ++u) {
                uint32_t idx[FilterAddress::kMaxLevels] = {}, on = 0;
                idx[rule.channelLevel] = u;
                if (readValue(flags, idx, &on) && on != 0)
                    continue;
                for (const ResolvedRow& target : item.targets) {
                    std::fill(at, at + FilterAddress::kMaxLevels, FilterAddress::kAll);
                    if (inLevels(target.rule->channelLevel))
                        at[target.rule->channelLevel] = int32_t(u);
                    result |= markAt(target, fieldOf(target), at);
                }
            }
        } else {
            result |= 0x80000000u;
        }
    }
    return result;
}

uint32_t FilterHelper::applyPluginRackRule(const ResolvedRackRule& rule)
{
    if (rule.name.address.isEmpty() || rule.name.rule == nullptr)
        return 0;
    const RuleRow& name = *rule.name.rule;
    if (options_.cache == nullptr || !storedOf(options_.cache, fieldOf(rule.name)) || !inLevels(name.channelLevel) ||
        !inLevels(name.subLevel))
        return 0x80000000u;
    const uint32_t zero[FilterAddress::kMaxLevels] = {};
    uint32_t enable = 0;
    readValue(rule.enable.address, zero, &enable);
    const uint32_t racks = arraySizeAt(rule.name.address, uint32_t(name.channelLevel));
    const uint32_t slots = arraySizeAt(rule.name.address, uint32_t(name.subLevel));
    const RuleRow* flag = rule.flag.rule;
    const uint32_t lrs =
        flag != nullptr && inLevels(flag->thirdLevel) ? arraySizeAt(rule.flag.address, uint32_t(flag->thirdLevel)) : 0;
    uint32_t result = 0;
    for (uint32_t r = 0; r < racks; ++r)
        for (uint32_t s = 0; s < slots; ++s) {
            uint32_t idx[FilterAddress::kMaxLevels] = {};
            idx[name.channelLevel] = r;
            idx[name.subLevel] = s;
            std::string console, scene;
            readText(rule.name, idx, nullptr, fieldOf(rule.name), &console);
            // A slot empty on the console marks only with the switch on: with
            // it off the scene's name decides nothing and is not read.
            if (console.empty() && enable == 0)
                continue;
            readText(rule.name, idx, options_.cache, fieldOf(rule.name), &scene);
            if (console.empty() && scene.empty())
                continue;
            int32_t at[FilterAddress::kMaxLevels];
            auto markTargets = [&](int32_t lr) {
                for (const ResolvedRow& target : rule.targets) {
                    std::fill(at, at + FilterAddress::kMaxLevels, FilterAddress::kAll);
                    const RuleRow& t = *target.rule;
                    if (inLevels(t.channelLevel))
                        at[t.channelLevel] = int32_t(r);
                    if (inLevels(t.subLevel))
                        at[t.subLevel] = int32_t(s);
                    if (inLevels(t.thirdLevel))
                        at[t.thirdLevel] = lr;
                    result |= markAt(target, fieldOf(target), at);
                }
            };
            if (!console.empty() && console == scene) {
                // The same plug-in: each side of it follows its own switch.
                for (uint32_t lr = 0; lr < lrs; ++lr) {
                    uint32_t f[FilterAddress::kMaxLevels] = {}, on = 0;
                    f[flag->channelLevel] = r;
                    f[flag->subLevel] = s;
                    f[flag->thirdLevel] = lr;
                    if (readValue(rule.flag.address, f, &on) && on != 0)
                        markTargets(int32_t(lr));
                }
            } else if (enable != 0) {
                markTargets(FilterAddress::kAll);
            }
        }
    return result;
}

uint32_t FilterHelper::applyGeqRackRule(const ResolvedRackRule& rule, bool firstFromCache)
{
    if (rule.name.address.isEmpty() || rule.name.rule == nullptr)
        return 0;
    const RuleRow& type = *rule.name.rule;
    const uint32_t field = fieldOf(rule.name);
    if (options_.cache == nullptr || !storedOf(options_.cache, field) || !inLevels(type.channelLevel))
        return 0x80000000u;
    IDataContainer* first = firstFromCache ? options_.cache : nullptr;
    IDataContainer* second = firstFromCache ? nullptr : options_.cache;
    const uint32_t zero[FilterAddress::kMaxLevels] = {};
    uint32_t enable = 0;
    readValue(rule.enable.address, zero, &enable);
    const uint32_t racks = arraySizeAt(rule.name.address, uint32_t(type.channelLevel));
    const RuleRow* flag = rule.flag.rule;
    const uint32_t lrs =
        flag != nullptr && inLevels(flag->subLevel) ? arraySizeAt(rule.flag.address, uint32_t(flag->subLevel)) : 0;
    uint32_t result = 0;
    uint32_t covered = 0;
    bool automixerSame = false;
    auto markRack = [&](uint32_t i, uint32_t j, bool automixerChannel, bool others) {
        int32_t at[FilterAddress::kMaxLevels];
        for (const ResolvedRow& target : rule.targets) {
            const RuleRow& t = *target.rule;
            std::fill(at, at + FilterAddress::kMaxLevels, FilterAddress::kAll);
            if (t.kind == 5) {
                if (!automixerChannel || !inLevels(t.channelLevel))
                    continue;
                const uint32_t channel = i * lrs + j;
                if (channel >= arraySizeAt(target.address, uint32_t(t.channelLevel)))
                    continue;
                at[0] = 0;
                at[t.channelLevel] = int32_t(channel);
            } else {
                if (!others)
                    continue;
                if (inLevels(t.channelLevel))
                    at[t.channelLevel] = int32_t(i);
                if (inLevels(t.subLevel))
                    at[t.subLevel] = int32_t(j);
            }
            result |= markAt(target, fieldOf(target), at);
        }
    };
    for (uint32_t i = 0; i < racks; ++i) {
        uint32_t idx[FilterAddress::kMaxLevels] = {};
        idx[type.channelLevel] = i;
        std::string a, b;
        readText(rule.name, idx, first, field, &a);
        // A rack empty on the first side and not covered by an automixer
        // marks only with the switch on: with it off the other side's type
        // decides nothing and is not read.
        if (a.empty() && enable == 0 && i >= covered)
            continue;
        readText(rule.name, idx, second, field, &b);
        const bool same = !a.empty() && a == b;
        if (i == 0 && PlatformConstants::isAutomixerType(a.c_str())) {
            automixerSame = same;
            covered = 0;
            OVariant size;
            if ((enable != 0 || same) && readAt(rule.size, nullptr, first, fieldOf(rule.size), idx, &size))
                covered = uint32_t(size.getInteger());
        }
        const bool isCovered = i < covered;
        if (!isCovered && ((a.empty() && b.empty()) || (!same && enable == 0)))
            continue;
        for (uint32_t j = 0; j < lrs; ++j) {
            if (same || (isCovered && automixerSame)) {
                uint32_t f[FilterAddress::kMaxLevels] = {}, on = 0;
                f[flag->channelLevel] = i;
                f[flag->subLevel] = j;
                if (readValue(rule.flag.address, f, &on) && on != 0)
                    markRack(i, j, isCovered, !isCovered);
            } else if (enable != 0) {
                markRack(i, j, true, true);
            }
        }
    }
    return result;
}

bool FilterHelper::isChannelOn(uint32_t kind, uint32_t index, uint32_t sub,
                               const std::vector<ResolvedChannelRule>& portChannels)
{
    if (selected(kind, index))
        return true;
    const bool rackPort = (kind >= 0x1000E && kind <= 0x10013) || kind == 0x10015;
    for (const ResolvedChannelRule& row : portChannels) {
        if (row.row.rule == nullptr)
            continue;
        const RuleRow& rule = *row.row.rule;
        uint32_t e = 0;
        if (rule.kind == kind)
            e = index;
        else if (!(rule.kind == 0x10016 && rackPort))
            continue;
        if (!row.row.address.isEmpty()) {
            uint32_t idx[FilterAddress::kMaxLevels] = {}, on = 0;
            if (inLevels(rule.channelLevel))
                idx[rule.channelLevel] = e;
            if (inLevels(rule.subLevel))
                idx[rule.subLevel] = sub;
            if (!readValue(row.row.address, idx, &on) || on == 0)
                continue;
        }
        if (row.categories.empty())
            return true;
        for (const ResolvedCategory& child : row.categories) {
            if (child.row.rule == nullptr || child.row.rule->kind != kind)
                continue;
            if (child.row.address.isEmpty())
                return true;
            uint32_t idx[FilterAddress::kMaxLevels] = {}, on = 0;
            if (inLevels(child.row.rule->channelLevel))
                idx[child.row.rule->channelLevel] = index;
            if (inLevels(rule.subLevel) && inLevels(child.row.rule->subLevel))
                idx[child.row.rule->subLevel] = sub;
            if (readValue(child.row.address, idx, &on) && on != 0)
                return true;
        }
    }
    return false;
}

uint32_t FilterHelper::decidePort(uint32_t kind, uint32_t index, uint32_t sub, uint32_t fieldIndex,
                                  const FilterAddress& address, const std::vector<ResolvedChannelRule>& portChannels)
{
    if (options_.check != nullptr)
        return options_.check->check(kind, index, sub, fieldIndex, address);
    return isChannelOn(kind, index, sub, portChannels) ? markAddress(fieldIndex, address) : 0;
}

uint32_t FilterHelper::applySlotPorts(const ResolvedRow& patch, uint32_t fieldIndex, const uint32_t* fixed,
                                      const std::vector<ResolvedChannelRule>& portChannels)
{
    if (patch.rule == nullptr || patch.address.isEmpty())
        return 0;
    const RuleRow& rule = *patch.rule;
    const int32_t portLevel = inLevels(rule.thirdLevel) ? rule.thirdLevel : rule.subLevel;
    if (!inLevels(portLevel))
        return 0x80000000u;
    uint32_t idx[FilterAddress::kMaxLevels];
    std::copy(fixed, fixed + FilterAddress::kMaxLevels, idx);
    // The array size at the port level of the element the fixed indices name.
    const uint32_t ports = arraySizeAt(patch.address, uint32_t(portLevel));
    uint32_t result = 0;
    for (uint32_t p = 0; p < ports; ++p) {
        idx[portLevel] = p;
        OVariant code;
        if (!readAt(patch, options_.source, options_.cache, fieldIndex, idx, &code))
            continue;
        uint32_t kind = 0, index = 0, sub = 0;
        if (!decodePatchSource(uint32_t(code.getInteger()), &kind, &index, &sub))
            continue;
        FilterAddress address = patch.address;
        for (uint32_t l = 0; l < FilterAddress::kMaxLevels; ++l)
            address.indices[l] = l < address.levels ? int32_t(idx[l]) : FilterAddress::kAll;
        result |= decidePort(kind, index, sub, fieldIndex, address, portChannels);
    }
    return result;
}

uint32_t FilterHelper::applyPortTable(const ResolvedPortTable& table)
{
    uint32_t result = 0;
    auto cardPresent = [](const ResolvedRow& card, const uint32_t* idx) {
        if (card.address.isEmpty())
            return true;
        std::string name;
        return readText(card, idx, nullptr, fieldOf(card), &name) && !name.empty();
    };
    for (const ResolvedPortUnit& unit : table.units) {
        if (unit.unit.rule == nullptr)
            continue;
        const uint32_t unitKind = unit.unit.rule->kind;
        if (unitKind == 6) {
            for (const ResolvedPortPair& pair : unit.pairs) {
                const RuleRow& card = *pair.cardName.rule;
                for (uint32_t slot = 0; slot < slotsOfCard(card.kind); ++slot) {
                    uint32_t c[FilterAddress::kMaxLevels] = {};
                    if (inLevels(card.channelLevel))
                        c[card.channelLevel] = slot;
                    if (!cardPresent(pair.cardName, c))
                        continue;
                    uint32_t fixed[FilterAddress::kMaxLevels] = {};
                    if (inLevels(pair.patch.rule->channelLevel))
                        fixed[pair.patch.rule->channelLevel] = slot;
                    result |= applySlotPorts(pair.patch, fieldOf(pair.patch), fixed, table.channels);
                }
            }
        } else if (unitKind == 9) {
            const RuleRow& u = *unit.unit.rule;
            for (uint32_t n = 0; n < 2; ++n) {
                uint32_t ui[FilterAddress::kMaxLevels] = {};
                if (inLevels(u.channelLevel))
                    ui[u.channelLevel] = n;
                if (!cardPresent(unit.unit, ui))
                    continue;
                for (const ResolvedPortPair& pair : unit.pairs) {
                    const RuleRow& card = *pair.cardName.rule;
                    for (uint32_t slot = 0; slot < slotsOfCard(card.kind); ++slot) {
                        uint32_t c[FilterAddress::kMaxLevels] = {};
                        if (inLevels(card.channelLevel))
                            c[card.channelLevel] = n;
                        if (inLevels(card.subLevel))
                            c[card.subLevel] = slot;
                        if (!cardPresent(pair.cardName, c))
                            continue;
                        const RuleRow& p = *pair.patch.rule;
                        uint32_t fixed[FilterAddress::kMaxLevels] = {};
                        if (inLevels(p.channelLevel))
                            fixed[p.channelLevel] = n;
                        if (inLevels(p.subLevel))
                            fixed[p.subLevel] = slot;
                        result |= applySlotPorts(pair.patch, fieldOf(pair.patch), fixed, table.channels);
                    }
                }
            }
        } else if (unitKind == 15) {
            const RuleRow& u = *unit.unit.rule;
            for (uint32_t g = 0; g < kTarnGroups; ++g)
                for (uint32_t n = 0; n < kTarnUnits; ++n) {
                    uint32_t ui[FilterAddress::kMaxLevels] = {};
                    if (inLevels(u.channelLevel))
                        ui[u.channelLevel] = g;
                    if (inLevels(u.subLevel))
                        ui[u.subLevel] = n;
                    // A unit without a product name is not on the network.
                    std::string product;
                    if (!unit.unit.address.isEmpty() &&
                        (!readText(unit.unit, ui, nullptr, fieldOf(unit.unit), &product) || product.empty()))
                        continue;
                    const uint32_t field = kTarnFirstField + kTarnUnits * g + n;
                    for (const ResolvedPortPair& pair : unit.pairs) {
                        const RuleRow& card = *pair.cardName.rule;
                        for (uint32_t slot = 0; slot < slotsOfCard(card.kind); ++slot) {
                            uint32_t c[FilterAddress::kMaxLevels] = {};
                            if (inLevels(card.channelLevel))
                                c[card.channelLevel] = g;
                            if (inLevels(card.subLevel))
                                c[card.subLevel] = n;
                            if (inLevels(card.thirdLevel))
                                c[card.thirdLevel] = slot;
                            if (!cardPresent(pair.cardName, c))
                                continue;
                            uint32_t fixed[FilterAddress::kMaxLevels] = {};
                            if (inLevels(pair.patch.rule->channelLevel))
                                fixed[pair.patch.rule->channelLevel] = slot;
                            result |= applySlotPorts(pair.patch, field, fixed, table.channels);
                        }
                    }
                }
        }
    }
    return result;
}

} // namespace MMSFUNC

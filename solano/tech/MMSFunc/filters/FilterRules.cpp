#include "filters/FilterRules.h"

#include "Field.h"
#include "FieldCollection.h"
#include "olib_OVariant.h"
#include "filters/SceneFilter.h"

namespace MMSFUNC {

namespace {

uint32_t normalisedField(int32_t field)
{
    if (field >= 19 && field <= 42)
        return 19;
    if (field == 139 || field == 140)
        return 139;
    return uint32_t(field);
}

} // namespace

MMS::IField* AddressHelper::sourceField(uint32_t index)
{
    if (source_ == nullptr)
        return nullptr;
    for (const auto& [known, field] : fields_)
        if (known == index)
            return field;
    MMS::IField* field = source_->getField(index);
    fields_.emplace_back(index, field);
    return field;
}

uint32_t AddressHelper::resolveRow(const RuleRow& rule, ResolvedRow* out)
{
    out->rule = &rule;
    out->address = FilterAddress();
    if (rule.path == nullptr)
        return 0;
    std::string path = rule.path;
    const size_t placeholder = path.find("#Filter");
    if (placeholder != std::string::npos && !filterName_.empty())
        path.replace(placeholder, 7, filterName_);
    MMS::IField* field = rule.field < 0 ? ownField_
                                        : sourceField(normalisedField(rule.field));
    if (field == nullptr)
        return 0x80000000u;
    out->path = path;
    return out->address.bind(field, nullptr, out->path.c_str()) == 0 ? 0 : 0x80000000u;
}

// Stops at the first row that does not resolve; the caller drops the rows.
uint32_t AddressHelper::resolveRows(const RuleRow* rules, uint32_t count, std::vector<ResolvedRow>* out)
{
    out->resize(count);
    for (uint32_t k = 0; k < count; ++k)
        if (resolveRow(rules[k], &(*out)[k]) != 0)
            return 0x80000000u;
    return 0;
}

uint32_t AddressHelper::resolve(const ChannelRule* rules, uint32_t count, std::vector<ResolvedChannelRule>* out)
{
    out->clear();
    std::vector<ResolvedChannelRule> resolved(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (resolveRow(rules[i].row, &resolved[i].row) != 0)
            return 0x80000000u;
        resolved[i].categories.resize(rules[i].categoryCount);
        for (uint32_t j = 0; j < rules[i].categoryCount; ++j) {
            const CategoryRule& category = rules[i].categories[j];
            ResolvedCategory& into = resolved[i].categories[j];
            if (resolveRow(category.row, &into.row) != 0)
                return 0x80000000u;
            if (resolveRows(category.targets, category.targetCount, &into.targets) != 0)
                return 0x80000000u;
        }
    }
    *out = std::move(resolved);
    return 0;
}

uint32_t AddressHelper::resolve(const SimpleItemRule& rule, ResolvedSimpleItem* out)
{
    *out = ResolvedSimpleItem();
    ResolvedSimpleItem resolved;
    if (resolveRow(rule.row, &resolved.row) != 0)
        return 0x80000000u;
    if (resolveRows(rule.targets, rule.targetCount, &resolved.targets) != 0)
        return 0x80000000u;
    *out = std::move(resolved);
    return 0;
}

uint32_t AddressHelper::resolve(const SimpleItemRule* rules, uint32_t count, std::vector<ResolvedSimpleItem>* out)
{
    out->clear();
    std::vector<ResolvedSimpleItem> resolved(count);
    for (uint32_t i = 0; i < count; ++i)
        if (resolve(rules[i], &resolved[i]) != 0)
            return 0x80000000u;
    *out = std::move(resolved);
    return 0;
}

uint32_t AddressHelper::resolve(const RackRule& rule, ResolvedRackRule* out)
{
    *out = ResolvedRackRule();
    ResolvedRackRule resolved;
    if ((resolveRow(rule.enable, &resolved.enable) | resolveRow(rule.name, &resolved.name) |
         resolveRow(rule.size, &resolved.size) | resolveRow(rule.flag, &resolved.flag)) != 0)
        return 0x80000000u;
    if (resolveRows(rule.targets, rule.targetCount, &resolved.targets) != 0)
        return 0x80000000u;
    *out = std::move(resolved);
    return 0;
}

uint32_t AddressHelper::resolve(const PortTable& table, ResolvedPortTable* out)
{
    *out = ResolvedPortTable();
    ResolvedPortTable resolved;
    resolved.units.resize(table.unitCount);
    for (uint32_t i = 0; i < table.unitCount; ++i) {
        const PortUnitRule& unit = table.units[i];
        if (resolveRow(unit.unit, &resolved.units[i].unit) != 0)
            return 0x80000000u;
        resolved.units[i].pairs.resize(unit.pairCount);
        for (uint32_t k = 0; k < unit.pairCount; ++k)
            if ((resolveRow(unit.pairs[k].cardName, &resolved.units[i].pairs[k].cardName) |
                 resolveRow(unit.pairs[k].patch, &resolved.units[i].pairs[k].patch)) != 0)
                return 0x80000000u;
    }
    if (resolve(table.channels, table.channelCount, &resolved.channels) != 0)
        return 0x80000000u;
    *out = std::move(resolved);
    return 0;
}

uint32_t AddressHelper::resolve(const HeadAmpPatchTable& table, ResolvedHeadAmpTable* out)
{
    *out = ResolvedHeadAmpTable();
    ResolvedHeadAmpTable resolved;
    resolved.items.resize(table.itemCount);
    for (uint32_t i = 0; i < table.itemCount; ++i) {
        const HeadAmpItem& item = table.items[i];
        ResolvedHeadAmpItem& into = resolved.items[i];
        if ((resolveRow(item.channel, &into.channel) | resolveRow(item.patchFlag, &into.patchFlag) |
             resolveRow(item.patchSource, &into.patchSource)) != 0)
            return 0x80000000u;
        if (resolveRows(item.categories, item.categoryCount, &into.categories) != 0)
            return 0x80000000u;
    }
    if (resolve(table.tree, table.treeCount, &resolved.tree) != 0)
        return 0x80000000u;
    if ((resolveRow(table.dante.inputPatch, &resolved.danteInputPatch) |
         resolveRow(table.dante.targetSlot, &resolved.danteTargetSlot) |
         resolveRow(table.dante.deviceMount, &resolved.danteDeviceMount) |
         resolveRow(table.dante.productName, &resolved.danteProductName)) != 0)
        return 0x80000000u;
    *out = std::move(resolved);
    return 0;
}

uint32_t arraySizeAt(const FilterAddress& address, uint32_t level)
{
    uint32_t count = 0;
    if (address.field == nullptr || level >= address.levels ||
        MMS::isFailure(address.field->getArraySizeById(&count, address.rootId, address.ids, level + 1)))
        return 0;
    return count;
}

uint32_t readFlags(const FilterAddress& address, uint32_t level, uint32_t count, const uint32_t* fixed,
                   std::vector<uint8_t>* flags)
{
    flags->assign(count, 0);
    if (address.field == nullptr || count == 0 || level >= address.levels)
        return 0x80000000u;
    uint32_t from[FilterAddress::kMaxLevels] = {}, to[FilterAddress::kMaxLevels] = {};
    for (uint32_t l = 0; l < address.levels; ++l)
        from[l] = to[l] = fixed != nullptr ? fixed[l] : 0;
    to[level] = from[level] + count - 1;
    std::vector<uint8_t> read(count, 0);
    OVariantArray values(read.data(), OVariant::TYPE_UINT, 1, count);
    const MMS::Result r = address.field->getPrmArrayById(&values, nullptr, nullptr, address.rootId, address.ids, from,
                                                         to, address.levels, false, 0);
    if (MMS::isFailure(r))
        return 0x80000000u;
    *flags = std::move(read);
    return 0;
}

uint32_t FilterHelper::markAddress(uint32_t fieldIndex, const FilterAddress& address)
{
    // A recall imports only the scene fields: a rule's parameter elsewhere
    // has nothing to keep out or let through.
    if (!isSceneFieldIndex(fieldIndex))
        return 0;
    AbstractFilter* filter = target_ != nullptr ? target_->fieldFilter(fieldIndex) : nullptr;
    if (filter == nullptr)
        return 0x80000000u;
    const uint32_t r = value_ ? filter->setAddress(address) : filter->clearAddress(address);
    if (r & 0x80000000u)
        return 0x80000000u;
    target_->active = true;
    return 0;
}

uint32_t FilterHelper::applyRow(const ResolvedRow& row, uint32_t channel, uint32_t sub)
{
    if (row.rule == nullptr)
        return 0x80000000u;
    if (row.address.isEmpty())
        return 0;
    const RuleRow& rule = *row.rule;
    uint32_t first = channel, count = 1;
    if (rule.kind == 1) {
        first = 2 * channel;
        count = 2;
    } else if (rule.kind == 2) {
        first = channel / 2;
    }
    uint32_t result = 0;
    for (uint32_t e = 0; e < count; ++e) {
        FilterAddress address = row.address;
        for (uint32_t l = 0; l < FilterAddress::kMaxLevels; ++l)
            address.indices[l] = FilterAddress::kAll;
        if (rule.channelLevel >= 0 && uint32_t(rule.channelLevel) < address.levels)
            address.indices[rule.channelLevel] = int32_t(first + e);
        if (rule.subLevel >= 0 && uint32_t(rule.subLevel) < address.levels)
            address.indices[rule.subLevel] = int32_t(sub);
        result |= markAddress(uint32_t(rule.field), address);
    }
    return result;
}

uint32_t FilterHelper::applyCategory(const ResolvedCategory& category, uint32_t channel, bool selected)
{
    if (category.targets.empty())
        return 0;
    uint32_t length = 1;
    std::vector<uint8_t> flags;
    bool haveFlags = false;
    const FilterAddress& address = category.row.address;
    if (!address.isEmpty()) {
        const RuleRow& rule = *category.row.rule;
        if (rule.channelLevel < 0 || rule.channelLevel > 4)
            return 0x80000000u;
        if (rule.subLevel >= 0 && rule.subLevel <= 4) {
            length = arraySizeAt(address, uint32_t(rule.subLevel));
            if (length == 0)
                return 0x80000000u;
        }
        if (!selected) {
            uint32_t fixed[FilterAddress::kMaxLevels] = {};
            fixed[rule.channelLevel] = channel;  // the sub-index level starts at 0
            const uint32_t level = rule.subLevel >= 0 && rule.subLevel <= 4 ? uint32_t(rule.subLevel)
                                                                            : uint32_t(rule.channelLevel);
            // A category that cannot be read counts as switched off.
            if (readFlags(address, level, length, fixed, &flags) != 0)
                flags.assign(length, 0);
            haveFlags = true;
        }
    }
    uint32_t result = 0;
    for (uint32_t j = 0; j < length; ++j) {
        if (haveFlags && flags[j] == 0)
            continue;
        for (const ResolvedRow& target : category.targets)
            result |= applyRow(target, channel, j);
    }
    return result;
}

uint32_t FilterHelper::applyChannelTree(const std::vector<ResolvedChannelRule>& tree)
{
    uint32_t result = 0;
    for (const ResolvedChannelRule& level1 : tree) {
        if (level1.categories.empty() || level1.row.rule == nullptr || level1.row.address.isEmpty())
            continue;
        const int32_t a = level1.row.rule->channelLevel;
        if (a < 0 || a > 4)
            continue;
        const uint32_t channels = arraySizeAt(level1.row.address, uint32_t(a));
        if (channels == 0)
            continue;
        std::vector<uint8_t> on;
        // Switches that cannot be read count as off; a selected channel
        // still counts.
        if (readFlags(level1.row.address, uint32_t(a), channels, nullptr, &on) != 0)
            on.assign(channels, 0);
        const uint32_t kind = level1.row.rule->kind;
        uint32_t first = 0, segment = 0;
        const bool useSelection = options_.selection != nullptr &&
                                  channelSegment(kind, options_.inputMax, &first, &segment) && segment >= channels &&
                                  first + segment <= options_.selection->size();
        for (uint32_t i = 0; i < channels; ++i) {
            const bool chosen = useSelection && (*options_.selection)[first + i] != 0;
            if (!chosen && on[i] == 0)
                continue;
            for (const ResolvedCategory& category : level1.categories)
                result |= applyCategory(category, i, chosen);
        }
    }
    return result;
}

uint32_t FilterHelper::applySimpleItem(const ResolvedSimpleItem& item)
{
    if (item.row.address.isEmpty())
        return 0;
    std::vector<uint8_t> on;
    if (readFlags(item.row.address, item.row.address.levels - 1, 1, nullptr, &on) != 0 || on[0] == 0)
        return 0;
    uint32_t result = 0;
    for (const ResolvedRow& target : item.targets) {
        if (target.address.isEmpty())
            continue;
        FilterAddress address = target.address;
        for (uint32_t l = 0; l < FilterAddress::kMaxLevels; ++l)
            address.indices[l] = FilterAddress::kAll;
        result |= markAddress(uint32_t(target.rule->field), address);
    }
    return result;
}

void applyPortRules(SceneFieldFilterSet* target, bool value, FilterHelper::Options options,
                    const ResolvedPortTable& table, IFilterCheckCommand* self, IFilterCheckCommand* extraCheck,
                    IDataContainer* cache)
{
    FilterBridgeCommand bridge(self, extraCheck);
    options.cache = nullptr;
    options.check = extraCheck != nullptr ? static_cast<IFilterCheckCommand*>(&bridge) : self;
    FilterHelper(target, value, options).applyPortTable(table);
    IFilterCheckCommand* cached = bridge.select([](IFilterCheckCommand* c) { return c->needsCache(); });
    if (cache != nullptr && cached != nullptr) {
        options.cache = cache;
        options.check = cached;
        FilterHelper(target, value, options).applyPortTable(table);
    }
}

} // namespace MMSFUNC

#include "DefaultPlugin.h"

#include <cstring>

#include "BitField.h"
#include "Field.h"
#include "LinkResult.h"
#include "olib_OVariant.h"

namespace ParameterLink {

const tables::DefaultRow* defaultTableOf(uint32_t kind, uint32_t* count)
{
    switch (kind) {
    case 0:
        *count = 23;
        return tables::kDefaultsMixing;
    case 1:
        *count = 2;
        return tables::kDefaultsProperty;
    case 4:
        *count = 10;
        return tables::kDefaultsSetup;
    case 149:
        *count = 51;
        return tables::kDefaultsConsoleSetup;
    case 151:
        *count = 1;
        return tables::kDefaultsConsoleProperty;
    default:
        *count = 0;
        return nullptr;
    }
}

uint32_t DefaultInfoHolder::build(MMS::CollectionWrapper* access)
{
    uint32_t count = 0;
    const tables::DefaultRow* table = defaultTableOf(kind_, &count);
    if (!table || count == 0 || !access)
        return kLinkFailure;
    rows_.clear();
    byIds_.clear();
    rows_.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        rows_.push_back(Row{&table[i], AddressEntry{table[i].path, {}, 0, 0}});
    bool any = false;
    for (Row& r : rows_) {
        const uint32_t length = mms_strnlen(r.entry.path, 120);
        r.entry.resolved = !isLinkFailure(access->getNodeIds(r.entry.nodeIds, &r.entry.levels, 5, r.entry.path, length));
        if (!r.entry.resolved)
            r.entry.levels = 0;
        any = any || r.entry.resolved;
    }
    if (!any)
        return kLinkFailure;
    for (const Row& r : rows_)
        if (r.entry.resolved)
            byIds_.emplace(NodeIdKey(r.entry.nodeIds, r.entry.levels), &r);
    return kLinkOk;
}

const tables::DefaultRow* DefaultInfoHolder::find(const uint32_t* ids, uint32_t levels, uint32_t* matched) const
{
    if (!ids)
        return nullptr;
    for (uint32_t n = std::min<uint32_t>(levels, 5); n >= 1; --n) {
        auto it = byIds_.find(NodeIdKey(ids, n));
        if (it != byIds_.end()) {
            *matched = n;
            return it->second->row;
        }
    }
    return nullptr;
}

DefaultPlugin::DefaultPlugin(MMS::IField* field, uint32_t kind, SysInfo* sysInfo)
    : field_(field), kind_(kind), sysInfo_(sysInfo)
{
}

DefaultPlugin::~DefaultPlugin() = default;

uint32_t DefaultPlugin::init()
{
    if (built_)
        return kLinkOk;
    if (!access_)
        return kLinkFailure;
    auto holder = std::make_unique<DefaultInfoHolder>(kind_);
    if (isLinkFailure(holder->build(access_)))
        return kLinkFailure;
    holder_ = std::move(holder);
    built_ = true;
    return kLinkOk;
}

uint32_t DefaultPlugin::onGetDefault(OVariant* value, uint32_t, const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT*)
{
    if (!holder_ || !value || !address.ids || !address.indices)
        return 0;
    uint32_t matched = 0;
    const tables::DefaultRow* row = holder_->find(address.ids, address.levels, &matched);
    if (!row)
        return 0;
    uint32_t at[5] = {};
    std::memcpy(at, address.indices, std::min<uint32_t>(address.levels, 5) * sizeof(uint32_t));
    const DefaultContext context{field_, address.ids, at, matched, sysInfo_, &busTypes_};
    return isLinkFailure(computeDefault(row->rule, value, context)) ? 0 : 1;
}

void DefaultPlugin::applyRow(MMS::IField* field, const DefaultInfoHolder::Row& row, uint32_t* at, uint32_t level,
                             uint32_t fixedLevels)
{
    const AddressEntry& e = row.entry;
    if (level < e.levels) {
        if (level < fixedLevels) {
            applyRow(field, row, at, level + 1, fixedLevels);
            return;
        }
        uint32_t count = 0;
        if (isLinkFailure(field->getArraySizeById(&count, nullptr, e.nodeIds, level + 1)))
            return;
        for (uint32_t i = 0; i < count; ++i) {
            at[level] = i;
            applyRow(field, row, at, level + 1, fixedLevels);
        }
        at[level] = 0;
        return;
    }
    OVariant value;
    const DefaultContext context{field, e.nodeIds, at, e.levels, sysInfo_, &busTypes_};
    computeDefault(row.row->rule, &value, context);
    if (!value.isValid())
        return;
    const uint32_t r = field->setPrmById(value, nullptr, e.nodeIds, at, e.levels, true, 0, 0, 0, nullptr);
    if (!isLinkFailure(r) || (r & 0xFFFF) != 6)
        return;
    // The value's type does not fit the parameter: written once more as an
    // array of one element of its own type.
    int32_t type = value.getType();
    uint32_t size = type == OVariant::TYPE_STRING ? value.getStringSize()
                    : type == OVariant::TYPE_BINARY ? value.getBinarySize()
                                                     : 4;
    OVariantArray array(type, size ? size : 1, 1);
    if (!array.isSetUp())
        return;
    if (type == OVariant::TYPE_STRING)
        array.setStringAt(0, value.getString(), size);
    else
        array.setAt(0, value);
    field->setPrmArrayRangeById(array, nullptr, e.nodeIds, at, at, e.levels, true, true, 0, 0, 0, nullptr, nullptr);
}

uint32_t DefaultPlugin::applyDefaults(MMS::IField* field, const char* path, uint32_t length, const uint32_t* indices,
                                      uint32_t indexCount)
{
    if (!field || !holder_)
        return kLinkFailure;
    const uint32_t pathLength = path ? uint32_t(strnlen(path, length)) : 0;
    for (const auto& [key, row] : holder_->byIds()) {
        (void)key;
        if (pathLength) {
            const char* rowPath = row->entry.path;
            if (std::strncmp(rowPath, path, pathLength) != 0 ||
                (rowPath[pathLength] != '\0' && rowPath[pathLength] != '/'))
                continue;
        }
        uint32_t at[5] = {};
        const uint32_t fixed = indices ? std::min<uint32_t>(indexCount, 5) : 0;
        for (uint32_t i = 0; i < fixed; ++i)
            at[i] = indices[i];
        applyRow(field, *row, at, 0, fixed);
    }
    return kLinkOk;
}

} // namespace ParameterLink

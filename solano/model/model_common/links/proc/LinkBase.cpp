#include "LinkBase.h"

#include <algorithm>

#include "Field.h"
#include "LinkFramework.h"
#include "olib_OVariant.h"

namespace ParameterProc {

using namespace ParameterLink;

namespace {

// Request and row keys order by levels, then ids.
template <typename A, typename B>
inline bool keyBefore(const A& a, const B& b)
{
    if (a.levels != b.levels)
        return a.levels < b.levels;
    for (uint32_t k = 0; k < 5; ++k)
        if (a.ids[k] != b.ids[k])
            return a.ids[k] < b.ids[k];
    return false;
}

// Names compared over 24 characters, units over 23; null matches only null or empty.
bool sameText(const char* a, const char* b, size_t n)
{
    const bool emptyA = !a || !*a, emptyB = !b || !*b;
    if (emptyA || emptyB)
        return emptyA && emptyB;
    return std::strncmp(a, b, n) == 0;
}
} // namespace

const char* LinkBase::getUnitName(const char* unit, const char*) const
{
    return unit;
}

const char* LinkBase::aliasName(const char* fieldName) const
{
    if (!aliases_)
        return fieldName;
    if (!fieldName)
        return "";
    for (uint32_t i = 0; i < aliasCount_; ++i)
        if (std::strncmp(fieldName, aliases_[i].name, aliases_[i].count) == 0)
            return aliases_[i].replacement;
    return "";
}

const char* LinkBase::convertName(const char* fieldName) const
{
    return aliasName(fieldName);
}

uint32_t LinkBase::onTrigger(const OVariant&, uint32_t, const uint32_t*, uint32_t, const WriteArgs&)
{
    return kLinkNotTaken;
}

uint32_t LinkBase::onGetTrigger(OVariant*, uint32_t, const uint32_t*, uint32_t, const ReadArgs&)
{
    return kLinkNotTaken;
}

uint32_t LinkBase::onMinMaxTrigger(OVariant*, uint32_t, uint32_t)
{
    return kLinkNotTaken;
}

uint32_t LinkBase::setAliasTable(const NameAlias* table, uint32_t count)
{
    if (!table)
        return kLinkFailure;
    aliases_ = table;
    aliasCount_ = count;
    // The rows' names change with the aliases: walk the rows until the
    // next attachment indexes them again.
    rowIndex_.clear();
    rowIndexCount_ = 0;
    return kLinkOk;
}

MMS::IField* LinkBase::findField(const char* unit, const char* fieldName) const
{
    return framework_ ? framework_->findField(unit, fieldName) : nullptr;
}

const char* LinkBase::localUnitName(const char* unit) const
{
    return framework_ ? framework_->localUnitName(unit) : unit;
}

MMS::IField* LinkBase::rowField(uint32_t row) const
{
    if (row >= getTriggerCount())
        return nullptr;
    const TriggerRow& r = getTriggerTable()[row];
    return findField(getUnitName(r.unit, r.field), convertName(r.field));
}

uint32_t LinkBase::attachFramework(LinkFramework* framework)
{
    if (!framework)
        return kLinkBadArgument;
    framework_ = framework;
    const TriggerRow* table = getTriggerTable();
    RowIds* ids = mutableTriggerIds();
    uint32_t* levels = mutableTriggerLevels();
    for (uint32_t i = 0; i < getTriggerCount(); ++i) {
        levels[i] = 0;
        MMS::IField* field = findField(getUnitName(table[i].unit, table[i].field), convertName(table[i].field));
        if (!field)
            continue;
        uint32_t n = 0;
        if (isLinkFailure(field->getNodeIds(ids[i], &n, 5, table[i].rootId, table[i].path, table[i].size)))
            n = 0;
        levels[i] = n;
    }
    buildRowIndex();
    // Links have no target rows to resolve.
    return kLinkOk;
}

void LinkBase::buildRowIndex()
{
    const uint32_t count = getTriggerCount();
    std::vector<RowKey> index;
    index.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        RowKey key{};
        key.levels = triggerLevels()[i];
        key.row = i;
        getTriggerUnitName(&key.unit, i);
        getTriggerFieldName(&key.field, i);
        getTriggerRootId(&key.root, i);
        // A row of more than five levels is never found; its key keeps no ids.
        if (key.levels <= 5)
            std::memcpy(key.ids, triggerIds()[i], key.levels * sizeof(uint32_t));
        index.push_back(key);
    }
    // Rows of equal ids stay in table order: the first match is the scan's.
    std::stable_sort(index.begin(), index.end(), [](const RowKey& a, const RowKey& b) { return keyBefore(a, b); });
    rowIndex_ = std::move(index);
    rowIndexCount_ = count;
    rowIndexGeneration_ = LinkFramework::generation();
}

uint32_t LinkBase::getTriggerUnitName(const char** out, uint32_t row) const
{
    if (!out || row >= getTriggerCount())
        return kLinkBadArgument;
    if (!getTriggerTable())
        return kLinkNotFound;
    const TriggerRow& r = getTriggerTable()[row];
    *out = getUnitName(r.unit, r.field);
    return kLinkOk;
}

uint32_t LinkBase::getTriggerFieldName(const char** out, uint32_t row) const
{
    if (!out || row >= getTriggerCount())
        return kLinkBadArgument;
    if (!getTriggerTable())
        return kLinkNotFound;
    *out = convertName(getTriggerTable()[row].field);
    return kLinkOk;
}

uint32_t LinkBase::getTriggerRootId(const char** out, uint32_t row) const
{
    if (!out || row >= getTriggerCount())
        return kLinkBadArgument;
    if (!getTriggerTable())
        return kLinkNotFound;
    *out = getTriggerTable()[row].rootId;
    return kLinkOk;
}

uint32_t LinkBase::getTriggerIds(const uint32_t** ids, uint32_t* levels, uint32_t row) const
{
    if (!ids || !levels || row >= getTriggerCount())
        return kLinkBadArgument;
    *ids = triggerIds()[row];
    *levels = triggerLevels()[row];
    return kLinkOk;
}

bool LinkBase::rowNames(uint32_t i, const char* unit, const char* fieldName, const char* rootId) const
{
    const char* rowUnit = nullptr;
    const char* rowField = nullptr;
    const char* rowRoot = nullptr;
    getTriggerUnitName(&rowUnit, i);
    getTriggerFieldName(&rowField, i);
    getTriggerRootId(&rowRoot, i);
    return namesMatch(rowUnit, rowField, rowRoot, unit, fieldName, rootId);
}

bool LinkBase::namesMatch(const char* rowUnit, const char* rowField, const char* rowRoot, const char* unit,
                          const char* fieldName, const char* rootId)
{
    if (!sameText(unit, rowUnit, 23))
        return false;
    if (!fieldName || !rowField || std::strncmp(fieldName, rowField, 24) != 0)
        return false;
    if (rootId && rowRoot && std::strncmp(rootId, rowRoot, 24) != 0)
        return false;
    return true;
}

uint32_t LinkBase::findTriggerRowByScan(uint32_t* row, const char* unit, const char* fieldName, const char* rootId,
                                        const uint32_t* ids, uint32_t levels) const
{
    if (!row || !ids)
        return kLinkBadArgument;
    for (uint32_t i = 0; i < getTriggerCount(); ++i) {
        if (triggerLevels()[i] != levels || levels > 5)
            continue;
        if (!rowNames(i, unit, fieldName, rootId))
            continue;
        if (std::memcmp(triggerIds()[i], ids, levels * sizeof(uint32_t)) != 0)
            continue;
        *row = i;
        return kLinkOk;
    }
    return kLinkNotFound;
}

uint32_t LinkBase::findTriggerRow(uint32_t* row, const char* unit, const char* fieldName, const char* rootId,
                                  const uint32_t* ids, uint32_t levels) const
{
    if (!row || !ids)
        return kLinkBadArgument;
    if (rowIndexCount_ == 0 || rowIndexCount_ != getTriggerCount())
        return findTriggerRowByScan(row, unit, fieldName, rootId, ids, levels);
    if (levels > 5)
        return kLinkNotFound;
    RowKey key{};
    key.levels = levels;
    std::memcpy(key.ids, ids, levels * sizeof(uint32_t));
    auto it = std::lower_bound(rowIndex_.begin(), rowIndex_.end(), key,
                               [](const RowKey& a, const RowKey& b) { return keyBefore(a, b); });
    for (; it != rowIndex_.end() && !keyBefore(key, *it); ++it) {
        if (!namesMatch(it->unit, it->field, it->root, unit, fieldName, rootId))
            continue;
        *row = it->row;
        return kLinkOk;
    }
    return kLinkNotFound;
}

uint32_t LinkBase::dispatchSet(const OVariant& value, const char* unit, const char* fieldName, const char* rootId,
                               const uint32_t* ids, const uint32_t* indices, uint32_t levels, const WriteArgs& args)
{
    if ((!ids || !indices) && levels > 0)
        return kLinkBadArgument;
    uint32_t row = 0;
    const uint32_t r = findTriggerRow(&row, unit, fieldName, rootId, ids, levels);
    if (isLinkFailure(r))
        return r;
    return onTrigger(value, row, indices, levels, args);
}

uint32_t LinkBase::dispatchGet(OVariant* value, const char* unit, const char* fieldName, const char* rootId,
                               const uint32_t* ids, const uint32_t* indices, uint32_t levels, const ReadArgs& args)
{
    if ((!ids || !indices) && levels > 0)
        return kLinkBadArgument;
    uint32_t row = 0;
    const uint32_t r = findTriggerRow(&row, unit, fieldName, rootId, ids, levels);
    if (isLinkFailure(r))
        return r;
    return onGetTrigger(value, row, indices, levels, args);
}

uint32_t LinkBase::dispatchMinMax(OVariant* value, uint32_t which, const char* unit, const char* fieldName,
                                  const char* rootId, const uint32_t* ids, uint32_t levels)
{
    if (!ids && levels > 0)
        return kLinkBadArgument;
    uint32_t row = 0;
    const uint32_t r = findTriggerRow(&row, unit, fieldName, rootId, ids, levels);
    if (isLinkFailure(r))
        return r;
    return onMinMaxTrigger(value, which, row);
}

uint32_t readTriggerRow(MMS::IField* field, OVariant* value, const TriggerRow& row, const uint32_t* ids,
                        const uint32_t* indices, uint32_t levels, const ReadArgs& args)
{
    return field->getPrmById(value, args.writerByte, row.rootId, ids, indices, levels, args.clear, args.taskId);
}

} // namespace ParameterProc

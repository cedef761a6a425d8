// Table-driven links: a link names in a static table the parameters whose
// requests concern it (its trigger rows). A request through a device-control
// facade that hits a row is handed to the link's reaction, which decides what
// is written; 0 means the link took the write, 4 that the facade writes the
// requested value itself, a failure counts as 4.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "LinkResult.h"
#include "TriggerContext.h"
#include "TriggerRow.h"

class OVariant;

namespace MMS {
class IField;
}

namespace ParameterProc {

class LinkFramework;

using RowIds = uint32_t[5];

class LinkBase {
public:
    LinkBase() = default;
    virtual ~LinkBase() = default;
    LinkBase(const LinkBase&) = delete;
    LinkBase& operator=(const LinkBase&) = delete;

    virtual uint32_t getTriggerCount() const = 0;
    virtual const TriggerRow* getTriggerTable() const = 0;
    // Node ids (5 words a row) and level counts of the rows, resolved at attachment.
    virtual const RowIds* triggerIds() const = 0;
    virtual const uint32_t* triggerLevels() const = 0;
    virtual uint32_t* mutableTriggerLevels() = 0;
    virtual RowIds* mutableTriggerIds() = 0;

    // The unit a row's field belongs to, as the framework names it.
    virtual const char* getUnitName(const char* unit, const char* fieldName) const;
    // The field a row's field name stands for: the alias table of a preview
    // copy maps names it lists and empties all others.
    virtual const char* convertName(const char* fieldName) const;

    virtual uint32_t onTrigger(const OVariant& value, uint32_t row, const uint32_t* indices, uint32_t levels,
                               const WriteArgs& args);
    virtual uint32_t onGetTrigger(OVariant* value, uint32_t row, const uint32_t* indices, uint32_t levels,
                                  const ReadArgs& args);
    virtual uint32_t onMinMaxTrigger(OVariant* value, uint32_t which, uint32_t row);
    // True when onGetTrigger at the row is no more than a read of one field
    // at the row's root and node ids with the request's indices, with that
    // field, root and ids (which live as long as the link): a reader that
    // keeps its way may then make that very read itself. False for a link
    // whose read is more than that, or a row it cannot read now.
    virtual bool plainRowRead(uint32_t row, MMS::IField** field, const char** rootId, const uint32_t** ids)
    {
        (void)row;
        (void)field;
        (void)rootId;
        (void)ids;
        return false;
    }

    uint32_t setAliasTable(const NameAlias* table, uint32_t count);
    uint32_t attachFramework(LinkFramework* framework);

    uint32_t getTriggerUnitName(const char** out, uint32_t row) const;
    uint32_t getTriggerFieldName(const char** out, uint32_t row) const;
    uint32_t getTriggerRootId(const char** out, uint32_t row) const;
    uint32_t getTriggerIds(const uint32_t** ids, uint32_t* levels, uint32_t row) const;
    // The first row that names the request's unit, field, root and node ids.
    // Goes by the index of the rows' node ids, made when the link is attached.
    uint32_t findTriggerRow(uint32_t* row, const char* unit, const char* fieldName, const char* rootId,
                            const uint32_t* ids, uint32_t levels) const;
    // The same answer by a walk over every row (before the link is attached,
    // and to check the index against).
    uint32_t findTriggerRowByScan(uint32_t* row, const char* unit, const char* fieldName, const char* rootId,
                                  const uint32_t* ids, uint32_t levels) const;
    // The framework generation in which the row index was made (0: not made).
    uint64_t rowIndexGeneration() const { return rowIndexGeneration_; }

    uint32_t dispatchSet(const OVariant& value, const char* unit, const char* fieldName, const char* rootId,
                         const uint32_t* ids, const uint32_t* indices, uint32_t levels, const WriteArgs& args);
    uint32_t dispatchGet(OVariant* value, const char* unit, const char* fieldName, const char* rootId,
                         const uint32_t* ids, const uint32_t* indices, uint32_t levels, const ReadArgs& args);
    uint32_t dispatchMinMax(OVariant* value, uint32_t which, const char* unit, const char* fieldName,
                            const char* rootId, const uint32_t* ids, uint32_t levels);

    MMS::IField* findField(const char* unit, const char* fieldName) const;
    const char* localUnitName(const char* unit) const;
    LinkFramework* framework() const { return framework_; }
    // The field of row i as the link resolves it for a request; null when unbound.
    MMS::IField* rowField(uint32_t row) const;
    bool isRowBound(uint32_t row) const { return row < getTriggerCount() && triggerLevels()[row] != 0; }

protected:
    // LinkBase's own alias step, for links that map names first.
    const char* aliasName(const char* fieldName) const;
    // Whether row i names the request (its node ids and levels already match).
    bool rowNames(uint32_t i, const char* unit, const char* fieldName, const char* rootId) const;
    static bool namesMatch(const char* rowUnit, const char* rowField, const char* rowRoot, const char* unit,
                           const char* fieldName, const char* rootId);
    // Rows by their node ids, made anew at every attachment (the only place
    // the rows' ids and levels are resolved): a request compares names only
    // with the rows of its own ids instead of walking them all.
    // With each row, the names the link resolved it by at the attachment
    // (unit, field and root depend only on the table, the aliases and the
    // link's own constants; setAliasTable drops the index).
    struct RowKey {
        uint32_t levels;
        uint32_t ids[5];
        uint32_t row;
        const char* unit;
        const char* field;
        const char* root;
    };
    void buildRowIndex();
    std::vector<RowKey> rowIndex_;
    uint32_t rowIndexCount_ = 0;  // rows indexed; the index is used only while it matches the table
    uint64_t rowIndexGeneration_ = 0;

    LinkFramework* framework_ = nullptr;
    const NameAlias* aliases_ = nullptr;
    uint32_t aliasCount_ = 0;
};

// A table-driven link of N trigger rows: the reaction gets the request's
// context, built anew for every request.
template <uint32_t N>
class SimpleLink : public LinkBase {
public:
    explicit SimpleLink(const TriggerRow* table) : table_(table) {}

    uint32_t getTriggerCount() const override { return N; }
    const TriggerRow* getTriggerTable() const override { return table_; }
    const RowIds* triggerIds() const override { return ids_; }
    const uint32_t* triggerLevels() const override { return levels_; }
    uint32_t* mutableTriggerLevels() override { return levels_; }
    RowIds* mutableTriggerIds() override { return ids_; }

    uint32_t onTrigger(const OVariant& value, uint32_t row, const uint32_t* indices, uint32_t levels,
                       const WriteArgs& args) override
    {
        for (uint32_t i = 0; i < N; ++i)
            if (!fields_[i])
                fields_[i] = findField(getUnitName(table_[i].unit, table_[i].field), convertName(table_[i].field));
        uint32_t at[5] = {};
        if (indices)
            std::memcpy(at, indices, (levels < 5 ? levels : 5) * sizeof(uint32_t));
        TriggerContext context;
        context.fields = fields_;
        context.rowCount = N;
        context.address = at;
        context.levels = levels;
        context.args = args;
        context.flags = uint8_t(args.option & 0xFF);
        context.table = table_;
        context.rowLevels = levels_;
        context.rowIds = ids_;
        return react(value, row, context);
    }

    // Final: plainRowRead below says what this read is.
    uint32_t onGetTrigger(OVariant* value, uint32_t row, const uint32_t* indices, uint32_t levels,
                          const ReadArgs& args) final
    {
        if (row >= N)
            return ParameterLink::kLinkNotTaken;
        // A registration, once found, stays the first of its name (later ones
        // are appended), so the field is kept as the writes keep it.
        if (!fields_[row])
            fields_[row] = findField(getUnitName(table_[row].unit, table_[row].field), convertName(table_[row].field));
        MMS::IField* field = fields_[row];
        if (!field)
            return ParameterLink::kLinkNotTaken;
        return readRow(field, value, row, indices, levels, args);
    }

    // The read onGetTrigger makes: readTriggerRow on the row's field.
    bool plainRowRead(uint32_t row, MMS::IField** field, const char** rootId, const uint32_t** ids) final
    {
        if (row >= N || !field || !rootId || !ids)
            return false;
        if (!fields_[row])
            fields_[row] = findField(getUnitName(table_[row].unit, table_[row].field), convertName(table_[row].field));
        if (!fields_[row])
            return false;
        *field = fields_[row];
        *rootId = table_[row].rootId;
        *ids = ids_[row];
        return true;
    }

protected:
    // The concrete link's reaction; the context is its own copy.
    virtual uint32_t react(const OVariant& value, uint32_t row, TriggerContext& context) = 0;
    uint32_t readRow(MMS::IField* field, OVariant* value, uint32_t row, const uint32_t* indices, uint32_t levels,
                     const ReadArgs& args);

    const TriggerRow* table_;
    MMS::IField* fields_[N] = {};
    RowIds ids_[N] = {};
    uint32_t levels_[N] = {};
};

// The read a link answers with: the field's own result, so that a failed
// read reaches the facade as one.
uint32_t readTriggerRow(MMS::IField* field, OVariant* value, const TriggerRow& row, const uint32_t* ids,
                        const uint32_t* indices, uint32_t levels, const ReadArgs& args);

template <uint32_t N>
uint32_t SimpleLink<N>::readRow(MMS::IField* field, OVariant* value, uint32_t row, const uint32_t* indices,
                                uint32_t levels, const ReadArgs& args)
{
    return readTriggerRow(field, value, table_[row], ids_[row], indices, levels, args);
}

// The requests a framework hands to a link.
class IPrmCommand {
public:
    virtual ~IPrmCommand() = default;
    virtual uint32_t execute(LinkBase* link, const char* unit, const char* fieldName, const char* rootId,
                             const uint32_t* ids, uint32_t levels) = 0;
};

class SetPrmCommand : public IPrmCommand {
public:
    SetPrmCommand(const OVariant& value, const uint32_t* indices, const WriteArgs& args)
        : value_(value), indices_(indices), args_(args)
    {
    }
    uint32_t execute(LinkBase* link, const char* unit, const char* fieldName, const char* rootId, const uint32_t* ids,
                     uint32_t levels) override
    {
        return link->dispatchSet(value_, unit, fieldName, rootId, ids, indices_, levels, args_);
    }

private:
    const OVariant& value_;
    const uint32_t* indices_;
    const WriteArgs& args_;
};

class GetPrmCommand : public IPrmCommand {
public:
    GetPrmCommand(OVariant* value, const uint32_t* indices, const ReadArgs& args)
        : value_(value), indices_(indices), args_(args)
    {
    }
    uint32_t execute(LinkBase* link, const char* unit, const char* fieldName, const char* rootId, const uint32_t* ids,
                     uint32_t levels) override
    {
        return link->dispatchGet(value_, unit, fieldName, rootId, ids, indices_, levels, args_);
    }

private:
    OVariant* value_;
    const uint32_t* indices_;
    const ReadArgs& args_;
};

class MinMaxPrmCommand : public IPrmCommand {
public:
    MinMaxPrmCommand(OVariant* value, uint32_t which) : value_(value), which_(which) {}
    uint32_t execute(LinkBase* link, const char* unit, const char* fieldName, const char* rootId, const uint32_t* ids,
                     uint32_t levels) override
    {
        return link->dispatchMinMax(value_, which_, unit, fieldName, rootId, ids, levels);
    }

private:
    OVariant* value_;
    uint32_t which_;
};

} // namespace ParameterProc

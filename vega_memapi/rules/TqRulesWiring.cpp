#include "TqRulesWiring.h"

#include "DefaultProcs.h"
#include "DescParsers.h"
#include "MinMaxProcs.h"
#include "TqRules.h"

namespace vega::tq {

namespace {

enum class Family { PreStore, PostStore, PreRecall, PostRecall };
// Which library or collection uses which procedure (library numbers and
// collection numbers of the TQ memory; record types of a library: all, or
// the listed positions among its rows).
struct User {
    Family family;
    bool library;
    uint16_t number;
    uint16_t index;
    std::initializer_list<uint8_t> rows;  // empty: every record type of the object
};

const std::vector<User>& Users()
{
    static const std::vector<User> users = [] {
        std::vector<User> u = {
            {Family::PostRecall, true, 0, 1, {}},  {Family::PostRecall, true, 3, 2, {}},
            {Family::PostRecall, true, 4, 3, {}},  {Family::PostRecall, true, 7, 5, {}},
            {Family::PostRecall, true, 9, 6, {}},  {Family::PostRecall, true, 10, 7, {}},
            {Family::PostRecall, true, 20, 17, {}}, {Family::PostRecall, true, 21, 18, {}},
            {Family::PostRecall, false, 0, 22, {}}, {Family::PostRecall, false, 1, 23, {}},
            {Family::PostRecall, false, 11, 29, {}}, {Family::PostRecall, false, 22, 34, {}},
            {Family::PostRecall, false, 25, 35, {}}, {Family::PostRecall, false, 27, 36, {}},
            {Family::PostRecall, false, 29, 37, {}}, {Family::PostRecall, false, 42, 46, {}},
            {Family::PostStore, true, 0, 1, {}},   {Family::PostStore, true, 3, 2, {}},
            {Family::PostStore, true, 22, 3, {}},
            {Family::PreRecall, true, 0, 1, {}},   {Family::PreRecall, true, 3, 2, {}},
            {Family::PreRecall, true, 4, 3, {}},   {Family::PreRecall, true, 8, 4, {}},
            {Family::PreRecall, false, 16, 4, {}}, {Family::PreRecall, false, 19, 4, {}},
            {Family::PreRecall, true, 10, 5, {}},  {Family::PreRecall, true, 20, 6, {}},
            {Family::PreRecall, false, 0, 7, {}},  {Family::PreRecall, false, 17, 8, {}},
            {Family::PreRecall, false, 18, 9, {}}, {Family::PreRecall, false, 20, 10, {}},
            {Family::PreRecall, false, 21, 11, {}}, {Family::PreRecall, false, 25, 12, {}},
            {Family::PreStore, true, 0, 1, {}},    {Family::PreStore, true, 3, 2, {}},
            {Family::PreStore, true, 4, 3, {}},    {Family::PreStore, true, 6, 4, {}},
            {Family::PreStore, true, 7, 5, {}},    {Family::PreStore, true, 8, 6, {}},
            {Family::PreStore, true, 9, 7, {}},    {Family::PreStore, true, 10, 8, {}},
            {Family::PreStore, false, 2, 21, {}},
        };
        for (uint16_t n = 0; n < 9; ++n) {
            u.push_back({Family::PostRecall, true, uint16_t(11 + n), uint16_t(8 + n), {}});
            u.push_back({Family::PreStore, true, uint16_t(11 + n), uint16_t(9 + n), {}});
        }
        for (uint16_t n = 0; n < 3; ++n) {
            u.push_back({Family::PostRecall, true, uint16_t(23 + n), uint16_t(19 + n), {}});
            u.push_back({Family::PreStore, true, uint16_t(23 + n), uint16_t(18 + n), {}});
        }
        for (uint16_t n = 0; n < 4; ++n) {
            u.push_back({Family::PostRecall, false, uint16_t(7 + n), uint16_t(25 + n), {}});
            u.push_back({Family::PostRecall, false, uint16_t(12 + n), uint16_t(30 + n), {}});
        }
        for (uint16_t n = 0; n < 5; ++n) u.push_back({Family::PostRecall, false, uint16_t(34 + n), uint16_t(38 + n), {}});
        return u;
    }();
    return users;
}

// Libraries whose records are written through a recall filter of their own
// (index into the recall filter table). The network setup's record holds the
// devices and the port map it was stored with; its recall, which runs with
// the bulk-write flag set, writes neither over the present ones: its
// pre-recall maps the ports to the present devices instead.
struct FilterUser {
    uint16_t library;
    uint16_t filter;
};
constexpr FilterUser kFilterUsers[] = {{20, 10}};

void SetIndex(RecordTypeDesc* row, Family family, uint16_t index)
{
    if (!row) return;
    switch (family) {
    case Family::PreStore: row->preStore = index; break;
    case Family::PostStore: row->postStore = index; break;
    case Family::PreRecall: row->preRecall = index; break;
    case Family::PostRecall: row->postRecall = index; break;
    }
}

}  // namespace

void WireRules(CTqModelTable& table)
{
    CTqModelTable::RuleBindings bindings;
    bindings.relatedRow = &RelatedRowOf;
    bindings.exceptionProc = &ExceptionProcOf;
    bindings.getProc = &GetProcOf;
    table.Bind(bindings);
    MemModelTable& t = table.Table();
    InstallProcTables(t);
    t.minMaxProcs = {kMinMaxProcs, kMinMaxProcCount};
    t.defaultProcs = {kDefaultProcs, kDefaultProcCount};
    t.recallFilters = {kRecallFilters, kRecallFilterCount};

    CLibraryDescParser libs(t.libraryDescTable);
    CCollectionDescParser cols(t.collectionDescTable);
    for (const User& u : Users()) {
        if (u.library) {
            if (u.number >= libs.GetCount()) continue;
            const RecordTypeDesc* rows = libs.GetRecordTypes(u.number);
            for (uint32_t r = 0; r < libs.GetEntry(u.number)->recordTypeCount; ++r)
                SetIndex(table.MutableRecordType(rows[r].recordType), u.family, u.index);
        } else if (u.number < cols.GetCount()) {
            SetIndex(table.MutableRecordType(cols.GetEntry(u.number)->recordType), u.family, u.index);
        }
    }
    for (const FilterUser& u : kFilterUsers) {
        if (u.library >= libs.GetCount()) continue;
        const RecordTypeDesc* rows = libs.GetRecordTypes(u.library);
        for (uint32_t r = 0; r < libs.GetEntry(u.library)->recordTypeCount; ++r)
            if (RecordTypeDesc* row = table.MutableRecordType(rows[r].recordType)) row->recallFilter = u.filter;
    }
}

}  // namespace vega::tq

// The built-in JN8S model table: the generated descriptor and layout tables
// with the memory procedures of this library wired in by index.
#include "Jn8sProcs.h"
#include "Jn8sTables.h"

namespace jn8s {

RecordVersionTable::RecordVersionTable()
{
    for (uint32_t t = 0; t < tables::kRecordTypeCount; ++t) {
        const tables::LayoutData& d = tables::kCurrentLayouts[t];
        rows_[t][d.version] = vega::RecordVersion{&d.layout, nullptr};
        pointers_[t] = rows_[t].data();
    }
}

void RecordVersionTable::Set(uint32_t type, uint32_t version, const vega::RecordLayout* layout,
                             vega::RecordUpgradeProc upgrade)
{
    if (type < tables::kRecordTypeCount && version < kMaxVersions) rows_[type][version] = {layout, upgrade};
}

const vega::RecordLayout* CurrentRecordLayout(uint32_t recordType, uint32_t* version, uint32_t* bytes)
{
    if (recordType >= tables::kRecordTypeCount) return nullptr;
    const tables::LayoutData& d = tables::kCurrentLayouts[recordType];
    if (version) *version = d.version;
    if (bytes) *bytes = d.bytes;
    return &d.layout;
}

MemModelTable MakeModelTable(const RecordVersionTable& versions)
{
    MemModelTable m;
    m.elementDescTable = tables::kElementDescTable;
    m.paramInfoTable = tables::kParamInfoTable;
    m.paramInfoCount = tables::kParamInfoCount;
    m.collectionDescTable = tables::kCollectionDescTable;
    m.libraryDescTable = tables::kLibraryDescTable;
    m.minMaxProcs = {kMinMaxProcs, 26};
    m.defaultProcs = {kDefaultProcs, 20};
    m.exceptionProcs = {kExceptionProcs, 59};
    m.writeFilters = {kWriteFilters, 7};
    m.recordVersions = versions.Table();
    m.recordTypeCount = tables::kRecordTypeCount;
    m.preStoreProcs = {kPreStoreProcs, 9};
    m.postStoreProcs = {kPostStoreProcs, 3};
    m.preRecallProcs = {kPreRecallProcs, 9};
    m.postRecallProcs = {kPostRecallProcs, 26};
    m.postInitProcs = kPostInitProcs;
    m.postInitCount = 25;
    return m;
}

const MemModelTable& BuiltinModelTable()
{
    static const RecordVersionTable versions;
    static const MemModelTable table = MakeModelTable(versions);
    return table;
}

}  // namespace jn8s

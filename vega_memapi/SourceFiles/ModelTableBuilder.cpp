#include "ModelTableBuilder.h"

namespace vega {

namespace {
template <typename T>
void AppendWords(std::vector<uint32_t>& words, const T& value)
{
    static_assert(sizeof(T) % 4 == 0);
    const size_t at = words.size();
    words.resize(at + sizeof(T) / 4);
    std::memcpy(words.data() + at, &value, sizeof(T));
}
}  // namespace

uint32_t MemModelTableBuilder::AddElement(uint32_t area, uint32_t planes, uint16_t channels,
                                          const std::vector<Param>& params, uint16_t groupBits, uint16_t relatedProc)
{
    ElementDescHead head{(area & kAreaCodeMask) | (planes & 0x00FFFFFFu), channels, relatedProc,
                         uint16_t(params.size()), groupBits};
    AppendWords(elements_, head);
    for (const Param& p : params) AppendWords(elements_, ElementParam{p.infoRow, p.groupBit});
    return elements_[0]++;
}

uint16_t MemModelTableBuilder::AddParamInfo(const ParamInfo& info)
{
    infos_.push_back(info);
    return uint16_t(infos_.size() - 1);
}

uint32_t MemModelTableBuilder::AddCollection(const RecordTypeDesc& row)
{
    AppendWords(collections_, row);
    return collections_[0]++;
}

uint32_t MemModelTableBuilder::AddLibrary(const LibraryDescHead& head, const std::vector<RecordTypeDesc>& rows)
{
    LibraryDescHead h = head;
    h.recordTypeCount = uint16_t(rows.size());
    AppendWords(libraries_, h);
    for (const RecordTypeDesc& r : rows) AppendWords(libraries_, r);
    return libraries_[0]++;
}

void MemModelTableBuilder::AddSuite(const char* name, uint32_t planeMask, uint32_t kind)
{
    suiteNames_.emplace_back(name);
    suites_.push_back({nullptr, 0, planeMask, kind});
}

MemModelTable MemModelTableBuilder::Build()
{
    suiteRows_.clear();
    if (suites_.empty()) {
        suiteRows_.push_back({"MAPIMain", 0, 0x00FFFFFF, 0});
    } else {
        for (size_t i = 0; i < suites_.size(); ++i) {
            suiteRows_.push_back(suites_[i]);
            suiteRows_.back().name = suiteNames_[i].c_str();
        }
    }
    suiteRows_.push_back({nullptr, 0, 0, 0});
    MemModelTable table;
    table.elementDescTable = elements_.data();
    table.paramInfoTable = infos_.data();
    table.paramInfoCount = uint32_t(infos_.size());
    table.collectionDescTable = collections_.data();
    table.libraryDescTable = libraries_.data();
    table.elementSuiteTable = suiteRows_.data();
    return table;
}

}  // namespace vega

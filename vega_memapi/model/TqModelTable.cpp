#include "TqModelTable.h"

#include <array>
#include <bit>
#include <cstring>

#include "DescParsers.h"
#include "RecordChecksum.h"
#include "TqModelTableData.h"

static_assert(std::endian::native == std::endian::little, "the generated descriptor words are little-endian");

namespace vega::tq {

namespace {

const ElementSuiteDesc kSuites[] = {
    {"MAPIMain", 0, 0x00FFFFFF, 0},
    {nullptr, 0, 0, 0},
};

constexpr char kInitialTitle[] = "Initial Data    ";
constexpr uint32_t kHeaderBytes = 28;

// The initial images, made once.
struct Images {
    std::array<std::vector<uint8_t>, kInitialImageCount> bytes;
    std::array<const uint8_t*, kInitialImageCount> pointers{};
    Images()
    {
        for (uint32_t i = 0; i < kInitialImageCount; ++i) {
            const data::InitialImage& image = data::kInitialImages[i];
            if (image.size == 0) continue;
            bytes[i].assign(size_t(image.size) * image.copies, 0);
            for (uint32_t n = 0; n < image.copies; ++n) {
                uint8_t* record = bytes[i].data() + size_t(n) * image.size;
                std::memcpy(record, kInitialTitle, 16);
                SetRecordLayoutVersion(record, image.version);
                record[19] = image.variant;
                StoreBE32(record + 24, kHeaderBytes);
                for (uint32_t r = 0; r < image.runCount; ++r)
                    std::memcpy(record + image.runs[r].offset, image.runs[r].bytes, image.runs[r].length);
                WriteRecordChecksum(record, image.size);
            }
            pointers[i] = bytes[i].data();
        }
    }
};

const Images& InitialImages()
{
    static const Images images;
    return images;
}

// The element descriptor words (count, then each element's head and
// parameter words), expanded once from the runs.
const std::vector<uint32_t>& ElementWords()
{
    static const std::vector<uint32_t> words = [] {
        std::vector<uint32_t> w{0};
        for (uint32_t r = 0; r < data::kElementRunCount; ++r) {
            const data::ElementRun& run = data::kElementRuns[r];
            for (uint32_t n = 0; n < run.elements; ++n) {
                const ElementDescHead head{run.areaAndPlanes, run.channels, 0, run.parameters, 1};
                const size_t at = w.size();
                w.resize(at + kElementDescHeadWords + run.parameters);
                std::memcpy(&w[at], &head, sizeof head);
                for (uint32_t p = 0; p < run.parameters; ++p) {
                    const ElementParam param{data::kParamLists[run.firstRow + p], 0};
                    std::memcpy(&w[at + kElementDescHeadWords + p], &param, sizeof param);
                }
                ++w[0];
            }
        }
        return w;
    }();
    return words;
}

// The layouts, expanded once from their runs of rows.
struct Layouts {
    std::vector<std::vector<RecordLayoutItem>> items;
    std::vector<RecordLayout> layouts;
    Layouts() : items(data::kLayoutCount)
    {
        for (uint32_t i = 0; i < data::kLayoutCount; ++i)
            for (uint32_t r = data::kLayoutRunFirst[i]; r < data::kLayoutRunFirst[i + 1]; ++r) {
                const data::RowRun& run = data::kLayoutRowRuns[r];
                items[i].insert(items[i].end(), data::kLayoutRows + run.first,
                                data::kLayoutRows + run.first + run.count);
            }
        for (const auto& rows : items) layouts.push_back({uint32_t(rows.size()), rows.data()});
    }
};

const RecordLayout& LayoutAt(uint32_t index)
{
    static const Layouts layouts;
    return layouts.layouts[index];
}

// Version rows of every record type over the layouts, no routines.
struct VersionRows {
    std::vector<RecordVersion> versions;
    std::vector<const RecordVersion*> rows;
    VersionRows()
    {
        const uint32_t total = data::kLayoutFirst[kRecordTypeCount];
        versions.reserve(total);
        for (uint32_t i = 0; i < total; ++i) versions.push_back({&LayoutAt(i), nullptr});
        for (uint32_t t = 0; t < kRecordTypeCount; ++t) rows.push_back(versions.data() + data::kLayoutFirst[t]);
    }
};

MemModelTable PlainTable(const RecordVersion* const* versionRows)
{
    MemModelTable t;
    t.elementDescTable = ElementWords().data();
    t.paramInfoTable = data::kParamInfo;
    t.paramInfoCount = data::kParamInfoCount;
    t.collectionDescTable = data::kCollectionDesc;
    t.libraryDescTable = data::kLibraryDesc;
    t.initialDataTable = InitialImages().pointers.data();
    t.initialDataCount = kInitialImageCount;
    t.recordVersionTable = versionRows;
    t.recordVersionCount = kRecordTypeCount;
    t.elementSuiteTable = kSuites;
    return t;
}

// The descriptor row of a record type inside collection and library words.
RecordTypeDesc* FindRecordType(std::vector<uint32_t>& collections, std::vector<uint32_t>& libraries,
                               uint32_t recordType)
{
    auto at = [](uint32_t* words) { return reinterpret_cast<RecordTypeDesc*>(words); };
    uint32_t w = 1;
    for (uint32_t lib = 0; lib < libraries[0]; ++lib) {
        LibraryDescHead head;
        std::memcpy(&head, &libraries[w], sizeof head);
        w += kLibraryDescHeadWords;
        for (uint32_t r = 0; r < head.recordTypeCount; ++r, w += kRecordTypeDescWords)
            if (at(&libraries[w])->recordType == recordType) return at(&libraries[w]);
    }
    for (uint32_t c = 0; c < collections[0]; ++c) {
        RecordTypeDesc* row = at(&collections[1 + c * kRecordTypeDescWords]);
        if (row->recordType == recordType) return row;
    }
    return nullptr;
}

}  // namespace

const MemModelTable& tqModelTable()
{
    static const VersionRows rows;
    static const MemModelTable table = PlainTable(rows.rows.data());
    return table;
}

MemAreaSizes tqAreaSizes()
{
    // The console's own sizes, with the pointer tables widened for 8-byte
    // pointers (the console's were 4 bytes).
    constexpr uint32_t kPointerScale = sizeof(void*) / 4;
    MemAreaSizes s;
    s[kAreaCurrent] = kCurrentAreaBytes;
    s[kAreaWork] = 332000;
    s[kAreaAux1] = 32;
    s[kAreaPlanesA] = 248000;
    s[kAreaAux2] = 32;
    s[kAreaPlanesB] = 200000;
    s[kAreaAux3] = 32;
    s[kAreaSetup] = 23000;
    s[kAreaSystem] = 26000;
    s[kAreaOrder] = 1024;
    s[kAreaOrder2] = 1024;
    s[kAreaSceneStore] = kSceneStoreBytes;
    s[kAreaLibraryStore] = kLibraryStoreBytes;
    s[kAreaPointers] = 658000 * kPointerScale;
    s[kAreaAux4] = 32;
    s[kAreaModelB8] = 400;
    s[kAreaModelC0] = 252000;
    s[kAreaStatus] = 2048;
    s[kAreaElementTable] = 27820 * kPointerScale;
    s[kAreaLibraryTable] = 192 * kPointerScale;
    s[kAreaCollectionTable] = 224 * kPointerScale;
    return s;
}

uint32_t tqLayoutCount(uint32_t recordType)
{
    if (recordType >= kRecordTypeCount) return 0;
    return data::kLayoutFirst[recordType + 1] - data::kLayoutFirst[recordType];
}

uint32_t tqRecordSize(uint32_t recordType, uint32_t version)
{
    if (version >= tqLayoutCount(recordType)) return 0;
    const RecordLayout& layout = LayoutAt(data::kLayoutFirst[recordType] + version);
    // Packed sizes as the layouts give them, computed once per call from the
    // element shapes: walk the table's descriptors directly.
    class Shapes final : public IRecordShapes {
    public:
        Shapes() : parser_(ElementWords().data()) {}
        bool GetShape(uint32_t id, uint32_t* channels, uint32_t* params) const override
        {
            if (id >= parser_.GetCount()) return false;
            const ElementDescView v = parser_.GetView(id);
            *channels = v.head.channelCount;
            *params = v.head.paramCount;
            return true;
        }
        uint8_t GetValueType(uint32_t id, uint32_t prm) const override
        {
            const ElementDescView v = parser_.GetView(id);
            return prm < v.head.paramCount ? data::kParamInfo[v.Param(prm).infoRow].valueType : 0;
        }

    private:
        CElementDescParser parser_;
    };
    static const Shapes shapes;
    return CalcLayoutSize(&layout, shapes, 1);
}

bool tqIsDesignedLayout(uint32_t recordType)
{
    return recordType != kSceneRecordType && recordType < kRecordTypeCount;
}

// ---------------------------------------------------------------- CTqModelTable

CTqModelTable::CTqModelTable()
    : elementWords_(ElementWords()),
      infos_(data::kParamInfo, data::kParamInfo + data::kParamInfoCount)
{
    CElementDescParser parser(elementWords_.data());
    uint32_t params = 0;
    for (uint32_t id = 0; id < parser.GetCount(); ++id) {
        elementOffsets_.push_back(uint32_t(parser.GetEntry(id) - elementWords_.data()));
        params += parser.GetView(id).head.paramCount;
    }
    // Every parameter may get a row of its own; rows never move.
    infos_.reserve(infos_.size() + params);

    CCollectionDescParser collections(data::kCollectionDesc);
    collectionWords_.assign(data::kCollectionDesc,
                            data::kCollectionDesc + 1 + collections.GetCount() * kRecordTypeDescWords);
    CLibraryDescParser libraries(data::kLibraryDesc);
    libraryWords_.assign(data::kLibraryDesc, data::kLibraryDesc + 1 + libraries.GetCount() * kLibraryDescHeadWords +
                                                 libraries.GetTotalRecordTypes() * kRecordTypeDescWords);

    static const VersionRows plain;
    versions_ = plain.versions;
    for (uint32_t t = 0; t < kRecordTypeCount; ++t) versionRows_.push_back(versions_.data() + data::kLayoutFirst[t]);

    table_ = PlainTable(versionRows_.data());
    table_.elementDescTable = elementWords_.data();
    table_.paramInfoTable = infos_.data();
    table_.collectionDescTable = collectionWords_.data();
    table_.libraryDescTable = libraryWords_.data();
    table_.minMaxProcs = {procs_.minMax.data(), kMinMaxProcSlots};
    table_.defaultProcs = {procs_.defaults.data(), kDefaultProcSlots};
    table_.relatedProcs = {procs_.related.data(), kRelatedProcSlots};
    table_.exceptionProcs = {procs_.exceptions.data(), kExceptionProcSlots};
    table_.getProcs = {procs_.gets.data(), kGetProcSlots};
    table_.recallFilters = {procs_.recallFilters.data(), kRecallFilterSlots};
    table_.preStoreProcs = {procs_.preStore.data(), kPreStoreProcSlots};
    table_.postStoreProcs = {procs_.postStore.data(), kPostStoreProcSlots};
    table_.preRecallProcs = {procs_.preRecall.data(), kPreRecallProcSlots};
    table_.postRecallProcs = {procs_.postRecall.data(), kPostRecallProcSlots};
}

bool CTqModelTable::SetRelatedProc(uint32_t elementId, uint16_t index)
{
    if (elementId >= elementOffsets_.size()) return false;
    ElementDescHead head;
    uint32_t* at = &elementWords_[elementOffsets_[elementId]];
    std::memcpy(&head, at, sizeof head);
    head.relatedProc = index;
    std::memcpy(at, &head, sizeof head);
    return true;
}

ParamInfo* CTqModelTable::MutableParamInfo(uint32_t elementId, uint32_t parameter)
{
    if (elementId >= elementOffsets_.size()) return nullptr;
    uint32_t* at = &elementWords_[elementOffsets_[elementId]];
    ElementDescHead head;
    std::memcpy(&head, at, sizeof head);
    if (parameter >= head.paramCount) return nullptr;
    uint32_t* word = at + kElementDescHeadWords + parameter;
    ElementParam p;
    std::memcpy(&p, word, sizeof p);
    if (p.infoRow < data::kParamInfoCount) {
        // Still the shared row: give the parameter its own copy.
        infos_.push_back(infos_[p.infoRow]);
        p.infoRow = uint16_t(infos_.size() - 1);
        std::memcpy(word, &p, sizeof p);
        table_.paramInfoCount = uint32_t(infos_.size());
    }
    return &infos_[p.infoRow];
}

RecordTypeDesc* CTqModelTable::MutableRecordType(uint32_t recordType)
{
    if (recordType >= kRecordTypeCount) return nullptr;
    return FindRecordType(collectionWords_, libraryWords_, recordType);
}

bool CTqModelTable::SetUpgrade(uint32_t recordType, uint32_t version, RecordUpgradeProc routine)
{
    if (version + 1 >= tqLayoutCount(recordType)) return false;
    versions_[data::kLayoutFirst[recordType] + version].upgrade = routine;
    return true;
}

}  // namespace vega::tq

namespace vega::tq {

void CTqModelTable::Bind(const RuleBindings& bindings)
{
    for (uint32_t id = 0; id < elementOffsets_.size(); ++id) {
        if (bindings.relatedRow)
            if (const uint16_t row = bindings.relatedRow(id)) SetRelatedProc(id, row);
        ElementDescHead head;
        std::memcpy(&head, &elementWords_[elementOffsets_[id]], sizeof head);
        for (uint32_t p = 0; p < head.paramCount; ++p) {
            const uint8_t exception = bindings.exceptionProc ? bindings.exceptionProc(id, p) : 0;
            const uint8_t get = bindings.getProc ? bindings.getProc(id, p) : 0;
            if (exception == 0 && get == 0) continue;
            ParamInfo* info = MutableParamInfo(id, p);
            if (exception) info->exceptionProc = exception;
            if (get) info->getProc = get;
        }
    }
}

}  // namespace vega::tq

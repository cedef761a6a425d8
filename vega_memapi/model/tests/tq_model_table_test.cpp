// The TQ model table: its shape, its budgets, and a TQ memory built from it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <map>
#include <memory>
#include <set>

#include "CollectionBase.h"
#include "DescParsers.h"
#include "RecordChecksum.h"
#include "TqModelTable.h"

namespace vega::tq {
namespace {

// Libraries come from the record layer's library class; these tests need
// only the memory's calls on them.
class NullLibrary final : public IMemLibrary {
public:
    void Init(CMixerMemory*, const RecordTypeDesc*, uint16_t) override {}
    MemStatus LoadInitialData(uint32_t, uint32_t, uint32_t) override { return kMemOk; }
    void SetRecallExcludedPlanes(uint32_t) override {}
    void InitLibrary(CMixerMemory*, const LibraryDescHead* desc, uint16_t) override { desc_ = desc; }
    void InitLibraryShared(CMixerMemory*, const LibraryDescHead* desc, uint16_t, IMemLibrary*) override
    {
        desc_ = desc;
    }
    MemStatus InitOrderTable() override { return kMemOk; }
    uint16_t ClearUserEntries() override { return 0; }
    uint16_t ResetHasData() override { return 0; }
    void RecheckHasData(uint32_t) override {}
    uint16_t GetFirstEntry() const override { return desc_->firstEntry; }
    uint16_t GetLastEntry() const override { return desc_->lastEntry; }
    uint32_t GetUndoCapabilities() const override { return 0; }
    MemStatus GetEntryValueAt(uint32_t, uint32_t, uint32_t, uint32_t, int32_t*) override { return kMemNoData; }
    MemStatus GetEntryRecordPointer(uint32_t, uint8_t**) override { return kMemNoData; }

private:
    const LibraryDescHead* desc_ = nullptr;
};

class Factory final : public CMemAPIFactory {
public:
    IMemLibrary* CreateLibrary(CMixerMemory*, uint32_t, IMemLibrary*) override { return new NullLibrary; }
    IMemCollection* CreateCollection(CMixerMemory* memory) override { return new CCollectionBase(memory); }
};

struct RecordKind {
    const LibraryDescHead* library;  // null for a collection
    const RecordTypeDesc* row;
};

std::vector<RecordKind> Kinds(const MemModelTable& table)
{
    std::vector<RecordKind> kinds;
    CLibraryDescParser libs(table.libraryDescTable);
    for (uint32_t i = 0; i < libs.GetCount(); ++i)
        for (uint32_t r = 0; r < libs.GetEntry(i)->recordTypeCount; ++r)
            kinds.push_back({libs.GetEntry(i), libs.GetRecordTypes(i) + r});
    CCollectionDescParser cols(table.collectionDescTable);
    for (uint32_t i = 0; i < cols.GetCount(); ++i) kinds.push_back({nullptr, cols.GetEntry(i)});
    return kinds;
}

TEST(TqModelTable, HasTheModelsCounts)
{
    const MemModelTable& t = tqModelTable();
    EXPECT_EQ(CElementDescParser(t.elementDescTable).GetCount(), kElementCount);
    EXPECT_EQ(CLibraryDescParser(t.libraryDescTable).GetCount(), kLibraryCount);
    EXPECT_EQ(CCollectionDescParser(t.collectionDescTable).GetCount(), kCollectionCount);
    EXPECT_EQ(t.recordVersionCount, kRecordTypeCount);
    EXPECT_EQ(t.initialDataCount, kInitialImageCount);
    ASSERT_NE(t.elementSuiteTable, nullptr);
    EXPECT_STREQ(t.elementSuiteTable[0].name, "MAPIMain");
    EXPECT_EQ(t.elementSuiteTable[1].name, nullptr);

    // Record types in descriptor order, each with its own header channel.
    const auto kinds = Kinds(t);
    ASSERT_EQ(kinds.size(), kRecordTypeCount);
    for (uint32_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(kinds[i].row->recordType, i);
        EXPECT_EQ(kinds[i].row->currentVersion, kinds[i].row->lastVersion);
        EXPECT_EQ(tqLayoutCount(i), kinds[i].row->lastVersion + 1u);
    }
}

TEST(TqModelTable, RecordSizesAreTheConsolesOrDesignedToMatch)
{
    // Scene layouts 0-6, then a sample of the other types' current sizes.
    const uint32_t scene[] = {32464, 32660, 34692, 38136, 38288, 38824, 39448};
    for (uint32_t v = 0; v < 7; ++v) EXPECT_EQ(tqRecordSize(0, v), scene[v]) << "scene layout " << v;
    struct Case {
        uint32_t type, version, size;
    } cases[] = {{1, 0, 1392}, {2, 0, 788},    {3, 0, 400},    {3, 5, 428},   {4, 2, 204}, {5, 2, 156},
                 {6, 2, 196},  {7, 0, 64},     {7, 2, 72},     {11, 0, 44},   {18, 0, 152}, {22, 0, 164},
                 {23, 0, 1724}, {34, 0, 21932}, {34, 3, 22560}, {36, 0, 92},   {71, 0, 7128}, {71, 8, 9016},
                 {73, 3, 632}, {88, 3, 22560}};
    for (const Case& c : cases) EXPECT_EQ(tqRecordSize(c.type, c.version), c.size) << "type " << c.type;
    EXPECT_EQ(tqRecordSize(71, 9), 0u);
    EXPECT_EQ(tqRecordSize(97, 0), 0u);
    EXPECT_FALSE(tqIsDesignedLayout(0));
    EXPECT_TRUE(tqIsDesignedLayout(71));
}

// The memory's start-up writes these layout versions into the record status
// channels; the first record kind on such a channel must be at that version,
// and every other first kind at version 0. (The eight-band EQ library's
// further variants have a single layout although their channel says 1.)
TEST(TqModelTable, CurrentVersionsAreTheOnesTheMemoryStampsItsRecordsWith)
{
    std::set<uint32_t> channels;
    const std::map<uint32_t, uint32_t> stamped = {
        {0, 6},  {3, 5},  {5, 2},  {20, 1}, {21, 3}, {4, 2},  {6, 1},  {22, 1}, {37, 2},
        {38, 1}, {39, 1}, {40, 1}, {53, 1}, {56, 2}, {57, 3}, {55, 8}, {61, 2}, {67, 1},
        {68, 1}, {72, 3}, {69, 1}, {70, 1}, {71, 1}, {62, 2}, {63, 2}, {64, 2}};
    for (const RecordKind& k : Kinds(tqModelTable())) {
        if (!channels.insert(k.row->statusChannel).second) continue;
        const auto it = stamped.find(k.row->statusChannel);
        EXPECT_EQ(k.row->currentVersion, it == stamped.end() ? 0u : it->second)
            << "record type " << k.row->recordType << " on status channel " << k.row->statusChannel;
    }
}

TEST(TqModelTable, StoresFitTheirAreas)
{
    const MemModelTable& t = tqModelTable();
    CLibraryDescParser libs(t.libraryDescTable);
    uint64_t library = 0, scene = 0;
    for (uint32_t i = 0; i < libs.GetCount(); ++i) {
        const LibraryDescHead* head = libs.GetEntry(i);
        uint32_t entrySize = 0;
        for (uint32_t r = 0; r < head->recordTypeCount; ++r)
            entrySize = std::max(entrySize, tqRecordSize(libs.GetRecordTypes(i)[r].recordType,
                                                        libs.GetRecordTypes(i)[r].currentVersion));
        const uint64_t users = uint64_t(head->lastEntry - head->lastPresetEntry) * ((entrySize + 3) & ~3u);
        (libs.GetRecordTypes(i)->flags & kRecordFlagSceneStore ? scene : library) += users;
    }
    EXPECT_EQ(library, 529640u);
    EXPECT_LE(library, kLibraryStoreBytes);
    EXPECT_EQ(scene, 300u * kSceneRecordBytes);
    EXPECT_LE(scene, kSceneStoreBytes);
}

TEST(TqModelTable, InitialImagesAreValidRecords)
{
    const MemModelTable& t = tqModelTable();
    EXPECT_EQ(t.initialDataTable[0], nullptr);
    std::set<uint32_t> seen;
    for (const RecordKind& k : Kinds(t)) {
        const uint32_t entry = k.row->initialData;
        if (entry == 0 || !seen.insert(entry).second) continue;
        const uint8_t* image = t.initialDataTable[entry];
        ASSERT_NE(image, nullptr) << "entry " << entry;
        const uint32_t size = tqRecordSize(k.row->recordType, k.row->currentVersion);
        const uint32_t presets = k.library ? k.library->lastPresetEntry : 0;
        for (uint32_t n = 0; n <= presets; ++n) {
            const uint8_t* record = image + n * size;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 16), "Initial Data    ");
            EXPECT_EQ(LoadBE16(record + 16), k.row->currentVersion);
            EXPECT_EQ(LoadBE32(record + 24), 28u);
            EXPECT_TRUE(CCollectionBase::IsChecksumValid(record, size)) << "entry " << entry << " preset " << n;
        }
    }
    EXPECT_EQ(seen.size(), kInitialImageCount - 1);
}

TEST(TqModelTable, InitialSceneHoldsTheConsolesInitialValues)
{
    const uint8_t* scene = tqModelTable().initialDataTable[1];
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(LoadBE16(scene + 16), kSceneLayoutVersion);
    // Element 848 and 849 at 38282/38283; 813 at 38128; the first mute group name at 34392.
    EXPECT_EQ(scene[38282], 1);
    EXPECT_EQ(scene[38283], 1);
    EXPECT_EQ(LoadBE32(scene + 38128), 181896u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(scene + 34392), 4), "MUTE");
    EXPECT_EQ(scene[34392 + 8 * 4], '1');  // parameter 1 of instance 0
    EXPECT_EQ(scene[34392 + 8 * 4 + 7 * 4], '8');
    // Element 809 parameter 4 (8-bit, after three bit rows and a 16-bit row of 54
    // instances); 862 parameters 1 and 2 of every instance.
    EXPECT_EQ(scene[35291 + 3 * 7 + 2 * 54], 28);
    EXPECT_EQ(scene[38284 + 96], 30);
    EXPECT_EQ(scene[38284 + 2 * 96 - 1 + 96], 30);
    EXPECT_EQ(scene[38284], 0);  // 862 parameter 0: the upgrades write 3 there, the initial record holds 0
    // A range that leaves 0 out starts at its minimum: the first EQ frequency step of input 1.
    EXPECT_EQ(scene[6896 + 3 * 12 + 2 * 96 + 3 * 12 + 96], 4);
}

class TqMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage = std::make_unique<MemAreaStorage>(tqAreaSizes());
        ASSERT_EQ(memory.ConsoleModel().SelectModelByName(kConsoleModelName), 0u);
        ASSERT_EQ(memory.Init(table.Table(), storage->set, 1, nullptr, &factory), 0) << memory.GetInitError();
        memory.ClearAll(true);
    }

    CTqModelTable table;
    Factory factory;
    std::unique_ptr<MemAreaStorage> storage;
    CMixerMemory memory{0};
};

TEST_F(TqMemory, InitsWithinItsAreas)
{
    EXPECT_TRUE(memory.IsActive());
    EXPECT_EQ(memory.GetElementCount(), kElementCount);
    EXPECT_EQ(memory.GetLibraryCount(), kLibraryCount);
    EXPECT_EQ(memory.GetCollectionCount(), kCollectionCount);
    EXPECT_EQ(memory.GetAreaUsed(kAreaOverflowCounter), 0u);
    EXPECT_LE(memory.GetAreaUsed(kAreaCurrent), kCurrentAreaBytes);
    // Static defaults after ClearAll: element 802 parameter 2 and element 811 parameter 0.
    EXPECT_EQ(memory.GetElement(802)->GetRawValue(0, 2), 823);
    EXPECT_EQ(memory.GetElement(811)->GetRawValue(17, 0), 2047);
}

TEST_F(TqMemory, SceneRecordPacksAndRecallsTheInitialScene)
{
    CLibraryDescParser libs(memory.Model().libraryDescTable);
    CCollectionBase scene(&memory);
    scene.Init(&memory, libs.GetRecordTypes(kSceneLibrary), 0);
    ASSERT_TRUE(scene.IsInitialised());
    EXPECT_EQ(scene.GetDataSize(), kSceneRecordBytes);

    // Recalling the initial scene and packing the memory gives the same values back.
    ASSERT_EQ(scene.LoadInitialData(0, 0, kAllPlanes), kMemOk);
    std::vector<uint8_t> record(kSceneRecordBytes);
    ASSERT_EQ(scene.PackRecord(0, 0, record.data(), true), kMemOk);
    const uint8_t* initial = memory.Model().initialDataTable[1];
    const size_t body = 28, trailer = kSceneRecordBytes - 4;
    EXPECT_TRUE(std::equal(record.begin() + body, record.begin() + trailer, initial + body));
    EXPECT_EQ(memory.GetElement(754)->GetRawValue(7, 1), 0x38000000);
    EXPECT_EQ(memory.GetElement(747)->GetRawValue(10, 0), 123);
}

// Channel libraries keep the values of the channel their entry is stored from.
TEST_F(TqMemory, ChannelLibraryRecordsCarryTheirChannelsValues)
{
    struct Case {
        uint32_t library, variant, element, parameter, channel;
        int32_t value;
    } cases[] = {
        {3, 0, 55, 0, 70, 823},   // input channel: fader
        {3, 0, 957, 1, 5, 1234},  // input channel: fade time, the newest addition
        {3, 0, 54, 1, 4, -20},    // input channel: pan, a signed byte
        {4, 0, 84, 0, 20, 700},   // output channel, mix: fader
        {4, 1, 101, 0, 7, 512},   // output channel, matrix: fader
        {4, 2, 121, 10, 2, -150}, // output channel, stereo: EQ gain, signed
        {5, 0, 67, 10, 40, 77},   // input EQ
        {6, 2, 865, 1, 1, 12},    // output EQ, stereo
        {7, 4, 119, 16, 2, 200},  // dynamics, stereo: threshold
        {8, 5, 135, 66, 7, 99},   // graphic EQ on the effect racks, the narrow variant
        {9, 0, 136, 42, 6, 65536},  // effect: parameter 32
        {22, 0, 866, 0, 9, 3},    // eight-band EQ type
    };
    CLibraryDescParser libs(memory.Model().libraryDescTable);
    for (const Case& c : cases) {
        SCOPED_TRACE("library " + std::to_string(c.library) + " element " + std::to_string(c.element));
        CCollectionBase library(&memory);
        library.Init(&memory, libs.GetRecordTypes(c.library) + c.variant, uint16_t(c.library));
        ASSERT_TRUE(library.IsInitialised());
        // The memory's start-up stamps every record status channel with its current layout version.
        const RecordTypeDesc* row = libs.GetRecordTypes(c.library) + c.variant;
        memory.GetElement(404)->SetValue(row->statusChannel, 0, row->currentVersion, kAllPlanes, 0);
        ASSERT_EQ(memory.GetElement(404)->GetRawValue(row->statusChannel, 0), row->currentVersion);
        CElement* element = memory.GetElement(c.element);
        ASSERT_EQ(element->SetValue(c.channel, c.parameter, c.value, kAllPlanes, 0), kMemOk);
        std::vector<uint8_t> record(library.GetDataSize());
        ASSERT_EQ(library.PackRecord(0, c.channel, record.data(), true), kMemOk);
        ASSERT_EQ(element->SetValue(c.channel, c.parameter, 0, kAllPlanes, 0), kMemOk);
        ASSERT_EQ(library.UnpackRecord(0, 0, c.channel, kAllPlanes, record.data()), kMemOk);
        EXPECT_EQ(element->GetRawValue(c.channel, c.parameter), c.value);
    }
}

TEST(CTqModelTable, WiresProceduresIntoItsOwnRows)
{
    CTqModelTable a, b;
    const ParamInfo* shared = &tqModelTable().paramInfoTable[0];
    ParamInfo* own = a.MutableParamInfo(55, 0);
    ASSERT_NE(own, nullptr);
    own->exceptionProc = 5;
    EXPECT_EQ(a.MutableParamInfo(55, 0), own);  // the same row on a second call
    EXPECT_EQ(shared->exceptionProc, 0);
    EXPECT_EQ(a.MutableParamInfo(55, 1), nullptr);
    EXPECT_EQ(a.MutableParamInfo(kElementCount, 0), nullptr);

    ASSERT_TRUE(a.SetRelatedProc(55, 17));
    ElementDescView va = CElementDescParser(a.Table().elementDescTable).GetView(55);
    ElementDescView vb = CElementDescParser(b.Table().elementDescTable).GetView(55);
    EXPECT_EQ(va.head.relatedProc, 17);
    EXPECT_EQ(vb.head.relatedProc, 0);
    EXPECT_EQ(a.Table().paramInfoTable[va.Param(0).infoRow].exceptionProc, 5);
    EXPECT_EQ(b.Table().paramInfoTable[vb.Param(0).infoRow].exceptionProc, 0);

    RecordTypeDesc* current = a.MutableRecordType(kCurrentMemoryRecordType);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->statusChannel, 30u + kCurrentMemoryCollection);
    current->postRecall = 46;
    EXPECT_EQ(CCollectionDescParser(a.Table().collectionDescTable).GetEntry(25)->postRecall, 46);
    EXPECT_EQ(CCollectionDescParser(b.Table().collectionDescTable).GetEntry(25)->postRecall, 0);
    EXPECT_EQ(CCollectionDescParser(tqModelTable().collectionDescTable).GetEntry(25)->postRecall, 0);

    auto preStore = [](CElement* const*, RecordProcInfo&, uint32_t) -> uint32_t { return 7; };
    a.Procs().preStore[21] = preStore;
    EXPECT_EQ(a.Table().preStoreProcs.At(21), preStore);
    EXPECT_EQ(a.Table().preStoreProcs.At(22), nullptr);  // past the table: nothing runs
    EXPECT_EQ(b.Table().preStoreProcs.At(21), nullptr);
    EXPECT_EQ(a.Table().relatedProcs.count, kRelatedProcSlots);
    EXPECT_EQ(a.Table().postRecallProcs.count, kPostRecallProcSlots);

    // A rule library's bindings land in the rows it names and nowhere else.
    CTqModelTable::RuleBindings bindings;
    bindings.relatedRow = [](uint32_t id) -> uint16_t { return id == 801 ? 9 : 0; };
    bindings.exceptionProc = [](uint32_t id, uint32_t p) -> uint8_t { return id == 84 && p == 0 ? 3 : 0; };
    b.Bind(bindings);
    CElementDescParser pb(b.Table().elementDescTable);
    EXPECT_EQ(pb.GetView(801).head.relatedProc, 9);
    EXPECT_EQ(pb.GetView(802).head.relatedProc, 0);
    EXPECT_EQ(b.Table().paramInfoTable[pb.GetView(84).Param(0).infoRow].exceptionProc, 3);
    EXPECT_EQ(b.Table().paramInfoTable[pb.GetView(101).Param(0).infoRow].exceptionProc, 0);

    auto routine = [](const uint8_t*, uint32_t, uint8_t*, uint32_t) -> uint32_t { return 0; };
    EXPECT_TRUE(a.SetUpgrade(0, 5, routine));
    EXPECT_FALSE(a.SetUpgrade(0, 6, routine));  // the current layout has no routine
    EXPECT_EQ(a.Table().recordVersionTable[0][5].upgrade, routine);
    EXPECT_EQ(b.Table().recordVersionTable[0][5].upgrade, nullptr);
}

}  // namespace
}  // namespace vega::tq

namespace vega::tq {
namespace {

struct Shape {
    uint32_t channels = 0, params = 0;
    uint32_t area = 0;
};

Shape ShapeOf(uint32_t id)
{
    const ElementDescView v = CElementDescParser(tqModelTable().elementDescTable).GetView(id);
    return {v.head.channelCount, v.head.paramCount, v.Area()};
}

uint8_t TypeOf(uint32_t id, uint32_t parameter)
{
    const ElementDescView v = CElementDescParser(tqModelTable().elementDescTable).GetView(id);
    return tqModelTable().paramInfoTable[v.Param(parameter).infoRow].valueType;
}

// Every element the memory's rules, the record upgrades and the model
// address by number has the channels and parameters they address.
TEST(TqModelTable, ElementsHoldWhatTheirUsersAddress)
{
    std::ifstream in(TQ_MODEL_DATA "/element_uses.txt");
    ASSERT_TRUE(in);
    std::string line;
    int uses = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        uint32_t id = 0, channels = 0, params = 0;
        f >> id >> channels >> params;
        ASSERT_LT(id, kElementCount);
        const Shape s = ShapeOf(id);
        EXPECT_GE(s.channels, channels) << "element " << id;
        EXPECT_GE(s.params, params) << "element " << id;
        EXPECT_NE(s.area, kAreaNone) << "element " << id;
        ++uses;
    }
    EXPECT_GT(uses, 200);
}

// The storage the record upgrades and the model rely on.
TEST(TqModelTable, ElementsHaveTheStorageTheUpgradesRelyOn)
{
    // Elements 359-371: 8-bit parameters, 9 or 1 instances.
    const uint32_t params[] = {16, 8, 8, 8, 2, 16, 8, 8, 2, 8, 8, 8, 2};
    for (uint32_t k = 0; k < 13; ++k) {
        const Shape s = ShapeOf(359 + k);
        EXPECT_EQ(s.params, params[k]) << 359 + k;
        EXPECT_EQ(s.channels, (k == 4 || k == 8 || k == 12) ? 1u : 9u) << 359 + k;
        EXPECT_EQ(ShapeOf(734 + k).params, params[k]) << 734 + k;
        EXPECT_EQ(ShapeOf(734 + k).channels, s.channels) << 734 + k;
        for (uint32_t p = 0; p < params[k]; ++p) {
            EXPECT_EQ(TypeOf(359 + k, p), kTypeU8);
            EXPECT_EQ(TypeOf(734 + k, p), kTypeU8);
        }
    }
    // Elements 162-166 are 16-bit in the current layout.
    for (uint32_t id = 162; id <= 166; ++id) EXPECT_EQ(TypeOf(id, 0), kTypeU16) << id;
    // Header and trailer: one instance per library and collection.
    for (uint32_t id : {403u, 404u, 405u, 406u, 414u}) EXPECT_EQ(ShapeOf(id).channels, 81u) << id;
    EXPECT_EQ(TypeOf(404, 0), kTypeU16);
    EXPECT_EQ(TypeOf(414, 0), kTypeU32);
    // Device slots and the model's own elements.
    EXPECT_GE(ShapeOf(216).channels, 24u);
    EXPECT_GE(ShapeOf(216).params, 15u);
    EXPECT_EQ(ShapeOf(217).channels, 8u);
    EXPECT_GE(ShapeOf(920).params, 17u);
    EXPECT_GE(ShapeOf(415).params, 3u);
    EXPECT_EQ(ShapeOf(705).channels, 20u);  // Coral racks 12-19
    EXPECT_EQ(ShapeOf(kReserveElement).area, kAreaNone);
}

}  // namespace
}  // namespace vega::tq

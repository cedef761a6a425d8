// The JN8S memory core: tables, areas, elements, collections and records.
#include "jn8s_fixture.h"

#include <algorithm>

#include "DescParsers.h"
#include "Jn8sTables.h"
#include "RecordChecksum.h"

namespace jn8s::test {
namespace {

using Jn8sMemoryTest = Jn8sTest;

TEST_F(Jn8sMemoryTest, BuildsFromTheJn8sTablesInsideItsAreas)
{
    EXPECT_EQ(M().GetElementCount(), 532u);
    EXPECT_EQ(M().GetLibraryCount(), 11u);
    EXPECT_EQ(M().GetCollectionCount(), 36u);
    EXPECT_EQ(M().GetAreaSize(kOverflowCode), 0u);
    EXPECT_EQ(E(306)->GetRawValue(0, 44), 0);
    EXPECT_EQ(M().Model().recordTypeCount, 56u);
}

// Kind-0 values are laid out like the scene record from byte 28 on, so a
// context pointed at a stored scene reads that scene.
TEST_F(Jn8sMemoryTest, CurrentMemoryIsAnImageOfTheSceneRecord)
{
    const tables::LayoutData& scene = tables::kCurrentLayouts[0];
    for (uint32_t r = 0; r < scene.layout.itemCount; ++r) {
        const auto& row = scene.layout.items[r];
        if (row.element > 161) continue;
        uint32_t offset = 0, size = 0, bit = 0;
        ASSERT_EQ(E(row.element)->GetValueLocation(0, row.first, &offset, &size, &bit), kOk);
        EXPECT_EQ(offset + 28, scene.offsets[r]) << "element " << row.element;
    }
}

TEST_F(Jn8sMemoryTest, EveryRecordTypePacksToItsSizeAndRoundTrips)
{
    std::vector<uint8_t> buffer(20000), copy(20000);
    for (uint32_t n = 0; n < M().GetCollectionCount(); ++n) {
        CCollectionBase* c = M().GetCollection(n);
        const uint32_t size = c->GetDataSize();
        ASSERT_EQ(size, tables::kCurrentLayouts[20 + n].bytes);
        ASSERT_EQ(c->GetData(0, 0, buffer.data(), size), kOk);
        EXPECT_TRUE(vega::IsRecordChecksumValid(buffer.data(), size));
        EXPECT_EQ(c->ImportStoredRecord(buffer.data(), size, copy.data(), size), kOk);
        EXPECT_EQ(0, std::memcmp(buffer.data(), copy.data(), size));
        EXPECT_EQ(c->ImportStoredRecord(buffer.data(), size - 1, copy.data(), size), kBadLength) << n;
        buffer[size - 1] ^= 1;
        EXPECT_EQ(c->ImportStoredRecord(buffer.data(), size, copy.data(), size), kNoData) << n;
    }
    for (uint32_t l = 0; l < M().GetLibraryCount(); ++l) {
        CLibraryBase* lib = M().GetLibrary(l);
        for (uint32_t v = 0; v < lib->GetVariantCount(); ++v)
            EXPECT_GT(lib->GetVariantSize(v), 28u) << "library " << l << " variant " << v;
    }
}

TEST_F(Jn8sMemoryTest, SceneStoreRecallRoundTripsValuesAndMetadata)
{
    CLibraryBase* scenes = M().GetLibrary(0);
    ASSERT_EQ(E(50)->SetValue(5, 0, 700, kAllPlanes, 0), kOk);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 7, kAllPlanes, 0), kOk);
    EXPECT_TRUE(scenes->HasData(7, true));
    const uint8_t title[17] = "Sentinel scene  ";
    EXPECT_EQ(scenes->SetTitle(7, title, kAllPlanes, 0), kOk);
    EXPECT_EQ(scenes->SetComment(7, "hello", 5, kAllPlanes, 0), kOk);
    const uint8_t date[6] = {26, 11, 13, 14, 40, 0};
    EXPECT_EQ(scenes->SetDateTime(7, date, kAllPlanes), kOk);

    // The exported record imports into another entry byte for byte.
    std::vector<uint8_t> record(scenes->GetEntrySize());
    uint32_t size = uint32_t(record.size());
    ASSERT_EQ(scenes->GetEntryDataAsStored(7, record.data(), &size), kOk);
    ASSERT_EQ(scenes->SetEntryData(9, record.data(), 14856, kAllPlanes, false, 0), kOk);
    uint8_t* a = scenes->GetEntryAddress(7);
    uint8_t* b = scenes->GetEntryAddress(9);
    EXPECT_EQ(0, std::memcmp(a, b, 14856));

    E(50)->SetValue(5, 0, 100, kAllPlanes, 0);
    ASSERT_EQ(scenes->RecallEntry(0, 0, 9, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(E(50)->GetRawValue(5, 0), 700);
    uint8_t got[17] = {};
    EXPECT_EQ(scenes->GetTitle(9, got), kOk);
    EXPECT_EQ(0, std::memcmp(got, title, 16));
    char comment[33] = {};
    EXPECT_EQ(scenes->GetComment(9, comment), kOk);
    EXPECT_STREQ(comment, "hello");
    uint8_t when[6] = {};
    EXPECT_EQ(scenes->GetDateTime(9, when), kOk);
    EXPECT_EQ(0, std::memcmp(when, date, 6));
    EXPECT_EQ(scenes->SetComment(9, "0123456789012345678901234567890123", 33, kAllPlanes, 0), kBadRange);
}

TEST_F(Jn8sMemoryTest, NumberingOfTheSceneListAndTheEffectLibrary)
{
    CLibraryBase* scenes = M().GetLibrary(0);
    EXPECT_EQ(scenes->GetPresetCount(), 1u);
    EXPECT_EQ(scenes->GetEntryCount(), 301u);
    EXPECT_EQ(scenes->StoreEntry(0, 0, 0, kAllPlanes, 0), kPreset);
    EXPECT_EQ(scenes->StoreEntry(0, 0, 301, kAllPlanes, 0), kBadRange);
    EXPECT_EQ(scenes->GetStorageIndex(1), 0u);
    EXPECT_EQ(scenes->StoreEntry(0, 0, 0x8000 | 4, kAllPlanes, 0), kBadRange);
    CLibraryBase* effects = M().GetLibrary(9);
    EXPECT_TRUE(effects->HasData(57, false));
    EXPECT_EQ(effects->StoreEntry(0, 0, 57, kAllPlanes, 0), kPreset);
    EXPECT_EQ(effects->GetStorageIndex(58), 0u);
    uint32_t size = 20000;
    std::vector<uint8_t> buffer(size);
    EXPECT_EQ(scenes->GetEntryData(0, 0xFFFE, buffer.data(), &size, false), kBadRange);
    EXPECT_EQ(M().GetLibrary(1)->StoreEntry(0, 0, 0x8000 | 1, kAllPlanes, 0), kOk);
}

TEST_F(Jn8sMemoryTest, NumberTextUsesSixteenBitArithmetic)
{
    char text[5];
    CLibraryBase* scenes = M().GetLibrary(0);
    ASSERT_EQ(scenes->GetNumberText(101, text), kOk);
    EXPECT_STREQ(text, "100.");
    ASSERT_EQ(scenes->GetNumberText(300, text), kOk);
    EXPECT_STREQ(text, "299.");
    ASSERT_EQ(M().GetLibrary(9)->GetNumberText(7, text), kOk);
    EXPECT_STREQ(text, "  7.");
}

TEST_F(Jn8sMemoryTest, StoreWithTitleTitlesOnlyAStoredEntry)
{
    CLibraryBase* scenes = M().GetLibrary(0);
    const uint8_t title[17] = "Titled on store ";
    ASSERT_EQ(scenes->StoreEntryWithTitle(0, 0, 20, kAllPlanes, 0, title), kOk);
    uint8_t got[17] = {};
    scenes->GetTitle(20, got);
    EXPECT_EQ(0, std::memcmp(got, title, 16));
    EXPECT_EQ(scenes->StoreEntryWithTitle(0, 0, 0, kAllPlanes, 0, title), kPreset);
}

TEST_F(Jn8sMemoryTest, UndoStoreTwiceRestoresTheNewerScene)
{
    CLibraryBase* scenes = M().GetLibrary(0);
    E(50)->SetValue(3, 0, 111, kAllPlanes, 0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 30, kAllPlanes, 0), kOk);
    E(50)->SetValue(3, 0, 222, kAllPlanes, 0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 30, kAllPlanes, 0), kOk);
    int32_t v = 0;
    auto fader = [&] {
        scenes->GetEntryValue(30, 50, 3, 0, &v);
        return v;
    };
    EXPECT_EQ(fader(), 222);
    ASSERT_EQ(scenes->UndoStore(kAllPlanes, 0), kOk);
    EXPECT_EQ(fader(), 111);
    ASSERT_EQ(scenes->UndoStore(kAllPlanes, 0), kOk);
    EXPECT_EQ(fader(), 222);
}

TEST_F(Jn8sMemoryTest, ProtectedEntriesRefuseTitlesButNotProtect)
{
    CLibraryBase* scenes = M().GetLibrary(0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 40, kAllPlanes, 0), kOk);
    ASSERT_EQ(scenes->SetProtect(40, true, kAllPlanes, 0), kOk);
    const uint8_t title[17] = "cannot be set   ";
    EXPECT_EQ(scenes->SetTitle(40, title, kAllPlanes, 0), kProtected);
    EXPECT_EQ(scenes->StoreEntry(0, 0, 40, kAllPlanes, 0), kProtected);
    EXPECT_EQ(scenes->SetProtect(40, false, kAllPlanes, 0), kOk);
    EXPECT_TRUE(scenes->HasData(40, true));
}

TEST_F(Jn8sMemoryTest, SetPathRulesOfTheJn8sProcedures)
{
    // The alternate fader writes the input fader.
    ASSERT_EQ(E(422)->SetValue(5, 0, 600, kAllPlanes, 0), kOk);
    EXPECT_EQ(E(50)->GetRawValue(5, 0), 600);
    // Effect types that need the availability flag: every type starts
    // available but the three the post-initialisation takes away.
    EXPECT_EQ(E(127)->SetValue(0, 10, 65, kAllPlanes, 0), kEffectRefused);
    EXPECT_EQ(E(294)->GetRawValue(64, 0), 1);
    EXPECT_EQ(E(127)->SetValue(1, 10, 18, kAllPlanes, 0), kRackRefused);
    // A value beyond a known maximum stores the maximum, then is unchanged.
    EXPECT_EQ(E(121)->SetValue(0, 0, 5000, kAllPlanes, 0), kOk);
    EXPECT_EQ(E(121)->GetRawValue(0, 0), 1023);
    EXPECT_EQ(E(121)->SetValue(0, 0, 5000, kAllPlanes, 0), kUnchanged);
    // Day limits follow the leap-year rule.
    E(2)->SetValue(1, 0, 1, kAllPlanes, 0);
    E(2)->SetValue(0, 0, 0, kAllPlanes, 0);
    EXPECT_EQ(E(2)->GetMax(0, 2), 28);
    E(2)->SetValue(0, 0, 100, kAllPlanes, 0);
    EXPECT_EQ(E(2)->GetMax(0, 2), 27);
    // Default names.
    auto name = [&](uint32_t element, uint32_t ch) {
        const uint32_t v = uint32_t(E(element)->GetDefaultValue(ch, 0));
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    EXPECT_EQ(name(147, 0), "ch 1");
    EXPECT_EQ(name(147, 48), "Rt1L");
    EXPECT_EQ(name(147, 49), "Rt1R");
    EXPECT_EQ(name(153, 0), "MX 1");
    EXPECT_EQ(name(153, 12), "Fx 1");
}

TEST_F(Jn8sMemoryTest, AWriteMarksTheCurrentMemoryEditedUnlessExempt)
{
    E(kStatusElement)->SetValueForced(0, 2, 0, kAllPlanes, 0);
    E(1)->SetValue(0, 0, 0x41424344, kAllPlanes, 0);
    EXPECT_EQ(E(kStatusElement)->GetRawValue(0, 2), 0);
    E(50)->SetValue(1, 0, 321, kAllPlanes, 0);
    EXPECT_EQ(E(kStatusElement)->GetRawValue(0, 2), 1);
}


TEST_F(Jn8sMemoryTest, AreaAllocatorUnitsAndHeapFallback)
{
    const uint32_t used = M().GetAreaSize(kAreaB0);
    ASSERT_EQ(used, 0u);
    ASSERT_NE(M().AllocateInArea(3, 0, kAreaB0), nullptr);
    auto* p = static_cast<uint8_t*>(M().AllocateInArea(3, 1, kAreaB0));
    EXPECT_EQ(M().GetAreaSize(kAreaB0), 10u);  // bumped to 4, then three 16-bit units
    EXPECT_EQ(p, M().GetAreaData(kAreaB0) + 4);
    M().AllocateInArea(1, 3, kAreaB0);
    EXPECT_EQ(M().GetAreaSize(kAreaB0), 24u);  // pointer units are 8 bytes, 8-aligned
    // Filling the area exactly does not fit: the heap serves it and counts it.
    const uint32_t overflow = M().GetAreaSize(kOverflowCode);
    EXPECT_NE(M().AllocateInArea(8, 0, kAreaB0), nullptr);
    EXPECT_EQ(M().GetAreaSize(kAreaB0), 24u);
    EXPECT_EQ(M().GetAreaSize(kOverflowCode), overflow + 8);
    EXPECT_EQ(M().AllocateInArea(1, 0, 0x28000000), nullptr);
    EXPECT_EQ(M().GetAreaSize(0x28000000), 0u);
}

TEST_F(Jn8sMemoryTest, LibraryDescriptorParser)
{
    vega::CLibraryDescParser parser(tables::kLibraryDescTable);
    EXPECT_EQ(parser.GetCount(), 11u);
    EXPECT_EQ(parser.GetTotalRecordTypes(), 20u);
    EXPECT_EQ(parser.GetEntry(11), parser.GetEntry(0));
    EXPECT_EQ(parser.GetEntry(9)->lastPresetEntry, 57);
}

TEST_F(Jn8sMemoryTest, InitMarksPlanesAndPostsEventsOnItsStacks)
{
    MemoryStore fresh;
    CElement* fader = fresh.Element(50);
    EXPECT_TRUE(fader->IsChanged(3, 0, 0));
    EXPECT_TRUE(fader->IsChanged(3, 0, 1));
    EXPECT_TRUE(fader->IsChanged(3, 0, 3));
    EXPECT_FALSE(fader->IsChanged(3, 0, 2));

    static std::vector<std::array<uint32_t, 5>> events;
    static CMixerMemory* seen = nullptr;
    events.clear();
    auto record = [](vega::MemEventRecord* e) -> int32_t {
        events.push_back({e->eventId, e->value, e->elementId, e->parameter, e->channel});
        seen = static_cast<EventRecord*>(e)->jn8sMemory;
        return 0;
    };
    ASSERT_TRUE(M().InstallCallback(0x10, record));
    E(50)->SetValueForced(2, 0, 300, kAllPlanes, 0);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()[0], 27u);
    EXPECT_EQ(events.back()[2], 50u);
    EXPECT_EQ(events.back()[4], 2u);
    EXPECT_EQ(seen, &M());
    events.clear();
    E(50)->SetValueForced(2, 0, 301, 0x0F, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(Jn8sMemoryTest, SetPathEdgeCases)
{
    // The whole unsigned 32-bit range of a title word.
    EXPECT_EQ(E(324)->SetValue(3, 0, int32_t(0x80000000u), kAllPlanes, 0), kOk);
    EXPECT_EQ(uint32_t(V(324, 3, 0)), 0x80000000u);
    EXPECT_EQ(E(50)->SetValue(56, 0, 1, kAllPlanes, 0), kBadRange);
    // A context pointed away from the base writes there and marks nothing.
    std::vector<uint8_t> image(14856, 0);
    E(50)->ClearChanged(7, 0, kAllPlanes);
    E(0)->SetContextData(image.data() + 28, false);
    ASSERT_EQ(E(50)->SetValueForced(7, 0, 0x0123, kAllPlanes, 0), kOk);
    E(0)->SetContextData(E(0)->GetBase(), false);
    EXPECT_EQ(image[28 + 1416 + 14], 0x01);
    EXPECT_EQ(image[28 + 1416 + 15], 0x23);
    EXPECT_EQ(V(50, 7, 0), 0);
    EXPECT_FALSE(E(50)->IsChanged(7, 0, 0));
}

// Every parameter's checked read and clamped write against its limits taken
// from its row (fixed) or from the element's limit queries (by procedure),
// at and just past each limit, on the first and the last channel.
TEST_F(Jn8sMemoryTest, ReadsAndWritesKeepToEachParametersLimits)
{
    const MemModelTable& model = M().Model();
    uint32_t checked = 0;
    uint32_t byProcedure = 0;
    for (uint32_t id = 0; id < M().GetElementCount(); ++id) {
        CElement* e = E(id);
        if (!e || !e->HasStorage()) continue;
        e->SetProcsEnabled(false, false);
        for (uint32_t p = 0; p < e->GetParamCount(); ++p) {
            const ParamInfo* info = e->GetInfo(p);
            const bool hasGet = info && model.getProcs.At(info->getProc);
            for (uint32_t ch : {0u, e->GetChannelCount() - 1}) {
                const bool proc = info && model.minMaxProcs.At(info->minMaxProc);
                const int32_t lo = !info ? 0 : proc ? e->GetMin(p, ch) : info->minimum;
                const int32_t hi = !info ? 0 : proc ? e->GetMax(p, ch) : info->maximum;
                byProcedure += proc;
                const bool isUnsigned = info && info->valueType == vega::kTypeU32;
                const auto inRange = [&](int32_t v) {
                    return isUnsigned ? uint32_t(v) >= uint32_t(lo) && uint32_t(v) <= uint32_t(hi)
                                      : v >= lo && v <= hi;
                };
                for (int32_t v : {lo, hi, int32_t(uint32_t(lo) - 1u), int32_t(uint32_t(hi) + 1u)}) {
                    SCOPED_TRACE(testing::Message() << "element " << id << " prm " << p << " ch " << ch << " v " << v);
                    ASSERT_EQ(e->WriteRawValue(ch, p, v, kAllPlanes), kOk);
                    const int32_t stored = e->GetRawValue(ch, p);
                    if (!hasGet)
                        EXPECT_EQ(e->GetValueNoLock(ch, p, false),
                                  inRange(stored) ? stored : e->GetDefaultValue(ch, p));
                    EXPECT_EQ(e->GetValueNoLock(ch, p, true), stored);
                    // The clamped write stores what a raw write of the clamped value stores.
                    int32_t want = v;
                    if (isUnsigned)
                        want = uint32_t(v) < uint32_t(lo) ? lo : uint32_t(v) > uint32_t(hi) ? hi : v;
                    else
                        want = std::clamp(v, lo, std::max(lo, hi));
                    ASSERT_EQ(e->WriteRawValue(ch, p, want == 0 ? 1 : 0, kAllPlanes), kOk);
                    const MemStatus s = e->SetValueForced(ch, p, v, kAllPlanes, 0);
                    ASSERT_TRUE(s == kOk || s == kUnchanged) << s;
                    const int32_t got = e->GetRawValue(ch, p);
                    ASSERT_EQ(e->WriteRawValue(ch, p, want, kAllPlanes), kOk);
                    EXPECT_EQ(got, e->GetRawValue(ch, p));
                    ++checked;
                }
            }
        }
        e->SetProcsEnabled(true, false);
    }
    EXPECT_GT(checked, 0u);
    EXPECT_GT(byProcedure, 0u);
}

// An element class of a factory's own: a forced write goes through its
// SetValue, with the mark-on-set flag up for the call and put back after.
class CountingElement : public CElement {
public:
    using CElement::CElement;
    MemStatus SetValue(uint32_t ch, uint32_t prm, int32_t value, uint32_t planes, uint32_t source) override
    {
        ++calls;
        markedDuringCall = GetMarkOnSetFlag();
        return CElement::SetValue(ch, prm, value + 1, planes, source);
    }
    int calls = 0;
    bool markedDuringCall = false;
};

class CountingFactory : public CMemAPIFactory {
public:
    CElement* CreateElement(const vega::ElementDescView& desc, CMixerMemory* memory, uint32_t id) override
    {
        return id == 50 ? new CountingElement(desc, memory, id) : CMemAPIFactory::CreateElement(desc, memory, id);
    }
};

// Stores an entry in every library and fills the rest of the stores with other bytes.
void FillStores(CMixerMemory& m)
{
    for (uint32_t n = 0; n < m.GetLibraryCount(); ++n) {
        CLibraryBase* library = m.GetLibrary(n);
        ASSERT_EQ(library->StoreEntry(0, 0, library->GetLastPresetEntry() + 1, kAllPlanes, 0), kOk) << n;
    }
    for (uint32_t area : {kAreaLibStore, kAreaMirrorStore}) {
        uint8_t* data = m.GetAreaData(area);
        for (uint32_t i = 0; i < m.GetAreaSize(area); ++i)
            if (data[i] == 0) data[i] = uint8_t(i * 7 + 1);
    }
}

void ExpectSameStores(CMixerMemory& a, CMixerMemory& b)
{
    for (uint32_t area : {kAreaLibStore, kAreaMirrorStore}) {
        ASSERT_EQ(a.GetAreaSize(area), b.GetAreaSize(area));
        EXPECT_EQ(std::memcmp(a.GetAreaData(area), b.GetAreaData(area), a.GetAreaSize(area)), 0) << area;
    }
    for (uint32_t n = 0; n < a.GetLibraryCount(); ++n)
        for (uint32_t e = 0; e <= a.GetLibrary(n)->GetLastEntry(); ++e) {
            EXPECT_EQ(a.GetLibrary(n)->HasData(e, false), b.GetLibrary(n)->HasData(e, false)) << n << " " << e;
            EXPECT_EQ(a.GetLibrary(n)->HasData(e, true), b.GetLibrary(n)->HasData(e, true)) << n << " " << e;
        }
}

// A memory store on fresh zeroed buffers takes its library stores as empty
// without reading or clearing them: it holds what a clear of full stores
// leaves, and a later clear of its own still empties them.
TEST_F(Jn8sMemoryTest, FreshStoresHoldWhatAClearLeavesAndALaterClearEmptiesThem)
{
    std::vector<std::vector<uint8_t>> buffers;
    uint8_t* b[3];
    for (int i = 0; i < 3; ++i) b[i] = buffers.emplace_back(kBufferBytes[i], 0).data();
    CMixerMemory cleared;
    ASSERT_EQ(cleared.Init(BuiltinModelTable(), b, kContextCount), kOk);
    cleared.ClearAll(true);
    FillStores(cleared);
    cleared.ClearAll(true);

    MemoryStore fresh;
    ExpectSameStores(fresh.Memory(), cleared);
    FillStores(fresh.Memory());
    fresh.Memory().ClearAll(true);
    ExpectSameStores(fresh.Memory(), cleared);
}

TEST_F(Jn8sMemoryTest, AForcedWriteGoesThroughAnElementClassesOwnSetValue)
{
    std::vector<std::vector<uint8_t>> buffers;
    uint8_t* b[3];
    for (int i = 0; i < 3; ++i) b[i] = buffers.emplace_back(kBufferBytes[i], 0).data();
    CountingFactory factory;
    CMixerMemory memory;
    ASSERT_EQ(memory.Init(BuiltinModelTable(), b, kContextCount, nullptr, &factory), kOk);
    memory.ClearAll(true);
    auto* e = dynamic_cast<CountingElement*>(memory.GetElement(50));
    ASSERT_NE(e, nullptr);
    e->ClearChanged(7, 0, kAllPlanes);
    EXPECT_EQ(e->SetValueForced(7, 0, 0x0122, kAllPlanes, 0), kOk);
    EXPECT_EQ(e->calls, 1);
    EXPECT_TRUE(e->markedDuringCall);
    EXPECT_FALSE(e->GetMarkOnSetFlag());
    EXPECT_EQ(e->GetRawValue(7, 0), 0x0123);
    EXPECT_TRUE(e->IsChanged(7, 0, 0));
}

bool Refuse(CElement* const*, ChangeRecord&, uint32_t) { return false; }

TEST_F(Jn8sMemoryTest, RelatedProceduresCanDropAWrite)
{
    static const RelatedProc related[45] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, Refuse};
    MemModelTable table = BuiltinModelTable();
    table.relatedProcs = {related, 45};
    MemoryStore store(&table);
    EXPECT_EQ(store.Element(48)->SetValue(0, 0, 1, kAllPlanes, 0), kUnchanged);
    EXPECT_EQ(store.Element(48)->GetRawValue(0, 0), 0);
}

TEST_F(Jn8sMemoryTest, CollectionRecallLeavesThePlanesItExcludes)
{
    CCollectionBase* eq = M().GetCollection(7);
    std::vector<uint8_t> record(eq->GetDataSize());
    E(60)->SetValue(3, 3, 9, kAllPlanes, 0);
    ASSERT_EQ(eq->GetData(0, 3, record.data(), uint32_t(record.size())), kOk);
    E(60)->SetValue(3, 3, 2, kAllPlanes, 0);
    E(60)->ClearChanged(3, 3, kAllPlanes);
    ASSERT_EQ(eq->SetData(0, 3, kAllPlanes, record.data(), uint32_t(record.size()), 0, 0), kOk);
    EXPECT_EQ(V(60, 3, 3), 9);
    EXPECT_TRUE(E(60)->IsChanged(3, 3, 0));
    EXPECT_TRUE(E(60)->IsChanged(3, 3, 3));
    EXPECT_FALSE(E(60)->IsChanged(3, 3, 2));
    EXPECT_FALSE(E(60)->IsChanged(3, 3, 4));
    EXPECT_TRUE(E(60)->IsChanged(3, 2, 4));  // the equalizer's own follow-up
}

TEST_F(Jn8sMemoryTest, ClearAllKeepsOrResetsTheLibraries)
{
    CLibraryBase* scenes = L(0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 4, kAllPlanes, 0), kOk);
    M().ClearAll(false);
    EXPECT_TRUE(scenes->HasData(4, false));
    M().ClearAll(true);
    EXPECT_FALSE(scenes->HasData(4, false));
    EXPECT_EQ(V(306, 0, 44), 0);
}

TEST_F(Jn8sMemoryTest, InitialSceneOfTheSecondVariantCarriesItsOutputPatch)
{
    UseInitialImages();
    M().SetEditionCodes(1, 2, 3);
    Set(438, 0, 1, 2);
    std::vector<uint8_t> record(L(0)->GetEntrySize());
    uint32_t size = uint32_t(record.size());
    ASSERT_EQ(L(0)->GetEntryDataAsStored(0, record.data(), &size), kOk);
    EXPECT_EQ(record[14372 + 6], 25);
    EXPECT_TRUE(vega::IsRecordChecksumValid(record.data(), 14856));
    int32_t v = 0;
    EXPECT_EQ(L(0)->GetEntryValue(0, 149, 28, 0, &v), kOk);
    EXPECT_EQ(v, 28);
}


// The runtime layout walker places every row where the committed data says.
TEST_F(Jn8sMemoryTest, LayoutWalkerReproducesEveryRowOffset)
{
    struct Shapes : vega::IRecordShapes {
        explicit Shapes(CMixerMemory& m) : memory(m) {}
        bool GetShape(uint32_t id, uint32_t* channels, uint32_t* params) const override
        {
            *channels = memory.GetElement(id)->GetChannelCount();
            *params = memory.GetElement(id)->GetParamCount();
            return true;
        }
        uint8_t GetValueType(uint32_t id, uint32_t prm) const override
        {
            return memory.GetElement(id)->GetValueType(prm);
        }
        CMixerMemory& memory;
    } shapes(M());
    for (uint32_t t = 0; t < tables::kRecordTypeCount; ++t) {
        const tables::LayoutData& d = tables::kCurrentLayouts[t];
        uint32_t units = 1;
        if (t >= 21 && t <= 23) units = M().GetCollection(t - 20)->GetUnitCount();
        std::vector<uint32_t> starts;
        vega::WalkRecordLayout(d.layout, shapes, units, [&](const vega::LayoutRun& run) {
            if (starts.size() == run.itemIndex) starts.push_back(run.itemStart);
            return true;
        });
        ASSERT_EQ(starts.size(), d.layout.itemCount) << t;
        for (uint32_t r = 0; r < d.layout.itemCount; ++r) EXPECT_EQ(starts[r], d.offsets[r]) << t << " row " << r;
        EXPECT_EQ(vega::CalcLayoutSize(&d.layout, shapes, units), d.bytes) << t;
    }
    for (uint32_t l = 0; l < M().GetLibraryCount(); ++l)
        for (uint32_t v = 0; v < L(l)->GetVariantCount(); ++v) EXPECT_GT(L(l)->GetVariantSize(v), 32u);
}

// Every record type packs, imports and unpacks back to the same bytes.
TEST_F(Jn8sMemoryTest, EveryRecordTypeRoundTripsThroughPackImportAndUnpack)
{
    E(0)->SetProcsEnabled(false, true);
    std::vector<uint8_t> a(20000), imported(20000), b(20000);
    auto roundTrip = [&](CCollectionBase* c, uint32_t type) {
        const tables::LayoutData& d = tables::kCurrentLayouts[type];
        Scramble(M(), 7 + type);
        ASSERT_EQ(c->Pack(0, a.data(), true), kOk);
        vega::SetRecordLayoutVersion(a.data(), d.version);
        vega::WriteRecordChecksum(a.data(), d.bytes);
        ASSERT_EQ(c->ImportStoredRecord(a.data(), d.bytes, imported.data(), uint32_t(imported.size())), kOk);
        Scramble(M(), 1000 + type);
        ASSERT_EQ(c->Unpack(0, 0, 0, true, imported.data()), kOk);
        ASSERT_EQ(c->Pack(0, b.data(), true), kOk);
        for (uint32_t r = 0; r < d.layout.itemCount; ++r) {
            if (!(d.layout.items[r].flags & vega::kItemRecalled)) continue;
            const uint32_t end = r + 1 < d.layout.itemCount ? d.offsets[r + 1] : d.bytes - 4;
            EXPECT_EQ(0, std::memcmp(a.data() + d.offsets[r], b.data() + d.offsets[r], end - d.offsets[r]))
                << "record type " << type << " row " << r;
        }
    };
    for (uint32_t n = 0; n < M().GetCollectionCount(); ++n) roundTrip(M().GetCollection(n), 20 + n);
    for (uint32_t l = 0; l < M().GetLibraryCount(); ++l) {
        CLibraryBase* lib = L(l);
        for (uint32_t v = 0; v < lib->GetVariantCount(); ++v) {
            lib->SelectVariant(v);
            uint32_t version = 0, bytes = 0;
            for (uint32_t t = 0; t < 20; ++t)
                if (CurrentRecordLayout(t, &version, &bytes) == lib->CurrentLayout()) roundTrip(lib, t);
        }
    }
}

// An initial image of a split collection holds one unit's share; loading it
// for all units gives every unit that share and reads nothing past the record.
TEST_F(Jn8sMemoryTest, SplitCollectionImagesLoadIntoEveryUnit)
{
    CCollectionBase* names = M().GetCollection(2);
    for (uint32_t c = 0; c < 28; ++c) Set(196, c, 0, int32_t(0x41000000 + c));
    std::vector<uint8_t> image(names->GetDataSize());
    ASSERT_EQ(names->GetData(0, 0, image.data(), uint32_t(image.size())), kOk);
    std::vector<const uint8_t*> pointers(24, nullptr);
    pointers[15] = image.data();
    MemModelTable table = BuiltinModelTable();
    table.initialImages = pointers.data();
    table.initialImageCount = uint32_t(pointers.size());
    MemoryStore store(&table);
    for (uint32_t c : {0u, 27u, 28u, 111u})
        EXPECT_EQ(store.Element(196)->GetRawValue(c, 0), int32_t(0x41000000 + c % 28)) << c;
}

}  // namespace
}  // namespace jn8s::test

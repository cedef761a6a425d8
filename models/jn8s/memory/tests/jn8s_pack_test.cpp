// Packing and unpacking records run by run: the bytes a packing leaves and
// the values a recall writes are those of a value-by-value walk of the layout.
#include <algorithm>
#include <tuple>

#include "Jn8sTables.h"
#include "RecordChecksum.h"
#include "jn8s_fixture.h"

namespace jn8s::test {
namespace {

using PackTest = Jn8sTest;

struct Shapes : vega::IRecordShapes {
    explicit Shapes(CMixerMemory& m) : memory(m) {}
    bool GetShape(uint32_t id, uint32_t* channels, uint32_t* params) const override
    {
        const CElement* e = memory.GetElement(id);
        if (!e) return false;
        *channels = e->GetChannelCount();
        *params = e->GetParamCount();
        return true;
    }
    uint8_t GetValueType(uint32_t id, uint32_t prm) const override { return memory.GetElement(id)->GetValueType(prm); }
    CMixerMemory& memory;
};

// The first channel a run holds for the channel argument of a pack or unpack.
uint32_t FirstOf(const vega::LayoutRun& run, uint32_t entry, uint32_t tag)
{
    switch (vega::ItemChannelMode(run.item->flags)) {
    case 2: return entry;
    case 3: return tag;
    case 4: return entry * run.values;
    default: return 0;
    }
}

// Visits every run of a collection's current layout with its first channel.
template <typename Visit>
void ForEachRun(CMixerMemory& m, CCollectionBase& c, uint32_t entry, Visit&& visit)
{
    vega::WalkRecordLayout(*c.CurrentLayout(), Shapes(m), c.GetUnitCount(), [&](const vega::LayoutRun& run) {
        visit(run, m.GetElement(run.item->element), FirstOf(run, entry, c.RecordTag()));
        return true;
    });
}

// The record a packing value by value makes.
std::vector<uint8_t> PackedValueByValue(CMixerMemory& m, CCollectionBase& c, uint32_t entry, bool raw, size_t size)
{
    std::vector<uint8_t> record(size, 0);
    ForEachRun(m, c, entry, [&](const vega::LayoutRun& run, CElement* e, uint32_t first) {
        const bool fromMemory = raw || (run.item->flags & vega::kItemFromMemory);
        e->SetUnboundedMode(true);
        for (uint32_t i = 0; i < run.values; ++i) {
            const uint32_t ch = first + i;
            if (ch >= e->GetChannelCount()) continue;
            const int32_t v = fromMemory ? e->GetRawValue(ch, run.parameter) : e->GetDefaultValue(ch, run.parameter);
            vega::WriteStoredValue(record.data() + run.offset, run.valueType, i, v);
        }
        e->SetUnboundedMode(false);
    });
    return record;
}

// Every collection and every library variant packs, from memory and with
// defaults, for channel arguments that start a bit run on a byte and inside one.
TEST_F(PackTest, EveryRecordPacksTheBytesOfAValueByValuePacking)
{
    E(0)->SetProcsEnabled(false, true);
    Scramble(M(), 11);
    std::vector<CCollectionBase*> records;
    for (uint32_t n = 0; n < M().GetCollectionCount(); ++n) records.push_back(M().GetCollection(n));
    std::vector<std::pair<CLibraryBase*, uint32_t>> variants;
    for (uint32_t l = 0; l < M().GetLibraryCount(); ++l)
        for (uint32_t v = 0; v < L(l)->GetVariantCount(); ++v) variants.emplace_back(L(l), v);
    auto check = [&](CCollectionBase& c, const std::string& name) {
        for (uint32_t entry : {0u, 1u, 3u, 8u, 9u, 16u, 23u})
            for (bool raw : {true, false}) {
                std::vector<uint8_t> packed(c.GetDataSize() + 64, 0);
                ASSERT_EQ(c.Pack(entry, packed.data(), raw), kOk);
                EXPECT_EQ(packed, PackedValueByValue(M(), c, entry, raw, packed.size()))
                    << name << " entry " << entry << (raw ? " raw" : " with defaults");
            }
    };
    for (CCollectionBase* c : records) check(*c, "collection " + std::to_string(c->GetNumber()));
    for (auto [library, variant] : variants) {
        library->SelectVariant(variant);
        check(*library, "library " + std::to_string(library->GetNumber()) + " variant " + std::to_string(variant));
    }
}

// With the memory pointed at a stored scene, a packing reads that scene.
TEST_F(PackTest, APackingReadsTheSceneTheMemoryIsPointedAt)
{
    E(0)->SetProcsEnabled(false, true);
    Scramble(M(), 21);
    ASSERT_EQ(L(0)->StoreEntry(0, 0, 7, kAllPlanes, 0), kOk);
    Scramble(M(), 22);
    ASSERT_EQ(E(0)->RedirectToSceneEntry(7), kOk);
    ASSERT_FALSE(E(0)->IsContextAtBase());
    CCollectionBase& scenes = *L(0);
    std::vector<uint8_t> packed(scenes.GetDataSize() + 64, 0);
    ASSERT_EQ(scenes.Pack(0, packed.data(), true), kOk);
    const std::vector<uint8_t> expected = PackedValueByValue(M(), scenes, 0, true, packed.size());
    E(0)->SetContextData(E(0)->GetBase(), true);
    EXPECT_EQ(packed, expected);
    std::vector<uint8_t> base(packed.size(), 0);
    ASSERT_EQ(scenes.Pack(0, base.data(), true), kOk);
    EXPECT_NE(base, packed);
}

// The write filter sees every value a recall would write, and refuses it.
std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> g_asked;
bool RecordAndRefuse(CElement* const*, uint32_t id, uint32_t prm, uint32_t ch, uint32_t)
{
    g_asked.emplace_back(id, prm, ch);
    return false;
}

// A recall writes exactly the values in which the record differs from the
// memory: the first, a middle and the last value of runs (bits past a byte's
// start too), with runs alike before and after them.
TEST_F(PackTest, ARecallAsksToWriteExactlyTheValuesThatDiffer)
{
    E(0)->SetProcsEnabled(false, true);
    Scramble(M(), 5);
    auto check = [&](CCollectionBase& c, uint32_t entry, const std::string& name) {
        std::vector<uint8_t> record(c.GetDataSize() + 64, 0);
        ASSERT_EQ(c.Pack(entry, record.data(), true), kOk);
        std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> expected;
        uint32_t runIndex = 0;
        ForEachRun(M(), c, entry, [&](const vega::LayoutRun& run, CElement* e, uint32_t first) {
            const uint32_t index = runIndex++;
            if (!(run.item->flags & vega::kItemRecalled) || first >= e->GetChannelCount() || index % 5 != 0) return;
            const uint32_t held = std::min(run.values, e->GetChannelCount() - first);
            const uint32_t pick = (index / 5) % 3;
            const uint32_t i = pick == 0 ? 0 : pick == 1 ? held / 2 : held - 1;
            uint8_t* at = record.data() + run.offset;
            const int32_t v = vega::ReadStoredValue(at, run.valueType, i);
            vega::WriteStoredValue(at, run.valueType, i, run.valueType == vega::kTypeBit ? !v : v ^ 1);
            expected.emplace_back(run.item->element, run.parameter, first + i);
        });
        ASSERT_FALSE(expected.empty()) << name;
        // Stored with the layout version the record names.
        uint32_t version = 0;
        for (uint32_t t = 0; t < tables::kRecordTypeCount; ++t)
            if (CurrentRecordLayout(t, &version, nullptr) == c.CurrentLayout()) break;
        vega::SetRecordLayoutVersion(record.data(), version);
        g_asked.clear();
        c.SetWriteFilter(RecordAndRefuse);
        ASSERT_EQ(c.Unpack(0, entry, 0, true, record.data()), kOk);
        EXPECT_EQ(g_asked, expected) << name << " entry " << entry;
    };
    for (uint32_t entry : {0u, 8u, 9u}) {
        for (uint32_t n = 0; n < M().GetCollectionCount(); ++n)
            check(*M().GetCollection(n), entry, "collection " + std::to_string(n));
        for (uint32_t l = 0; l < M().GetLibraryCount(); ++l)
            for (uint32_t v = 0; v < L(l)->GetVariantCount(); ++v) {
                L(l)->SelectVariant(v);
                check(*L(l), entry, "library " + std::to_string(l) + " variant " + std::to_string(v));
            }
    }
}

// A layout object given other items, or fewer, is packed by its items as
// they stand, not as they were at its last packing.
TEST_F(PackTest, ALayoutGivenOtherItemsPacksByThem)
{
    uint32_t type = 0, version = 0;
    while (CurrentRecordLayout(type, &version, nullptr) != L(0)->CurrentLayout()) ++type;
    const vega::RecordLayout* builtin = CurrentRecordLayout(type, &version, nullptr);
    std::vector<vega::RecordLayoutItem> items(builtin->items, builtin->items + builtin->itemCount);
    vega::RecordLayout layout{builtin->itemCount, items.data()};
    RecordVersionTable versions;
    versions.Set(type, version, &layout, nullptr);
    const MemModelTable table = MakeModelTable(versions);
    MemoryStore store(&table);
    CMixerMemory& m = store.Memory();
    CLibraryBase& scenes = *store.Library(0);
    Scramble(m, 3);
    auto packsByItsItems = [&](const char* what) {
        std::vector<uint8_t> packed(scenes.GetEntrySize() + 4096, 0);
        ASSERT_EQ(scenes.Pack(0, packed.data(), true), kOk);
        EXPECT_EQ(packed, PackedValueByValue(m, scenes, 0, true, packed.size())) << what;
    };
    packsByItsItems("as built");
    std::vector<vega::RecordLayoutItem> swapped = items;
    std::swap(swapped[1], swapped[2]);
    layout.items = swapped.data();
    packsByItsItems("two items swapped");
    layout.itemCount -= 3;
    packsByItsItems("three items fewer");
}

}  // namespace
}  // namespace jn8s::test

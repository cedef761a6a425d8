// The global paste on a partial element table with a scene list: its checks,
// the kind filters on input, DCA and bus-setup elements, and that the current
// memory stays as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "GlobalPaste.h"
#include "Patcher.h"
#include "LibraryBase.h"
#include "RecordChecksum.h"
#include "RecordLayout.h"
#include "library_partial_table.h"

namespace vega::test {
namespace {

constexpr uint32_t kAll = 8191;
constexpr uint32_t kScenes = 8;  // scene list entries 0 (preset) to 8
// Input channel elements of the scene image, all 96 channels of 16 bits.
const uint32_t kInputElements[] = {44, 46, 49, 52, 53, 55, 57, 730};

std::map<uint32_t, PartialShape> PasteShapes()
{
    std::map<uint32_t, PartialShape> s;
    for (uint32_t id : kInputElements) s[id] = {96, {kTypeU16}};
    for (uint32_t id : {38u, 39u, 40u}) s[id] = {24, {kTypeU16}};
    for (uint32_t id : {41u, 42u, 43u}) s[id] = {8, {kTypeU16}};
    for (uint32_t id : {126u, 128u}) s[id] = {16, {kTypeU16}};
    s[84] = {24, {kTypeU16}};  // mix faders
    for (uint32_t id : {186u, 187u}) s[id] = {1, Types(3, kTypeU32), kAreaSetup};
    for (uint32_t id : {188u, 189u}) s[id] = {1, {kTypeU32}, kAreaSetup};
    s[190] = {96, {kTypeU8}, kAreaSetup};
    s[191] = {35, {kTypeU8}, kAreaSetup};
    s[192] = {17, {kTypeU8}, kAreaSetup};
    s[403] = {30, Types(4, kTypeU32), kAreaSystem};
    s[404] = {30, {kTypeU16}, kAreaSystem};
    s[405] = {30, {kTypeU8}, kAreaSystem};
    s[406] = {30, {kTypeU8, kTypeU32, kTypeU32}, kAreaSystem};
    s[407] = {30, {kTypeU32}, kAreaSystem};
    s[415] = {30, Types(13, kTypeU16), kAreaStatus};
    for (uint32_t id : {825u, 826u, 827u, 880u}) s[id] = {1, {kTypeU8}, kAreaSetup};
    s[879] = {16, {kTypeU8}, kAreaSetup};
    s[446] = {1, {kTypeU8}, kAreaSystem};  // access mode
    // Racks: mounts, GEQs, effects, eight-band EQ halves and their selections.
    s[132] = {19, {kTypeU8}};
    s[133] = {8, {kTypeU8}};
    s[134] = {19, Types(71, kTypeU16)};
    s[136] = {8, Types(2, kTypeU16)};
    s[809] = {54, Types(2, kTypeU16)};
    s[193] = {39, {kTypeU8}, kAreaSetup};
    s[194] = {17, {kTypeU8}, kAreaSetup};
    // Patches and names, links, scene-wide settings and their choices.
    for (uint32_t id : {148u, 149u}) s[id] = {96, {kTypeU16}};
    s[150] = {24, {kTypeU16}};
    s[153] = {1, {kTypeU16}};
    s[159] = {16, {kTypeU16}};
    s[157] = {96, Types(2, kTypeU32)};
    s[167] = {24, Types(2, kTypeU32)};
    for (uint32_t id : {22u, 143u, 810u}) s[id] = {35, {kTypeU16}};
    s[4] = {1, {kTypeU8}};
    s[3] = {1, Types(4, kTypeU8)};
    s[754] = {8, Types(2, kTypeU32)};
    s[175] = {6, Types(6, kTypeU8)};
    for (uint32_t id : {852u, 853u, 954u, 955u}) s[id] = {1, {kTypeU8}, kAreaSetup};
    return s;
}

struct PasteModel {
    PartialTable t{PasteShapes()};
    std::vector<RecordLayoutItem> layout;
    RecordLayout sceneLayout{};
    RecordVersion versions[1]{};
    const RecordVersion* versionTable[1]{};
    std::vector<uint8_t> preset;
    const uint8_t* initial[2]{};

    PasteModel()
    {
        const uint16_t header = uint16_t(kItemFromMemory | (3u << 11));
        layout = {{1, 403, 3, 0, header, 0}, {1, 404, 0, 0, header, 0}, {1, 405, 0, 0, header, 0},
                  {1, 406, 2, 0, header, 0}};
        for (const auto& [id, shape] : PasteShapes())
            if (shape.area == kAreaCurrent)
                layout.push_back({shape.channels, uint16_t(id), uint16_t(shape.types.size() - 1), 0, kItemRecalled, 0});
        layout.push_back({1, 407, 0, 0, header, 0});
        sceneLayout = {uint32_t(layout.size()), layout.data()};
        versions[0] = {&sceneLayout, nullptr};
        versionTable[0] = versions;
        RecordTypeDesc row{};
        row.initialData = 1;
        row.channelDivisor = 1;
        row.flags = kRecordFlagSceneStore | kRecordFlagEditState;
        t.builder.AddLibrary({kScenes, 0, 1, 0}, {row});
        t.table = t.builder.Build();
        t.table.recordVersionTable = versionTable;
        t.table.recordVersionCount = 1;
        t.table.initialDataTable = initial;
        t.table.initialDataCount = 2;
    }
    int32_t Init()
    {
        if (int32_t rc = t.Init(); rc != 0) return rc;
        CLibraryBase* scenes = Scenes();
        preset.assign(scenes->GetEntrySize(), 0);
        scenes->CCollectionBase::GetData(0, 0, preset.data(), uint32_t(preset.size()));
        WriteRecordChecksum(preset.data(), preset.size());
        initial[1] = preset.data();
        CGlobalPaste::Attach(*t.memory);
        return 0;
    }
    CLibraryBase* Scenes() const { return static_cast<CLibraryBase*>(t.memory->GetLibrary(0)); }
    CGlobalPaste* Paste() const { return CGlobalPaste::Of(*t.memory); }
    CElement* E(uint32_t id) const { return t.E(id); }
    int32_t Stored(uint32_t entry, uint32_t id, uint32_t ch, uint32_t prm = 0) const
    {
        int32_t v = -1;
        Scenes()->GetEntryValue(entry, id, ch, prm, &v);
        return v;
    }
};

class GlobalPaste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m.Init(), 0) << m.t.memory->GetInitError();
        // Scene 3 holds zeros; the current memory then gets values 1000 + channel.
        ASSERT_EQ(m.Scenes()->StoreEntry(0, 0, 3, kAll, 0), kMemOk);
        for (uint32_t id : kInputElements)
            for (uint32_t ch = 0; ch < 96; ++ch) m.E(id)->WriteRawValue(ch, 0, int32_t(1000 + ch), 0);
        for (uint32_t id : {126u, 128u})
            for (uint32_t ch = 0; ch < 16; ++ch) m.E(id)->WriteRawValue(ch, 0, int32_t(2000 + ch), 0);
    }
    std::vector<uint8_t> Current() const
    {
        uint8_t* data = m.t.memory->GetAreaData(kAreaCurrent);
        return std::vector<uint8_t>(data, data + m.t.memory->GetAreaUsed(kAreaCurrent));
    }
    PasteModel m;
};

TEST_F(GlobalPaste, ChecksComeFirst)
{
    CGlobalPaste* gp = m.Paste();
    ASSERT_NE(gp, nullptr);
    EXPECT_EQ(gp->Paste(0, 3, kAll, 0), kPasteNotPrepared);
    EXPECT_EQ(gp->Paste(8, 3, kAll, 0), kPasteNotPrepared);
    ASSERT_EQ(gp->Prepare(kAll, 0), 0);
    EXPECT_TRUE(gp->IsPrepared());
    EXPECT_EQ(gp->Paste(8, 3, kAll, 0), kPasteOutOfRange);  // no filter for kind 8
    EXPECT_EQ(gp->Paste(9, 3, kAll, 0), kPasteOutOfRange);
    EXPECT_EQ(gp->Paste(0, kScenes + 1, kAll, 0), kPasteOutOfRange);  // the entry count
    EXPECT_EQ(gp->Paste(0, 0, kAll, 0), kPasteReadOnly);
    EXPECT_EQ(gp->Paste(0, 4, kAll, 0), kPasteNotPrepared);  // no data
    ASSERT_EQ(m.Scenes()->SetProtect(3, true, kAll, 0), kMemOk);
    EXPECT_EQ(gp->Paste(0, 3, kAll, 0), kPasteProtected);
}

TEST_F(GlobalPaste, InputsWithEveryItemCopyTheListedElementsButNotTheExcluded)
{
    m.E(186)->WriteRawValue(0, 0, 1, 0);
    for (uint32_t ch = 0; ch < 88; ++ch) m.E(190)->WriteRawValue(ch, 0, 1, 0);
    const std::vector<uint8_t> before = Current();
    uint32_t done = 0;
    static uint32_t* seen;
    seen = &done;
    ASSERT_TRUE(m.Paste()->AddPasteCallback(kAll, [](MemEventRecord* e) {
        *seen = e->channel;
        return 0;
    }));
    ASSERT_EQ(m.Paste()->Prepare(kAll, 0), 0);
    ASSERT_EQ(m.Paste()->Paste(kPasteInputs, 3, kAll, 0), 0);
    EXPECT_EQ(done, 3u);
    for (uint32_t id : kInputElements) {
        SCOPED_TRACE(id);
        const bool excluded = id == 46 || id == 49;
        EXPECT_EQ(m.Stored(3, id, 5), excluded ? 0 : 1005);
        EXPECT_EQ(m.Stored(3, id, 87), excluded ? 0 : 1087);
    }
    EXPECT_EQ(m.Stored(3, 55, 90), 0);  // not selected
    EXPECT_EQ(m.Stored(3, 126, 0), 0);  // not an input element
    EXPECT_EQ(Current(), before);
    EXPECT_TRUE(m.Scenes()->HasData(3));  // the checksum followed
}

TEST_F(GlobalPaste, InputsFollowChannelAndItemSelection)
{
    m.E(186)->WriteRawValue(0, 0, 0x10 | 0x20, 0);  // faders and channel on
    for (uint32_t ch : {2u, 3u, 6u}) m.E(190)->WriteRawValue(ch, 0, 1, 0);
    ASSERT_EQ(m.Paste()->Prepare(kAll, 0), 0);
    ASSERT_EQ(m.Paste()->Paste(kPasteInputs, 3, kAll, 0), 0);
    EXPECT_EQ(m.Stored(3, 55, 2), 1002);
    EXPECT_EQ(m.Stored(3, 53, 6), 1006);
    EXPECT_EQ(m.Stored(3, 55, 4), 0);   // channel not selected
    EXPECT_EQ(m.Stored(3, 57, 2), 0);   // digital gain not chosen
    EXPECT_EQ(m.Stored(3, 52, 2), 0);   // head amplifier items need the whole items word to be 1
    EXPECT_EQ(m.Stored(3, 44, 2), 0);   // the pair-wide element needs all items
}

// A selected mix that is paired in the target scene takes its partner along.
TEST_F(GlobalPaste, OutputsFollowSelectionAndPairs)
{
    m.E(38)->WriteRawValue(4, 0, 1, 0);  // mixes 4 and 5 paired
    ASSERT_EQ(m.Scenes()->StoreEntry(0, 0, 5, kAll, 0), kMemOk);
    for (uint32_t ch = 0; ch < 24; ++ch) m.E(84)->WriteRawValue(ch, 0, int32_t(3000 + ch), 0);
    m.E(55)->WriteRawValue(2, 0, 7777, 0);
    m.E(187)->WriteRawValue(0, 0, 0x10, 0);  // faders
    m.E(191)->WriteRawValue(2, 0, 1, 0);
    m.E(191)->WriteRawValue(4, 0, 1, 0);
    ASSERT_EQ(m.Paste()->Prepare(kAll, 0), 0);
    ASSERT_EQ(m.Paste()->Paste(kPasteOutputs, 5, kAll, 0), 0);
    EXPECT_EQ(m.Stored(5, 84, 2), 3002);
    EXPECT_EQ(m.Stored(5, 84, 3), 0);     // not selected, not paired
    EXPECT_EQ(m.Stored(5, 84, 4), 3004);
    EXPECT_EQ(m.Stored(5, 84, 5), 3004);  // the partner gets the selected channel's value
    EXPECT_EQ(m.Stored(5, 55, 2), 1002);  // input elements are not output settings
    EXPECT_EQ(m.E(84)->GetRawValue(5, 0), 3005);  // the current memory stays
}

TEST_F(GlobalPaste, DcasAndBusSetup)
{
    m.E(192)->WriteRawValue(4, 0, 1, 0);
    m.E(188)->WriteRawValue(0, 0, 0x10, 0);
    for (uint32_t ch = 0; ch < 24; ++ch) m.E(38)->WriteRawValue(ch, 0, 1, 0), m.E(39)->WriteRawValue(ch, 0, 3, 0);
    m.E(879)->WriteRawValue(1, 0, 1, 0);  // mixes 2 and 3
    ASSERT_EQ(m.Paste()->Prepare(kAll, 0), 0);
    ASSERT_EQ(m.Paste()->Paste(kPasteDcas, 3, kAll, 0), 0);
    EXPECT_EQ(m.Stored(3, 126, 4), 2004);
    EXPECT_EQ(m.Stored(3, 128, 5), 0);
    ASSERT_EQ(m.Paste()->Paste(kPasteBusSetup, 3, kAll, 0), 0);
    EXPECT_EQ(m.Stored(3, 39, 2), 3);
    EXPECT_EQ(m.Stored(3, 39, 3), 3);
    EXPECT_EQ(m.Stored(3, 39, 4), 0);
    EXPECT_EQ(m.Stored(3, 55, 4), 0);  // the bus setup takes nothing else
}

// The rack paste: a mount and the parts of a unit both halves share need
// both halves selected; each side of a two-GEQ unit and each half of an
// eight-band EQ unit its own half; effects need an effect mount in the scene.
TEST_F(GlobalPaste, RacksFollowTheSelectedHalvesOfEachUnit)
{
    auto fill = [&](uint32_t id, uint32_t ch, int32_t v) {
        for (uint32_t p = 0; p < m.E(id)->GetParamCount(); ++p) m.E(id)->WriteRawValue(ch, p, v, 0);
    };
    for (uint32_t u : {3u, 4u, 5u, 6u}) m.E(132)->WriteRawValue(u, 0, 1, 0);  // one GEQ
    m.E(132)->WriteRawValue(9, 0, 2, 0);                                        // two GEQs
    for (uint32_t u : {3u, 4u, 5u, 6u, 9u}) fill(134, u, 40 + int32_t(u));
    for (uint32_t h : {6u, 7u, 8u, 18u, 32u}) m.E(193)->WriteRawValue(h, 0, 1, 0);  // units 3, 4 (first), 9 (first), 16
    fill(809, 32, 70);
    fill(809, 33, 71);
    for (uint32_t u : {1u, 2u}) fill(136, u, 50 + int32_t(u));
    m.E(133)->WriteRawValue(1, 0, 3, 0);  // effect unit 1 holds an effect
    for (uint32_t h : {2u, 3u, 4u, 5u}) m.E(194)->WriteRawValue(h, 0, 1, 0);  // effect units 1 and 2
    // The scene's own mount of unit 9: two GEQs, as now; its eight-band EQ
    // unit 16 switched on.
    ASSERT_EQ(m.Scenes()->SetEntryValue(3, 132, 9, 0, 2, kAll, true, 0), kMemOk);
    ASSERT_EQ(m.Scenes()->SetEntryValue(3, 809, 32, 0, 5, kAll, true, 0), kMemOk);
    ASSERT_EQ(m.Paste()->Prepare(kAll, 0), 0);
    ASSERT_EQ(m.Paste()->Paste(kPasteRacks, 3, kAll, 0), 0);

    EXPECT_EQ(m.Stored(3, 132, 3), 1);  // both halves
    EXPECT_EQ(m.Stored(3, 132, 4), 0);  // one half
    EXPECT_EQ(m.Stored(3, 134, 3, 9), 43);  // one GEQ: its gains with either half
    EXPECT_EQ(m.Stored(3, 134, 4, 9), 44);
    EXPECT_EQ(m.Stored(3, 134, 5, 9), 0);   // not selected
    EXPECT_EQ(m.Stored(3, 134, 9, 9), 49);  // two GEQs, first half: side A
    EXPECT_EQ(m.Stored(3, 134, 9, 7), 49);
    EXPECT_EQ(m.Stored(3, 134, 9, 40), 0);  // side B
    EXPECT_EQ(m.Stored(3, 134, 9, 0), 0);   // the shared part needs both halves
    EXPECT_EQ(m.Stored(3, 809, 32, 1), 70);  // eight-band EQ halves: the selected one's settings
    EXPECT_EQ(m.Stored(3, 809, 33, 1), 0);
    EXPECT_EQ(m.Stored(3, 809, 32, 0), 0);   // halves pasted apart: the unit is switched off
    EXPECT_EQ(m.Stored(3, 136, 1, 0), 51);   // an effect mount (pasted with it), both halves
    EXPECT_EQ(m.Stored(3, 136, 2, 0), 0);    // no effect mount there
}

// Patches and names alone (kind 3), channel links (kind 4) and scene-wide
// settings (kind 6) follow their options and choices, one by one.
TEST_F(GlobalPaste, PatchesLinksAndSceneSettingsFollowTheirOptions)
{
    struct Cell {
        uint32_t element, channel, parameter;
        int32_t value;
    };
    const Cell cells[] = {
        {148, 2, 0, 7},  {149, 2, 0, 50}, {150, 1, 0, 120}, {159, 3, 0, 47},  {157, 2, 0, 0x41424344},
        {167, 1, 0, 0x45464748}, {22, 4, 0, 9}, {143, 5, 0, 3}, {810, 6, 0, 2}, {153, 0, 0, 11},
        {4, 0, 0, 1},    {3, 0, 0, 5},    {754, 2, 0, 0x4D555445}, {175, 1, 5, 12}, {175, 1, 4, 13},
        {55, 2, 0, 321},
    };
    for (const Cell& c : cells) m.E(c.element)->WriteRawValue(c.channel, c.parameter, c.value, 0);
    struct Case {
        const char* what;
        uint32_t kind;
        uint32_t options;
        std::vector<uint32_t> choices;  // setup switches turned on
        std::vector<uint32_t> taken;    // the elements whose cell is pasted
    };
    const Case cases[] = {
        {"input ports", kPastePatches, 0x4, {}, {148, 149, 159}},
        {"output ports", kPastePatches, 0x8, {}, {150}},
        {"input names", kPastePatches, 0x1, {}, {157}},
        {"output names", kPastePatches, 0x2, {}, {167}},
        {"no option", kPastePatches, 0, {}, {}},
        {"links", kPasteLinks, 0x20, {}, {22, 143, 810}},
        {"links without their option", kPasteLinks, 0x1F, {}, {}},
        {"stage-box ports", kPasteSceneWide, 0, {852}, {153}},
        {"mixer settings", kPasteSceneWide, 0, {954}, {4}},
        {"fade settings", kPasteSceneWide, 0, {955}, {3}},
        {"mute group names", kPasteSceneWide, 0x40, {}, {754}},
        {"head amplifiers", kPasteSceneWide, 0x10, {}, {175}},
        {"scene links", kPasteSceneWide, 0x20, {}, {22, 143, 810}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(m.Scenes()->StoreEntry(0, 0, 4, kAll, 0), kMemOk);  // the target: as memory is now
        for (const Cell& cell : cells)
            ASSERT_EQ(m.Scenes()->SetEntryValue(4, cell.element, cell.channel, cell.parameter, 0, kAll, true, 0), kMemOk);
        m.E(189)->WriteRawValue(0, 0, int32_t(c.options), 0);
        for (uint32_t id : {852u, 853u, 954u, 955u}) m.E(id)->WriteRawValue(0, 0, 0, 0);
        for (uint32_t id : c.choices) m.E(id)->WriteRawValue(0, 0, 1, 0);
        ASSERT_EQ(m.Paste()->Prepare(kAll, 0), 0);
        ASSERT_EQ(m.Paste()->Paste(c.kind, 4, kAll, 0), 0);
        for (const Cell& cell : cells) {
            bool taken = std::find(c.taken.begin(), c.taken.end(), cell.element) != c.taken.end();
            if (cell.element == 175 && cell.parameter == 4) taken = false;  // below the head-amp parameters
            EXPECT_EQ(m.Stored(4, cell.element, cell.channel, cell.parameter), taken ? cell.value : 0)
                << "element " << cell.element << " parameter " << cell.parameter;
        }
    }
}

TEST_F(GlobalPaste, AccessCheckRefusesWithItsOwnCode)
{
    struct DenyAll : IParamPermission {
        bool IsAllowed(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, int32_t) override { return false; }
    } deny;
    m.t.memory->SetPermission(&deny);
    m.E(m.t.memory->Revision().permissionModeElement)->WriteRawValue(0, 0, 1, 0);
    EXPECT_EQ(m.Paste()->Prepare(kAll, 1), kPasteRefused);
    EXPECT_FALSE(m.Paste()->IsPrepared());
    EXPECT_EQ(m.Paste()->Prepare(kAll, 0), 0);
    m.t.memory->SetPermission(nullptr);
}

// The memory builds the global paste with its libraries and the patchers
// after them, through the model's hooks, and again after a reset.
TEST(MemoryInit, BuildsLibrariesGlobalPasteAndPatchers)
{
    PasteModel m;
    MemModelExtras extras;
    extras.initGlobalPaste = CGlobalPaste::Attach;
    extras.bindPatchers = RebuildPatchers;
    m.t.memory->SetModelExtras(extras);
    ASSERT_EQ(m.t.memory->Init(m.t.table, m.t.areas.set, 1, nullptr, &m.t.factory), 0);
    ASSERT_NE(dynamic_cast<CLibraryBase*>(m.t.memory->GetLibrary(0)), nullptr);
    CGlobalPaste* gp = CGlobalPaste::Of(*m.t.memory);
    ASSERT_NE(gp, nullptr);
    EXPECT_FALSE(gp->IsPrepared());
    auto* in = static_cast<CPatcher*>(m.t.memory->GetAttachment(kAttachInputPatcher));
    ASSERT_NE(in, nullptr);
    EXPECT_NE(m.t.memory->GetAttachment(kAttachOutputPatcher), nullptr);
    m.t.memory->ClearAll(true);
    EXPECT_EQ(m.t.memory->GetAttachment(kAttachInputPatcher), in);  // rebuilt in place
}

}  // namespace
}  // namespace vega::test

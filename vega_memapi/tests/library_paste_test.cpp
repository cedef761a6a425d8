// The global paste on a partial element table with a scene list: its checks,
// the kind filters on input, DCA and bus-setup elements, and that the current
// memory stays as it was.
#include <gtest/gtest.h>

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

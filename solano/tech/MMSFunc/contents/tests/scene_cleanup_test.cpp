// The scene-data clean-up over the KX40 trees: overlapping rack items, patch
// sources that name ports of empty racks, focus of empty racks, GEQ links
// whose sides were recalled differently, and insert loops that no longer
// return to their insert; on the live fields and on a scene item's
// exported data.
#include <gtest/gtest.h>

#include "FieldData.h"
#include "address/MMSAddress.h"
#include "contents/cleanup/SceneDataCleanUp.h"
#include "filters/AbstractFilter.h"
#include "support.h"

using contents_test::get;
using contents_test::getInt;
using contents_test::put;
using namespace MMSFUNC;

namespace {

uint32_t portCode(uint32_t cls, uint32_t kind, uint32_t slot, uint32_t subSlot, uint32_t port)
{
    return cls << 30 | kind << 21 | slot << 15 | subSlot << 12 | port;
}
// A port of Coral rack r, slot s, input p; a port of GEQ rack r, side p.
uint32_t coralPort(uint32_t rack, uint32_t slot, uint32_t port) { return portCode(0, 51, rack, 0, slot * 16 + port); }
uint32_t geqPort(uint32_t rack, uint32_t side) { return portCode(0, 52, 0, 0, rack * 16 + side); }
uint32_t uintAt(MMS::IField& f, const char* path, std::initializer_list<uint32_t> idx)
{
    return get(f, path, idx).getInteger();
}

struct CleanUp : ::testing::Test {
    contents_test::Kx40Memories m;
    std::unique_ptr<MMS::Field> sceneInfo =
        contents_test::loadField(KX40_DESCRIPTORS, "mms_SceneInfo.xml", "SceneInfo");
    CleanUp()
    {
        m.collection.fields[11] = sceneInfo.get();
        // Every focus flag off, so that the ones the rule sets show.
        for (uint32_t rack = 0; rack < 48; ++rack)
            for (uint32_t side = 0; side < 2; ++side)
                put(*sceneInfo, "GEQRack/LR/Focus/On", {rack, side, 0, 0}, OVariant(uint32_t(0)));
        for (uint32_t rack = 0; rack < 24; ++rack)
            for (uint32_t slot = 0; slot < 16; ++slot)
                for (uint32_t side = 0; side < 2; ++side)
                    put(*sceneInfo, "CoralRack/PlugIn/LR/Focus/On", {rack, slot, side, 0, 0}, OVariant(uint32_t(0)));
    }
    CleanUpDataContainerForFieldCollection live{&m.collection};

    void plugIn(uint32_t rack, uint32_t slot, uint32_t size, const char* name)
    {
        put(*m.coralRack, "CoralRack2/PlugIn/PluginName", {rack, slot, 0}, OVariant(name, 32));
        put(*m.coralRack, "CoralRack2/PlugIn/SlotSize", {rack, slot, 0}, OVariant(size));
        put(*m.coralRack, "CoralRack2/PlugIn/ItemNum", {rack, slot, 0}, OVariant(uint32_t(slot + 1)));
    }
    void geqRack(uint32_t rack, uint32_t size, const char* type)
    {
        put(*m.mixing, "GEQRack2/Type", {rack, 0}, OVariant(type, 32));
        put(*m.mixing, "GEQRack2/SlotSize", {rack, 0}, OVariant(size));
        put(*m.mixing, "GEQRack2/ItemNum", {rack, 0}, OVariant(uint32_t(7)));
    }
};

TEST_F(CleanUp, APlugInThatAnotherStartsInsideOfIsRemoved)
{
    plugIn(3, 0, 4, "Comp276");
    plugIn(3, 2, 2, "Rev-X");
    plugIn(4, 0, 4, "Comp276");
    plugIn(4, 4, 2, "Rev-X");
    geqRack(10, 2, "31BandGEQ");
    geqRack(11, 1, "8BandPEQ");
    EXPECT_EQ(cleanUpRackItems(&live), 0u);

    MMS::IField& coral = *m.coralRack;
    EXPECT_STREQ(get(coral, "CoralRack2/PlugIn/PluginName", {3, 0, 0}).getString(), "");
    EXPECT_EQ(uintAt(coral, "CoralRack2/PlugIn/SlotSize", {3, 0, 0}), 0u);
    EXPECT_EQ(uintAt(coral, "CoralRack2/PlugIn/ItemNum", {3, 0, 0}), 0u);
    EXPECT_STREQ(get(coral, "CoralRack2/PlugIn/PluginName", {3, 2, 0}).getString(), "Rev-X");
    EXPECT_EQ(uintAt(coral, "CoralRack2/PlugIn/SlotSize", {3, 2, 0}), 2u);
    // Slot 4 begins where slot 0's span ends: both stay.
    EXPECT_STREQ(get(coral, "CoralRack2/PlugIn/PluginName", {4, 0, 0}).getString(), "Comp276");
    EXPECT_EQ(uintAt(coral, "CoralRack2/PlugIn/SlotSize", {4, 0, 0}), 4u);
    EXPECT_STREQ(get(*m.mixing, "GEQRack2/Type", {10, 0}).getString(), "");
    EXPECT_EQ(uintAt(*m.mixing, "GEQRack2/SlotSize", {10, 0}), 0u);
    EXPECT_EQ(uintAt(*m.mixing, "GEQRack2/ItemNum", {10, 0}), 0u);
    EXPECT_STREQ(get(*m.mixing, "GEQRack2/Type", {11, 0}).getString(), "8BandPEQ");
}

TEST_F(CleanUp, PatchesToPortsOfEmptyRacksAreCleared)
{
    MMS::IField& mixing = *m.mixing;
    plugIn(2, 6, 1, "Comp276");
    geqRack(0, 8, "Automixer32");  // spans GEQ racks 0 to 7
    geqRack(9, 1, "31BandGEQ");
    // Rack inputs.
    put(mixing, "GEQRack2/AB/Patch/Source", {3, 1, 0, 0}, OVariant(uint32_t(0x1111)));   // inside the automixer
    put(mixing, "GEQRack2/AB/Patch/Source", {12, 1, 0, 0}, OVariant(uint32_t(0x2222)));  // empty rack
    put(mixing, "GEQRack2/AB/Patch/Source", {9, 0, 0, 0}, OVariant(uint32_t(0x3333)));   // taken rack
    put(mixing, "CoralRack/Slot/InputPort/Patch/Source", {2, 5, 1, 0, 0}, OVariant(uint32_t(0x4444)));
    put(mixing, "CoralRack/Slot/InputPort/Patch/Source", {2, 6, 1, 0, 0}, OVariant(uint32_t(0x5555)));
    // Sources naming rack ports: {channel, source, cleared by the full rule}.
    struct Case {
        uint32_t channel;
        uint32_t source;
        bool cleared;
    };
    const Case cases[] = {
        {0, coralPort(2, 5, 0), true},         // empty Coral slot
        {1, coralPort(2, 6, 1), false},        // taken Coral slot
        {2, geqPort(12, 0), true},             // empty GEQ rack
        {3, geqPort(3, 1), false},             // spanned by the automixer
        {4, geqPort(9, 0), false},             // taken GEQ rack
        {5, portCode(0, 53, 0, 0, 0), true},   // a retired rack port kind
        {6, portCode(0, 30, 1, 0, 12), false}, // not a rack port
    };
    for (const Case& c : cases)
        put(mixing, "InputChannel/InPatch/Bank/Source", {c.channel, 0, 1, 0}, OVariant(c.source));
    put(mixing, "Stereo/Insert/Module/Patch/Source", {3, 1, 3, 0, 0}, OVariant(geqPort(40, 1)));

    // With both rack kinds skipped only the retired kind goes.
    ASSERT_EQ(cleanUpRackPatch(&live, true, true), 0u);
    for (const Case& c : cases)
        EXPECT_EQ(uintAt(mixing, "InputChannel/InPatch/Bank/Source", {c.channel, 0, 1, 0}),
                  c.source == portCode(0, 53, 0, 0, 0) ? 0u : c.source)
            << c.channel;
    EXPECT_EQ(uintAt(mixing, "GEQRack2/AB/Patch/Source", {12, 1, 0, 0}), 0x2222u);

    ASSERT_EQ(cleanUpRackPatch(&live, false, false), 0u);
    for (const Case& c : cases)
        EXPECT_EQ(uintAt(mixing, "InputChannel/InPatch/Bank/Source", {c.channel, 0, 1, 0}), c.cleared ? 0u : c.source)
            << c.channel;
    EXPECT_EQ(uintAt(mixing, "Stereo/Insert/Module/Patch/Source", {3, 1, 3, 0, 0}), 0u);
    EXPECT_EQ(uintAt(mixing, "GEQRack2/AB/Patch/Source", {3, 1, 0, 0}), 0x1111u);
    EXPECT_EQ(uintAt(mixing, "GEQRack2/AB/Patch/Source", {12, 1, 0, 0}), 0u);
    EXPECT_EQ(uintAt(mixing, "GEQRack2/AB/Patch/Source", {9, 0, 0, 0}), 0x3333u);
    EXPECT_EQ(uintAt(mixing, "CoralRack/Slot/InputPort/Patch/Source", {2, 5, 1, 0, 0}), 0u);
    EXPECT_EQ(uintAt(mixing, "CoralRack/Slot/InputPort/Patch/Source", {2, 6, 1, 0, 0}), 0x5555u);
}

TEST_F(CleanUp, WithoutTheRackSnapshotNothingIsWritten)
{
    put(*m.mixing, "InputChannel/InPatch/Bank/Source", {0, 0, 0, 0}, OVariant(portCode(0, 53, 0, 0, 0)));
    m.collection.fields.erase(2);
    EXPECT_EQ(cleanUpRackPatch(&live, false, false), 0x80000000u);
    EXPECT_EQ(cleanUpRackFocus(&live, false, false), 0x80000000u);
    EXPECT_EQ(uintAt(*m.mixing, "InputChannel/InPatch/Bank/Source", {0, 0, 0, 0}), portCode(0, 53, 0, 0, 0));
}

TEST_F(CleanUp, EmptyRacksAndSlotsGetTheirFocusSet)
{
    geqRack(7, 1, "31BandGEQ");
    plugIn(1, 3, 1, "Comp276");
    ASSERT_EQ(cleanUpRackFocus(&live, false, false), 0u);
    for (uint32_t rack = 0; rack < 48; ++rack)
        for (uint32_t side = 0; side < 2; ++side)
            EXPECT_EQ(uintAt(*sceneInfo, "GEQRack/LR/Focus/On", {rack, side, 0, 0}), rack == 7 ? 0u : 1u) << rack;
    EXPECT_EQ(uintAt(*sceneInfo, "CoralRack/PlugIn/LR/Focus/On", {1, 3, 1, 0, 0}), 0u);
    EXPECT_EQ(uintAt(*sceneInfo, "CoralRack/PlugIn/LR/Focus/On", {1, 4, 1, 0, 0}), 1u);
    EXPECT_EQ(uintAt(*sceneInfo, "CoralRack/PlugIn/LR/Focus/On", {23, 15, 0, 0, 0}), 1u);
}

TEST_F(CleanUp, GeqLinksOfSidesRecalledDifferentlyAreCleared)
{
    MMS::IField& mixing = *m.mixing;
    for (uint32_t rack : {4u, 5u, 6u, 7u}) {
        put(mixing, "GEQRack2/GEQLink", {rack, 0}, OVariant(uint32_t(1)));
        put(mixing, "GEQRack2/GEQLRLink", {rack, 0}, OVariant(uint32_t(1)));
        put(mixing, "GEQRack2/PEQLRLink", {rack, 0}, OVariant(uint32_t(1)));
    }
    // Without a filter nothing changes.
    EXPECT_EQ(cleanUpGEQRackLinks(&live, nullptr), 0u);
    AbstractFilter empty;
    EXPECT_EQ(cleanUpGEQRackLinks(&live, &empty), 0u);
    EXPECT_EQ(uintAt(mixing, "GEQRack2/GEQLink", {5, 0}), 1u);

    // The recall took side A of rack 5 only.
    AbstractFilter filter;
    ASSERT_EQ(filter.create(&m.collection, 0, true), 0u);
    MMSAddress sideA(&mixing, nullptr, "GEQRack2/AB/On/GEQ");
    sideA.setIndices(5, 0, 0, 0, 0);
    ASSERT_EQ(filter.clearAddress(toFilterAddress(sideA)), 0u);
    EXPECT_EQ(cleanUpGEQRackLinks(&live, &filter), 0u);
    EXPECT_EQ(uintAt(mixing, "GEQRack2/GEQLRLink", {5, 0}), 0u);
    EXPECT_EQ(uintAt(mixing, "GEQRack2/PEQLRLink", {5, 0}), 0u);
    EXPECT_EQ(uintAt(mixing, "GEQRack2/GEQLink", {4, 0}), 0u);
    EXPECT_EQ(uintAt(mixing, "GEQRack2/GEQLink", {5, 0}), 0u);
    for (const char* path : {"GEQRack2/GEQLink", "GEQRack2/GEQLRLink", "GEQRack2/PEQLRLink"})
        for (uint32_t rack : {6u, 7u})
            EXPECT_EQ(uintAt(mixing, path, {rack, 0}), 1u) << path << rack;
    EXPECT_EQ(uintAt(mixing, "GEQRack2/GEQLRLink", {4, 0}), 1u);
}

TEST_F(CleanUp, InsertsWhoseRackNoLongerReturnsAreCleared)
{
    MMS::IField& mixing = *m.mixing;
    struct Case {
        const char* path;
        std::initializer_list<uint32_t> at;
        uint32_t source;
        uint32_t rackInputOf;  // written to the rack input the source names
        bool kept;
    };
    const Case cases[] = {
        // Stereo 3 returns as port 17 (pair 1, second side), not 3.
        {"Stereo/Insert/Module/Patch/Source", {3, 0, 1, 0, 0}, geqPort(20, 0), portCode(0, 161, 0, 1, 17), true},
        {"Stereo/Insert/Module/Patch/Source", {2, 0, 1, 0, 0}, geqPort(21, 0), portCode(0, 161, 0, 1, 2), false},
        {"Mix/Insert/Module/Patch/Source", {2, 1, 0, 0, 0}, geqPort(22, 1), portCode(0, 159, 1, 0, 2), true},
        {"Mix/Insert/Module/Patch/Source", {3, 1, 0, 0, 0}, geqPort(23, 1), portCode(0, 159, 1, 0, 2), false},
        {"InputChannel/Insert/Module/Patch/Source", {140, 1, 3, 0, 0}, coralPort(4, 2, 1), portCode(0, 158, 1, 3, 140),
         true},
        {"Monitor/Insert/Line/Patch/Source", {1, 0, 2, 0, 0}, coralPort(5, 2, 0), portCode(0, 169, 0, 0, 18), true},
        {"Monitor/Insert/Line/Patch/Source", {0, 0, 2, 0, 0}, coralPort(6, 2, 0), portCode(1, 169, 0, 0, 2), false},
    };
    auto rackInputPath = [](uint32_t source) {
        return ((source >> 21) & 0xFF) == 51 ? "CoralRack/Slot/InputPort/Patch/Source" : "GEQRack2/AB/Patch/Source";
    };
    auto rackInputAt = [](uint32_t source) -> std::vector<uint32_t> {
        const uint32_t port = source & 0xFFF;
        if (((source >> 21) & 0xFF) == 51)
            return {(source >> 15) & 0x1F, port / 16, port % 16, 0, 0};
        return {port / 16, port % 16, 0, 0, 0};
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> at(c.at);
        ASSERT_FALSE(MMS::isFailure(mixing.setPrm(OVariant(c.source), nullptr, c.path, contents_test::len(c.path) + 1,
                                                  at.data(), uint32_t(c.at.size()), false, 0, 0, 0, nullptr)));
        const char* input = rackInputPath(c.source);
        std::vector<uint32_t> inputAt = rackInputAt(c.source);
        ASSERT_FALSE(MMS::isFailure(mixing.setPrm(OVariant(c.rackInputOf), nullptr, input,
                                                  contents_test::len(input) + 1, inputAt.data(),
                                                  input[0] == 'C' ? 5u : 4u, false, 0, 0, 0, nullptr)));
    }
    // A source that names no rack port is left alone.
    put(mixing, "Matrix/Insert/Module/Patch/Source", {1, 0, 0, 0, 0}, OVariant(portCode(0, 30, 1, 0, 4)));

    EXPECT_EQ(cleanUpInsertLoops(&live), 0u);
    for (const Case& c : cases) {
        std::vector<uint32_t> at(c.at);
        OVariant v;
        ASSERT_FALSE(MMS::isFailure(mixing.getPrm(&v, nullptr, nullptr, c.path, contents_test::len(c.path) + 1,
                                                  at.data(), uint32_t(c.at.size()), false, 0)));
        EXPECT_EQ(v.getInteger(), c.kept ? c.source : 0u) << c.path << " " << at[0];
    }
    EXPECT_EQ(uintAt(mixing, "Matrix/Insert/Module/Patch/Source", {1, 0, 0, 0, 0}), portCode(0, 30, 1, 0, 4));
}

TEST_F(CleanUp, AWorkingFieldIsCleanedOnlyWhereItReaches)
{
    plugIn(3, 0, 4, "Comp276");
    plugIn(3, 2, 2, "Rev-X");
    geqRack(10, 2, "31BandGEQ");
    geqRack(11, 1, "8BandPEQ");
    CleanUpDataContainerForField working(0, m.mixing.get());
    EXPECT_EQ(cleanUpGEQRackItems(&working), 0u);
    EXPECT_EQ(cleanUpCoralRackItems(&working), 0u);
    EXPECT_EQ(uintAt(*m.mixing, "GEQRack2/SlotSize", {10, 0}), 0u);
    EXPECT_EQ(uintAt(*m.coralRack, "CoralRack2/PlugIn/SlotSize", {3, 0, 0}), 4u);
    // The GEQ racks live in the mixing field only.
    CleanUpDataContainerForField coralOnly(2, m.coralRack.get());
    EXPECT_EQ(cleanUpGEQRackItems(&coralOnly), 0x80000000u);
}

TEST_F(CleanUp, ASceneItemsExportedDataIsCleanedInPlace)
{
    plugIn(3, 0, 4, "Comp276");
    plugIn(3, 2, 2, "Rev-X");
    std::vector<FieldData> table(kFieldCount);
    ASSERT_EQ(table[0].exportFrom(m.mixing.get(), nullptr), 0u);
    ASSERT_EQ(table[2].exportFrom(m.coralRack.get(), nullptr), 0u);
    CleanUpDataContainerForNimbusScene scene(&table, sceneInfo.get());

    EXPECT_EQ(cleanUpRackItems(&scene), 0u);
    EXPECT_EQ(cleanUpRackFocus(&scene, false, false), 0u);
    MMSAddress size(m.coralRack.get(), nullptr, "CoralRack2/PlugIn/SlotSize");
    size.setIndices(3, 0, 0, 0, 0);
    uint32_t r = 1;
    EXPECT_EQ(table[2].getValue(size, &r).getInteger(), 0u);
    EXPECT_EQ(r, 0u);
    size.setIndices(3, 2, 0, 0, 0);
    EXPECT_EQ(table[2].getValue(size, &r).getInteger(), 2u);
    // The live console keeps its racks; the focus went to the item's own
    // scene information.
    EXPECT_EQ(uintAt(*m.coralRack, "CoralRack2/PlugIn/SlotSize", {3, 0, 0}), 4u);
    EXPECT_EQ(uintAt(*sceneInfo, "CoralRack/PlugIn/LR/Focus/On", {3, 1, 0, 0, 0}), 1u);
    EXPECT_EQ(uintAt(*sceneInfo, "CoralRack/PlugIn/LR/Focus/On", {3, 2, 0, 0, 0}), 0u);

    // Field numbers the item has no data for are refused.
    OVariant v;
    const uint32_t at[2] = {};
    EXPECT_EQ(scene.getPrm(5, &v, "X", 2, at, 1), 0x80000000u);
    EXPECT_EQ(scene.getPrm(kFieldCount, &v, "X", 2, at, 1), 0x80000000u);
    CleanUpDataContainerForField one(0, m.mixing.get());
    EXPECT_EQ(one.getPrm(2, &v, "CoralRack2/PlugIn/SlotSize", 27, at, 2), 0x80000000u);
}

} // namespace

// Questions to the plug-in in a rack slot by (side, parameter number) and
// its preset operations: each position reaches its plug-in operation at the
// flat index of a dual-mono plug-in's side, and a slot, side or number that
// holds no parameter is refused before the plug-in is asked.
#include "RegistryFixture.h"
#include "rack/HostBuilder.h"
#include "rack/RackMemory.h"
#include "rack/SlotQueries.h"

using namespace KestrelHost;
using Kestrel::compose;
using Kestrel::Word;
using plugintest::c;

namespace {

struct MountedRack : plugintest::TwoRacks {
    MountedRack() : TwoRacks({"Echo.dll", "Sextant2610Dual.dll"}) { host = builder.getHost(); }
    RackHost* host = nullptr;
};

} // namespace

TEST(SlotQueries, EveryPositionReachesThePluginAtTheSidesFlatIndex)
{
    MountedRack rack;
    ASSERT_EQ(kSlotQueries[0].position, SlotQuery::ParameterInfoOp8);
    for (uint32_t i = 0; i < kSlotQueryCount; ++i) {
        SCOPED_TRACE(kSlotQueries[i].name);
        EXPECT_EQ(int32_t(kSlotQueries[i].position), 63 + int32_t(i));
        // Every word an address the plug-in may answer into.
        uint32_t answers[3][16] = {};
        char text[65] = {};
        Word words[3] = {Word(&answers[0]), Word(&answers[1]), Word(&answers[2])};
        if (kSlotQueries[i].position == SlotQuery::ParameterInfoOp13) {
            words[0] = Word(text);
            words[1] = sizeof text;
        }
        EXPECT_GE(slotQuery(*rack.host, kSlotQueries[i].position, 0, 0, 1, 2, words, kSlotQueries[i].words), 0);
    }
    // Side R's parameter 2 is the plug-in's flat index 19 + 2.
    const struct {
        SlotQuery position;
        int32_t rack, slot, side;
        uint32_t number, expected;
    } values[] = {
        {SlotQuery::GetParameterValue, 0, 0, 1, 2, 321}, {SlotQuery::GetParameterValue, 0, 0, 0, 2, 302},
        {SlotQuery::GetParameterValue, 1, 4, 0, 11, 111}, {SlotQuery::GetParameterMin, 0, 0, 1, 2, 0},
        {SlotQuery::GetParameterMax, 0, 0, 1, 18, 1000},
    };
    for (const auto& v : values) {
        uint32_t answer = 0xDEAD;
        const Word word = Word(&answer);
        EXPECT_EQ(slotQuery(*rack.host, v.position, v.rack, v.slot, v.side, v.number, &word, 1), 0);
        EXPECT_EQ(answer, v.expected) << int32_t(v.position) << " " << v.side << " " << v.number;
    }
}

TEST(SlotQueries, WhatHoldsNoParameterIsRefusedBeforeThePluginIsAsked)
{
    MountedRack rack;
    const int32_t noSlotOfRack = compose(compose(c(0x80000003), 0x80000003), 0x80000003);
    const int32_t noRack = compose(compose(c(0x80000002), 0x80000003), 0x80000003);
    const int32_t noParameter = compose(c(0x80000006), 0x80000003);
    const struct {
        const char* what;
        int32_t rack, slot, side;
        uint32_t number;
        int32_t expected;
    } cases[] = {
        {"empty slot", 0, 5, 0, 0, compose(noSlotOfRack, 0x80000002)},
        {"slot past the rack", 1, 16, 0, 0, compose(noSlotOfRack, 0x80000002)},
        {"rack past the racks", 7, 0, 0, 0, compose(noRack, 0x80000002)},
        {"rack below 0", -1, 0, 0, 0, compose(noRack, 0x80000002)},
        {"side R of a one-sided plug-in", 1, 4, 1, 0, compose(noParameter, 0x80000002)},
        {"number past the side", 0, 0, 1, 19, compose(noParameter, 0x80000002)},
        {"side 2", 0, 0, 2, 0, compose(noParameter, 0x80000002)},
    };
    for (const auto& k : cases) {
        uint32_t answer = 0xDEAD;
        const Word word = Word(&answer);
        EXPECT_EQ(slotQuery(*rack.host, SlotQuery::GetParameterValue, k.rack, k.slot, k.side, k.number, &word, 1),
                  k.expected)
            << k.what;
        EXPECT_EQ(answer, 0xDEADu) << k.what;
    }
    // Positions outside the table and missing words.
    uint32_t answer = 0xDEAD;
    const Word word = Word(&answer);
    EXPECT_EQ(slotQuery(*rack.host, SlotQuery(62), 0, 0, 0, 0, &word, 1), c(0x80000002));
    EXPECT_EQ(slotQuery(*rack.host, SlotQuery(85), 0, 0, 0, 0, &word, 1), c(0x80000002));
    EXPECT_EQ(slotQuery(*rack.host, SlotQuery::ParameterInfoOp8, 0, 0, 0, 0, &word, 2), c(0x80000002));
    EXPECT_EQ(slotQuery(*rack.host, SlotQuery::GetParameterValue, 0, 0, 0, 0, nullptr, 1), c(0x80000002));
    EXPECT_EQ(answer, 0xDEADu);
}

TEST(SlotQueries, PresetsBySlot)
{
    MountedRack rack;
    int32_t left = 7, right = 7;
    const int32_t byLeft = slotPresetOp9(*rack.host, 0, 0, 1, 0, 2, &left);
    EXPECT_EQ(slotPresetOp9(*rack.host, 0, 0, 1, 1, 2, &right), byLeft); // the side is not used
    EXPECT_EQ(left, right);
    const int32_t empty = compose(compose(c(0x80000003), 0x80000003), 0x80000003);
    EXPECT_EQ(slotPresetOp4(*rack.host, 0, 5, 0), empty);
    EXPECT_EQ(slotPresetOp5(*rack.host, 3, 0, 0, 0), compose(compose(c(0x80000002), 0x80000003), 0x80000003));
    EXPECT_GE(slotPresetOp6(*rack.host, 1, 4, 0, 0, 0), 0);

    EXPECT_EQ(slotPresetOp9(*rack.host, 0, 5, 1, 0, 2, &left), compose(empty, 0x80000003));

    // A run of preset values: Echo's preset value of index i is 100 + i
    // (12 of them); the side is not used.
    const struct {
        const char* what;
        int32_t slot, side;
        uint32_t first, bytes;
        int32_t result;
        std::vector<int32_t> values;
    } ranges[] = {
        {"two values", 4, 0, 10, 8, 0, {110, 111, 7}},
        {"the side is not used", 4, 1, 10, 8, 0, {110, 111, 7}},
        {"no bytes", 4, 0, 3, 0, 0, {7, 7, 7}},
        {"bytes not whole values", 4, 0, 3, 6,
         compose(compose(compose(c(0x80000002), 0x80000003), 0x80000004), 0x80000003), {7, 7, 7}},
        {"stops at the first refusal", 4, 0, 11, 12, int32_t(0x80000000), {111, 7, 7}},
        {"empty slot", 5, 0, 0, 4, compose(empty, 0x80000003), {7, 7, 7}},
    };
    for (const auto& k : ranges) {
        std::vector<int32_t> values(3, 7);
        const int32_t r = slotPresetOp9Range(*rack.host, 1, k.slot, 1, k.side, k.first, values.data(), k.bytes);
        if (k.result == int32_t(0x80000000))
            EXPECT_LT(r, 0) << k.what;
        else
            EXPECT_EQ(r, k.result) << k.what;
        EXPECT_EQ(values, k.values) << k.what;
    }

    uint32_t count = 9;
    EXPECT_EQ(getSidePresetCount(*rack.host, 0, 0, 0, 0, nullptr), c(0x80000002));
    EXPECT_EQ(getSidePresetCount(*rack.host, 0, 5, 0, 0, &count), empty);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(getSidePresetCount(*rack.host, 1, 4, 0, 1, &count), 0);
    EXPECT_EQ(count, 0u); // side R of a one-sided plug-in
}

// The knob pages of a dual-mono plug-in repeat side L's pages with side R's
// parameters (19 a side): side R's parameter 5 is flat 24, on page 2, knob 3.
TEST(SlotQueries, KnobLayoutBySlot)
{
    MountedRack rack;
    int32_t width = 0, height = 0;
    EXPECT_EQ(getEditorPanelSize(*rack.host, 0, 0, &width, &height), 0);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 399);
    uint32_t pages = 0;
    EXPECT_EQ(getKnobPageCount(*rack.host, 0, 0, &pages), 0);
    EXPECT_EQ(pages, 4u);
    EXPECT_EQ(getKnobPageCount(*rack.host, 1, 4, &pages), 0);
    EXPECT_EQ(pages, 0u); // a row without pages

    const struct {
        int32_t side;
        uint32_t number;
        int32_t fromPage, page, knob;
    } knobs[] = {
        {1, 5, -1, 2, 3}, // searched over every page
        {1, 5, 1, 2, 3},  // not on page 1: every page again
        {0, 1, -1, 0, 0},
        {0, 16, 0, 1, 7},
        {0, 4, -1, -1, -1}, // no knob shows it
    };
    for (const auto& k : knobs) {
        int32_t page = k.fromPage, knob = 99, flag = 0;
        EXPECT_EQ(getKnobOfParameter(*rack.host, 0, 0, k.side, k.number, &page, &knob, &flag), 0);
        EXPECT_EQ(page, k.page) << k.side << " " << k.number;
        EXPECT_EQ(knob, k.knob) << k.side << " " << k.number;
        EXPECT_EQ(flag, 1);
    }

    const struct {
        int32_t page, knob;
        int32_t result, side;
        uint32_t number;
    } params[] = {
        {2, 0, 0, 1, 1},
        {1, 7, 0, 0, 16},
        {0, 6, 0, -1, uint32_t(-1)}, // an empty knob
        {0, 8, compose(compose(c(0x80000005), 0x80000002), 0x80000002), 7, 7},
        {4, 0, compose(compose(c(0x80000005), 0x80000002), 0x80000002), 7, 7},
    };
    for (const auto& p : params) {
        int32_t side = 7, flag = 0;
        uint32_t number = 7;
        EXPECT_EQ(getParameterOfKnob(*rack.host, 0, 0, p.page, p.knob, &side, &number, &flag), p.result)
            << p.page << " " << p.knob;
        EXPECT_EQ(side, p.side) << p.page << " " << p.knob;
        EXPECT_EQ(number, p.number) << p.page << " " << p.knob;
    }

    // Missing outputs and an empty slot are refused with nothing written.
    int32_t page = -1, knob = 99, flag = 99, side = 99;
    uint32_t number = 99;
    EXPECT_EQ(getEditorPanelSize(*rack.host, 0, 0, nullptr, &height), c(0x80000002));
    EXPECT_EQ(getKnobPageCount(*rack.host, 0, 0, nullptr), c(0x80000002));
    EXPECT_EQ(getKnobOfParameter(*rack.host, 0, 0, 0, 1, &page, nullptr, &flag), c(0x80000002));
    EXPECT_EQ(getParameterOfKnob(*rack.host, 0, 0, 0, 0, &side, &number, nullptr), c(0x80000002));
    EXPECT_LT(getKnobOfParameter(*rack.host, 0, 5, 0, 1, &page, &knob, &flag), 0);
    EXPECT_LT(getParameterOfKnob(*rack.host, 1, 9, 0, 0, &side, &number, &flag), 0);
    EXPECT_EQ(knob, 99);
    EXPECT_EQ(flag, 99);
    EXPECT_EQ(side, 99);
}

// Audio cards over a show-file load: the card roots a loaded setup names keep
// the card settings the show carries, also on a console without a
// connection to its engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "console_harness.h"
#include "field_support.h"

using namespace devctrl_test;

namespace {

// A card of the test's own: its setup and status trees, beside the KX40
// descriptors.
void addCardDescriptors(const fs::path& folder, const char* card)
{
    static const char kTree[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<function name=\"%s\" collections=\"2\" parameters=\"1\" stringsize=\"0\" version=\"01.00.00 a\">\n"
        "  <collections>\n"
        "    <collection name=\"Gain\" arraysize=\"2\">\n"
        "      <parameter name=\"Level\" type=\"int16_t\"><minimum>-100</minimum><maximum>100</maximum>"
        "<default>0</default></parameter>\n"
        "    </collection>\n"
        "  </collections>\n"
        "</function>\n";
    for (const char* kind : {"setup", "status"}) {
        char text[sizeof kTree + 32];
        std::snprintf(text, sizeof text, kTree, card);
        std::ofstream(folder / (std::string(card) + "_" + kind + ".xml"), std::ios::binary) << text;
    }
}

uint32_t cardLevel(ConsoleHarness& console, const char* memory, uint32_t element, OVariant* value)
{
    DeviceControl::IFacade* cards = console.facade(memory);
    if (cards == nullptr)
        return 0x80000006;
    const char path[] = "Gain/Level";
    uint32_t indices[8] = {element, 0};
    return cards->getPrm(value, nullptr, "WX1", path, uint32_t(sizeof path - 1), indices, 2, false);
}

uint32_t setCardLevel(ConsoleHarness& console, const char* memory, uint32_t element, int32_t level)
{
    DeviceControl::IFacade* cards = console.facade(memory);
    if (cards == nullptr)
        return 0x80000006;
    const char path[] = "Gain/Level";
    uint32_t indices[8] = {element, 0};
    const uint32_t r =
        cards->setPrm(OVariant(level), "WX1", path, uint32_t(sizeof path - 1), indices, 2, true, 0, 0, nullptr);
    return (r & 0x80000000u) ? r : 0;
}

} // namespace

// The console here has no connection to its I/O racks, so the load finds no
// card fitted in them: a card root the console's setup names is kept all the
// same, and the show's card settings reach it.
TEST(ConsoleCards, AnOfflineLoadKeepsTheCardsTheSetupNamesWithTheirSettings)
{
    const EditedDescriptors descriptors("Trigger.xml", "Trigger", "Trigger");
    ASSERT_FALSE(descriptors.folder.empty());
    addCardDescriptors(descriptors.folder, "TESTCARD");
    ConsoleHarness console("cards", descriptors.folder);
    ASSERT_TRUE(console.boot());
    ASSERT_EQ(console.sysInfoInt("Communication", "ConnectProgress"), 0u);

    // A show whose setup names the card in slot 1 of two racks: the load
    // builds their roots ("WX1").
    const char* const racks[] = {"TARN002/CardSetup", "TARN105/CardSetup"};
    ASSERT_EQ(console.write("Engine00/Setup", "SnakeNetwork/IOUnit/HC/CardName", {0, 2, 1, 0}, text("TESTCARD")), 0u);
    ASSERT_EQ(console.write("Engine00/Setup", "SnakeNetwork/IOUnit/HC/CardName", {1, 5, 1, 0}, text("TESTCARD")), 0u);
    ASSERT_EQ(console.saveFile(console.showFolder(), "named.KX40ALL"), 0u);
    ASSERT_EQ(console.loadFile(console.showFolder(), "named.KX40ALL"), 0u) << ConsoleHarness::log();
    OVariant level;
    for (const char* rack : racks)
        ASSERT_EQ(cardLevel(console, rack, 0, &level), 0u) << rack << ": the card root was not built";

    // The show carries the cards' settings.
    const struct {
        const char* memory;
        uint32_t element;
        int32_t level;
    } saved[] = {{racks[0], 0, 42}, {racks[0], 1, -17}, {racks[1], 0, 0}, {racks[1], 1, 64}};
    for (const auto& e : saved)
        ASSERT_EQ(setCardLevel(console, e.memory, e.element, e.level), 0u) << e.memory;
    ASSERT_EQ(console.saveFile(console.showFolder(), "cards.KX40ALL"), 0u);
    for (const auto& e : saved)
        ASSERT_EQ(setCardLevel(console, e.memory, e.element, -99), 0u) << e.memory;

    ASSERT_EQ(console.loadFile(console.showFolder(), "cards.KX40ALL"), 0u) << ConsoleHarness::log();
    for (const auto& e : saved) {
        ASSERT_EQ(cardLevel(console, e.memory, e.element, &level), 0u) << e.memory;
        EXPECT_EQ(level.getInteger(), e.level) << e.memory << " " << e.element;
    }
}

// Console event texts: the grammar, the escapes, the encoders' exact texts
// and the decoders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ConsoleEvents.h"

using namespace ComControl;

namespace {

std::string nextValue(const char* text, uint32_t* advance = nullptr, uint32_t* result = nullptr)
{
    const char *name = nullptr, *value = nullptr;
    uint32_t nl = 0, vl = 0, adv = 0;
    const uint32_t r = event_getNextParam(&name, &nl, &value, &vl, text, 0, &adv);
    if (result)
        *result = r;
    if (advance)
        *advance = adv;
    return r == 0 ? std::string(value, vl) : std::string("<fail>");
}

} // namespace

TEST(EventText, Grammar)
{
    uint32_t advance = 0, r = 0;
    EXPECT_EQ(nextValue("  A: B:1", &advance), "");
    EXPECT_EQ(advance, 5u);
    EXPECT_EQ(nextValue("TRS:a\\ b EVT:1"), "a\\ b");
    nextValue("NAME", nullptr, &r);
    EXPECT_EQ(r, EVENT_E_NAME);
    nextValue("A B:1", nullptr, &r);
    EXPECT_EQ(r, EVENT_E_NAME);
    nextValue("V:abc\\", nullptr, &r);
    EXPECT_EQ(r, EVENT_E_CHARACTER);
    EXPECT_EQ(nextValue("V:abc\\\\"), "abc\\\\");

    char out[16] = {};
    uint32_t n = 0;
    ASSERT_EQ(event_unescapeParamValue(out, sizeof out, "a\\ b", 4, &n), 0u);
    EXPECT_EQ(std::string(out, n), "a b");
    std::memset(out, 0, sizeof out);
    event_unescapeParamValue(out, sizeof out, "abc\\\\", 5, &n);
    EXPECT_EQ(std::string(out, n), "abc\\");

    // Items after a name without a colon are not seen.
    MapStrategy items;
    event_parseParams("A:1 broken C:3", &items);
    EXPECT_TRUE(items.contains("A"));
    EXPECT_FALSE(items.contains("C"));
}

TEST(EventText, EscapeRoundTrip)
{
    const char text[] = "a:b c\\d\te\nf\rg";
    char escaped[64] = {};
    uint32_t n = 0;
    ASSERT_EQ(event_escapeParamValue(escaped, sizeof escaped, text, 0, &n), 0u);
    EXPECT_STREQ(escaped, "a\\:b\\ c\\\\d\\te\\nf\\rg");
    char back[64] = {};
    uint32_t m = 0;
    ASSERT_EQ(event_unescapeParamValue(back, sizeof back, escaped, n, &m), 0u);
    EXPECT_EQ(std::string(back, m), text);
    EXPECT_EQ(event_escapeParamValue(escaped, 4, "abcd", 0, &n), EVENT_E_FULL);
}

TEST(EventText, NamesAndWriters)
{
    char b[64];
    uint32_t n = 0;
    EXPECT_EQ(event_putParamName(b, sizeof b, "A_B", &n), EVENT_E_CHARACTER);
    EXPECT_EQ(event_checkParamName(""), 0u);
    EXPECT_EQ(event_putParamInt(b, sizeof b, "X", -5, &n), 0u);
    EXPECT_EQ(std::string(b, n), "X:-5");
    EXPECT_EQ(event_putParamInt(b, 5, "X", -5, &n), EVENT_E_FULL);

    char path[16];
    EXPECT_EQ(event_joinUnitPath(path, sizeof path, "", "Event"), 0u);
    EXPECT_STREQ(path, "Event");
    EXPECT_EQ(event_joinUnitPath(path, sizeof path, "Engine01", "Event"), 0u);
    EXPECT_STREQ(path, "Engine01/Event");
    EXPECT_EQ(event_joinUnitPath(path, 10, "Engine01", "Event"), EVENT_E_FULL);
}

TEST(EventText, EncodersWriteTheirExactTexts)
{
    char b[256];
    uint32_t n = 0;
    struct Case {
        const char* what;
        uint32_t result;
        const char* text;
        uint32_t length;
    };
    const uint8_t hash[2] = {0xAB, 0x01};
    std::vector<Case> cases;
    auto add = [&](const char* what, uint32_t r) { cases.push_back({what, r, "", n}); cases.back().text = strdup(b); };

    add("dateset", event_putDateTime(b, sizeof b, &n, EventDateTime{2024, 3, 4, 5, 6, 7}));
    add("ssrecall", event_putSsRecallParams(b, sizeof b, &n, 0, "SCN", nullptr, nullptr, hash, 2, "x y", 1, 769));
    add("ssrecall named", event_putSsRecallParams(b, sizeof b, &n, 1, "PST", "n", "c", nullptr, 0, nullptr, 0, 1));
    add("kind source", event_putKindSourceParams(b, sizeof b, &n, 1, 0x10301));
    add("mirroring", event_putMirroringEventType(b, sizeof b, &n, -2));
    add("undo", event_putSourceParam(b, sizeof b, &n, 257));
    add("action", event_putActionParam(b, sizeof b, &n, 4));
    add("vcard", event_putChangeVCardParams(b, sizeof b, &n, 2, 3, 4, 5, "My Card", 0x21));
    add("uievt", event_putUiEventParams(b, sizeof b, &n, 7, "hello"));
    add("library", event_putEvtListLibRecallParams(b, sizeof b, &n, LibraryRecallEventParams{1, 2, 3, 4, 5, 6}));
    PluginRequest p;
    p.rack = 1;
    p.slot = 2;
    p.lr = 0;
    std::strcpy(p.name, "Comp");
    p.bypassL = 0;
    p.bypassR = 1;
    add("create", event_putCreatePluginParams(b, sizeof b, &n, 0, &p, 1));
    add("delete", event_putDeletePluginParams(b, sizeof b, &n, 0, &p, 1));

    const Case expected[] = {
        {"dateset", 0, "DAT:24/3/4 TIM:5'6'7", 20},
        {"ssrecall", 0, "CAT:scene LST:SCN  HAS:AB01 TRS:x\\ y EVT:1 SRC:769", 51},
        {"ssrecall named", 0, "CAT:preset LST:PST NAM:n COM:c EVT:0 SRC:1", 43},
        {"kind source", 0, "KND:Plugin SRC:769 ", 20},
        {"mirroring", 0, "TYP:-2 ", 8},
        {"undo", 0, "SRC:257", 8},
        {"action", 0, "ACT:4 ", 7},
        {"vcard", 0, "UCAT:2 UNO:3 STYPE:4 SNO:5 CNAME:My\\ Card FACTOR:33", 52},
        {"uievt", 0, "FRM:7 PRM:hello", 16},
        {"library", 0, "Kind:1 Bank:4 No:3 Dest:2 Dyn:5 TC:6", 37},
        {"create", 0, "RACKTYPE:0 RACKNO:1 SLOTNO:2 LRNO:0 NAME:Comp BYPASSL:0 BYPASSR:1 RESULT:0 REUSE:0 ", 83},
        {"delete", 0, "RACKTYPE:0 RACKNO:1 SLOTNO:2 RESULT:0 ", 38},
    };
    ASSERT_EQ(cases.size(), std::size(expected));
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].result, expected[i].result) << expected[i].what;
        EXPECT_STREQ(cases[i].text, expected[i].text) << expected[i].what;
        EXPECT_EQ(cases[i].length, expected[i].length) << expected[i].what;
        free(const_cast<char*>(cases[i].text));
    }
    EXPECT_EQ(event_putKindSourceParams(b, sizeof b, &n, 2, 1), EVENT_E_GENERAL);
    EXPECT_EQ(event_putSsRecallParams(b, sizeof b, &n, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 1),
              EVENT_E_GENERAL);
    EXPECT_EQ(event_putUiEventParams(b, 8, &n, 7, "hello"), EVENT_E_GENERAL);
}

TEST(EventText, Decoders)
{
    uint32_t category = 9;
    event_getSsRecallCategory("LST:A", &category);
    EXPECT_EQ(category, 0u);
    event_getSsRecallCategory("CAT:other", &category);
    EXPECT_EQ(category, 2u);

    SsRecallScene scene;
    ASSERT_EQ(event_getSsRecallSceneParams("CAT:scene RES:7 LST:SCN HAS:0102 TRS:a\\ b EVT:5 SRC:0x301", &scene), 0u);
    EXPECT_EQ(scene.result, 2u);
    EXPECT_STREQ(scene.list, "SCN");
    EXPECT_EQ(scene.hash[1], 2);
    EXPECT_STREQ(scene.transition, "a b");
    EXPECT_EQ(scene.eventFlag, 1);
    EXPECT_EQ(scene.source, 0x301u);
    EXPECT_EQ(event_getSsRecallSceneParams("LST:TOOLONGLIST", &scene), EVENT_E_GENERAL);

    uint32_t result = 0, source = 0;
    event_getSsRecallUndoParams("RES:7 SRC:3", &result, &source);
    EXPECT_EQ(result, 1u);

    EngineErrorRecord e;
    ASSERT_EQ(event_getEngErrParams("UNT:0x10 ERR:boom NUM:9 PRM2:x", &e), 0u);
    EXPECT_EQ(e.code, 16u);
    EXPECT_EQ(e.parameterCount, 5u);
    EXPECT_STREQ(e.parameters[1], "x");

    SsRecallPreset preset;
    ASSERT_EQ(event_getSsRecallPresetParams("LIST:P LIT:4 PRM:Gain,3 PRM:Gain,5 PRM:Mute PRM:Pan, CHT:c", &preset), 0u);
    EXPECT_EQ(preset.parameters.size(), 1u);
    EXPECT_EQ(preset.parameters["Gain"], "5");
    EXPECT_STREQ(preset.cht, "c");

    EventDateTime when;
    event_getDateTime("DATE:24/3/4 TIMX:5'6'7", &when);
    EXPECT_EQ(when.year, 24);
    EXPECT_EQ(when.second, 7);

    VirtualCardChange card;
    event_getChangeVCardParams("UNO:3 CNAME:ThisNameIsFarTooLongForTheField", &card);
    EXPECT_EQ(card.unitType, 1u);
    EXPECT_EQ(card.unitNumber, 3u);
    EXPECT_STREQ(card.cardName, "");

    uint32_t rackType = 0;
    PluginRequest first, second;
    EXPECT_EQ(event_getCreatePluginParams("RACKNO:1 SLOTNO:2 LRNO:0 NAME:C BYPASSL:0 BYPASSR:0", &rackType, &first,
                                          &second),
              EVENT_E_GENERAL);
    EXPECT_EQ(event_getCreatePluginParams("RACKTYPE:0 RACKNO:1 SLOTNO:2 LRNO:0 NAME:C BYPASSL:0 BYPASSR:0 RESULT2:5",
                                          &rackType, &first, &second),
              0u);
    EXPECT_EQ(second.result, 5u);
}

// The custom-library text over the KX40 mixing tree: an output EQ item
// stored from one mix and recalled onto another, the text's structure,
// string escapes, floats, and texts that are broken or end early.
#include <gtest/gtest.h>

#include "FieldData.h"
#include "contents/CustomLibraryText.h"
#include "contents/LibraryContents.h"
#include "contents/LibraryScope.h"
#include "support.h"

using contents_test::getInt;
using contents_test::kFailed;
using contents_test::put;
using namespace MMSFUNC;

namespace {

PlaceholderMap outputEqMap(uint32_t channel, uint32_t bank)
{
    PlaceholderMap map;
    setChannelPlaceholder(&map, channel);
    setPlaceholder(&map, "#BankNo", decimalText(bank).c_str());
    setPlaceholder(&map, "#_BankNoForOn", "INVALID");
    setPlaceholder(&map, "#AllBand", "8");
    return map;
}

TEST(CustomLibraryText, OutputEqItemRoundTripsOntoAnotherMix)
{
    contents_test::Kx40Memories m;
    MMS::IField& mixing = *m.mixing;
    put(mixing, "Mix/HPF/Frequency", {3, 1, 0}, OVariant(uint32_t(1250)));
    put(mixing, "Mix/HPF/On", {3, 1, 0}, OVariant(uint32_t(1)));
    put(mixing, "Mix/PEQ/Bank/Type", {3, 0, 1, 0}, OVariant("LEGACY", 32));
    for (uint32_t band = 0; band < 8; ++band)
        put(mixing, "Mix/PEQ/Bank/Band/Gain", {3, 0, 1, band, 0}, OVariant(int32_t(100 * band - 350)));

    LibraryContentsImplForNimbus contents;
    ASSERT_EQ(contents.initialize(&m.collection), 0u);
    ASSERT_EQ(contents.storeCustomLibrary(1, "Mix", "", outputEqMap(3, 1)), 0u);
    const std::string text = contents.customText();
    EXPECT_EQ(text.compare(0, 40, "19\n<PRM>\n/Mixing/#ChType:#Ch/HPF:0/On:0\n"), 0) << text.substr(0, 60);
    // The on-switch of the other bank and the notch filter do not apply to a mix.
    EXPECT_NE(text.find("<PRM>\n</PRM>\n"), std::string::npos);
    EXPECT_NE(text.find("<LEAF>\n#AllBand\n8\nInt\n-350\n-250\n"), std::string::npos);

    LibraryContentsImplForNimbus target;
    ASSERT_EQ(target.initialize(&m.collection), 0u);
    ASSERT_EQ(target.setCustomText(text), 0u);
    ASSERT_EQ(target.recall(1, "Mix", "", outputEqMap(5, 0), false, nullptr), 0u);
    EXPECT_EQ(getInt(mixing, "Mix/HPF/Frequency", {5, 0, 0}), 1250);
    EXPECT_EQ(getInt(mixing, "Mix/HPF/On", {5, 0, 0}), 1);
    EXPECT_STREQ(contents_test::get(mixing, "Mix/PEQ/Bank/Type", {5, 0, 0, 0}).getString(), "LEGACY");
    for (uint32_t band = 0; band < 8; ++band)
        EXPECT_EQ(getInt(mixing, "Mix/PEQ/Bank/Band/Gain", {5, 0, 0, band, 0}), int32_t(100 * band - 350));
    // Bank 1 of mix 5 and the source are untouched.
    EXPECT_EQ(getInt(mixing, "Mix/PEQ/Bank/Band/Gain", {5, 0, 1, 0, 0}), 0);
    EXPECT_EQ(getInt(mixing, "Mix/HPF/Frequency", {3, 1, 0}), 1250);
    EXPECT_EQ(target.lastReport().refused, 0u);
    EXPECT_GT(target.lastReport().applied, 20u);
}

TEST(CustomLibraryText, StringsKeepLineFeedsBackslashesAndClosingTags)
{
    contents_test::Kx40Memories m;
    const char* names[] = {"Lead\nVocal", "C:\\new", "</PRM>"};
    for (uint32_t ch = 0; ch < 3; ++ch)
        put(*m.mixing, "InputChannel/Label/Name", {ch, 0, 0}, OVariant(names[ch], 64));
    PlaceholderMap map;
    setPlaceholder(&map, "#AllInput", "3");
    std::string text;
    ASSERT_EQ(writeCustomLibraryText(&text, 10, "InputChannel", "", map, &m.collection, false), 0u);
    EXPECT_NE(text.find("Str\nLead\\nVocal\nC:\\\\new\n</PRM>\n"), std::string::npos) << text;

    std::vector<FieldData> data(kFieldCount);
    ASSERT_EQ(data[0].exportFrom(m.mixing.get(), nullptr), 0u);
    ASSERT_EQ(readCustomLibraryText(text.c_str(), uint32_t(text.size()), 10, &m.collection, &data, nullptr,
                                    "InputChannel", "", map, false),
              0u);
    for (uint32_t ch = 0; ch < 3; ++ch) {
        put(*m.mixing, "InputChannel/Label/Name", {ch, 0, 0}, OVariant("x", 64));
        MMSAddress name(m.mixing.get(), nullptr, "InputChannel/Label/Name");
        name.setIndex(0, int32_t(ch));
        uint32_t r = 1;
        EXPECT_STREQ(data[0].getValue(name, &r).getString(), names[ch]);
    }

    // Older texts escaped only line feeds; they read the same.
    EXPECT_EQ(unescapeCustomLibraryString("a\\nb\\x"), "a\nb\\x");
}

TEST(CustomLibraryText, FloatsTravelAsText)
{
    auto field = contents_test::smallMixing();
    contents_test::TestCollection collection;
    collection.fields[0] = field.get();
    put(*field, "InputChannel/Fader/Gain", {2, 0, 0}, OVariant(-12.25f));
    std::string text;
    ASSERT_EQ(writeCustomLibraryNode(&text, &collection, "/Mixing/InputChannel:2/Fader:0/Gain:0", {}, 0, false), 0u);
    EXPECT_EQ(text, "<LEAF>\n\n1\nFloat\n-12.25\n</LEAF>\n");

    std::vector<FieldData> data(kFieldCount);
    ASSERT_EQ(data[0].exportFrom(field.get(), nullptr), 0u);
    ASSERT_EQ(applyCustomLibraryValue(nullptr, "-12.25", &collection, &data, "/Mixing/InputChannel:7/Fader:0/Gain:0",
                                      "Float", nullptr),
              0u);
    MMSAddress gain(field.get(), nullptr, "InputChannel/Fader/Gain");
    gain.setIndex(0, 7);
    uint32_t r = 1;
    EXPECT_FLOAT_EQ(data[0].getValue(gain, &r).getFloat(), -12.25f);
    EXPECT_EQ(applyCustomLibraryValue(nullptr, "", &collection, &data, "/Mixing/InputChannel:7/Fader:0/Gain:0",
                                      "Unknown", nullptr),
              kFailed);
}

TEST(CustomLibraryText, BrokenTextsAreRefused)
{
    contents_test::Kx40Memories m;
    PlaceholderMap map;
    setPlaceholder(&map, "#AllInput", "2");
    std::vector<FieldData> data(kFieldCount);
    ASSERT_EQ(data[0].exportFrom(m.mixing.get(), nullptr), 0u);
    const std::string section = "<PRM>\n/Mixing/InputChannel:#AllInput/Label:0/Name:0\n<LEAF>\n#AllInput\n2\nStr\n"
                                "one\ntwo\n</LEAF>\n</PRM>\n";
    const struct {
        std::string text;
        uint32_t result;
        const char* firstName;  // after the read, or null when unchanged
    } cases[] = {
        {"1\n" + section, 0, "one"},
        // Says two sections, holds one: what was read stays, the read fails.
        {"2\n" + section, kFailed, "one"},
        {"1001\n" + section, kFailed, nullptr},
        {"1\n<PRM>\n/Mixing/InputChannel:#AllInput/Label:0/Name:0\n<LEAF>\n</LEAF>\n2\n", kCustomLibraryMalformed,
         nullptr},
        {"1\n<PRM>\n/Mixing/InputChannel:#AllInput/Label:0/Name:0\n<LEAF>\n#AllInput\n1001\n",
         kCustomLibraryMalformed, nullptr},
        {"", kFailed, nullptr},
        {"x\n", kFailed, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<FieldData> copy = data;
        EXPECT_EQ(readCustomLibraryText(c.text.c_str(), uint32_t(c.text.size() + 1), 10, &m.collection, &copy, nullptr,
                                        "InputChannel", "", map, false),
                  c.result)
            << c.text;
        MMSAddress name(m.mixing.get(), nullptr, "InputChannel/Label/Name");
        uint32_t r = 1;
        const OVariant first = copy[0].getValue(name, &r);
        if (c.firstName)
            EXPECT_STREQ(first.getString(), c.firstName) << c.text;
        else
            EXPECT_STRNE(first.getString(), "one") << c.text;
    }
}

// A text from a file may count more channels than the console has: the
// element past the array is refused and named, never written at the index
// the array does have (which would be another channel's).
TEST(CustomLibraryText, AnElementPastItsArrayIsRefusedAndNamedNotWrittenElsewhere)
{
    contents_test::Kx40Memories m;
    const uint32_t inputs = 144;
    std::string text = "1\n<PRM>\n/Mixing/InputChannel:#AllInput/Label:0/Name:0\n<LEAF>\n#AllInput\n145\nStr\n";
    for (uint32_t ch = 0; ch <= inputs; ++ch)
        text += "n" + std::to_string(ch) + "\n";
    text += "</LEAF>\n</PRM>\n";
    const std::string past = "/Mixing/InputChannel:144/Label:0/Name:0";

    PlaceholderMap map;
    setPlaceholder(&map, "#AllInput", "145");
    std::vector<FieldData> data(kFieldCount);
    ASSERT_EQ(data[0].exportFrom(m.mixing.get(), nullptr), 0u);
    CustomLibraryReadReport report;
    ASSERT_EQ(readCustomLibraryText(text.c_str(), uint32_t(text.size() + 1), 10, &m.collection, &data, nullptr,
                                    "InputChannel", "", map, false, &report),
              0u);
    EXPECT_EQ(report.applied, inputs);
    EXPECT_EQ(report.refused, 1u);
    EXPECT_EQ(report.outsideArrays, std::vector<std::string>{past});
    MMSAddress first(m.mixing.get(), nullptr, "InputChannel/Label/Name");
    uint32_t r = 1;
    EXPECT_STREQ(data[0].getValue(first, &r).getString(), "n0");
    EXPECT_EQ(applyCustomLibraryValue(nullptr, "x", &m.collection, &data, past, "Str", nullptr),
              kCustomLibraryOutsideArray);

    // The copy into the console refuses the same element: counted and named
    // when a report is kept, a failed copy when not.
    put(*m.mixing, "InputChannel/Label/Name", {0, 0, 0}, OVariant("live", 64));
    CustomLibraryReadReport copied;
    EXPECT_EQ(copyParameterSets(10, &m.collection, "InputChannel", "", map, &data, nullptr, nullptr, false, &copied),
              0u);
    EXPECT_EQ(copied.outsideArrays, std::vector<std::string>{"InputChannel:144/Label:0"});
    EXPECT_STREQ(contents_test::get(*m.mixing, "InputChannel/Label/Name", {0, 0, 0}).getString(), "n0");
    EXPECT_STREQ(contents_test::get(*m.mixing, "InputChannel/Label/Name", {143, 0, 0}).getString(), "n143");
    EXPECT_EQ(copyParameterSets(10, &m.collection, "InputChannel", "", map, &data, nullptr, nullptr, false), kFailed);

    // A recall of such an entry carries the rest and names what it left out.
    put(*m.mixing, "InputChannel/Label/Name", {0, 0, 0}, OVariant("live", 64));
    LibraryContentsImplForNimbus contents;
    ASSERT_EQ(contents.initialize(&m.collection), 0u);
    ASSERT_EQ(contents.setCustomText(text), 0u);
    EXPECT_EQ(contents.recall(10, "InputChannel", "", PlaceholderMap(), false, nullptr), kEntriesLeftOut);
    ASSERT_EQ(contents.leftOut().size(), 1u);
    EXPECT_NE(contents.leftOut()[0].find(past), std::string::npos) << contents.leftOut()[0];
    EXPECT_STREQ(contents_test::get(*m.mixing, "InputChannel/Label/Name", {0, 0, 0}).getString(), "n0");
    EXPECT_EQ(contents.lastReport().refused, 1u);
}

TEST(CustomLibraryText, AKindWhoseEntriesNeverApplyWritesEmptySections)
{
    contents_test::Kx40Memories m;
    PlaceholderMap map;
    setPlaceholder(&map, "#Ch", "INVALID");
    std::string text;
    ASSERT_EQ(writeCustomLibraryText(&text, 27, "InputChannel", "", map, &m.collection, false), 0u);
    std::string expected = "5\n";
    for (int i = 0; i < 5; ++i)
        expected += "<PRM>\n</PRM>\n";
    EXPECT_EQ(text, expected);
    std::vector<FieldData> data(kFieldCount);
    CustomLibraryReadReport report;
    EXPECT_EQ(readCustomLibraryText(text.c_str(), uint32_t(text.size()), 27, &m.collection, &data, nullptr,
                                    "InputChannel", "", map, false, &report),
              0u);
    EXPECT_EQ(report.applied + report.refused, 0u);
}

} // namespace

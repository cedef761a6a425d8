// The lists built from the pointer-and-byte-count arguments of interface
// operations: byte counts that are not whole entries and lists of unequal
// length are refused, and a refusal leaves the output as it was.
#include <gtest/gtest.h>

#include "Fixture.h"
#include "units/InterfaceLists.h"

using namespace KestrelHost;
using plugintest::c;

TEST(InterfaceLists, InitialValuesTakeWholeWordsAndBothOptions)
{
    const uint32_t values[3] = {7, 8, 9};
    const struct {
        const uint32_t* values;
        uint32_t bytes;
        int32_t answer;
        std::vector<uint32_t> expected;
    } cases[] = {
        {values, 12, 0, {7, 8, 9}},
        {values, 8, 0, {7, 8}},
        {values, 0, 0, {}},
        {nullptr, 8, 0, {}},
        {values, 6, c(0x80000001), {1}},
        {values, 13, c(0x80000001), {1}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.bytes);
        UnitState state;
        state.values = {1};
        EXPECT_EQ(fillInitialValues(k.values, k.bytes, 1, 0, &state), k.answer);
        EXPECT_EQ(state.values, k.expected);
        EXPECT_EQ(state.bypass[0], k.answer == 0 ? 1 : 0);
    }
}

TEST(InterfaceLists, KeyedTextsPairTwoListsOfEqualLength)
{
    const uint32_t keys[2] = {3, 5};
    const char* const texts[2] = {"Vocals", "Drums"};
    constexpr uint32_t kPointer = sizeof(const char*);
    const struct {
        const char* what;
        const uint32_t* keys;
        uint32_t keyBytes;
        const char* const* texts;
        uint32_t textBytes;
        int32_t answer;
    } cases[] = {
        {"two of each", keys, 8, texts, 2 * kPointer, 0},
        {"none", keys, 0, texts, 0, 0},
        {"a ragged key count", keys, 6, texts, 2 * kPointer, c(0x80000001)},
        {"a ragged text count", keys, 8, texts, 2 * kPointer - 4, c(0x80000002)},
        {"more keys than texts", keys, 8, texts, kPointer, c(0x80000003)},
        {"more texts than keys", keys, 4, texts, 2 * kPointer, c(0x80000003)},
        {"no keys for a count", nullptr, 8, texts, 2 * kPointer, c(0x80000001)},
        {"no texts for a count", keys, 8, nullptr, 2 * kPointer, c(0x80000001)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<KeyedText> list = {{9, "kept"}};
        EXPECT_EQ(fillKeyedTexts(k.keys, k.keyBytes, k.texts, k.textBytes, &list), k.answer);
        if (k.answer < 0) {
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].text, "kept");
            continue;
        }
        ASSERT_EQ(list.size(), k.keyBytes / 4);
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].key, keys[i]);
            EXPECT_EQ(list[i].text, texts[i]);
        }
    }
}

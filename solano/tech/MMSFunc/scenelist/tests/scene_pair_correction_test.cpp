// The pair correction a recall applies to the mixes' relation bytes and pan types.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "olib_OVariant.h"
#include "scenelist/PairCorrection.h"

#include "scene_console.h"

using namespace scenetest;

// Relation bytes of the last mixes (or the first two) and the pan types
// around them: broken markers are cleared, and a "BALANCE" channel left
// alone becomes "PAN" with its pan centred, from the first broken marker on.
TEST(PairCorrection, BrokenPairsAreClearedAndLoneBalanceChannelsPanned)
{
    const std::string text = descriptorText("Mixing.xml");
    struct Row {
        const char* name;
        bool atEnd;  // the last mixes, else the first ones
        std::vector<uint32_t> relation, expected;
        std::vector<bool> balance, stillBalance;
    } rows[] = {
        {"128 1 0 128 at the end", true, {128, 1, 0, 128}, {128, 1, 0, 0}, {false, false, true, true},
         {false, false, true, false}},
        {"0 1 at the start", false, {0, 1}, {0, 0}, {true, true}, {true, false}},
        {"a foreign value", false, {7, 0}, {0, 0}, {true, true}, {false, false}},
        {"valid pairs only", false, {128, 1, 0}, {128, 1, 0}, {false, false, true}, {false, false, true}},
    };
    for (const Row& row : rows) {
        auto mixing = load(text, "Mixing");
        uint32_t count = 0;
        ASSERT_FALSE(MMS::isFailure(mixing->getArraySize(&count, nullptr, "Mix", 3)));
        const uint32_t first = row.atEnd ? count - uint32_t(row.relation.size()) : 0;
        for (uint32_t k = 0; k < row.relation.size(); ++k) {
            put(*mixing, "Mix/Signal/Relation", {first + k, 0, 0}, OVariant(row.relation[k]));
            if (row.balance[k]) {
                put(*mixing, "Mix/ToStereo/PanType", {first + k, 0, 0}, OVariant("BALANCE", 16));
                put(*mixing, "Mix/ToStereo/Pan", {first + k, 0, 0}, OVariant(-20));
            }
        }
        EXPECT_EQ(applyPanTypeCorrection(mixing.get()), 0u) << row.name;
        for (uint32_t k = 0; k < row.relation.size(); ++k) {
            EXPECT_EQ(get(*mixing, "Mix/Signal/Relation", {first + k, 0, 0}).getInteger(), row.expected[k])
                << row.name << " mix " << k;
            if (!row.balance[k])
                continue;
            EXPECT_STREQ(get(*mixing, "Mix/ToStereo/PanType", {first + k, 0, 0}).getString(),
                         row.stillBalance[k] ? "BALANCE" : "PAN")
                << row.name << " mix " << k;
            EXPECT_EQ(int32_t(get(*mixing, "Mix/ToStereo/Pan", {first + k, 0, 0}).getInteger()),
                      row.stillBalance[k] ? -20 : 0)
                << row.name << " mix " << k;
        }
    }
    EXPECT_EQ(applyPanTypeCorrection(nullptr), 0x80000001u);
}

// Factor rules, set checkers and the bounded dump compression.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "UnitComponent.h"
#include "comctrl_Factor.h"

using namespace ComControl;

TEST(FactorRules, Outgoing)
{
    struct Row {
        bool server;
        uint32_t own, value, out;
    };
    const Row rows[] = {
        {true, 0xA3, 0xA3, 0xA0}, {true, 0xA3, 0x12, 0xA1}, {false, 0xA3, 0xA3, 0xA0}, {false, 0xA3, 0x12, 0xA0},
        {true, 0x05, 0x00, 0x05}, {true, 0x05, 0x07, 0x07}, {false, 0x05, 0x07, 0x05},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(factorOutgoing(r.server, r.own, r.value), r.out) << r.own << " " << r.value;
        uint8_t b = 0;
        factorOutgoingByte(&b, r.server, r.own, r.value | 0x300);
        EXPECT_EQ(b, r.out);
    }
}

TEST(FactorRules, IncomingDecisionTable)
{
    SetChecker* exclude = &SetCheckerExcludeSorrel::instance();
    SetChecker* self = &SetCheckerForSelfSorrel::instance();
    struct Row {
        uint32_t own;
        bool server;
        uint32_t received;
        uint8_t factor;
        SetChecker* checker;
        uint8_t force;
    };
    const Row rows[] = {
        {0xA2, true, 0x30, 0xA2, nullptr, 1},  {0xA2, false, 0xA0, 0, self, 0},
        {0xA2, false, 0x30, 0x30, nullptr, 0}, {0x05, true, 0x05, 0, nullptr, 1},
        {0x05, true, 0x07, 0x07, nullptr, 1},  {0x05, false, 0x05, 0, exclude, 0},
        {0x05, false, 0x07, 0x07, nullptr, 0},
    };
    for (bool initial : {false, true}) {
        for (const Row& r : rows) {
            FactorDecision d;
            factorIncoming(&d, r.server, r.own, r.received, initial);
            EXPECT_EQ(d.apply, 1);
            EXPECT_EQ(d.factor, r.factor);
            // Outside the Sorrel group an association drops checker and force.
            const bool sorrel = isSorrel(r.own);
            EXPECT_EQ(d.checker, initial && !sorrel ? nullptr : r.checker) << std::hex << r.own << " " << r.received;
            EXPECT_EQ(d.force, initial && !sorrel ? 0 : r.force);
        }
    }
}

TEST(FactorRules, CheckersAndEvents)
{
    EXPECT_TRUE(SetCheckerForSelfSorrel::instance().check(0x3F, 0x55));
    EXPECT_TRUE(SetCheckerForSelfSorrel::instance().check(0x21, 0x21));
    EXPECT_FALSE(SetCheckerForSelfSorrel::instance().check(0x21, 0x22));
    for (uint32_t first : {0x00u, 0x3Fu, 0xA5u, 0x21u})
        EXPECT_FALSE(SetCheckerExcludeSorrel::instance().check(first, 1));
    EXPECT_TRUE(SetCheckerExcludeSorrel::instance().check(0xB0, 0));
    EXPECT_FALSE(SetCheckerExcludeSorrel::instance().check(0x21, 0));
    // The memory asks whether to skip: the inverse of check.
    EXPECT_TRUE(SetCheckerExcludeSorrel::instance().skipWrite(0x21, 0));

    uint32_t out = 0;
    EXPECT_FALSE(eventFactorAccept(&out, 0x21, 0x21));
    EXPECT_TRUE(eventFactorAccept(&out, 0x21, 0x61));
    EXPECT_EQ(out, 0x61u);
    EXPECT_TRUE(eventFactorAccept(&out, 0xA4, 0xA4));
    EXPECT_EQ(out, 0xA4u);
    eventFactorSend(&out, 0x21, 0);
    EXPECT_EQ(out, 0x21u);
    eventFactorSend(&out, 0xA1, 7);
    EXPECT_EQ(out, 0u);
    uint16_t fader = 0;
    faderFactor(&fader, 0x21, 0xA3);
    EXPECT_EQ(fader, 0x21);
    faderFactor(&fader, 0x21, 0x61);
    EXPECT_EQ(fader, 0x61);
}

// With the peer of a connection known, what it claims as the origin of its
// values and events is its own code where the claim would name this side or
// the group that passes the stores' checks; other origins it relays stand.
TEST(FactorRules, AKnownPeerSpeaksOnlyForItself)
{
    struct Row {
        uint32_t own, peer, claimed, origin;
    };
    const Row rows[] = {
        {0x61, 0, 0x61, 0x61},    {0x61, 0, 0xA5, 0xA5},     // no peer known: every claim stands
        {0x61, 0x21, 0x61, 0x21}, {0x61, 0x21, 0x161, 0x21}, // this side's own factor
        {0x61, 0x21, 0xA0, 0x21}, {0x61, 0x21, 0xBF, 0x21},  // the group's two ends
        {0x61, 0x21, 0x9F, 0x9F}, {0x61, 0x21, 0xC0, 0xC0},  // just outside it
        {0x61, 0x21, 0x33, 0x33}, {0x61, 0x21, 0x21, 0x21},  // a relayed origin, the peer's own
        {0xA3, 0x21, 0xA5, 0xA5}, {0xA3, 0x21, 0xA3, 0x21},  // a side of the group itself
    };
    for (const Row& r : rows) {
        UnitComponent component;
        component.setFactor(r.own);
        component.setPeerFactor(r.peer);
        EXPECT_EQ(component.receivedOrigin(r.claimed), r.origin)
            << std::hex << r.own << " " << r.peer << " " << r.claimed;
    }
}

TEST(DumpCompression, BoundedBothWays)
{
    std::mt19937 random(7);
    std::vector<uint8_t> noise(100);
    for (uint8_t& b : noise)
        b = uint8_t(random());
    std::vector<uint8_t> out(120, 0xCC);
    uint32_t size = 0;
    EXPECT_EQ(compressToBuffer(out.data(), &size, 100, noise.data(), 100), 0x80000003u);
    EXPECT_EQ(out[100], 0xCC);

    std::vector<uint8_t> plain(5000);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = uint8_t(i % 7);
    std::vector<uint8_t> packed(5000);
    ASSERT_EQ(compressToBuffer(packed.data(), &size, 5000, plain.data(), 5000), 0u);
    packed.resize(size);

    std::vector<uint8_t> back(5000);
    uint32_t got = 0;
    ASSERT_EQ(decompressFromBuffer(back.data(), &got, 5000, packed.data(), uint32_t(packed.size())), 0u);
    EXPECT_EQ(got, 5000u);
    EXPECT_EQ(back, plain);

    // A stream larger than the room stops at the room and says so.
    std::vector<uint8_t> small(100, 0xCC);
    small.resize(120, 0xDD);
    EXPECT_EQ(decompressFromBuffer(small.data(), &got, 100, packed.data(), uint32_t(packed.size())), 0x80000003u);
    EXPECT_EQ(got, 101u);
    EXPECT_EQ(small[100], 0xDD);

    packed.resize(packed.size() / 2);
    EXPECT_EQ(decompressFromBuffer(back.data(), &got, 5000, packed.data(), uint32_t(packed.size())), 0u);
    EXPECT_EQ(got, 0u);
}

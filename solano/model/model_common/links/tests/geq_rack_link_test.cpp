// The GEQ rack link's flags on a KX40 console: a rack pair copied either
// way or reset, a PEQ rack's sides reset, and the on switches of linked
// halves following each other. Both halves hold distinct values first, so a
// copy the wrong way round, or a reset taken for a copy, shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console_test.h"

using namespace linktest;

namespace {

class GeqRackLink : public ConsoleTest {
protected:
    // A 31-band rack whose band b holds base + 10 b on side 0 and its switch
    // set as on.
    void fillGeq(uint32_t rack, int32_t base, int32_t on)
    {
        setText("Mixing", "GEQRack2/Type", {rack}, "31BandGEQ");
        for (uint32_t band = 0; band < 31; ++band)
            set("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {rack, 0, 0, band}, base + int32_t(10 * band));
        set("Mixing", "GEQRack2/AB/On/GEQ", {rack, 0}, on);
    }
    int32_t gain(uint32_t rack, uint32_t side, uint32_t band)
    {
        return get("Mixing", "GEQRack2/AB/GEQ/Band/Gain", {rack, side, 0, band});
    }
};

// "GEQLink" of a pair's second rack: 2 copies that rack onto the first, 1
// the first onto the second, 3 resets both.
TEST_F(GeqRackLink, APairIsCopiedTheWayItsFlagSaysOrReset)
{
    const struct {
        int32_t flag;
        int32_t base4, base5;  // what racks 4 and 5 then hold, band 0
        int32_t on4, on5;
    } cases[] = {
        {2, 500, 500, 0, 0},
        {1, -300, -300, 1, 1},
        {3, 0, 0, 0, 0},  // the defaults: no gain, switched off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        set("Mixing", "GEQRack2/GEQLink", {4}, 0);
        fillGeq(4, -300, 1);
        fillGeq(5, 500, 0);
        set("Mixing", "GEQRack2/GEQLink", {5}, c.flag);
        EXPECT_EQ(get("Mixing", "GEQRack2/GEQLink", {5}), c.flag) << "the flag keeps its value";
        const int32_t step = c.flag == 3 ? 0 : 10;
        for (uint32_t band : {0u, 17u, 30u}) {
            EXPECT_EQ(gain(4, 0, band), c.base4 + step * int32_t(band)) << "rack 4 band " << band;
            EXPECT_EQ(gain(5, 0, band), c.base5 + step * int32_t(band)) << "rack 5 band " << band;
        }
        EXPECT_EQ(get("Mixing", "GEQRack2/AB/On/GEQ", {4, 0}), c.on4);
        EXPECT_EQ(get("Mixing", "GEQRack2/AB/On/GEQ", {5, 0}), c.on5);
    }
}

// "PEQLRLink" 3 resets both sides of an eight-band PEQ rack: the bands'
// frequencies to the reset table, the rest to the parameters' defaults.
TEST_F(GeqRackLink, PeqSidesAreResetByFlagThree)
{
    constexpr uint32_t kRack = 6;
    const int32_t frequencies[8] = {640, 1250, 3550, 10000, 35500, 63000, 100000, 150000};
    setText("Mixing", "GEQRack2/Type", {kRack}, "8BandPEQ");
    const int32_t gainDefault = get("Mixing", "GEQRack2/AB/PEQ/Band/Gain", {kRack + 1, 0, 0, 0});
    for (uint32_t side : {0u, 1u})
        for (uint32_t band = 0; band < 8; ++band) {
            set("Mixing", "GEQRack2/AB/PEQ/Band/Gain", {kRack, side, 0, band}, int32_t(side ? -400 : 300 + band));
            set("Mixing", "GEQRack2/AB/PEQ/Band/Frequency", {kRack, side, 0, band}, int32_t(2000 + 7 * band + side));
        }
    set("Mixing", "GEQRack2/AB/On/PEQ", {kRack, 1}, 0);
    set("Mixing", "GEQRack2/PEQLRLink", {kRack}, 3);
    EXPECT_EQ(get("Mixing", "GEQRack2/PEQLRLink", {kRack}), 3);
    for (uint32_t side : {0u, 1u})
        for (uint32_t band = 0; band < 8; ++band) {
            EXPECT_EQ(get("Mixing", "GEQRack2/AB/PEQ/Band/Frequency", {kRack, side, 0, band}), frequencies[band])
                << side << "/" << band;
            EXPECT_EQ(get("Mixing", "GEQRack2/AB/PEQ/Band/Gain", {kRack, side, 0, band}), gainDefault)
                << side << "/" << band;
        }
    EXPECT_EQ(get("Mixing", "GEQRack2/AB/On/PEQ", {kRack, 1}), get("Mixing", "GEQRack2/AB/On/PEQ", {kRack + 1, 1}));
}

// On a linked "Vario15GEQ" rack an on switch written on side 1 is set on
// side 0 too; unlinked, side 0 keeps its own.
TEST_F(GeqRackLink, TheOnSwitchOfALinkedSideFollows)
{
    for (const char* which : {"GEQRack2/AB/On/GEQ", "GEQRack2/AB/On/PEQ"}) {
        SCOPED_TRACE(which);
        constexpr uint32_t kRack = 9;
        setText("Mixing", "GEQRack2/Type", {kRack}, "Vario15GEQ");
        set("Mixing", "GEQRack2/GEQLRLink", {kRack}, 0);
        set("Mixing", which, {kRack, 0}, 1);
        set("Mixing", which, {kRack, 1}, 0);
        EXPECT_EQ(get("Mixing", which, {kRack, 0}), 1) << "unlinked";
        set("Mixing", "GEQRack2/GEQLRLink", {kRack}, 1);
        set("Mixing", which, {kRack, 1}, 1);
        set("Mixing", which, {kRack, 1}, 0);
        EXPECT_EQ(get("Mixing", which, {kRack, 0}), 0) << "linked";
    }
}

// What follows under each link flag: a band written on one half reaches
// its partner (the other rack of a 31-band pair, same side; the other side
// of a Vario15 or eight-band PEQ rack) for flags 1 to 3, never for 0.
TEST_F(GeqRackLink, APartnerFollowsForEveryFlagThatLinks)
{
    struct Rack {
        const char* type;
        const char* flagPath;
        uint32_t flagRack;
        const char* bandPath;
        uint32_t band;
        uint32_t changedRack, changedSide, partnerRack, partnerSide;
    };
    const Rack racks[] = {
        {"31BandGEQ", "GEQRack2/GEQLink", 4, "GEQRack2/AB/GEQ/Band/Gain", 7, 5, 1, 4, 1},
        {"31BandGEQ", "GEQRack2/GEQLink", 4, "GEQRack2/AB/GEQ/Band/Gain", 30, 4, 0, 5, 0},
        {"Vario15GEQ", "GEQRack2/GEQLRLink", 9, "GEQRack2/AB/GEQ/Band/Gain", 3, 9, 1, 9, 0},
        {"8BandPEQ", "GEQRack2/PEQLRLink", 10, "GEQRack2/AB/PEQ/Band/Gain", 2, 10, 0, 10, 1},
    };
    for (const Rack& r : racks) {
        for (int32_t flag = 0; flag <= 3; ++flag) {
            SCOPED_TRACE(std::string(r.type) + " flag " + std::to_string(flag) + " band " + std::to_string(r.band));
            for (uint32_t rack : {r.changedRack, r.partnerRack})
                setText("Mixing", "GEQRack2/Type", {rack}, r.type);
            set("Mixing", r.flagPath, {r.flagRack}, flag);
            set("Mixing", r.bandPath, {r.partnerRack, r.partnerSide, 0, r.band}, -120);
            set("Mixing", r.bandPath, {r.changedRack, r.changedSide, 0, r.band}, -450);
            EXPECT_EQ(get("Mixing", r.bandPath, {r.partnerRack, r.partnerSide, 0, r.band}), flag == 0 ? -120 : -450);
            // The partner's other side is not touched.
            set("Mixing", r.bandPath, {r.partnerRack, 1 - r.partnerSide, 0, r.band}, -30);
            if (r.partnerRack != r.changedRack) {
                set("Mixing", r.bandPath, {r.changedRack, r.changedSide, 0, r.band}, -600);
                EXPECT_EQ(get("Mixing", r.bandPath, {r.partnerRack, 1 - r.partnerSide, 0, r.band}), -30);
            }
            set("Mixing", r.flagPath, {r.flagRack}, 0);
        }
    }
}

// A link flag outside 0 to 3 is refused and changes nothing: neither the
// flag (a stored 4 or 0x101 is no flag 3 or 1) nor either half it links.
TEST_F(GeqRackLink, AFlagOutOfRangeIsRefusedAndLeavesBothHalves)
{
    struct Rack {
        const char* type;
        const char* flagPath;
        const char* bandPath;
        uint32_t rack, otherRack, otherSide;
    };
    const Rack racks[] = {
        {"31BandGEQ", "GEQRack2/GEQLink", "GEQRack2/AB/GEQ/Band/Gain", 26, 27, 0},
        {"Vario15GEQ", "GEQRack2/GEQLRLink", "GEQRack2/AB/GEQ/Band/Gain", 12, 12, 1},
        {"8BandPEQ", "GEQRack2/PEQLRLink", "GEQRack2/AB/PEQ/Band/Gain", 14, 14, 1},
    };
    for (const Rack& r : racks) {
        for (const int32_t flag : {4, 0x101, 0x103, -1}) {
            SCOPED_TRACE(std::string(r.flagPath) + " " + std::to_string(flag));
            setText("Mixing", "GEQRack2/Type", {r.rack}, r.type);
            setText("Mixing", "GEQRack2/Type", {r.otherRack}, r.type);
            set("Mixing", r.flagPath, {r.rack}, 0);
            set("Mixing", r.bandPath, {r.rack, 0, 0, 1}, 300);
            set("Mixing", r.bandPath, {r.otherRack, r.otherSide, 0, 1}, -300);
            EXPECT_TRUE(MMS::isFailure(console.set("Mixing", r.flagPath, {r.rack}, flag)));
            EXPECT_EQ(get("Mixing", r.flagPath, {r.rack}), 0);
            EXPECT_EQ(get("Mixing", r.bandPath, {r.rack, 0, 0, 1}), 300);
            EXPECT_EQ(get("Mixing", r.bandPath, {r.otherRack, r.otherSide, 0, 1}), -300);
            // A flag in range is still taken.
            set("Mixing", r.flagPath, {r.rack}, 1);
            EXPECT_EQ(get("Mixing", r.bandPath, {r.otherRack, r.otherSide, 0, 1}), 300);
            set("Mixing", r.flagPath, {r.rack}, 0);
        }
    }
}

}  // namespace

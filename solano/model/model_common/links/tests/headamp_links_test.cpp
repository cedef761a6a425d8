// The head-amp pair links on a KX40 console with its frameworks started:
// the gain-compensation switch and the Sheen settings follow the inputs of
// paired channels, through I/O-rack cards, the local I/O units and a
// console Dante port that carries a remote unit's input. Each channel's
// input is the bank source its bank select points at.
//
// The console of these tests gives every I/O rack one memory and both
// local I/O units another: inputs of different racks are told apart by
// their card slot and port.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LinkChannelIds.h"
#include "Kx40Console.h"
#include "console_test.h"
#include "LinkResult.h"

using namespace linktest;
using ParameterLink::encodePortCode;

namespace {

const char* kRack = "TARN000/Processing";
const char* kLocal = "CSIO00/Processing";
const char* kCompensation = "Trestle/InputPort/HeadAmp/Compensation/On";
const char* kRemoteCompensation = "DanteRemoteControl/IOUnit/InputPort/HeadAmp/CompensationOn";
const char* kTexture = "Trestle/InputPort/Sheen/Texture";
const char* kSheenOn = "Trestle/InputPort/Sheen/On";
const char* kSheenType = "Trestle/InputPort/Sheen/Type";
const char* kRelation = "InputChannel/Signal/Relation";

// An input of an I/O rack card: network (0, 1), rack (1..12), card slot, input.
uint32_t rackInput(uint32_t network, uint32_t rack, uint32_t slot, uint32_t input)
{
    return encodePortCode(1, network + 1, rack, 0, 32 + 16 * slot + input, 0);
}
// An input of a local I/O unit (1, 2).
uint32_t localInput(uint32_t unit, uint32_t input) { return encodePortCode(0, 10, 0, unit, input, 0); }
// A console Dante input port of a network.
uint32_t dantePort(uint32_t network, uint32_t port) { return encodePortCode(0, 21, network, 0, port, 0); }

} // namespace

class HeadAmpLinks : public ConsoleTest {
protected:
    // Texts at their own length (the fixture's put makes every text 32 long).
    void setText(const std::string& field, const char* path, Indices at, const char* value)
    {
        ASSERT_FALSE(MMS::isFailure(console.set(field, path, at, OVariant(value, uint32_t(std::strlen(value)) + 1))))
            << path;
    }

    // Channel ch takes its input from bank `bank` (the other bank holds a
    // source that leads nowhere the links follow).
    void feed(uint32_t ch, uint32_t source, uint32_t bank = 0)
    {
        set("Mixing", "InputChannel/InPatch/Select", {ch}, int32_t(bank));
        set("Mixing", "InputChannel/InPatch/Bank/Source", {ch, 0, bank}, int32_t(source));
        set("Mixing", "InputChannel/InPatch/Bank/Source", {ch, 0, 1 - bank}, int32_t(encodePortCode(0, 20, 0, 0, 9, 0)));
    }
    void pair(uint32_t first)
    {
        set("Mixing", kRelation, {first}, 128);
        set("Mixing", kRelation, {first + 1}, 1);
    }
};

// Paired channels fed from two inputs of one card: a switch written on
// either input reaches the other; an input of a lone channel keeps it to
// itself and leaves the write to the facade.
TEST_F(HeadAmpLinks, GainCompensationFollowsThePairedInputs)
{
    pair(0);
    feed(0, rackInput(0, 1, 0, 0));
    feed(1, rackInput(0, 1, 0, 1));
    feed(2, rackInput(1, 6, 0, 2));

    EXPECT_EQ(console.writeUnit("TARN000", kRack, kCompensation, {0, 0}, OVariant(uint32_t(1))),
              ParameterLink::kLinkOk);
    EXPECT_EQ(get(kRack, kCompensation, {0, 0}), 1);
    EXPECT_EQ(get(kRack, kCompensation, {0, 1}), 1);
    EXPECT_EQ(get(kRack, kCompensation, {0, 2}), 0);

    EXPECT_EQ(console.writeUnit("TARN105", kRack, kCompensation, {0, 2}, OVariant(uint32_t(1))),
              ParameterLink::kLinkNotTaken);
    EXPECT_EQ(get(kRack, kCompensation, {0, 2}), 1);
    EXPECT_EQ(get(kRack, kCompensation, {0, 3}), 0);
}

// Making a pair spreads the switch of the first channel's input to its
// partner's input, through the bank the channel selects; a relation of 0
// moves nothing.
TEST_F(HeadAmpLinks, GainCompensationSpreadsWhenAPairIsMade)
{
    // Input 3 of card slot 2 of the sixth rack of network 1 feeds channel 4
    // from its second bank; channel 5 takes input 4 of that card (a pair
    // selects one bank on both channels).
    feed(4, rackInput(1, 6, 2, 3), 1);
    feed(5, rackInput(1, 6, 2, 4), 1);
    set(kRack, kCompensation, {2, 3}, 1);
    EXPECT_EQ(console.write("Engine00", "Mixing", kRelation, {4}, 0), ParameterLink::kLinkOk);
    EXPECT_EQ(get(kRack, kCompensation, {2, 4}), 0);
    console.write("Engine00", "Mixing", kRelation, {4}, 128);
    EXPECT_EQ(get("Mixing", kRelation, {4}), 128);
    EXPECT_EQ(get(kRack, kCompensation, {2, 4}), 1);
}

// A channel fed from a console Dante port that carries a remote unit's
// input: the remote unit's switch follows; the Dante port has none. The
// unit is one of the console's known device models.
TEST_F(HeadAmpLinks, GainCompensationReachesARemoteUnitBehindADantePort)
{
    // Dante port 7 of network 0 carries input 5 of rack 3; remote unit 10
    // (an I/O unit the console knows) serves network 0, rack 3.
    set("Setup", "DanteNetwork/InputPort/Patch/Source", {0, 7}, int32_t(encodePortCode(1, 1, 3, 0, 5, 0)));
    set("Setup", "DanteRemoteControl/IOUnit/TargetSlot", {0, 10}, 1 * 65536 + 3 * 256);
    setText("Setup", "DanteRemoteControl/IOUnit/ProductName", {0, 10}, "Ti6E    ");
    pair(6);
    feed(6, dantePort(0, 7));
    feed(7, rackInput(0, 1, 1, 0));

    EXPECT_EQ(console.writeUnit("TARN000", kRack, kCompensation, {1, 0}, OVariant(uint32_t(1))),
              ParameterLink::kLinkOk);
    EXPECT_EQ(get("Mixing", kRemoteCompensation, {0, 10, 5}), 1);
    EXPECT_EQ(get(kRack, kCompensation, {1, 0}), 1);
}

// Paired channels fed from two rack inputs: a Sheen type written on one
// reaches the other.
TEST_F(HeadAmpLinks, SheenSettingFollowsThePairedInputs)
{
    pair(0);
    feed(0, rackInput(0, 1, 0, 0));
    feed(1, rackInput(0, 1, 0, 1));
    EXPECT_EQ(console.writeUnit("TARN000", kRack, kSheenType, {0, 1}, OVariant("Blue", 5)), ParameterLink::kLinkOk);
    EXPECT_EQ(console.getText(kRack, kSheenType, {0, 0}), "Blue");
    EXPECT_EQ(console.getText(kRack, kSheenType, {0, 1}), "Blue");
}

// Making a pair spreads texture, on and type of the first channel's input
// (here one of the second local I/O unit) to the partner's rack input; a
// channel fed from a Dante port spreads nothing.
TEST_F(HeadAmpLinks, SheenSettingsSpreadWhenAPairIsMade)
{
    feed(2, localInput(2, 4), 1);
    feed(3, rackInput(0, 2, 3, 2), 1);
    set(kLocal, kTexture, {0, 4}, 3);
    set(kLocal, kSheenOn, {0, 4}, 1);
    setText(kLocal, kSheenType, {0, 4}, "Gold");
    console.write("Engine00", "Mixing", kRelation, {2}, 128);
    EXPECT_EQ(get(kRack, kTexture, {3, 2}), 3);
    EXPECT_EQ(get(kRack, kSheenOn, {3, 2}), 1);
    EXPECT_EQ(console.getText(kRack, kSheenType, {3, 2}), "Gold");

    feed(8, dantePort(0, 2));
    feed(9, rackInput(0, 2, 3, 5));
    console.write("Engine00", "Mixing", kRelation, {8}, 128);
    EXPECT_EQ(get(kRack, kTexture, {3, 5}), 0);
    EXPECT_EQ(get(kRack, kSheenOn, {3, 5}), 0);
}

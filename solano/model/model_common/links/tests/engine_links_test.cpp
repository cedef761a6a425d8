// Links of the engine's framework on a KX40 console: the mixing mode that
// unpairs surround buses, the plug-in and sample links, the head-amp gain
// gang over pairs and shared ports, and the pair relation with the scene
// focus and monitor sources it carries to a new partner.
#include <algorithm>
#include <string>
#include <vector>

#include "LinkChannelIds.h"
#include "MMSLinkPluginManager.h"
#include "shared_console.h"

using namespace linktest;
using ParameterLink::encodePortCode;
using ParameterLink::kLinkNotTaken;
using ParameterLink::kLinkOk;

namespace {

const char* kRelation = "InputChannel/Signal/Relation";
const char* kMixRelation = "Mix/Signal/Relation";

class EngineLinks : public SharedConsoleTest {
protected:
    void put(const std::string& field, const char* path, Indices at, int32_t value)
    {
        ParameterLink::ConversionWrites raw(console.links());
        set(field, path, at, value);
    }
    uint32_t write(const std::string& field, const char* path, Indices at, const OVariant& value)
    {
        return console.write("Engine00", field, path, at, value);
    }
    uint32_t write(const std::string& field, const char* path, Indices at, int32_t value)
    {
        return console.write("Engine00", field, path, at, value);
    }
};

// A 5.1 surround mode unpairs the mixes it takes (the first 6 or 12); any
// other mode, even one a character away, changes only the mode.
TEST_F(EngineLinks, TheSurroundModesUnpairTheirMixes)
{
    struct Case {
        const char* mode;
        std::vector<uint32_t> unpaired;  // of the pairs 3/4, 10/11 and 12/13
    };
    const Case cases[] = {
        {"5.1Surround*2", {3, 4, 10, 11}},
        {"5.1Surround*1", {3, 4}},
        {"5.1Surround*3", {}},
        {"Stereo", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        for (uint32_t first : {3u, 10u, 12u}) {
            put("Mixing", kMixRelation, {first}, 128);
            put("Mixing", kMixRelation, {first + 1}, 1);
        }
        EXPECT_FALSE(ParameterLink::isLinkFailure(
            write("Mixing", "MixingMode/Mode", {}, OVariant(c.mode, uint32_t(std::strlen(c.mode)) + 1))));
        EXPECT_EQ(getText("Mixing", "MixingMode/Mode", {}), c.mode);
        for (uint32_t first : {3u, 10u, 12u})
            for (uint32_t mix : {first, first + 1}) {
                const bool unpaired = std::count(c.unpaired.begin(), c.unpaired.end(), mix) != 0;
                EXPECT_EQ(get("Mixing", kMixRelation, {mix}), unpaired ? 0 : mix == first ? 128 : 1) << mix;
            }
    }
    for (uint32_t mix : {3u, 4u, 10u, 11u, 12u, 13u})
        put("Mixing", kMixRelation, {mix}, 0);
}

// The plug-in link takes no recall-safe write of a slot's effect parameters
// (no such write carries the slot's packed address, and no plug-in host
// answers here): the write is not taken and the facade stores it. The
// sample link takes its strip id and stores it.
TEST_F(EngineLinks, ThePlugInLinkLeavesItsWritesToTheFacade)
{
    const char* kSafe = "RecallSafe/Rack/Slot/EffectParameters";
    for (uint32_t slot : {0u, 15u}) {
        put("Setup", kSafe, {0, 23, slot}, 0);
        EXPECT_EQ(write("Setup", kSafe, {0, 23, slot}, 1), kLinkNotTaken) << slot;
        EXPECT_EQ(get("Setup", kSafe, {0, 23, slot}), 1) << slot;
        put("Setup", kSafe, {0, 23, slot}, 0);
    }
    const char* kShown = "Course/SelectedChannel/UI/StripID";
    EXPECT_EQ(console.write("", "SELF/ConsoleSetup", kShown, {2}, 0x2000005), kLinkOk);
    EXPECT_EQ(get("SELF/ConsoleSetup", kShown, {2}), 0x2000005);
}

// A write no link takes is left to the facade, which stores it: the gang
// switch of an input is watched by both gain gangs, neither takes it.
TEST_F(EngineLinks, AWriteNoLinkTakesIsStoredByTheFacade)
{
    put("Mixing", "InputChannel/GainGang", {60}, 0);
    EXPECT_EQ(write("Mixing", "InputChannel/GainGang", {60}, 1), kLinkNotTaken);
    EXPECT_EQ(get("Mixing", "InputChannel/GainGang", {60}), 1);
    put("Mixing", "InputChannel/GainGang", {60}, 0);
}

// A head amp's gain step moves every head amp feeding a ganged channel, over
// pairs and over channels sharing a port, narrowed to -600..6600; a head amp
// nothing follows is written alone (by the facade: the link does not take it).
TEST_F(EngineLinks, TheGainGangMovesEveryGangedHeadAmpByOneStep)
{
    const char* kGain = "Trestle/InputPort/HeadAmp/Gain";
    // Inputs 0-3 of card slot 0 of the first rack of network 0.
    auto port = [](uint32_t input) { return int32_t(encodePortCode(1, 1, 1, 0, 32 + input, 0)); };
    struct Channel {
        uint32_t channel;
        int32_t relation, gang;
        uint32_t input;
    };
    struct Case {
        const char* what;
        std::vector<Channel> channels;
        int32_t gains[4];    // of inputs 0-3 before
        int32_t written;     // to input 0
        uint32_t result;
        int32_t after[4];
    };
    const Case cases[] = {
        {"a ganged pair", {{20, 128, 1, 0}, {21, 1, 1, 1}}, {3000, 3000, 3000, 3000}, 3500, kLinkOk,
         {3500, 3500, 3000, 3000}},
        {"a partner near the top narrows the step", {{20, 128, 1, 0}, {21, 1, 1, 1}}, {3000, 6400, 3000, 3000}, 3500,
         kLinkOk, {3200, 6600, 3000, 3000}},
        {"a partner near the bottom narrows a step down", {{20, 128, 1, 0}, {21, 1, 1, 1}}, {0, -500, 0, 0}, -300,
         kLinkOk, {-100, -600, 0, 0}},
        {"a pair with its gang off", {{20, 128, 0, 0}, {21, 1, 0, 1}}, {3000, 3000, 3000, 3000}, 3500, kLinkNotTaken,
         {3500, 3000, 3000, 3000}},
        {"a pair reached through a shared port", {{20, 128, 1, 0}, {21, 1, 1, 1}, {30, 128, 1, 1}, {31, 1, 1, 2}},
         {3000, 3000, 3000, 3000}, 3500, kLinkOk, {3500, 3500, 3500, 3000}},
        {"the first channel paired below itself", {{0, 1, 1, 0}}, {3000, 3000, 3000, 3000}, 3500, kLinkNotTaken,
         {3500, 3000, 3000, 3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            ParameterLink::ConversionWrites raw(console.links());
            for (uint32_t input = 0; input < 4; ++input)
                set("TARN000/Processing", kGain, {0, input}, c.gains[input]);
            for (const Channel& ch : c.channels) {
                set("Mixing", kRelation, {ch.channel}, ch.relation);
                set("Mixing", "InputChannel/GainGang", {ch.channel}, ch.gang);
                set("Mixing", "InputChannel/InPatch/Select", {ch.channel}, 0);
                set("Mixing", "InputChannel/InPatch/Bank/Source", {ch.channel, 0, 0}, port(ch.input));
            }
        }
        EXPECT_EQ(console.writeUnit("TARN000", "TARN000/Processing", kGain, {0, 0}, OVariant(c.written)),
                  c.result);
        for (uint32_t input = 0; input < 4; ++input)
            EXPECT_EQ(get("TARN000/Processing", kGain, {0, input}), c.after[input]) << "input " << input;
        ParameterLink::ConversionWrites raw(console.links());
        for (const Channel& ch : c.channels) {
            set("Mixing", kRelation, {ch.channel}, 0);
            set("Mixing", "InputChannel/GainGang", {ch.channel}, 0);
            set("Mixing", "InputChannel/InPatch/Bank/Source", {ch.channel, 0, 0}, 0);
        }
    }
}

// Pairing a channel gives its partner the other relation, its scene focus
// settings and a place in every monitor source definition that holds only
// one of the two; a relation the channel cannot take is refused.
TEST_F(EngineLinks, PairingCarriesFocusAndMonitorSourcesToThePartner)
{
    const char* kSource = "Monitor/Source/Define/Source";
    const char* kEq = "Focus/InputChannel/EQ";
    auto code = [](uint32_t channel) { return int32_t(encodePortCode(0, 30, 1, 0, channel, 0)); };
    const int32_t other = int32_t(encodePortCode(0, 31, 0, 0, 9, 0));  // a mix
    struct Definition {
        std::vector<int32_t> before, after;  // slots 0-7 on both sides
    };
    const Definition definitions[] = {
        {{other, 0, code(4), 0, 0, 0, 0, 0}, {other, code(5), code(4), 0, 0, 0, 0, 0}},  // the first empty slot
        {{other, other, other, code(4), other, other, other, other},
         {other, other, other, 0, other, other, other, other}},                            // full: 4 goes
        {{code(5), 0, 0, 0, 0, 0, 0, 0}, {code(5), code(4), 0, 0, 0, 0, 0, 0}},            // the partner's there
        {{code(4), code(5), 0, 0, 0, 0, 0, 0}, {code(4), code(5), 0, 0, 0, 0, 0, 0}},      // both
        {{other, 0, 0, 0, 0, 0, 0, 0}, {other, 0, 0, 0, 0, 0, 0, 0}},                      // neither
    };
    {
        ParameterLink::ConversionWrites raw(console.links());
        for (uint32_t d = 0; d < 8; ++d)
            for (uint32_t slot = 0; slot < 8; ++slot)
                for (uint32_t side : {0u, 1u})
                    set("Setup", kSource, {side, 0, d, slot},
                        d < std::size(definitions) ? definitions[d].before[slot] : 0);
        set("SceneInfo", kEq, {0, 4}, 0);
        set("SceneInfo", kEq, {0, 5}, 1);
    }
    EXPECT_EQ(write("Mixing", kRelation, {4}, 128), kLinkOk);
    EXPECT_EQ(get("Mixing", kRelation, {4}), 128);
    EXPECT_EQ(get("Mixing", kRelation, {5}), 1);
    EXPECT_EQ(get("SceneInfo", kEq, {0, 5}), 0);
    for (uint32_t d = 0; d < std::size(definitions); ++d)
        for (uint32_t slot = 0; slot < 8; ++slot)
            for (uint32_t side : {0u, 1u})
                EXPECT_EQ(get("Setup", kSource, {side, 0, d, slot}), definitions[d].after[slot])
                    << "definition " << d << " slot " << slot << " side " << side;

    // A focus setting of a paired channel reaches the partner; the direct
    // out switch does not, and is left to the facade.
    EXPECT_EQ(write("SceneInfo", kEq, {0, 5}, 1), kLinkOk);
    EXPECT_EQ(get("SceneInfo", kEq, {0, 4}), 1);
    put("SceneInfo", "Focus/InputChannel/DirectOutOn", {0, 4}, 1);
    put("SceneInfo", "Focus/InputChannel/DirectOutOn", {0, 5}, 1);
    EXPECT_EQ(write("SceneInfo", "Focus/InputChannel/DirectOutOn", {0, 4}, 0), kLinkNotTaken);
    EXPECT_EQ(get("SceneInfo", "Focus/InputChannel/DirectOutOn", {0, 4}), 0);
    EXPECT_EQ(get("SceneInfo", "Focus/InputChannel/DirectOutOn", {0, 5}), 1);

    // The other direction on a paired channel is refused: the channel keeps
    // the value written, its partner its own.
    write("Mixing", kRelation, {4}, 1);
    EXPECT_EQ(get("Mixing", kRelation, {4}), 1);
    EXPECT_EQ(get("Mixing", kRelation, {5}), 1);
    put("Mixing", kRelation, {4}, 128);
    // Unpairing clears the written channel only.
    EXPECT_EQ(write("Mixing", kRelation, {5}, 0), kLinkOk);
    EXPECT_EQ(get("Mixing", kRelation, {5}), 0);
    EXPECT_EQ(get("Mixing", kRelation, {4}), 128);
    put("Mixing", kRelation, {4}, 0);
}

// A send focus switch towards a paired bus reaches both buses, for both
// channels of a pair; a bus that pairs takes its partner's send focus from
// every input; the last mix cannot pair upwards.
TEST_F(EngineLinks, SendFocusFollowsPairedChannelsAndBuses)
{
    const char* kToMix = "Focus/InputChannel/ToMix/On";
    {
        ParameterLink::ConversionWrites raw(console.links());
        set("Mixing", kRelation, {4}, 128);
        set("Mixing", kRelation, {5}, 1);
        set("Mixing", kMixRelation, {10}, 128);
        set("Mixing", kMixRelation, {11}, 1);
        for (uint32_t ch : {4u, 5u, 6u})
            for (uint32_t mix : {10u, 11u, 12u})
                set("SceneInfo", kToMix, {0, ch, mix}, 1);
    }
    EXPECT_EQ(write("SceneInfo", kToMix, {0, 4, 10}, 0), kLinkOk);
    for (uint32_t ch : {4u, 5u, 6u})
        for (uint32_t mix : {10u, 11u, 12u})
            EXPECT_EQ(get("SceneInfo", kToMix, {0, ch, mix}), ch < 6 && mix < 12 ? 0 : 1) << ch << "/" << mix;

    put("Mixing", kMixRelation, {10}, 0);
    put("Mixing", kMixRelation, {11}, 0);
    put("SceneInfo", kToMix, {0, 6, 30}, 0);
    put("SceneInfo", kToMix, {0, 6, 31}, 1);
    EXPECT_FALSE(ParameterLink::isLinkFailure(write("Mixing", kMixRelation, {30}, 128)));
    EXPECT_EQ(get("SceneInfo", kToMix, {0, 6, 31}), 0);
    put("SceneInfo", kToMix, {0, 6, 70}, 0);
    put("SceneInfo", kToMix, {0, 6, 71}, 1);
    write("Mixing", kMixRelation, {71}, 128);
    EXPECT_EQ(get("SceneInfo", kToMix, {0, 6, 70}), 0);
    ParameterLink::ConversionWrites raw(console.links());
    for (uint32_t mix : {30u, 31u, 70u, 71u})
        set("Mixing", kMixRelation, {mix}, 0);
    for (uint32_t ch : {4u, 5u})
        set("Mixing", kRelation, {ch}, 0);
}

} // namespace

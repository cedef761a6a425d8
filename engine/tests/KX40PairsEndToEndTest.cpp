// Stereo input pairs through a KX40 and back. A TQ show's eight stereo
// inputs each hold a digital gain and a delay of their own, and each of
// their sixteen channels a level of its own, none of them a default of
// either console. The TQ keeps one gain and one delay per stereo input (a
// value written on one channel is put on its partner too), so those are the
// same on both channels of a pair; the levels are not. After TQ to
// ".KX40ALL" through convert_driver, the KX40 file loaded into the console
// software inside this test holds each channel's converted value, every
// stereo input is a pair there, and the console's stereo-link states follow
// the relations it loaded; from that file back to TQ every channel holds
// what it was sent with. A KX40 pair whose two channels hold different gains
// reaches TQ with the second channel's, and the run names the pair.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Broker.h"
#include "ConsoleBoot.h"
#include "ConsoleLinks.h"
#include "DevCtrlAbstractTask.h"
#include "Kx40Model.h"
#include "MMSStLinkInfo.h"
#include "RealKx40Console.h"
#include "TQ.h"
#include "TQShowIO.h"
#include "support/EndToEnd.h"
#include "support/KX40ConsoleProcess.h"

namespace {

using namespace testing_support;

constexpr int kScene = 1;
constexpr int kFirstStereoInput = 72;
constexpr int kLastStereoInput = 87;

// The values of a stereo input's channel and how the KX40 holds them: the
// TQ's gains and delays are tenths of the KX40's (a delay comes back whole
// only as an even number of TQ steps).
struct PairValue {
    const char* tq;
    const char* kx40;  // the value's node under "/Mixing/InputChannel:N/"
    int factor;        // KX40 value = TQ value * factor
    int (*sent)(int channel);
};

// One per stereo input, set on its first channel: different from one
// input to the next and from zero, the default of both consoles.
int Gain(int channel) {
    const int k = (channel - kFirstStereoInput) / 2;
    return (k % 2 == 0 ? 1 : -1) * (7 + 5 * k);
}
// A gain no stereo input of the show holds.
constexpr int kSplitGain = -61;
int Delay(int channel) { return 40 + 26 * ((channel - kFirstStereoInput) / 2); }

const PairValue kPerInput[] = {
    {"kInputDigitalGain/kDigiGain", "Input:0/Gain:0", 10, Gain},
    {"kInputDelay/kDelayTime", "Delay:0/Time:0", 10, Delay},
};

// One per channel, in TQ fader steps (0 dB is 823): the two channels of a
// pair differ.
int Level(int channel) { return 300 + 31 * (channel - kFirstStereoInput); }

std::vector<uint8_t> TQShow() {
    ModelPtr m(TQ::create());
    for (int ch = kFirstStereoInput; ch <= kLastStereoInput; ++ch) {
        if (ch % 2 == 0)
            for (const PairValue& v : kPerInput)
                Set(*m, v.tq, ch, v.sent(ch));
        Set(*m, "kInputDelay/kDelayOn", ch, 1);
        Set(*m, "kInputFader", ch, Level(ch));
    }
    // The TQ puts a stereo input's gain and delay on both of its channels.
    for (int ch = kFirstStereoInput + 1; ch <= kLastStereoInput; ch += 2)
        for (const PairValue& v : kPerInput)
            EXPECT_EQ(Get(*m, v.tq, ch), v.sent(ch)) << v.tq << " input " << ch + 1;
    m->StoreCurrentSceneMemory(kScene);
    m->SetTitle("Pairs", kScene);
    m->ResetMixerMemory(nullptr);
    return tq::testing::EncodeShow(*m);
}

int ReadInt(Kx40::Kx40Console& console, const std::string& address) {
    OVariant value;
    const Kx40::ConsoleResult r = console.getValue(address, value);
    EXPECT_TRUE(r.ok()) << address << ": " << r.message;
    return r.ok() ? static_cast<int>(value.getInteger()) : -99999;
}

std::string Input(int channel, const char* node) {
    return "/Mixing/InputChannel:" + std::to_string(channel) + "/" + node;
}

// The stereo-link state a relation stands for: 1 the first of a pair, 2 its
// partner, 0 unlinked.
uint32_t StateOfRelation(int relation) { return relation == 128 ? 1u : relation == 1 ? 2u : 0u; }

[[maybe_unused]] ::testing::Environment* const g_console =
    ::testing::AddGlobalTestEnvironment(new KX40ConsoleProcess("kx40_pairs_end_to_end_tests"));

using KX40PairsEndToEndTest = KX40RunTest;

TEST_F(KX40PairsEndToEndTest, EachChannelOfAStereoInputKeepsItsValuesThroughAKX40) {
    WriteFile(Path("pairs.TQF"), TQShow());
    const DriverResult there = Convert(Path("pairs.TQF"), {Path("pairs.KX40ALL")});
    ASSERT_EQ(there.exitCode, 0) << there.output;
    ASSERT_NE(there.output.find("\ndone\n"), std::string::npos) << there.output;

    {
        // The KX40 file in the console: each channel's converted value, every
        // stereo input a pair, and the links' states as the relations say.
        Kx40::RealKx40Console console;
        ModelPtr kx40(kx40::CreateKx40Model(console));
        // Ready as the engine makes it: the console is up and reset before
        // the test writes to it.
        kx40->Ready();
        DeviceControl::Broker& broker = DeviceControl::Broker::getInstance();
        void* object = nullptr;
        ASSERT_EQ(broker.acquireObject(&object, DeviceControl::kParameterLinksItem), 0u);
        auto* links = static_cast<ParameterLink::ConsoleLinks*>(object);
        ASSERT_NE(links, nullptr);
        ParameterLink::MMSStLinkInfo* info = links->manager().mainInfo();
        ASSERT_NE(info, nullptr);
        // Before the load the console links what the file does not: a pair
        // of mono inputs, and not the first stereo input.
        const std::pair<int, int> before[] = {{10, 128}, {11, 1}, {72, 0}, {73, 0}};
        for (const auto& [ch, relation] : before)
            ASSERT_TRUE(console.setValue(Input(ch, "Signal:0/Relation:0"), OVariant(relation)).ok());
        ASSERT_EQ(info->getState(0, 10), 1u);
        ASSERT_EQ(info->getState(0, 72), 0u);

        // The KX40 model reads a show file through the console; the links'
        // states then follow the relations loaded, in every table.
        kx40->LoadData(Path("pairs.KX40ALL"));
        const struct {
            const char* channel;
            uint32_t kind, count;
        } tables[] = {{"InputChannel", 0, 144}, {"Mix", 1, 72}, {"Matrix", 2, 36}};
        for (const auto& t : tables)
            for (uint32_t ch = 0; ch < t.count; ++ch) {
                const std::string address =
                    std::string("/Mixing/") + t.channel + ":" + std::to_string(ch) + "/Signal:0/Relation:0";
                EXPECT_EQ(info->getState(t.kind, ch), StateOfRelation(ReadInt(console, address))) << address;
            }
        EXPECT_EQ(info->getState(0, 10), 0u);
        EXPECT_EQ(broker.releaseObject(&object, DeviceControl::kParameterLinksItem), 0u);

        // The scene (the KX40 counts scenes in hundredths): each channel's
        // converted value and every stereo input a pair.
        kx40->SetCurrentSceneMemory(kScene * 100);
        for (int ch = kFirstStereoInput; ch <= kLastStereoInput; ++ch) {
            for (const PairValue& v : kPerInput)
                EXPECT_EQ(ReadInt(console, Input(ch, v.kx40)), v.sent(ch) * v.factor) << v.kx40 << " input " << ch + 1;
            EXPECT_EQ(ReadInt(console, Input(ch, "Signal:0/Relation:0")), ch % 2 == 0 ? 128 : 1) << "input " << ch + 1;
            EXPECT_EQ(info->getState(0, uint32_t(ch)), ch % 2 == 0 ? 1u : 2u) << "input " << ch + 1;
        }
        // No link copied a channel's level onto its partner: the two
        // channels of a pair keep levels as far apart as they were sent.
        for (int ch = kFirstStereoInput; ch <= kLastStereoInput; ch += 2)
            EXPECT_LT(ReadInt(console, Input(ch, "Fader:0/Level:0")), ReadInt(console, Input(ch + 1, "Fader:0/Level:0")))
                << "inputs " << ch + 1 << " and " << ch + 2;

        // The same show with the first stereo input's first channel at a
        // gain of its own, saved as a KX40 file for the way back.
        console.openConversionWrites();
        EXPECT_TRUE(console.setValue(Input(72, "Input:0/Gain:0"), OVariant(kSplitGain * 10)).ok());
        EXPECT_TRUE(console.closeConversionWrites().ok());
        kx40->StoreCurrentSceneMemory(kScene);
        kx40->SaveData(dir.path(), QStringLiteral("split.KX40ALL"));
    }

    const DriverResult back = Convert(Path("pairs.KX40ALL"), {Path("back.TQF")});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    EXPECT_EQ(back.output.find("not a stereo pair"), std::string::npos) << back.output;
    EXPECT_EQ(back.output.find("hold different"), std::string::npos) << back.output;
    auto tq = ReadBack(TQ::create(), Path("back.TQF"), kScene);
    for (int ch = kFirstStereoInput; ch <= kLastStereoInput; ++ch) {
        for (const PairValue& v : kPerInput)
            EXPECT_EQ(Get(*tq, v.tq, ch), v.sent(ch)) << v.tq << " input " << ch + 1;
        EXPECT_EQ(Get(*tq, "kInputDelay/kDelayOn", ch), 1) << "input " << ch + 1;
        EXPECT_EQ(Get(*tq, "kInputFader", ch), Level(ch)) << "input " << ch + 1;
    }

    // A KX40 pair whose two channels hold different gains: the TQ's stereo
    // input takes the second channel's, and the run names the first's loss.
    const DriverResult split = Convert(Path("split.KX40ALL"), {Path("split.TQF")});
    ASSERT_EQ(split.exitCode, 0) << split.output;
    EXPECT_NE(split.output.find(": inputs 73 and 74 hold different digital gains: the TQ keeps one per stereo "
                                "input, that of input 74 is carried\n"),
              std::string::npos)
        << split.output;
    EXPECT_EQ(split.output.find("inputs 75 and 76 hold different"), std::string::npos) << split.output;
    auto tqSplit = ReadBack(TQ::create(), Path("split.TQF"), kScene);
    for (int ch : {72, 73})
        EXPECT_EQ(Get(*tqSplit, "kInputDigitalGain/kDigiGain", ch), Gain(73)) << "input " << ch + 1;
}

}  // namespace

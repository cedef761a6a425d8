// What the KX40 directions keep and what they say, through convert_driver.
// A plain show (made from a JN8S file) reaches a KX40 with no refused value:
// what the KX40 keeps of its own is named once per kind in a few lines. On
// the way back the run names the KX40's scenes as its user knows them and
// names no stereo pair the show does not break. A TQ show's bus types, pan
// modes and balances, away from both consoles' defaults, come back as the
// source show holds them.

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <string>
#include <vector>

#include "JN8S.h"
#include "ModelFiles.h"
#include "TQ.h"
#include "TQShowIO.h"
#include "support/EndToEnd.h"

namespace {

using namespace testing_support;

int LeftOutLines(const std::string& output) {
    int lines = 0;
    for (std::size_t at = output.find("\nleft-out "); at != std::string::npos; at = output.find("\nleft-out ", at + 1))
        ++lines;
    return lines;
}

bool Has(const std::string& output, const std::string& line) {
    return output.find("\n" + line + "\n") != std::string::npos;
}

// Two scenes of a JN8S show with nothing set but a fader each.
std::vector<uint8_t> PlainJn8sShow() {
    ModelPtr m(JN8S::create());
    Set(*m, "kInputFader", 0, 0, 700);
    m->StoreCurrentSceneMemory(1);
    m->SetTitle("One", 1);
    Set(*m, "kInputFader", 1, 0, 600);
    m->StoreCurrentSceneMemory(2);
    m->SetTitle("Two", 2);
    m->ResetMixerMemory(nullptr);
    return model_files::Encode(*m);
}

using KX40FidelityEndToEndTest = KX40RunTest;

TEST_F(KX40FidelityEndToEndTest, APlainShowReachesTheKX40WithNoRefusedDefaults) {
    WriteFile(Path("plain.JN8"), PlainJn8sShow());
    const DriverResult toTq = RunDriver({"--source", Path("plain.JN8"), "--target", Path("plain.TQF")});
    ASSERT_EQ(toTq.exitCode, 0) << toTq.output;
    const DriverResult there = RunDriver({"--source", Path("plain.TQF"), "--target", Path("plain.KX40ALL")});
    ExpectDone(there, 0);
    // What the KX40 keeps of its own: each kind once, with its count, in few
    // enough lines for the window to show them all.
    EXPECT_TRUE(Has(there.output, "left-out KX40 has no second-dynamics type 'gate': 88 channels keep the KX40 default"))
        << there.output;
    EXPECT_TRUE(Has(there.output, "left-out KX40 has no GEQ rack type 'effect': 12 racks keep the KX40 default"))
        << there.output;
    EXPECT_GT(LeftOutLines(there.output), 0) << there.output;
    EXPECT_LE(LeftOutLines(there.output), 8) << there.output;
    EXPECT_EQ(there.output.find("refused by the KX40 model"), std::string::npos) << there.output;

    // Back from the KX40: its scenes are 1.00 and 2.00, and no line speaks of
    // a stereo pair (no pair of the show is broken, and the library entries
    // have no inputs of their own).
    ASSERT_TRUE(QFile::copy(Path("plain.KX40ALL"), Path("again.KX40ALL")));
    const DriverResult back = RunDriver({"--source", Path("again.KX40ALL"), "--target", Path("again.TQF")});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    EXPECT_EQ(back.output.find("scenes 100"), std::string::npos) << back.output;
    EXPECT_EQ(back.output.find("scene 100"), std::string::npos) << back.output;
    if (back.refusedValues > 0)
        EXPECT_NE(back.output.find(" in scenes 1.00-2.00 "), std::string::npos) << back.output;
    EXPECT_EQ(back.output.find("stereo pair"), std::string::npos) << back.output;
}

// Values whose KX40 place exists and that differ from both consoles'
// defaults, scene by scene: they come back as the source show holds them.
struct RoundTripValue {
    const char* label;
    int first, last, step;  // the channels set
    int (*value)(int scene, int channel);
};

const RoundTripValue kRoundTrip[] = {
    {"kMixBusType/kBusType", 0, 23, 1, [](int scene, int mix) { return (mix + scene) % 2 + 1; }},
    {"kMixBalance/kBalance", 0, 22, 2, [](int scene, int mix) { return -10 - scene - mix; }},
    {"kMatrixBalance/kBalance", 0, 6, 2, [](int scene, int matrix) { return 12 + scene + matrix; }},
    {"kInputPan/kPanMode/72-87", 72, 86, 2, [](int scene, int ch) { return (ch / 2 + scene) % 2 ? 3 : 0; }},
};

TEST_F(KX40FidelityEndToEndTest, BusTypesPanModesAndBalancesComeBack) {
    constexpr int kScenes = 3;
    {
        ModelPtr m(TQ::create());
        for (int scene = 1; scene <= kScenes; ++scene) {
            // A balance is a stereo pair's: the mixes and matrices are paired.
            for (int mix = 0; mix < 24; ++mix)
                Set(*m, "kMixPair/kPair", mix, 1);
            for (int matrix = 0; matrix < 8; ++matrix)
                Set(*m, "kMatrixPair/kPair", matrix, 1);
            for (const RoundTripValue& v : kRoundTrip)
                for (int ch = v.first; ch <= v.last; ch += v.step)
                    Set(*m, v.label, ch, v.value(scene, ch));
            m->StoreCurrentSceneMemory(scene);
        }
        m->ResetMixerMemory(nullptr);
        WriteFile(Path("show.TQF"), tq::testing::EncodeShow(*m));
    }
    const DriverResult all = RunDriver({"--source", Path("show.TQF"), "--target", Path("all.KX40ALL"), "--from", "1",
                                        "--to", "3"});
    ASSERT_EQ(all.exitCode, 0) << all.output;
    const DriverResult back = RunDriver({"--source", Path("all.KX40ALL"), "--target", Path("back.TQF")});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    for (int scene = 1; scene <= kScenes; ++scene) {
        SCOPED_TRACE(scene);
        auto sent = ReadBack(TQ::create(), Path("show.TQF"), scene);
        auto came = ReadBack(TQ::create(), Path("back.TQF"), scene);
        for (const RoundTripValue& v : kRoundTrip)
            for (int ch = v.first; ch <= v.last + 1; ++ch)
                EXPECT_EQ(Get(*came, v.label, ch), Get(*sent, v.label, ch)) << v.label << " " << ch;
    }
}

}  // namespace

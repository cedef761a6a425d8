// What the KX40 directions keep and what they say, through convert_driver.
// A plain show (made from a JN8S file) reaches a KX40 with no refused value:
// what the KX40 keeps of its own is named once per kind in a few lines. On
// the way back the TQ refuses none of the KX40's own values and no stereo
// pair is named. The same show, its first scene's first stereo input taken
// out of its pair with levels of its own and its stamp set to 1999 in the
// console software inside this test, names the pair once, in a finished
// sentence, and the stamp, in the scene as the KX40's user numbers it.

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <string>
#include <vector>

#include "ConsoleBoot.h"
#include "JN8S.h"
#include "Kx40Model.h"
#include "ModelFiles.h"
#include "RealKx40Console.h"
#include "support/EndToEnd.h"
#include "support/KX40ConsoleProcess.h"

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

// The scene-information key of a scene's year.
constexpr int kYearKey = 20;

[[maybe_unused]] ::testing::Environment* const g_console =
    ::testing::AddGlobalTestEnvironment(new KX40ConsoleProcess("kx40_fidelity_end_to_end_tests"));

using KX40FidelityEndToEndTest = KX40RunTest;

TEST_F(KX40FidelityEndToEndTest, APlainShowGoesBothWaysWithoutRefusalsAndABrokenPairIsNamedOnce) {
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

    // Back from the KX40: the TQ takes every value of it, the KX40's own
    // among them, and no line speaks of a stereo pair (no pair of the show
    // is broken, and the library entries have no inputs of their own).
    const DriverResult back = RunDriver({"--source", Path("plain.KX40ALL"), "--target", Path("again.TQF")});
    ExpectDone(back, 0);
    EXPECT_EQ(back.output.find("stereo pair"), std::string::npos) << back.output;

    // The same KX40 show with scene 1.00's inputs 73 and 74 taken out of
    // their pair, each at a level of its own, input 6 at a level between
    // two TQ steps, and the scene stamped in 1999.
    {
        Kx40::RealKx40Console console;
        ModelPtr kx40(kx40::CreateKx40Model(console));
        // Ready as the engine makes it: the console is up and reset before
        // the test writes to it.
        kx40->Ready();
        kx40->LoadData(Path("plain.KX40ALL"));
        kx40->SetCurrentSceneMemory(100);
        console.openConversionWrites();
        for (const auto& [address, value] : {std::pair{"/Mixing/InputChannel:72/Signal:0/Relation:0", 0},
                                             std::pair{"/Mixing/InputChannel:73/Signal:0/Relation:0", 0},
                                             std::pair{"/Mixing/InputChannel:72/Fader:0/Level:0", -1000},
                                             std::pair{"/Mixing/InputChannel:73/Fader:0/Level:0", -2000},
                                             std::pair{"/Mixing/InputChannel:5/Fader:0/Level:0", -13700}})
            EXPECT_TRUE(console.setValue(address, OVariant(value)).ok()) << address;
        EXPECT_TRUE(console.closeConversionWrites().ok());
        kx40->StoreCurrentSceneMemory(1);
        EXPECT_TRUE(console.setSceneInfoNumber(kYearKey, "1.00", 1999).ok());
        kx40->SetCurrentSceneMemory(200);  // the current memory keeps its pairs
        kx40->SaveData(dir.path(), QStringLiteral("broken.KX40ALL"));
    }
    const DriverResult broken = RunDriver({"--source", Path("broken.KX40ALL"), "--target", Path("broken.TQF")});
    ExpectDone(broken, 1);
    // The pair is named once, in a finished sentence, in the scene as the
    // KX40's user numbers it; so are the stamp, never wrapped into a year,
    // and the level the TQ has no step for.
    const std::string pair = "inputs 73 and 74 are not a stereo pair, so what they hold was not carried over; the "
                             "KX40's defaults were written in its place.\n";
    const std::size_t at = broken.output.find(pair);
    ASSERT_NE(at, std::string::npos) << broken.output;
    EXPECT_EQ(broken.output.find("not a stereo pair", at + pair.size()), std::string::npos) << broken.output;
    EXPECT_EQ(broken.output.rfind("\nleft-out Scene 1.00", at), broken.output.rfind("\nleft-out ", at))
        << broken.output;
    const std::size_t stamp = broken.output.find(": its time stamp could not be copied (the KX40 time stamp 1999-");
    ASSERT_NE(stamp, std::string::npos) << broken.output;
    EXPECT_EQ(broken.output.rfind("\nleft-out Scene 1.00 \"", stamp), broken.output.rfind("\nleft-out ", stamp))
        << broken.output;
    EXPECT_NE(broken.output.find(": 1 value refused by the TQ model, in scene 1.00\n"), std::string::npos)
        << broken.output;
    EXPECT_EQ(broken.output.find("scene 100"), std::string::npos) << broken.output;
    EXPECT_EQ(broken.output.find("65535"), std::string::npos) << broken.output;
}

}  // namespace

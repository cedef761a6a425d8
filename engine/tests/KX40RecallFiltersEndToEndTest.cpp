// A KX40 show whose recall filters are set still gives up what it stores.
// The console leaves isolated and recall-safe channels alone when it
// recalls a scene, and recalls no library entry onto an isolated channel;
// the KX40 model reads a source by recalling into the console, so a source
// with those settings must still carry each scene's and each library
// entry's own values. The show is made in the console software inside this
// test from a TQ show: its scene (which also carries a focus) and library
// entries hold values that differ from the current memory and from both
// consoles' defaults. Through convert_driver to TQ, read back with the TQ
// decoder, every checked value is the stored one; the KX40 file written
// from TQ holds the show's mute safe and the initial data's filters; and a
// KX40 model that has read the show still writes it with its own filter
// settings.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringLiteral>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleBoot.h"
#include "Kx40Model.h"
#include "RealKx40Console.h"
#include "ShowFiles.h"
#include "TQ.h"
#include "TQShowIO.h"
#include "support/EndToEnd.h"
#include "support/KX40ConsoleProcess.h"
#include "utilities/Exceptions.h"

namespace {

using namespace testing_support;

constexpr int kScene = 1;

// A value the scene (and, where an entry is named, a library entry stored
// from channel 0) holds, in TQ units, at its KX40 address; the KX40's
// current memory holds another when the show is saved. Input 1 and mix 1
// are isolated, input 3 is recall-safe, input 5 has no filter of its own.
struct Checked {
    const char* tq;
    int channel;
    int stored;
    int step;  // the KX40's step in TQ units: a value comes back within it
    const char* kx40;
    int category;  // the library entry stored from channel 0, or 0
    int kind;      // 0 input EQ, 1 output EQ
    const char* channelKind;
    const char* eqType;
    const char* title;
    int library;  // the TQ library the entry arrives in
};
const Checked kChecked[] = {
    {"kInputFader", 0, 512, 0, "/Mixing/InputChannel:0/Fader:0/Level:0", 0, 0, "", "", "", 0},
    {"kInputFader", 2, 577, 0, "/Mixing/InputChannel:2/Fader:0/Level:0", 0, 0, "", "", "", 0},
    {"kInputFader", 4, 641, 0, "/Mixing/InputChannel:4/Fader:0/Level:0", 0, 0, "", "", "", 0},
    {"kMixFader", 0, 603, 0, "/Mixing/Mix:0/Fader:0/Level:0", 0, 0, "", "", "", 0},
    {"kInputEQ/kEQ2G", 0, 95, 5, "/Mixing/InputChannel:0/PEQ:0/Bank:0/Band:1/Gain:0", 49, 0, "InputChannel",
     "/Mixing/InputChannel:0/PEQ:0/Bank:0/Type:0", "InEqFromScene", 5},
    {"kMixEQ/kEQ2G", 0, -115, 5, "/Mixing/Mix:0/PEQ:0/Bank:0/Band:1/Gain:0", 60, 1, "Mix",
     "/Mixing/Mix:0/PEQ:0/Bank:0/Type:0", "MixEqFromScene", 6},
};

// The filter settings of the source, each switched on.
const char* const kFilterSettings[] = {
    "/Setup/Isolate:0/InputChannel:0",
    "/Setup/Isolate:0/Mix:0",
    "/Setup/InputChannel:2/RecallSafe:0/On:0",
    "/Setup/RecallSafe:0/InputChannel:2/Fader:0",
};
constexpr int kEntryNumber = 40;

// Mute safe is a setup value both consoles carry, beside the filters: the
// channels it is on in the show (it is off by default on both).
constexpr int kMuteSafe[] = {1, 6};
std::string MuteSafeAddress(int channel) {
    return "/Setup/InputChannel:" + std::to_string(channel) + "/MuteSafe:0/On:0";
}

int ReadInt(Kx40::Kx40Console& console, const std::string& address) {
    OVariant value;
    const Kx40::ConsoleResult r = console.getValue(address, value);
    EXPECT_TRUE(r.ok()) << address << ": " << r.message;
    return r.ok() ? static_cast<int>(value.getInteger()) : -99999;
}

void WriteInt(Kx40::Kx40Console& console, const std::string& address, int value) {
    console.openConversionWrites();
    const Kx40::ConsoleResult r = console.setValue(address, OVariant(value));
    EXPECT_TRUE(r.ok()) << address << ": " << r.message;
    EXPECT_TRUE(console.closeConversionWrites().ok());
}

// The current memory's value: far from the stored one, toward zero.
int Other(int kx40Value) { return kx40Value > 0 ? kx40Value - 400 : kx40Value + 400; }

std::vector<uint8_t> TQShow() {
    ModelPtr m(TQ::create());
    for (const Checked& c : kChecked)
        Set(*m, c.tq, c.channel, c.stored);
    for (int ch : kMuteSafe)
        Set(*m, "kMuteSafeInput/kMuteSafeOn", ch, 1);
    m->StoreCurrentSceneMemory(kScene);
    m->SetTitle("Filters", kScene);
    m->ResetMixerMemory(nullptr);
    return tq::testing::EncodeShow(*m);
}

[[maybe_unused]] ::testing::Environment* const g_console =
    ::testing::AddGlobalTestEnvironment(new KX40ConsoleProcess("kx40_recall_filters_end_to_end_tests"));

using KX40RecallFiltersEndToEndTest = KX40RunTest;

TEST_F(KX40RecallFiltersEndToEndTest, AShowWithIsolatedRecallSafeAndFocusedPartsGivesUpWhatItStores) {
    WriteFile(Path("plain.TQF"), TQShow());
    const DriverResult there = Convert(Path("plain.TQF"), {Path("plain.KX40ALL")});
    ASSERT_EQ(there.exitCode, 0) << there.output;

    try {
        Kx40::RealKx40Console console;
        ModelPtr kx40(kx40::CreateKx40Model(console));
        // Ready as the engine makes it: the console is up and reset before
        // the test writes to it.
        kx40->Ready();
        // The KX40 file written from TQ: the show's mute safe, and every
        // filter switch as the console's initial data has it.
        const auto initialFile = console.initialLoadDataFile();
        ASSERT_TRUE(Kx40Host::loadShowFile(console, initialFile).ok());
        std::vector<int> initial;
        for (const char* setting : kFilterSettings)
            initial.push_back(ReadInt(console, setting));
        kx40->LoadData(Path("plain.KX40ALL"));
        for (std::size_t i = 0; i < std::size(kFilterSettings); ++i)
            EXPECT_EQ(ReadInt(console, kFilterSettings[i]), initial[i]) << kFilterSettings[i];
        for (int ch = 0; ch < 8; ++ch) {
            const bool on = ch == kMuteSafe[0] || ch == kMuteSafe[1];
            EXPECT_EQ(ReadInt(console, MuteSafeAddress(ch)), on ? 1 : 0) << MuteSafeAddress(ch);
        }
        kx40->SetCurrentSceneMemory(kScene * 100);
        std::vector<int> stored;
        for (const Checked& c : kChecked)
            stored.push_back(ReadInt(console, c.kx40));
        for (const Checked& c : kChecked) {
            if (c.category == 0)
                continue;
            OVariant type;
            ASSERT_TRUE(console.getValue(c.eqType, type).ok()) << c.eqType;
            ASSERT_TRUE(console.setFinished(Kx40::WaitProcessing::Store, false).ok());
            const Kx40::ConsoleResult r =
                console.storeEQ(c.kind, kEntryNumber, c.channelKind, c.title, type.getString() ? type.getString() : "");
            ASSERT_TRUE(r.ok()) << c.title << ": " << r.message;
        }
        // The current memory differs from the scene, the filters are on and
        // the scene's focus is on (naming no channel).
        for (std::size_t i = 0; i < std::size(kChecked); ++i)
            WriteInt(console, kChecked[i].kx40, Other(stored[i]));
        for (const char* setting : kFilterSettings)
            WriteInt(console, setting, 1);
        ASSERT_TRUE(console.setSceneInfoText(7, "1.00", "Halden").ok());
        ASSERT_TRUE(console.setSceneInfoNumber(9, "1.00", 1).ok());
        kx40->SaveData(dir.path(), QStringLiteral("filters.KX40ALL"));
        kx40.reset();

        // A model that reads the show recalls the stored values, and writes
        // the show again with its filters as they were.
        ModelPtr reader(kx40::CreateKx40Model(console));
        // Ready as the engine makes it: the console is up and reset before
        // the test writes to it.
        reader->Ready();
        reader->LoadData(Path("filters.KX40ALL"));
        reader->SetCurrentSceneMemory(kScene * 100);
        for (std::size_t i = 0; i < std::size(kChecked); ++i)
            EXPECT_EQ(ReadInt(console, kChecked[i].kx40), stored[i]) << kChecked[i].kx40 << " (current memory " << Other(stored[i]) << ")";
        reader->SaveData(dir.path(), QStringLiteral("again.KX40ALL"));
        reader->LoadData(Path("again.KX40ALL"));
        for (const char* setting : kFilterSettings)
            EXPECT_EQ(ReadInt(console, setting), 1) << setting;
        for (int ch : kMuteSafe)
            EXPECT_EQ(ReadInt(console, MuteSafeAddress(ch)), 1) << MuteSafeAddress(ch);
        int32_t focus = 0;
        std::string unused;
        ASSERT_TRUE(console.getSceneInfo(9, "1.00", focus, unused, 0).ok());
        EXPECT_EQ(focus, 1);
    } catch (ConverterException* raw) {
        const std::unique_ptr<ConverterException> e(raw);
        FAIL() << e->what();
    }

    const DriverResult back = Convert(Path("filters.KX40ALL"), {Path("back.TQF")});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    auto tq = ReadBack(TQ::create(), Path("back.TQF"), kScene);
    for (const Checked& c : kChecked)
        EXPECT_NEAR(Get(*tq, c.tq, c.channel), c.stored, c.step) << c.tq << " " << c.channel + 1;
    for (int ch = 0; ch < 8; ++ch) {
        const bool on = ch == kMuteSafe[0] || ch == kMuteSafe[1];
        EXPECT_EQ(Get(*tq, "kMuteSafeInput/kMuteSafeOn", ch), on ? 1 : 0) << "mute safe " << ch + 1;
    }

    // Each library entry holds channel 0 of the scene, not of the current
    // memory.
    for (const Checked& c : kChecked) {
        if (c.category == 0)
            continue;
        int found = -1;
        for (int e = tq->GetLibraryMin(c.library); e <= tq->GetLibraryMax(c.library) && found < 0; ++e) {
            if (!tq->LibraryHasValidData(c.library, e))
                continue;
            std::string title = tq->GetTitle(c.category, e);
            title.erase(title.find_last_not_of(std::string(" \0", 2)) + 1);
            if (title == c.title)
                found = e;
        }
        ASSERT_GE(found, 0) << c.title << "\n" << back.output;
        tq->ResetMixerMemory(nullptr);
        int variant = 0;
        tq->SetCurrentLibraryMemory("KX40", c.category, found, c.category, &variant);
        EXPECT_NEAR(Get(*tq, c.tq, 0), c.stored, c.step) << c.title;
    }
}

}  // namespace

// Dynamics library entries of a KX40 show, read one after the other as a
// conversion reads them: an entry recalled straight over the one before it
// (same preset type, memory untouched in between) leaves the console's
// memory byte for byte as the recall over the initial scene does, and a
// change between two entries sends the next one the long way again. The
// show is made from a TQ show whose entries hold gates and compressors with
// values of their own, through convert_driver.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ConsoleBoot.h"
#include "KX40Mixer.h"
#include "Kx40Model.h"
#include "RealKx40Console.h"
#include "TQ.h"
#include "TQShowIO.h"
#include "support/EndToEnd.h"
#include "support/KX40ConsoleProcess.h"
#include "utilities/Exceptions.h"

namespace {

using namespace testing_support;

constexpr int kTQDynamicsLibrary = 7;
constexpr int kKX40DynamicsLibrary = 7;
constexpr int kDynamics = 62;
constexpr int kGate = 0, kDucking = 1, kCompressor = 2, kExpander = 3, kDeEsser = 6;

// The entries in their order: runs of one type and changes of type, so
// that some are read straight over an entry of their own type and some
// over another type; two de-esser entries (the channel's other processor)
// in a row among them.
struct DynamicsEntry {
    int type;
    int threshold;
    int attack;
};
constexpr DynamicsEntry kEntries[] = {
    {kGate, -300, 20},        {kGate, -150, 60},        {kCompressor, -200, 30}, {kCompressor, -120, 80},
    {kCompressor, -350, 10},  {kGate, -420, 40},        {kGate, -90, 90},        {kDeEsser, -250, 20},
    {kDeEsser, -100, 20},     {kExpander, -250, 50},
    {kDucking, -180, 70},     {kCompressor, -60, 25},
};

std::vector<uint8_t> TQShowWithDynamicsEntries() {
    ModelPtr m(TQ::create());
    const int first = m->GetLibraryPreset(kDynamics) + m->GetLibraryMin(kTQDynamicsLibrary);
    int number = first;
    for (const DynamicsEntry& e : kEntries) {
        m->ResetMixerMemory(nullptr);
        m->PreLibraryConversionSetup();
        // A de-esser is a type of the channel's second processor.
        const std::string processor = e.type == kDeEsser ? "kInputDynamics2/" : "kInputDynamics1/";
        Set(*m, (processor + "kDynaType").c_str(), 0, e.type);
        Set(*m, (processor + "kDynaThreshold").c_str(), 0, e.threshold);
        Set(*m, (processor + "kDynaAttack").c_str(), 0, e.attack);
        m->StoreCurrentLibraryMemory("KX40", kDynamics, number, e.type == kDeEsser ? 1 : 0);
        m->SetTitle("Dyn" + std::to_string(number), kDynamics, number);
        ++number;
    }
    m->ResetMixerMemory(nullptr);
    m->StoreCurrentSceneMemory(1);
    return tq::testing::EncodeShow(*m);
}

[[maybe_unused]] ::testing::Environment* const g_console =
    ::testing::AddGlobalTestEnvironment(new KX40ConsoleProcess("kx40_dynamics_library_end_to_end_tests"));

using KX40DynamicsLibraryEndToEndTest = KX40RunTest;

TEST_F(KX40DynamicsLibraryEndToEndTest, EntriesReadOneAfterAnotherLeaveTheMemoryOfTheLongWay) {
    WriteFile(Path("dynamics.TQF"), TQShowWithDynamicsEntries());
    const DriverResult there = Convert(Path("dynamics.TQF"), {Path("dynamics.KX40ALL")});
    ASSERT_EQ(there.exitCode, 0) << there.output;

    try {
        Kx40::RealKx40Console console;
        ModelPtr model(kx40::CreateKx40Model(console));
        auto* kx40 = dynamic_cast<kx40::KX40Mixer*>(model.get());
        ASSERT_NE(kx40, nullptr);
        kx40->Ready();
        kx40->LoadData(Path("dynamics.KX40ALL"));

        std::vector<int> entries;
        for (int i = kx40->GetLibraryMin(kKX40DynamicsLibrary); i <= kx40->GetLibraryMax(kKX40DynamicsLibrary); ++i)
            if (kx40->LibraryHasValidData(kKX40DynamicsLibrary, i))
                entries.push_back(i);
        ASSERT_EQ(entries.size(), std::size(kEntries)) << there.output;

        const auto recall = [&](int entry) {
            int result = 0;
            kx40->SetCurrentLibraryMemory("TQ", kDynamics, entry, kDynamics, &result);
            EXPECT_GE(result, 0) << "entry " << entry;
        };
        const auto sameAs = [&](const Kx40::MemoryImage& image) {
            bool same = false;
            EXPECT_TRUE(console.compareMemoryImage(image, same).ok());
            return same;
        };

        // The long way: the initial scene before every entry.
        kx40->setSpareDynamicsResets(false);
        std::vector<Kx40::MemoryImage> longWay(entries.size());
        for (std::size_t k = 0; k < entries.size(); ++k) {
            recall(entries[k]);
            ASSERT_TRUE(console.keepMemoryImage(longWay[k]).ok());
        }
        EXPECT_EQ(kx40->sparedDynamicsResets(), 0u);
        // The entries differ from each other in the memory.
        for (std::size_t k = 1; k < entries.size(); ++k)
            EXPECT_FALSE(sameAs(longWay[k - 1])) << "entry " << entries[k];

        // As a conversion reads them.
        kx40->setSpareDynamicsResets(true);
        for (std::size_t k = 0; k < entries.size(); ++k) {
            recall(entries[k]);
            EXPECT_TRUE(sameAs(longWay[k])) << "entry " << entries[k] << " (" << k << " in the run)";
        }
        // Every entry of the first processor read straight after another one
        // of it (the first one after the last of the long way); never a
        // de-esser entry, nor one read after it.
        std::size_t overAnother = 0;
        for (std::size_t k = 0; k < entries.size(); ++k)
            if (kEntries[k].type != kDeEsser && kEntries[(k + entries.size() - 1) % entries.size()].type != kDeEsser)
                ++overAnother;
        EXPECT_EQ(kx40->sparedDynamicsResets(), overAnother);

        // A value outside what an entry holds, changed between two entries
        // of one type: the next one is recalled over the initial scene.
        const unsigned long spared = kx40->sparedDynamicsResets();
        recall(entries[0]);
        EXPECT_EQ(kx40->sparedDynamicsResets(), spared + 1);
        console.openConversionWrites();
        ASSERT_TRUE(console.setValue("/Mixing/Matrix:0/Fader:0/Level:0", OVariant(-1000)).ok());
        ASSERT_TRUE(console.closeConversionWrites().ok());
        recall(entries[1]);
        EXPECT_EQ(kx40->sparedDynamicsResets(), spared + 1);
        EXPECT_TRUE(sameAs(longWay[1]));
    } catch (ConverterException* raw) {
        const std::unique_ptr<ConverterException> e(raw);
        FAIL() << e->what();
    }
}

}  // namespace

// The library store and recall engine on a booted console: each kind's
// entry is stored through the console's own library list (a preset file in
// the console's "Preset" folder) and recalled by device control, which the
// list hands the recall to. Values are written and read back through the
// model data collection, and each differs from the memory's default.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "CollectionBuilder.h"
#include "LibraryFunctions.h"
#include "LibraryKind.h"
#include "ModelDefineInterface.h"
#include "ModelResults.h"
#include "contents/ParameterSetTables.h"
#include "librarylist/LibraryList.h"
#include "olib_OVariant.h"
#include "plfu_paths.h"
#include "snapshot_api.h"
#include "support/BootedConsoleTest.h"
#include "support/ConsoleRegistry.h"
#include "support/StandInRegistry.h"

using namespace ModelFramework;
using namespace UI;
using nimbus_test::BootedConsoleTest;
using nimbus_test::ConsoleRegistry;
using nimbus_test::ScopedRegistry;

namespace {

class ConsoleLibrary : public BootedConsoleTest {
protected:
    void set(const std::string& address, const OVariant& value)
    {
        ASSERT_FALSE(failed(collection_->setValue(address.c_str(), uint32_t(address.size() + 1), value, false, 0)))
            << address;
    }
    OVariant value(const std::string& address)
    {
        return collection_->getValue(address.c_str(), uint32_t(address.size() + 1), false);
    }
    int32_t integer(const std::string& address) { return int32_t(value(address).getInteger()); }
    std::string text(const std::string& address)
    {
        const OVariant v = value(address);
        return v.getString() ? v.getString() : "";
    }
    // A recall is carried out by device control after the call returns.
    bool arrives(const std::string& address, int32_t expected)
    {
        return devctrl_test::ConsoleHarness::eventually([&] { return integer(address) == expected; });
    }
    // The default of an address, to make sure a test's value is not it.
    void differsFromDefault(const std::string& address, int32_t chosen)
    {
        EXPECT_NE(chosen, integer(address)) << address << " already holds the value";
    }
    static std::filesystem::path presetFolder()
    {
        const char* folder = plfu_getFolderPath("Preset");
        return folder ? folder : "";
    }
};

TEST_F(ConsoleLibrary, EachKindStoresAndRecallsAConsoleValue)
{
    // EQ of input channel 3 into item 5 of the input EQ library, onto channel 7.
    const std::string eqFrom = "/Mixing/InputChannel:3/PEQ:0/Bank:0/Band:1/Gain:0";
    const std::string eqOnto = "/Mixing/InputChannel:7/PEQ:0/Bank:0/Band:1/Gain:0";
    differsFromDefault(eqOnto, 450);
    set(eqFrom, OVariant(450));
    ASSERT_EQ(0u, store_EQ(0, 0, 5, "Vocal", "InputChannel", 3, 0, "Precise", false));
    ASSERT_EQ(0u, recall_EQ(0, 0, 5, "InputChannel", 7, 0, "Precise", false, 1, 0));
    EXPECT_TRUE(arrives(eqOnto, 450));

    // PEQ on a GEQ rack's side, back onto itself.
    const std::string peq = "/Mixing/GEQRack2:1/AB:0/PEQ:0/Band:2/Gain:0";
    differsFromDefault(peq, -300);
    set(peq, OVariant(-300));
    ASSERT_EQ(0u, store_PEQonGEQ(0, 2, "Cut", 1, 0, "Notch", false));
    set(peq, OVariant(120));
    ASSERT_EQ(0u, recall_PEQonGEQ(0, 2, 1, 0, "Notch", false, 0, 0));
    EXPECT_TRUE(arrives(peq, -300));

    // Dynamics of mix 2 onto mix 5: the recall names the type the item holds.
    const std::string dynFrom = "/Mixing/Mix:2/Dynamics:0/Bank:1/KX_Comp:0/Threshold:0";
    const std::string dynOnto = "/Mixing/Mix:5/Dynamics:0/Bank:1/KX_Comp:0/Threshold:0";
    differsFromDefault(dynOnto, -1800);
    set(dynFrom, OVariant(-1800));
    ASSERT_EQ(0u, store_DYNAMICS(0, 4, "Bus comp", "Mix", 2, 0, 1, "KX Comp", false));
    ASSERT_EQ(0u, recall_DYNAMICS(0, 4, "Mix", 5, 0, 1, "GATE", false, 0, 0));
    EXPECT_TRUE(arrives(dynOnto, -1800));

    // GEQ of rack 3, side 1, onto rack 0, side 0.
    const std::string geqFrom = "/Mixing/GEQRack2:3/AB:1/GEQ:0/Band:5/Gain:0";
    const std::string geqOnto = "/Mixing/GEQRack2:0/AB:0/GEQ:0/Band:5/Gain:0";
    differsFromDefault(geqOnto, 600);
    set(geqFrom, OVariant(600));
    ASSERT_EQ(0u, store_GEQ(0, 1, "Room", 3, 1, "31BandGEQ", 31, false));
    ASSERT_EQ(0u, recall_GEQ(0, 1, 0, 0, "31BandGEQ", false, 0, 0));
    EXPECT_TRUE(arrives(geqOnto, 600));

    // A whole input channel with phantom power, onto channel 11.
    const std::string hpfFrom = "/Mixing/InputChannel:10/HPF:0/Frequency:0";
    const std::string hpfOnto = "/Mixing/InputChannel:11/HPF:0/Frequency:0";
    differsFromDefault(hpfOnto, 1200);
    set(hpfFrom, OVariant(unsigned(1200)));
    ASSERT_EQ(0u, store_Ch(6, 0, 9, "Kick", "InputChannel", 10, 0, true, false, false, false));
    char option[16] = {};
    uint32_t length = 0;
    ASSERT_EQ(0u, getLibraryPresetOption(6, 9, option, sizeof option, &length));
    EXPECT_STREQ("+48V", option);
    ASSERT_EQ(0u, recall_Ch(6, 0, 9, "InputChannel", 11, 0, false, false, false, 0, 0));
    EXPECT_TRUE(arrives(hpfOnto, 1200));

    // An effect in rack 4, slot 2.
    const std::string effect = "/CoralRack/CoralRack2:4/PlugIn:2/LR:0/Parameter:7/Value:0";
    differsFromDefault(effect, 123);
    set(effect, OVariant(123));
    ASSERT_EQ(0u, store_Effect(29, 0, 1, "Hall", 4, 2, 0, false));
    set(effect, OVariant(7));
    ASSERT_EQ(0u, recall_Effect(29, 0, 1, 4, 2, 0, false, 0, 0));
    EXPECT_TRUE(arrives(effect, 123));

    // Every entry is a preset file in its kind's folder of the console's "Preset" folder.
    const std::filesystem::path preset = presetFolder();
    for (uint32_t kind : {0u, 1u, 2u, 3u, 6u, 29u}) {
        const std::filesystem::path folder = preset / MMSFUNC::getLibraryKindInfo(kind)->shortName;
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder), {})) << folder;
    }
    char title[16] = {};
    ASSERT_EQ(0u, setLibraryTitle(29, 1, "Plate"));
    ASSERT_EQ(0u, getLibraryTitle(29, 1, title, sizeof title, &length));
    EXPECT_STREQ("Plate", title);
}

TEST_F(ConsoleLibrary, MonitorEqAndUserSetupComeBackFromEntriesOfTheirLists)
{
    // Entries stored through the lists themselves, as the console keeps them.
    const std::string cue = "/Setup/Cue:1/PEQ:0/Band:3/Gain:0";
    differsFromDefault(cue, 250);
    set(cue, OVariant(250));
    const MMSFUNC::LibraryChannelMap eq{{"#Ch", OVariant("0", 1)},
                                        {"#BankNo", OVariant("1", 1)},
                                        {"#AllBand", OVariant("8", 1)},
                                        {"#_BankNoForOn", OVariant("INVALID", 7)}};
    MMSFUNC::ILibraryList* outputEq = snapshot_getLibraryList(1);
    ASSERT_NE(nullptr, outputEq);
    ASSERT_EQ(0u, outputEq->store("8", "Cue", 0, "Wedge", 0, &eq, "Flat [Cue]", "", 0, 0, 0, 0));
    set(cue, OVariant(-40));
    EXPECT_EQ(0u, recall_MonitorEQ(0, 8, "Cue", 1, "Flat", true, 0, 0));
    EXPECT_EQ(kLibraryKindMismatch, recall_EQ(1, 0, 8, "Mix", 0, 0, "Flat", true, 0, 0));
    ASSERT_EQ(0u, recall_MonitorEQ(0, 8, "Cue", 1, "Flat", false, 0, 0));
    EXPECT_TRUE(arrives(cue, 250));

    const std::string key = "/ConsoleSetup/UserDefine:0/Bank:2/Keys:5/Setting:0";
    ASSERT_NE("9,1,0,0", text(key));
    set(key, OVariant("9,1,0,0", 7));
    const MMSFUNC::LibraryChannelMap user{
        {"#Ch", OVariant("0", 1)},           {"#AllUdefBanks", OVariant("4", 1)},
        {"#AllUdefKeys", OVariant("12", 2)}, {"#AllUdefKnobs", OVariant("4", 1)},
        {"#AllAssignableEncoders", OVariant("5", 1)}, {"#AllCourse", OVariant("3", 1)},
        {"#AllCustomFader", OVariant("2", 1)}, {"#AllCustomBank", OVariant("6", 1)},
        {"#AllCustomStrip", OVariant("12", 2)}, {"#AllBank", OVariant("4", 1)},
        {"#AllBookmarkData", OVariant("60", 2)}, {"#AllPair", OVariant("2", 1)}};
    MMSFUNC::ILibraryList* userSetup = snapshot_getLibraryList(25);
    ASSERT_NE(nullptr, userSetup);
    ASSERT_EQ(0u, userSetup->store("3", "", 0, "Engineer", 0, &user, "", "", 0, 0, 0, 0));
    set(key, OVariant("0,0,0,0", 7));
    ASSERT_EQ(0u, recall_UserDefine(0, 3, false, 0, 0));
    EXPECT_TRUE(devctrl_test::ConsoleHarness::eventually([&] { return text(key) == "9,1,0,0"; }));
}

} // namespace

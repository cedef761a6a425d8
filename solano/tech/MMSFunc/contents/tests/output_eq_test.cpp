// An output EQ item carried between the three EQ kinds it can be stored
// from: the bank EQ of a mix, matrix or stereo channel, the PEQ on a GEQ
// rack side, and the monitor or cue PEQ of the setup memory. The stored
// text names its parameters by template, so the reader's kind decides
// where each of the ten EQ parameters lands.
#include <gtest/gtest.h>

#include "contents/LibraryContents.h"
#include "support.h"

using contents_test::get;
using contents_test::getInt;
using contents_test::put;
using namespace MMSFUNC;

namespace {

PlaceholderMap mapOf(std::initializer_list<std::pair<const char*, std::string>> entries)
{
    PlaceholderMap map;
    setPlaceholder(&map, "#AllBand", "8");
    setPlaceholder(&map, "#AllNotch", "4");
    for (const auto& [key, value] : entries)
        setPlaceholder(&map, key, value.c_str());
    return map;
}

PlaceholderMap bankMap(uint32_t channel, uint32_t bank)
{
    return mapOf({{"#Ch", decimalText(channel)}, {"#BankNo", decimalText(bank)}, {"#_BankNoForOn", decimalText(bank)}});
}

PlaceholderMap monitorMap(uint32_t unit)
{
    return mapOf({{"#Ch", "0"}, {"#BankNo", decimalText(unit)}, {"#_BankNoForOn", decimalText(unit)}});
}

PlaceholderMap geqMap(uint32_t rack, uint32_t side)
{
    return mapOf({{"#Ch", "0"}, {"#RackNo", decimalText(rack)}, {"#ABNo", decimalText(side)}});
}

// The band values of a stored EQ: all away from the trees' defaults.
int32_t gainOf(uint32_t band) { return int32_t(band) * 50 - 420; }
uint32_t frequencyOf(uint32_t band) { return 300 + 17 * band; }

std::string storeFrom(contents_test::Kx40Memories& m, const char* kind, const PlaceholderMap& map)
{
    LibraryContentsImplForNimbus contents;
    EXPECT_EQ(contents.initialize(&m.collection), 0u);
    EXPECT_EQ(contents.storeCustomLibrary(1, kind, "", map), 0u) << kind;
    return contents.customText();
}

uint32_t recallOnto(contents_test::Kx40Memories& m, const std::string& text, const char* kind,
                    const PlaceholderMap& map)
{
    LibraryContentsImplForNimbus contents;
    EXPECT_EQ(contents.initialize(&m.collection), 0u);
    EXPECT_EQ(contents.setCustomText(text), 0u);
    return contents.recall(1, kind, "", map, false, nullptr);
}

TEST(OutputEqConversion, MixBankEqLandsInTheMonitorPeqOfTheSetupMemory)
{
    contents_test::Kx40Memories m;
    MMS::IField& mixing = *m.mixing;
    MMS::IField& setup = *m.setup;
    put(mixing, "Mix/PEQ/Bank/On", {3, 0, 1, 0}, OVariant(uint32_t(0)));
    put(mixing, "Mix/PEQ/Bank/Type", {3, 0, 1, 0}, OVariant("LEGACY", 32));
    for (uint32_t band = 0; band < 8; ++band) {
        put(mixing, "Mix/PEQ/Bank/Band/Gain", {3, 0, 1, band, 0}, OVariant(gainOf(band)));
        put(mixing, "Mix/PEQ/Bank/Band/Frequency", {3, 0, 1, band, 0}, OVariant(frequencyOf(band)));
        put(mixing, "Mix/PEQ/Bank/Band/Bypass", {3, 0, 1, band, 0}, OVariant(uint32_t(band % 2)));
    }
    put(mixing, "Mix/PEQ/Bank/LowShelving/On", {3, 0, 1, 0, 0}, OVariant(uint32_t(1)));
    put(mixing, "Mix/PEQ/Bank/HighShelving/On", {3, 0, 1, 0, 0}, OVariant(uint32_t(1)));
    put(mixing, "Mix/HPF/Frequency", {3, 0, 0}, OVariant(uint32_t(1250)));
    // The monitor starts from values the item must replace.
    put(setup, "Monitor/PEQ/On", {1, 0, 0}, OVariant(uint32_t(1)));
    const int32_t untouchedGain = getInt(setup, "Monitor/PEQ/Band/Gain", {0, 0, 2, 0});

    const std::string text = storeFrom(m, "Mix", bankMap(3, 1));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(recallOnto(m, text, "Monitor", monitorMap(1)), 0u);

    EXPECT_EQ(getInt(setup, "Monitor/PEQ/On", {1, 0, 0}), 0);
    EXPECT_STREQ(get(setup, "Monitor/PEQ/Type", {1, 0, 0}).getString(), "LEGACY");
    for (uint32_t band = 0; band < 8; ++band) {
        EXPECT_EQ(getInt(setup, "Monitor/PEQ/Band/Gain", {1, 0, band, 0}), gainOf(band)) << band;
        EXPECT_EQ(uint32_t(getInt(setup, "Monitor/PEQ/Band/Frequency", {1, 0, band, 0})), frequencyOf(band)) << band;
        EXPECT_EQ(getInt(setup, "Monitor/PEQ/Band/Bypass", {1, 0, band, 0}), int32_t(band % 2)) << band;
    }
    EXPECT_EQ(getInt(setup, "Monitor/PEQ/LowShelving/On", {1, 0, 0, 0}), 1);
    EXPECT_EQ(getInt(setup, "Monitor/PEQ/HighShelving/On", {1, 0, 0, 0}), 1);
    // The other monitor, and the mixes, keep what they had; the filters a
    // monitor does not have are not carried anywhere.
    EXPECT_EQ(getInt(setup, "Monitor/PEQ/Band/Gain", {0, 0, 2, 0}), untouchedGain);
    EXPECT_EQ(getInt(mixing, "Mix/HPF/Frequency", {0, 0, 0}), getInt(mixing, "Mix/HPF/Frequency", {1, 0, 0}));

    // And back: the monitor's EQ onto bank 0 of mix 6.
    const std::string monitorText = storeFrom(m, "Monitor", monitorMap(1));
    EXPECT_EQ(recallOnto(m, monitorText, "Mix", bankMap(6, 0)), 0u);
    for (uint32_t band = 0; band < 8; ++band)
        EXPECT_EQ(getInt(mixing, "Mix/PEQ/Bank/Band/Gain", {6, 0, 0, band, 0}), gainOf(band)) << band;
    EXPECT_STREQ(get(mixing, "Mix/PEQ/Bank/Type", {6, 0, 0, 0}).getString(), "LEGACY");
}

TEST(OutputEqConversion, GeqSidePeqOntoAMatrixKeepsTheMatrixOnSwitch)
{
    contents_test::Kx40Memories m;
    MMS::IField& mixing = *m.mixing;
    for (uint32_t band = 0; band < 8; ++band)
        put(mixing, "GEQRack2/AB/PEQ/Band/Gain", {2, 1, 0, band, 0}, OVariant(gainOf(band)));
    put(mixing, "GEQRack2/AB/PEQ/HighShelving/On", {2, 1, 0, 0, 0}, OVariant(uint32_t(1)));
    put(mixing, "Matrix/PEQ/Bank/On", {4, 0, 0, 0}, OVariant(uint32_t(1)));
    put(mixing, "Matrix/HPF/Frequency", {4, 0, 0}, OVariant(uint32_t(900)));

    const std::string text = storeFrom(m, "PEQ on GEQ", geqMap(2, 1));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(recallOnto(m, text, "Matrix", bankMap(4, 0)), 0u);

    for (uint32_t band = 0; band < 8; ++band)
        EXPECT_EQ(getInt(mixing, "Matrix/PEQ/Bank/Band/Gain", {4, 0, 0, band, 0}), gainOf(band)) << band;
    EXPECT_EQ(getInt(mixing, "Matrix/PEQ/Bank/HighShelving/On", {4, 0, 0, 0, 0}), 1);
    // A GEQ side has no EQ on-switch and no filters to give.
    EXPECT_EQ(getInt(mixing, "Matrix/PEQ/Bank/On", {4, 0, 0, 0}), 1);
    EXPECT_EQ(getInt(mixing, "Matrix/HPF/Frequency", {4, 0, 0}), 900);
}

// A PEQ entry recalled onto a GEQ rack side starts the side's notches from
// their defaults: an entry from a channel, which has no notches, leaves none
// of the side's old ones; an entry from another side brings its own.
TEST(OutputEqConversion, APeqOnAGeqSideBringsItsNotchesOrNone)
{
    contents_test::Kx40Memories m;
    MMS::IField& mixing = *m.mixing;
    auto setNotches = [&](uint32_t rack, uint32_t side, uint32_t base) {
        for (uint32_t n = 0; n < 4; ++n) {
            put(mixing, "GEQRack2/AB/NotchFilter/On", {rack, side, n, 0}, OVariant(uint32_t(1)));
            put(mixing, "GEQRack2/AB/NotchFilter/Frequency", {rack, side, n, 0}, OVariant(base + n));
            put(mixing, "GEQRack2/AB/NotchFilter/Q", {rack, side, n, 0}, OVariant(uint32_t(3000 + n)));
        }
    };
    struct Notch {
        int32_t on, frequency, q;
    };
    auto notchAt = [&](uint32_t rack, uint32_t side, uint32_t n) {
        return Notch{getInt(mixing, "GEQRack2/AB/NotchFilter/On", {rack, side, n, 0}),
                     getInt(mixing, "GEQRack2/AB/NotchFilter/Frequency", {rack, side, n, 0}),
                     getInt(mixing, "GEQRack2/AB/NotchFilter/Q", {rack, side, n, 0})};
    };
    const Notch defaults = notchAt(9, 0, 0);
    setNotches(2, 1, 1500);
    setNotches(2, 0, 2500);
    setNotches(3, 0, 800);
    put(mixing, "Mix/PEQ/Bank/Band/Gain", {3, 0, 0, 2, 0}, OVariant(int32_t(-250)));

    const std::string fromMix = storeFrom(m, "Mix", bankMap(3, 0));
    EXPECT_EQ(recallOnto(m, fromMix, "PEQ on GEQ", geqMap(2, 1)), 0u);
    EXPECT_EQ(getInt(mixing, "GEQRack2/AB/PEQ/Band/Gain", {2, 1, 0, 2, 0}), -250);
    for (uint32_t n = 0; n < 4; ++n) {
        const Notch got = notchAt(2, 1, n);
        EXPECT_EQ(got.on, defaults.on) << n;
        EXPECT_EQ(got.frequency, defaults.frequency) << n;
        EXPECT_EQ(got.q, defaults.q) << n;
        EXPECT_EQ(notchAt(2, 0, n).frequency, int32_t(2500 + n)) << "the other side keeps its notches";
    }

    const std::string fromGeq = storeFrom(m, "PEQ on GEQ", geqMap(3, 0));
    EXPECT_EQ(recallOnto(m, fromGeq, "PEQ on GEQ", geqMap(2, 0)), 0u);
    for (uint32_t n = 0; n < 4; ++n) {
        const Notch got = notchAt(2, 0, n);
        EXPECT_EQ(got.on, 1) << n;
        EXPECT_EQ(got.frequency, int32_t(800 + n)) << n;
        EXPECT_EQ(got.q, int32_t(3000 + n)) << n;
    }
}

} // namespace

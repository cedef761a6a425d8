// The LED block protocol: EEPROM coefficients, corrected readings and the
// commands sent to the block.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "calibration_block.h"

using namespace Calibration;

namespace calibration_test {

struct Fixture : ::testing::Test {
    std::vector<std::string> sent;
    std::vector<int32_t> written = std::vector<int32_t>(kValues, -1);
    int done = 0;
    Block block{[this](const std::string& s) { sent.push_back(s); },
                [this](uint32_t sensor, uint32_t colour, int32_t v) { written[sensor * kColours + colour] = v; },
                [this] { ++done; }};

    void feed(const std::string& line)
    {
        for (char c : line)
            block.receive(uint8_t(c));
    }
    static std::string eepromReply(const std::string& field)
    {
        std::string line = "APSCLED EEPR ";
        for (int i = 0; i < 12; ++i)
            line += field;
        return line + "\r";
    }
    static std::string reading(const std::string& field)
    {
        std::string line = "APSCLED READ A,";
        for (uint32_t i = 0; i < kValues; ++i)
            line += field;
        return line + "\r";
    }
};

} // namespace calibration_test

using calibration_test::Fixture;

TEST(CalibrationCommands, Texts)
{
    EXPECT_EQ(eepromCommand(0), "APSCLED EEPR 00,00,18\r");
    EXPECT_EQ(eepromCommand(9), "APSCLED EEPR 01,20,18\r");
    EXPECT_EQ(eepromCommand(15), "APSCLED EEPR 01,E0,18\r");
    EXPECT_EQ(eepromCommand(0).size(), 22u);
    EXPECT_EQ(gainCommand(0x10000), "APSCLED GAIN L\r");
    EXPECT_EQ(gainCommand(1), "APSCLED GAIN H\r");
    EXPECT_EQ(gateCommand(300), "APSCLED GATE 300\r");
    EXPECT_FALSE(runsOnUnit(0x0600));
    EXPECT_TRUE(runsOnUnit(0x0100));
}

TEST_F(Fixture, CoefficientsCorrectTheReading)
{
    block.open();
    for (int step = 0; step < 16; ++step)
        feed(eepromReply("27,10,"));
    // One command per step, none after the sixteenth reply.
    ASSERT_EQ(sent.size(), 16u);
    EXPECT_EQ(sent.back(), "APSCLED EEPR 01,E0,18\r");
    EXPECT_EQ(block.coefficient(0), 1.0);
    EXPECT_EQ(block.coefficient(kValues - 1), 1.0);

    feed(reading("3E8,"));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(written[0], 1000);
    EXPECT_EQ(written[kValues - 1], 1000);
}

TEST_F(Fixture, BadFieldsAndLinesAreSkipped)
{
    block.open();
    // A field that does not parse does not take a coefficient's place.
    std::string reply = "APSCLED EEPR zz,10,";
    for (int i = 0; i < 11; ++i)
        reply += "13,88,";  // 0x1388 = 5000: one half
    feed(reply + "\r");
    EXPECT_EQ(block.coefficient(0), 0.5);
    EXPECT_EQ(block.coefficient(10), 0.5);
    EXPECT_EQ(block.coefficient(11), 0.0);

    // A bad field in a reading keeps its previous value; the rest are corrected,
    // and truncated toward zero (3 x 0.5).
    std::string line = "APSCLED READ A,XYZ,";
    for (uint32_t i = 1; i < kValues; ++i)
        line += "003,";
    feed(line + "\r");
    EXPECT_EQ(written[0], -1);
    EXPECT_EQ(block.raw(0), 0);
    EXPECT_EQ(written[1], 1);
    EXPECT_EQ(written[11], 0);

    // An overlong line is dropped; the line after its end is read whole.
    feed(std::string(1500, 'A') + "\r");
    feed(eepromReply("27,10,"));
    EXPECT_EQ(block.eepromStep(), 2u);
    EXPECT_EQ(block.coefficient(12), 1.0);
    // The receive line holds 1024 bytes: what came before is gone when it fills.
    feed(std::string(1024, 'A'));
    feed(eepromReply("27,10,"));
    EXPECT_EQ(block.eepromStep(), 3u);
}

// Each step's reply fills its own twelve coefficients; a seventeenth reply
// has no step to go to: it sends nothing and changes no coefficient.
TEST_F(Fixture, TheSeventeenthReplyChangesNothing)
{
    block.open();
    auto field = [](uint32_t value) {
        char text[8];
        std::snprintf(text, sizeof text, "%02X,%02X,", value >> 8, value & 0xFF);
        return std::string(text);
    };
    for (uint32_t step = 0; step < kEepromSteps; ++step)
        feed(eepromReply(field(100 * (step + 1))));
    ASSERT_EQ(sent.size(), kEepromSteps);
    EXPECT_EQ(block.eepromStep(), kEepromSteps);
    for (uint32_t step = 0; step < kEepromSteps; ++step)
        for (uint32_t i : {0u, kCoefficientsPerStep - 1})
            EXPECT_EQ(block.coefficient(step * kCoefficientsPerStep + i), double(100 * (step + 1)) / 10000.0)
                << step << "/" << i;
    feed(eepromReply(field(9999)));
    EXPECT_EQ(sent.size(), kEepromSteps);
    EXPECT_EQ(block.eepromStep(), kEepromSteps);
    EXPECT_EQ(block.coefficient(kValues - 1), 0.16);
    EXPECT_EQ(block.coefficient(0), 0.01);
}

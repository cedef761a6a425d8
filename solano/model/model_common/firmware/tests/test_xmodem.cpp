// The XMODEM sender: packets, checks, the end of a transfer and the ways a
// receiver ends it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "xmodem.h"

namespace xmodem_test {

std::vector<std::vector<uint8_t>> packets;

uint32_t capture(const uint8_t* bytes, uint32_t length)
{
    packets.emplace_back(bytes, bytes + length);
    return 0;
}

struct Xmodem : ::testing::Test {
    std::filesystem::path file;
    void SetUp() override
    {
        packets.clear();
        file = std::filesystem::path(::testing::TempDir())
               / (std::string("xmodem_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { std::filesystem::remove(file); }
    uint32_t start(uint32_t mode, const std::vector<uint8_t>& data)
    {
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        uint32_t size = 0;
        const uint32_t r = xmodem_start(mode, file.c_str(), capture, &size);
        EXPECT_EQ(size, data.size());
        return r;
    }
    const std::vector<uint8_t> cancel{XMODEM_CAN, XMODEM_CAN, XMODEM_CAN};
};

} // namespace xmodem_test

using xmodem_test::packets;
using xmodem_test::Xmodem;

TEST(XmodemCheck, Crc16AndSum)
{
    const std::string digits = "123456789";
    EXPECT_EQ(xmodem_crc16(reinterpret_cast<const uint8_t*>(digits.data()), 9), 0x31C3);
    uint8_t block[130] = {};
    block[0] = 0xFF;
    block[1] = 0x02;
    EXPECT_EQ(xmodem_appendCheck(false, block, 128), 1u);
    EXPECT_EQ(block[128], 0x01);
    EXPECT_EQ(xmodem_appendCheck(true, block, 128), 2u);
    const uint16_t crc = xmodem_crc16(block, 128);
    EXPECT_EQ(block[128], crc >> 8);
    EXPECT_EQ(block[129], crc & 0xFF);
}

TEST_F(Xmodem, OneKilobyteBlockIsPaddedAndAckedToTheEnd)
{
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    ASSERT_EQ(start(2, data), 0u);
    EXPECT_EQ(xmodem_onReceive('C', true), 1u);
    ASSERT_EQ(packets.size(), 1u);
    const std::vector<uint8_t>& p = packets[0];
    ASSERT_EQ(p.size(), 1029u);
    EXPECT_EQ(p[0], XMODEM_STX);
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(p[2], 0xFE);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), p.begin() + 3));
    EXPECT_TRUE(std::all_of(p.begin() + 1003, p.begin() + 1027, [](uint8_t b) { return b == XMODEM_PAD; }));
    const uint16_t crc = xmodem_crc16(p.data() + 3, 1024);
    EXPECT_EQ(p[1027], crc >> 8);
    EXPECT_EQ(p[1028], crc & 0xFF);
    EXPECT_EQ(xmodem_bytesSent(), 1024u);

    // One CAN is forgiven; the ACK after it moves on to EOT.
    EXPECT_EQ(xmodem_onReceive(XMODEM_CAN, true), 1u);
    EXPECT_EQ(xmodem_onReceive(XMODEM_ACK, true), 1u);
    EXPECT_EQ(packets.back(), std::vector<uint8_t>{XMODEM_EOT});
    EXPECT_EQ(xmodem_onReceive(XMODEM_ACK, true), 0u);
}

TEST_F(Xmodem, SumModeAndAnEmptyFile)
{
    ASSERT_EQ(start(1, {}), 0u);
    // A NAK asks for the plain sum: the packet is one byte shorter.
    EXPECT_EQ(xmodem_onReceive(XMODEM_NAK, true), 1u);
    EXPECT_EQ(packets.back(), std::vector<uint8_t>{XMODEM_EOT});
    EXPECT_EQ(xmodem_onReceive(XMODEM_ACK, true), 0u);

    packets.clear();
    ASSERT_EQ(start(0, std::vector<uint8_t>(130, 1)), 0u);
    xmodem_onReceive(XMODEM_NAK, true);
    ASSERT_EQ(packets.back().size(), 132u);
    EXPECT_EQ(packets.back()[131], 128);
    xmodem_onReceive(XMODEM_ACK, true);
    EXPECT_EQ(packets.back()[1], 2);
    EXPECT_EQ(packets.back()[131], 2 + 126 * XMODEM_PAD % 256);
}

TEST_F(Xmodem, ReceiverEndsTheTransfer)
{
    // 25 NAKs in a transfer cancel it.
    ASSERT_EQ(start(2, std::vector<uint8_t>(10, 5)), 0u);
    xmodem_onReceive('C', true);
    uint32_t r = 1;
    for (int i = 0; i < 25 && r == 1; ++i)
        r = xmodem_onReceive(XMODEM_NAK, true);
    EXPECT_EQ(r, 0x80000002u);
    EXPECT_EQ(packets.size(), 1u + 24u + 1u);
    EXPECT_EQ(packets.back(), cancel);

    // Two CANs in a row.
    ASSERT_EQ(start(2, std::vector<uint8_t>(10, 5)), 0u);
    xmodem_onReceive('C', true);
    EXPECT_EQ(xmodem_onReceive(XMODEM_CAN, true), 1u);
    EXPECT_EQ(xmodem_onReceive(XMODEM_CAN, true), 0x80000002u);

    // No start byte within 30 time-out units of ten ticks.
    packets.clear();
    ASSERT_EQ(start(2, std::vector<uint8_t>(10, 5)), 0u);
    for (int i = 0; i < 299; ++i)
        ASSERT_EQ(xmodem_onReceive(0, false), 1u);
    EXPECT_EQ(xmodem_onReceive(0, false), 0x80000002u);
    EXPECT_EQ(packets, std::vector<std::vector<uint8_t>>{cancel});
}

TEST_F(Xmodem, SilenceAfterEotResendsItAndTheAckStillFinishes)
{
    ASSERT_EQ(start(2, {}), 0u);
    xmodem_onReceive('C', true);
    for (int i = 0; i < 10; ++i)
        xmodem_onReceive(0, false);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets.back(), std::vector<uint8_t>{XMODEM_EOT});
    EXPECT_EQ(xmodem_onReceive(XMODEM_ACK, true), 0u);
    EXPECT_EQ(packets.size(), 2u);
}

TEST(XmodemStart, RefusesBadArguments)
{
    uint32_t size = 0;
    EXPECT_EQ(xmodem_start(3, "x", xmodem_test::capture, &size), 0x80000001u);
    EXPECT_EQ(xmodem_start(2, nullptr, xmodem_test::capture, &size), 0x80000001u);
    EXPECT_EQ(xmodem_start(2, "/nonexistent/image.bin", xmodem_test::capture, &size), 0x80000002u);
}

// Serial slots without a device, and the receive ring on its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "comm.h"
#include "krnl.h"
#include "oswrap.h"
#include "serial_callbacks.h"

TEST(SerialSlots, OpenFailsCleanlyAndEverySlotAnswersItsStatus)
{
    for (uint32_t slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(comm_init(slot), 0x80000002u) << slot;
        EXPECT_EQ(comm_getSlotState(slot)->status, 0x80000002u);
        char buffer[4];
        uint32_t count = 9;
        EXPECT_EQ(comm_read(slot, buffer, 4, &count), 0x80000002u);
        EXPECT_EQ(comm_acquire(slot, 0), 0x80000002u);
    }
    EXPECT_EQ(comm_init(8), 0u);  // the slot without a driver
    EXPECT_EQ(comm_read(8, nullptr, 0, nullptr), 0x80000005u);
    EXPECT_EQ(comm_setMode(8, 1), 0x80000004u);
    EXPECT_EQ(comm_setMode(8, 0), 0u);
    EXPECT_EQ(comm_init(9), 0x80000003u);
    EXPECT_EQ(comm_getPortEntry(9), nullptr);
}

namespace {
std::atomic<int> g_firstBytes{0};
uint32_t onByte(uint8_t, uint32_t before)
{
    if (before == 0)
        ++g_firstBytes;
    return 0;
}
} // namespace

TEST(SerialRing, HoldsTenTwentyThreeBytesAndTakesInPieces)
{
    Comm port;
    port.setRxCallback(onByte);
    for (int i = 0; i < 1023; ++i)
        ASSERT_EQ(port.pushReceived(uint8_t(i)), 0u);
    EXPECT_EQ(port.pushReceived(0xFF), 0x80000084u);
    EXPECT_EQ(g_firstBytes.load(), 1);
    port.dropReceived();
    EXPECT_EQ(port.pushReceived(7), 0u);
    EXPECT_EQ(g_firstBytes.load(), 2);
    uint8_t buffer[16];
    uint32_t count = 0;
    EXPECT_EQ(port.takeReceived(4, buffer, &count), 0u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(port.takeReceived(4, buffer, &count), 1u);
    for (int i = 0; i < 10; ++i)
        port.pushReceived(uint8_t(i));
    EXPECT_EQ(port.takeReceived(4, buffer, &count), 2u);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(buffer[3], 3);
    EXPECT_EQ(port.isOpen(), false);
    EXPECT_EQ(port.open(), 0x8000008bu);
}

// A producer and a consumer on two threads: every byte arrives once, in order.
TEST(SerialRing, ProducerAndConsumerOnTwoThreads)
{
    Comm port;
    constexpr int kBytes = 20000;
    std::thread producer([&] {
        for (int i = 0; i < kBytes; ++i)
            while (port.pushReceived(uint8_t(i)) != 0)
                std::this_thread::yield();
    });
    int next = 0;
    while (next < kBytes) {
        uint8_t buffer[64];
        uint32_t count = 0;
        port.takeReceived(sizeof buffer, buffer, &count);
        for (uint32_t i = 0; i < count; ++i, ++next)
            ASSERT_EQ(buffer[i], uint8_t(next));
        if (count == 0)
            std::this_thread::yield();
    }
    producer.join();
}

// The consumer of a port is woken by the first byte of a fill only.
TEST(SerialRing, FirstByteWakesTheConsumingTask)
{
    // COMSH (task 17) as the kernel knows it once started: its event flag.
    int32_t index = 0;
    ASSERT_EQ(krnl_findTaskEntry(&index, 17, krnl_getTaskTable()), 0u);
    KRNL_TASK_ENTRY& entry = krnl_getTaskTable()[index];
    const uint16_t kept = entry.eventFlag;
    entry.eventFlag = 14;
    const OSWRAP_FLAG_DEF flag{0, OSWRAP_FLAG_CLEAR, 0, "COMSH"};  // a poll clears it
    oswrap_init();
    ASSERT_EQ(oswrap_createEventFlag(14, &flag), 0u);
    Comm port;
    port.setRxCallback(comsh_onSerialByte);
    auto posted = [] {
        uint32_t pattern = 0;
        oswrap_pollEventFlag(&pattern, 14, 0xFFFFFFFF, OSWRAP_WAIT_OR);
        return pattern;
    };
    ASSERT_EQ(port.pushReceived(1), 0u);
    EXPECT_EQ(posted(), 0x10000u);
    ASSERT_EQ(port.pushReceived(2), 0u);
    EXPECT_EQ(posted(), 0u);
    uint8_t buffer[4];
    uint32_t count = 0;
    port.takeReceived(4, buffer, &count);
    ASSERT_EQ(port.pushReceived(3), 0u);
    EXPECT_EQ(posted(), 0x10000u);
    oswrap_exit();
    entry.eventFlag = kept;
}

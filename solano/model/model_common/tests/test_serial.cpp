// Serial slots without a device, the receive ring on its own, and a port on
// a pseudo-terminal pair: the test holds the far end.
#include <algorithm>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <termios.h>
#include <future>
#include <thread>
#include <unistd.h>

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

// One thread takes the slot while another reads it: the reader sees the slot
// free or owned by another, never a half-made owner (and under
// ThreadSanitizer, the two touch the slot's state only under its lock).
TEST(SerialSlots, AReadWhileAnotherThreadTakesTheSlot)
{
    ASSERT_EQ(comm_init(8), 0u);
    // The reader takes its id before the owner starts: a thread's id is given
    // again once its thread ends, so an owner that came and went first would
    // leave the reader its id, and with it the slot.
    std::promise<void> readerHasItsId;
    std::future<void> ownerMayStart = readerHasItsId.get_future();
    std::thread reader([&readerHasItsId] {
        int32_t id = 0;
        const uint32_t taken = oswrap_getTaskId(&id);
        readerHasItsId.set_value();
        ASSERT_EQ(taken, 0u);
        uint32_t rc = 0;
        do {
            uint32_t count = 0;
            rc = comm_read(8, nullptr, 0, &count);
            ASSERT_TRUE(rc == 0x80000005u || rc == 0x80000004u) << std::hex << rc;
        } while (rc != 0x80000004u);
    });
    std::thread owner([&ownerMayStart] {
        ownerMayStart.wait();
        EXPECT_EQ(comm_acquire(8, 3), 0u);
        uint32_t count = 0;
        EXPECT_EQ(comm_read(8, nullptr, 0, &count), 7u);  // the owner reads; no driver: nothing there
    });
    owner.join();
    reader.join();
    EXPECT_EQ(comm_init(8), 0u);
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
    g_firstBytes = 0;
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
    // COMSH (task 17) as the kernel lists it once started: its event flag.
    KRNL_TASK_ENTRY* table = krnl_getTaskTable();
    const KRNL_TASK_ENTRY keptFirst = table[0], keptSecond = table[1];
    table[0] = KRNL_TASK_ENTRY{};
    table[0].attribute = 0x200D0011;
    table[0].taskId = 17;
    table[0].eventFlag = 14;
    table[1].attribute = 0;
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
    table[0] = keptFirst;
    table[1] = keptSecond;
}

namespace {

// A pseudo-terminal pair: the test writes and reads the master, the port
// opens the slave by its path.
// Waits up to a poll's turn for what fd has to read and appends it; the
// callers loop until what they wait for came.
void appendReadable(int fd, std::string& into, size_t piece = 256)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
        char buffer[256];
        const ssize_t r = ::read(fd, buffer, std::min(piece, sizeof buffer));
        if (r > 0)
            into.append(buffer, size_t(r));
    }
}

struct PtyPair {
    PtyPair()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = ptsname(master);
    }
    ~PtyPair()
    {
        if (master >= 0)
            close(master);
    }
    // Reads until n bytes came; bytes that never come leave the wait to the
    // test's own time-out, not to a clock here.
    std::string readAll(size_t n) const
    {
        std::string got;
        while (got.size() < n)
            appendReadable(master, got);
        return got;
    }
    int master = -1;
    std::string slave;
};

std::atomic<int> g_pushed{0};
uint32_t countPushed(uint8_t, uint32_t)
{
    ++g_pushed;
    return 0;
}

// Polls until pred holds: a slow machine only makes the wait longer, and a
// condition that never comes is left to the test's own time-out.
template <class Pred>
bool within(Pred pred)
{
    while (!pred())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

} // namespace

// Bytes both ways through the device, the line settings applied to it, and
// what is not a terminal refused.
TEST(SerialDevice, BytesBothWaysAndLineSettings)
{
    PtyPair pty;
    ASSERT_FALSE(pty.slave.empty());
    Comm port;
    EXPECT_EQ(port.write("x", 1, nullptr), 0x8000008du);  // closed
    ASSERT_EQ(port.setPortName(pty.slave.c_str()), 0u);
    ASSERT_EQ(port.open(), 0u);
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.open(), 0x8000008bu);  // once
    EXPECT_EQ(port.setPortName("/dev/null"), 0x80000081u);

    uint32_t count = 0;
    EXPECT_EQ(port.write("abc\n", 4, &count), 0u);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(pty.readAll(4), "abc\n");  // raw: no line-end translation

    ASSERT_EQ(::write(pty.master, "hello", 5), 5);
    uint32_t waiting = 0;
    ASSERT_TRUE(within([&] { return port.getInputCount(&waiting) == 0 && waiting == 5; }));
    char buffer[8] = {};
    EXPECT_EQ(port.read(buffer, sizeof buffer, &count), 0u);
    EXPECT_EQ(std::string(buffer, count), "hello");

    // The settings reach the line (a pseudo-terminal always keeps eight data
    // bits and no parity check; speed, stop bits and odd parity it keeps).
    port.setBaudRate(115200);
    port.setParity(1);
    port.setStopBits(2);
    termios t{};
    ASSERT_EQ(tcgetattr(pty.master, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
    EXPECT_EQ(t.c_cflag & (PARODD | CSTOPB), tcflag_t(PARODD | CSTOPB));
    port.setBaudRate(9600);
    port.setParity(2);
    port.setStopBits(1);
    ASSERT_EQ(tcgetattr(pty.master, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    EXPECT_EQ(t.c_cflag & (PARODD | CSTOPB), tcflag_t(0));
    EXPECT_EQ(port.setParity(3), 0x80000082u);
    EXPECT_EQ(port.close(), 0u);
    EXPECT_EQ(port.close(), 0x8000008cu);

    // A path to anything that is no terminal is refused, and nothing is made.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("not-a-port-" + std::to_string(getpid()));
    std::ofstream(file) << "data";
    Comm other;
    ASSERT_EQ(other.setPortName(file.c_str()), 0u);
    EXPECT_EQ(other.open(), 0x8000008bu);
    std::filesystem::remove(file);
    ASSERT_EQ(other.setPortName(file.c_str()), 0u);
    EXPECT_EQ(other.open(), 0x8000008bu);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The receive thread fills the ring from the device; the 1024th byte that
// finds the ring full empties it and is lost, and the next byte starts a new
// fill.
TEST(SerialDevice, ReceiveThreadFillsTheRing)
{
    PtyPair pty;
    ASSERT_FALSE(pty.slave.empty());
    g_pushed = 0;
    {
        Comm port;
        port.setRxCallback(countPushed);
        ASSERT_EQ(port.setPortName(pty.slave.c_str()), 0u);
        ASSERT_EQ(port.startThread(), 0u);  // it opens the port itself
        ASSERT_TRUE(within([&] { return port.isOpen(); }));
        std::string bytes(1030, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i % 251);
        ASSERT_EQ(::write(pty.master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ASSERT_TRUE(within([] { return g_pushed.load() == 1023 + 6; }));
        uint8_t got[16] = {};
        uint32_t count = 0;
        EXPECT_EQ(port.takeReceived(sizeof got, got, &count), 0u);
        ASSERT_EQ(count, 6u);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(got[i], uint8_t((1024 + i) % 251)) << i;
    }
    // The port's end ended its thread: nothing reads the device any more.
    // The test reads the byte from the device itself, so it was still
    // there to be read, untaken.
    ASSERT_EQ(::write(pty.master, "z\n", 2), 2);
    const int device = ::open(pty.slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(device, 0);
    std::string left;
    while (left.find('z') == std::string::npos && g_pushed.load() == 1029)
        appendReadable(device, left, 8);
    ::close(device);
    EXPECT_NE(left.find('z'), std::string::npos);
    EXPECT_EQ(g_pushed.load(), 1029);
}

// A slot opens only the device configured for its port; then a task that
// owns the slot reads what arrived through the driver.
TEST(SerialDevice, SlotOverAConfiguredDevice)
{
    PtyPair pty;
    ASSERT_FALSE(pty.slave.empty());
    EXPECT_EQ(comm_init(1), 0x80000002u);  // port 4: nothing configured
    ASSERT_EQ(comm_setDevicePath(4, pty.slave.c_str()), 0u);
    EXPECT_EQ(comm_setDevicePath(4, std::string(40, 'x').c_str()), 0x80000005u);
    ASSERT_EQ(comm_init(1), 0u);
    EXPECT_EQ(comm_getSlotState(1)->status, 0u);
    ASSERT_EQ(comm_acquire(1, 7), 0u);
    EXPECT_EQ(comm_acquire(1, 7), 0x80000005u);
    // The owner asks for another mode: the port is open already.
    EXPECT_EQ(comm_setMode(1, 1), 0x80000002u);
    ASSERT_EQ(::write(pty.master, "0123456789", 10), 10);
    char buffer[16] = {};
    uint32_t count = 0;
    // A read with no room answers "more is waiting" as soon as a byte is in.
    ASSERT_TRUE(within([&] { return comm_read(1, buffer, 0, &count) == 8; }));
    EXPECT_EQ(count, 0u);
    // The receive thread takes the bytes one at a time, so they may come in
    // pieces: a full read says more is waiting, a short one says it took all.
    std::string got;
    ASSERT_TRUE(within([&] {
        const uint32_t rc = comm_read(1, buffer, 4, &count);
        EXPECT_TRUE(rc == 0 || rc == 8 || (rc == 7 && count == 0)) << rc;
        if (rc == 8)
            EXPECT_EQ(count, 4u);
        got.append(buffer, count);
        return got.size() >= 10;
    }));
    EXPECT_EQ(got, "0123456789");
    uint32_t written = 0;
    EXPECT_EQ(comm_write(1, "ok", 2, &written), 0u);
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(pty.readAll(2), "ok");
    comm_closeAll();
    comm_setDevicePath(4, nullptr);
}

// The fader level task on loopback: nothing is opened or sent without
// configuration and a start command; two started units exchange their
// levels; a datagram from anyone but the peer, or from another port, is
// never written.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "FaderLevelCom.h"

using namespace FaderExchange;

namespace fader_task_test {

std::array<uint32_t, kCategories> counts() { return {1, 144, 72, 36, 4, 24, 20}; }

// Loopback addresses of this test run, away from those of other runs.
uint32_t loopback(uint32_t host) { return 0x7F000000u | (uint32_t(getpid() & 0xFFFF) << 8) | host; }

struct Store : ILevelStore {
    std::array<std::vector<int16_t>, kCategories> levels;
    int writes = 0;
    explicit Store(int16_t base)
    {
        const auto n = counts();
        for (uint32_t c = 1; c < kCategories; ++c)
            for (uint32_t i = 0; i < n[c]; ++i)
                levels[c].push_back(int16_t(base + int16_t(c * 300 + i)));
    }
    uint32_t readLevels(uint32_t category, int16_t* out, uint8_t* factors, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i) {
            out[i] = levels[category][i];
            factors[i] = 0;
        }
        return 0;
    }
    uint32_t readFading(uint32_t, uint8_t* flags, uint32_t count) override
    {
        std::fill(flags, flags + count, 0);
        return 0;
    }
    uint32_t writeLevels(uint32_t category, uint32_t first, const int16_t* in, const uint8_t* factors,
                         uint32_t count, const FaderFactorChecker& checker) override
    {
        ++writes;
        for (uint32_t i = 0; i < count; ++i)
            if (checker.accepts(factors[i]))
                levels[category].at(first + i) = in[i];
        return 0;
    }
};

uint32_t now() { return 1000; }

// Sends a datagram from the address and port given.
void sendFrom(uint32_t from, uint16_t fromPort, uint32_t to, const std::vector<uint8_t>& bytes)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from);
    local.sin_port = htons(fromPort);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(to);
    peer.sin_port = htons(kPort);
    ASSERT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer),
              ssize_t(bytes.size()));
    ::close(fd);
}

void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// Takes datagrams in until the store was written, however long the machine
// takes; datagrams that never come are left to the test's own time-out.
bool receiveUntilWritten(FaderLevelCom& unit, const Store& store)
{
    while (store.writes == 0) {
        unit.onEvent(kEventReadable);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void putBe16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

// A packet whose input block starts at `first`: the header pair, then a
// level block and a factor block of category 1.
std::vector<uint8_t> inputBlockPacket(uint32_t first, const std::vector<int16_t>& levels, uint8_t factor)
{
    std::vector<uint8_t> b = {'O', 'F', 'L', 'P', 0, 0, 0, 0, 0, 0, 0, 0, 'K', 'X', '4', '0', 0, 0, 0, 0};
    auto block = [&](uint8_t kind, uint8_t category, uint32_t start, uint32_t n) {
        b.insert(b.end(), {kind, 0xFF, category, 0});
        putBe16(b, start);
        putBe16(b, n);
    };
    block(0x88, 0, 0, 1);
    b.insert(b.end(), {0, 0});
    block(0x89, 0, 0, 1);
    b.insert(b.end(), {4, 0});
    const uint32_t n = uint32_t(levels.size());
    block(0x88, 1, first, n);
    for (int16_t l : levels)
        b.insert(b.end(), {uint8_t(uint16_t(l)), uint8_t(uint16_t(l) >> 8)});
    block(0x09, 1, first, n);
    for (uint32_t i = 0; i < n; ++i)
        b.insert(b.end(), {factor, 0});
    return b;
}

} // namespace fader_task_test

using namespace fader_task_test;

TEST(FaderTask, OpensNothingWithoutAConfiguredAddress)
{
    Store store(0);
    FaderLevelCom task(FaderConfig{}, counts(), &store, now);
    EXPECT_FALSE(task.hasSocket());
    EXPECT_NE(task.start(loopback(2), kPort, 5), 0u);
    task.onEvent(kEventSecond | kEventCycle | kEventReadable);
    EXPECT_FALSE(task.hasSocket());
    EXPECT_EQ(task.sentPackets(), 0u);
}

TEST(FaderTask, TwoStartedUnitsExchangeTheirLevelsOnlyWithEachOther)
{
    Store consoleLevels(-2000);
    Store engineLevels(100);
    FaderConfig consoleUnit{1, loopback(1), 0, kPort};
    FaderConfig engineUnit{6, loopback(2), 0, kPort};
    FaderLevelCom console(consoleUnit, counts(), &consoleLevels, now);
    FaderLevelCom engine(engineUnit, counts(), &engineLevels, now);
    ASSERT_TRUE(console.hasSocket());
    ASSERT_TRUE(engine.hasSocket());

    // Before a start nothing is sent.
    console.onEvent(kEventCycle);
    EXPECT_EQ(console.sentPackets(), 0u);

    ASSERT_EQ(console.start(loopback(2), kPort, 5), 0u);
    ASSERT_EQ(engine.start(loopback(1), kPort, 5), 0u);
    EXPECT_EQ(console.part(0).bytes.size(), 1336u);

    // A stranger on the exchange port and the peer's address on another
    // port are both dropped.
    std::vector<uint8_t> foreign = console.part(0).bytes;
    sendFrom(loopback(3), kPort, loopback(2), foreign);
    sendFrom(loopback(1), kPort + 1, loopback(2), foreign);
    settle();
    engine.onEvent(kEventReadable);
    EXPECT_EQ(engineLevels.writes, 0);

    console.onEvent(kEventCycle);
    EXPECT_EQ(console.sentPackets(), 1u);
    ASSERT_TRUE(receiveUntilWritten(engine, engineLevels));
    EXPECT_EQ(engineLevels.writes, 5);
    for (uint32_t c = 1; c < 6; ++c)
        EXPECT_EQ(engineLevels.levels[c], consoleLevels.levels[c]) << c;

    // A stop for another address changes nothing; for the peer, sending ends.
    console.stop(loopback(9));
    console.onEvent(kEventCycle);
    EXPECT_EQ(console.sentPackets(), 2u);
    console.stop(loopback(2));
    console.onEvent(kEventCycle);
    EXPECT_EQ(console.sentPackets(), 2u);
}

TEST(FaderTask, TheTaskLoopSendsEveryCycleUntilStopped)
{
    Store a(0), b(1);
    FaderLevelCom sender(FaderConfig{1, loopback(4), 0, kPort}, counts(), &a, now);
    FaderLevelCom receiver(FaderConfig{6, loopback(5), 0, kPort}, counts(), &b, now);
    ASSERT_EQ(sender.start(loopback(5), kPort, 7), 0u);
    ASSERT_EQ(receiver.start(loopback(4), kPort, 7), 0u);
    std::atomic<bool> stop{false};
    std::thread loop([&] { runFaderLevelTask(sender, stop); });
    while (sender.sentPackets() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    loop.join();
    receiver.onEvent(kEventReadable);
    EXPECT_GE(b.writes, 5);
}

// A block for inputs 100 to 109 writes those inputs and no others; one that
// runs past the last input loses only what lies past it.
TEST(FaderTask, ReceivedLevelsLandOnTheInputsTheirBlockNames)
{
    struct Case {
        uint32_t first, count;
    };
    for (const Case c : {Case{100, 10}, Case{140, 10}}) {
        SCOPED_TRACE(c.first);
        Store before(0), engineLevels(0);
        FaderLevelCom engine(FaderConfig{6, loopback(7), 0, kPort}, counts(), &engineLevels, now);
        ASSERT_TRUE(engine.hasSocket());
        ASSERT_EQ(engine.start(loopback(6), kPort, 9), 0u);
        std::vector<int16_t> sent;
        for (uint32_t i = 0; i < c.count; ++i)
            sent.push_back(int16_t(-1000 - int16_t(i)));
        sendFrom(loopback(6), kPort, loopback(7), inputBlockPacket(c.first, sent, kFactorAny));
        ASSERT_TRUE(receiveUntilWritten(engine, engineLevels));
        for (uint32_t e = 0; e < 144; ++e) {
            const bool inBlock = e >= c.first && e < c.first + c.count;
            EXPECT_EQ(engineLevels.levels[1][e], inBlock ? sent[e - c.first] : before.levels[1][e]) << e;
        }
    }
}

// Service discovery on loopback: a responder on 127.0.0.1 and a searcher on
// 127.0.0.2, run cycle by cycle on a clock of the test's own; the packet
// checks; datagrams from the own address, damaged or oversized; answers at
// most once a second to one device.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Osdp.h"
#include "oswrap.h"

using namespace OSDP;
using namespace std::chrono_literals;

namespace {

VSOCK_ADDR loop(uint8_t last)
{
    VSOCK_ADDR a{};
    a.family = 4;
    a.bytes[0] = 127;
    a.bytes[3] = last;
    return a;
}

std::vector<uint8_t> packet(bool response, const char* name, const std::string& data, uint8_t last)
{
    std::vector<uint8_t> b(1400);
    uint32_t n = 0;
    const uint8_t mac[6] = {0, 0xA0, 0xDE, 1, 2, last};
    EXPECT_EQ(osdp_encode(b.data(), uint32_t(b.size()), &n, response, 1, 3, loop(last), mac, name,
                          uint32_t(std::strlen(name)), reinterpret_cast<const uint8_t*>(data.data()),
                          uint32_t(data.size())),
              0u);
    b.resize(n);
    return b;
}

void setLength(std::vector<uint8_t>& p, uint32_t l)
{
    p[4] = uint8_t(l >> 8);
    p[5] = uint8_t(l);
}

struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool good;
};

// The packets of a responder and a searcher, and the ways a datagram can fail
// to be one. They are also the seed corpus of the decoder's fuzz target.
std::vector<Case> cases()
{
    std::vector<Case> c;
    const std::vector<uint8_t> good = packet(true, "MIXER", "hello", 1);
    c.push_back({"response", good, true});
    c.push_back({"query", packet(false, "MIXER", "", 2), true});
    std::vector<uint8_t> longer = good;
    longer.push_back(0x55);
    c.push_back({"trailing-byte", longer, true});
    c.push_back({"full-data", packet(true, "X", std::string(1024, 'd'), 1), true});

    c.push_back({"short", std::vector<uint8_t>(good.begin(), good.begin() + 33), false});
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    c.push_back({"bad-magic", magic, false});
    for (uint32_t l : {27u, 1307u}) {
        std::vector<uint8_t> b = good;
        setLength(b, l);
        b.resize(std::max<size_t>(b.size(), l + 6), 0);
        c.push_back({l == 27 ? "length-27" : "length-1307", b, false});
    }
    std::vector<uint8_t> noName = packet(true, "X", "", 1);
    noName[30] = 0;
    c.push_back({"no-name", noName, false});
    std::vector<uint8_t> bigData = packet(true, "X", std::string(1024, 'd'), 1);
    bigData[32] = 0x04;  // the data length 1024 -> 1025, one more byte after it
    bigData[33] = 0x01;
    setLength(bigData, uint32_t(bigData.size() - 6 + 1));
    bigData.push_back(0);
    c.push_back({"data-1025", bigData, false});
    std::vector<uint8_t> sum = good;
    setLength(sum, uint32_t(good.size() - 6 - 1));
    c.push_back({"length-minus-one", sum, false});
    std::vector<uint8_t> more = good;
    setLength(more, uint32_t(good.size() - 6 + 1));
    c.push_back({"length-plus-one", more, false});
    return c;
}

TEST(OsdpPacket, OnlyWellFormedPacketsAreTaken)
{
    OSDP_PACKET p;
    for (const Case& c : cases())
        EXPECT_EQ(osdp_decode(c.bytes.data(), uint32_t(c.bytes.size()), &p) == 0, c.good) << c.name;

    const std::vector<uint8_t> good = packet(true, "MIXER", "hello", 1);
    ASSERT_EQ(osdp_decode(good.data(), uint32_t(good.size()), &p), 0u);
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.version, 1);
    EXPECT_EQ(p.type, 3);
    EXPECT_EQ(p.device.family, 4);
    EXPECT_EQ(p.device.bytes[0], 127);
    EXPECT_EQ(p.hardware[5], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p.name), p.nameLength), "MIXER");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p.data), p.dataLength), "hello");
}

// The committed seeds are the cases above; MIXPORT_WRITE_SEEDS=1 writes them.
TEST(OsdpPacket, CommittedSeedsAreTheCases)
{
    const std::filesystem::path root(OSDP_SEEDS);
    const bool write = std::getenv("MIXPORT_WRITE_SEEDS") != nullptr;
    for (const Case& c : cases()) {
        const std::filesystem::path path = root / c.name;
        if (write) {
            std::filesystem::create_directories(root);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        const std::vector<uint8_t> committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, c.bytes) << c.name;
    }
}

std::atomic<uint32_t> g_now{5000000};
uint32_t testClock() { return g_now.load(); }

struct Report {
    std::string name;
    uint8_t kind;
    std::string data;
    int present;
};
std::vector<Report> g_reports;
void observe(void*, const LocalHost& h, int32_t present)
{
    g_reports.push_back({std::string(reinterpret_cast<const char*>(h.packet.name), h.packet.nameLength),
                         h.packet.kind,
                         std::string(reinterpret_cast<const char*>(h.packet.data), h.packet.dataLength), present});
}

uint16_t freePort(uint8_t last)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000000u | last);
    socklen_t length = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    close(fd);
    return ntohs(a.sin_port);
}

class Discovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        oswrap_setClockHook(testClock);
        g_reports.clear();
        VSOCK_ENDPOINT configured[4] = {};
        for (int i = 0; i < 4; ++i)
            configured[i].address = loop(uint8_t(i + 1));
        vsock_setDestinations(configured, 4);
        ASSERT_EQ(vsock_start(), 0u);
        ASSERT_EQ(service.start(false), 0u);
        responderPort = freePort(1);
        searcherPort = freePort(2);
        responderResponse = packet(true, "MIXER", "engine 1", 1);
        searcherQuery = packet(false, "MIXER", "", 2);
        const int32_t a = service.addNetwork(loop(1), responderPort);
        const int32_t b = service.addNetwork(loop(2), searcherPort);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        VSOCK_ENDPOINT none{};
        ASSERT_GE(service.addService(a, OSDP_ROLE_RESPONDER, "MIXER", responderResponse.data(),
                                     uint32_t(responderResponse.size()), none, 0, false, VSOCK_ADDR{}, nullptr),
                  0);
        VSOCK_ENDPOINT responder{};
        responder.address = loop(1);
        responder.port = responderPort;
        ASSERT_GE(service.addService(b, OSDP_ROLE_SEARCHER, "MIXER", searcherQuery.data(),
                                     uint32_t(searcherQuery.size()), responder, 1000, false, VSOCK_ADDR{}, nullptr),
                  0);
        ASSERT_GE(service.addService(b, OSDP_ROLE_SEARCHER, "ONLYSEARCH", searcherQuery.data(),
                                     uint32_t(searcherQuery.size()), responder, 100000, false, VSOCK_ADDR{},
                                     nullptr),
                  0);
        ASSERT_GE(service.addObserver(observe, nullptr), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(service.stop(), 0u);
        EXPECT_EQ(vsock_stop(), 0u);
        VSOCK_ENDPOINT e{};
        e.address = loop(1);
        vsock_setDestinations(&e, 1);
        oswrap_setClockHook(nullptr);
    }
    // Cycles with the pending bits (and a tick first) until the condition
    // holds, however long the machine takes; a condition that never comes is
    // left to the test's own time-out.
    bool run(const std::function<bool()>& done, bool tick = true)
    {
        if (tick)
            service.cycle(OSDP_BIT_TICK);
        for (;;) {
            service.cycle(0);
            if (done())
                return true;
            std::this_thread::sleep_for(2ms);
        }
    }
    // Cycles a while for what must not happen: loopback datagrams arrive
    // within microseconds, and a slow machine can only hide such a fault,
    // never fail a sound service.
    void settle()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end) {
            service.cycle(0);
            std::this_thread::sleep_for(2ms);
        }
    }
    int reportsOf(uint8_t kind, int present)
    {
        int n = 0;
        for (const Report& r : g_reports)
            n += r.kind == kind && r.present == present;
        return n;
    }

    OSDP::Service& service = OSDP::Service::instance();
    uint16_t responderPort = 0, searcherPort = 0;
    std::vector<uint8_t> responderResponse, searcherQuery;
};

TEST_F(Discovery, ASearcherFindsTheResponderAndLosesItAfterSevenSeconds)
{
    ASSERT_TRUE(run([&] { return reportsOf(1, 1) == 1; }));
    EXPECT_EQ(reportsOf(2, 1), 1) << "the responder records the searcher that asked";
    for (const Report& r : g_reports)
        if (r.kind == 1)
            EXPECT_EQ(r.data, "engine 1");

    // Asked again a second later: the unchanged answer is not reported again.
    g_now += 1000;
    service.cycle(OSDP_BIT_TICK);
    settle();
    EXPECT_EQ(reportsOf(1, 1), 1);

    // Seven seconds of silence (the clock jumps past the next query's answer).
    g_now += OSDP_EXPIRY_MS;
    service.cycle(OSDP_BIT_TICK);
    EXPECT_EQ(reportsOf(1, 0), 1);
    EXPECT_EQ(reportsOf(2, 0), 1);
    settle();
    EXPECT_EQ(reportsOf(1, 0), 1) << "reported once";
}

TEST_F(Discovery, DatagramsThatAreNotForItAreDropped)
{
    // A raw socket of the test on the responder's own address, one on the
    // searcher's, and one of a device that asks twice in a second.
    auto sendFrom = [&](uint8_t last, const std::vector<uint8_t>& bytes) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000000u | last);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(0x7F000001u);
        to.sin_port = htons(responderPort);
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        return fd;
    };
    // The first tick opens the sockets; the searcher's query and the answer
    // record one device on each side.
    ASSERT_TRUE(run([&] { return service.hostCount() >= 2; }));
    const size_t before = service.hostCount();
    ASSERT_EQ(before, 2u);
    const uint32_t droppedBefore = service.droppedDatagrams();
    // From the responder's own address.
    close(sendFrom(1, packet(false, "MIXER", "", 1)));
    // Damaged, oversized, and a query for a name only a searcher carries.
    std::vector<uint8_t> damaged = packet(false, "MIXER", "", 3);
    damaged[0] = 'Q';
    close(sendFrom(3, damaged));
    close(sendFrom(3, std::vector<uint8_t>(1500, 0x4F)));
    close(sendFrom(3, packet(false, "ONLYSEARCH", "", 3)));
    // A well-formed query from an address nobody configured: not recorded,
    // not answered.
    const int stranger = sendFrom(9, packet(false, "MIXER", "", 9));
    ASSERT_TRUE(run([&] { return service.droppedDatagrams() - droppedBefore >= 3; }, false));
    settle();
    EXPECT_EQ(service.hostCount(), before);
    EXPECT_EQ(service.droppedDatagrams() - droppedBefore, 3u) << "damaged, oversized and the stranger's";
    uint8_t scratch[2048];
    EXPECT_LT(recv(stranger, scratch, sizeof scratch, MSG_DONTWAIT), 0);
    close(stranger);

    // The socket survived the oversized datagram: a device is still answered,
    // once a second.
    const int asker = sendFrom(4, packet(false, "MIXER", "", 4));
    auto answered = [&] {
        pollfd p{asker, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    };
    ASSERT_TRUE(run(answered, false));
    const std::vector<uint8_t> again = packet(false, "MIXER", "", 4);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(0x7F000001u);
    to.sin_port = htons(responderPort);
    sendto(asker, again.data(), again.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    settle();
    auto answers = [&] {
        int n = 0;
        uint8_t buffer[2048];
        while (recv(asker, buffer, sizeof buffer, MSG_DONTWAIT) > 0)
            ++n;
        return n;
    };
    EXPECT_EQ(answers(), 1);
    g_now += OSDP_ANSWER_INTERVAL_MS;
    sendto(asker, again.data(), again.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ASSERT_TRUE(run(answered, false));
    settle();
    EXPECT_EQ(answers(), 1);
    close(asker);
}

} // namespace

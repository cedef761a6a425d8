// The socket service and the socket objects on loopback: address texts,
// datagrams and their queue, the socket limits, the destinations a user
// configured, TCP streams and the end of a connection.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VComSocket.h"
#include "vsock.h"
#include "vsock_internal.h"
#include "vsock_queue.h"

using namespace std::chrono_literals;

namespace {

VSOCK_ADDR loopback(uint8_t last = 1)
{
    VSOCK_ADDR a{};
    a.family = 4;
    a.bytes[0] = 127;
    a.bytes[3] = last;
    return a;
}

// Every test runs with the loopback guard and 127.0.0.1 as the one
// configured destination; the guard never has to refuse.
class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        vsock_setLoopbackGuard(true);
        VSOCK_ENDPOINT e{};
        e.address = loopback();
        vsock_setDestinations(&e, 1);
    }
    void TearDown() override { EXPECT_EQ(vsock_loopbackGuardRefusals(), 0u); }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

TEST(Addresses, TextsRoundTripWithoutSockets)
{
    const std::map<std::string, std::string> v6 = {
        {"::ffff:192.168.1.2", "::FFFF:192.168.1.2"},
        {"2001:db8:0:0:1:0:0:1", "2001:DB8::1:0:0:1"},
        {"1:2:3:4:5:6:7:0", "1:2:3:4:5:6:7:0"},
        {"1:0:0:2:3:4:0:0", "1::2:3:4:0:0"},
        {"::", "::"},
        {"::1", "::1"},
    };
    for (const auto& [in, out] : v6) {
        VSOCK_ADDR a{};
        ASSERT_EQ(vsock_textToAddress(6, in.c_str(), &a), 0u) << in;
        char text[64] = {};
        ASSERT_EQ(vsock_addressToText(&a, text, sizeof text), 0u) << in;
        EXPECT_EQ(std::string(text), out) << in;
    }
    VSOCK_ADDR mapped{};
    ASSERT_EQ(vsock_textToAddress(6, "0:0:1:0:0:ffff:c0a8:102", &mapped), 0u);
    char text[64] = {};
    vsock_addressToText(&mapped, text, sizeof text);
    EXPECT_EQ(std::string(text).find('.'), std::string::npos) << text;

    for (const char* bad : {"1.2.3.04", "1.2.3", "1.2.3.4.5", "1.2x.3.4", "256.1.1.1", "", "1..2.3", "1:2"}) {
        VSOCK_ADDR a{};
        EXPECT_TRUE(vsock_failed(vsock_textToAddress(4, bad, &a)) || vsock_textToAddress(4, bad, &a) == 0x80000000u)
            << bad;
        EXPECT_NE(vsock_textToAddress(4, bad, &a), 0u) << bad;
    }
    for (const char* bad : {"1:2:3:4:5:6:7:8:9", "1::2::3", "12345::", "g::1", "::1.2.3.4.5"}) {
        VSOCK_ADDR a{};
        EXPECT_NE(vsock_textToAddress(6, bad, &a), 0u) << bad;
    }
    VSOCK_ADDR zero{};
    EXPECT_EQ(vsock_textToAddress(4, "0.0.0.0", &zero), 0u);
}

// The queue of 2048 words keeps one free: three datagrams of 2040 bytes (518
// words each) leave 493 words, which a datagram of 1940 bytes fills exactly;
// one of 1941 bytes needs a word more. A full queue takes nothing, not even
// an empty datagram (8 words), until a datagram is taken out; what is put
// after that wraps at the ring's end and comes out whole and in order.
TEST(DatagramQueue, FillsExactlyAndWrapsWhole)
{
    DatagramQueue q;
    q.allocate();
    EXPECT_EQ(q.freeWords(), 2047u);
    auto datagram = [](uint32_t bytes, uint8_t tag) {
        std::vector<uint8_t> d(bytes);
        for (uint32_t i = 0; i < bytes; ++i)
            d[i] = uint8_t(tag + i * 7);
        return d;
    };
    VSOCK_ENDPOINT sender{};
    sender.address = loopback(9);
    const struct {
        uint32_t bytes;
        bool fits;
        uint32_t freeAfter;
    } puts[] = {
        {2040, true, 1529}, {2040, true, 1011}, {2040, true, 493},
        {1941, false, 493}, {1940, true, 0}, {0, false, 0}, {1, false, 0},
    };
    uint8_t tag = 0;
    std::vector<std::vector<uint8_t>> queued;
    for (const auto& p : puts) {
        SCOPED_TRACE(p.bytes);
        const std::vector<uint8_t> d = datagram(p.bytes, ++tag);
        EXPECT_EQ(q.put(sender, d.data(), p.bytes), p.fits);
        EXPECT_EQ(q.freeWords(), p.freeAfter);
        if (p.fits)
            queued.push_back(d);
    }
    std::vector<uint8_t> buffer(2048);
    VSOCK_ENDPOINT from{};
    ASSERT_EQ(q.take(buffer.data(), 2048, &from), 2040u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 2040), queued[0]);
    EXPECT_EQ(from.address.bytes[3], 9);
    EXPECT_EQ(q.freeWords(), 518u);
    // One more of the same size fits again, across the ring's end.
    const std::vector<uint8_t> wrapped = datagram(2040, 99);
    ASSERT_TRUE(q.put(sender, wrapped.data(), 2040));
    EXPECT_EQ(q.freeWords(), 0u);
    queued.erase(queued.begin());
    queued.push_back(wrapped);
    for (const std::vector<uint8_t>& expected : queued) {
        EXPECT_EQ(q.take(buffer.data(), uint32_t(expected.size()) - 1, &from), VSOCK_E_BOVR);
        ASSERT_EQ(q.take(buffer.data(), 2048, &from), expected.size());
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + long(expected.size())), expected);
    }
    EXPECT_EQ(q.take(buffer.data(), 2048, &from), VSOCK_E_NODATA);
    EXPECT_EQ(q.freeWords(), 2047u);
}

// A configured destination with a port lets only that port through; with
// port 0 every port of its address; no other address.
TEST(Destinations, AConfiguredPortIsTheOnlyPortOfItsAddress)
{
    VSOCK_ENDPOINT configured[2] = {};
    configured[0].address = loopback(2);
    configured[0].port = 5000;
    configured[1].address = loopback(3);
    ASSERT_EQ(vsock_setDestinations(configured, 2), 0u);
    vsock_takeRefusedDestinations();
    const struct {
        uint8_t host;
        uint16_t port;
        bool allowed;
    } cases[] = {
        {2, 5000, true}, {2, 5001, false}, {2, 4999, false}, {2, 0, false},
        {3, 1, true},    {3, 65535, true}, {4, 5000, false}, {1, 5000, false},
    };
    uint32_t refusals = 0;
    for (const auto& k : cases) {
        VSOCK_ENDPOINT e{};
        e.address = loopback(k.host);
        e.port = k.port;
        EXPECT_EQ(vsock_destinationAllowed(e), k.allowed) << int(k.host) << ":" << k.port;
        refusals += k.allowed ? 0 : 1;
    }
    EXPECT_EQ(vsock_takeRefusedDestinations(), refusals);
    VSOCK_ENDPOINT usual{};
    usual.address = loopback();
    ASSERT_EQ(vsock_setDestinations(&usual, 1), 0u);
}

// Service events of the test's sockets, by socket id.
struct Events {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int32_t, VSOCK_EVENT>> list;

    static Events& get()
    {
        static Events e;
        return e;
    }
    static void callback(int32_t id, VSOCK_EVENT* e)
    {
        Events& self = get();
        {
            std::lock_guard<std::mutex> lock(self.mutex);
            self.list.emplace_back(id, *e);
        }
        self.changed.notify_all();
    }
    // Waits for the next event of a code on a socket and takes it, however
    // long the machine takes; an event that never comes is left to the
    // test's own time-out.
    bool take(int32_t id, int32_t code, VSOCK_EVENT* out)
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (it->first == id && it->second.code == code) {
                    *out = it->second;
                    list.erase(it);
                    return true;
                }
            }
            changed.wait(lock);
        }
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        list.clear();
    }
};

class Service : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(vsock_start(), 0u);
        Events::get().clear();
    }
    void TearDown() override
    {
        for (int32_t id : opened)
            vsock_close(id);
        EXPECT_EQ(vsock_stop(), 0u);
    }
    // A port of 127.0.0.1 that was free a moment ago.
    static uint16_t freePort()
    {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
        close(fd);
        return ntohs(a.sin_port);
    }
    // A UDP socket; one that receives is bound to a port of its own.
    int32_t openUdp(bool bound = true)
    {
        VSOCK_OPEN_PARAM p{};
        p.kind = VSOCK_KIND_UDP;
        p.local.address = loopback();
        p.local.port = bound ? freePort() : 0;
        VSOCK_NOTIFY n{};
        n.flags = VSOCK_NOTIFY_CALLBACK;
        n.callback = &Events::callback;
        const uint32_t id = vsock_open(&p, &n);
        if (!vsock_failed(id))
            opened.push_back(int32_t(id));
        return int32_t(id);
    }
    VSOCK_ENDPOINT endpointOf(int32_t id)
    {
        VSOCK_ENDPOINT e{};
        vsock_getLocalEndpoint(id, &e);
        return e;
    }
    void sendAndWait(int32_t from, const std::vector<uint8_t>& data, const VSOCK_ENDPOINT& to)
    {
        const uint32_t r = vsock_sendTo(from, data.data(), int32_t(data.size()), &to, 0);
        ASSERT_TRUE(r == VSOCK_E_PENDING || r == data.size()) << std::hex << r;
        VSOCK_EVENT e{};
        ASSERT_TRUE(Events::get().take(from, 4, &e));
        EXPECT_EQ(e.result, data.size());
    }
    std::vector<int32_t> opened;
};

TEST_F(Service, DatagramsAreQueuedAndAShortBufferKeepsThem)
{
    const int32_t a = openUdp(), b = openUdp();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    sendAndWait(a, data, endpointOf(b));
    VSOCK_EVENT e{};
    ASSERT_TRUE(Events::get().take(b, 5, &e));
    EXPECT_EQ(e.result, 100u);
    uint8_t buffer[200] = {};
    VSOCK_ENDPOINT sender{};
    EXPECT_EQ(vsock_receiveFrom(b, buffer, 99, &sender, 0), VSOCK_E_BOVR);
    EXPECT_EQ(vsock_receiveFrom(b, buffer, sizeof buffer, &sender, 0), 100u);
    EXPECT_EQ(std::memcmp(buffer, data.data(), 100), 0);
    EXPECT_EQ(sender.port, endpointOf(a).port);
    EXPECT_EQ(vsock_receiveFrom(b, buffer, sizeof buffer, &sender, 0), VSOCK_E_NODATA);

    // 1000-byte datagrams take 258 words of the 2048-word ring: seven fit,
    // the eighth is dropped and reported, the seven stay readable.
    std::vector<uint8_t> big(1000, 0x5A);
    for (int i = 0; i < 8; ++i) {
        big[0] = uint8_t(i);
        sendAndWait(a, big, endpointOf(b));
        ASSERT_TRUE(Events::get().take(b, 5, &e));
        EXPECT_EQ(e.result, i < 7 ? 1000u : VSOCK_E_RES) << i;
    }
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(vsock_receiveFrom(b, buffer, sizeof buffer + 0, &sender, 0), VSOCK_E_BOVR);
        std::vector<uint8_t> in(2048);
        ASSERT_EQ(vsock_receiveFrom(b, in.data(), 2048, &sender, 0), 1000u);
        EXPECT_EQ(in[0], uint8_t(i));
    }
}

TEST_F(Service, TheSocketTableHasItsLimitAndInvalidIdsFailQuietly)
{
    for (int i = 0; i < VSOCK_SLOTS; ++i)
        ASSERT_GE(openUdp(false), 0) << i;
    EXPECT_EQ(uint32_t(openUdp(false)), VSOCK_E_RES);
    for (int32_t id : opened)
        EXPECT_EQ(vsock_close(id), 0u);
    opened.clear();
    EXPECT_GE(openUdp(), 0) << "nothing stayed taken";
    uint8_t byte = 0;
    EXPECT_TRUE(vsock_failed(vsock_send(VSOCK_BLOCKS, &byte, 1, 0)));
    EXPECT_TRUE(vsock_failed(vsock_close(VSOCK_BLOCKS - 1)));
    EXPECT_TRUE(vsock_failed(vsock_close(-1)));
}

TEST_F(Service, OnlyConfiguredDestinationsAreReached)
{
    const int32_t a = openUdp();
    vsock_takeRefusedDestinations();
    VSOCK_ENDPOINT elsewhere{};
    elsewhere.address = loopback(2);
    elsewhere.port = 9;
    uint8_t byte = 1;
    EXPECT_EQ(vsock_sendTo(a, &byte, 1, &elsewhere, 0), VSOCK_E_OBJ);
    EXPECT_EQ(vsock_takeRefusedDestinations(), 1u);
}

TEST_F(Service, AConnectionToAClosedPortReportsItsFailure)
{
    // A port that was just free.
    const int32_t probe = openUdp();
    const uint16_t port = endpointOf(probe).port;
    VSOCK_OPEN_PARAM p{};
    p.kind = VSOCK_KIND_CLIENT;
    p.local.address = loopback();
    VSOCK_NOTIFY n{};
    n.flags = VSOCK_NOTIFY_CALLBACK;
    n.callback = &Events::callback;
    const int32_t id = int32_t(vsock_open(&p, &n));
    ASSERT_GE(id, 0);
    opened.push_back(id);
    VSOCK_ENDPOINT remote{};
    remote.address = loopback();
    remote.port = port;
    const uint32_t r = vsock_connect(id, &remote, -1);
    if (r == VSOCK_E_PENDING) {
        VSOCK_EVENT e{};
        ASSERT_TRUE(Events::get().take(id, 1, &e));
        EXPECT_TRUE(vsock_failed(e.result)) << std::hex << e.result;
    } else {
        EXPECT_TRUE(vsock_failed(r)) << std::hex << r;
    }
}

// ---- the socket objects ---------------------------------------------------------------------------------

class Recorder : public VCOM::IVComCallback {
public:
    uint32_t onConnected(int32_t, int32_t) override { return ++connected, 0; }
    uint32_t onConnectionFailed(int32_t, int32_t, uint32_t code) override
    {
        failures.push_back(code);
        return 0;
    }
    uint32_t onDisconnected(int32_t, int32_t) override { return ++disconnected, 0; }
    uint32_t onAccepted(int32_t, int32_t, int32_t) override { return 0; }
    uint32_t onReceived(int32_t, int32_t) override { return ++received, 0; }
    uint32_t onSent(int32_t, int32_t) override { return ++sent, 0; }
    uint32_t onCommunicationFailed(int32_t, int32_t, uint32_t) override { return ++broken, 0; }
    int connected = 0, disconnected = 0, received = 0, sent = 0, broken = 0;
    std::vector<uint32_t> failures;
};

class Wake : public VCOM::IVComWakeupFunction {
public:
    uint32_t wakeup(uint16_t, VCOM::IVCom*) override { return 0; }
};

// A peer that accepts on 127.0.0.1 and reads or closes on request.
class Peer {
public:
    Peer()
    {
        VSOCK_OPEN_PARAM p{};
        p.kind = VSOCK_KIND_LISTENER;
        p.local.address = loopback();
        VSOCK_NOTIFY n{};
        n.flags = VSOCK_NOTIFY_CALLBACK;
        n.callback = &Events::callback;
        listener = int32_t(vsock_open(&p, &n));
        vsock_getLocalEndpoint(listener, &local);
        vsock_accept(listener, &remote);
    }
    ~Peer()
    {
        if (connection >= 0)
            vsock_close(connection);
        vsock_close(listener);
    }
    bool accept()
    {
        VSOCK_EVENT e{};
        if (!Events::get().take(listener, 0, &e) || vsock_failed(e.result))
            return false;
        connection = int32_t(e.result);
        vsock_accept(listener, &remote);
        return true;
    }
    void close()
    {
        vsock_close(connection);
        connection = -1;
    }
    int32_t listener = -1, connection = -1;
    VSOCK_ENDPOINT local{}, remote{};
};

// Serves the socket's events until done holds, however long that takes.
template <class Done>
bool pump(VCOM::VComAbstractSocket& socket, VCOM::IVComCallback& callback, Done done)
{
    for (;;) {
        socket.processEvents(&callback);
        if (done())
            return true;
        std::this_thread::sleep_for(5ms);
    }
}

TEST_F(Service, TcpStreamQueuesWhatFitsAndAClosedPeerEndsTheConnectionOnce)
{
    Peer peer;
    Wake wake;
    Recorder recorder;
    VCOM::VComTcpClientSocket socket;
    ASSERT_EQ(socket.attach(1, &wake), 0u);
    VCOM::VComSocketAddress local(loopback()), remote(loopback());
    const uint32_t r = socket.connect(local, remote, peer.local.port);
    ASSERT_TRUE(r == 0 || r == VCOM::VCOM_PENDING) << std::hex << r;
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(pump(socket, recorder, [&] { return recorder.connected == 1; }));

    peer.close();
    ASSERT_TRUE(pump(socket, recorder, [&] { return recorder.disconnected > 0; }));
    std::this_thread::sleep_for(50ms);
    socket.processEvents(&recorder);
    EXPECT_EQ(recorder.disconnected, 1);
    EXPECT_TRUE(recorder.failures.empty());

    // And again.
    const uint32_t again = socket.connect(local, remote, peer.local.port);
    ASSERT_TRUE(again == 0 || again == VCOM::VCOM_PENDING) << std::hex << again;
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(pump(socket, recorder, [&] { return recorder.connected == 2; }));
    std::vector<uint8_t> data(2000, 0x42);
    uint32_t count = 0;
    EXPECT_EQ(socket.send(data.data(), 2000, &count), VCOM::VCOM_E_NOTALL);
    EXPECT_EQ(count, 1500u);
    socket.close();
    ASSERT_TRUE(pump(socket, recorder, [&] { return recorder.disconnected == 2; }));
}

TEST_F(Service, UdpObjectRefusesAnOversizedDatagramAndEventsNeedASocket)
{
    Wake wake;
    Recorder recorder;
    VCOM::VComUdpSocket never;
    EXPECT_EQ(never.processEvents(&recorder), VCOM::VCOM_E_NOTOPEN);

    VCOM::VComUdpSocket socket;
    ASSERT_EQ(socket.attach(2, &wake), 0u);
    ASSERT_EQ(socket.open(VCOM::VComSocketAddress(loopback()), freePort()), 0u);
    const int32_t target = openUdp();
    socket.setPeerAddress(VCOM::VComSocketAddress(loopback()), endpointOf(target).port);
    std::vector<uint8_t> data(1473, 1);
    uint32_t count = 0;
    EXPECT_EQ(socket.send(data.data(), 1473, &count), VCOM::VCOM_E_NOTALL);
    const uint32_t sent = socket.send(data.data(), 1472, &count);
    EXPECT_TRUE(sent == 0 || sent == VCOM::VCOM_PENDING) << std::hex << sent;
    EXPECT_EQ(socket.send(data.data(), 10, &count), VCOM::VCOM_E_NOTALL) << "one datagram in flight";
    VSOCK_EVENT e{};
    ASSERT_TRUE(Events::get().take(target, 5, &e));
    EXPECT_EQ(e.result, 1472u);
}

TEST_F(Service, TheSocketMapperHasRoomForSixtyFour)
{
    Wake wake;
    std::vector<std::unique_ptr<VCOM::VComUdpSocket>> sockets;
    for (int i = 0; i < VCOM::VComSocketMapper::kCapacity; ++i) {
        sockets.push_back(std::make_unique<VCOM::VComUdpSocket>());
        sockets.back()->attach(10 + i, &wake);
        ASSERT_EQ(sockets.back()->open(VCOM::VComSocketAddress(loopback()), 0), 0u) << i;
        ASSERT_GE(sockets.back()->serviceId(), 0) << i;
    }
    Peer peer;
    VCOM::VComTcpClientSocket one;
    one.attach(99, &wake);
    VCOM::VComSocketAddress local(loopback()), remote(loopback());
    EXPECT_EQ(one.connect(local, remote, peer.local.port), VCOM::VCOM_E_RESOURCE);
    EXPECT_EQ(one.serviceId(), -1) << "no service socket stays open";
    sockets.pop_back();
    const uint32_t r = one.connect(local, remote, peer.local.port);
    EXPECT_TRUE(r == 0 || r == VCOM::VCOM_PENDING) << std::hex << r;
}

// Broadcast is for the sockets that ask for it, and a group joined by one
// socket is that socket's alone: the others keep their own traffic.
TEST_F(Service, BroadcastAndGroupsBelongToTheirOwnSocket)
{
    auto broadcastOf = [](int32_t id) {
        int on = -1;
        vsock_forUdpSocket(
            id,
            [](int fd, const VSOCK_ENDPOINT&, void* user) -> uint32_t {
                socklen_t length = sizeof(int);
                getsockopt(fd, SOL_SOCKET, SO_BROADCAST, user, &length);
                return 0;
            },
            &on);
        return on;
    };
    const int32_t plain = openUdp();
    VSOCK_OPEN_PARAM p{};
    p.kind = VSOCK_KIND_UDP;
    p.local.address = loopback();
    p.options = VSOCK_OPTION_BROADCAST;
    VSOCK_NOTIFY n{};
    n.flags = VSOCK_NOTIFY_CALLBACK;
    n.callback = &Events::callback;
    const uint32_t asked = vsock_open(&p, &n);
    ASSERT_FALSE(vsock_failed(asked));
    opened.push_back(int32_t(asked));
    EXPECT_EQ(broadcastOf(plain), 0);
    EXPECT_EQ(broadcastOf(int32_t(asked)), 1);

    VSOCK_ADDR group{};
    group.family = 4;
    group.bytes[0] = 239;
    group.bytes[1] = 255;
    group.bytes[3] = 7;
    if (vsock_joinGroup(plain, &group) != 0)
        GTEST_SKIP() << "this machine's loopback takes no group";
    // The other socket never joined, so it has nothing to leave.
    EXPECT_NE(vsock_leaveGroup(int32_t(asked), &group), 0u);
    EXPECT_EQ(vsock_leaveGroup(plain, &group), 0u);
}

} // namespace

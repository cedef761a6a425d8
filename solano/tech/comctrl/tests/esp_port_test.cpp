// The port of a unit connection over a scripted socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Esp.h"
#include "FakeSocket.h"

using namespace ComControl;
using ComControl::Testing::FakeSocket;
using ComControl::Testing::frame;

namespace {

using Bytes = std::vector<uint8_t>;

class Recorder : public IPortObserver {
public:
    uint32_t onPortEvent(EspWriteBuffer* buffer, uint32_t* length, const uint8_t* data, uint32_t dataLength,
                         uint32_t* flags) override
    {
        if (data == nullptr) {
            ++invitations;
            return writeReply(buffer, length);
        }
        if (hold) {
            *flags |= 2;
            return 0;
        }
        if (noRoom)
            return 0x80000001;
        received.emplace_back(data, data + dataLength);
        return reply.empty() ? 0 : writeReply(buffer, length);
    }
    uint32_t onPortNotify(uint32_t event, EspWriteBuffer*, uint32_t* length, uint8_t* more) override
    {
        events.push_back(event);
        *length = 0;
        *more = 0;
        return 0;
    }
    uint32_t onPortCheck(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more) override
    {
        ++checks;
        *more = 0;
        return pendingWrites > 0 ? (--pendingWrites, writeReply(buffer, length)) : 0;
    }
    uint32_t writeReply(EspWriteBuffer* buffer, uint32_t* length)
    {
        if (reply.empty())
            return 0;
        if (buffer->getFreeSize() < reply.size())
            return 0x80000001;
        buffer->write(0, reply.data(), uint32_t(reply.size()), nullptr);
        buffer->commit(uint32_t(reply.size()));
        *length = uint32_t(reply.size());
        return 0;
    }

    std::vector<Bytes> received;
    std::vector<uint32_t> events;
    Bytes reply;
    bool hold = false;
    bool noRoom = false;
    int invitations = 0;
    int checks = 0;
    int pendingWrites = 0;
};

struct Port : ::testing::Test {
    void SetUp() override
    {
        esp.setBufferSize(64);
        esp.attachSocket(&socket);
        esp.registerComponent(0, "Mabc", &a);
        esp.registerComponent(1, "Exyz", &b);
        esp.enableComponent(0);
        esp.enableComponent(1);
    }
    ESP esp{2, 0};
    FakeSocket socket;
    Recorder a, b;
};

} // namespace

TEST_F(Port, AssemblesSplitFramesAndDeliversEachInOrder)
{
    const Bytes f1 = frame("Mabc", {1, 2, 3}), f2 = frame("Exyz", {4}), f3 = frame("Mabc", {5, 6});
    socket.feed(Bytes(f1.begin(), f1.begin() + 3));
    EXPECT_EQ(esp.onReceived(), 0u);
    socket.feed(Bytes(f1.begin() + 3, f1.begin() + 9));
    EXPECT_EQ(esp.onReceived(), 0u);
    EXPECT_TRUE(a.received.empty());
    Bytes rest(f1.begin() + 9, f1.end());
    rest.insert(rest.end(), f2.begin(), f2.end());
    rest.insert(rest.end(), f3.begin(), f3.end());
    socket.feed(rest);
    EXPECT_EQ(esp.onReceived(), 0u);
    ASSERT_EQ(a.received.size(), 2u);
    EXPECT_EQ(a.received[0], (Bytes{1, 2, 3}));
    EXPECT_EQ(a.received[1], (Bytes{5, 6}));
    EXPECT_EQ(b.received, (std::vector<Bytes>{{4}}));
    EXPECT_EQ(a.events, (std::vector<uint32_t>{0}));
}

TEST_F(Port, UnknownTagsDisappear)
{
    socket.feed(frame("Qqqq", {9, 9}));
    socket.feed(frame("Exyz", {7}));
    EXPECT_EQ(esp.onReceived(), 0u);
    EXPECT_EQ(b.received, (std::vector<Bytes>{{7}}));
    EXPECT_TRUE(a.received.empty());
    uint32_t index = 0;
    EXPECT_EQ(esp.findComponent("Exyzzz", &index), 0u);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(esp.findComponent("Q", &index), ESP_E_UNKNOWN_TAG);
}

TEST_F(Port, GrowsOnlyToWhatTheComponentsAskedFor)
{
    // A frame of exactly the asked size grows the buffer by its header.
    socket.feed(frame("Mabc", Bytes(64, 1)));
    EXPECT_EQ(esp.onReceived(), 0u);
    EXPECT_EQ(esp.bufferSize(), 64u + 16u);
    ASSERT_EQ(a.received.size(), 1u);

    // One byte more than asked is a peer out of bounds: disconnected unread.
    socket.feed(frame("Mabc", Bytes(65, 1)));
    EXPECT_EQ(esp.onReceived(), 0x80000000u);
    EXPECT_TRUE(socket.closed);
    EXPECT_EQ(esp.bufferSize(), 64u + 16u);
    EXPECT_EQ(a.received.size(), 1u);
}

TEST_F(Port, AHugeLengthClosesWithoutReading)
{
    socket.feed({'M', 'a', 'b', 'c', 0xFF, 0xFF, 0xFF, 0xF8, 1, 2, 3});
    EXPECT_EQ(esp.onReceived(), 0x80000000u);
    EXPECT_TRUE(socket.closed);
    EXPECT_EQ(socket.incoming.size(), 3u);
    EXPECT_EQ(esp.bufferSize(), 72u);
}

TEST_F(Port, AHeldFrameWaitsForTheNextSendCompletion)
{
    a.hold = true;
    socket.feed(frame("Mabc", {1}));
    socket.feed(frame("Mabc", {2}));
    EXPECT_EQ(esp.onReceived(), ESP_HELD);
    EXPECT_EQ(esp.onReceived(), ESP_HELD);
    EXPECT_TRUE(a.received.empty());
    a.hold = false;
    esp.onSent();
    EXPECT_EQ(a.received, (std::vector<Bytes>{{1}, {2}}));

    // A component without room keeps the frame too; nothing it got is lost.
    a.noRoom = true;
    socket.feed(frame("Mabc", {3}));
    EXPECT_EQ(esp.onReceived(), ESP_HELD);
    a.noRoom = false;
    esp.onSent();
    EXPECT_EQ(a.received.back(), (Bytes{3}));
}

TEST_F(Port, RepliesAreFramedAndFlushedInOrderAcrossTheRingEnd)
{
    a.reply = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA};
    socket.writable = 7;
    Bytes expected;
    for (int i = 0; i < 12; ++i) {
        socket.feed(frame("Mabc", {uint8_t(i)}));
        esp.onReceived();
        while (esp.pendingSendBytes() > 0)
            esp.onSent();
        const Bytes f = frame("Mabc", a.reply);
        expected.insert(expected.end(), f.begin(), f.end());
    }
    EXPECT_EQ(socket.sent, expected);
}

TEST(PortRing, AdvanceWrapsOffsetAndLap)
{
    uint8_t storage[16];
    OLIB_RING ring{};
    olib_ringInit(1, 10, storage, &ring);
    ring.writePos = (255u << 24) | 8;
    ring.readPos = (255u << 24) | 8;
    EXPECT_EQ(espRingAdvance(&ring, 4), 0u);
    EXPECT_EQ(ring.writePos, 2u);
    EXPECT_EQ(espRingAdvance(&ring, 7), 0x80000002u);
    EXPECT_EQ(espRingResult(0x80000004), 0x80000003u);
}

TEST(PortBuffers, GrowingKeepsWhatWaitsToBeSent)
{
    ESP esp(1, 16);
    FakeSocket socket;
    socket.writable = 0;
    Recorder r;
    r.reply = {1, 2, 3, 4, 5};
    esp.attachSocket(&socket);
    esp.registerComponent(0, "Mabc", &r);
    esp.enableComponent(0);
    esp.writeRequest("Mabc");
    EXPECT_EQ(esp.pendingSendBytes(), 13u);
    EXPECT_EQ(esp.setBufferSize(16), 0u);
    EXPECT_EQ(esp.bufferSize(), 24u);
    EXPECT_EQ(esp.setBufferSize(100), 0u);
    EXPECT_EQ(esp.bufferSize(), 108u);
    socket.writable = 1460;
    esp.onSent();
    EXPECT_EQ(socket.sent, frame("Mabc", r.reply));
}

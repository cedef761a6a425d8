// The fader level packets that console and engine units exchange over UDP:
// a 20-byte "OFLP" header, then per channel kind a block of levels and a
// block of factor bytes. Building the parts a unit sends, reading a received
// packet into per-sender records, and the factor rules that decide which
// received levels are written.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace FaderExchange {

constexpr uint16_t kPort = 50432;
constexpr uint32_t kPacketMax = 1400;
constexpr uint32_t kCategories = 7;      // 0 the header pair, 1-5 channel kinds, 6 external values
constexpr uint32_t kKeptElements = 144;  // per category in a sender record
constexpr uint8_t kFactorAny = 63;       // "?": always written
constexpr uint8_t kUnitConsole = 1;

constexpr uint32_t kErrShort = 0x80000001;
constexpr uint32_t kErrMalformed = 0x80000002;

struct Part {
    std::vector<uint8_t> bytes;  // empty: nothing to send
    // Offsets of each category's level and factor values (0: not in this part).
    std::array<uint32_t, kCategories> levels{};
    std::array<uint32_t, kCategories> factors{};
};

// Element counts per category (index 0 unused); more than 144 inputs put
// the inputs alone in the first part. kErrShort when a part would not fit.
uint32_t buildParts(const std::array<uint32_t, kCategories>& counts, uint32_t adapterAddress, uint8_t ownFactor,
                    std::array<Part, 2>& parts);
// Stamps the sender's clock into a built part just before it goes out.
void stampSendTime(Part& part, uint32_t nowMs);

// The factor byte a unit sends for one element.
uint8_t sentFactor(uint8_t unitCategory, bool fading, uint8_t factorByte, uint8_t ownFactor);
// The factor byte a received level is written with.
uint8_t receivedFactor(int16_t level, int16_t previousLevel, uint16_t factorValue);

// Whether a received element may overwrite the local one.
struct FaderFactorChecker {
    uint8_t unitCategory;
    uint16_t senderFactor;
    uint8_t ownFactor;
    bool accepts(uint8_t factorByte) const;
};

struct CategoryRecord {
    uint32_t first = 0;
    uint32_t end = 0;
    std::array<int16_t, kKeptElements> levels{};
    std::array<uint16_t, kKeptElements> factors{};
};

struct SenderRecord {
    uint32_t address = 0;
    uint32_t takenMs = 0;
    std::array<CategoryRecord, kCategories> categories{};
};

// The elements of one category present in both its blocks, from first.
struct ReceivedCategory {
    uint32_t first = 0;
    uint32_t end = 0;
    std::vector<int16_t> levels;
    std::vector<uint16_t> factors;
};

// Reads one packet; the sender's factor goes to senderFactor. kErrShort,
// kErrMalformed for a foreign or damaged packet (the categories read before
// the damage are kept).
uint32_t parsePacket(const uint8_t* packet, uint32_t length, std::array<ReceivedCategory, kCategories>& out,
                     uint16_t& senderFactor);

// Writes the levels of one category: (category, first element, levels,
// factor bytes, count, the sender's factor for the FaderFactorChecker).
using FaderWriter = std::function<void(uint32_t, uint32_t, const int16_t*, const uint8_t*, uint32_t, uint16_t)>;

// The receiving side: takes datagrams only from the peer the user started the
// exchange with, on the exchange port, and writes a category only when it
// changed since that sender's previous packet.
class Receiver {
public:
    void start(uint32_t peer) { peer_ = peer; }
    // Clears the peer and the sender records when the address is the peer.
    void stop(uint32_t address);
    uint32_t peer() const { return peer_; }
    // 0 when the datagram was used or ignored; a parse failure otherwise.
    uint32_t take(const uint8_t* datagram, uint32_t length, uint32_t sourceAddress, uint16_t sourcePort,
                  uint32_t nowMs, const FaderWriter& write);
    const SenderRecord& record(int i) const { return records_[size_t(i)]; }
    // The record for a sender: its own, a free one, else the one taken longer ago.
    SenderRecord& select(uint32_t address, uint32_t nowMs);

private:
    uint32_t peer_ = 0;
    std::array<SenderRecord, 2> records_{};
};

} // namespace FaderExchange

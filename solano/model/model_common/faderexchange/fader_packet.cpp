#include "fader_packet.h"

#include <algorithm>
#include <cstring>

namespace FaderExchange {

namespace {

constexpr uint32_t kHeader = 20;
constexpr uint32_t kBlockHead = 8;
constexpr uint8_t kLevelKind = 8;
constexpr uint8_t kFactorKind = 9;
constexpr uint8_t kMore = 0x80;

void putBe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Appends a block head and room for its values; the offset of the values.
uint32_t addBlock(std::vector<uint8_t>& out, uint8_t kind, uint32_t category, uint32_t count)
{
    const size_t at = out.size();
    out.resize(at + kBlockHead + 2 * size_t(count), 0);
    out[at] = kind | kMore;
    out[at + 1] = 0xFF;
    out[at + 2] = uint8_t(category);
    out[at + 6] = uint8_t(count >> 8);
    out[at + 7] = uint8_t(count);
    return uint32_t(at + kBlockHead);
}

void buildPart(Part& part, uint32_t firstCategory, uint32_t lastCategory,
               const std::array<uint32_t, kCategories>& counts, uint32_t adapterAddress, uint8_t ownFactor)
{
    std::vector<uint8_t>& b = part.bytes;
    b.assign(kHeader, 0);
    std::memcpy(b.data(), "OFLP", 4);
    putBe32(&b[4], adapterAddress);
    std::memcpy(&b[12], "KX40", 4);
    addBlock(b, kLevelKind, 0, 1);
    const uint32_t own = addBlock(b, kFactorKind, 0, 1);
    b[own] = ownFactor;
    size_t last = 0;
    for (uint32_t c = firstCategory; c <= lastCategory; ++c) {
        if (counts[c] == 0)
            continue;
        part.levels[c] = addBlock(b, kLevelKind, c, counts[c]);
        last = b.size();
        part.factors[c] = addBlock(b, kFactorKind, c, counts[c]);
    }
    // The last block says that no other follows.
    b[last] = uint8_t(b[last] & ~kMore);
}

} // namespace

uint32_t buildParts(const std::array<uint32_t, kCategories>& counts, uint32_t adapterAddress, uint8_t ownFactor,
                    std::array<Part, 2>& parts)
{
    parts = {};
    if (counts[1] > kKeptElements) {
        buildPart(parts[0], 1, 1, counts, adapterAddress, ownFactor);
        buildPart(parts[1], 2, 6, counts, adapterAddress, ownFactor);
    } else {
        buildPart(parts[0], 1, 6, counts, adapterAddress, ownFactor);
    }
    for (const Part& p : parts)
        if (p.bytes.size() > kPacketMax)
            return kErrShort;
    return 0;
}

void stampSendTime(Part& part, uint32_t nowMs)
{
    if (part.bytes.size() >= kHeader)
        putBe32(&part.bytes[16], nowMs);
}

uint8_t sentFactor(uint8_t unitCategory, bool fading, uint8_t factorByte, uint8_t ownFactor)
{
    if (unitCategory == kUnitConsole && fading)
        return kFactorAny;
    if (factorByte != 0 && (factorByte & 0xE0) != 0xA0)
        return factorByte;
    return ownFactor;
}

uint8_t receivedFactor(int16_t level, int16_t previousLevel, uint16_t factorValue)
{
    return level == previousLevel ? kFactorAny : uint8_t(factorValue);
}

bool FaderFactorChecker::accepts(uint8_t factorByte) const
{
    if (factorByte == kFactorAny)
        return true;
    if (unitCategory == kUnitConsole)
        return factorByte != senderFactor;
    if (unitCategory == 3 || unitCategory == 6)
        return factorByte == ownFactor;
    return false;
}

uint32_t parsePacket(const uint8_t* packet, uint32_t length, std::array<ReceivedCategory, kCategories>& out,
                     uint16_t& senderFactor)
{
    out = {};
    senderFactor = 0;
    if (packet == nullptr || length < kHeader)
        return kErrShort;
    if (std::memcmp(packet, "OFLP", 4) != 0)
        return kErrMalformed;

    struct Block {
        const uint8_t* values = nullptr;
        uint32_t first = 0;
        uint32_t count = 0;
    };
    // The first level and factor block of a category, walking from the
    // header; false when a block is damaged before both were found.
    auto find = [&](uint32_t category, Block& level, Block& factor) {
        uint32_t at = kHeader;
        while (length - at >= kBlockHead) {
            const uint8_t* head = packet + at;
            const uint32_t count = be16(head + 6);
            if (head[1] != 0xFF || 2 * count > length - at - kBlockHead)
                return false;
            const uint8_t kind = head[0] & 0x7F;
            Block* into = kind == kLevelKind ? &level : kind == kFactorKind ? &factor : nullptr;
            if (head[2] == category && into != nullptr && into->values == nullptr)
                *into = Block{head + kBlockHead, be16(head + 4), count};
            at += kBlockHead + 2 * count;
            if ((level.values && factor.values) || !(head[0] & kMore))
                break;
        }
        return true;
    };

    Block level, factor;
    if (!find(0, level, factor))
        return kErrMalformed;
    if (factor.values != nullptr && factor.count > 0)
        senderFactor = le16(factor.values);

    for (uint32_t c = 1; c < kCategories; ++c) {
        level = factor = Block();
        if (!find(c, level, factor))
            return kErrMalformed;
        if (level.values == nullptr || factor.values == nullptr)
            continue;
        const uint32_t first = std::max(level.first, factor.first);
        const uint32_t end = std::min(level.first + level.count, factor.first + factor.count);
        if (end <= first)
            continue;
        ReceivedCategory& r = out[c];
        r.first = first;
        r.end = end;
        for (uint32_t e = first; e < end; ++e) {
            r.levels.push_back(int16_t(le16(level.values + 2 * (e - level.first))));
            r.factors.push_back(le16(factor.values + 2 * (e - factor.first)));
        }
    }
    return 0;
}

SenderRecord& Receiver::select(uint32_t address, uint32_t nowMs)
{
    for (SenderRecord& r : records_)
        if (r.address == address)
            return r;
    SenderRecord* chosen = nullptr;
    for (SenderRecord& r : records_)
        if (r.address == 0) {
            chosen = &r;
            break;
        }
    if (chosen == nullptr)
        chosen = records_[1].takenMs < records_[0].takenMs ? &records_[1] : &records_[0];
    *chosen = SenderRecord();
    chosen->address = address;
    chosen->takenMs = nowMs;
    return *chosen;
}

void Receiver::stop(uint32_t address)
{
    if (address != peer_)
        return;
    peer_ = 0;
    records_ = {};
}

uint32_t Receiver::take(const uint8_t* datagram, uint32_t length, uint32_t sourceAddress, uint16_t sourcePort,
                        uint32_t nowMs, const FaderWriter& write)
{
    // Levels reach the parameter memory only from the unit the user started
    // the exchange with; anything else on the port is dropped.
    if (peer_ == 0 || sourcePort != kPort || sourceAddress == 0 || sourceAddress != peer_)
        return 0;
    std::array<ReceivedCategory, kCategories> scratch;
    uint16_t senderFactor = 0;
    const uint32_t parsed = parsePacket(datagram, length, scratch, senderFactor);
    SenderRecord& sender = select(sourceAddress, nowMs);
    for (uint32_t c = 1; c < kCategories; ++c) {
        const ReceivedCategory& in = scratch[c];
        if (in.end <= in.first)
            continue;
        CategoryRecord& kept = sender.categories[c];
        const uint32_t count = in.end - in.first;
        auto keptLevel = [&](uint32_t e) { return e < kKeptElements ? kept.levels[e] : int16_t(0); };
        // A category is written once per packet, and only when it changed;
        // elements beyond the kept ones always count as changed.
        bool changed = in.first < kept.first || in.end > kept.end || in.end > kKeptElements;
        for (uint32_t i = 0; !changed && i < count; ++i)
            changed = in.levels[i] != kept.levels[in.first + i] || in.factors[i] != kept.factors[in.first + i];
        // External values (category 6) have no place in this program.
        if (changed && c < 6 && write) {
            std::vector<uint8_t> factors(count);
            for (uint32_t i = 0; i < count; ++i)
                factors[i] = receivedFactor(in.levels[i], keptLevel(in.first + i), in.factors[i]);
            write(c, in.first, in.levels.data(), factors.data(), count, senderFactor);
        }
        kept.first = in.first;
        kept.end = in.end;
        for (uint32_t i = 0; i < count && in.first + i < kKeptElements; ++i) {
            kept.levels[in.first + i] = in.levels[i];
            kept.factors[in.first + i] = in.factors[i];
        }
    }
    return parsed;
}

} // namespace FaderExchange

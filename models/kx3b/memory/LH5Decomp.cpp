#include "LH5Decomp.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace kx3b {

uint8_t CLH5Decomp::NextByte()
{
    if (m_inPos < m_inSize)
        return m_in[m_inPos++];
    ++m_pastEnd;
    return 0;
}

// Shifts n bits (any count) out of the bit buffer and refills it from the stream.
void CLH5Decomp::FillBits(int n)
{
    while (n > m_bitCount) {
        n -= m_bitCount;
        m_bitBuf = (m_bitBuf << m_bitCount) | (m_subBuf >> (8 - m_bitCount));
        m_subBuf = NextByte();
        m_bitCount = 8;
    }
    m_bitCount -= n;
    m_bitBuf = ((m_bitBuf << n) | (m_subBuf >> (8 - n))) & 0xFFFFu;
    m_subBuf = (m_subBuf << n) & 0xFFu;
}

uint32_t CLH5Decomp::GetBits(int n)
{
    const uint32_t x = m_bitBuf >> (16 - n);
    FillBits(n);
    return x;
}

// Canonical codes of the given lengths into a lookup table of tableBits bits,
// with codes longer than that hung into the left/right node arrays. Lengths
// that do not form a complete prefix code (or exceed 16) leave a table that
// answers symbol 0 everywhere: a damaged stream then decodes to something,
// never outside the tables.
bool CLH5Decomp::MakeTable(int symbols, const uint8_t* lengths, int tableBits, uint16_t* table)
{
    const uint32_t tableSize = 1u << tableBits;
    uint32_t count[17] = {};
    for (int i = 0; i < symbols; ++i) {
        if (lengths[i] > 16) {
            std::fill(table, table + tableSize, uint16_t(0));
            return false;
        }
        ++count[lengths[i]];
    }
    uint32_t start[18] = {};
    for (int i = 1; i <= 16; ++i)
        start[i + 1] = start[i] + (count[i] << (16 - i));
    if (start[17] != (1u << 16)) {
        std::fill(table, table + tableSize, uint16_t(0));
        return false;
    }
    const int jut = 16 - tableBits;
    uint32_t weight[17] = {};
    for (int i = 1; i <= 16; ++i) {
        if (i <= tableBits) {
            start[i] >>= jut;
            weight[i] = 1u << (tableBits - i);
        } else {
            weight[i] = 1u << (16 - i);
        }
    }
    std::fill(table, table + tableSize, uint16_t(0));
    uint32_t avail = static_cast<uint32_t>(symbols);
    const uint32_t mask = 1u << (15 - tableBits);
    for (int ch = 0; ch < symbols; ++ch) {
        const int len = lengths[ch];
        if (len == 0)
            continue;
        const uint32_t next = start[len] + weight[len];
        if (len <= tableBits) {
            for (uint32_t i = start[len]; i < next; ++i)
                table[i] = static_cast<uint16_t>(ch);
        } else {
            uint32_t k = start[len];
            uint16_t* p = &table[k >> jut];
            for (int i = len - tableBits; i != 0; --i) {
                if (*p == 0) {
                    if (avail >= 2 * kNC - 1)
                        return false;
                    m_left[avail] = m_right[avail] = 0;
                    *p = static_cast<uint16_t>(avail++);
                }
                p = (k & mask) ? &m_right[*p] : &m_left[*p];
                k <<= 1;
            }
            *p = static_cast<uint16_t>(ch);
        }
        start[len] = next;
    }
    return true;
}

void CLH5Decomp::ReadCodeLengths(int count, int countBits, int special)
{
    int k = static_cast<int>(GetBits(countBits));
    if (k == 0) {
        const int c = std::min(static_cast<int>(GetBits(countBits)), count - 1);
        std::fill(m_ptLen, m_ptLen + kNT, uint8_t(0));
        std::fill(std::begin(m_ptTable), std::end(m_ptTable), static_cast<uint16_t>(c));
        return;
    }
    k = std::min(k, count);
    int i = 0;
    while (i < k) {
        int c = static_cast<int>(m_bitBuf >> 13);
        if (c == 7) {
            uint32_t mask = 1u << 12;
            while (mask & m_bitBuf) {
                mask >>= 1;
                ++c;
            }
        }
        FillBits(c < 7 ? 3 : c - 3);
        m_ptLen[i++] = static_cast<uint8_t>(std::min(c, 255));
        if (i == special) {
            int zeros = static_cast<int>(GetBits(2));
            while (zeros-- > 0 && i < count)
                m_ptLen[i++] = 0;
        }
    }
    while (i < kNT)
        m_ptLen[i++] = 0;
    MakeTable(count, m_ptLen, 8, m_ptTable);
}

void CLH5Decomp::ReadLiteralLengths()
{
    int k = static_cast<int>(GetBits(kCBit));
    if (k == 0) {
        const int c = std::min(static_cast<int>(GetBits(kCBit)), kNC - 1);
        std::fill(m_cLen, m_cLen + kNC, uint8_t(0));
        std::fill(std::begin(m_cTable), std::end(m_cTable), static_cast<uint16_t>(c));
        return;
    }
    k = std::min(k, kNC);
    int i = 0;
    while (i < k) {
        uint32_t t = m_ptTable[m_bitBuf >> 8];
        if (t >= kNT) {
            uint32_t mask = 1u << 7;
            for (int guard = 0; t >= kNT && guard < 16; ++guard) {
                t = (m_bitBuf & mask) ? m_right[t] : m_left[t];
                mask >>= 1;
            }
            if (t >= kNT)
                t = 0;
        }
        FillBits(m_ptLen[t]);
        if (t <= 2) {
            int zeros = t == 0 ? 1 : t == 1 ? static_cast<int>(GetBits(4)) + 3 : static_cast<int>(GetBits(kCBit)) + 20;
            while (zeros-- > 0 && i < kNC)
                m_cLen[i++] = 0;
        } else {
            m_cLen[i++] = static_cast<uint8_t>(t - 2);
        }
    }
    while (i < kNC)
        m_cLen[i++] = 0;
    MakeTable(kNC, m_cLen, 12, m_cTable);
}

uint32_t CLH5Decomp::DecodeLiteral()
{
    if (m_blockLeft == 0) {
        m_blockLeft = GetBits(16);
        ReadCodeLengths(kNT, kTBit, 3);
        ReadLiteralLengths();
        ReadCodeLengths(kNP, kPBit, -1);
    }
    m_blockLeft = (m_blockLeft - 1) & 0xFFFFu;
    uint32_t j = m_cTable[m_bitBuf >> 4];
    if (j >= kNC) {
        uint32_t mask = 1u << 3;
        for (int guard = 0; j >= kNC && guard < 16; ++guard) {
            j = (m_bitBuf & mask) ? m_right[j] : m_left[j];
            mask >>= 1;
        }
        if (j >= kNC)
            j = 0;
    }
    FillBits(m_cLen[j]);
    return j;
}

uint32_t CLH5Decomp::DecodePosition()
{
    uint32_t j = m_ptTable[m_bitBuf >> 8];
    if (j >= kNP) {
        uint32_t mask = 1u << 7;
        for (int guard = 0; j >= kNP && guard < 16; ++guard) {
            j = (m_bitBuf & mask) ? m_right[j] : m_left[j];
            mask >>= 1;
        }
        if (j >= kNP)
            j = 0;
    }
    FillBits(m_ptLen[j]);
    if (j != 0)
        j = (1u << (j - 1)) + GetBits(static_cast<int>(j - 1));
    return j;
}

void CLH5Decomp::Flush(size_t bytes)
{
    const size_t n = std::min(bytes, m_outSize - m_outPos);
    if (n == 0)
        return;
    std::memcpy(m_out + m_outPos, m_window, n);
    m_outPos += n;
}

int64_t CLH5Decomp::Decode(const uint8_t* blob, size_t blobSize, uint8_t* destination, size_t capacity)
{
    if (blob == nullptr || blobSize < 4)
        return kRefused;
    const uint32_t size = (uint32_t(blob[0]) << 24) | (uint32_t(blob[1]) << 16) | (uint32_t(blob[2]) << 8) | blob[3];
    if (size > capacity || (size != 0 && destination == nullptr))
        return kRefused;

    m_in = blob + 4;
    m_inSize = blobSize - 4;
    m_inPos = 0;
    m_pastEnd = 0;
    m_out = destination;
    m_outSize = size;
    m_outPos = 0;
    std::memset(m_window, 0x20, sizeof m_window);
    std::memset(m_cLen, 0, sizeof m_cLen);
    std::memset(m_ptLen, 0, sizeof m_ptLen);
    std::memset(m_cTable, 0, sizeof m_cTable);
    std::memset(m_ptTable, 0, sizeof m_ptTable);
    m_bitBuf = 0;
    m_subBuf = 0;
    m_bitCount = 0;
    m_blockLeft = 0;
    FillBits(16);

    uint32_t pos = 0;
    uint64_t produced = 0;
    while (produced < size) {
        const uint32_t c = DecodeLiteral();
        if (c < 256) {
            m_window[pos++] = static_cast<uint8_t>(c);
            if (pos == kWindowSize) {
                Flush(kWindowSize);
                pos = 0;
            }
            ++produced;
            continue;
        }
        const uint32_t length = c - kMatchBias;
        const uint32_t distance = DecodePosition();
        uint32_t from = (pos - distance - 1) & (kWindowSize - 1);
        for (uint32_t i = 0; i < length; ++i) {
            m_window[pos++] = m_window[from];
            from = (from + 1) & (kWindowSize - 1);
            if (pos == kWindowSize) {
                Flush(kWindowSize);
                pos = 0;
            }
        }
        produced += length;
    }
    Flush(pos);
    return size;
}

} // namespace kx3b

// Decoder of the packed initial images of the KX3B memory: a 4-byte
// big-endian unpacked size, then a bit stream in the static-Huffman LZSS block
// format of the LHA -lh5- method with a 1024-byte window that starts filled
// with spaces.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx3b {

class CLH5Base {
public:
    virtual ~CLH5Base() = default;
};

class CLH5Decomp : public CLH5Base {
public:
    static constexpr int64_t kRefused = -1;

    // Expands one blob into destination. Returns the unpacked size, or
    // kRefused when the blob is shorter than its size field or the size does
    // not fit in capacity (nothing is written then). An inconsistent stream
    // decodes into whatever its bits say; bytes past blobSize read as zero and
    // at most the unpacked size is ever written.
    int64_t Decode(const uint8_t* blob, size_t blobSize, uint8_t* destination, size_t capacity);

    // Number of stream bytes the last decode asked for beyond the blob.
    size_t BytesPastEnd() const { return m_pastEnd; }

    static constexpr int kWindowSize = 1024;
    static constexpr int kNC = 509;  // literals 0-255, match lengths 3-255 as code - 253
    static constexpr int kNP = 11;   // position codes
    static constexpr int kNT = 19;   // code-length codes
    static constexpr int kCBit = 9;
    static constexpr int kPBit = 4;
    static constexpr int kTBit = 5;
    static constexpr int kMatchBias = 253;

private:
    uint8_t NextByte();
    void FillBits(int n);
    uint32_t GetBits(int n);
    void ReadCodeLengths(int count, int countBits, int special);
    void ReadLiteralLengths();
    uint32_t DecodeLiteral();
    uint32_t DecodePosition();
    bool MakeTable(int symbols, const uint8_t* lengths, int tableBits, uint16_t* table);
    void Flush(size_t bytes);

    const uint8_t* m_in = nullptr;
    size_t m_inSize = 0;
    size_t m_inPos = 0;
    size_t m_pastEnd = 0;
    uint32_t m_bitBuf = 0;  // next 16 bits of the stream, most significant first
    uint32_t m_subBuf = 0;  // the byte being consumed
    int m_bitCount = 0;     // its bits not yet in m_bitBuf
    uint32_t m_blockLeft = 0;

    uint8_t* m_out = nullptr;
    size_t m_outSize = 0;
    size_t m_outPos = 0;

    uint8_t m_window[kWindowSize] = {};
    uint8_t m_cLen[kNC] = {};
    uint16_t m_cTable[4096] = {};
    uint8_t m_ptLen[kNT] = {};
    uint16_t m_ptTable[256] = {};
    uint16_t m_left[2 * kNC - 1] = {};
    uint16_t m_right[2 * kNC - 1] = {};
};

} // namespace kx3b

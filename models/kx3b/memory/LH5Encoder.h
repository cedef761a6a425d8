// Our own packer for the image format that CLH5Decomp reads: LZSS over a
// 1024-byte window that starts as spaces, static Huffman blocks. Used by the
// image generator and by the tests; the console memory itself only unpacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kx3b {

// The blob: 4-byte big-endian size, then the bit stream.
std::vector<uint8_t> Lh5Encode(const uint8_t* data, size_t size);

// Bit writer, most significant bit first; shared with tests that hand-build streams.
class Lh5BitWriter {
public:
    void Put(int bits, uint32_t value);
    // Pads the last byte with zero bits and returns the bytes.
    std::vector<uint8_t> Finish();

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_acc = 0;
    int m_count = 0;
};

} // namespace kx3b

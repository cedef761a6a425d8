// Ring buffer over caller memory, and the Base64 bit-string decoder.
#pragma once

#include <cstdint>

// A position holds the element index in its low 24 bits and a lap counter
// (0..255) in its top 8 bits; the writer is at most one lap ahead.
struct OLIB_RING {
    uint16_t elementSize;  // 1, 2 or 4 bytes
    uint32_t capacity;     // elements, at most 0x1000000
    void* data;
    uint32_t writePos;
    uint32_t readPos;
};

constexpr uint32_t OLIB_RING_MAX_CAPACITY = 0x1000000;

// 0, or 0x80000001 for another element size, a capacity above 0x1000000 or a
// null ring.
uint32_t olib_ringInit(uint32_t elementSize, uint32_t capacity, void* data, OLIB_RING* ring);
uint32_t olib_ringClear(OLIB_RING* ring);
// Stored elements, or 0x80000005 when the positions are inconsistent.
uint32_t olib_ringGetCount(const OLIB_RING* ring);
uint32_t olib_ringGetSpace(const OLIB_RING* ring);
// Appends min(n, space) elements; 0x80000002 when not all n fitted.
uint32_t olib_ringWrite(uint32_t n, const void* source, uint32_t* written, OLIB_RING* ring);
// Takes min(n, count) elements; 0x80000003 with read = 0 when empty, 4 when
// elements remain after this read, else 0.
uint32_t olib_ringRead(uint32_t n, void* destination, uint32_t* read, OLIB_RING* ring);

// Decodes Base64 text (RFC 4648 alphabet, '=' ends it) into a bit string ORed
// into the caller-zeroed buffer, most significant bit of byte 0 first.
// byteCount (optional) receives the bits rounded up to whole bytes. Answers
// 0; 0x80000001 for a null text with a length; 0x80000002 for another
// character; 0x80000003 once the bit position reaches capacity bytes.
uint32_t olib_decodeBase64Bits(uint8_t* buffer, uint32_t* byteCount, uint32_t capacity, const char* text, uint32_t length);
inline uint32_t olib_decodeBase64(uint8_t* buffer, uint32_t* byteCount, uint32_t capacity, const char* text, uint32_t length)
{
    return olib_decodeBase64Bits(buffer, byteCount, capacity, text, length);
}

// MD5 message digest (RFC 1321) with the reference context layout.
#pragma once

#include <cstdint>

struct OLIB_MD5_CTX {
    uint32_t state[4];
    uint32_t count[2];  // bit count, low word first
    uint8_t buffer[64];
};

void olib_md5Init(OLIB_MD5_CTX* context);
void olib_md5Update(OLIB_MD5_CTX* context, const void* bytes, uint32_t count);
// Writes the 16-byte digest and clears the context.
void olib_md5Final(uint8_t digest[16], OLIB_MD5_CTX* context);

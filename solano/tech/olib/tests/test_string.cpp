// String, memory and character routines.
#include "olib_string.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(OlibString, LengthFunctionsHonourTheirBounds)
{
    uint32_t len = 99;
    EXPECT_EQ(olib_strlenUpTo("abcd", 4, &len), 0u);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(olib_strlenUpTo("abcd", 3, &len), OLIB_E_NOTFOUND);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(olib_strlenUpTo("abcd", OLIB_UNBOUNDED, &len), 0u);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(olib_strlenUpTo(nullptr, 4, &len), OLIB_E_BADARG);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(olib_strlenUpTo("abcd", 4, nullptr), OLIB_E_BADARG);

    // Within n bytes: the terminator of "abcd" is the fifth byte.
    EXPECT_EQ(olib_strlenWithin("abcd", 5, &len), 0u);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(olib_strlenWithin("abcd", 4, &len), OLIB_E_NOTFOUND);
    EXPECT_EQ(len, 4u);

    // A field filled to its end is never read past its bound.
    const char field[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(olib_strnlen(field, 4), 4u);
    EXPECT_EQ(olib_strnlen(nullptr, 4), 0u);
}

TEST(OlibString, CompareAndCopy)
{
    struct Case {
        const char* a;
        const char* b;
        uint32_t n;
        uint32_t expected;
    } cases[] = {
        {"KX40", "KX40", 9, 0},
        {"abc\0x", "abc\0y", 9, 0},   // stops after the common terminator
        {"abcd", "abce", 3, 0},
        {"abcd", "abce", 4, 2},
        {"b", "a", 1, 1},
        {"\x90", "a", 1, 2},          // signed 8-bit: 0x90 is negative
        {"a", "b", 0, OLIB_E_BADARG},
        {nullptr, "b", 1, OLIB_E_BADARG},
    };
    for (const Case& c : cases)
        EXPECT_EQ(olib_strncmp(c.a, c.b, c.n), c.expected) << (c.a ? c.a : "(null)") << " n=" << c.n;

    char out[8];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(olib_strncpy(out, "abc", 3), 5u);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(olib_strncpy(out, "ab", 3), 0u);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(olib_strncpy(out, "ab", 0), OLIB_E_BADARG);

    char small[4];
    EXPECT_EQ(olib_strcpySized(small, sizeof small, "abcdef"), OLIB_E_TRUNCATED);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(olib_strcpySized(small, sizeof small, "abc"), 0u);
    EXPECT_EQ(olib_strcpySized(small, 0, "abc"), OLIB_E_BADARG);
}

TEST(OlibString, StrcmpDoubleByteMode)
{
    EXPECT_EQ(olib_strcmp("abc", "abc"), 0);
    EXPECT_LT(olib_strcmp("abc", "abd"), 0);
    EXPECT_GT(olib_strcmp("abd", "abc"), 0);
    EXPECT_EQ(olib_strcmp(nullptr, "a"), 1);
    EXPECT_GT(olib_strcmp("\xE0", "a"), 0);  // bytes compare unsigned

    // A lead byte takes the next byte with it: "\x81\x41" and "\x81\x42" are
    // single characters; in byte mode they differ in the second byte, in
    // double-byte mode by the whole character.
    olib_setDoubleByteMode(true);
    EXPECT_EQ(olib_strcmp("\x81\x41z", "\x81\x41z"), 0);
    EXPECT_EQ(olib_strcmp("\x81\x41", "\x81\x42"), 0x8141 - 0x8142);
    // A trail byte is part of its character, even one that is a lead byte.
    EXPECT_EQ(olib_strcmp("\x81\x81" "a", "\x81\x81" "a"), 0);
    EXPECT_NE(olib_strcmp("\x81\x81" "a", "\x81\x81" "b"), 0);
    // A lead byte right before the terminator ends the comparison there.
    EXPECT_EQ(olib_strcmp("ab\x81", "ab\x81"), 0);
    EXPECT_NE(olib_strcmp("ab\x81", "ab"), 0);
    olib_setDoubleByteMode(false);
    EXPECT_EQ(olib_strcmp("\x81\x41", "\x81\x42"), 0x41 - 0x42);
}

TEST(OlibString, SearchAndMemory)
{
    const char* pos = reinterpret_cast<const char*>(1);
    const char* text = "a/b";
    EXPECT_EQ(olib_strnchr(text, '/', 3, &pos), 0u);
    EXPECT_EQ(pos, text + 1);
    EXPECT_EQ(olib_strnchr(text, '\0', 10, &pos), 0u);  // the terminator is found
    EXPECT_EQ(pos, text + 3);
    EXPECT_EQ(olib_strnchr(text, '/', 0, &pos), OLIB_E_BADARG);
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(olib_strnchr("abc/", '/', 2, &pos), OLIB_E_NOTFOUND);  // only a, b, c examined
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(olib_strnchr(text, '/', 3, nullptr), OLIB_E_BADARG);

    uint8_t buf[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(olib_memset(buf, 0x1AB, 2), 0u);
    EXPECT_EQ(buf[0], 0xAB);
    EXPECT_EQ(buf[2], 3);
    EXPECT_EQ(olib_memset(buf, 0, 0), OLIB_E_BADARG);
    EXPECT_EQ(olib_memcpy(buf, nullptr, 1), OLIB_E_BADARG);
    EXPECT_EQ(olib_memcpy(buf, "x", 0), 0u);
    // Overlapping ranges copy as if through a temporary.
    uint8_t ov[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(olib_memcpy(ov + 1, ov, 4), 0u);
    EXPECT_EQ(std::memcmp(ov, "\x01\x01\x02\x03\x04\x06", 6), 0);

    EXPECT_EQ(olib_memcmp("\x80", "\x01", 1), 1u);  // unsigned
    EXPECT_EQ(olib_memcmp("ab", "ac", 2), 2u);
    EXPECT_EQ(olib_memcmp("ab", "ac", 1), 0u);
    EXPECT_EQ(olib_memcmp(nullptr, "a", 1), OLIB_E_BADARG);
}

TEST(OlibString, SwapBytes)
{
    uint8_t v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(olib_swapBytes(v, 2), 0u);
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], 1);
    uint8_t w[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(olib_swapBytes(w, 8), 0u);
    EXPECT_EQ(std::memcmp(w, "\x08\x07\x06\x05\x04\x03\x02\x01", 8), 0);
    EXPECT_EQ(olib_swapBytes(w, 1), 0u);
    EXPECT_EQ(w[0], 8);
    EXPECT_EQ(olib_swapBytes(w, 3), OLIB_E_BADARG);
    EXPECT_EQ(olib_swapBytes(nullptr, 4), OLIB_E_BADARG);
}

// Typed values and value arrays.
#include "olib_OVariant.h"
#include "olib_heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(OVariant, Equality)
{
    EXPECT_FALSE(OVariant() == OVariant());
    EXPECT_TRUE(OVariant() != OVariant());
    EXPECT_TRUE(OVariant(-1) == OVariant(0xFFFFFFFFu));
    EXPECT_TRUE(OVariant(1.0f) == OVariant(1));
    EXPECT_FALSE(OVariant(1) == OVariant(1.0f));
    EXPECT_FALSE(OVariant(1) == OVariant("1", 1));
    EXPECT_TRUE(OVariant("abc", 10) == OVariant("abc", 10));
    EXPECT_FALSE(OVariant("abc", 10) == OVariant("abd", 10));
    EXPECT_FALSE(OVariant("abc", 10) == OVariant("ab", 10));

    OVariant a, b, c;
    a.setBinary("\x01\x02", 2);
    b.setBinary("\x01\x02", 2);
    c.setBinary("\x01\x02\x03", 3);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_EQ(OVariant(short(-2)).getInteger(), 0xFFFFFFFEu);
    EXPECT_EQ(OVariant(static_cast<unsigned char>(0xFF)).getInteger(), 0xFFu);
    EXPECT_EQ(OVariant(char(-1)).getType(), OVariant::TYPE_INT);
}

TEST(OVariant, Readers)
{
    uint8_t ok = 9;
    OVariant f(2.5f);
    EXPECT_EQ(f.getInteger(&ok), 0u);  // a float is not converted
    EXPECT_EQ(ok, 0);
    EXPECT_FLOAT_EQ(OVariant(0xFFFFFFFFu).getFloat(&ok), 4294967295.0f);
    EXPECT_EQ(ok, 1);
    EXPECT_FLOAT_EQ(OVariant(-3).getFloat(), -3.0f);
    EXPECT_EQ(f.getString(&ok), nullptr);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(f.getSize(), 4u);
    EXPECT_EQ(OVariant().getSize(), 0u);
    EXPECT_EQ(OVariant("abc", 99).getSize(), 4u);
    EXPECT_EQ(OVariant("abcdef", 3).getString(), std::string("abc"));
}

TEST(OVariant, TextLimits)
{
    std::string t1023(1023, 'a'), t1024(1024, 'a');
    OVariant v;
    EXPECT_EQ(v.setString(t1023.c_str(), 0xFFFFFFFFu), OVARIANT_OK);
    EXPECT_EQ(v.getSize(), 1024u);
    EXPECT_EQ(v.setString(t1024.c_str(), 0xFFFFFFFFu), OVARIANT_E_INVALID);
    EXPECT_STREQ(v.getString(), "ERROR:");
    EXPECT_EQ(v.setString(nullptr, 5), OVARIANT_OK);
    EXPECT_STREQ(v.getString(), "");
    EXPECT_EQ(v.getSize(), 1u);
}

TEST(OVariant, BinaryPayloadCarriesABigEndianLength)
{
    OVariant v;
    EXPECT_EQ(v.setBinary("x", 0), OVARIANT_E_INVALID);
    EXPECT_FALSE(v.isValid());
    EXPECT_EQ(v.setBinary(nullptr, 3), OVARIANT_E_INVALID);
    EXPECT_EQ(v.setBinary("\xAA\xBB\xCC", 3), OVARIANT_OK);
    EXPECT_EQ(v.getBinarySize(), 3u);
    const uint8_t* bytes = v.getBinary();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes - 4, "\x00\x00\x00\x03\xAA\xBB\xCC", 7), 0);
    // Beyond what one tagged block holds: out of memory, value empty.
    static uint8_t big[0x1000000];
    EXPECT_EQ(v.setBinary(big, 0xFFFFFC), OVARIANT_E_NOMEM);
    EXPECT_FALSE(v.isValid());
    EXPECT_EQ(v.setBinary(big, 0xFFFFFB), OVARIANT_OK);
    EXPECT_EQ(v.getSize(), 0xFFFFFBu);
}

TEST(OVariant, MoveLeavesTheTypeWithoutPayload)
{
    OVariant s("text", 10);
    OVariant moved(std::move(s));
    EXPECT_STREQ(moved.getString(), "text");
    uint8_t ok = 0;
    EXPECT_EQ(s.getType(), OVariant::TYPE_STRING);
    EXPECT_EQ(s.getString(&ok), nullptr);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(s.getSize(), 0u);

    OVariant b;
    b.setBinary("ab", 2);
    OVariant target(7);
    target.take(b);
    EXPECT_EQ(target.getBinarySize(), 2u);
    EXPECT_EQ(b.getType(), OVariant::TYPE_BINARY);
    EXPECT_EQ(b.getBinary(), nullptr);
    // Copying a value whose payload moved away gives the same state, not a crash.
    OVariant copy(b);
    EXPECT_EQ(copy.getType(), OVariant::TYPE_BINARY);
    EXPECT_EQ(copy.getBinary(), nullptr);
}

TEST(OVariant, SelfAssignmentAndAliasingKeepTheValue)
{
    OVariant s("hello world", 100);
    OVariant& alias = s;
    s = alias;
    EXPECT_STREQ(s.getString(), "hello world");
    // A text taken from the value's own payload.
    EXPECT_EQ(s.setString(s.getString() + 6, 100), OVARIANT_OK);
    EXPECT_STREQ(s.getString(), "world");

    OVariant b;
    b.setBinary("\x01\x02\x03\x04", 4);
    EXPECT_EQ(b.setBinary(b.getBinary() + 1, 3), OVARIANT_OK);
    EXPECT_EQ(std::memcmp(b.getBinary(), "\x02\x03\x04", 3), 0);

    OVariant copy;
    copy = b;
    EXPECT_TRUE(copy == b);
    EXPECT_NE(copy.getBinary(), b.getBinary());  // a deep copy
}

TEST(OVariantArray, StoresByElementType)
{
    OVariantArray u(OVariant::TYPE_UINT, 2, 4);
    ASSERT_TRUE(u.isSetUp());
    EXPECT_EQ(u.setAt(0, 300), OVARIANT_OK);
    EXPECT_EQ(u.getIntegerAt(0), 300u);
    EXPECT_EQ(u.setAt(0, -5), OVARIANT_OK);  // refused silently: element kept
    EXPECT_EQ(u.getIntegerAt(0), 300u);
    EXPECT_EQ(u.setAt(4, 1), OVARIANT_E_INVALID);
    OVariant out;
    EXPECT_EQ(u.getAt(&out, 4), OVARIANT_E_INVALID);
    EXPECT_EQ(u.getAt(nullptr, 0), OVARIANT_E_INVALID);

    OVariantArray s8(OVariant::TYPE_INT, 1, 2);
    EXPECT_EQ(s8.setAt(1, -2), OVARIANT_OK);
    EXPECT_EQ(int32_t(s8.getIntegerAt(1)), -2);
    EXPECT_EQ(s8.setAt(1, 1.5f), OVARIANT_OK);  // a float is not stored
    EXPECT_EQ(int32_t(s8.getIntegerAt(1)), -2);
    EXPECT_EQ(s8.setAt(1, OVariant("1", 1)), OVARIANT_OK);
    EXPECT_EQ(int32_t(s8.getIntegerAt(1)), -2);

    OVariantArray f(OVariant::TYPE_FLOAT, 4, 1);
    EXPECT_EQ(f.setAt(0, 0.5f), OVARIANT_OK);
    EXPECT_FLOAT_EQ(f.getFloatAt(0), 0.5f);

    OVariantArray str(OVariant::TYPE_STRING, 8, 2);
    EXPECT_EQ(str.setAt(0, 5), OVARIANT_E_INVALID);
    EXPECT_EQ(str.setAt(0, OVariant("abcdefghij", 20)), OVARIANT_OK);
    EXPECT_EQ(std::memcmp(str.getData(), "abcdefgh", 8), 0);  // no terminator inside
    ASSERT_EQ(str.getAt(&out, 0), OVARIANT_OK);
    EXPECT_STREQ(out.getString(), "abcdefgh");
    EXPECT_EQ(str.setAt(1, OVariant("ab", 20)), OVARIANT_OK);
    ASSERT_EQ(str.getAt(&out, 1), OVARIANT_OK);
    EXPECT_STREQ(out.getString(), "ab");
    EXPECT_EQ(str.setStringAt(0, "xyz", 2), 0u);
    ASSERT_EQ(str.getAt(&out, 0), OVARIANT_OK);
    EXPECT_STREQ(out.getString(), "xy");
    EXPECT_EQ(str.setStringAt(0, "xyz", 9), OVARIANT_E_INVALID);

    OVariantArray bin(OVariant::TYPE_BINARY, 3, 1);
    OVariant b;
    b.setBinary("\x01\x02\x03\x04\x05", 5);
    EXPECT_EQ(bin.setAt(0, b), OVARIANT_OK);
    ASSERT_EQ(bin.getAt(&out, 0), OVARIANT_OK);
    EXPECT_EQ(out.getBinarySize(), 3u);
    b.setBinary("\x09", 1);
    EXPECT_EQ(bin.setAt(0, b), OVARIANT_OK);
    EXPECT_EQ(std::memcmp(bin.getData(), "\x09\x00\x00", 3), 0);
}

TEST(OVariantArray, Layouts)
{
    struct Case {
        int type;
        unsigned size;
        unsigned count;
        bool owned;
        bool setUp;
    } cases[] = {
        {OVariant::TYPE_INT, 4, 2048, true, true},
        {OVariant::TYPE_INT, 4, 2049, true, false},
        {OVariant::TYPE_INT, 4, 2049, false, true},
        {OVariant::TYPE_INT, 3, 1, true, false},
        {OVariant::TYPE_FLOAT, 8, 1, true, false},
        {OVariant::TYPE_STRING, 1024, 1, true, true},
        {OVariant::TYPE_STRING, 1025, 1, true, false},
        {OVariant::TYPE_BINARY, 0x10000, 256, true, false},  // more than one tagged block holds
        {OVariant::TYPE_EMPTY, 4, 1, true, false},
        {OVariant::TYPE_INT, 4, 0, false, false},
    };
    static uint8_t memory[4 * 4096];
    for (const Case& c : cases) {
        if (c.owned) {
            OVariantArray a(c.type, c.size, c.count);
            EXPECT_EQ(a.isSetUp(), c.setUp) << c.type << "/" << c.size << "/" << c.count;
            if (!a.isSetUp()) {
                EXPECT_EQ(a.getIntegerAt(0), 0u);
            }
        } else {
            OVariantArray a(memory, c.type, c.size, c.count);
            EXPECT_EQ(a.isSetUp(), c.setUp) << c.type << "/" << c.size << "/" << c.count;
        }
    }
    OVariantArray none(nullptr, OVariant::TYPE_INT, 4, 1);
    EXPECT_FALSE(none.isSetUp());
    OVariant v;
    EXPECT_EQ(none.getAt(&v, 0), OVARIANT_E_INVALID);
}

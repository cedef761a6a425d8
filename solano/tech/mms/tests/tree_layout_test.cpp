// Tree shape, data layout, numbering, tag records and addresses.
#include <cstdio>
#include <cstring>

#include "NodeAddress.h"
#include "olib_md5.h"
#include "tree_test_support.h"

using namespace MMS;
using namespace mmstest;

namespace {

ParameterSpec spec(const char* name, uint32_t type, uint32_t arraySize = 1)
{
    ParameterSpec s;
    s.name = name;
    s.type = type;
    s.arraySize = arraySize;
    return s;
}

} // namespace

TEST(TreeLayout, SlotExampleTakes573BytesPerElement)
{
    Loaded l = loadFixture("slot-rack.xml", "Rack");
    ASSERT_EQ(l.result, 0u);
    ASSERT_NE(l.root, nullptr);
    auto slot = ids(*l.root, "Slot");
    uint32_t stride = 0, arraySize = 0;
    ASSERT_EQ(l.root->getNodeInfoById(slot.data(), 1, nullptr, nullptr, &stride, &arraySize, nullptr), 0u);
    EXPECT_EQ(stride, 573u);
    EXPECT_EQ(arraySize, 8u);
    EXPECT_EQ(l.root->dataSize(), 4584u);
    // Value of LR element 1, Parameter 63 of slot 7 lies where the layout says.
    ASSERT_EQ(set(*l.root, "Slot/Plugin/LR/Parameter/Value", {7, 0, 1, 63}, OVariant(-5)), 0x100u);
    uint32_t at = 7 * 573 + 8 + 17 + 1 * 274 + 18 + 63 * 4;
    int32_t stored = 0;
    std::memcpy(&stored, l.root->dataMemory() + at, 4);
    EXPECT_EQ(stored, -5);
}

TEST(TreeLayout, BitsPackLeastSignificantFirstAndShareBytes)
{
    Result r = 0;
    RootList list(&r);
    ASSERT_EQ(list.addRoot("Bits", "Bits", 0, 0, 0), 0u);
    Root& root = *list.find("Bits");
    uint32_t id = 0, c = 0;
    ASSERT_EQ(root.defineCollectionById(&c, nullptr, 0, "Flags", 2), 0u);
    ASSERT_EQ(root.defineParameterById(&id, &c, 1, spec("A", kTypeBit, 3)), 0u);
    ASSERT_EQ(root.defineParameterById(&id, &c, 1, spec("B", kTypeBit, 6)), 0u);
    ASSERT_EQ(root.defineParameterById(&id, &c, 1, spec("C", kTypeUInt8)), 0u);
    ASSERT_EQ(root.endDefinition(false), 0u);
    // 9 bits take two bytes; C starts at the next whole byte.
    uint32_t stride = 0;
    uint32_t flags[1] = {c};
    ASSERT_EQ(root.getNodeInfoById(flags, 1, nullptr, nullptr, &stride, nullptr, nullptr), 0u);
    EXPECT_EQ(stride, 3u);
    // B element 5 is bit 3 + 5 = 8: byte 1, mask 0x01 of element 1 of Flags.
    EXPECT_EQ(set(root, "Flags/B", {1, 5}, OVariant(7u)), 0x100u);
    EXPECT_EQ(root.dataMemory()[3 + 1], 0x01);
    EXPECT_EQ(set(root, "Flags/A", {1, 2}, OVariant(1u)), 0x100u);
    EXPECT_EQ(root.dataMemory()[3 + 0], 0x04);
    EXPECT_EQ(getInt(root, "Flags/B", {1, 5}), 1);
}

TEST(TreeLayout, DefinitionRules)
{
    Result r = 0;
    RootList list(&r);
    ASSERT_EQ(list.addRoot("T", "Top", 0, 0, 0), 0u);
    Root& root = *list.find("T");
    uint32_t id = 0, coll = 0;
    ASSERT_EQ(root.defineCollectionById(&coll, nullptr, 0, "Child", 1), 0u);
    EXPECT_EQ(coll, 0u);
    // A parameter defined after a collection still numbers before it.
    ASSERT_EQ(root.defineParameterById(&id, nullptr, 0, spec("P", kTypeInt8)), 0u);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(root.defineParameterById(&id, nullptr, 0, spec("P", kTypeInt8)), kErrExists);
    EXPECT_EQ(root.defineCollectionById(&id, nullptr, 0, "Child", 1), kErrExists);
    EXPECT_EQ(root.defineParameterById(&id, nullptr, 0, spec("ABCDEFGHIJKLMNOPQRSTUVW", kTypeInt8)), 0u);
    EXPECT_EQ(root.defineParameterById(&id, nullptr, 0, spec("ABCDEFGHIJKLMNOPQRSTUVWX", kTypeInt8)), kErrMissing);
    EXPECT_EQ(root.defineParameterById(&id, nullptr, 0, spec("", kTypeInt8)), kErrMissing);
    EXPECT_EQ(root.defineParameterById(&id, nullptr, 0, spec("Bad", 3)), kErrMissing);
    EXPECT_EQ(root.defineParameterById(&id, nullptr, 0, spec("Big", kTypeInt8, 65536)), kErrMissing);
    ASSERT_EQ(root.defineParameterById(&id, nullptr, 0, spec("D", kTypeFloat)), 0u);
    // Removing nodes is not supported.
    EXPECT_EQ(root.removeNode(), kErrUnsupported);
    // Without defaults the definition still completes, reporting them absent.
    EXPECT_EQ(root.endDefinition(true), kErrAbsent);
    EXPECT_EQ(root.getRootState(), kRootReady);
    EXPECT_EQ(root.endDefinition(true), kFlagReady);
    uint32_t child = 0;
    uint32_t top[1] = {};
    EXPECT_EQ(root.getChildCountById(top, 0, &child), 0u);
    EXPECT_EQ(child, 4u);
    // "double"/"float" parameter: 4 bytes, tag class 3 in its "PR" record.
    const uint8_t* pr = root.tree()->tagData().data() + 48 + 2 * 32;
    EXPECT_EQ(std::memcmp(pr, "PR", 2), 0);
    EXPECT_EQ(pr[3], 3);
    EXPECT_EQ(pr[4], 4);
    EXPECT_EQ(std::strcmp(reinterpret_cast<const char*>(pr + 8), "D"), 0);
    // Defining below a parameter or in a ready root is refused.
    EXPECT_EQ(root.defineParameterById(&id, &id, 1, spec("X", kTypeInt8)), kErrState);
}

TEST(TreeLayout, ReservedCountsBoundTheTree)
{
    Result r = 0;
    RootList list(&r);
    ASSERT_EQ(list.addRoot("R", "R", 2, 1, 0), 0u);
    Root& root = *list.find("R");
    uint32_t id = 0;
    EXPECT_EQ(root.defineCollectionById(&id, nullptr, 0, "A", 1), 0u);
    EXPECT_EQ(root.defineCollectionById(&id, nullptr, 0, "B", 1), kErrNoMemory);
    EXPECT_EQ(root.defineParameterById(&id, nullptr, 0, spec("P", kTypeInt8)), 0u);
    EXPECT_EQ(root.defineParameterById(&id, nullptr, 0, spec("Q", kTypeInt8)), kErrNoMemory);
    // Parameters without room for the top collection cannot make a root.
    EXPECT_EQ(list.addRoot("S", "S", 0, 3, 0), kErrNoMemory);
}

TEST(TreeLayout, DigestIsTheMd5OfTheTagDataAndStable)
{
    Loaded a = loadFixture("mixing.xml");
    Loaded b = loadFixture("mixing.xml");
    Loaded c = loadFixture("mixing-v2.xml");
    ASSERT_TRUE(a.root && b.root && c.root);
    char da[36], db[36], dc[36];
    ASSERT_EQ(a.root->getLayoutDigest(da), 0u);
    ASSERT_EQ(b.root->getLayoutDigest(db), 0u);
    ASSERT_EQ(c.root->getLayoutDigest(dc), 0u);
    EXPECT_EQ(std::memcmp(da, db, 36), 0);
    EXPECT_NE(std::memcmp(da, dc, 32), 0);
    EXPECT_EQ(strnlen(da, 36), 32u);
    for (int i = 0; i < 32; ++i)
        EXPECT_TRUE((da[i] >= '0' && da[i] <= '9') || (da[i] >= 'a' && da[i] <= 'f'));
    uint32_t cols = 0, prms = 0;
    ASSERT_EQ(a.root->countTagRecords(&cols, &prms), 0u);
    EXPECT_EQ(cols, 7u);  // top, InputChannel, PEQ, Bank, Detail, Master, Empty
    EXPECT_EQ(prms, 18u);
    EXPECT_EQ(a.root->tree()->tagData().size(), cols * 48u + prms * 32u);

    // The digest is the MD5 of exactly those tag bytes.
    const std::vector<uint8_t>& tags = a.root->tree()->tagData();
    OLIB_MD5_CTX context;
    olib_md5Init(&context);
    olib_md5Update(&context, tags.data(), static_cast<uint32_t>(tags.size()));
    uint8_t md5[16];
    olib_md5Final(md5, &context);
    char hex[33] = {};
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", md5[i]);
    EXPECT_EQ(std::string(da, 32), hex);
    EXPECT_EQ(std::string(da + 32, 4), std::string(4, '\0')) << "zero-padded to 36 bytes";
}

TEST(TreeAddress, PathTextForms)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    Root& root = *l.root;
    uint32_t out[5], levels = 99;
    struct Case {
        const char* path;
        Result result;
        uint32_t levels;
    } cases[] = {
        {"/Mixing", 0, 0},
        {"Mixing", kErrNotFound, 0},            // relative: a child named Mixing
        {"/Other/InputChannel", kErrNotFound, 0},
        {"InputChannel//PEQ///Bank/Freq", 0, 4},
        {"/Mixing/InputChannel/Level/Extra", 0, 2},  // names after a parameter are ignored
        {"InputChannel/Nope", kErrNotFound, 0},
        {"inputchannel", kErrNotFound, 0},       // case matters
    };
    for (const Case& c : cases) {
        levels = 99;
        Result r = root.getNodeIds(c.path, static_cast<uint32_t>(strlen(c.path)), out, 5, &levels);
        EXPECT_EQ(r, c.result) << c.path;
        if (r == 0)
            EXPECT_EQ(levels, c.levels) << c.path;
    }
    // The capacity is checked before the next name is looked up.
    EXPECT_EQ(root.getNodeIds("InputChannel/PEQ/Bank", 21, out, 2, &levels), kErrArgument);

    auto freq = ids(root, "InputChannel/PEQ/Bank/Freq");
    char text[128];
    ASSERT_EQ(root.getPathText(freq.data(), 4, text, sizeof text, true), 0u);
    EXPECT_STREQ(text, "/Mixing/InputChannel/PEQ/Bank/Freq");
    ASSERT_EQ(root.getPathText(freq.data(), 4, text, sizeof text, false), 0u);
    EXPECT_STREQ(text, "InputChannel/PEQ/Bank/Freq");
    EXPECT_EQ(root.getPathText(freq.data(), 4, text, 26, false), kErrArgument);
    uint32_t length = 0;
    ASSERT_EQ(root.getPathTextLength(freq.data(), 4, false, &length), 0u);
    EXPECT_EQ(length, strlen("InputChannel/PEQ/Bank/Freq") + 1);
    // With P parameters, id P is the first collection.
    auto channel = ids(root, "InputChannel");
    EXPECT_EQ(channel[0], 3u);
    char name[24];
    uint32_t top[1] = {};
    EXPECT_EQ(root.getChildNameById(top, 0, 3, name), 0u);
    EXPECT_STREQ(name, "InputChannel");
    EXPECT_EQ(root.getChildNameById(top, 0, 99, name), kErrMissing);
    EXPECT_EQ(root.getChildNameById(freq.data(), 4, 0, name), kErrArgument);
}

TEST(TreeAddress, MaxPathTextLengthHoldsTheLongestPath)
{
    // Names of 23 characters at every level: a top-level parameter, and one
    // at the bottom of `levels` collection levels below the top.
    const std::string n(23, 'n'), c(23, 'c');
    for (uint32_t levels : {0u, 4u}) {
        SCOPED_TRACE(levels);
        std::string xml = "<function name=\"" + n + "\"><collections><parameter name=\"" + n + "\" type=\"bit\"/>";
        for (uint32_t k = 0; k < levels; ++k)
            xml += "<collection name=\"" + c + "\">";
        if (levels > 0)
            xml += "<parameter name=\"" + n + "\" type=\"bit\"/>";
        for (uint32_t k = 0; k < levels; ++k)
            xml += "</collection>";
        xml += "</collections></function>";
        Loaded l = loadText(xml, "Deep");
        ASSERT_TRUE(l.root);
        // The depth counts the top collection.
        uint32_t depth = 0;
        ASSERT_EQ(l.root->getDepth(&depth), 0u);
        EXPECT_EQ(depth, levels + 1);
        const uint32_t shallow[1] = {0}, deep[5] = {levels ? 1u : 0u, 0, 0, 0, 0};
        for (bool absolute : {false, true}) {
            uint32_t room = 0;
            ASSERT_EQ(l.root->getMaxPathTextLength(absolute, &room), 0u);
            EXPECT_EQ(room, depth * 24 + (absolute ? 25 : 0));
            std::vector<char> text(room);
            EXPECT_EQ(l.root->getPathText(shallow, 1, text.data(), room, absolute), 0u) << absolute;
            EXPECT_EQ(l.root->getPathText(deep, levels + 1, text.data(), room, absolute), 0u) << absolute;
            EXPECT_EQ(strlen(text.data()) + 1, room) << absolute;  // exactly the room given
        }
    }
}

TEST(TreeAddress, NumbersRoundTripForEveryNodeAndElement)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    const Tree& tree = *l.root->tree();
    uint32_t idsOut[5], idx[5], levels = 0;
    for (uint32_t n = 0; n < tree.totals().nodeCount; ++n) {
        ASSERT_EQ(nodeIdsByNumber(tree, n, idsOut, 5, &levels), 0u) << n;
        uint32_t back = 0;
        ASSERT_EQ(nodeNumberOf(tree, idsOut, levels, &back), 0u);
        EXPECT_EQ(back, n);
    }
    EXPECT_EQ(nodeIdsByNumber(tree, tree.totals().nodeCount, idsOut, 5, &levels), kErrNoEntry);
    for (uint32_t e = 0; e < tree.totals().elementCount; ++e) {
        ASSERT_EQ(addressByElementNumber(tree, e, idsOut, idx, 5, &levels), 0u) << e;
        ResolvedAddress a;
        ASSERT_EQ(resolveAddress(tree, idsOut, idx, levels, &a), 0u);
        ASSERT_TRUE(a.parameter);
        EXPECT_EQ(a.position().elementNumber + a.parameter->elementNumberBase + a.parameterIndex, e);
    }
    EXPECT_EQ(addressByElementNumber(tree, tree.totals().elementCount, idsOut, idx, 5, &levels), kErrNoEntry);
    // Element indices are checked against the array sizes.
    auto bank = ids(*l.root, "InputChannel/PEQ/Bank/Type");
    uint32_t bad[4] = {8, 0, 0, 0};
    ResolvedAddress a;
    EXPECT_EQ(resolveAddress(tree, bank.data(), bad, 4, &a), kErrArgument);
    uint32_t beyond[2] = {3, 99};
    EXPECT_EQ(resolveAddress(tree, beyond, nullptr, 2, &a), kErrNotFound);
}

TEST(TreeAddress, OdometerOrder)
{
    RangeWalker w;
    uint32_t from[2] = {1, 0}, to[2] = {2, 1};
    ASSERT_EQ(w.init(from, to, 2, nullptr), 0u);
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    do
        seen.emplace_back(w.current()[0], w.current()[1]);
    while (w.next());
    std::vector<std::pair<uint32_t, uint32_t>> want = {{1, 0}, {1, 1}, {2, 0}, {2, 1}};
    EXPECT_EQ(seen, want);
    uint32_t reversed[2] = {2, 0};
    EXPECT_EQ(w.init(reversed, from, 2, nullptr), kErrNotFound);
}

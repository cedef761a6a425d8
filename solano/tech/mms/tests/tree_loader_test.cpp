// Descriptor loader: expressions, the loader's rules, counts, failures,
// files, and definition records.
#include <cstring>

#include "tree_test_support.h"

using namespace MMS;
using namespace mmstest;

TEST(TreeLoader, Expressions)
{
    const MmsSymbol symbols[] = {{"INPUT", 144}, {"FXRACK", 24}};
    struct Case {
        const char* text;
        int32_t value;
        int32_t kind;  // 0 unsigned, 1 signed, 2 float
    } cases[] = {
        {"$INPUT*2", 288, 0},
        {"($FXRACK+1)*16", 400, 0},
        {"7/0", 0, 1},
        {"7%0", 0, 1},
        {"2+3*4", 14, 0},
        {"8-2-1", 5, 0},
        {"$INPUT-$FXRACK*2", 96, 0},
        {"$FXRACK-$INPUT", -120, 1},
        {" 12 ", 12, 0},
        {"0x1F", 31, 0},
        {"-5", -5, 1},          // a number, not an expression
        {"-5+1", 0, 1},         // no unary minus: a syntax error gives 0
        {"(1+2", 0, 1},
        {"1+", 0, 1},
        {"$", 0, 1},
        {"$MISSING+3", 3, 0},
        {"2.5+1", 1, 0},        // a float operand counts as 0
        {"4*(3+(2*(1+1)))", 28, 0},
        {"6<tag>", 6, 0},       // the expression ends at '<'
    };
    for (const Case& c : cases) {
        OVariant v;
        int32_t kind = -1;
        ASSERT_EQ(mms_evaluateDescriptorValue(&v, &kind, c.text, static_cast<uint32_t>(strlen(c.text)), symbols, 2), 0u);
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(static_cast<int32_t>(v.getInteger()), c.value) << c.text;
    }
    // Deep nesting beyond the parser's bound is a syntax error, not a crash.
    std::string deep(20000, '(');
    deep += "1";
    deep += std::string(20000, ')');
    OVariant v;
    int32_t kind = 0;
    ASSERT_EQ(mms_evaluateDescriptorValue(&v, &kind, deep.c_str(), static_cast<uint32_t>(deep.size()), symbols, 2), 0u);
    EXPECT_EQ(v.getInteger(), 0u);
}

TEST(TreeLoader, RulesOfTheDescriptorFormat)
{
    Loaded l = loadFixture("loader-rules.xml", "Rules");
    ASSERT_EQ(l.result, 0u);  // parameters without defaults do not fail a load
    ASSERT_TRUE(l.root);
    Root& root = *l.root;
    auto arraySize = [&](const char* path) {
        uint32_t i[5], levels = 0, n = 0;
        EXPECT_EQ(root.getNodeIds(path, static_cast<uint32_t>(strlen(path)), i, 5, &levels), 0u) << path;
        root.getNodeInfoById(i, levels, nullptr, nullptr, nullptr, &n, nullptr);
        return n;
    };
    EXPECT_EQ(arraySize("Zero"), 1u);
    EXPECT_EQ(arraySize("Negative"), 1u);
    EXPECT_EQ(arraySize("Unknown"), 1u);
    EXPECT_EQ(arraySize("Racks"), 48u);  // ($FXRACK+1)*16 with FXRACK 2
    uint32_t type = 0;
    auto shortType = ids(root, "Short");
    EXPECT_EQ(root.getPrmTypeById(&type, shortType.data(), 1), 0u);
    EXPECT_EQ(type, kTypeInt8);  // "int" is the first type beginning with it
    uint32_t out[5], levels = 0;
    EXPECT_EQ(root.getNodeIds("Wrong", 5, out, 5, &levels), kErrNotFound);
    char unit[32] = {};
    auto unitIds = ids(root, "Unit");
    EXPECT_EQ(root.getPrmUnitById(unit, sizeof unit, unitIds.data(), 1), 0u);
    EXPECT_STREQ(unit, "abcdefghijklmnopqrstuvw");
    OVariant v;
    auto repeat = ids(root, "Repeat");
    EXPECT_EQ(root.getPrmMaxById(&v, repeat.data(), 1), 0u);
    EXPECT_EQ(v.getInteger(), 9u);  // the first occurrence counts
    auto refused = ids(root, "Refused");
    EXPECT_EQ(root.getPrmMinById(&v, refused.data(), 1), kErrAbsent);
    EXPECT_EQ(root.getPrmMaxById(&v, refused.data(), 1), kErrAbsent);  // 300 does not fit uint8_t
    EXPECT_EQ(root.getPrmDefaultById(&v, refused.data(), nullptr, 1), 0u);
    EXPECT_EQ(v.getInteger(), 3u);
    // The fifth level is skipped with its content; the rest still loads.
    EXPECT_EQ(root.getNodeIds("L1/L2/L3/L4/P4", 14, out, 5, &levels), 0u);
    EXPECT_EQ(root.getNodeIds("L1/L2/L3/L4/L5", 14, out, 5, &levels), kErrNotFound);
    EXPECT_EQ(root.getNodeIds("After", 5, out, 5, &levels), 0u);
    EXPECT_EQ(l.report.skippedCollections, 1u);
    EXPECT_EQ(l.report.skippedParameters, 1u);  // "Wrong"
    EXPECT_EQ(l.report.refusedValues, 2u);      // the negative minimum, the maximum beyond uint8_t
    EXPECT_EQ(l.report.skippedElements, 1u);    // <note>
    // A version in another form is left empty.
    char version[12] = {1};
    ASSERT_EQ(root.getVersion(version), 0u);
    EXPECT_STREQ(version, "");
    Loaded m = loadFixture("mixing.xml");
    ASSERT_EQ(m.root->getVersion(version), 0u);
    EXPECT_STREQ(version, "01.02.03 b");
}

TEST(TreeLoader, FunctionFailuresAndCounts)
{
    // A function name with "/" fails the load; the finishing step still runs.
    Loaded bad = loadText(R"(<function name="A/B"><collections/></function>)", "Bad");
    EXPECT_EQ(bad.result, kLoadParseFailed);
    EXPECT_EQ(bad.root, nullptr);
    EXPECT_EQ(bad.target->definitionState(), 2);
    // Parameters without collections cannot create the root.
    Loaded noRoom = loadText(R"(<function name="A" parameters="2"><collections/></function>)", "A");
    EXPECT_EQ(noRoom.result, kLoadParseFailed);
    // Exactly the counted records: further ones are refused and skipped.
    Loaded counted = loadText(R"(<function name="C" collections="2" parameters="1"><collections>
        <collection name="X"><parameter name="P" type="uint8_t"/><parameter name="Q" type="uint8_t"/></collection>
        <collection name="Y"/></collections></function>)",
                              "C");
    ASSERT_EQ(counted.result, 0u);
    uint32_t out[5], levels = 0;
    EXPECT_EQ(counted.root->getNodeIds("X/P", 3, out, 5, &levels), 0u);
    EXPECT_EQ(counted.root->getNodeIds("X/Q", 3, out, 5, &levels), kErrNotFound);
    EXPECT_EQ(counted.root->getNodeIds("Y", 1, out, 5, &levels), kErrNotFound);
    EXPECT_EQ(counted.report.skippedCollections, 1u);
    EXPECT_EQ(counted.report.skippedParameters, 1u);
    // Strict loads fail when anything was left out, and only then.
    EXPECT_EQ(loadFixture("loader-rules.xml", "Rules", kFinishReady | kLoadStrict).result, kLoadValueRefused);
    for (const char* name : {"mixing.xml", "mixing-v2.xml"})
        EXPECT_EQ(loadFixture(name, "Mixing", kFinishReady | kLoadStrict).result, 0u) << name;
    EXPECT_EQ(loadFixture("slot-rack.xml", "Rack", kFinishReady | kLoadStrict).result, 0u);
    // Broken XML.
    Loaded broken = loadText("<function name=\"F\"><collections>", "F");
    EXPECT_EQ(broken.result, kLoadParseFailed);
    // Arguments.
    Result r = 0;
    RootList list(&r);
    RootListDefinitionTarget target(list);
    EXPECT_EQ(mms_loadDefinitionXmlText(&target, nullptr, 0, "X", 0, "<a/>", 4, 3, nullptr, 0), kLoadBadArgument);
    EXPECT_EQ(mms_loadDefinitionXmlText(nullptr, nullptr, 0, "X", 1, "<a/>", 4, 3, nullptr, 0), kLoadBadArgument);
    EXPECT_EQ(mms_setDefaultSymbols(nullptr, 2), kLoadBadArgument);
}

TEST(TreeLoader, FilesAndDefaultSymbols)
{
    const MmsSymbol symbols[] = {{"INPUT", 4}};
    ASSERT_EQ(mms_setDefaultSymbols(symbols, 1), 0u);
    Result r = 0;
    RootList list(&r);
    RootListDefinitionTarget target(list);
    std::string folder = MMS_TREE_DESCRIPTORS;
    EXPECT_EQ(mms_loadDefinitionXml(&target, "Mixing", 6, "Missing", 7, folder.c_str(), 200, "nothing.xml", 11, 3,
                                    nullptr, 0),
              kLoadCannotOpen);
    ASSERT_EQ(mms_loadDefinitionXml(&target, "Mixing", 6, "Mixing", 6, folder.c_str(), 200, "mixing.xml", 10, 3,
                                    nullptr, 0),
              0u);
    mms_setDefaultSymbols(nullptr, 0);
    Root* root = list.find("Mixing");
    ASSERT_TRUE(root);
    auto channel = ids(*root, "InputChannel");
    uint32_t n = 0;
    root->getNodeInfoById(channel.data(), 1, nullptr, nullptr, nullptr, &n, nullptr);
    EXPECT_EQ(n, 4u);
    char name[24];
    ASSERT_EQ(root->getFunctionName(name), 0u);
    EXPECT_STREQ(name, "Mixing");
}

TEST(TreeLoader, DefinitionRecords)
{
    using R = StructArrayParser::Record;
    const R first[] = {
        {"Info", 1, StructArrayParser::kCollection, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"Load", 4, StructArrayParser::kParameter, kTypeUInt8, "0", "100", "0", "1", "%"},
        {"Label", 1, StructArrayParser::kParameter, kTypeString, nullptr, "8", "none", nullptr, nullptr},
    };
    const R second[] = {
        {"Clock", 1, StructArrayParser::kCollection, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"Rate", 1, StructArrayParser::kParameter, kTypeInt32, "-1", "96000", "48000", "1", nullptr},
    };
    Result r = 0;
    RootList list(&r);
    RootListDefinitionTarget target(list);
    ASSERT_EQ(StructArrayParser::defineRoot(&target, "sysinfo", first, 3, second, 2), 0u);
    Root* root = list.find("sysinfo");
    ASSERT_TRUE(root);
    EXPECT_EQ(getInt(*root, "Clock/Rate", {0}), 48000);
    EXPECT_STREQ(get(*root, "Info/Label", {0}).getString(), "none");
    char unit[8] = {};
    auto load = ids(*root, "Info/Load");
    EXPECT_EQ(root->getPrmUnitById(unit, sizeof unit, load.data(), 2), 0u);
    EXPECT_STREQ(unit, "%");

    struct Bad {
        R record;
        Result result;
    } bads[] = {
        {{"X", 1, StructArrayParser::kParameter, kTypeUInt8, "zero", "1", "0", "1", nullptr}, kLoadParseFailed},
        {{"X", 1, StructArrayParser::kParameter, kTypeUInt8, "-1", "1", "0", "1", nullptr}, kLoadValueRefused},
        {{"X", 1, StructArrayParser::kParameter, kTypeUInt8, "0", "256", "0", "1", nullptr}, kLoadValueRefused},
        {{"X", 1, StructArrayParser::kParameter, kTypeInt8, "0", "1", "0", "0", nullptr}, kLoadValueRefused},
        {{"X", 1, StructArrayParser::kParameter, kTypeInt8, "-8", "8", "0", "-4", nullptr}, kLoadValueRefused},
        {{"X", 1, StructArrayParser::kParameter, kTypeFloat, "0", "1", "0", "1", nullptr}, kLoadValueRefused},
        {{"X", 1, StructArrayParser::kParameter, kTypeString, nullptr, "2", "long", nullptr, nullptr}, kLoadValueRefused},
    };
    for (const Bad& b : bads) {
        RootList l2(&r);
        RootListDefinitionTarget t2(l2);
        const R recs[] = {first[0], b.record};
        EXPECT_EQ(StructArrayParser::defineRoot(&t2, "s", recs, 2, nullptr, 0), b.result) << b.record.minimum;
    }
}

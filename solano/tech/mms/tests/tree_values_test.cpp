// Reading and writing values: range and step rules, strings, bits, floats,
// change detection, writer bytes, change bits per task, link plug-ins.
#include <cstring>

#include "tree_test_support.h"

using namespace MMS;
using namespace mmstest;

namespace {

struct ValueCase {
    const char* path;
    OVariant value;
    uint32_t flags;
    Result result;
    int32_t stored;
};

} // namespace

TEST(TreeValues, RangeAndStepRules)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    Root& root = *l.root;
    // Applied in order on channel 0; each row sees what the row before stored.
    const ValueCase cases[] = {
        {"InputChannel/Gain", OVariant(300), 0, 0x300, 255},        // corrected to the maximum
        {"InputChannel/Gain", OVariant(300), 0, 0x200, 255},        // corrected, already there
        {"InputChannel/Gain", OVariant(-4), 0, 0x300, 0},           // negative into unsigned: the minimum
        {"InputChannel/Gain", OVariant(300), kRefuseAboveMaximum, kErrEnd, 0},
        {"InputChannel/Steps", OVariant(9), 0, 0x300, 6},           // down onto the grid 1 + 5k
        {"InputChannel/Steps", OVariant(-2), 0, 0x300, -4},
        {"InputChannel/Steps", OVariant(100), 0, 0x100, 100},       // the maximum is never moved
        {"InputChannel/Steps", OVariant(7), kRefuseOffStep, kErrEnd, 100},
        {"InputChannel/Steps", OVariant(11), kRefuseOffStep, 0x100, 11},
        {"InputChannel/Steps", OVariant(11), 0, 0, 11},             // same value: no change
        {"InputChannel/Level", OVariant(-20000), kRefuseBelowMinimum, kErrEnd, -9600},
        {"InputChannel/Level", OVariant(0x80000000u), 0, 0x300, 1000},  // 2^31 counts as above
        {"InputChannel/Trim", OVariant(1.5f), 0, kErrArgument, 0},  // a float does not suit an integer
        {"InputChannel/On", OVariant(0u), 0, 0x100, 0},
        {"InputChannel/On", OVariant(5u), 0, 0x100, 1},             // bits: any nonzero value stores 1
        {"InputChannel/Delay", OVariant(0x20000u), 0, 0x300, 0x10000},
        {"Version", OVariant(-1), 0, 0x300, 0},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(set(root, c.path, {0}, c.value, 1, c.flags), c.result) << c.path << " " << c.value.getInteger();
        EXPECT_EQ(getInt(root, c.path, {0}), c.stored) << c.path;
    }
    // Validation only: the caller's value stays as it was.
    OVariant v(300);
    auto gain = ids(root, "InputChannel/Gain");
    EXPECT_EQ(root.checkPrmValueById(v, gain.data(), 2, 0), 0x200u);
    EXPECT_EQ(v.getInteger(), 300u);
    EXPECT_EQ(root.checkPrmValueById(v, gain.data(), 2, kRefuseAboveMaximum), kErrEnd);
}

TEST(TreeValues, StepNeverMovesAValueOutOfRange)
{
    // The grid point below the value lies under the minimum (or, without
    // one, under the type's own bound): the value stops at that bound
    // instead of wrapping or leaving the range.
    Loaded l = loadText(R"(<function name="Unit" stringsize="0"><collections>
      <parameter name="Coarse" type="uint8_t"><step>5</step><nominal>3</nominal></parameter>
      <parameter name="Fine" type="int8_t">
        <minimum>-10</minimum><maximum>10</maximum><step>4</step><nominal>0</nominal>
      </parameter>
      <parameter name="Ratio" type="float">
        <minimum>0.5</minimum><maximum>10</maximum><step>2</step><nominal>1</nominal>
      </parameter></collections></function>)",
                        "Unit");
    ASSERT_TRUE(l.root);
    const struct {
        const char* path;
        OVariant value;
        Result result;
        double stored;
    } cases[] = {
        {"Coarse", OVariant(2u), 0x200, 0},     // grid 3 + 5k: -2 is below 0
        {"Coarse", OVariant(9u), 0x300, 8},
        {"Fine", OVariant(-9), 0x300, -10},     // grid 4k: -12 is below -10
        {"Fine", OVariant(-7), 0x300, -8},
        {"Ratio", OVariant(0.75f), 0x300, 0.5}, // grid 1 + 2k: -1 is below 0.5
        {"Ratio", OVariant(4.0f), 0x300, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set(*l.root, c.path, {}, c.value), c.result) << c.path;
        OVariant v = get(*l.root, c.path, {});
        double stored = v.getType() == OVariant::TYPE_FLOAT ? v.getFloat()
                        : v.getType() == OVariant::TYPE_INT ? double(int32_t(v.getInteger()))
                                                            : double(v.getInteger());
        EXPECT_EQ(stored, c.stored) << c.path;
    }
}

TEST(TreeValues, NegativeStepIsKeptOnlyWhereDefinedDirectly)
{
    // Defined directly, a signed parameter keeps a negative step: any
    // nonzero step makes a grid.
    Result r = 0;
    RootList list(&r);
    ASSERT_EQ(list.addRoot("S", "Steps", 0, 0, 0), 0u);
    Root& root = *list.find("S");
    const OVariant minimum(-10), maximum(10), nominal(0), negative(-4), zero(0), floatNegative(-2.0f), one(1.0f);
    ParameterSpec fine;
    fine.name = "Fine";
    fine.type = kTypeInt8;
    fine.minimum = &minimum;
    fine.maximum = &maximum;
    fine.nominal = &nominal;
    fine.defaultValue = &nominal;
    fine.step = &negative;
    uint32_t id = 0;
    ASSERT_EQ(root.defineParameterById(&id, nullptr, 0, fine), 0u);
    uint32_t refused = 0;
    ParameterSpec none = fine;
    none.name = "None";
    none.step = &zero;
    none.refusedAttributes = &refused;
    ASSERT_EQ(root.defineParameterById(&id, nullptr, 0, none), 0u);
    ParameterSpec ratio = fine;
    ratio.name = "Ratio";
    ratio.type = kTypeFloat;
    ratio.step = &floatNegative;
    ratio.minimum = ratio.maximum = ratio.nominal = nullptr;
    ratio.defaultValue = &one;
    ASSERT_EQ(root.defineParameterById(&id, nullptr, 0, ratio), 0u);
    EXPECT_EQ(refused, 1u) << "a step of 0 is refused";
    ASSERT_EQ(root.endDefinition(true), 0u);

    OVariant step;
    auto fineIds = ids(root, "Fine");
    ASSERT_EQ(root.getPrmStepById(&step, fineIds.data(), 1), 0u);
    EXPECT_EQ(static_cast<int32_t>(step.getInteger()), -4);
    EXPECT_EQ(root.getPrmStepById(&step, ids(root, "None").data(), 1), kErrAbsent);
    EXPECT_EQ(root.getPrmStepById(&step, ids(root, "Ratio").data(), 1), kErrAbsent) << "a float step must be above 0";
    // The grid is that of step 4 from the nominal.
    EXPECT_EQ(set(root, "Fine", {}, OVariant(-7)), 0x300u);
    EXPECT_EQ(getInt(root, "Fine"), -8);
    EXPECT_EQ(set(root, "Fine", {}, OVariant(5)), 0x300u);
    EXPECT_EQ(getInt(root, "Fine"), 4);

    // The descriptor takes an unsigned step only.
    Loaded loaded = loadText(R"(<function name="D" stringsize="0"><collections>
      <parameter name="Fine" type="int8_t"><step>-4</step><nominal>0</nominal></parameter>
      </collections></function>)",
                             "D");
    ASSERT_TRUE(loaded.root);
    EXPECT_EQ(loaded.root->getPrmStepById(&step, ids(*loaded.root, "Fine").data(), 1), kErrAbsent);
    EXPECT_EQ(loaded.report.refusedValues, 1u);
}

TEST(TreeValues, FloatsStringsAndDefaults)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    Root& root = *l.root;
    // Defaults were applied to every element when the definition ended.
    EXPECT_EQ(getInt(root, "InputChannel/Level", {7}), -9600);
    EXPECT_EQ(getInt(root, "InputChannel/PEQ/Bank/Detail/Q", {5, 0, 3, 0}), 7);
    EXPECT_STREQ(get(root, "Title", {}).getString(), "Untitled");
    EXPECT_EQ(getInt(root, "Version"), 16);  // $INPUT*2
    // Floats: bounds and the step grid from the default.
    EXPECT_EQ(set(root, "InputChannel/Pan", {1}, OVariant(2.0f)), 0x300u);
    EXPECT_FLOAT_EQ(get(root, "InputChannel/Pan", {1}).getFloat(), 1.0f);
    EXPECT_EQ(set(root, "InputChannel/Pan", {1}, OVariant(0.6f)), 0x300u);
    EXPECT_FLOAT_EQ(get(root, "InputChannel/Pan", {1}).getFloat(), 0.5f);
    EXPECT_EQ(set(root, "Master/Level", {0}, OVariant(-3)), 0x100u);  // integers convert to float
    EXPECT_FLOAT_EQ(get(root, "Master/Level", {0}).getFloat(), -3.0f);
    // Strings: the maximum length is stored without terminator, longer refused.
    EXPECT_EQ(set(root, "InputChannel/Name", {2}, OVariant("ABCDEFGH", 100)), 0x100u);
    EXPECT_STREQ(get(root, "InputChannel/Name", {2}).getString(), "ABCDEFGH");
    EXPECT_EQ(set(root, "InputChannel/Name", {2}, OVariant("ABCDEFGHI", 100)), kErrArgument);
    EXPECT_EQ(set(root, "InputChannel/Name", {2}, OVariant("AB", 100)), 0x100u);
    EXPECT_STREQ(get(root, "InputChannel/Name", {2}).getString(), "AB");
    EXPECT_EQ(set(root, "InputChannel/Name", {2}, OVariant(3)), kErrArgument);
    // Attributes.
    OVariant a;
    auto level = ids(root, "InputChannel/Level");
    EXPECT_EQ(root.getPrmMinById(&a, level.data(), 2), 0u);
    EXPECT_EQ(static_cast<int32_t>(a.getInteger()), -9600);
    EXPECT_EQ(root.getPrmStepById(&a, level.data(), 2), kErrAbsent);
    char unit[24] = {};
    EXPECT_EQ(root.getPrmUnitById(unit, sizeof unit, level.data(), 2), 0u);
    EXPECT_STREQ(unit, "dB");
    uint32_t scaling = 0, kind = 0;
    EXPECT_EQ(root.getPrmScalingById(&scaling, level.data(), 2), 0u);
    EXPECT_EQ(root.getPrmKindById(&kind, level.data(), 2), 0u);
    EXPECT_EQ(scaling, 100u);
    EXPECT_EQ(kind, 2u);
    auto phase = ids(root, "InputChannel/Phase");
    char format[80] = {};
    EXPECT_EQ(root.getPrmNameFormatById(format, sizeof format, phase.data(), 2), 0u);
    EXPECT_STREQ(format, "Phase %d");
    EXPECT_EQ(root.getPrmNameFormatById(format, sizeof format, level.data(), 2), kErrAbsent);
    auto title = ids(root, "Title");
    EXPECT_EQ(root.getPrmMinById(&a, title.data(), 1), kErrArgument);
    uint32_t length = 99;
    EXPECT_EQ(root.getPrmUnitLengthById(&length, title.data(), 1), kErrArgument);
    EXPECT_EQ(root.getPrmNameFormatLengthById(&length, title.data(), 1), kErrArgument);
    EXPECT_EQ(root.getPrmNameFormatLengthById(&length, phase.data(), 2), 0u);
    EXPECT_EQ(length, strlen("Phase %d"));
    EXPECT_EQ(root.getPrmNominalById(&a, title.data(), 1), 0u);
    EXPECT_STREQ(a.getString(), "Scene");
    OVariant mn, mx, df;
    PrmInfo info;
    info.minimum = &mn;
    info.maximum = &mx;
    info.defaultValue = &df;
    ASSERT_EQ(root.getPrmInfoById(&info, level.data(), 2), 0u);
    EXPECT_EQ(info.type, kTypeInt16);
    EXPECT_EQ(static_cast<int32_t>(mx.getInteger()), 1000);
    EXPECT_EQ(info.unitLength, 2u);
    EXPECT_STREQ(info.unit, "dB");
    // Resetting a subtree to its defaults.
    ASSERT_EQ(set(root, "InputChannel/PEQ/Bank/Freq", {3, 0, 2}, OVariant(50)), 0x100u);
    auto channel = ids(root, "InputChannel");
    EXPECT_EQ(root.setDefaultPrmsById(channel.data(), 1, false, 1, {}), kErrUnsupported);
    EXPECT_EQ(root.setDefaultPrmsById(channel.data(), 1, true, 1, {}), 0x100u);
    EXPECT_EQ(getInt(root, "InputChannel/PEQ/Bank/Freq", {3, 0, 2}), 1000);
    EXPECT_EQ(getInt(root, "InputChannel/Pan", {1}), 0);
    EXPECT_EQ(root.setDefaultPrmsById(channel.data(), 1, true, 1, {}), 0u);
    EXPECT_EQ(root.setDefaultPrmsById(level.data(), 2, true, 1, {}), kErrUnsupported);
}

TEST(TreeValues, RangesInOdometerOrder)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    Root& root = *l.root;
    auto freq = ids(root, "InputChannel/PEQ/Bank/Freq");
    uint32_t from[4] = {1, 0, 1, 0}, to[4] = {2, 0, 2, 0};
    OVariantArray in(OVariant::TYPE_UINT, 2, 4);
    for (unsigned i = 0; i < 4; ++i)
        in.setAt(i, static_cast<unsigned int>(100 + i));
    in.setAt(3, 50000u);  // corrected to 20000 and handed back
    EXPECT_EQ(root.setPrmArrayById(&in, freq.data(), from, to, 4, false, 9, nullptr, 0, nullptr, {}, false), 0x300u);
    EXPECT_EQ(in.getIntegerAt(3), 20000u);
    EXPECT_EQ(getInt(root, "InputChannel/PEQ/Bank/Freq", {1, 0, 2}), 101);
    EXPECT_EQ(getInt(root, "InputChannel/PEQ/Bank/Freq", {2, 0, 1}), 102);
    OVariantArray out(OVariant::TYPE_UINT, 4, 4);
    uint8_t writers[4] = {};
    ASSERT_EQ(root.getPrmArrayExById(&out, nullptr, writers, 4, freq.data(), from, to, 4, false, 0), 0u);
    EXPECT_EQ(out.getIntegerAt(0), 100u);
    EXPECT_EQ(out.getIntegerAt(3), 20000u);
    EXPECT_EQ(writers[2], 9);
    // Wrong value class or count is refused before anything is written.
    OVariantArray wrongType(OVariant::TYPE_INT, 2, 4);
    EXPECT_EQ(root.getPrmArrayExById(&wrongType, nullptr, nullptr, 0, freq.data(), from, to, 4, false, 0), kErrArgument);
    OVariantArray wrongCount(OVariant::TYPE_UINT, 2, 3);
    EXPECT_EQ(root.setPrmArrayById(&wrongCount, freq.data(), from, to, 4, false, 9, nullptr, 0, nullptr, {}, false),
              kErrArgument);
    // One value for the whole range.
    OVariantArray one(OVariant::TYPE_UINT, 2, 1);
    one.setAt(0, 777u);
    EXPECT_EQ(root.setPrmArrayById(&one, freq.data(), from, to, 4, true, 9, nullptr, 0, nullptr, {}, false), 0x100u);
    EXPECT_EQ(getInt(root, "InputChannel/PEQ/Bank/Freq", {2, 0, 2}), 777);
}

TEST(TreeValues, ChangeBitsMarkTheOtherTasks)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    Root& root = *l.root;
    ASSERT_EQ(root.registerTask(0, 3, 1, 0, 0), 0u);
    ASSERT_EQ(root.registerTask(4, 4, 1, 0, 0), 0u);
    ASSERT_EQ(root.registerTask(0, 5, 1, 0, 0), 0u);
    auto level = ids(root, "InputChannel/Level");
    uint32_t idx[2] = {6, 0};
    auto changed = [&](uint32_t task) {
        uint8_t c = 0;
        EXPECT_EQ(root.isChangedById(&c, level.data(), idx, 2, true, task), 0u);
        return c;
    };
    ChangeNotice byTask3{0, 3, false};
    EXPECT_EQ(set(root, "InputChannel/Level", {6}, OVariant(-10), 42, 0, byTask3), 0x100u);
    EXPECT_EQ(changed(3), 0);
    EXPECT_EQ(changed(4), 1);
    EXPECT_EQ(changed(5), 1);
    uint8_t writer = 0;
    OVariant v;
    ASSERT_EQ(root.getPrmById(&v, &writer, level.data(), idx, 2, false, 0), 0u);
    EXPECT_EQ(writer, 42);
    // The writer too when asked; tasks whose mask meets the change kind never.
    ChangeNotice kind4{4, 3, true};
    EXPECT_EQ(set(root, "InputChannel/Level", {6}, OVariant(-11), 42, 0, kind4), 0x100u);
    EXPECT_EQ(changed(3), 1);
    EXPECT_EQ(changed(4), 0);
    EXPECT_EQ(changed(5), 1);
    // Writing the same value again marks nobody.
    EXPECT_EQ(set(root, "InputChannel/Level", {6}, OVariant(-11), 42, 0, kind4), 0u);
    EXPECT_EQ(changed(3), 0);
    EXPECT_EQ(changed(5), 0);
}

namespace {

// A link plug-in that records its calls and answers as told.
class RecordingPlugin : public ILinkPlugin {
public:
    int32_t answer = 1;
    int calls = 0;
    uint32_t element = 99;
    uint32_t levels = 99;
    int32_t newValue = 0, oldValue = 0;
    CollectionWrapper* wrapper = nullptr;

    int32_t changeHook(const OVariant& nv, const OVariant* ov, uint32_t e, const uint32_t*, const uint32_t*,
                       uint32_t l, ILinkReason*, MMS_PLUGIN_STRUCT*) override
    {
        ++calls;
        element = e;
        levels = l;
        newValue = static_cast<int32_t>(nv.getInteger());
        oldValue = ov ? static_cast<int32_t>(ov->getInteger()) : 0;
        return answer;
    }
    int32_t defaultHook(OVariant* v, uint32_t, const uint32_t*, const uint32_t*, uint32_t,
                        MMS_PLUGIN_STRUCT*) override
    {
        v->setInt(-1234);
        return 1;
    }
    Result attach(CollectionWrapper* w) override
    {
        wrapper = w;
        return 0;
    }
    Result detach() override
    {
        wrapper = nullptr;
        return 0;
    }
    CollectionWrapper* getCollection() override { return wrapper; }
    Result getWatchedAddresses(WatchedAddress**, uint32_t*) override { return kErrMissing; }
};

} // namespace

TEST(TreeValues, LinkPluginsSeeChangesOfTheirCollection)
{
    RecordingPlugin plugin, second;  // outlive the root that calls them
    Loaded l = loadFixture("mixing.xml", "Mixing", kFinishLayout);
    ASSERT_TRUE(l.root);
    Root& root = *l.root;
    auto channel = ids(root, "InputChannel");
    ASSERT_EQ(root.attachLinkPluginById(&plugin, channel.data(), 1), 0u);
    EXPECT_EQ(root.attachLinkPluginById(&second, channel.data(), 1), kErrExists);
    ASSERT_EQ(root.endDefinition(true), 0u);
    EXPECT_EQ(root.attachLinkPluginById(&second, channel.data(), 1), kErrState);

    EXPECT_EQ(set(root, "InputChannel/Level", {2}, OVariant(-20)), 0x900u);
    EXPECT_EQ(plugin.calls, 1);
    EXPECT_EQ(plugin.element, 2u);
    EXPECT_EQ(plugin.levels, 1u);
    EXPECT_EQ(plugin.newValue, -20);
    EXPECT_EQ(plugin.oldValue, -9600);
    // No change, no call; writes elsewhere do not reach it.
    EXPECT_EQ(set(root, "InputChannel/Level", {2}, OVariant(-20)), 0u);
    EXPECT_EQ(set(root, "Scene", {}, OVariant(5)), 0x100u);
    EXPECT_EQ(plugin.calls, 1);
    // A failing plug-in fails the write (the value stays written).
    plugin.answer = -1;
    EXPECT_EQ(set(root, "InputChannel/PEQ/Bank/Type", {2, 0, 1}, OVariant(2)), kErrMissing);
    EXPECT_EQ(plugin.levels, 3u);
    EXPECT_EQ(getInt(root, "InputChannel/PEQ/Bank/Type", {2, 0, 1}), 2);
    // The plug-in supplies defaults of its collection.
    auto level = ids(root, "InputChannel/Level");
    uint32_t idx[2] = {1, 0};
    OVariant d;
    EXPECT_EQ(root.getPrmDefaultById(&d, level.data(), idx, 2), 0u);
    EXPECT_EQ(static_cast<int32_t>(d.getInteger()), -1234);
    ILinkPlugin* found = nullptr;
    EXPECT_EQ(root.getLinkPluginById(&found, channel.data(), 1), 0u);
    EXPECT_EQ(found, &plugin);
    // Destroying the root detaches it and frees its wrapper.
    l.list->removeRoot("Mixing");
    EXPECT_EQ(plugin.wrapper, nullptr);
}

namespace {

// A plug-in that leaves every default to the memory.
class PassingPlugin : public RecordingPlugin {
public:
    int32_t defaultHook(OVariant*, uint32_t, const uint32_t*, const uint32_t*, uint32_t, MMS_PLUGIN_STRUCT*) override
    {
        return 0;
    }
};

} // namespace

TEST(TreeValues, APlugInThatLetsAWritePassLeavesItToThoseMountedDeeper)
{
    PassingPlugin top;
    RecordingPlugin deeper;
    Loaded l = loadFixture("mixing.xml", "Mixing", kFinishLayout);
    ASSERT_TRUE(l.root);
    Root& root = *l.root;
    auto channel = ids(root, "InputChannel");
    ASSERT_EQ(root.attachLinkPluginById(&top, nullptr, 0), 0u);
    ASSERT_EQ(root.attachLinkPluginById(&deeper, channel.data(), 1), 0u);
    ASSERT_EQ(root.endDefinition(true), 0u);

    top.answer = 0;
    EXPECT_EQ(set(root, "InputChannel/Level", {3}, OVariant(-25)), 0x900u);
    EXPECT_EQ(top.calls, 1);
    EXPECT_EQ(deeper.calls, 1);
    EXPECT_EQ(deeper.element, 3u);
    EXPECT_EQ(deeper.levels, 1u);
    // The defaults pass down the same way.
    auto level = ids(root, "InputChannel/Level");
    uint32_t idx[2] = {1, 0};
    OVariant d;
    EXPECT_EQ(root.getPrmDefaultById(&d, level.data(), idx, 2), 0u);
    EXPECT_EQ(static_cast<int32_t>(d.getInteger()), -1234);

    // One that acted ends the walk.
    top.answer = 1;
    EXPECT_EQ(set(root, "InputChannel/Level", {3}, OVariant(-30)), 0x900u);
    EXPECT_EQ(top.calls, 2);
    EXPECT_EQ(deeper.calls, 1);
    l.list->removeRoot("Mixing");
}

namespace {

// Links channel 0 to channel 1 of the same node, converting the value (+1).
class PairLinker : public IChannelLinker {
public:
    struct Target : ILinkTarget {
        uint32_t ids[5] = {};
        uint32_t idx[5] = {};
        uint32_t n = 0;
        const uint32_t* nodeIds() const override { return ids; }
        const uint32_t* indices() const override { return idx; }
        const uint32_t* toIndices() const override { return idx; }
        uint32_t levels() const override { return n; }
        bool convertsValue() const override { return true; }
        Result convert(const OVariant& in, OVariant& out) const override
        {
            out.setInt(static_cast<int32_t>(in.getInteger()) + 1);
            return 0;
        }
    } target;
    bool isLinked(const uint32_t*, const uint32_t* from, const uint32_t*, uint32_t) override { return from[0] == 0; }
    ILinkTarget* firstTarget(const uint32_t* ids, const uint32_t* indices, uint32_t levels) override
    {
        if (indices[0] != 0)
            return nullptr;
        std::memcpy(target.ids, ids, levels * 4);
        std::memcpy(target.idx, indices, levels * 4);
        target.idx[0] = 1;
        target.n = levels;
        return &target;
    }
    ILinkTarget* nextTarget(ILinkTarget*) override { return nullptr; }
};

} // namespace

TEST(TreeValues, ChannelLinkerWritesTheLinkedAddress)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    Root& root = *l.root;
    PairLinker linker;
    ASSERT_EQ(root.setChannelLinker(&linker), 0u);
    ASSERT_EQ(root.registerTask(1, 2, 1, 0, 0), 0u);  // not told of linked writes (change kind 1)
    // The target also supplies the value written at the address itself.
    EXPECT_EQ(set(root, "InputChannel/Trim", {0}, OVariant(10)), 0x100u);
    EXPECT_EQ(getInt(root, "InputChannel/Trim", {0}), 11);
    EXPECT_EQ(getInt(root, "InputChannel/Trim", {1}), 11);
    auto trim = ids(root, "InputChannel/Trim");
    uint8_t c = 0;
    uint32_t zero[2] = {0, 0}, one[2] = {1, 0};
    ASSERT_EQ(root.isChangedById(&c, trim.data(), zero, 2, true, 2), 0u);
    EXPECT_EQ(c, 1);
    ASSERT_EQ(root.isChangedById(&c, trim.data(), one, 2, true, 2), 0u);
    EXPECT_EQ(c, 0);
    // Unlinked elements are written alone.
    EXPECT_EQ(set(root, "InputChannel/Trim", {3}, OVariant(5)), 0x100u);
    EXPECT_EQ(getInt(root, "InputChannel/Trim", {4}), 0);
    // Range writes: linked ranges also reach the targets.
    OVariantArray values(OVariant::TYPE_INT, 1, 1);
    values.setAt(0, 20);
    uint32_t from[2] = {0, 0};
    EXPECT_EQ(root.setPrmArrayById(&values, trim.data(), from, from, 2, false, 1, nullptr, 0, nullptr, {}, false),
              0x100u);
    EXPECT_EQ(getInt(root, "InputChannel/Trim", {0}), 20);
    EXPECT_EQ(getInt(root, "InputChannel/Trim", {1}), 20);
}

// A kept read answers as the plain read at every address, whether it
// resolves the address (the first read, another address, another root) or
// takes the element it kept; it sees values written since, refuses an
// index beyond its array as the plain read does, and reads nothing of a
// root that is not ready.
TEST(TreeValues, KeptReadsAnswerAsPlainReads)
{
    Loaded l = loadFixture("mixing.xml");
    Loaded other = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root && other.root);
    Root& root = *l.root;
    EXPECT_NE(root.layoutStamp(), other.root->layoutStamp());
    ASSERT_FALSE(isFailure(set(root, "InputChannel/Gain", {1}, OVariant(42))));
    ASSERT_FALSE(isFailure(set(root, "InputChannel/Name", {2}, OVariant("Kick", 8))));
    ASSERT_FALSE(isFailure(set(root, "InputChannel/Solo", {1, 2}, OVariant(1u))));
    ASSERT_FALSE(isFailure(set(root, "InputChannel/PEQ/Bank/Freq", {3, 0, 2}, OVariant(1000u))));
    ASSERT_FALSE(isFailure(set(*other.root, "InputChannel/Gain", {1}, OVariant(7))));

    const struct {
        const char* path;
        std::vector<uint32_t> indices;
    } cases[] = {
        {"Scene", {}},
        {"Title", {}},
        {"InputChannel/Gain", {1}},
        {"InputChannel/Gain", {0}},
        {"InputChannel/Name", {2}},
        {"InputChannel/Solo", {1, 2}},
        {"InputChannel/Solo", {1, 0}},
        {"InputChannel/Pan", {5}},
        {"InputChannel/PEQ/Bank/Freq", {3, 0, 2}},
        {"InputChannel/PEQ/Bank/Detail/Q", {3, 0, 1}},
        {"Master/Level", {}},
        {"Version", {}},
    };
    KeptElement shared;  // walked over every address, as a reader reusing it would
    for (const auto& c : cases) {
        const auto i = ids(root, c.path);
        std::vector<uint32_t> idx = c.indices;
        idx.resize(i.size(), 0);
        const uint32_t levels = uint32_t(i.size());
        const OVariant plain = get(root, c.path, idx);
        KeptElement own;
        for (int pass = 0; pass < 2; ++pass) {
            OVariant a, b;
            ASSERT_EQ(root.getPrmByIdKept(&a, i.data(), idx.data(), levels, own), 0u) << c.path << " " << pass;
            ASSERT_EQ(root.getPrmByIdKept(&b, i.data(), idx.data(), levels, shared), 0u) << c.path << " " << pass;
            EXPECT_TRUE(a == plain) << c.path << " pass " << pass;
            EXPECT_TRUE(b == plain) << c.path << " pass " << pass;
        }
        // The same kept element at another root reads that root's value.
        OVariant there;
        ASSERT_EQ(other.root->getPrmByIdKept(&there, i.data(), idx.data(), levels, own), 0u) << c.path;
        EXPECT_TRUE(there == get(*other.root, c.path, idx)) << c.path;
    }

    // A value written after the element was kept is read.
    const auto gain = ids(root, "InputChannel/Gain");
    uint32_t one[] = {1, 0};
    KeptElement kept;
    OVariant v;
    ASSERT_EQ(root.getPrmByIdKept(&v, gain.data(), one, 2, kept), 0u);
    EXPECT_EQ(v.getInteger(), 42u);
    ASSERT_FALSE(isFailure(set(root, "InputChannel/Gain", {1}, OVariant(43))));
    ASSERT_EQ(root.getPrmByIdKept(&v, gain.data(), one, 2, kept), 0u);
    EXPECT_EQ(v.getInteger(), 43u);
    // Indices beyond the arrays are refused as by the plain read, and the
    // kept element does not stand in for them.
    for (const std::vector<uint32_t>& beyond : {std::vector<uint32_t>{8, 0}, std::vector<uint32_t>{1, 1}}) {
        OVariant plain, kepts;
        EXPECT_EQ(root.getPrmByIdKept(&kepts, gain.data(), beyond.data(), 2, kept),
                  root.getPrmById(&plain, nullptr, gain.data(), beyond.data(), 2, false, 0));
        EXPECT_TRUE(isFailure(root.getPrmByIdKept(&kepts, gain.data(), beyond.data(), 2, kept)));
    }
    ASSERT_EQ(root.getPrmByIdKept(&v, gain.data(), one, 2, kept), 0u);
    EXPECT_EQ(v.getInteger(), 43u);
    // An address ending at a collection, or none at all.
    const auto channel = ids(root, "InputChannel");
    EXPECT_EQ(root.getPrmByIdKept(&v, channel.data(), one, 1, kept), kErrNotFound);
    EXPECT_EQ(root.getPrmByIdKept(&v, nullptr, nullptr, 0, kept), kErrNotFound);

    // A root laid out but not ready reads nothing; made ready, its layout
    // stamp moves and it reads.
    Loaded laid = loadFixture("mixing.xml", "Mixing", kFinishLayout);
    ASSERT_TRUE(laid.root);
    const uint64_t before = laid.root->layoutStamp();
    EXPECT_EQ(laid.root->getPrmByIdKept(&v, gain.data(), one, 2, kept), kErrState);
    ASSERT_FALSE(isFailure(laid.root->endDefinition(false)));
    EXPECT_NE(laid.root->layoutStamp(), before);
    ASSERT_EQ(laid.root->getPrmByIdKept(&v, gain.data(), one, 2, kept), 0u);
    EXPECT_EQ(kept.root, laid.root);
}

// The same ids kept from one root name another element in a root of
// another layout: the kept element of the first is not read there.
TEST(TreeValues, AKeptElementIsNotReadInAnotherLayout)
{
    Loaded first = loadText(R"(<function name="Unit" stringsize="0"><collections>
      <parameter name="Small" type="uint8_t"><default>5</default></parameter>
      <parameter name="Wide" type="int32_t"><default>-70000</default></parameter>
      </collections></function>)",
                            "Unit");
    Loaded second = loadText(R"(<function name="Unit" stringsize="0"><collections>
      <parameter name="Wide" type="int32_t"><default>-80000</default></parameter>
      <parameter name="Small" type="uint8_t"><default>6</default></parameter>
      </collections></function>)",
                             "Unit");
    ASSERT_TRUE(first.root && second.root);
    KeptElement kept;
    for (uint32_t id : {0u, 1u}) {
        const uint32_t at[1] = {id}, index[1] = {0};
        for (Root* root : {first.root, second.root, first.root}) {
            OVariant kepts, plain;
            ASSERT_EQ(root->getPrmByIdKept(&kepts, at, index, 1, kept), 0u);
            ASSERT_EQ(root->getPrmById(&plain, nullptr, at, index, 1, false, 0), 0u);
            EXPECT_TRUE(kepts == plain) << id << " " << (root == first.root ? "first" : "second");
        }
    }
}

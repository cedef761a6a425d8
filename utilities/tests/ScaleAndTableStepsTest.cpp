// The steps that move values onto coarser scales, the value tables, the bank
// judgements and the converter whose conditions read a setting at its first
// channel.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "mixport_test/NullMixer.h"
#include "utilities/Utilities.h"

namespace {

struct Outcome {
    std::optional<int> value;  // nullopt: nothing written
    bool refused = false;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << (o.value ? std::to_string(*o.value) : std::string("nothing")) << (o.refused ? " refused" : "");
}

Outcome Apply(IValueConverter& step, int value, int channel = 0, bool writing = true) {
    ConversionContext context{channel, 0, channel, 0, writing};
    const int result = step.Convert(value, {}, context);
    return {context.writeValue ? std::optional<int>(result) : std::nullopt, context.refused};
}

Outcome Written(int v) { return {v, false}; }
const Outcome kNothing{std::nullopt, false};
const Outcome kRefused{std::nullopt, true};

// A model whose one parameter holds a value per channel; the others read 0.
class ChannelModel : public mixport_test::NullMixer {
public:
    ChannelModel() : NullMixer("KX40") {}
    IParameter* CreateParameter(const std::string& label) override {
        return new Parameter(this, 1, label, 0, 7, 3, 3);
    }
    int GetValue(IParameter* p, int index, int subIndex) override {
        ++reads;
        lastSubIndex = subIndex;
        const auto it = values.find({p->GetIdString(), index});
        return it == values.end() ? 0 : it->second;
    }
    std::map<std::pair<std::string, int>, int> values;
    int reads = 0;
    int lastSubIndex = -1;
};

TEST(ScaleStepsTest, DivideTruncatesTowardZero) {
    struct Case {
        int divisor, value;
        Outcome expected;
    };
    const Case cases[] = {
        {10, 125, Written(12)}, {10, -125, Written(-12)}, {10, -5, Written(0)}, {5, 14, Written(2)},
        {10, 0, Written(0)},    {0, 7, kNothing},          {-1, INT32_MIN, kNothing},
    };
    for (const Case& c : cases) {
        DivideValueConverter step(c.divisor);
        EXPECT_EQ(Apply(step, c.value), c.expected) << c.value << " / " << c.divisor;
    }
}

TEST(ScaleStepsTest, MultiplyRefusesWhatTheWordCannotHold) {
    MultiplyValueConverter ten(10);
    EXPECT_EQ(Apply(ten, -123), Written(-1230));
    EXPECT_EQ(Apply(ten, INT32_MAX / 10), Written(INT32_MAX / 10 * 10));
    EXPECT_EQ(Apply(ten, INT32_MAX / 10 + 1), kRefused);
    EXPECT_EQ(Apply(ten, INT32_MIN / 10 - 1), kRefused);
}

TEST(ScaleStepsTest, RoundingIsSymmetricAboutZero) {
    struct Case {
        int value, nearest5, lastDigit;
    };
    const Case cases[] = {
        {0, 0, 0},     {2, 0, 0},       {3, 5, 0},       {-3, -5, 0},    {-2, 0, 0},      {24, 25, 20},
        {25, 25, 30},  {-25, -25, -30}, {-24, -25, -20}, {-234, -235, -230}, {1499, 1500, 1500},
        {INT32_MAX, INT32_MAX - 2, INT32_MAX - 7}, {INT32_MIN, INT32_MIN + 3, INT32_MIN + 8},
    };
    for (const Case& c : cases) {
        RoundToNearest5ValueConverter five;
        RoundTheLastDigitValueConverter ten;
        EXPECT_EQ(Apply(five, c.value), Written(c.nearest5)) << c.value;
        EXPECT_EQ(Apply(ten, c.value), Written(c.lastDigit)) << c.value;
    }
}

TEST(ScaleStepsTest, ParityOfValuesAndChannels) {
    OffsetOddValueConverter odd(-1);
    EXPECT_EQ(Apply(odd, 7), Written(6));
    EXPECT_EQ(Apply(odd, -7), Written(-8));
    EXPECT_EQ(Apply(odd, 8), Written(8));
    EXPECT_EQ(Apply(odd, 0), Written(0));
    SkipEvenChValueConverter skip;
    EXPECT_EQ(Apply(skip, 5, 72), kNothing);
    EXPECT_EQ(Apply(skip, 5, 73), Written(5));
    EXPECT_EQ(Apply(skip, 5, 0), kNothing);
}

TEST(TableStepsTest, AMissingKeyIsRefusedAndCounted) {
    const ValueTable table{{200, 4}, {205, 4}, {-32768, 0}};
    CopyPasteValueWithTableConverter step(&table);
    EXPECT_EQ(Apply(step, 205), Written(4));
    EXPECT_EQ(Apply(step, -32768), Written(0));
    EXPECT_EQ(Apply(step, 201), kRefused);
    EXPECT_EQ(Apply(step, 201, 0, false), kNothing) << "an earlier step's decision stands, nothing looked up";
    CopyPasteValueWithTableConverter none(nullptr);
    EXPECT_EQ(Apply(none, 1), kRefused);

    CopyPasteWithTableConverter root("a", "b", nullptr, nullptr, &table);
    ConversionContext context;
    EXPECT_EQ(root.Convert(200, {}, context), 4);
    EXPECT_TRUE(context.writeValue);
    root.Convert(1, {}, context);
    EXPECT_FALSE(context.writeValue);
    EXPECT_TRUE(context.refused);
    EXPECT_EQ(root.Describe(), "CopyPasteWithTableConverter none -> none table of 3 rows, -32768..205\n");
}

TEST(TableStepsTest, JudgementReadsTheSourceChannelAndCountsNothing) {
    ChannelModel model;
    model.values[{"select", 4}] = 1;
    const ValueTable table{{10, 100}};
    JudgeBankValueConverter judge(&model, model.CreateParameter("select"), 1);
    JudgeBankValueAndTableConverter judgeTable(&model, model.CreateParameter("select"), 1, &table);
    struct Case {
        int channel, value;
        Outcome judged, tabled;
    };
    const Case cases[] = {
        {4, 10, Written(10), Written(100)},
        {4, 11, Written(11), kRefused},  // judged, then missed by the table
        {3, 10, kNothing, kNothing},     // the other bank: no loss
        {5, 11, kNothing, kNothing},     // no lookup after a failed judgement
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Apply(judge, c.value, c.channel), c.judged) << c.channel;
        EXPECT_EQ(Apply(judgeTable, c.value, c.channel), c.tabled) << c.channel;
    }
    EXPECT_EQ(model.lastSubIndex, 3) << "read at the parameter's first sub-index";
    const int reads = model.reads;
    EXPECT_EQ(Apply(judge, 10, 4, false), kNothing) << "an earlier refusal stands";
    EXPECT_EQ(model.reads, reads);
    EXPECT_EQ(judgeTable.Describe(), "JudgeBankValueAndTableConverter select = 1, table of 1 rows, 10..10");
}

// Two judgements in a row (type, then bank) must both hold.
TEST(TableStepsTest, JudgementsInOneTreeAllMustHold) {
    ChannelModel model;
    model.values[{"type", 2}] = 7;
    model.values[{"select", 2}] = 1;
    model.values[{"type", 3}] = 7;
    const ValueTable table{{62, 11}};
    CompositeParamConverter tree("a", "b", nullptr, nullptr);
    tree.AddConverter(new JudgeBankValueConverter(&model, model.CreateParameter("type"), 7));
    tree.AddConverter(new JudgeBankValueAndTableConverter(&model, model.CreateParameter("select"), 1, &table));
    for (int channel : {2, 3, 4}) {
        ConversionContext context{channel, 0, channel, 0, true};
        const int result = tree.Convert(62, {}, context);
        EXPECT_EQ(context.writeValue, channel == 2) << channel;
        EXPECT_FALSE(context.refused);
        if (channel == 2)
            EXPECT_EQ(result, 11);
    }
}

// The condition reads the dependency at its first channel; the plain
// IfThenElse reads what the engine hands it for the converted channel.
TEST(ConverterTreesTest, IfThenElseThroughJudgesByTheFirstChannel) {
    ChannelModel model;
    model.values[{"rack type", 0}] = 6;  // an automixer on the first rack
    model.values[{"rack type", 3}] = 1;
    auto build = [&](IfThenElseConverter& tree) {
        tree.AddDependency(model.CreateParameter("rack type"));
        tree.AddCondition(new DependencyFilter({0, 1, 2, 4}, false, 0));
        tree.AddIf(new ConstantConverter(5));
        tree.AddElse(new CopyValueConverter);
    };
    IfThenElseThroughConverter through("a", "b", nullptr, nullptr);
    IfThenElseConverter plain("a", "b", nullptr, nullptr);
    build(through);
    build(plain);
    ConversionContext context{3, 0, 3, 0, true};
    EXPECT_EQ(through.Convert(1, {1}, context), 5);
    EXPECT_EQ(plain.Convert(1, {1}, context), 1);
    model.values[{"rack type", 0}] = 2;
    EXPECT_EQ(through.Convert(1, {6}, context), 1);
    EXPECT_EQ(through.Name(), "IfThenElseThroughConverter");
}

}  // namespace

// Filters, value steps and converter trees of the converter framework.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "utilities/SourceSteps.h"
#include "utilities/Utilities.h"

namespace {

// Runs a step alone at source channel `index`; nullopt when it holds the value back.
std::optional<int> Step(IValueConverter&& step, int value, std::vector<int> deps = {}, int index = 0) {
    ConversionContext context{index, 0, index, 0, true};
    const int result = step.Convert(value, deps, context);
    return context.writeValue ? std::optional<int>(result) : std::nullopt;
}

// Runs a tree built without models (no parameters) with the given dependent values.
std::optional<int> Tree(ParamConverterBase& tree, int value, std::vector<int> deps = {}) {
    if (!tree.CanConvert(value, deps))
        return std::nullopt;
    ConversionContext context;
    const int result = tree.Convert(value, deps, context);
    return context.writeValue ? std::optional<int>(result) : std::nullopt;
}

}  // namespace

TEST(ConverterFiltersTest, PassRules) {
    EXPECT_TRUE(ValueFilter({2, 3}, true).Pass(3, {}));
    EXPECT_FALSE(ValueFilter({2, 3}, false).Pass(3, {}));
    EXPECT_TRUE(ValueFilter({2, 3}, false).Pass(4, {}));
    EXPECT_TRUE(DependencyFilter({49}, true, 1).Pass(0, {5, 49}));
    EXPECT_FALSE(DependencyFilter({49}, true, 0).Pass(0, {5, 49}));
    EXPECT_FALSE(DependencyFilter({49}, false, 2).Pass(0, {5, 49})) << "a missing dependency never passes";
    // Above 0; 52 to 57; below 27.
    EXPECT_FALSE(RangeFilter(true, 0, false, 0, false).Pass(0, {}));
    EXPECT_TRUE(RangeFilter(true, 0, false, 0, false).Pass(1, {}));
    EXPECT_TRUE(RangeFilter(true, 57, true, 52, true).Pass(52, {}));
    EXPECT_TRUE(RangeFilter(true, 57, true, 52, true).Pass(57, {}));
    EXPECT_FALSE(RangeFilter(true, 57, true, 52, true).Pass(58, {}));
    EXPECT_TRUE(RangeFilter(false, 0, true, 27, false).Pass(26, {}));
    EXPECT_FALSE(RangeFilter(false, 0, true, 27, false).Pass(27, {}));
}

TEST(ConverterStepsTest, Values) {
    EXPECT_EQ(Step(OffsetValueConverter(-840), 900), 60);
    EXPECT_EQ(Step(MapValueConverter({{1, 2}}, true), 1), 2);
    EXPECT_EQ(Step(MapValueConverter({{1, 2}}, true), 5), std::nullopt) << "only mapped values are written";
    EXPECT_EQ(Step(MapValueConverter({{1, 2}}, false), 5), 5);
    EXPECT_EQ(Step(TitleConverter(std::map<int, int>{{0, 32}}), 0x41004200), 0x41204220);
    EXPECT_EQ(Step(BitValueAndConverter(0xFF), 0x1234), 0x34);
    EXPECT_EQ(Step(BitValueConverter(7, 1), 1, {0x15}), 0x95);
    EXPECT_EQ(Step(BitValueConverter(2, 1), 0, {0xFF}), 0xFB);
    EXPECT_EQ(Step(BitValueConverter(-1, 1), 1, {0x15}), std::nullopt) << "no field below bit 0";
    EXPECT_EQ(Step(BitValueConverter(32, 1), 1, {0x15}), std::nullopt);
    EXPECT_EQ(Step(EvenOddChannelConverter(-63, 63), 5, {}, 4), -63);
    EXPECT_EQ(Step(EvenOddChannelConverter(-63, 63), 5, {}, 7), 63);
    EXPECT_EQ(Step(Cast16BitTo32BitConverter(), 0x1FFFF), -1);
    EXPECT_EQ(Step(Merge32Bit16BitConverter(false), 0x12348765), 0x1234);
    EXPECT_EQ(Step(Merge32Bit16BitConverter(true), 0x12348765), 0x8765);
}

TEST(ConverterTreesTest, CompositeIfThenElseAndSwitch) {
    CompositeParamConverter composite("a", "b", nullptr, nullptr);
    composite.AddFilter(new DependencyFilter({49}, true, 0));
    composite.AddConverter(new OffsetValueConverter(1));
    composite.AddConverter(new OffsetValueConverter(10));
    EXPECT_EQ(Tree(composite, 5, {49}), 16) << "steps run in order";
    EXPECT_EQ(Tree(composite, 5, {48}), std::nullopt);

    IfThenElseConverter branch("a", "b", nullptr, nullptr);
    branch.AddFilter(new DependencyFilter({61}, false, 0));
    branch.AddCondition(new DependencyFilter({49}, true, 0));
    branch.AddIf(new ConstantConverter(1));
    branch.AddElse(new CopyValueConverter);
    EXPECT_EQ(Tree(branch, 7, {49}), 1);
    EXPECT_EQ(Tree(branch, 7, {5}), 7);
    EXPECT_EQ(Tree(branch, 7, {61}), std::nullopt);

    SwitchConverter choice("a", "b", nullptr, nullptr);
    choice.AddCase(new DependencyFilter({7, 9}, true, 0), new ConstantConverter(1));
    choice.AddCase(new DependencyFilter({9, 10}, true, 0), new ConstantConverter(2));
    EXPECT_EQ(Tree(choice, 0, {9}), 1) << "the first passing case";
    EXPECT_EQ(Tree(choice, 0, {10}), 2);
    EXPECT_EQ(Tree(choice, 0, {5}), std::nullopt) << "no case, no default: nothing written";
    choice.AddDefault(new CopyValueConverter);
    EXPECT_EQ(Tree(choice, 4, {5}), 4);

    CopyPasteWithMapConverter mapped("a", "b", nullptr, nullptr, {{0, -1}});
    EXPECT_EQ(Tree(mapped, 0), -1);
    EXPECT_EQ(Tree(mapped, 3), 3);
}

// A tree prints one node a line: the tree's own line, then its parts in the
// order they were added, indented; a step without settings prints its class.
TEST(ConverterTreesTest, DescribesItselfAsAnIndentedTree) {
    SwitchConverter tree("a", "b", nullptr, nullptr);
    tree.AddFilter(new RangeFilter(true, 61, false, -1, true));
    tree.AddCase(new DependencyFilter({41, 18}, false, 1), new TitleConverter({}));
    tree.AddCase(new ValueFilter({}, true), new MapValueConverter({{3, 2}, {2, 1}}, false));
    tree.AddDefault(new Merge16Bit32BitConverter(false));
    EXPECT_EQ(DescribeConverter(&tree),
              "SwitchConverter none -> none\n"
              "  filter RangeFilter to 61 inside\n"
              "  case DependencyFilter 1 not in {18, 41}: TitleConverter\n"
              "  case ValueFilter in {}: MapValueConverter {2:1, 3:2} others copied\n"
              "  default Merge16Bit32BitConverter second\n");
    EXPECT_EQ(DescribeConverter(nullptr), "none\n");
}

// A position that is not written may be passed over only where converting
// it only reads: a step that sets a target parameter, a class the framework
// does not know or one derived from a known class keeps every position.
TEST(ConverterTreesTest, KnowsWhichConvertersOnlyRead) {
    struct OwnStep : CopyValueConverter {};
    struct OwnTree : CompositeParamConverter {
        using CompositeParamConverter::CompositeParamConverter;
    };
    const auto composite = [](IValueConverter* step, IFilter* filter = nullptr) {
        auto* tree = new CompositeParamConverter("a", "b", nullptr, nullptr);
        if (filter)
            tree->AddFilter(filter);
        tree->AddConverter(new CopyValueConverter);
        if (step)
            tree->AddConverter(step);
        return tree;
    };
    const auto branch = [](IValueConverter* orElse) {
        auto* tree = new IfThenElseConverter("a", "b", nullptr, nullptr);
        tree->AddCondition(new DependencyFilter({1}, true, 0));
        tree->AddIf(new ConstantConverter(1));
        tree->AddElse(orElse);
        return tree;
    };
    const auto choice = [](IValueConverter* chosen, IValueConverter* byDefault) {
        auto* tree = new SwitchConverter("a", "b", nullptr, nullptr);
        tree->AddCase(new ValueFilter({2}, true), chosen);
        tree->AddDefault(byDefault);
        return tree;
    };
    struct Case {
        const char* name;
        ParamConverterBase* converter;
        bool onlyReads;
    };
    const Case cases[] = {
        {"plain copy", new CopyPasteParamConverter("a", "b", nullptr, nullptr), true},
        {"composite of plain steps",
         composite(new ClampToRangeValueConverter(nullptr, nullptr), new RangeFilter(true, 9, true, 0, true)), true},
        {"composite setting a parameter", composite(new TargetParamSetterConverter(nullptr, nullptr, 1)), false},
        {"composite with a step of its own", composite(new OwnStep), false},
        {"class derived from a composite", new OwnTree("a", "b", nullptr, nullptr), false},
        {"branch of plain steps", branch(new CopyValueConverter), true},
        {"branch setting in its else", branch(new CopyPasteTargetParamSetterConverter(nullptr, nullptr)), false},
        {"switch of plain steps", choice(new ConstantConverter(3), new CopyValueConverter), true},
        {"switch setting in a case", choice(new EvenOddChAndTgtSetterConverter(1, nullptr, nullptr, 0), nullptr),
         false},
        {"switch setting by default", choice(new ConstantConverter(3), new TargetSetterAndConstantConverter(
                                                                           1, nullptr, nullptr, 0)),
         false},
        {"dependent copy", new DependentCopyPasteConverter("a", {1}, "a", "b", nullptr, nullptr), true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ParamConverterBase> owned(c.converter);
        EXPECT_EQ(ConvertsByReadingOnly(owned.get()), c.onlyReads) << c.name;
    }
    EXPECT_FALSE(ConvertsByReadingOnly(nullptr));

    // A model's wrapper is asked through the converter it wraps.
    struct Wrapper final : CopyPasteParamConverter, WrappingConverter {
        explicit Wrapper(IParameterConverter* inner)
            : CopyPasteParamConverter("a", "b", nullptr, nullptr), inner(inner) {}
        IParameterConverter* Wrapped() override { return inner.get(); }
        std::unique_ptr<IParameterConverter> inner;
    };
    Wrapper reading(composite(nullptr));
    Wrapper setting(composite(new TargetParamSetterConverter(nullptr, nullptr, 1)));
    EXPECT_TRUE(ConvertsByReadingOnly(&reading));
    EXPECT_FALSE(ConvertsByReadingOnly(&setting));
}

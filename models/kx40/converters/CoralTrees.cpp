// The trees of the effect racks (data/kx40_coral_trees.txt): which KX40 rack
// parameter carries a value to the TQ effect for which plug-in type.
#include <string>
#include <vector>

#include "Kx40ConverterTables.h"
#include "TreeParts.h"

namespace kx40::conv {
namespace {

const char* const kPluginName = "/CoralRack/CoralRack2/PlugIn:0/PluginName";
const char* const kCoralPluginName = "/CoralRack/CoralRack2/PlugIn:0/PluginName/PR";

std::vector<int> Ints(const int* values, int count) { return std::vector<int>(values, values + count); }

// One step of a case, made for the call.
IValueConverter* MakeStep(const TreeCall& call, const StepRow& step) {
    switch (step.kind) {
    case StepKind::Copy:
        return new CopyValueConverter;
    case StepKind::Offset:
        return new OffsetValueConverter(step.argument);
    case StepKind::Divide:
        return new DivideValueConverter(step.argument);
    case StepKind::Table:
        return Table(call, step.argument);
    case StepKind::Map: {
        std::map<int, int> map;
        for (int i = 0; i < step.mapSize; ++i)
            map[step.map[i].key] = step.map[i].value;
        return Map(std::move(map));
    }
    }
    return nullptr;
}

// A case of several steps runs them as one, in order.
class StepSequence : public IValueConverter {
public:
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override {
        for (const auto& step : steps)
            value = step->Convert(value, dependentValues, context);
        return value;
    }
    std::string Describe() const override {
        std::string out = "steps";
        for (const auto& step : steps)
            out += (out.size() > 5 ? " ; " : " ") + step->Describe();
        return out;
    }
    std::vector<std::unique_ptr<IValueConverter>> steps;
};

IValueConverter* CaseStep(const TreeCall& call, const CaseRow& c) {
    if (c.stepCount == 1)
        return MakeStep(call, c.steps[0]);
    auto sequence = std::make_unique<StepSequence>();
    for (int i = 0; i < c.stepCount; ++i)
        sequence->steps.emplace_back(MakeStep(call, c.steps[i]));
    return sequence.release();
}

IParameterConverter* Build(const TreeCall& call, const CoralTreeRow& row) {
    switch (row.shape) {
    case CoralShape::IfNot: {
        auto tree = Root<CompositeParamConverter>(call);
        tree->AddFilter(Values(Ints(row.values, row.valueCount), false));
        return tree.release();
    }
    case CoralShape::When: {
        auto tree = Root<CompositeParamConverter>(call);
        tree->AddDependency(kPluginName);
        tree->AddFilter(Dep(Ints(row.cases[0].types, row.cases[0].typeCount)));
        for (int i = 0; i < row.cases[0].stepCount; ++i)
            tree->AddConverter(MakeStep(call, row.cases[0].steps[i]));
        return tree.release();
    }
    case CoralShape::Switch: {
        auto tree = Root<SwitchConverter>(call);
        tree->AddDependency(kPluginName);
        for (int c = 0; c < row.caseCount; ++c)
            tree->AddCase(Dep(Ints(row.cases[c].types, row.cases[c].typeCount)), CaseStep(call, row.cases[c]));
        return tree.release();
    }
    case CoralShape::Q58: {
        // Q58 Dual or St on the TQ Coral rack: a first value beyond the
        // plug-in's range arrives as its top.
        auto tree = Root<IfThenElseConverter>(call);
        tree->AddDependency(kCoralPluginName);
        tree->AddFilter(Dep({0, 1}));
        tree->AddCondition(new RangeFilter(true, 480, false, 0, true));
        tree->AddIf(new CopyValueConverter);
        tree->AddElse(new ConstantConverter(480));
        return tree.release();
    }
    }
    return nullptr;
}

}  // namespace

void AddCoralTrees(TreeIndex& index) {
    for (std::size_t t = 0; t < kCoralTreeCount; ++t) {
        const CoralTreeRow& row = kCoralTrees[t];
        index.Add(Block::CoralRack, std::vector<std::string>(row.ids, row.ids + row.idCount),
                  [&row](const TreeCall& call) { return Build(call, row); });
    }
}

}  // namespace kx40::conv

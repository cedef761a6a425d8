// The trees of the input and output dynamics. The KX40 keeps two banks per
// dynamics and one set of parameters per processor; the TQ one set. A tree
// writes only where its bank is the selected one and, for a processor's
// parameter, where the bank's type is that processor.
#include <string>
#include <vector>

#include "TreeParts.h"

namespace kx40::conv {
namespace {

// Processor type numbers of a bank's "Type".
constexpr int kGate = 0, kDucking = 1, kKxComp = 2, kExpander = 3, kDeEsser = 6, kClassicComp = 7;

// What a processor parameter's value goes through after the judgements.
enum class Tail { None, Divide, Threshold, Range, Table };

struct ProcessorParameter {
    const char* processor;
    int type;
    const char* parameter;
    Tail tail;
    int table = 0;
};

// Dynamics 0 of an input: every processor but the de-esser's parameters.
const ProcessorParameter kInput0[] = {
    {"Gate", kGate, "Attack", Tail::None},
    {"Ducking", kDucking, "Attack", Tail::None},
    {"KX_Comp", kKxComp, "Attack", Tail::None},
    {"Classic_Comp", kClassicComp, "Attack", Tail::Table, 9},
    {"Expander", kExpander, "Attack", Tail::None},
    {"Gate", kGate, "Decay", Tail::Table, 10},
    {"Ducking", kDucking, "Decay", Tail::Table, 10},
    {"KX_Comp", kKxComp, "Release", Tail::Table, 10},
    {"Classic_Comp", kClassicComp, "Release", Tail::Table, 11},
    {"Expander", kExpander, "Release", Tail::Table, 10},
    {"Gate", kGate, "Hold", Tail::Table, 12},
    {"Ducking", kDucking, "Hold", Tail::Table, 12},
    {"KX_Comp", kKxComp, "Gain", Tail::Divide},
    {"Classic_Comp", kClassicComp, "Gain", Tail::Divide},
    {"Expander", kExpander, "Gain", Tail::Divide},
    {"KX_Comp", kKxComp, "Knee", Tail::None},
    {"Classic_Comp", kClassicComp, "Knee", Tail::None},
    {"Expander", kExpander, "Knee", Tail::None},
    {"Gate", kGate, "Range", Tail::Range},
    {"Ducking", kDucking, "Range", Tail::Range},
    {"KX_Comp", kKxComp, "Ratio", Tail::Table, 15},
    {"Classic_Comp", kClassicComp, "Ratio", Tail::Table, 16},
    {"Expander", kExpander, "Ratio", Tail::Table, 15},
    {"Gate", kGate, "Threshold", Tail::Threshold},
    {"Ducking", kDucking, "Threshold", Tail::Threshold},
    {"KX_Comp", kKxComp, "Threshold", Tail::Threshold},
    {"Expander", kExpander, "Threshold", Tail::Threshold},
    {"Classic_Comp", kClassicComp, "Threshold", Tail::Threshold},
};

// Dynamics 1 of an input: the compressors and the de-esser. Its expander
// knee has a tree but no parameter of the KX40 table, so it never converts.
const ProcessorParameter kInput1[] = {
    {"KX_Comp", kKxComp, "Attack", Tail::None},
    {"Classic_Comp", kClassicComp, "Attack", Tail::Table, 9},
    {"KX_Comp", kKxComp, "Release", Tail::Table, 10},
    {"Classic_Comp", kClassicComp, "Release", Tail::Table, 11},
    {"DeEsser", kDeEsser, "Frequency", Tail::Table, 2},
    {"KX_Comp", kKxComp, "Gain", Tail::Divide},
    {"Classic_Comp", kClassicComp, "Gain", Tail::Divide},
    {"DeEsser", kDeEsser, "Q", Tail::Table, 3},
    {"KX_Comp", kKxComp, "Knee", Tail::None},
    {"Classic_Comp", kClassicComp, "Knee", Tail::None},
    {"Expander", kExpander, "Knee", Tail::None},
    {"KX_Comp", kKxComp, "Ratio", Tail::Table, 15},
    {"Classic_Comp", kClassicComp, "Ratio", Tail::Table, 16},
    {"DeEsser", kDeEsser, "Type", Tail::None},
    {"KX_Comp", kKxComp, "Threshold", Tail::Threshold},
    {"Classic_Comp", kClassicComp, "Threshold", Tail::Threshold},
    {"DeEsser", kDeEsser, "Threshold", Tail::Threshold},
};

// The dynamics of a mix, matrix or stereo bus.
const ProcessorParameter kOutput[] = {
    {"KX_Comp", kKxComp, "Attack", Tail::None},
    {"Classic_Comp", kClassicComp, "Attack", Tail::Table, 9},
    {"Expander", kExpander, "Attack", Tail::None},
    {"KX_Comp", kKxComp, "Release", Tail::Table, 10},
    {"Classic_Comp", kClassicComp, "Release", Tail::Table, 11},
    {"Expander", kExpander, "Release", Tail::Table, 10},
    {"KX_Comp", kKxComp, "Gain", Tail::Divide},
    {"Classic_Comp", kClassicComp, "Gain", Tail::Divide},
    {"Expander", kExpander, "Gain", Tail::Divide},
    {"KX_Comp", kKxComp, "Knee", Tail::None},
    {"Classic_Comp", kClassicComp, "Knee", Tail::None},
    {"Expander", kExpander, "Knee", Tail::None},
    {"KX_Comp", kKxComp, "Ratio", Tail::Table, 15},
    {"Classic_Comp", kClassicComp, "Ratio", Tail::Table, 16},
    {"Expander", kExpander, "Ratio", Tail::Table, 15},
    {"KX_Comp", kKxComp, "Threshold", Tail::Threshold},
    {"Expander", kExpander, "Threshold", Tail::Threshold},
    {"Classic_Comp", kClassicComp, "Threshold", Tail::Threshold},
};

std::string Bank(const std::string& dyn, int bank) { return dyn + "/Bank:" + std::to_string(bank); }

// DynParam and DynParamTable.
void AddProcessorTree(TreeIndex& index, Block block, const std::string& dyn, int bank,
                      const ProcessorParameter& p) {
    const std::string name = Bank(dyn, bank) + "/" + p.processor + "/" + p.parameter;
    index.Add(block, {name}, [dyn, bank, p](const TreeCall& call) {
        auto tree = Root<CompositeParamConverter>(call);
        tree->AddConverter(JudgeBank(call, Bank(dyn, bank) + "/Type", p.type));
        if (p.tail == Tail::Table) {
            tree->AddConverter(JudgeBankTable(call, dyn + "/Select", bank, p.table));
            return tree.release();
        }
        tree->AddConverter(JudgeBank(call, dyn + "/Select", bank));
        if (p.tail != Tail::None)
            tree->AddConverter(new DivideValueConverter(10));
        if (p.tail == Tail::Threshold || p.tail == Tail::Range)
            tree->AddConverter(new RoundTheLastDigitValueConverter);
        if (p.tail == Tail::Range)
            tree->AddConverter(new DivideValueConverter(10));
        return tree.release();
    });
}

// DynType.
void AddTypeTree(TreeIndex& index, Block block, const std::string& dyn, int bank, std::map<int, int> map) {
    index.Add(block, {Bank(dyn, bank) + "/Type"}, [dyn, bank, map](const TreeCall& call) {
        auto tree = Root<CompositeParamConverter>(call);
        tree->AddConverter(JudgeBank(call, dyn + "/Select", bank));
        tree->AddConverter(Map(map));
        return tree.release();
    });
}

// DynOn: a bank whose type is not one of the TQ's processors writes off. The
// first bank's switch is written whatever bank is selected; the second's
// only where it is selected, and it comes later, so a selected second bank
// has the last word.
void AddOnTree(TreeIndex& index, Block block, const std::string& dyn, int bank, std::vector<int> types) {
    index.Add(block, {Bank(dyn, bank) + "/On"}, [dyn, bank, types](const TreeCall& call) {
        auto tree = Root<IfThenElseConverter>(call);
        tree->AddDependency(Bank(dyn, bank) + "/Type");
        tree->AddCondition(Dep(types));
        if (bank == 0) {
            tree->AddIf(new CopyValueConverter);
        } else {
            tree->AddIf(JudgeBank(call, dyn + "/Select", 1));
            tree->AddElse(JudgeBank(call, dyn + "/Select", 1));
        }
        tree->AddElse(new ConstantConverter(0));
        return tree.release();
    });
}

// DynKeyInSource: a key-in from another channel or an input patch is the
// TQ's key-in from outside (1).
void AddKeyInSourceTree(TreeIndex& index, const std::string& dyn, int keyIn, bool stereoPairs) {
    const std::string own = dyn + "/KeyIn:" + std::to_string(keyIn) + "/SourceSelect";
    index.Add(Block::InputDynamics, {stereoPairs ? own + "/72-87" : own},
              [dyn, keyIn, own, stereoPairs](const TreeCall& call) {
                  auto tree = Root<IfThenElseConverter>(call);
                  tree->AddDependency(own);
                  tree->AddCondition(Dep({0, 1}));
                  tree->AddIf(JudgeBank(call, dyn + "/Select", keyIn));
                  tree->AddIf(new CopyValueConverter);
                  if (stereoPairs)
                      tree->AddIf(new SkipEvenChValueConverter);
                  tree->AddElse(JudgeBank(call, dyn + "/Select", keyIn));
                  tree->AddElse(new ConstantConverter(1));
                  if (stereoPairs)
                      tree->AddElse(new SkipEvenChValueConverter);
                  return tree.release();
              });
}

void AddInputKeyInTrees(TreeIndex& index) {
    const std::string dyn0 = "/Mixing/InputChannel/Dynamics:0", dyn1 = "/Mixing/InputChannel/Dynamics:1";
    const Block block = Block::InputDynamics;
    for (const auto& filter : {std::pair{"FilterFrequency", 2}, std::pair{"FilterQ", 3}})
        for (int k = 0; k < 2; ++k)
            index.Add(block, {dyn0 + "/KeyIn:" + std::to_string(k) + "/" + filter.first},
                      [dyn0, k, table = filter.second](const TreeCall& call) {
                          auto tree = Root<CompositeParamConverter>(call);
                          tree->AddConverter(JudgeBankTable(call, dyn0 + "/Select", k, table));
                          return tree.release();
                      });
    for (int k = 0; k < 2; ++k) {
        const std::string own = dyn0 + "/KeyIn:" + std::to_string(k) + "/FilterType";
        // NONE writes no filter type; the filter switch says the filter is off.
        index.Add(block, {own}, [dyn0, k, own](const TreeCall& call) {
            auto tree = Root<CompositeParamConverter>(call);
            tree->AddDependency(own);
            tree->AddFilter(Dep({1, 2, 3}));
            tree->AddConverter(JudgeBank(call, dyn0 + "/Select", k));
            tree->AddConverter(new OffsetValueConverter(-1));
            return tree.release();
        });
    }
    for (int k = 0; k < 2; ++k)
        index.Add(block, {dyn0 + "/KeyIn:" + std::to_string(k) + "/FilterType/OnOff"}, [dyn0, k](const TreeCall& call) {
            auto tree = Root<CompositeParamConverter>(call);
            tree->AddConverter(JudgeBank(call, dyn0 + "/Select", k));
            tree->AddConverter(Map({{0, 0}, {1, 1}, {2, 1}, {3, 1}}));
            return tree.release();
        });
    for (const std::string& dyn : {dyn0, dyn1})
        for (int k = 0; k < 2; ++k)
            AddKeyInSourceTree(index, dyn, k, false);
    for (const std::string& dyn : {dyn0, dyn1})
        for (int k = 0; k < 2; ++k)
            AddKeyInSourceTree(index, dyn, k, true);
}

}  // namespace

void AddDynamicsTrees(TreeIndex& index) {
    const std::string dyn0 = "/Mixing/InputChannel/Dynamics:0", dyn1 = "/Mixing/InputChannel/Dynamics:1";
    for (int bank = 0; bank < 2; ++bank)
        for (const ProcessorParameter& p : kInput0)
            AddProcessorTree(index, Block::InputDynamics, dyn0, bank, p);
    for (int bank = 0; bank < 2; ++bank)
        for (const ProcessorParameter& p : kInput1)
            AddProcessorTree(index, Block::InputDynamics, dyn1, bank, p);
    AddInputKeyInTrees(index);
    for (int bank = 0; bank < 2; ++bank)
        AddTypeTree(index, Block::InputDynamics, dyn0, bank, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {6, 0}, {7, 2}});
    for (int bank = 0; bank < 2; ++bank)
        AddTypeTree(index, Block::InputDynamics, dyn1, bank, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {6, 6}, {7, 2}});
    for (int bank = 0; bank < 2; ++bank)
        AddOnTree(index, Block::InputDynamics, dyn0, bank, {0, 1, 2, 3, 7});
    for (int bank = 0; bank < 2; ++bank)
        AddOnTree(index, Block::InputDynamics, dyn1, bank, {2, 6, 7});

    for (const char* kind : {"Mix", "Matrix", "Stereo"}) {
        const std::string dyn = std::string("/Mixing/") + kind + "/Dynamics:0";
        for (int k = 0; k < 2; ++k)
            // The output key-in source is written as it is, only where its bank is selected.
            index.Add(Block::OutputDynamics, {dyn + "/KeyIn:" + std::to_string(k) + "/SourceSelect"},
                      [dyn, k](const TreeCall& call) {
                          auto tree = Root<CompositeParamConverter>(call);
                          tree->AddConverter(JudgeBank(call, dyn + "/Select", k));
                          return tree.release();
                      });
        for (int bank = 0; bank < 2; ++bank)
            AddTypeTree(index, Block::OutputDynamics, dyn, bank, {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {6, 2}, {7, 2}});
        for (int bank = 0; bank < 2; ++bank)
            AddOnTree(index, Block::OutputDynamics, dyn, bank, {2, 3, 7});
        for (int bank = 0; bank < 2; ++bank)
            for (const ProcessorParameter& p : kOutput)
                AddProcessorTree(index, Block::OutputDynamics, dyn, bank, p);
    }
}

}  // namespace kx40::conv

// The parts the trees are built of, made for one CreateConverter call:
// every converter of a tree gets the source and target names and models as
// the call received them; judgements make their parameter on the source
// model, side writes theirs on the target model, each when it is built.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TreeIndex.h"
#include "utilities/ConverterTrees.h"
#include "utilities/ScaleSteps.h"
#include "utilities/TableSteps.h"

namespace kx40::conv {

template <class Tree>
std::unique_ptr<Tree> Root(const TreeCall& call) {
    return std::make_unique<Tree>(call.source, call.target, call.sourceModel, call.targetModel);
}

// Composite[ steps ] for steps that make no parameter (a step that makes
// one may throw, and is added right after it is built instead).
IParameterConverter* Steps(const TreeCall& call, std::initializer_list<IValueConverter*> steps);

IValueConverter* JudgeBank(const TreeCall& call, const std::string& path, int expected);
IValueConverter* JudgeBankTable(const TreeCall& call, const std::string& path, int expected, int table);
IValueConverter* Table(const TreeCall& call, int table);
// Writes the value as converted so far to a TQ parameter too.
IValueConverter* TargetSetter(const TreeCall& call, const std::string& tqName);

IFilter* Dep(std::vector<int> values, bool pass = true, int index = 0);
IFilter* Values(std::vector<int> values, bool pass);
IValueConverter* Map(std::map<int, int> map);  // only the listed keys are written

}  // namespace kx40::conv

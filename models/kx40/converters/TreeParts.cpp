#include "TreeParts.h"

#include "mixport/IMixer.h"

namespace kx40::conv {

IParameterConverter* Steps(const TreeCall& call, std::initializer_list<IValueConverter*> steps) {
    auto tree = Root<CompositeParamConverter>(call);
    for (IValueConverter* step : steps)
        tree->AddConverter(step);
    return tree.release();
}

IValueConverter* JudgeBank(const TreeCall& call, const std::string& path, int expected) {
    return new JudgeBankValueConverter(call.sourceModel, call.sourceModel->CreateParameter(path), expected);
}

IValueConverter* JudgeBankTable(const TreeCall& call, const std::string& path, int expected, int table) {
    return new JudgeBankValueAndTableConverter(call.sourceModel, call.sourceModel->CreateParameter(path), expected,
                                               call.Table(table));
}

IValueConverter* Table(const TreeCall& call, int table) { return new CopyPasteValueWithTableConverter(call.Table(table)); }

IValueConverter* TargetSetter(const TreeCall& call, const std::string& tqName) {
    return new CopyPasteTargetParamSetterConverter(call.targetModel, call.targetModel->CreateParameter(tqName));
}

IFilter* Dep(std::vector<int> values, bool pass, int index) { return new DependencyFilter(std::move(values), pass, index); }

IFilter* Values(std::vector<int> values, bool pass) { return new ValueFilter(std::move(values), pass); }

IValueConverter* Map(std::map<int, int> map) { return new MapValueConverter(std::move(map), true); }

}  // namespace kx40::conv

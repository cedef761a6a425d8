// The JN8S rack effect parameters on their way to KX3B. KX3B keeps 16-bit
// effect parameters; six JN8S effect types (7, 9, 10, 21, 39, 41) hold some
// parameters as 32-bit values, which go to two consecutive KX3B parameters,
// and number their parameters differently. Each JN8S parameter comes in
// variants ("/0" to "/4"), one per layout; these trees let through the
// variant that fits the effect type.

#include <memory>
#include <vector>

#include "FactorySupport.h"
#include "KX3BParameterConverterFactory.h"

namespace jn8s {
namespace {

enum class Step { W, L, H };  // widen, high half (first parameter), low half (second)

IValueConverter* MakeStep(Step step) {
    switch (step) {
    case Step::L:
        return new Merge32Bit16BitConverter(false);
    case Step::H:
        return new Merge32Bit16BitConverter(true);
    case Step::W:
        break;
    }
    return new Cast16BitTo32BitConverter;
}

// A tree with one type filter and one step.
struct FilteredRow {
    int n;
    int variant;
    std::vector<int> types;
    bool pass;
    Step step;
};

const std::vector<FilteredRow>& FilteredRows() {
    static const std::vector<FilteredRow> rows = [] {
        const std::vector<int> all6 = {7, 9, 10, 21, 39, 41};
        std::vector<FilteredRow> r = {
            {2, 2, {10}, true, Step::H},
            {3, 0, {7, 9, 10, 21}, false, Step::W},  {4, 0, {7, 9, 10, 21}, false, Step::W},
            {5, 0, {7, 9, 10, 21}, false, Step::W},  {3, 1, {7, 9, 21}, true, Step::W},
            {4, 1, {7, 9, 21}, true, Step::W},       {5, 1, {7, 9, 21}, true, Step::W},
            {3, 2, {10}, true, Step::L},             {4, 2, {10}, true, Step::L},
            {3, 3, {10}, true, Step::H},             {4, 3, {10}, true, Step::H},
            {5, 2, {10}, true, Step::W},             {6, 2, {10}, true, Step::W},
            {7, 0, all6, false, Step::W},            {8, 0, all6, false, Step::W},
            {7, 2, {41}, true, Step::H},             {7, 3, {10}, true, Step::W},
            {8, 1, {9, 39}, true, Step::W},          {8, 2, {41}, true, Step::L},
            {8, 3, {41}, true, Step::H},             {8, 4, {10}, true, Step::W},
        };
        for (int n = 9; n <= 32; ++n)
            r.push_back({n, 0, all6, false, Step::W});
        for (int n = 9; n <= 11; ++n)
            r.push_back({n, 1, {9, 39}, true, Step::W});
        for (int n = 12; n <= 14; ++n)
            r.push_back({n, 1, {39}, true, Step::W});
        for (int n = 9; n <= 12; ++n)
            r.push_back({n, 2, {41}, true, Step::W});
        for (int n = 9; n <= 12; ++n)
            r.push_back({n, 3, {10}, true, Step::W});
        for (auto [n, v] : {std::pair{13, 2}, {14, 2}, {15, 1}, {16, 1}})
            r.push_back({n, v, {10}, true, Step::W});
        return r;
    }();
    return rows;
}

DependencyFilter* Is(std::vector<int> types) { return new DependencyFilter(std::move(types), true, 0); }
DependencyFilter* IsNot(std::vector<int> types) { return new DependencyFilter(std::move(types), false, 0); }

template <class Tree>
std::unique_ptr<Tree> TypeTree(const std::string& name, const std::string& target, IMixer* source,
                               IMixer* destination) {
    auto tree = std::make_unique<Tree>(name, target, source, destination);
    tree->AddDependency("kEffect/kEffectType");
    return tree;
}

}  // namespace

IParameterConverter* CreateKX3BEffectConverter(const std::string& name, const std::string& target, IMixer* source,
                                               IMixer* destination) {
    int n = 0, v = 0;
    if (!SplitEffectParam(name, n, v))
        return nullptr;
    auto ifThenElse = [&](IFilter* filter, std::vector<int> condition, Step ifStep) {
        std::unique_ptr<IFilter> ownedFilter(filter);
        auto tree = TypeTree<IfThenElseConverter>(name, target, source, destination);
        if (ownedFilter)
            tree->AddFilter(ownedFilter.release());
        tree->AddCondition(Is(std::move(condition)));
        tree->AddIf(MakeStep(ifStep));
        tree->AddElse(MakeStep(Step::W));
        return tree.release();
    };
    if (n == 1 && v == 0)
        return ifThenElse(nullptr, {7, 9, 10}, Step::L);
    if (n == 1 && v == 1)
        return ifThenElse(nullptr, {7, 9, 10}, Step::H);
    if (n == 2 && v == 0)
        return ifThenElse(IsNot({7, 9, 10}), {21}, Step::L);
    if ((n == 2 && v == 1) || (n == 6 && v <= 1) || (n == 7 && v == 1)) {
        auto tree = TypeTree<SwitchConverter>(name, target, source, destination);
        if (n == 2) {
            tree->AddCase(Is({7, 9}), MakeStep(Step::W));
            tree->AddCase(Is({10}), MakeStep(Step::L));
            tree->AddCase(Is({21}), MakeStep(Step::H));
        } else if (n == 6 && v == 0) {
            tree->AddFilter(IsNot({7, 9, 10, 21}));
            tree->AddCase(Is({39, 41}), MakeStep(Step::L));
            tree->AddDefault(MakeStep(Step::W));
        } else if (n == 6) {
            tree->AddCase(Is({7, 9, 21}), MakeStep(Step::W));
            tree->AddCase(Is({39, 41}), MakeStep(Step::H));
        } else {
            tree->AddCase(Is({7, 9, 39}), MakeStep(Step::W));
            tree->AddCase(Is({41}), MakeStep(Step::L));
        }
        return tree.release();
    }
    for (const FilteredRow& row : FilteredRows())
        if (row.n == n && row.variant == v)
            return EffectTypeFiltered(name, target, source, destination, row.types, row.pass, MakeStep(row.step));
    return nullptr;
}

}  // namespace jn8s

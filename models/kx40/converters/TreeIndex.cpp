#include "TreeIndex.h"

namespace kx40::conv {

void TreeIndex::Add(Block block, std::vector<std::string> names, TreeBuilder builder) {
    for (const std::string& name : names)
        byName_.emplace(name, groups_.size());  // names are unique; the first group would win
    groups_.push_back({block, std::move(names), std::move(builder)});
}

const TreeBuilder* TreeIndex::Find(std::string_view name) const {
    const auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : &groups_[it->second].builder;
}

const TreeIndex& Trees() {
    static const TreeIndex index = [] {
        TreeIndex built;
        AddMuteSafeTree(built);
        AddCoralTrees(built);
        AddRoutingTrees(built);
        AddDynamicsTrees(built);
        AddFilterAndEqTrees(built);
        AddGeqTrees(built);
        AddMendedTrees(built);
        AddMendedGeqTrees(built);
        return built;
    }();
    return index;
}

}  // namespace kx40::conv

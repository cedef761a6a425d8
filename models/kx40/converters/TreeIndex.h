// The converter trees of the KX40 to TQ factory, by source name. Each group
// of names shares one way of building its tree; the builder receives what
// CreateConverter received and the factory's value tables.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utilities/TableSteps.h"

class IMixer;
class IParameterConverter;

namespace kx40::conv {

inline constexpr int kValueTableCount = 19;
using ValueTables = std::array<ValueTable, kValueTableCount>;

// One CreateConverter call.
struct TreeCall {
    const std::string& source;
    const std::string& target;
    IMixer* sourceModel;
    IMixer* targetModel;
    const ValueTables& tables;

    // Table N of the factory, N counted from 1 as the trees name them.
    const ValueTable* Table(int n) const { return &tables.at(static_cast<std::size_t>(n - 1)); }
};

using TreeBuilder = std::function<IParameterConverter*(const TreeCall&)>;

// The blocks of the dispatch, in the order the factory tests them.
enum class Block {
    MuteSafe,
    CoralRack,
    Routing,
    InputDynamics,
    OutputDynamics,
    FilterAndEq,
    GeqRack,
    // Ours: plain copies of the name table whose values the TQ cannot hold as
    // the KX40 keeps them.
    Mended,
};

class TreeIndex {
public:
    // A group: its names, tested in this order, all built by one builder.
    void Add(Block block, std::vector<std::string> names, TreeBuilder builder);
    const TreeBuilder* Find(std::string_view name) const;

    struct Group {
        Block block;
        std::vector<std::string> names;
        TreeBuilder builder;
    };
    const std::vector<Group>& Groups() const { return groups_; }
    std::size_t NameCount() const { return byName_.size(); }

private:
    std::vector<Group> groups_;
    std::unordered_map<std::string, std::size_t> byName_;
};

// Every tree of the factory; built once, never changed.
const TreeIndex& Trees();

// The blocks' registrations, one per file.
void AddMuteSafeTree(TreeIndex& index);
void AddCoralTrees(TreeIndex& index);
void AddRoutingTrees(TreeIndex& index);
void AddDynamicsTrees(TreeIndex& index);
void AddFilterAndEqTrees(TreeIndex& index);
void AddGeqTrees(TreeIndex& index);
void AddMendedTrees(TreeIndex& index);
void AddMendedGeqTrees(TreeIndex& index);

}  // namespace kx40::conv

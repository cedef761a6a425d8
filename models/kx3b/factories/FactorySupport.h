#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "utilities/ConverterTrees.h"
#include "utilities/Parameter.h"
#include "utilities/SourceSteps.h"

class IConversionDescription;

// Building blocks of the KX3B factories' converter trees.
namespace kx3b::tree {

// Anything but 0 counts as set, a missing option (-1) included; without a
// request nothing is set.
bool OptionSet(IConversionDescription* description, const char* key);

inline bool StartsWith(const std::string& name, const char* text) { return name.rfind(text, 0) == 0; }
inline bool EndsWith(const std::string& name, const char* text) {
    const std::string t(text);
    return name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
}
bool IsOneOf(const std::string& name, std::initializer_list<const char*> names);

// Number and variant of "kEffect/kEffectParam<n>/<k>"; false for another name.
bool SplitEffectParam(const std::string& name, int& n, int& k);
bool IsEffect(int n, int k, std::initializer_list<std::pair<int, int>> keys);

inline IFilter* DF(std::vector<int> values, bool pass) { return new DependencyFilter(std::move(values), pass, 0); }
inline IFilter* VF(std::vector<int> values, bool pass) { return new ValueFilter(std::move(values), pass); }
inline IValueConverter* Copy() { return new CopyValueConverter; }
inline IValueConverter* Const(int n) { return new ConstantConverter(n); }
inline IValueConverter* Cast() { return new Cast16BitTo32BitConverter; }
inline IValueConverter* Merge(bool first) { return new Merge16Bit32BitConverter(first); }
inline IValueConverter* Map(std::map<int, int> map) { return new MapValueConverter(std::move(map), true); }

// A tree of that kind over the two names; with withType set its first
// dependency is the KX3B effect type.
struct Names {
    const std::string& source;
    const std::string& target;
    IMixer* sourceModel;
    IMixer* targetModel;
};
CompositeParamConverter* Composite(const Names& n, bool withType = false);
IfThenElseConverter* IfThenElse(const Names& n, bool withType = false);
SwitchConverter* Switch(const Names& n, bool withType = false);
// A dependency on a parameter of the target model (left out when it lacks it).
void AddTargetDependency(CompositeParamConverter* tree, const Names& n, const char* name);
// A composite: effect type filter (in or not in types), then one step.
CompositeParamConverter* TypeFiltered(const Names& n, std::vector<int> types, bool pass, IValueConverter* step);

// The 16-bit halves of a 32-bit target effect value. MergeOrCast: the first
// half for the merge types, a cast for the others (notTypes, when given,
// left out), with the target parameter whose other half it keeps.
IfThenElseConverter* MergeOrCast(const Names& n, const char* target, std::vector<int> notTypes,
                                 std::vector<int> mergeTypes);
// The second halves: the row of (n, k) in the table (k the variant of the
// effect parameter) merges into its target for its types; null without a row.
struct SecondHalfRow {
    int n, k;
    const char* target;
    std::vector<int> types;
};
IParameterConverter* SecondHalfTree(int n, int k, const Names& names, const std::vector<SecondHalfRow>& table);

// The fixed title of the effect the type-62 and type-18/41 effects become,
// word 1 to 4.
int FixedTitleWord(int word);

// The trees both factories build alike: the effect type and titles (null for
// another name), and the compressor type, compressor settings and bus pans
// (null for another name, or with useBase set where the base factory's
// converter serves).
IParameterConverter* EffectTypeOrTitle(const Names& n);
IParameterConverter* SharedChannelTree(const Names& n, bool libraryMode, bool& useBase);

// Bit of the group or DCA number at the end of the name (n - 1); -1 without one.
int GroupBit(const std::string& name);

}  // namespace kx3b::tree

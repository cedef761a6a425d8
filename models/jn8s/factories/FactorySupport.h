#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "utilities/ConverterTrees.h"
#include "utilities/Parameter.h"

class IConversionDescription;
class IMixer;

// Small pieces the JN8S and DV5 converter factories share.
namespace jn8s {

// How a factory reads an option of the request.
enum class OptionPolicy {
    // Anything but 0 counts as set, a missing option (-1) included: the rule
    // of the factories whose behaviour is given for the JN8S model.
    MissingCountsAsSet,
    // Only 1 counts as set: the rule of the factories designed here.
    OnlyOneCountsAsSet,
};

bool OptionSet(IConversionDescription* description, const char* key, OptionPolicy policy);

inline bool StartsWith(const std::string& name, const char* text) { return name.rfind(text, 0) == 0; }

inline bool IsOneOf(const std::string& name, std::initializer_list<const char*> texts) {
    for (const char* text : texts)
        if (name == text)
            return true;
    return false;
}

// With matrices converted to mixes 17-24 and the output-default option set,
// the matrix EQ and dynamics and the mix dynamics keep their defaults.
bool KeptAtOutputDefaults(const std::string& name);

// "kEffect/kEffectParam<n>/<variant>".
std::string EffectParamName(int n, int variant);

// True when name is the effect parameter n/variant of one of the pairs.
bool IsEffectParam(const std::string& name, std::initializer_list<std::pair<int, int>> pairs);

// The effect parameter's number and variant, or false for another name.
bool SplitEffectParam(const std::string& name, int& n, int& variant);

// A composite converter with a dependency on the JN8S effect type.
CompositeParamConverter* EffectTypeComposite(const std::string& name, const std::string& target, IMixer* source,
                                             IMixer* destination);

// A composite that writes `step` where the effect type is (pass) or is not
// (!pass) among types.
CompositeParamConverter* EffectTypeFiltered(const std::string& name, const std::string& target, IMixer* source,
                                            IMixer* destination, std::vector<int> types, bool pass,
                                            IValueConverter* step);

}  // namespace jn8s

#include "FactorySupport.h"

#include <QString>
#include <charconv>
#include <memory>

#include "mixport/IConversionDescription.h"
#include "mixport/IMixer.h"

namespace jn8s {

bool OptionSet(IConversionDescription* description, const char* key, OptionPolicy policy) {
    if (!description)
        return false;
    const int value = description->option(QString::fromLatin1(key));
    return policy == OptionPolicy::MissingCountsAsSet ? value != 0 : value == 1;
}

bool KeptAtOutputDefaults(const std::string& name) {
    return IsOneOf(name, {"kMatrixEQ", "kMixDynamics/kDynaGain", "kMixDynamics/kDynaAttack", "kMixDynamics/kDynaKeyIn",
                          "kMixDynamics/kDynaKnee", "kMixDynamics/kDynaOn", "kMixDynamics/kDynaRatio",
                          "kMixDynamics/kDynaRelease", "kMixDynamics/kDynaThreshold", "kMixDynamics/kDynaType",
                          "kStereoToMatrixPan"}) ||
           StartsWith(name, "kMatrixDynamics/kDyna");
}

std::string EffectParamName(int n, int variant) {
    return "kEffect/kEffectParam" + std::to_string(n) + "/" + std::to_string(variant);
}

bool SplitEffectParam(const std::string& name, int& n, int& variant) {
    static const std::string prefix = "kEffect/kEffectParam";
    if (!StartsWith(name, prefix.c_str()))
        return false;
    const char* p = name.data() + prefix.size();
    const char* end = name.data() + name.size();
    auto [afterN, e1] = std::from_chars(p, end, n);
    if (e1 != std::errc() || afterN == p || afterN == end || *afterN != '/')
        return false;
    auto [afterV, e2] = std::from_chars(afterN + 1, end, variant);
    return e2 == std::errc() && afterV == end && afterV != afterN + 1;
}

bool IsEffectParam(const std::string& name, std::initializer_list<std::pair<int, int>> pairs) {
    int n = 0, variant = 0;
    if (!SplitEffectParam(name, n, variant))
        return false;
    for (const auto& [pn, pv] : pairs)
        if (pn == n && pv == variant)
            return true;
    return false;
}

CompositeParamConverter* EffectTypeComposite(const std::string& name, const std::string& target, IMixer* source,
                                             IMixer* destination) {
    auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
    tree->AddDependency("kEffect/kEffectType");
    return tree.release();
}

CompositeParamConverter* EffectTypeFiltered(const std::string& name, const std::string& target, IMixer* source,
                                            IMixer* destination, std::vector<int> types, bool pass,
                                            IValueConverter* step) {
    std::unique_ptr<IValueConverter> owned(step);
    CompositeParamConverter* tree = EffectTypeComposite(name, target, source, destination);
    tree->AddFilter(new DependencyFilter(std::move(types), pass, 0));
    tree->AddConverter(owned.release());
    return tree;
}

}  // namespace jn8s

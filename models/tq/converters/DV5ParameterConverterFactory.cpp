#include "DV5ParameterConverterFactory.h"

#include <memory>

#include "FactoryParts.h"
#include "mixport/IMixer.h"
#include "utilities/ConverterTrees.h"

namespace tq {

IParameterConverter* DV5ParameterConverterFactory::CreateConverter(const std::string& name, const std::string& target,
                                                                   IMixer* source, IMixer* destination,
                                                                   bool libraryConvert) {
    if (target == "kEffect/kEffectType") {
        auto tree = std::make_unique<IfThenElseConverter>(name, target, source, destination);
        tree->AddCondition(new RangeFilter(true, 57, true, 52, true));
        if (IParameter* bypass = OptionalParameter(destination, "kEffect/kEffectBypass"))
            tree->AddIf(new TargetParamSetterConverter(destination, bypass, 1));
        tree->AddIf(new ConstantConverter(58));
        tree->AddElse(new CopyValueConverter);
        return tree.release();
    }
    if (target == "kEffect/kTitle") {
        auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
        tree->AddDependency("kEffect/kEffectType2");
        tree->AddFilter(new DependencyFilter({52, 53, 54, 55, 56, 57}, false, 0));
        tree->AddConverter(new CopyValueConverter);
        return tree.release();
    }
    return JN8SParameterConverterFactory::CreateConverter(name, target, source, destination, libraryConvert);
}

}  // namespace tq

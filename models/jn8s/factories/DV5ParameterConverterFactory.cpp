#include "DV5ParameterConverterFactory.h"

#include <memory>

#include "FactorySupport.h"
#include "mixport/IMixer.h"

using namespace jn8s;

IParameterConverter* DV5ParameterConverterFactory::CreateConverter(const std::string& name, const std::string& target,
                                                                   IMixer* source, IMixer* destination,
                                                                   bool libraryConvert) {
    if (name == "kEffect/kEffectType") {
        auto tree = std::make_unique<IfThenElseConverter>(name, target, source, destination);
        tree->AddCondition(new RangeFilter(true, 57, true, 52, true));
        if (IParameter* bypass = OptionalParameter(destination, "kEffect/kEffectBypass"))
            tree->AddIf(new TargetParamSetterConverter(destination, bypass, 1));
        tree->AddIf(new ConstantConverter(58));
        tree->AddElse(new CopyValueConverter);
        return tree.release();
    }
    // The title as a whole and each of its four words: a title of an effect
    // DV5 lacks is held back whichever way it is named.
    if (name == "kEffect/kTitle" || name == "kEffect/kTitle/1" || name == "kEffect/kTitle/2" ||
        name == "kEffect/kTitle/3" || name == "kEffect/kTitle/4")
        return EffectTypeFiltered(name, target, source, destination, {52, 53, 54, 55, 56, 57}, false,
                                  new CopyValueConverter);
    if (name == "kGroupID_Input/kGroupID/0-55") {
        auto tree = std::make_unique<IfThenElseConverter>(name, target, source, destination);
        tree->AddCondition(new RangeFilter(false, 0, true, 27, false));
        tree->AddIf(new CopyValueConverter);
        tree->AddElse(new ConstantConverter(0));
        return tree.release();
    }
    if (name == "kGroupSelectorMask/kSelectorMask" || name == "kGroupSelectorMask/kMixMatrixSelectorMask") {
        auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
        tree->AddConverter(new BitValueAndConverter(name == "kGroupSelectorMask/kSelectorMask" ? 0xFF : 0xFFFFF));
        return tree.release();
    }
    return ParameterConverterFactory::CreateConverter(name, target, source, destination, libraryConvert);
}

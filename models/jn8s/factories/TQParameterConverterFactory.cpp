#include "TQParameterConverterFactory.h"

#include <memory>

#include "../JN8STables.h"
#include "mixport/IMixer.h"
#include "mixport/OptionKeys.h"
#include "utilities/ParameterIterator.h"

using namespace jn8s;

namespace {

// The last characters of a name the matrix option renames ("kMatrix" becomes
// "kMix" and "/17-24" is appended).
std::string RenameToMix(const std::string& target, std::size_t prefixLength, const char* replacement) {
    if (target.size() < prefixLength)
        return target;
    return replacement + target.substr(prefixLength) + "/17-24";
}

}  // namespace

TQParameterConverterFactory::Options TQParameterConverterFactory::JN8SOptions() {
    return {OptionKeys::JN8SMatrixToTQMix17To24, OptionKeys::JN8SAttenuatorTQDigitalGain,
            OptionPolicy::MissingCountsAsSet};
}

TQParameterConverterFactory::TQParameterConverterFactory(Options options) : options_(options) {}

bool TQParameterConverterFactory::MatrixOption(IConversionDescription* description) const {
    return options_.matrix && OptionSet(description, options_.matrix, options_.policy);
}

bool TQParameterConverterFactory::CanConvertParameter(const std::string& name, IConversionDescription* description) {
    if (!description)
        return true;
    if (IsOneOf(name, {"kEffect/kTitle/1", "kEffect/kTitle/2", "kEffect/kTitle/3", "kEffect/kTitle/4",
                       "kInputToMatrixPan/1/1-48", "kInputToMatrixPan/1/Stin"}))
        return false;
    if (!MatrixOption(description))
        return !IsOneOf(name, {"kMatrixBalance/2", "kInputToMatrix/2", "kInputToMatrixPan/2"});
    if (IsOneOf(name, {"kMatrixBalance/1", "kMixInsert/17-24", "kMixOn/17-24", "kInputToMatrix/1",
                       "kInputToMatrixPan/1"}) ||
        StartsWith(name, "kMixToMatrix/kMatrix") || StartsWith(name, "kStereoToMatrix/"))
        return false;
    if (!OptionSet(description, OptionKeys::OutputChannelEQDefault, options_.policy))
        return true;
    return !KeptAtOutputDefaults(name);
}

std::optional<std::string> TQParameterConverterFactory::LookupParameterMapping(const std::string& name,
                                                                              bool libraryConvert) {
    const char* target = FindName(kTQNameTable, kTQNameTableSize, name.c_str());
    if (!target)
        return ParameterConverterFactory::LookupParameterMapping(name, libraryConvert);
    // A graphic EQ goes to the TQ rack graphic EQ in scene conversion and to
    // the TQ graphic EQ library parameters in library conversion.
    if (libraryConvert && StartsWith(target, "kEffectGEQ") && IsOneOf(name, {"kGEQ/Gain", "kGEQ/Type-OnR"}))
        return name;
    return std::string(target);
}

bool TQParameterConverterFactory::RemapDestParam(const std::string& name, std::string& target,
                                                 IConversionDescription* description) {
    if (MatrixOption(description)) {
        if (StartsWith(name, "kMatrixDynamics/kDyna") ||
            IsOneOf(name, {"kMatrixEQ", "kMatrixFader", "kMatrixInsert/kInsertLocation", "kMatrixInsert",
                           "kMatrixOn", "kMatrixPair", "kMatrixAttenuator/kAtt", "kMatrixBusType/kBusType",
                           "kMatrixFromInPanLink/kVariPanLink"}) ||
            StartsWith(name, "kMatrixGroup/kMuteAssign")) {
            target = RenameToMix(target, 7, "kMix");
            return true;
        }
        if (name == "kMuteSafeMatrix/kMuteSafeOn") {
            target = "kMuteSafeMix/kMuteSafeOn/17-24";
            return true;
        }
        if (name == "kIconMatrixChannel/kIconID") {
            target = RenameToMix(target, 11, "kIconMix");
            return true;
        }
        if (IsOneOf(name, {"kNameMatrixModule/kNameShort1", "kNameMatrixModule/kNameShort2"})) {
            target = RenameToMix(target, 11, "kNameMix");
            return true;
        }
    }
    if (name == "kInputAttenuator" && OptionSet(description, options_.attenuator, options_.policy)) {
        target = "kInputDigitalGain/kDigiGain";
        return true;
    }
    return ParameterConverterFactory::RemapDestParam(name, target, description);
}

IParameterConverter* TQParameterConverterFactory::CreateConverter(const std::string& name, const std::string& target,
                                                                  IMixer* source, IMixer* destination,
                                                                  bool libraryConvert) {
    // Effect types 49 and 61 lay their first parameters out differently on TQ.
    if (IsOneOf(name, {"kEffect/kEffectParam1/1", "kEffect/kEffectParam2/1", "kEffect/kEffectParam3/1"})) {
        int n = 0, variant = 0;
        SplitEffectParam(name, n, variant);
        std::unique_ptr<CompositeParamConverter> tree(EffectTypeComposite(name, target, source, destination));
        tree->AddFilter(new DependencyFilter({49, 61}, true, 0));
        tree->AddConverter(new OffsetValueConverter(-840));
        const std::string range = "kEffect/kEffectParam/2nd/" + std::to_string(n + 3) + "/0";
        tree->AddConverter(new ClampToRangeValueConverter(destination, destination->CreateParameter(range)));
        return tree.release();
    }
    if (name == "kEffect/kEffectParam6/1") {
        std::unique_ptr<CompositeParamConverter> tree(EffectTypeComposite(name, target, source, destination));
        tree->AddFilter(new DependencyFilter({49}, true, 0));
        tree->AddConverter(new ClampToRangeValueConverter(
            destination, destination->CreateParameter("kEffect/kEffectParam/2nd/18/0")));
        return tree.release();
    }
    if (IsEffectParam(name, {{4, 2}, {5, 1}, {7, 3}, {8, 3}, {11, 1}, {12, 2}, {15, 2}, {16, 1}, {17, 1}, {18, 1},
                             {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}}))
        return EffectTypeFiltered(name, target, source, destination, {49}, true, new CopyValueConverter);
    if (IsEffectParam(name, {{4, 1}, {5, 2}, {6, 2}, {7, 1}, {7, 2}, {7, 4}, {8, 1}, {8, 2}, {8, 4}, {9, 1}, {9, 2},
                             {9, 3}, {10, 1}, {10, 2}, {10, 3}, {11, 2}, {11, 3}, {11, 4}, {12, 1}, {13, 1}, {14, 1},
                             {15, 1}, {16, 2}}))
        return EffectTypeFiltered(name, target, source, destination, {61}, true, new CopyValueConverter);
    if (IsEffectParam(name, {{9, 0}, {10, 0}, {13, 0}, {14, 0}}))
        return EffectTypeFiltered(name, target, source, destination, {61}, false, new CopyValueConverter);
    if (IsEffectParam(name, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {8, 0}, {11, 0}, {12, 0}, {15, 0},
                             {16, 0}, {17, 0}, {18, 0}, {19, 0}, {20, 0}, {21, 0}, {22, 0}, {23, 0}, {24, 0},
                             {25, 0}, {27, 0}, {29, 0}}))
        return EffectTypeFiltered(name, target, source, destination, {49, 61}, false, new CopyValueConverter);
    if (name == "kEffect/kEffectParam7/0" || name == "kEffect/kEffectParam26/0" ||
        name == "kEffect/kEffectParam28/0") {
        auto tree = std::make_unique<IfThenElseConverter>(name, target, source, destination);
        tree->AddDependency("kEffect/kEffectType");
        if (name == "kEffect/kEffectParam7/0") {
            tree->AddCondition(new DependencyFilter({49, 61}, true, 0));
            tree->AddIf(new ConstantConverter(720));
        } else {
            const bool param26 = name == "kEffect/kEffectParam26/0";
            tree->AddFilter(new DependencyFilter({param26 ? 61 : 49}, false, 0));
            tree->AddCondition(new DependencyFilter({param26 ? 49 : 61}, true, 0));
            tree->AddIf(new ConstantConverter(1));
        }
        tree->AddElse(new CopyValueConverter);
        return tree.release();
    }
    if (name == "kInputAttenuator") {
        // Copied to the target name; a value above 0 also goes to the digital gain.
        auto tree = std::make_unique<IfThenElseConverter>(name, target, source, destination);
        tree->AddCondition(new RangeFilter(true, 0, false, 0, false));
        // A target without the digital gain still takes the attenuator itself.
        if (IParameter* gain = OptionalParameter(destination, "kInputDigitalGain/kDigiGain"))
            tree->AddIf(new CopyPasteTargetParamSetterConverter(destination, gain));
        tree->AddIf(new CopyValueConverter);
        tree->AddElse(new CopyValueConverter);
        return tree.release();
    }
    if (IsOneOf(name, {"kInputDynamics1/kDynaKeyIn", "kInputDynamics2/kDynaKeyIn"})) {
        auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
        tree->AddDependency(name);
        tree->AddFilter(new DependencyFilter({2, 3, 4, 5}, false, 0));
        tree->AddConverter(new CopyValueConverter);
        return tree.release();
    }
    if (IsOneOf(name, {"kMatrixDynamics/kDynaKeyIn", "kMixDynamics/kDynaKeyIn", "kStereoDynamics/kDynaKeyIn"})) {
        auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
        tree->AddFilter(new ValueFilter({2, 3, 4, 5}, false));
        tree->AddConverter(new CopyValueConverter);
        return tree.release();
    }
    return ParameterConverterFactory::CreateConverter(name, target, source, destination, libraryConvert);
}

IConverterIterator* TQParameterConverterFactory::CreateIterator(IParameter* parameter,
                                                                IConversionDescription* description) {
    // One head-amp port of every stage box: every eighth JN8S input.
    if (parameter && (StartsWith(parameter->GetIdString(), "kInputHA/kHAGain/") ||
                      StartsWith(parameter->GetIdString(), "kInputHA/kHAPhantom/")))
        return new ParameterIterator(parameter, 8);
    return ParameterConverterFactory::CreateIterator(parameter, description);
}

#include "KX3BParameterConverterFactory.h"

#include <memory>

#include "../JN8STables.h"
#include "FactorySupport.h"
#include "mixport/IMixer.h"
#include "mixport/OptionKeys.h"
#include "utilities/Parameter.h"
#include "utilities/ParameterIterator.h"

using namespace jn8s;

namespace {

constexpr OptionPolicy kPolicy = OptionPolicy::MissingCountsAsSet;

bool MatrixOption(IConversionDescription* d) { return OptionSet(d, OptionKeys::JN8SMatrixToKX3BMix17To24, kPolicy); }
bool StInOption(IConversionDescription* d) { return OptionSet(d, OptionKeys::JN8SStInToKX3BFxRtn, kPolicy); }

bool IsHeadAmpStIn(const std::string& name) {
    for (int n = 1; n <= 8; ++n)
        if (name == "kInputHA/kHAGain" + std::to_string(n) + "/Stin" ||
            name == "kInputHA/kHAPhantom" + std::to_string(n) + "/Stin")
            return true;
    return false;
}

// A composite with optional dependencies, filters and one or more steps.
struct TreeParts {
    std::vector<std::string> dependencies;
    std::vector<IFilter*> filters;
    std::vector<IValueConverter*> steps;
};

IParameterConverter* Composite(const std::string& name, const std::string& target, IMixer* source,
                               IMixer* destination, TreeParts parts) {
    std::vector<std::unique_ptr<IFilter>> filters(parts.filters.begin(), parts.filters.end());
    std::vector<std::unique_ptr<IValueConverter>> steps(parts.steps.begin(), parts.steps.end());
    auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
    for (const std::string& dependency : parts.dependencies)
        tree->AddDependency(dependency);
    for (auto& filter : filters)
        tree->AddFilter(filter.release());
    for (auto& step : steps)
        tree->AddConverter(step.release());
    return tree.release();
}

// The bus-pair pan of a paired mix takes the side's fixed value.
IParameterConverter* PairedPan(const std::string& name, const std::string& target, IMixer* source,
                               IMixer* destination) {
    auto tree = std::make_unique<IfThenElseConverter>(name, target, source, destination);
    tree->AddDependency("kMixPair");
    tree->AddCondition(new DependencyFilter({1}, true, 0));
    tree->AddIf(new EvenOddChannelConverter(-63, 63));
    tree->AddElse(new CopyValueConverter);
    return tree.release();
}

// JN8S keeps a pair's balance as opposite values on its two channels; KX3B
// keeps one value for the pair, written to both channels. The pair's balance
// is the even channel's: the odd channel writes nothing, so the result does
// not depend on which of the two is converted last.
class PairBalanceFromEvenChannel : public IValueConverter {
public:
    int Convert(int value, const std::vector<int>&, ConversionContext& context) override {
        if (context.sourceIndex & 1)
            context.writeValue = false;
        return value;
    }
};

// An on/off assignment of the JN8S name's trailing number n goes into bit
// n - 1 of the KX3B assignment word as it stands in the target. A name without
// a trailing number gets a converter that writes nothing.
IParameterConverter* AssignmentBit(const std::string& name, const std::string& target, IMixer* source,
                                   IMixer* destination) {
    const int n = GetDigitsAtEnd(name);
    auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
    tree->AddDependency(destination->CreateParameter(target));
    tree->AddConverter(new BitValueConverter(n > 0 ? n - 1 : -1, 1));
    return tree.release();
}

}  // namespace

bool KX3BParameterConverterFactory::CanConvertParameter(const std::string& name, IConversionDescription* d) {
    if (!d)
        return true;
    if (IsOneOf(name, {"kEffect/kEffectParam7/4", "kEffect/kEffectParam11/4", "kEffect/kEffectParam15/2",
                       "kEffect/kEffectParam16/2", "kEffect/kEffectParam17/1", "kEffect/kEffectParam18/1",
                       "kEffect/kEffectParam19/1", "kEffect/kEffectParam20/1", "kEffect/kEffectParam21/1",
                       "kEffect/kEffectParam22/1", "kEffect/kEffectParam23/1", "kEffect/kEffectParam24/1",
                       "kInputToMatrixPan/1", "kInputToMatrixPan/2"}))
        return false;
    const bool matrix = MatrixOption(d);
    if (name == (matrix ? "kMatrixDynamics/kDynaKeyIn" : "kMatrixDynamics/kDynaKeyIn/2"))
        return false;
    if (StInOption(d) && IsHeadAmpStIn(name))
        return false;
    if (!matrix)
        return !(IsOneOf(name, {"kMatrixBalance/2", "kInputToMatrix/1"}) || StartsWith(name, "kInputToMatrixPan/1"));
    if (IsOneOf(name, {"kMatrixBalance/1", "kMixInsert/17-24", "kMixOn/17-24"}) ||
        StartsWith(name, "kMixToMatrix/kMatrix") || StartsWith(name, "kStereoToMatrix/"))
        return false;
    if (!OptionSet(d, OptionKeys::OutputChannelEQDefault, kPolicy))
        return true;
    return !KeptAtOutputDefaults(name);
}

std::optional<std::string> KX3BParameterConverterFactory::LookupParameterMapping(const std::string& name,
                                                                                bool libraryConvert) {
    if (const char* target = FindName(kKX3BNameTable, kKX3BNameTableSize, name.c_str()))
        return std::string(target);
    return ParameterConverterFactory::LookupParameterMapping(name, libraryConvert);
}

bool KX3BParameterConverterFactory::RemapDestParam(const std::string& name, std::string& target,
                                                   IConversionDescription* d) {
    if (MatrixOption(d)) {
        auto toMix = [&](std::size_t prefix, const char* replacement) {
            if (target.size() >= prefix)
                target = replacement + target.substr(prefix) + "/17-24";
            return true;
        };
        if (StartsWith(name, "kMatrixDynamics/kDyna") ||
            IsOneOf(name, {"kMatrixEQ", "kMatrixFader", "kMatrixInsert/kInsertLocation", "kMatrixInsert", "kMatrixOn",
                           "kMatrixPair"}) ||
            StartsWith(name, "kMatrixGroup/kMuteAssign"))
            return toMix(7, "kMix");
        if (name == "kMuteSafeMatrix/kMuteSafeOn") {
            target = "kMuteSafeMix/kMuteSafeOn/17-24";
            return true;
        }
        if (name == "kNameMatrixModule/kNameShort1")
            return toMix(11, "kNameMix");
        return ParameterConverterFactory::RemapDestParam(name, target, d);
    }
    if (StInOption(d) && IsOneOf(name, {"kInputToMixPan/Stin", "kInputPan/Stin"}) && target.size() >= 4) {
        target = target.substr(0, target.size() - 4) + "Fxrtn";
        return true;
    }
    return ParameterConverterFactory::RemapDestParam(name, target, d);
}

IParameterConverter* KX3BParameterConverterFactory::CreateConverter(const std::string& name,
                                                                    const std::string& target, IMixer* source,
                                                                    IMixer* destination, bool libraryConvert) {
    auto base = [&] {
        return ParameterConverterFactory::CreateConverter(name, target, source, destination, libraryConvert);
    };
    auto tree = [&](TreeParts parts) { return Composite(name, target, source, destination, std::move(parts)); };

    // Input dynamics 1 is the KX3B gate: only while its type is 0 or 1.
    if (name == "kInputDynamics1/kDynaKeyIn")
        return tree({{"kInputDynamics1/kDynaType"},
                     {new DependencyFilter({0, 1}, true, 0), new ValueFilter({2, 3, 4, 5}, false)},
                     {new CopyValueConverter}});
    if (StartsWith(name, "kInputDynamics1/"))
        return tree({{"kInputDynamics1/kDynaType"}, {new DependencyFilter({0, 1}, true, 0)}, {new CopyValueConverter}});
    // Input dynamics 2 is the KX3B compressor: only while its type is 2, 4 or 5.
    if (name == "kInputDynamics2/kDynaType")
        return tree({{}, {new ValueFilter({3, 6}, false)}, {new MapValueConverter({{2, 0}, {4, 2}, {5, 3}}, false)}});
    if (name == "kInputDynamics2/kDynaKeyIn")
        return tree({{"kInputDynamics2/kDynaType", "kInputDynamics2/kDynaKeyIn"},
                     {new DependencyFilter({2, 4, 5}, true, 0), new DependencyFilter({2, 3, 4, 5}, false, 1)},
                     {new CopyValueConverter}});
    if (StartsWith(name, "kInputDynamics2/"))
        return tree({{"kInputDynamics2/kDynaType"}, {new DependencyFilter({2, 4, 5}, true, 0)}, {new CopyValueConverter}});
    if (IsOneOf(name, {"kInputPan/Stin", "kInputToMixPan/Stin", "kInputToMatrixPan/1/Stin"})) {
        IParameter* panMode = OptionalParameter(destination, "kInputPan/kPanMode");
        if (!panMode)
            return tree({{}, {}, {new CopyValueConverter}});
        return tree({{}, {}, {new TargetParamSetterConverter(destination, panMode, 3), new CopyValueConverter}});
    }
    if (IsOneOf(name, {"kMixToMatrixPan", "kMixToStereo"}))
        return libraryConvert ? base() : PairedPan(name, target, source, destination);
    if (name == "kInputDirectOut/kDirectOutLocation/1")
        return new CopyPasteWithMapConverter(name, target, source, destination, {{0, -1}});
    if (IsOneOf(name, {"kMixBalance", "kMatrixBalance/1", "kMatrixBalance/2", "kStereoBalance"}))
        return tree({{}, {}, {new PairBalanceFromEvenChannel}});
    if (name == "kStereoToMatrixPan")
        return libraryConvert ? base() : tree({{}, {}, {new EvenOddChannelConverter(-63, 63)}});
    if (IsOneOf(name, {"kMatrixDynamics/kDynaType", "kMixDynamics/kDynaType", "kStereoDynamics/kDynaType"}))
        return tree({{}, {}, {new OffsetValueConverter(-2)}});
    if (name == "kMatrixDynamics/kDynaKeyIn")
        return tree({{}, {new ValueFilter({2, 3, 4, 5}, false)}, {new CopyValueConverter}});
    if (name == "kMatrixDynamics/kDynaKeyIn/2")
        return tree({{}, {new ValueFilter({0, 1}, true)}, {new CopyValueConverter}});
    if (name == "kMixDynamics/kDynaKeyIn")
        return tree({{}, {new RangeFilter(false, 0, true, 2, false)}, {new CopyValueConverter}});
    if (name == "kStereoDynamics/kDynaKeyIn")
        return tree({{},
                     {new ValueFilter({2, 3, 4, 5}, false)},
                     {new MapValueConverter({{0, 0}, {1, 1}, {6, 14}, {7, 15}, {8, 16}}, true)}});
    if (IsOneOf(name, {"kMatrixInsert/kInsertLocation", "kStereoInsert/kInsertLocation", "kMixInsert/kInsertLocation",
                       "kInputInsert/kInsertLocation"}))
        return tree({{}, {}, {new MapValueConverter({{0, 0}, {1, 2}, {2, 3}}, true)}});
    if (name == "kMixBusType/kBusType")
        return tree({{}, {}, {new MapValueConverter({{0, 0}, {1, 0}, {2, 1}}, true)}});
    if (IsOneOf(name, {"kMixToStereo/kMixToStereoOn", "kInputToStereo/kToStereoOn"}))
        return new DependentCopyPasteConverter("kMixStMonoLCR/kStMonoLCR", {0}, name, target, source, destination);
    if (IsOneOf(name, {"kInputLCR/kLCROn", "kMixLCR/kLCROn"}))
        return tree({{"kInputStMonoLCR/kStMonoLCR/2"}, {new DependencyFilter({1}, true, 0)}, {new CopyValueConverter}});
    if (StartsWith(name, "kInputDCA/kDCAAssign") || StartsWith(name, "kInputMute/kMuteAssign") ||
        StartsWith(name, "kMatrixGroup/kMuteAssign") || StartsWith(name, "kMixGroup/kMuteAssign") ||
        StartsWith(name, "kStereoGroup/kMuteAssign"))
        return AssignmentBit(name, target, source, destination);
    if (name == "kEffect/kEffectType")
        return tree({{}, {new RangeFilter(true, 62, false, -1, true)}, {new CopyValueConverter}});
    if (IParameterConverter* effect = CreateKX3BEffectConverter(name, target, source, destination))
        return effect;
    if (IsOneOf(name, {"kInputStMonoLCR/kStMonoLCR/2", "kMixStMonoLCR/kStMonoLCR/2"}))
        return tree({{}, {new ValueFilter({1}, true)}, {new CopyValueConverter}});
    if (StartsWith(name, "kEffect/kEffectParam"))
        return tree({{}, {}, {new Cast16BitTo32BitConverter}});
    if (IsOneOf(name, {"kNameInputChannel/kNameShort1", "kNameMixModule/kNameShort1", "kNameMatrixModule/kNameShort1",
                       "kNameStereoOutModule/kNameShort1", "kDCAName/kNameShort1"}))
        return tree({{}, {}, {new TitleConverter(std::map<int, int>{{0, 32}})}});
    return base();
}

IConverterIterator* KX3BParameterConverterFactory::CreateIterator(IParameter* parameter,
                                                                  IConversionDescription* description) {
    IConversionSource* source = description ? description->source() : nullptr;
    if (!parameter || !source)
        return ParameterConverterFactory::CreateIterator(parameter, description);
    const std::string& id = parameter->GetIdString();
    const std::string type = source->type();
    // Converting from or to the ST IN / FX RTN pairing leaves the JN8S ST IN
    // channels 48 to 55 to that conversion.
    const bool limit = (type == "KX3" && OptionSet(description, OptionKeys::KX3BFxRtnToJN8SStIn, kPolicy)) ||
                       (type == "JN8" && StInOption(description));
    if (StartsWith(id, "kInputHA/kHAGain/") || StartsWith(id, "kInputHA/kHAPhantom/")) {
        auto* it = new ParameterIterator(parameter, 8);
        if (limit)
            it->SetLastIndex(47);
        return it;
    }
    if (limit && (StartsWith(id, "kInputDynamics1/") || StartsWith(id, "kInputDynamics2/"))) {
        auto* it = new ParameterIterator(parameter);
        it->SetLastIndex(47);
        return it;
    }
    return ParameterConverterFactory::CreateIterator(parameter, description);
}

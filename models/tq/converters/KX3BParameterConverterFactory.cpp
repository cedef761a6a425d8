#include "KX3BParameterConverterFactory.h"

#include <map>
#include <memory>

#include "FactoryParts.h"
#include "mixport/IMixer.h"
#include "utilities/ConverterTrees.h"
#include "utilities/Parameter.h"

namespace tq {
namespace {

using namespace conv;

// KX3B effect types whose parameters the KX3B converter merges in pairs
// into one 32-bit TQ parameter: which half came from which KX3B variant is
// not clear from the TQ value alone.
const std::vector<int> kMergedEffectTypes = {7, 9, 10, 21, 39, 41};

// Assignments kept as one KX3B bit word: the digits at the end of the name
// number the bit.
const char* const kBitWords[] = {"kInputDCA/kDCAAssign", "kMatrixDCA/kDCAAssign", "kMixDCA/kDCAAssign",
                                 "kStereoDCA/kDCAAssign", "kInputMute/kMuteAssign", "kMatrixGroup/kMuteAssign",
                                 "kMixGroup/kMuteAssign", "kStereoGroup/kMuteAssign"};

bool StartsWith(const std::string& name, const char* text) { return name.rfind(text, 0) == 0; }

bool IsOneOf(const std::string& name, std::initializer_list<const char*> texts) {
    for (const char* text : texts)
        if (name == text)
            return true;
    return false;
}

CompositeParamConverter* Tree(const std::string& name, const std::string& target, IMixer* source,
                              IMixer* destination, IFilter* filter, IValueConverter* step) {
    auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
    if (filter)
        tree->AddFilter(filter);
    tree->AddConverter(step);
    return tree.release();
}

// The plain effect parameter number M of "kEffect/kEffectParamM/0", or 0.
int PlainEffectParam(const std::string& name) {
    static const std::string prefix = "kEffect/kEffectParam";
    if (!StartsWith(name, prefix.c_str()) || name.size() < prefix.size() + 3 ||
        name.compare(name.size() - 2, 2, "/0") != 0)
        return 0;
    int m = 0;
    for (std::size_t i = prefix.size(); i + 2 < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        m = m * 10 + (name[i] - '0');
    }
    return m;
}

}  // namespace

bool KX3BParameterConverterFactory::CanConvertParameter(const std::string& name, IConversionDescription* description) {
    if (!description)
        return true;
    return FindRefusal(KX3BRefused(), name, false) == nullptr;
}

std::optional<std::string> KX3BParameterConverterFactory::LookupParameterMapping(const std::string& name,
                                                                                bool libraryConvert) {
    if (const char* kx3b = FindOther(KX3BNames(), name, libraryConvert))
        return std::string(kx3b);
    // As towards JN8S: the pair offers no attenuator option, and a digital
    // gain above 0 has one way back.
    if (name == "kInputDigitalGain/kDigiGain")
        return std::string("kInputAttenuator");
    return ParameterConverterFactory::LookupParameterMapping(name, libraryConvert);
}

IParameterConverter* KX3BParameterConverterFactory::CreateConverter(const std::string& name, const std::string& target,
                                                                    IMixer* source, IMixer* destination,
                                                                    bool libraryConvert) {
    // Compressor types 0, 2 and 3 arrive as TQ types 2, 4 and 5.
    if (name == "kInputDynamics2/kDynaType")
        return Tree(name, target, source, destination, nullptr,
                    new MapValueConverter({{2, 0}, {4, 2}, {5, 3}}, true));
    // The other compressor values come back while the type is one of those.
    if (StartsWith(name, "kInputDynamics2/kDyna") && StartsWith(target, "kInputComp/kComp")) {
        auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
        tree->AddDependency("kInputDynamics2/kDynaType");
        tree->AddFilter(new DependencyFilter({2, 4, 5}, true, 0));
        tree->AddConverter(new CopyValueConverter);
        return tree.release();
    }
    if (IsOneOf(name, {"kMatrixDynamics/kDynaType", "kStereoDynamics/kDynaType", "kMixDynamics/kDynaType"}))
        return Tree(name, target, source, destination, new RangeFilter(false, 0, true, 2, true),
                    new OffsetValueConverter(-2));
    if (name == "kMatrixDynamics/kDynaKeyIn")
        return Tree(name, target, source, destination, new ValueFilter({14, 15, 16, 17}, false),
                    new CopyValueConverter);
    if (name == "kMixDynamics/kDynaKeyIn")
        return Tree(name, target, source, destination, new ValueFilter({0, 1, 2, 3, 4, 5}, true),
                    new CopyValueConverter);
    // KX3B key-ins 16 and 17 both arrive as 8: 8 does not come back.
    if (name == "kStereoDynamics/kDynaKeyIn")
        return Tree(name, target, source, destination, nullptr,
                    new MapValueConverter({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 14}, {7, 15}}, true));
    if (IsOneOf(name, {"kMatrixInsert/kInsertLocation", "kStereoInsert/kInsertLocation",
                       "kInputInsert/kInsertLocation", "kMixInsert/kInsertLocation"}))
        return Tree(name, target, source, destination, nullptr, new MapValueConverter({{1, 2}, {2, 3}}, true));
    if (name == "kMixBusType/kBusType")
        return Tree(name, target, source, destination, new RangeFilter(false, 0, true, 1, true),
                    new OffsetValueConverter(-1));
    // Surround mode 2 arrives as mixer mode 1; every other mode as 0.
    if (name == "kSceneMixerMode/kMixerMode")
        return Tree(name, target, source, destination, nullptr, new MapValueConverter({{1, 2}}, true));
    for (const char* word : kBitWords)
        if (StartsWith(name, word)) {
            // The assignment's 0 or 1 goes into its bit of the KX3B word as
            // the target holds it.
            auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
            tree->AddDependency(destination->CreateParameter(target));
            tree->AddConverter(new BitValueConverter(GetDigitsAtEnd(name) - 1, 1));
            return tree.release();
        }
    if (name == "kInputDigitalGain/kDigiGain")
        return Tree(name, target, source, destination, new RangeFilter(true, 0, false, 0, false),
                    new CopyValueConverter);
    // Types 18, 41 and 62 arrive as 58 and above 61 nothing arrives: TQ 18
    // and 41 and types above 61 have no KX3B type to come back to.
    if (name == "kEffect/kEffectType") {
        auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
        tree->AddFilter(new ValueFilter({18, 41}, false));
        tree->AddFilter(new RangeFilter(true, 61, false, 0, true));
        tree->AddConverter(new CopyValueConverter);
        return tree.release();
    }
    if (const int m = PlainEffectParam(name)) {
        auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
        tree->AddDependency("kEffect/kEffectType");
        tree->AddConverter(new EffectLayoutStep(destination, target, m, KX3BEffectLayouts(), kMergedEffectTypes));
        return tree.release();
    }
    return ParameterConverterFactory::CreateConverter(name, target, source, destination, libraryConvert);
}

}  // namespace tq

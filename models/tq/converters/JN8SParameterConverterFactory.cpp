#include "JN8SParameterConverterFactory.h"

#include <charconv>
#include <memory>

#include "FactoryParts.h"
#include "mixport/OptionKeys.h"
#include "utilities/ConverterTrees.h"

namespace tq {
namespace {

using namespace conv;

constexpr char kSecondSetPrefix[] = "kEffect/kEffectParam/2nd/";

// M of "kEffect/kEffectParam/2nd/M/0", or 0 for another name.
int SecondSetParam(const std::string& name) {
    constexpr std::size_t n = sizeof kSecondSetPrefix - 1;
    if (name.compare(0, n, kSecondSetPrefix) != 0 || name.size() < n + 3 || name.compare(name.size() - 2, 2, "/0"))
        return 0;
    int m = 0;
    const char* first = name.data() + n;
    const char* last = name.data() + name.size() - 2;
    auto [end, error] = std::from_chars(first, last, m);
    return error == std::errc() && end == last ? m : 0;
}

bool IsKeyIn(const std::string& jn8s) {
    for (const char* name : {"kInputDynamics1/kDynaKeyIn", "kInputDynamics2/kDynaKeyIn", "kMatrixDynamics/kDynaKeyIn",
                             "kMixDynamics/kDynaKeyIn", "kStereoDynamics/kDynaKeyIn"})
        if (jn8s == name)
            return true;
    return false;
}

}  // namespace

JN8SParameterConverterFactory::JN8SParameterConverterFactory(bool matrixOption) : matrixOption_(matrixOption) {}

bool JN8SParameterConverterFactory::MatrixOption(IConversionDescription* description) const {
    return matrixOption_ && OptionSet(description, OptionKeys::TQMix17To24ToJN8SMatrix);
}

bool JN8SParameterConverterFactory::CanConvertParameter(const std::string& name, IConversionDescription* description) {
    if (!description)
        return true;
    return FindRefusal(JN8SRefused(), name, MatrixOption(description)) == nullptr;
}

std::optional<std::string> JN8SParameterConverterFactory::LookupParameterMapping(const std::string& name,
                                                                                bool libraryConvert) {
    if (const char* jn8s = FindOther(JN8SNames(), name, libraryConvert))
        return std::string(jn8s);
    // The JN8S attenuator reaches the TQ digital gain whatever that pair's
    // option says; the value comes back where the way is unique (see below).
    if (name == "kInputDigitalGain/kDigiGain")
        return std::string("kInputAttenuator");
    return ParameterConverterFactory::LookupParameterMapping(name, libraryConvert);
}

bool JN8SParameterConverterFactory::RemapDestParam(const std::string& name, std::string& target,
                                                   IConversionDescription* description) {
    if (MatrixOption(description))
        if (const char* matrix = FindOther(JN8SMatrixNames(), name, false)) {
            target = matrix;
            return true;
        }
    return ParameterConverterFactory::RemapDestParam(name, target, description);
}

IParameterConverter* JN8SParameterConverterFactory::CreateConverter(const std::string& name,
                                                                    const std::string& target, IMixer* source,
                                                                    IMixer* destination, bool libraryConvert) {
    // In scene conversion the JN8S graphic EQ comes from the TQ rack graphic
    // EQ, not from the TQ graphic EQ of the same name; names taken only with
    // a library entry are left alone in a scene.
    if (!libraryConvert)
        for (const InverseName& row : JN8SNames())
            if ((row.mode == NameMode::SceneOnly && name == row.other) ||
                (row.mode == NameMode::LibraryOnly && name == row.tq)) {
                auto never = std::make_unique<CompositeParamConverter>(name, target, source, destination);
                never->AddFilter(new ValueFilter({}, true));
                return never.release();
            }
    if (name == "kEffect2") {
        auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
        tree->AddDependency("kRackMountEffect/kRackMountType");
        tree->AddConverter(new MountFirstStep(destination, libraryConvert));
        tree->AddConverter(new CopyValueConverter);
        return tree.release();
    }
    // In scene conversion the JN8S graphic EQ comes from the TQ rack graphic
    // EQ, not from the TQ graphic EQ of the same name; names taken only with
    // a library entry are left alone in a scene.
    if (!libraryConvert)
        for (const InverseName& row : JN8SNames())
            if ((row.mode == NameMode::SceneOnly && name == row.other) ||
                (row.mode == NameMode::LibraryOnly && name == row.tq)) {
                auto never = std::make_unique<CompositeParamConverter>(name, target, source, destination);
                never->AddFilter(new ValueFilter({}, true));
                return never.release();
            }
    if (name == "kGEQ/Type-OnR" || name == "kEffectGEQ/Type-OnR") {
        auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
        tree->AddDependency(name);
        tree->AddConverter(new OneSidedGeqStep);
        tree->AddConverter(new CopyValueConverter);
        return tree.release();
    }
    if (name == "kRackMountEffect/kRackMountType") {
        auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
        tree->AddConverter(new FirstSetEffectMountStep);
        return tree.release();
    }
    if (const int m = SecondSetParam(name)) {
        auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
        tree->AddDependency("kEffect/kEffectType2");
        tree->AddConverter(new EffectLayoutStep(destination, target, m, JN8SEffectLayouts()));
        return tree.release();
    }
    // A JN8S attenuator above 0 is also written into the TQ digital gain: a
    // digital gain above 0 comes back. At 0 or below the attenuator itself
    // carries the value (kInputAttenuator, a plain copy).
    if (name == "kInputDigitalGain/kDigiGain") {
        auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
        tree->AddFilter(new RangeFilter(true, 0, false, 0, false));
        tree->AddConverter(new CopyValueConverter);
        return tree.release();
    }
    // Key-in sources 2 to 5 never reach TQ, so none comes back.
    if (IsKeyIn(target)) {
        auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
        tree->AddFilter(new ValueFilter({2, 3, 4, 5}, false));
        tree->AddConverter(new CopyValueConverter);
        return tree.release();
    }
    return ParameterConverterFactory::CreateConverter(name, target, source, destination, libraryConvert);
}

}  // namespace tq

#pragma once

#include "FactorySupport.h"
#include "utilities/ParameterConverterFactory.h"

// Converts JN8S parameters into a TQ model: head amps to the stage-box ports,
// the rack effects to the TQ's second effect set (with the layouts of effect
// types 49 and 61), matrices to mixes 17-24 and the attenuator to the digital
// gain by option, and no dynamics key-in sources 2 to 5.
//
// The DV5 model, whose geometry is the JN8S one, uses the same rules towards
// TQ with its own attenuator option and without the matrix option.
class TQParameterConverterFactory : public ParameterConverterFactory {
public:
    struct Options {
        const char* matrix;      // null: the pair offers no matrix option
        const char* attenuator;
        jn8s::OptionPolicy policy;
    };
    // The JN8S options, a missing option counting as set.
    static Options JN8SOptions();

    explicit TQParameterConverterFactory(Options options = JN8SOptions());

    bool CanConvertParameter(const std::string& name, IConversionDescription* description) override;
    std::optional<std::string> LookupParameterMapping(const std::string& name, bool libraryConvert) override;
    bool RemapDestParam(const std::string& name, std::string& target, IConversionDescription* description) override;
    IParameterConverter* CreateConverter(const std::string& name, const std::string& target, IMixer* source,
                                         IMixer* destination, bool libraryConvert) override;
    IConverterIterator* CreateIterator(IParameter* parameter, IConversionDescription* description) override;

private:
    bool MatrixOption(IConversionDescription* description) const;

    Options options_;
};

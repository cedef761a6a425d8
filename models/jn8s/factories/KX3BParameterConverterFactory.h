#pragma once

#include "utilities/ParameterConverterFactory.h"

// Converts JN8S parameters into a KX3B model: the two input dynamics become
// the KX3B gate and compressor, output dynamics compressors, head amps and
// names move to the KX3B elements, assignments become bit words, 32-bit
// effect parameters are split into 16-bit pairs; matrices become mixes 17-24
// and ST IN pans FX RTN pans by option.
class KX3BParameterConverterFactory : public ParameterConverterFactory {
public:
    bool CanConvertParameter(const std::string& name, IConversionDescription* description) override;
    std::optional<std::string> LookupParameterMapping(const std::string& name, bool libraryConvert) override;
    bool RemapDestParam(const std::string& name, std::string& target, IConversionDescription* description) override;
    IParameterConverter* CreateConverter(const std::string& name, const std::string& target, IMixer* source,
                                         IMixer* destination, bool libraryConvert) override;
    IConverterIterator* CreateIterator(IParameter* parameter, IConversionDescription* description) override;
};

namespace jn8s {
// The trees of the rack effect parameters towards KX3B, or null for a name
// that has none of its own.
IParameterConverter* CreateKX3BEffectConverter(const std::string& name, const std::string& target, IMixer* source,
                                               IMixer* destination);
}  // namespace jn8s

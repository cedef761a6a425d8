#pragma once

#include <string>

#include "utilities/ParameterConverterFactory.h"
#include "utilities/ParameterIterator.h"

// The KX3B model's converter factories: towards TQ and towards JN8S. Both
// read the request's options so that an option missing from the request (-1)
// counts as set, as every option the given factories read.
namespace kx3b {

class TQParameterConverterFactory : public ParameterConverterFactory {
public:
    bool CanConvertParameter(const std::string& label, IConversionDescription* description) override;
    std::optional<std::string> LookupParameterMapping(const std::string& label, bool libraryMode) override;
    bool RemapDestParam(const std::string& label, std::string& targetLabel,
                        IConversionDescription* description) override;
    IParameterConverter* CreateConverter(const std::string& sourceLabel, const std::string& targetLabel,
                                         IMixer* source, IMixer* target, bool libraryMode) override;
    IConverterIterator* CreateIterator(IParameter* parameter, IConversionDescription* description) override;
};

class JN8SParameterConverterFactory : public ParameterConverterFactory {
public:
    bool CanConvertParameter(const std::string& label, IConversionDescription* description) override;
    std::optional<std::string> LookupParameterMapping(const std::string& label, bool libraryMode) override;
    bool RemapDestParam(const std::string& label, std::string& targetLabel,
                        IConversionDescription* description) override;
    IParameterConverter* CreateConverter(const std::string& sourceLabel, const std::string& targetLabel,
                                         IMixer* source, IMixer* target, bool libraryMode) override;
    IConverterIterator* CreateIterator(IParameter* parameter, IConversionDescription* description) override;
};

// The KX3B channels that the stereo inputs take (48 to 55): the JN8S
// iterators step over them when effect returns feed the JN8S stereo inputs.
inline constexpr ParameterRange kStereoInputChannels{48, 55};

}  // namespace kx3b

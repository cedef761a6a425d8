// Converts TQ parameters into a JN8S model, undoing the JN8S to TQ
// converter: the stage-box ports go back to the JN8S head amps, TQ's second
// effect set (racks 5-8, with the layouts of effect types 49 and 61) to the
// JN8S rack effects, mixes 17-24 to the matrices by option, and the digital
// gain to the attenuator. TQ labels whose JN8S namesake is written from
// another TQ parameter are refused (JN8SRefused() names each with a reason).
#pragma once

#include "utilities/ParameterConverterFactory.h"

namespace tq {

class JN8SParameterConverterFactory : public ParameterConverterFactory {
public:
    // matrixOption: the pair offers "Convert between TQ Mix17-24 and JN8S
    // Matrix1-8" (TQ to DV5 does not).
    explicit JN8SParameterConverterFactory(bool matrixOption = true);

    bool CanConvertParameter(const std::string& name, IConversionDescription* description) override;
    std::optional<std::string> LookupParameterMapping(const std::string& name, bool libraryConvert) override;
    bool RemapDestParam(const std::string& name, std::string& target, IConversionDescription* description) override;
    IParameterConverter* CreateConverter(const std::string& name, const std::string& target, IMixer* source,
                                         IMixer* destination, bool libraryConvert) override;

protected:
    bool MatrixOption(IConversionDescription* description) const;

private:
    bool matrixOption_;
};

}  // namespace tq

// Converts TQ parameters into a KX3B model, undoing the KX3B to TQ
// converter: its name table read backwards, the dynamics types and key-ins,
// insert locations and mix type with the offsets and maps turned round, the
// DCA and mute assignments packed back into the KX3B bit words, the digital
// gain to the attenuator, and the effect parameters of types 49 and 61 back
// to their KX3B variants. Effect types whose KX3B parameters the converter
// merges into 32-bit TQ values (7, 9, 10, 21, 39, 41) have no clear way back
// and are not written; KX3BRefused() names the refused labels with reasons.
#pragma once

#include "utilities/ParameterConverterFactory.h"

namespace tq {

class KX3BParameterConverterFactory : public ParameterConverterFactory {
public:
    bool CanConvertParameter(const std::string& name, IConversionDescription* description) override;
    std::optional<std::string> LookupParameterMapping(const std::string& name, bool libraryConvert) override;
    IParameterConverter* CreateConverter(const std::string& name, const std::string& target, IMixer* source,
                                         IMixer* destination, bool libraryConvert) override;
};

}  // namespace tq

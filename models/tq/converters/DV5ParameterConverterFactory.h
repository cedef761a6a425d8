// Converts TQ parameters into a DV5 model: the TQ to JN8S rules (DV5 has
// the JN8S geometry; the pair offers no matrix option), then what DV5 lacks:
// effect types 52-57 arrive as type 58 with the effect bypassed and keep
// the DV5 title as it is.
#pragma once

#include "JN8SParameterConverterFactory.h"

namespace tq {

class DV5ParameterConverterFactory : public JN8SParameterConverterFactory {
public:
    DV5ParameterConverterFactory() : JN8SParameterConverterFactory(false) {}

    IParameterConverter* CreateConverter(const std::string& name, const std::string& target, IMixer* source,
                                         IMixer* destination, bool libraryConvert) override;
};

}  // namespace tq

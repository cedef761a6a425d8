#pragma once

#include "utilities/ParameterConverterFactory.h"

// Converts JN8S parameters into a DV5 model: names stay as they are; effect
// types 52 to 57, which DV5 lacks, arrive as the bypassed type 58 with their
// titles held back, input group ids above 26 become 0, and the selector masks
// keep the bits DV5 has.
class DV5ParameterConverterFactory : public ParameterConverterFactory {
public:
    IParameterConverter* CreateConverter(const std::string& name, const std::string& target, IMixer* source,
                                         IMixer* destination, bool libraryConvert) override;
};

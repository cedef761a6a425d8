#include "utilities/ParameterConverterFactory.h"

#include <memory>

#include "mixport/IMixer.h"
#include "utilities/CopyPasteParamConverter.h"
#include "utilities/ParameterIterator.h"

ParameterConverterFactory::ParameterConverterFactory() = default;
ParameterConverterFactory::~ParameterConverterFactory() = default;

bool ParameterConverterFactory::CanConvertParameter(const std::string&, IConversionDescription*) { return true; }

std::optional<std::string> ParameterConverterFactory::LookupParameterMapping(const std::string&, bool) {
    return std::nullopt;
}

bool ParameterConverterFactory::RemapDestParam(const std::string&, std::string&, IConversionDescription*) {
    return false;
}

IParameterConverter* ParameterConverterFactory::CreateConverter(const std::string&, const std::string&, IMixer*,
                                                                IMixer*, bool) {
    return nullptr;
}

IConverterIterator* ParameterConverterFactory::CreateIterator(IParameter* parameter, IConversionDescription*) {
    return parameter ? new ParameterIterator(parameter) : nullptr;
}

IParameterConverter* GetConverterFromFactory(IParameterConverterFactory* factory, const std::string& label,
                                             IMixer* self, IMixer* other, IConversionDescription* description,
                                             bool libraryMode) {
    if (!factory || !factory->CanConvertParameter(label, description))
        return nullptr;
    std::string targetLabel = factory->LookupParameterMapping(label, libraryMode).value_or(label);
    factory->RemapDestParam(label, targetLabel, description);
    if (IParameterConverter* converter = factory->CreateConverter(label, targetLabel, self, other, libraryMode))
        return converter;
    return new CopyPasteParamConverter(label, targetLabel, self, other);
}

#pragma once

#include <optional>
#include <string>

#include "mixport/IParameterConverter.h"
#include "utilities/UtilitiesExport.h"

// Base of the models' converter factories. Its answers make a factory that
// converts every label to the same label with a plain copy: every label is
// convertible, no label is renamed or remapped, no converter is made (the
// model then falls back to CopyPasteParamConverter), and positions are walked
// with a ParameterIterator.
class UTILITIES_EXPORT ParameterConverterFactory : public IParameterConverterFactory {
public:
    ParameterConverterFactory();
    ~ParameterConverterFactory() override;

    bool CanConvertParameter(const std::string& label, IConversionDescription* description) override;
    std::optional<std::string> LookupParameterMapping(const std::string& label, bool libraryMode) override;
    bool RemapDestParam(const std::string& label, std::string& targetLabel,
                        IConversionDescription* description) override;
    IParameterConverter* CreateConverter(const std::string& sourceLabel, const std::string& targetLabel,
                                         IMixer* source, IMixer* target, bool libraryMode) override;
    IConverterIterator* CreateIterator(IParameter* parameter, IConversionDescription* description) override;
};

// The converter lookup every model's IMixer::GetConverter runs: the model's
// factory decides whether and to what the label converts, and a plain copy
// serves when the factory makes no converter. Null when the model has no
// factory or the factory does not convert the label for this request.
UTILITIES_EXPORT IParameterConverter* GetConverterFromFactory(IParameterConverterFactory* factory,
                                                              const std::string& label, IMixer* self,
                                                              IMixer* other, IConversionDescription* description,
                                                              bool libraryMode);

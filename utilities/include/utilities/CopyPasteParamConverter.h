#pragma once

#include "utilities/ParamConverterBase.h"

// Copies the source value unchanged: the converter a model falls back to when
// its factory makes no other.
class UTILITIES_EXPORT CopyPasteParamConverter : public ParamConverterBase {
public:
    CopyPasteParamConverter(const std::string& sourceLabel, const std::string& targetLabel, IMixer* source,
                            IMixer* target);
    ~CopyPasteParamConverter() override;
    std::string Name() override;
    // Every value is converted, to itself, and written: a walk that holds a
    // converter of exactly this class may copy without asking it.
    bool CanConvert(const int& value, const std::vector<int>& dependentValues) final;
    int Convert(const int& value, const std::vector<int>& dependentValues, ConversionContext& context) final;

    // True when the converter is of exactly this class.
    static bool IsPlainCopy(IParameterConverter& converter);
};

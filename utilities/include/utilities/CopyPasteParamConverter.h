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
};

#pragma once

#include <string>

#include "mixport/IParameter.h"
#include "utilities/UtilitiesExport.h"

class IMixer;

// What a parameter is, beyond its ranges.
struct ParameterTraits {
    bool output = false;  // belongs to an output channel
    bool stereo = false;
};

// The parameter object the models hand out: a label with its model's numeric
// id and its index and sub-index ranges.
class UTILITIES_EXPORT Parameter : public IParameter {
public:
    using Traits = ParameterTraits;

    // Ranges asked of the model (IMixer::LookupParameterRanges), which may
    // throw ParameterNotFoundException for a label it does not know.
    Parameter(IMixer* model, int id, const std::string& name, Traits traits = Traits());
    // Ranges given by the caller.
    Parameter(IMixer* model, int id, const std::string& name, int firstIndex, int lastIndex, int firstSubIndex,
              int lastSubIndex, Traits traits = Traits());
    ~Parameter() override;

    int GetStart() override;
    int GetEnd() override;
    int SubIndexStart() override;
    int SubIndexEnd() override;
    int GetId() override;
    const std::string& GetIdString() override;
    IMixer* GetMixer() override;
    bool IsOutputParameter() override;
    bool IsStereoParameter() override;
    std::string GetMixerId() override;

private:
    IMixer* model_;
    std::string mixerId_;
    int id_;
    std::string name_;
    int firstIndex_ = 0;
    int lastIndex_ = 0;
    int firstSubIndex_ = 0;
    int lastSubIndex_ = 0;
    Traits traits_;
};

// The model's parameter of that label, or null when the model does not serve
// it (for what a converter can do without); null for a null model. The
// caller owns the parameter.
UTILITIES_EXPORT IParameter* OptionalParameter(IMixer* model, const std::string& label);

// The trailing decimal digits of a label as a number ("kInputHA/kHAGain/3"
// gives 3); -1 when the label does not end in a digit or the number is too large.
UTILITIES_EXPORT int GetDigitsAtEnd(const std::string& label);

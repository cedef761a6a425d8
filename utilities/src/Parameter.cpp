#include "utilities/Parameter.h"

#include <cctype>
#include <limits>

#include "mixport/IMixer.h"
#include "utilities/Exceptions.h"

Parameter::Parameter(IMixer* model, int id, const std::string& name, Traits traits)
    : model_(model), id_(id), name_(name), traits_(traits) {
    if (model_) {
        model_->LookupParameterRanges(name_, firstIndex_, lastIndex_, firstSubIndex_, lastSubIndex_);
        mixerId_ = model_->GetMixerId();
    }
}

Parameter::Parameter(IMixer* model, int id, const std::string& name, int firstIndex, int lastIndex,
                     int firstSubIndex, int lastSubIndex, Traits traits)
    : model_(model),
      id_(id),
      name_(name),
      firstIndex_(firstIndex),
      lastIndex_(lastIndex),
      firstSubIndex_(firstSubIndex),
      lastSubIndex_(lastSubIndex),
      traits_(traits) {
    if (model_)
        mixerId_ = model_->GetMixerId();
}

Parameter::~Parameter() = default;

int Parameter::GetStart() { return firstIndex_; }
int Parameter::GetEnd() { return lastIndex_; }
int Parameter::SubIndexStart() { return firstSubIndex_; }
int Parameter::SubIndexEnd() { return lastSubIndex_; }
int Parameter::GetId() { return id_; }
const std::string& Parameter::GetIdString() { return name_; }
IMixer* Parameter::GetMixer() { return model_; }
bool Parameter::IsOutputParameter() { return traits_.output; }
bool Parameter::IsStereoParameter() { return traits_.stereo; }
std::string Parameter::GetMixerId() { return mixerId_; }

IParameter* OptionalParameter(IMixer* model, const std::string& label) {
    if (!model)
        return nullptr;
    try {
        return model->CreateParameter(label);
    } catch (ParameterNotFoundException* e) {
        delete e;
        return nullptr;
    }
}

int GetDigitsAtEnd(const std::string& label) {
    std::size_t first = label.size();
    while (first > 0 && std::isdigit(static_cast<unsigned char>(label[first - 1])))
        --first;
    if (first == label.size())
        return -1;
    long long value = 0;
    for (std::size_t i = first; i < label.size(); ++i) {
        value = value * 10 + (label[i] - '0');
        if (value > std::numeric_limits<int>::max())
            return -1;
    }
    return static_cast<int>(value);
}

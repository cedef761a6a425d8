#include "FakeModel.h"

#include <memory>

#include "utilities/Utilities.h"

int FakeModel::value(const std::string& label, int index, int sub) const {
    auto it = values.find({label, index, sub});
    return it == values.end() ? 0 : it->second;
}

IParameter* FakeModel::CreateParameter(const std::string& label) {
    if (unknown.count(label))
        throw new ParameterNotFoundException("Parameter Id not found", label, GetMixerId());
    return new Parameter(this, 0, label, 0, 63, 0, 0);
}

void FakeModel::LookupParameterRanges(const std::string&, int& firstIndex, int& lastIndex, int& firstSubIndex,
                                      int& lastSubIndex) {
    firstIndex = 0;
    lastIndex = 63;
    firstSubIndex = lastSubIndex = 0;
}

int FakeModel::GetValue(IParameter* parameter, int index, int subIndex) {
    return value(parameter->GetIdString(), index, subIndex);
}

int FakeModel::GetMaxValue(IParameter* parameter, int, int) {
    auto it = limits.find(parameter->GetIdString());
    return it == limits.end() ? 32767 : it->second.second;
}

int FakeModel::GetMinValue(IParameter* parameter, int, int) {
    auto it = limits.find(parameter->GetIdString());
    return it == limits.end() ? -32768 : it->second.first;
}

void FakeModel::SetValue(IParameter* parameter, int index, int value, int subIndex) {
    values[{parameter->GetIdString(), index, subIndex}] = value;
    writes.push_back(parameter->GetIdString() + " " + std::to_string(index) + " " + std::to_string(subIndex) + "=" +
                     std::to_string(value));
}

int FakeDescription::option(QString key) {
    auto it = options.find(key.toStdString());
    return it == options.end() ? -1 : it->second;
}

Outcome RunFactory(IParameterConverterFactory& factory, const std::string& name, FakeModel& source, FakeModel& target,
            IConversionDescription* description, int value, int index, bool libraryConvert) {
    Outcome outcome;
    std::unique_ptr<IParameterConverter> converter(
        GetConverterFromFactory(&factory, name, &source, &target, description, libraryConvert));
    if (!converter)
        return outcome;
    outcome.converts = true;
    outcome.target = converter->GetTargetParameter()->GetIdString();
    std::vector<int> dependentValues;
    for (IParameter* dependency : converter->GetDependentParameters()) {
        FakeModel& owner = dependency->GetMixer() == &source ? source : target;
        dependentValues.push_back(owner.GetValue(dependency, index, dependency->SubIndexStart()));
    }
    if (!converter->CanConvert(value, dependentValues))
        return outcome;
    ConversionContext context{index, 0, index, 0, true};
    const int converted = converter->Convert(value, dependentValues, context);
    if (context.writeValue)
        outcome.written = converted;
    return outcome;
}

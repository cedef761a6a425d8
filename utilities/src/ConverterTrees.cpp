#include "utilities/ConverterTrees.h"

#include <algorithm>

#include "mixport/IMixer.h"

CompositeParamConverter::CompositeParamConverter(const std::string& sourceLabel, const std::string& targetLabel,
                                                 IMixer* source, IMixer* target)
    : ParamConverterBase(sourceLabel, targetLabel, source, target) {}
CompositeParamConverter::~CompositeParamConverter() = default;

std::string CompositeParamConverter::Name() { return "CompositeParamConverter"; }

bool CompositeParamConverter::AllPass(const std::vector<std::unique_ptr<IFilter>>& filters, int value,
                                      const std::vector<int>& dependentValues) {
    return std::all_of(filters.begin(), filters.end(),
                       [&](const std::unique_ptr<IFilter>& f) { return f->Pass(value, dependentValues); });
}

int CompositeParamConverter::RunSteps(const std::vector<std::unique_ptr<IValueConverter>>& steps, int value,
                                      const std::vector<int>& dependentValues, ConversionContext& context) {
    for (const auto& step : steps)
        value = step->Convert(value, dependentValues, context);
    return value;
}

bool CompositeParamConverter::CanConvert(const int& value, const std::vector<int>& dependentValues) {
    return AllPass(filters_, value, dependentValues);
}

int CompositeParamConverter::Convert(const int& value, const std::vector<int>& dependentValues,
                                     ConversionContext& context) {
    return RunSteps(steps_, value, dependentValues, context);
}

void CompositeParamConverter::AddFilter(IFilter* filter) {
    if (filter)
        filters_.emplace_back(filter);
}

void CompositeParamConverter::AddConverter(IValueConverter* step) {
    if (step)
        steps_.emplace_back(step);
}

IfThenElseConverter::~IfThenElseConverter() = default;

std::string IfThenElseConverter::Name() { return "IfThenElseConverter"; }

int IfThenElseConverter::Convert(const int& value, const std::vector<int>& dependentValues,
                                 ConversionContext& context) {
    const bool condition = AllPass(conditions_, value, dependentValues);
    return RunSteps(condition ? ifSteps_ : elseSteps_, value, dependentValues, context);
}

void IfThenElseConverter::AddCondition(IFilter* filter) {
    if (filter)
        conditions_.emplace_back(filter);
}

void IfThenElseConverter::AddIf(IValueConverter* step) {
    if (step)
        ifSteps_.emplace_back(step);
}

void IfThenElseConverter::AddElse(IValueConverter* step) {
    if (step)
        elseSteps_.emplace_back(step);
}

std::string IfThenElseThroughConverter::Name() { return "IfThenElseThroughConverter"; }

int IfThenElseThroughConverter::Convert(const int& value, const std::vector<int>&, ConversionContext& context) {
    std::vector<int> firstValues;
    for (IParameter* p : GetDependentParameters()) {
        IMixer* model = p->GetMixer();
        firstValues.push_back(model ? model->GetValue(p, p->GetStart(), p->SubIndexStart()) : 0);
    }
    return IfThenElseConverter::Convert(value, firstValues, context);
}

SwitchConverter::~SwitchConverter() = default;

std::string SwitchConverter::Name() { return "SwitchConverter"; }

IValueConverter* SwitchConverter::Choose(int value, const std::vector<int>& dependentValues) const {
    for (const auto& [filter, step] : cases_)
        if (filter->Pass(value, dependentValues))
            return step.get();
    return default_.get();
}

bool SwitchConverter::CanConvert(const int& value, const std::vector<int>& dependentValues) {
    return CompositeParamConverter::CanConvert(value, dependentValues) && Choose(value, dependentValues) != nullptr;
}

int SwitchConverter::Convert(const int& value, const std::vector<int>& dependentValues,
                             ConversionContext& context) {
    IValueConverter* step = Choose(value, dependentValues);
    if (!step) {
        context.writeValue = false;
        return value;
    }
    return step->Convert(value, dependentValues, context);
}

void SwitchConverter::AddCase(IFilter* filter, IValueConverter* step) {
    std::unique_ptr<IFilter> f(filter);
    std::unique_ptr<IValueConverter> s(step);
    if (f && s)
        cases_.emplace_back(std::move(f), std::move(s));
}

void SwitchConverter::AddDefault(IValueConverter* step) { default_.reset(step); }

CopyPasteWithMapConverter::CopyPasteWithMapConverter(const std::string& sourceLabel, const std::string& targetLabel,
                                                     IMixer* source, IMixer* target, std::map<int, int> map)
    : ParamConverterBase(sourceLabel, targetLabel, source, target), map_(std::move(map)) {}

std::string CopyPasteWithMapConverter::Name() { return "CopyPasteWithMapConverter"; }

int CopyPasteWithMapConverter::Convert(const int& value, const std::vector<int>&, ConversionContext&) {
    auto it = map_.find(value);
    return it == map_.end() ? value : it->second;
}

DependentCopyPasteConverter::DependentCopyPasteConverter(const std::string& dependencyLabel, std::vector<int> values,
                                                         const std::string& sourceLabel,
                                                         const std::string& targetLabel, IMixer* source,
                                                         IMixer* target)
    : ParamConverterBase(sourceLabel, targetLabel, source, target), values_(std::move(values)) {
    if (source)
        AddDependency(dependencyLabel);
}

std::string DependentCopyPasteConverter::Name() { return "DependentCopyPasteConverter"; }

bool DependentCopyPasteConverter::CanConvert(const int&, const std::vector<int>& dependentValues) {
    return !dependentValues.empty() &&
           std::find(values_.begin(), values_.end(), dependentValues[0]) != values_.end();
}

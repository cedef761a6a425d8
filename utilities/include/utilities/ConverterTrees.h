#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "utilities/ConverterSteps.h"
#include "utilities/ParamConverterBase.h"

// A converter built as a tree: dependencies (AddDependency), filters that
// must all pass for anything to be written, and value steps run in order.
// Owns everything added to it.
class UTILITIES_EXPORT CompositeParamConverter : public ParamConverterBase {
public:
    CompositeParamConverter(const std::string& sourceLabel, const std::string& targetLabel, IMixer* source,
                            IMixer* target);
    ~CompositeParamConverter() override;

    std::string Name() override;
    bool CanConvert(const int& value, const std::vector<int>& dependentValues) override;
    int Convert(const int& value, const std::vector<int>& dependentValues, ConversionContext& context) override;

    void AddFilter(IFilter* filter);
    void AddConverter(IValueConverter* step);
    bool PartsOnlyRead() const override;

protected:
    void DescribeParts(std::vector<std::string>& lines) const override;
    static int RunSteps(const std::vector<std::unique_ptr<IValueConverter>>& steps, int value,
                        const std::vector<int>& dependentValues, ConversionContext& context);
    static bool AllPass(const std::vector<std::unique_ptr<IFilter>>& filters, int value,
                        const std::vector<int>& dependentValues);

private:
    std::vector<std::unique_ptr<IFilter>> filters_;
    std::vector<std::unique_ptr<IValueConverter>> steps_;
};

// Runs the AddIf steps when every AddCondition filter passes, else the
// AddElse steps. The AddFilter filters still decide whether anything is written.
class UTILITIES_EXPORT IfThenElseConverter : public CompositeParamConverter {
public:
    using CompositeParamConverter::CompositeParamConverter;
    ~IfThenElseConverter() override;

    std::string Name() override;
    int Convert(const int& value, const std::vector<int>& dependentValues, ConversionContext& context) override;

    void AddCondition(IFilter* filter);
    void AddIf(IValueConverter* step);
    void AddElse(IValueConverter* step);
    bool PartsOnlyRead() const override;

protected:
    void DescribeParts(std::vector<std::string>& lines) const override;

private:
    std::vector<std::unique_ptr<IFilter>> conditions_;
    std::vector<std::unique_ptr<IValueConverter>> ifSteps_;
    std::vector<std::unique_ptr<IValueConverter>> elseSteps_;
};

// As IfThenElseConverter, but the conditions look at each dependency's value
// at that parameter's first index and first sub-index, read from its own
// model, whatever position is converted: a setting kept once for several
// channels (the type of the first rack, which an automixer spreads over the
// racks after it) decides for all of them.
class UTILITIES_EXPORT IfThenElseThroughConverter : public IfThenElseConverter {
public:
    using IfThenElseConverter::IfThenElseConverter;

    std::string Name() override;
    int Convert(const int& value, const std::vector<int>& dependentValues, ConversionContext& context) override;
};

// The step of the first case whose filter passes, else the default; without
// a passing case or a default nothing is written.
class UTILITIES_EXPORT SwitchConverter : public CompositeParamConverter {
public:
    using CompositeParamConverter::CompositeParamConverter;
    ~SwitchConverter() override;

    std::string Name() override;
    bool CanConvert(const int& value, const std::vector<int>& dependentValues) override;
    int Convert(const int& value, const std::vector<int>& dependentValues, ConversionContext& context) override;

    void AddCase(IFilter* filter, IValueConverter* step);
    void AddDefault(IValueConverter* step);
    bool PartsOnlyRead() const override;

protected:
    void DescribeParts(std::vector<std::string>& lines) const override;

private:
    IValueConverter* Choose(int value, const std::vector<int>& dependentValues) const;

    std::vector<std::pair<std::unique_ptr<IFilter>, std::unique_ptr<IValueConverter>>> cases_;
    std::unique_ptr<IValueConverter> default_;
};

// Copies the value, replacing the values the map lists.
class UTILITIES_EXPORT CopyPasteWithMapConverter : public ParamConverterBase {
public:
    CopyPasteWithMapConverter(const std::string& sourceLabel, const std::string& targetLabel, IMixer* source,
                              IMixer* target, std::map<int, int> map);
    std::string Name() override;
    int Convert(const int& value, const std::vector<int>& dependentValues, ConversionContext& context) override;

protected:
    std::string Settings() const override;

private:
    std::map<int, int> map_;
};

// Copies the value while a source parameter (the dependency) holds one of values.
class UTILITIES_EXPORT DependentCopyPasteConverter : public ParamConverterBase {
public:
    DependentCopyPasteConverter(const std::string& dependencyLabel, std::vector<int> values,
                                const std::string& sourceLabel, const std::string& targetLabel, IMixer* source,
                                IMixer* target);
    std::string Name() override;
    bool CanConvert(const int& value, const std::vector<int>& dependentValues) override;

protected:
    std::string Settings() const override;

private:
    std::vector<int> values_;
};

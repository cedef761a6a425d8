#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mixport/IParameterConverter.h"
#include "utilities/UtilitiesExport.h"

class IMixer;

// Common ground of the parameter converters: the source parameter of the
// source model, the target parameter of the target model and the dependent
// parameters, all owned by the converter. The parameters are made at
// construction, so a label a model does not know throws
// ParameterNotFoundException from the converter's constructor.
class UTILITIES_EXPORT ParamConverterBase : public IParameterConverter {
public:
    ParamConverterBase(const std::string& sourceLabel, const std::string& targetLabel, IMixer* source,
                       IMixer* target);
    ~ParamConverterBase() override;
    ParamConverterBase(const ParamConverterBase&) = delete;
    ParamConverterBase& operator=(const ParamConverterBase&) = delete;

    std::string Name() override;
    bool CanConvert(const int& value, const std::vector<int>& dependentValues) override;
    int Convert(const int& value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    int GetStart() override;
    int GetEnd() override;
    int SubIndexStart() override;
    int SubIndexEnd() override;
    IParameter* GetSourceParameter() override;
    IParameter* GetTargetParameter() override;
    const std::vector<IParameter*>& GetDependentParameters() override;
    // The iterator of the model's converter factory for the parameter, or a
    // plain ParameterIterator over it when the model has none.
    IConverterIterator* GetSourceIterator(IConversionDescription* description) override;
    IConverterIterator* GetTargetIterator(IConversionDescription* description) override;
    void Destroy() override;

    // A dependency on a parameter of the source model, by label.
    void AddDependency(const std::string& sourceLabel);
    // A dependency on a parameter of either model; the converter takes ownership.
    void AddDependency(IParameter* parameter);

    IMixer* SourceMixer() const { return source_; }
    IMixer* TargetMixer() const { return target_; }

    // The converter as a tree, one line a node, children indented by two
    // spaces: the class with its source and target labels and its settings,
    // then its dependencies ("dep" for the source model's, "tdep" for the
    // target model's) and what its kind holds (filters, cases, steps).
    std::string Describe();

    // True when every part the converter's kind holds (filters, cases,
    // steps) is one of the framework's that only computes or reads a model;
    // a converter without such parts answers true.
    virtual bool PartsOnlyRead() const;

protected:
    // The converter's own settings on its first line; none by default.
    virtual std::string Settings() const;
    // The lines under the first: the dependencies here; trees add theirs.
    virtual void DescribeParts(std::vector<std::string>& lines) const;

private:
    IMixer* source_;
    IMixer* target_;
    std::unique_ptr<IParameter> sourceParameter_;
    std::unique_ptr<IParameter> targetParameter_;
    std::vector<std::unique_ptr<IParameter>> ownedDependencies_;
    std::vector<IParameter*> dependencies_;
};

// The tree of any converter: Describe for the framework's converters, the
// name alone for another, "none" for null.
UTILITIES_EXPORT std::string DescribeConverter(IParameterConverter* converter);
// True when converting a position with the converter only reads: it is of a
// class of the framework whose conversion writes no model and keeps nothing
// from one position to the next, and so is each of its parts. False for any
// other converter (a model's own, a step that sets a target parameter) and
// for null.
UTILITIES_EXPORT bool ConvertsByReadingOnly(IParameterConverter* converter);
// A model's converter that hands every position to the one it wraps and adds
// checks of its own that only read: it converts by reading only where the
// wrapped one does.
class UTILITIES_EXPORT WrappingConverter {
public:
    virtual ~WrappingConverter() = default;
    virtual IParameterConverter* Wrapped() = 0;
};
// A list of values as "{a, b, c}", in ascending order.
UTILITIES_EXPORT std::string DescribeValues(std::vector<int> values);

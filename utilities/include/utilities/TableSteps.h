#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "utilities/ConverterSteps.h"
#include "utilities/ParamConverterBase.h"

// Value tables and bank judgements. A value table maps the values of one
// model's scale to the other's; it belongs to the factory that made the
// converter, which outlives it, so converters hold a pointer, not a copy.
//
// A value the table has no row for is not written and counts as refused
// (ConversionContext::refused): the user is told that a value was lost. A
// judgement that fails is not a loss: it is how a tree picks the one source
// parameter, of several, that holds the value in use; it writes nothing and
// counts nothing. A step after an earlier step decided not to write leaves
// that decision as it is and looks nothing up.
using ValueTable = std::map<int, int>;

// The value through the table.
class UTILITIES_EXPORT CopyPasteValueWithTableConverter : public IValueConverter {
public:
    explicit CopyPasteValueWithTableConverter(const ValueTable* table);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    const ValueTable* table_;
};

// A converter that copies the value through the table.
class UTILITIES_EXPORT CopyPasteWithTableConverter : public ParamConverterBase {
public:
    CopyPasteWithTableConverter(const std::string& sourceLabel, const std::string& targetLabel, IMixer* source,
                                IMixer* target, const ValueTable* table);
    std::string Name() override;
    int Convert(const int& value, const std::vector<int>& dependentValues, ConversionContext& context) override;

protected:
    std::string Settings() const override;

private:
    CopyPasteValueWithTableConverter step_;
};

// Lets the value pass unchanged only on channels where the model's
// parameter holds `expected`, read at the converted source position (the
// parameter's first sub-index): the bank a selector names, the processor a
// bank's type names. Takes ownership of the parameter.
class UTILITIES_EXPORT JudgeBankValueConverter : public IValueConverter {
public:
    JudgeBankValueConverter(IMixer* model, IParameter* parameter, int expected);
    ~JudgeBankValueConverter() override;
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

protected:
    // True when the judgement holds at the position; clears writeValue when not.
    bool Judge(ConversionContext& context);

private:
    IMixer* model_;
    std::unique_ptr<IParameter> parameter_;
    int expected_;
};

// The judgement of JudgeBankValueConverter, then the value through the table.
class UTILITIES_EXPORT JudgeBankValueAndTableConverter : public JudgeBankValueConverter {
public:
    JudgeBankValueAndTableConverter(IMixer* model, IParameter* parameter, int expected, const ValueTable* table);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    CopyPasteValueWithTableConverter table_;
};

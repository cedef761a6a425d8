#include "utilities/TableSteps.h"

#include "mixport/IMixer.h"
#include "utilities/SourceReads.h"

namespace {

std::string TableText(const ValueTable* table) {
    if (!table)
        return "no table";
    if (table->empty())
        return "an empty table";
    return "table of " + std::to_string(table->size()) + " rows, " + std::to_string(table->begin()->first) +
           ".." + std::to_string(table->rbegin()->first);
}

}  // namespace

CopyPasteValueWithTableConverter::CopyPasteValueWithTableConverter(const ValueTable* table) : table_(table) {}

int CopyPasteValueWithTableConverter::Convert(int value, const std::vector<int>&, ConversionContext& context) {
    if (!context.writeValue)
        return value;
    if (table_) {
        const auto it = table_->find(value);
        if (it != table_->end())
            return it->second;
    }
    context.writeValue = false;
    context.refused = true;
    return value;
}

std::string CopyPasteValueWithTableConverter::Describe() const {
    return "CopyPasteValueWithTableConverter " + TableText(table_);
}

CopyPasteWithTableConverter::CopyPasteWithTableConverter(const std::string& sourceLabel,
                                                         const std::string& targetLabel, IMixer* source,
                                                         IMixer* target, const ValueTable* table)
    : ParamConverterBase(sourceLabel, targetLabel, source, target), step_(table) {}

std::string CopyPasteWithTableConverter::Name() { return "CopyPasteWithTableConverter"; }

int CopyPasteWithTableConverter::Convert(const int& value, const std::vector<int>& dependentValues,
                                         ConversionContext& context) {
    return step_.Convert(value, dependentValues, context);
}

std::string CopyPasteWithTableConverter::Settings() const {
    const std::string step = step_.Describe();
    return step.substr(step.find(' ') + 1);
}

JudgeBankValueConverter::JudgeBankValueConverter(IMixer* model, IParameter* parameter, int expected)
    : model_(model), parameter_(parameter), expected_(expected) {}

JudgeBankValueConverter::~JudgeBankValueConverter() = default;

bool JudgeBankValueConverter::Judge(ConversionContext& context) {
    if (!context.writeValue)
        return false;
    // Many judgements of a pass ask the same selector on the same channel:
    // the pass reads it once.
    if (!model_ || !parameter_ ||
        SourceReads::ReadCurrent(model_, parameter_.get(), context.sourceIndex,
                                  parameter_->SubIndexStart()) != expected_) {
        context.writeValue = false;
        return false;
    }
    return true;
}

int JudgeBankValueConverter::Convert(int value, const std::vector<int>&, ConversionContext& context) {
    Judge(context);
    return value;
}

std::string JudgeBankValueConverter::Describe() const {
    return "JudgeBankValueConverter " + (parameter_ ? parameter_->GetIdString() : std::string("none")) + " = " +
           std::to_string(expected_);
}

JudgeBankValueAndTableConverter::JudgeBankValueAndTableConverter(IMixer* model, IParameter* parameter, int expected,
                                                                 const ValueTable* table)
    : JudgeBankValueConverter(model, parameter, expected), table_(table) {}

int JudgeBankValueAndTableConverter::Convert(int value, const std::vector<int>& dependentValues,
                                             ConversionContext& context) {
    if (!Judge(context))
        return value;
    return table_.Convert(value, dependentValues, context);
}

std::string JudgeBankValueAndTableConverter::Describe() const {
    std::string judge = JudgeBankValueConverter::Describe();
    const std::string table = table_.Describe();
    return "JudgeBankValueAndTableConverter" + judge.substr(judge.find(' ')) + ", " +
           table.substr(table.find(' ') + 1);
}

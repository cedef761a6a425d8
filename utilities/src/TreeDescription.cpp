// How converters, filters and value steps describe themselves: a converter
// tree printed one node a line, so that a factory's trees can be read and
// compared as text.
#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "mixport/IParameter.h"
#include "utilities/ConverterTrees.h"
#include "utilities/SourceSteps.h"

namespace {

// The class name of an object as written in the source.
std::string ClassName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string Label(IParameter* parameter) { return parameter ? parameter->GetIdString() : std::string("none"); }

std::string Inclusion(const std::vector<int>& values, bool pass) {
    return (pass ? "in " : "not in ") + DescribeValues(values);
}

std::string Pairs(const std::map<int, int>& map) {
    std::string out = "{";
    for (const auto& [from, to] : map)
        out += (out.size() > 1 ? ", " : "") + std::to_string(from) + ":" + std::to_string(to);
    return out + "}";
}

// One line a filter or step, each after the word that says its part.
template <class Parts>
void AddLines(std::vector<std::string>& lines, const char* word, const Parts& parts) {
    for (const auto& part : parts)
        lines.push_back(word + part->Describe());
}

}  // namespace

std::string DescribeValues(std::vector<int> values) {
    std::sort(values.begin(), values.end());
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? ", " : "") + std::to_string(values[i]);
    return out + "}";
}

std::string IFilter::Describe() const { return ClassName(typeid(*this)); }
std::string IValueConverter::Describe() const { return ClassName(typeid(*this)); }

std::string ValueFilter::Describe() const { return "ValueFilter " + Inclusion(values_, pass_); }
std::string DependencyFilter::Describe() const {
    return "DependencyFilter " + std::to_string(index_) + " " + Inclusion(values_, pass_);
}
std::string RangeFilter::Describe() const {
    std::string out = "RangeFilter";
    if (useLower_)
        out += " from " + std::to_string(lower_);
    if (useUpper_)
        out += " to " + std::to_string(upper_);
    return out + (inside_ ? " inside" : " outside");
}

std::string ConstantConverter::Describe() const { return "ConstantConverter " + std::to_string(constant_); }
std::string OffsetValueConverter::Describe() const { return "OffsetValueConverter " + std::to_string(offset_); }
std::string ClampToRangeValueConverter::Describe() const {
    return "ClampToRangeValueConverter " + Label(parameter_.get());
}
std::string MapValueConverter::Describe() const {
    return "MapValueConverter " + Pairs(map_) + (onlyMapped_ ? " only listed" : " others copied");
}
std::string BitValueAndConverter::Describe() const { return "BitValueAndConverter " + std::to_string(mask_); }
std::string BitValueConverter::Describe() const {
    return "BitValueConverter bit " + std::to_string(bit_) + " width " + std::to_string(width_);
}
std::string EvenOddChannelConverter::Describe() const {
    return "EvenOddChannelConverter " + std::to_string(even_) + " " + std::to_string(odd_);
}
std::string Merge32Bit16BitConverter::Describe() const {
    return std::string("Merge32Bit16BitConverter ") + (lowHalf_ ? "low" : "high");
}
std::string TargetParamSetterConverter::TargetLabel() const { return Label(parameter_.get()); }
std::string TargetParamSetterConverter::Describe() const {
    return "TargetParamSetterConverter " + TargetLabel() + " = " + std::to_string(value_);
}
std::string CopyPasteTargetParamSetterConverter::Describe() const {
    return "CopyPasteTargetParamSetterConverter " + TargetLabel();
}

std::string BitOfValueConverter::Describe() const { return "BitOfValueConverter " + std::to_string(bit_); }
std::string Merge16Bit32BitConverter::Describe() const {
    return std::string("Merge16Bit32BitConverter ") + (first_ ? "first" : "second");
}
std::string EvenOddChAndTgtSetterConverter::Describe() const {
    return ClassName(typeid(*this)) + " " + std::to_string(result_) + " " + TargetLabel() + " = " +
           std::to_string(SideValue());
}
std::string Dependency1stChValueConverter::Describe() const {
    return "Dependency1stChValueConverter " + Label(parameter_.get());
}

std::string ParamConverterBase::Describe() {
    std::string out = Name() + " " + Label(GetSourceParameter()) + " -> " + Label(GetTargetParameter());
    const std::string settings = Settings();
    if (!settings.empty())
        out += " " + settings;
    out += "\n";
    std::vector<std::string> lines;
    DescribeParts(lines);
    for (const std::string& line : lines)
        out += "  " + line + "\n";
    return out;
}

std::string ParamConverterBase::Settings() const { return {}; }

void ParamConverterBase::DescribeParts(std::vector<std::string>& lines) const {
    for (IParameter* p : dependencies_) {
        const bool onTarget = p->GetMixer() == target_ && target_ != source_;
        lines.push_back((onTarget ? "tdep " : "dep ") + Label(p));
    }
}

void CompositeParamConverter::DescribeParts(std::vector<std::string>& lines) const {
    ParamConverterBase::DescribeParts(lines);
    AddLines(lines, "filter ", filters_);
    AddLines(lines, "step ", steps_);
}

void IfThenElseConverter::DescribeParts(std::vector<std::string>& lines) const {
    CompositeParamConverter::DescribeParts(lines);
    AddLines(lines, "if ", conditions_);
    AddLines(lines, "then ", ifSteps_);
    AddLines(lines, "else ", elseSteps_);
}

void SwitchConverter::DescribeParts(std::vector<std::string>& lines) const {
    CompositeParamConverter::DescribeParts(lines);
    for (const auto& [filter, step] : cases_)
        lines.push_back("case " + filter->Describe() + ": " + step->Describe());
    if (default_)
        lines.push_back("default " + default_->Describe());
}

std::string CopyPasteWithMapConverter::Settings() const { return Pairs(map_); }

std::string DependentCopyPasteConverter::Settings() const { return "when " + DescribeValues(values_); }

std::string CopyIfNotExcludedValueConverter::Settings() const {
    return "excluded " + DescribeValues(excluded_) + " offset " + std::to_string(offset_);
}

std::string OffsetParamConverter::Settings() const { return "offset " + std::to_string(offset_); }

std::string DescribeConverter(IParameterConverter* converter) {
    if (!converter)
        return "none\n";
    if (auto* tree = dynamic_cast<ParamConverterBase*>(converter))
        return tree->Describe();
    return converter->Name() + "\n";
}

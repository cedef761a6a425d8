#pragma once

#include <map>
#include <string>
#include <memory>
#include <vector>

#include "mixport/MixerTypes.h"
#include "utilities/UtilitiesExport.h"

class IMixer;
class IParameter;

// Filters: a converter tree writes only where its filters pass. They see the
// source value and the dependent values in the order of AddDependency.
class UTILITIES_EXPORT IFilter {
public:
    virtual ~IFilter();
    virtual bool Pass(int value, const std::vector<int>& dependentValues) const = 0;
    // One line: the class and its settings (the class alone unless overridden).
    virtual std::string Describe() const;
};

// Passes when (value is one of values) equals pass.
class UTILITIES_EXPORT ValueFilter : public IFilter {
public:
    ValueFilter(std::vector<int> values, bool pass);
    bool Pass(int value, const std::vector<int>& dependentValues) const override;
    std::string Describe() const override;

private:
    std::vector<int> values_;
    bool pass_;
};

// Passes when (dependent value at index is one of values) equals pass. A
// converter without that dependency never passes.
class UTILITIES_EXPORT DependencyFilter : public IFilter {
public:
    DependencyFilter(std::vector<int> values, bool pass, int index);
    bool Pass(int value, const std::vector<int>& dependentValues) const override;
    std::string Describe() const override;

private:
    std::vector<int> values_;
    bool pass_;
    int index_;
};

// Passes when (value lies within lower..upper, both bounds included, a bound
// left open when its flag is false) equals inside.
class UTILITIES_EXPORT RangeFilter : public IFilter {
public:
    RangeFilter(bool useUpper, int upper, bool useLower, int lower, bool inside);
    bool Pass(int value, const std::vector<int>& dependentValues) const override;
    std::string Describe() const override;

private:
    bool useUpper_;
    int upper_;
    bool useLower_;
    int lower_;
    bool inside_;
};

// Value steps: each turns the value on its way to the target. A step may
// clear context.writeValue so that nothing is written at this position.
class UTILITIES_EXPORT IValueConverter {
public:
    virtual ~IValueConverter();
    virtual int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) = 0;
    // One line: the class and its settings (the class alone unless overridden).
    virtual std::string Describe() const;
};

class UTILITIES_EXPORT CopyValueConverter : public IValueConverter {
public:
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
};

class UTILITIES_EXPORT ConstantConverter : public IValueConverter {
public:
    explicit ConstantConverter(int constant);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    int constant_;
};

// value + offset.
class UTILITIES_EXPORT OffsetValueConverter : public IValueConverter {
public:
    explicit OffsetValueConverter(int offset);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    int offset_;
};

// Clamps the value to the range that model gives parameter at the target
// position. Takes ownership of the parameter.
class UTILITIES_EXPORT ClampToRangeValueConverter : public IValueConverter {
public:
    ClampToRangeValueConverter(IMixer* model, IParameter* parameter);
    ~ClampToRangeValueConverter() override;
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    IMixer* model_;
    std::unique_ptr<IParameter> parameter_;
};

// Replaces mapped values. With onlyMapped set a value the map does not list
// is not written; otherwise it passes unchanged.
class UTILITIES_EXPORT MapValueConverter : public IValueConverter {
public:
    MapValueConverter(std::map<int, int> map, bool onlyMapped);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    std::map<int, int> map_;
    bool onlyMapped_;
};

// A name word of four character codes: every byte the map lists is replaced.
class UTILITIES_EXPORT TitleConverter : public IValueConverter {
public:
    explicit TitleConverter(std::map<int, int> characterMap);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;

private:
    std::map<int, int> map_;
};

// value AND mask.
class UTILITIES_EXPORT BitValueAndConverter : public IValueConverter {
public:
    explicit BitValueAndConverter(int mask);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    int mask_;
};

// Puts the low `width` bits of the value into dependent value 0 at `bit`,
// keeping its other bits: the target word as it stands with one field changed.
// A field outside the 32-bit word (a negative bit, say) writes nothing.
class UTILITIES_EXPORT BitValueConverter : public IValueConverter {
public:
    BitValueConverter(int bit, int width);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    int bit_;
    int width_;
};

// One constant for even source channels, another for odd ones.
class UTILITIES_EXPORT EvenOddChannelConverter : public IValueConverter {
public:
    EvenOddChannelConverter(int even, int odd);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    int even_;
    int odd_;
};

// The low 16 bits of the value, read as a signed 16-bit number.
class UTILITIES_EXPORT Cast16BitTo32BitConverter : public IValueConverter {
public:
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
};

// One 16-bit half of a 32-bit value, as an unsigned 16-bit number: the high
// half for false (it goes to the lower-numbered of two 16-bit parameters, in
// the word order of the console records), the low half for true.
class UTILITIES_EXPORT Merge32Bit16BitConverter : public IValueConverter {
public:
    explicit Merge32Bit16BitConverter(bool lowHalf);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

private:
    bool lowHalf_;
};

// Besides passing the value on, writes a fixed value into another parameter
// of the model at the target position. Takes ownership of the parameter. A
// write the model refuses is left out; the value itself still goes on.
class UTILITIES_EXPORT TargetParamSetterConverter : public IValueConverter {
public:
    TargetParamSetterConverter(IMixer* model, IParameter* parameter, int value);
    ~TargetParamSetterConverter() override;
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;

protected:
    void Write(int value, const ConversionContext& context);
    // The label of the parameter written, "none" without one.
    std::string TargetLabel() const;
    int SideValue() const { return value_; }

private:
    IMixer* model_;
    std::unique_ptr<IParameter> parameter_;
    int value_;
};

// As TargetParamSetterConverter, writing the value itself.
class UTILITIES_EXPORT CopyPasteTargetParamSetterConverter : public TargetParamSetterConverter {
public:
    CopyPasteTargetParamSetterConverter(IMixer* model, IParameter* parameter);
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
    std::string Describe() const override;
};

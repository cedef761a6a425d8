#include "KX40ParameterConverterFactory.h"

#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "FactoryParts.h"
#include "TqKx40Tables.h"
#include "mixport/IMixer.h"
#include "utilities/ConverterTrees.h"
#include "utilities/CopyPasteParamConverter.h"
#include "utilities/Exceptions.h"
#include "utilities/ParameterIterator.h"
#include "utilities/ScaleSteps.h"

namespace tq {
namespace {

using namespace conv;

bool K40Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool K40Ends(const std::string& text, const char* tail) {
    const std::size_t n = std::char_traits<char>::length(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Fixed tables of the values the KX40 has a place for, each value to itself
// unless given otherwise; a value the KX40 has no place for is refused.
// The KX40's own list reads 0 as VARI too, which is what a TQ (or a show
// converted into one) holding 0 means.
const ValueTable kK40BusTypes{{0, 1}, {1, 1}, {2, 2}};                // VARI, FIXED
const ValueTable kK40Switches{{0, 0}, {1, 1}};
const ValueTable kK40GeqTypes{{0, 0}, {1, 1}, {2, 2}, {4, 4}, {5, 5}};  // none, GEQs, PEQ, automixer
const ValueTable kK40AutomixerGroups{{0, 0}, {1, 1}, {2, 2}};
const ValueTable kK40InputTypes{{0, 0}, {1, 1}, {2, 2}, {3, 3}};  // gate, ducking, compressor, expander
const ValueTable kK40SecondInputTypes{{2, 2}, {6, 6}};            // compressor, de-esser
const ValueTable kK40OutputTypes{{2, 2}, {3, 3}};                 // compressor, expander
const ValueTable kK40KeyInFilters{{0, 1}, {1, 2}, {2, 3}};        // HPF, LPF, BPF

// TQ values that name something the KX40 does not have in that place, where
// the KX40 keeping its own value is the faithful answer: a processor type
// its dynamics cannot take, an effect mounted in a GEQ rack (the KX40 keeps
// its effects in the plug-in racks). Where the show means something by the
// value, the run names each kind once, with the channels it met, instead of
// counting refused values.
struct K40Kept {
    int value;
    TargetKeepsOwn words;
};
const K40Kept kK40SecondInputKept[] = {
    {0, {"gate for an input's second dynamics", "input", "inputs"}},
    {1, {"ducker for an input's second dynamics", "input", "inputs"}},
    {3, {"expander for an input's second dynamics", "input", "inputs"}},
};
const K40Kept kK40MixKept[] = {
    {0, {"gate for a mix's dynamics", "mix", "mixes"}},
    {1, {"ducker for a mix's dynamics", "mix", "mixes"}},
    {6, {"de-esser for a mix's dynamics", "mix", "mixes"}},
};
const K40Kept kK40MatrixKept[] = {
    {0, {"gate for a matrix's dynamics", "matrix", "matrices"}},
    {1, {"ducker for a matrix's dynamics", "matrix", "matrices"}},
    {6, {"de-esser for a matrix's dynamics", "matrix", "matrices"}},
};
const K40Kept kK40StereoKept[] = {
    {0, {"gate for a stereo bus's dynamics", "stereo bus", "stereo buses"}},
    {1, {"ducker for a stereo bus's dynamics", "stereo bus", "stereo buses"}},
    {6, {"de-esser for a stereo bus's dynamics", "stereo bus", "stereo buses"}},
};
// Steps below 4 (20 Hz) are no frequency of the TQ's scale; a show converted
// from a console that starts its filters at 0 holds them.
const K40Kept kK40HpfKept[] = {
    {0, {"input high-pass filter below 20 Hz", "input", "inputs"}},
    {1, {"input high-pass filter below 20 Hz", "input", "inputs"}},
    {2, {"input high-pass filter below 20 Hz", "input", "inputs"}},
    {3, {"input high-pass filter below 20 Hz", "input", "inputs"}},
};
const K40Kept kK40KeyInFilterKept[] = {
    {0, {"key-in filter below 20 Hz", "input", "inputs"}},
    {1, {"key-in filter below 20 Hz", "input", "inputs"}},
    {2, {"key-in filter below 20 Hz", "input", "inputs"}},
    {3, {"key-in filter below 20 Hz", "input", "inputs"}},
};
// An effect mounted in a GEQ rack goes to the KX40's effect racks with its
// own values; the GEQ rack keeps the KX40's own, which loses nothing.
const K40Kept kK40GeqRackKept[] = {
    {3, {"effect in a GEQ rack", "GEQ rack", "GEQ racks"}},
};

// A TQ EQ band that carries a filter has one bypass; the KX40 keeps the
// band beside the filter and carries the band's bypass back only while the
// filter is off. A bypassed band under a filter that is on keeps the KX40's
// own, named per kind of channel (each kind counts its own channels).
struct K40FilterBand {
    const char* bypass;    // TQ
    const char* filterOn;  // TQ
    K40Kept kept[1];
};
const K40FilterBand kK40FilterBands[] = {
    {"kSceneInputEQ/kBypass4", "kInputEQ/kEQ4LPFOn",
     {{1, {"bypass of an input EQ band that holds the LPF", "input", "inputs"}}}},
    {"kSceneMixEQ/kBypass1", "kMixEQ/kEQ1HPFOn", {{1, {"bypass of a mix EQ band that holds the HPF or LPF", "mix", "mixes"}}}},
    {"kSceneMixEQ/kBypass4", "kMixEQ/kEQ4LPFOn", {{1, {"bypass of a mix EQ band that holds the HPF or LPF", "mix", "mixes"}}}},
    {"kSceneMatrixEQ/kBypass1", "kMatrixEQ/kEQ1HPFOn",
     {{1, {"bypass of a matrix EQ band that holds the HPF or LPF", "matrix", "matrices"}}}},
    {"kSceneMatrixEQ/kBypass4", "kMatrixEQ/kEQ4LPFOn",
     {{1, {"bypass of a matrix EQ band that holds the HPF or LPF", "matrix", "matrices"}}}},
    {"kSceneStereoEQ/kBypass1", "kStereoEQ/kEQ1HPFOn",
     {{1, {"bypass of a stereo EQ band that holds the HPF or LPF", "stereo bus", "stereo buses"}}}},
    {"kSceneStereoEQ/kBypass4", "kStereoEQ/kEQ4LPFOn",
     {{1, {"bypass of a stereo EQ band that holds the HPF or LPF", "stereo bus", "stereo buses"}}}},
};

// A mono input panned other than as PAN is a value the TQ's own rules never
// hold, which a show may still carry: the KX40 keeps its own, and the run
// names it.
const TargetKeepsOwn kK40MonoPanMode{"place for a pan mode other than PAN on a mono input", "input", "inputs"};

// Leaves a value other than `plain` to the KX40's own, and names it.
class K40OnlyPlain : public IValueConverter {
public:
    K40OnlyPlain(int plain, const TargetKeepsOwn* words) : plain_(plain), words_(words) {}
    int Convert(int value, const std::vector<int>&, ConversionContext& context) override {
        if (value != plain_) {
            context.writeValue = false;
            context.keptByTarget = words_;
        }
        return value;
    }
    std::string Describe() const override { return "K40OnlyPlain"; }

private:
    int plain_;
    const TargetKeepsOwn* words_;
};

// The KX40 keeps one mute safe for both channels of a stereo input (its
// stereo link copies the first channel's onto the second).
const TargetKeepsOwn kK40StereoMuteSafe{"mute safe of its own for a stereo input's second channel", "input",
                                        "inputs", "the first channel's"};

// Leaves a value of the list to the KX40's own, and says which. With a
// switch, the value is named only where the first dependent value (the
// processor's or filter's on switch) is on: what a switched-off processor or
// filter holds is heard nowhere, so the KX40 keeping its own loses nothing.
// A value that loses nothing anywhere is never named.
class K40KeepOwn : public IValueConverter {
public:
    enum class Named { Always, WhileOn, Never };
    template <std::size_t N>
    explicit K40KeepOwn(const K40Kept (&rows)[N], Named named = Named::Always)
        : rows_(rows), size_(N), named_(named) {}
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override {
        const bool on = named_ == Named::Always ||
                        (named_ == Named::WhileOn && !dependentValues.empty() && dependentValues[0] != 0);
        for (std::size_t i = 0; i < size_; ++i)
            if (rows_[i].value == value) {
                context.writeValue = false;
                if (on)
                    context.keptByTarget = &rows_[i].words;
            }
        return value;
    }
    std::string Describe() const override {
        if (named_ == Named::Always)
            return "K40KeepOwn";
        return named_ == Named::WhileOn ? "K40KeepOwn while on" : "K40KeepOwn unnamed";
    }

private:
    const K40Kept* rows_;
    std::size_t size_;
    Named named_;
};

// A stereo input's second channel (73, 75, ... 87) whose value differs from
// its first channel's: the KX40 keeps the first's, and says so.
class K40StereoSecondChannel : public IValueConverter {
public:
    K40StereoSecondChannel(IMixer* source, IParameter* parameter, const TargetKeepsOwn* words)
        : source_(source), parameter_(parameter), words_(words) {}
    int Convert(int value, const std::vector<int>&, ConversionContext& context) override {
        const int ch = context.sourceIndex;
        if (ch < 72 || ch % 2 == 0 ||
            source_->GetValue(parameter_.get(), ch - 1, parameter_->SubIndexStart()) == value)
            return value;
        context.writeValue = false;
        context.keptByTarget = words_;
        return value;
    }
    std::string Describe() const override { return "K40StereoSecondChannel"; }

private:
    IMixer* source_;
    std::unique_ptr<IParameter> parameter_;
    const TargetKeepsOwn* words_;
};

// The steps that take a TQ value back to the KX40's scale.
enum class K40Step { Copy, Times10, Times100, Back2, Back3, Back10, Back12, Back15 };

// A processor parameter of a TQ dynamics and, for each TQ type, the KX40
// processor parameter that holds it.
struct K40DynRoute {
    const char* parameter;  // TQ
    int type;
    const char* kx40;  // after the dynamics' "/Bank:0/"
    K40Step step;
};

const K40DynRoute kK40FirstInputRoutes[] = {
    {"kDynaAttack", 0, "Gate/Attack", K40Step::Copy},
    {"kDynaAttack", 1, "Ducking/Attack", K40Step::Copy},
    {"kDynaAttack", 2, "KX_Comp/Attack", K40Step::Copy},
    {"kDynaAttack", 3, "Expander/Attack", K40Step::Copy},
    {"kDynaDecay", 0, "Gate/Decay", K40Step::Back10},
    {"kDynaDecay", 1, "Ducking/Decay", K40Step::Back10},
    {"kDynaDecay", 2, "KX_Comp/Release", K40Step::Back10},
    {"kDynaDecay", 3, "Expander/Release", K40Step::Back10},
    {"kDynaHold", 0, "Gate/Hold", K40Step::Back12},
    {"kDynaHold", 1, "Ducking/Hold", K40Step::Back12},
    {"kDynaRange", 0, "Gate/Range", K40Step::Times100},
    {"kDynaRange", 1, "Ducking/Range", K40Step::Times100},
    {"kDynaGain", 2, "KX_Comp/Gain", K40Step::Times10},
    {"kDynaGain", 3, "Expander/Gain", K40Step::Times10},
    {"kDynaKnee", 2, "KX_Comp/Knee", K40Step::Copy},
    {"kDynaKnee", 3, "Expander/Knee", K40Step::Copy},
    {"kDynaRatio", 2, "KX_Comp/Ratio", K40Step::Back15},
    {"kDynaRatio", 3, "Expander/Ratio", K40Step::Back15},
    {"kDynaThreshold", 0, "Gate/Threshold", K40Step::Times10},
    {"kDynaThreshold", 1, "Ducking/Threshold", K40Step::Times10},
    {"kDynaThreshold", 2, "KX_Comp/Threshold", K40Step::Times10},
    {"kDynaThreshold", 3, "Expander/Threshold", K40Step::Times10},
};

// The TQ keeps the de-esser's frequency, Q and type in the release, gain and
// ratio of its second input dynamics.
const K40DynRoute kK40SecondInputRoutes[] = {
    {"kDynaAttack", 2, "KX_Comp/Attack", K40Step::Copy},
    {"kDynaRelease", 2, "KX_Comp/Release", K40Step::Back10},
    {"kDynaRelease", 6, "DeEsser/Frequency", K40Step::Back2},
    {"kDynaGain", 2, "KX_Comp/Gain", K40Step::Times10},
    {"kDynaGain", 6, "DeEsser/Q", K40Step::Back3},
    {"kDynaKnee", 2, "KX_Comp/Knee", K40Step::Copy},
    {"kDynaRatio", 2, "KX_Comp/Ratio", K40Step::Back15},
    {"kDynaRatio", 6, "DeEsser/Type", K40Step::Copy},
    {"kDynaThreshold", 2, "KX_Comp/Threshold", K40Step::Times10},
    {"kDynaThreshold", 6, "DeEsser/Threshold", K40Step::Times10},
};

const K40DynRoute kK40OutputRoutes[] = {
    {"kDynaAttack", 2, "KX_Comp/Attack", K40Step::Copy},
    {"kDynaAttack", 3, "Expander/Attack", K40Step::Copy},
    {"kDynaRelease", 2, "KX_Comp/Release", K40Step::Back10},
    {"kDynaRelease", 3, "Expander/Release", K40Step::Back10},
    {"kDynaGain", 2, "KX_Comp/Gain", K40Step::Times10},
    {"kDynaGain", 3, "Expander/Gain", K40Step::Times10},
    {"kDynaKnee", 2, "KX_Comp/Knee", K40Step::Copy},
    {"kDynaKnee", 3, "Expander/Knee", K40Step::Copy},
    {"kDynaRatio", 2, "KX_Comp/Ratio", K40Step::Back15},
    {"kDynaRatio", 3, "Expander/Ratio", K40Step::Back15},
    {"kDynaThreshold", 2, "KX_Comp/Threshold", K40Step::Times10},
    {"kDynaThreshold", 3, "Expander/Threshold", K40Step::Times10},
};

struct K40Dynamics {
    const char* tq;    // the TQ dynamics
    const char* kx40;  // the KX40 dynamics
    const K40DynRoute* routes;
    std::size_t routeCount;
};

const K40Dynamics kK40Dynamics[] = {
    {"kInputDynamics1", "/Mixing/InputChannel/Dynamics:0", kK40FirstInputRoutes, std::size(kK40FirstInputRoutes)},
    {"kInputDynamics2", "/Mixing/InputChannel/Dynamics:1", kK40SecondInputRoutes, std::size(kK40SecondInputRoutes)},
    {"kMixDynamics", "/Mixing/Mix/Dynamics:0", kK40OutputRoutes, std::size(kK40OutputRoutes)},
    {"kMatrixDynamics", "/Mixing/Matrix/Dynamics:0", kK40OutputRoutes, std::size(kK40OutputRoutes)},
    {"kStereoDynamics", "/Mixing/Stereo/Dynamics:0", kK40OutputRoutes, std::size(kK40OutputRoutes)},
};

// A TQ EQ band that carries a filter too: while the filter is on, the band's
// frequency is the filter's.
struct K40SharedBand {
    const char* tq;        // the band's frequency
    const char* filterOn;  // TQ
    const char* filter;    // KX40 frequency of the filter
};

const K40SharedBand kK40SharedBands[] = {
    {"kInputEQ/kEQ4F", "kInputEQ/kEQ4LPFOn", "/Mixing/InputChannel/LPF:0/Frequency"},
    {"kMixEQ/kEQ1F", "kMixEQ/kEQ1HPFOn", "/Mixing/Mix/HPF:0/Frequency"},
    {"kMixEQ/kEQ4F", "kMixEQ/kEQ4LPFOn", "/Mixing/Mix/LPF:0/Frequency"},
    {"kMatrixEQ/kEQ1F", "kMatrixEQ/kEQ1HPFOn", "/Mixing/Matrix/HPF:0/Frequency"},
    {"kMatrixEQ/kEQ4F", "kMatrixEQ/kEQ4LPFOn", "/Mixing/Matrix/LPF:0/Frequency"},
    {"kStereoEQ/kEQ1F", "kStereoEQ/kEQ1HPFOn", "/Mixing/Stereo/HPF:0/Frequency"},
    {"kStereoEQ/kEQ4F", "kStereoEQ/kEQ4LPFOn", "/Mixing/Stereo/LPF:0/Frequency"},
};

// Writes the value, as converted so far, to another KX40 parameter at the
// target channel, in place of the converter's own. A write the KX40 refuses
// is counted.
class K40WriteTo : public IValueConverter {
public:
    // texts: the numbers a text-valued parameter has a text for, null for others.
    K40WriteTo(IMixer* target, IParameter* parameter, const ValueTable* texts)
        : target_(target), parameter_(parameter), texts_(texts) {}
    int Convert(int value, const std::vector<int>&, ConversionContext& context) override {
        if (!context.writeValue)
            return value;
        context.writeValue = false;
        if (texts_ && !texts_->count(value)) {
            context.refused = true;
            return value;
        }
        try {
            target_->SetValue(parameter_.get(), context.targetIndex, value, parameter_->SubIndexStart());
        } catch (MixerException* e) {
            delete e;
            context.refused = true;
        }
        return value;
    }
    std::string Describe() const override { return "K40WriteTo " + parameter_->GetIdString(); }

private:
    IMixer* target_;
    std::unique_ptr<IParameter> parameter_;
    const ValueTable* texts_;
};

// Writes a value the converted one decides to another KX40 parameter at the
// target channel too; the converter's own value is written as well. A write
// the KX40 refuses is counted.
class K40AlsoWrite : public IValueConverter {
public:
    K40AlsoWrite(IMixer* target, IParameter* parameter, std::map<int, int> values)
        : target_(target), parameter_(parameter), values_(std::move(values)) {}
    int Convert(int value, const std::vector<int>&, ConversionContext& context) override {
        const auto also = values_.find(value);
        if (!context.writeValue || also == values_.end())
            return value;
        try {
            target_->SetValue(parameter_.get(), context.targetIndex, also->second, parameter_->SubIndexStart());
        } catch (MixerException* e) {
            delete e;
            context.refused = true;
        }
        return value;
    }
    std::string Describe() const override { return "K40AlsoWrite " + parameter_->GetIdString(); }

private:
    IMixer* target_;
    std::unique_ptr<IParameter> parameter_;
    std::map<int, int> values_;
};

// The steps of the route the first dependent value chooses; a value without
// a route writes nothing (the TQ value means nothing for that choice).
class K40Route : public IValueConverter {
public:
    void Add(int key, IValueConverter* step) { ways_[key].emplace_back(step); }
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override {
        const auto way = dependentValues.empty() ? ways_.end() : ways_.find(dependentValues[0]);
        if (way == ways_.end()) {
            context.writeValue = false;
            return value;
        }
        for (const auto& step : way->second)
            value = step->Convert(value, dependentValues, context);
        return value;
    }
    std::string Describe() const override {
        std::string out = "K40Route";
        for (const auto& [key, steps] : ways_) {
            out += " " + std::to_string(key) + ":";
            for (const auto& step : steps)
                out += " " + step->Describe();
        }
        return out;
    }

private:
    std::map<int, std::vector<std::unique_ptr<IValueConverter>>> ways_;
};

// The KX40 puts a GEQ rack's PEQ value written at channel c on rack c / 2:
// TQ rack r goes to channel 2r.
class K40EveryOtherChannel : public CompositeParamConverter {
public:
    using CompositeParamConverter::CompositeParamConverter;
    std::string Name() override { return "K40EveryOtherChannel"; }
    IConverterIterator* GetTargetIterator(IConversionDescription*) override {
        IParameter* p = GetTargetParameter();
        return p ? new ParameterIterator(p, 2) : nullptr;
    }
};

// The first value of a reverb, gate reverb or VRB-Q effect holds its variant,
// which the TQ keeps in the effect type (a gate reverb's with its first
// parameter).
class K40EffectFirstValue : public IValueConverter {
public:
    int Convert(int type, const std::vector<int>& dependentValues, ConversionContext& context) override {
        if (type >= 0 && type <= 3)
            return type;
        if (type >= 58 && type <= 60)
            return type - 58;
        if ((type == 5 || type == 6) && !dependentValues.empty() &&
            (dependentValues[0] == 0 || dependentValues[0] == 1))
            return 2 * (type - 5) + dependentValues[0];
        if (type == 5 || type == 6)
            context.refused = true;
        context.writeValue = false;
        return type;
    }
};

// The TQ keeps a Coral rack's plug-in by its name, four characters to each of
// the rack's first four values; the KX40 by its number in the Coral plug-in
// list, and packs its racks by the plug-in's slot size.
class K40CoralPlugin : public IValueConverter {
public:
    K40CoralPlugin(IMixer* source, IParameter* rack, bool slots) : source_(source), rack_(rack), slots_(slots) {}
    int Convert(int value, const std::vector<int>&, ConversionContext& context) override {
        std::string name;
        for (int word = 0; word < 4; ++word) {
            const auto bits = static_cast<std::uint32_t>(source_->GetValue(rack_.get(), context.sourceIndex, word));
            for (int b = 3; b >= 0; --b)
                name.push_back(static_cast<char>((bits >> (8 * b)) & 0xFF));
        }
        name = name.c_str();
        for (const Kx40Plugin& p : KX40CoralPlugins())
            if (name == p.name)
                return slots_ ? p.slotSize : p.number;
        // A name the KX40 has no plug-in for: the rack stays empty.
        context.writeValue = false;
        context.refused = !slots_;
        return value;
    }
    std::string Describe() const override { return slots_ ? "K40CoralPlugin slots" : "K40CoralPlugin number"; }

private:
    IMixer* source_;
    std::unique_ptr<IParameter> rack_;
    bool slots_;
};

// Runs a converter, then lets through only the numbers a value list has a
// text for; another number is refused and counted.
class K40TextsOnly : public IParameterConverter {
public:
    K40TextsOnly(std::unique_ptr<IParameterConverter> inner, const ValueTable* numbers)
        : inner_(std::move(inner)), numbers_(numbers) {}
    std::string Name() override { return inner_->Name(); }
    bool CanConvert(const int& value, const std::vector<int>& dependentValues) override {
        return inner_->CanConvert(value, dependentValues);
    }
    int Convert(const int& value, const std::vector<int>& dependentValues, ConversionContext& context) override {
        const int converted = inner_->Convert(value, dependentValues, context);
        return texts_.Convert(converted, dependentValues, context);
    }
    int GetStart() override { return inner_->GetStart(); }
    int GetEnd() override { return inner_->GetEnd(); }
    int SubIndexStart() override { return inner_->SubIndexStart(); }
    int SubIndexEnd() override { return inner_->SubIndexEnd(); }
    IParameter* GetSourceParameter() override { return inner_->GetSourceParameter(); }
    IParameter* GetTargetParameter() override { return inner_->GetTargetParameter(); }
    const std::vector<IParameter*>& GetDependentParameters() override { return inner_->GetDependentParameters(); }
    IConverterIterator* GetSourceIterator(IConversionDescription* d) override { return inner_->GetSourceIterator(d); }
    IConverterIterator* GetTargetIterator(IConversionDescription* d) override { return inner_->GetTargetIterator(d); }
    void Destroy() override { delete this; }

private:
    std::unique_ptr<IParameterConverter> inner_;
    const ValueTable* numbers_;
    CopyPasteValueWithTableConverter texts_{numbers_};
};

}  // namespace

KX40ParameterConverterFactory::KX40ParameterConverterFactory() {
    for (const InverseName& n : KX40Names())
        names_.emplace(n.tq, n.other);
    for (const Kx40BackTable& t : KX40BackTables())
        for (std::size_t i = 0; i < t.size; ++i)
            back_[t.table][t.rows[i].tq] = t.rows[i].kx40;
    for (const Kx40TextValues& v : KX40TextValues())
        for (std::size_t i = 0; i < v.size; ++i)
            textValues_[v.kx40][v.numbers[i]] = v.numbers[i];
    for (const Kx40Plugin& p : KX40EffectPlugins()) {
        effectTypes_[p.number] = p.number;
        effectSlots_[p.number] = p.slotSize;
    }
}

KX40ParameterConverterFactory::~KX40ParameterConverterFactory() = default;

const ValueTable* KX40ParameterConverterFactory::Texts(const std::string& kx40) const {
    const auto it = textValues_.find(kx40);
    return it == textValues_.end() ? nullptr : &it->second;
}

const ValueTable& KX40ParameterConverterFactory::Back(int n) const {
    static const ValueTable none;
    const auto it = back_.find(n);
    return it == back_.end() ? none : it->second;
}

bool KX40ParameterConverterFactory::CanConvertParameter(const std::string& name, IConversionDescription*) {
    return FindRefusal(KX40Refused(), name, false) == nullptr;
}

std::optional<std::string> KX40ParameterConverterFactory::LookupParameterMapping(const std::string& name,
                                                                                bool libraryConvert) {
    if (const auto it = names_.find(name); it != names_.end())
        return std::string(it->second);
    return ParameterConverterFactory::LookupParameterMapping(name, libraryConvert);
}

// A KX40 parameter that holds a text takes the numbers of its value list
// only: a number without a text would be written as the number itself.
IParameterConverter* KX40ParameterConverterFactory::CreateConverter(const std::string& name,
                                                                   const std::string& target, IMixer* source,
                                                                   IMixer* destination, bool libraryConvert) {
    const auto texts = textValues_.find(target);
    if (texts == textValues_.end())
        return Build(name, target, source, destination, libraryConvert);
    std::unique_ptr<IParameterConverter> built(Build(name, target, source, destination, libraryConvert));
    if (!built)
        built = std::make_unique<CopyPasteParamConverter>(name, target, source, destination);
    return new K40TextsOnly(std::move(built), &texts->second);
}

IParameterConverter* KX40ParameterConverterFactory::Build(const std::string& name, const std::string& target,
                                                         IMixer* source, IMixer* destination, bool libraryConvert) {
    const std::string& t = target;
    auto tree = std::make_unique<CompositeParamConverter>(name, target, source, destination);
    auto step = [&](K40Step s) -> IValueConverter* {
        switch (s) {
        case K40Step::Copy:
            return new CopyValueConverter;
        case K40Step::Times10:
            return new MultiplyValueConverter(10);
        case K40Step::Times100:
            return new MultiplyValueConverter(100);
        case K40Step::Back2:
            return new CopyPasteValueWithTableConverter(&Back(2));
        case K40Step::Back3:
            return new CopyPasteValueWithTableConverter(&Back(3));
        case K40Step::Back10:
            return new CopyPasteValueWithTableConverter(&Back(10));
        case K40Step::Back12:
            return new CopyPasteValueWithTableConverter(&Back(12));
        case K40Step::Back15:
            return new CopyPasteValueWithTableConverter(&Back(15));
        }
        return nullptr;
    };
    auto table = [&](const ValueTable& values) {
        tree->AddConverter(new CopyPasteValueWithTableConverter(&values));
        return tree.release();
    };
    auto steps = [&](std::initializer_list<IValueConverter*> list) {
        for (IValueConverter* s : list)
            tree->AddConverter(s);
        return tree.release();
    };

    // Effect racks: the plug-in, its slot size, its first value, and the
    // parameters routed by the effect's type.
    if (name == "kEffect/kEffectType/0")
        return steps({new MapValueConverter(std::map<int, int>(effectSlots_.begin(), effectSlots_.end()), true)});
    if (name == "kEffect/kEffectType")
        return table(effectTypes_);
    if (name == "kEffect/kEffectType/1") {
        tree->AddDependency("kEffect/kEffectParam1/0");
        return steps({new K40EffectFirstValue});
    }
    bool routed = false;
    auto route = std::make_unique<K40Route>();
    for (const Kx40EffectRoute& r : KX40EffectRoutes()) {
        if (name != r.tq)
            continue;
        routed = true;
        switch (r.back) {
        case Kx40Back::Copy:
            route->Add(r.type, new CopyValueConverter);
            break;
        case Kx40Back::Offset:
            route->Add(r.type, new OffsetValueConverter(r.argument));
            break;
        case Kx40Back::Times5Minus:
            route->Add(r.type, new OffsetValueConverter(-r.argument));
            route->Add(r.type, new MultiplyValueConverter(5));
            break;
        case Kx40Back::Table18:
            route->Add(r.type, new CopyPasteValueWithTableConverter(&Back(18)));
            break;
        case Kx40Back::Table19:
            route->Add(r.type, new CopyPasteValueWithTableConverter(&Back(19)));
            break;
        }
    }
    if (routed) {
        tree->AddDependency("kEffect/kEffectType");
        return steps({route.release()});
    }

    // Coral racks: the plug-in by its name.
    if (name == "kCoralEffect/kCoralEffName1" || name == "kCoralEffect/kCoralEffName1/SlotSize")
        return steps({new K40CoralPlugin(source, source->CreateParameter("kCoralEffect"),
                                         name == "kCoralEffect/kCoralEffName1/SlotSize")});

    // Dynamics: the type, the key-in and the processor of the channel's type.
    for (const K40Dynamics& d : kK40Dynamics) {
        const std::string group = std::string(d.tq) + "/";
        if (name.rfind(group, 0) != 0)
            continue;
        const std::string parameter = name.substr(group.size());
        const bool input = name.rfind("kInputDynamics", 0) == 0;
        if (parameter == "kDynaType") {
            if (name == "kInputDynamics1/kDynaType")
                return table(kK40InputTypes);
            // The type of a dynamics that is off is heard nowhere.
            tree->AddDependency(group + "kDynaOn");
            const auto whileOn = K40KeepOwn::Named::WhileOn;
            if (name == "kInputDynamics2/kDynaType")
                tree->AddConverter(new K40KeepOwn(kK40SecondInputKept, whileOn));
            else if (name == "kMixDynamics/kDynaType")
                tree->AddConverter(new K40KeepOwn(kK40MixKept, whileOn));
            else if (name == "kMatrixDynamics/kDynaType")
                tree->AddConverter(new K40KeepOwn(kK40MatrixKept, whileOn));
            else
                tree->AddConverter(new K40KeepOwn(kK40StereoKept, whileOn));
            return table(name == "kInputDynamics2/kDynaType" ? kK40SecondInputTypes : kK40OutputTypes);
        }
        if (parameter == "kDynaKeyIn")
            return input ? table(kK40Switches) : nullptr;
        if (parameter == "kDynaFilterType") {
            auto choice = std::make_unique<IfThenElseConverter>(name, target, source, destination);
            choice->AddDependency(group + "kDynaFilterOn");
            choice->AddCondition(new DependencyFilter({1}, true, 0));
            choice->AddIf(new CopyPasteValueWithTableConverter(&kK40KeyInFilters));
            // The KX40 keeps a switched-off filter as its type NONE. The type
            // the TQ remembers for a switched-off filter is heard nowhere and
            // is no loss.
            choice->AddElse(new ConstantConverter(0));
            return choice.release();
        }
        if (parameter == "kDynaFilterFreq") {
            tree->AddDependency(group + "kDynaFilterOn");
            return steps({new K40KeepOwn(kK40KeyInFilterKept, K40KeepOwn::Named::WhileOn), step(K40Step::Back2)});
        }
        if (parameter == "kDynaFilterQ")
            return steps({step(K40Step::Back3)});
        bool any = false;
        auto byType = std::make_unique<K40Route>();
        for (std::size_t i = 0; i < d.routeCount; ++i) {
            const K40DynRoute& r = d.routes[i];
            if (parameter != r.parameter)
                continue;
            any = true;
            byType->Add(r.type, step(r.step));
            const std::string kx40 = std::string(d.kx40) + "/Bank:0/" + r.kx40;
            if (kx40 != target)
                byType->Add(r.type, new K40WriteTo(destination, destination->CreateParameter(kx40), Texts(kx40)));
        }
        if (any) {
            tree->AddDependency(group + "kDynaType");
            return steps({byType.release()});
        }
        return nullptr;
    }

    // The bypass of an EQ band that shares its TQ band with a filter.
    for (const K40FilterBand& b : kK40FilterBands)
        if (name == b.bypass) {
            auto byFilter = std::make_unique<K40Route>();
            byFilter->Add(0, new CopyValueConverter);
            byFilter->Add(1, new K40KeepOwn(b.kept));
            tree->AddDependency(b.filterOn);
            return steps({byFilter.release()});
        }
    if (name == "kMuteSafeInput/kMuteSafeOn")
        return steps({new K40StereoSecondChannel(source, source->CreateParameter(name), &kK40StereoMuteSafe)});

    // EQ bands that share their TQ band with a filter.
    for (const K40SharedBand& b : kK40SharedBands)
        if (name == b.tq) {
            auto byFilter = std::make_unique<K40Route>();
            byFilter->Add(0, step(K40Step::Back2));
            byFilter->Add(1, step(K40Step::Back2));
            byFilter->Add(1, new K40WriteTo(destination, destination->CreateParameter(b.filter), Texts(b.filter)));
            tree->AddDependency(b.filterOn);
            return steps({byFilter.release()});
        }

    // GEQ racks' PEQ values, every other channel.
    if (K40Ends(t, "/0-31")) {
        auto rack = std::make_unique<K40EveryOtherChannel>(name, target, source, destination);
        if (K40Has(t, "/NotchFilter:") && K40Has(t, "/Frequency"))
            rack->AddConverter(new CopyPasteValueWithTableConverter(&Back(17)));
        else if (K40Has(t, "/Frequency"))
            rack->AddConverter(step(K40Step::Back2));
        else if (K40Ends(t, "/Q/0-31"))
            rack->AddConverter(step(K40Step::Back3));
        else if (K40Ends(t, "/Gain/0-31"))
            rack->AddConverter(step(K40Step::Times10));
        return rack.release();
    }
    if (t.rfind("/Mixing/GEQRack2/", 0) == 0) {
        if (t == "/Mixing/GEQRack2/Type:0") {
            tree->AddConverter(new K40KeepOwn(kK40GeqRackKept, K40KeepOwn::Named::Never));
            return table(kK40GeqTypes);
        }
        if (K40Ends(t, "/Gain:0"))
            return steps({step(K40Step::Times10)});
        // A link names the rack pair by the number of its first rack (TQ k),
        // the pair after it (k + 1), or none.
        static const std::regex link(R"(/GEQLink/(\d+)$)");
        std::smatch m;
        if (std::regex_search(t, m, link) && std::stoi(m[1]) % 2 == 1) {
            const int k = std::stoi(m[1]);
            auto pairs = std::make_unique<SwitchConverter>(name, target, source, destination);
            pairs->AddCase(new ValueFilter({0}, true), new ConstantConverter(0));
            pairs->AddCase(new ValueFilter({k}, true), new ConstantConverter(1));
            pairs->AddCase(new ValueFilter({k + 1}, true), new ConstantConverter(2));
            return pairs.release();
        }
        return nullptr;
    }
    if (t == "/Mixing/TollandAutomixer/Channel/Group")
        return table(kK40AutomixerGroups);

    // Values the KX40 to TQ trees scale or look up.
    static const std::regex level(
        R"(/(Fader|ToMatrix:\d+|ToMix:\d+|DirectOut|Surround/LFE)/Level(/72-87)?$|/SurroundBus:\d/Level:0$)");
    if (std::regex_search(t, level))
        return steps({new CopyPasteValueWithTableConverter(&Back(1))});
    if (t == "/Mixing/DCA/Fader/On")
        return steps({new CopyPasteValueWithTableConverter(&Back(8))});
    if (t == "/Mixing/Mix/BusType")
        return table(kK40BusTypes);
    if (name == "kInputPan/kPanMode")
        return steps({new K40OnlyPlain(0, &kK40MonoPanMode)});
    // The KX40 model marks the even channel of a pair itself. A TQ mix pair
    // pans as a balance: the KX40 pair does so, and carries its pans back,
    // only with the pan type BALANCE (3), written before the pans.
    if (t == "/Mixing/Mix/Signal/Relation")
        return steps({new CopyPasteValueWithTableConverter(&kK40Switches),
                      new K40AlsoWrite(destination, destination->CreateParameter("/Mixing/Mix/ToStereo/PanType"),
                                       {{0, 0}, {1, 3}})});
    if (t == "/Mixing/Matrix/Signal/Relation")
        return table(kK40Switches);
    if (K40Ends(t, "/DirectOut/Point"))
        return steps({new CopyPasteValueWithTableConverter(&Back(5))});
    if (t == "/Mixing/InputChannel/Insert/Point")
        return steps({new CopyPasteValueWithTableConverter(&Back(6))});
    if (K40Ends(t, "/Insert/Point"))
        return steps({new CopyPasteValueWithTableConverter(&Back(7))});
    if (K40Has(t, "/Input/Gain") || K40Has(t, "/Delay/Time") || K40Ends(t, "/Attenuator/Gain"))
        return steps({step(K40Step::Times10)});
    if (t == "/Mixing/InputChannel/HPF:0/Frequency") {
        tree->AddDependency("kInputHPF/kEQHPFOn");
        return steps({new K40KeepOwn(kK40HpfKept, K40KeepOwn::Named::WhileOn), step(K40Step::Back2)});
    }
    if (t == "/Mixing/InputChannel/HPF:0/Slope")
        return steps({new CopyPasteValueWithTableConverter(&Back(14))});
    if (K40Has(t, "/PEQ:0/Bank:0/")) {
        if (K40Ends(t, "Shelving/On")) {
            // Band type 2 is the band's filter, which comes back through its
            // own switch.
            tree->AddFilter(new ValueFilter({2}, false));
            return table(kK40Switches);
        }
        if (K40Ends(t, "Shelving/Q"))
            return steps({new CopyPasteValueWithTableConverter(&Back(4))});
        if (K40Ends(t, "/Gain"))
            return steps({step(K40Step::Times10)});
        if (K40Ends(t, "/Frequency"))
            return steps({step(K40Step::Back2)});
        if (K40Ends(t, "/Q"))
            return steps({step(K40Step::Back3)});
    }
    return ParameterConverterFactory::CreateConverter(name, target, source, destination, libraryConvert);
}

}  // namespace tq

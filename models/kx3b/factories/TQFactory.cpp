// The KX3B to TQ converter factory: which KX3B names convert, their TQ names
// and the converter trees that carry their values.
#include <memory>

#include "Factories.h"
#include "FactorySupport.h"
#include "KX3BTables.h"
#include "mixport/IMixer.h"
#include "mixport/OptionKeys.h"

namespace kx3b {

using namespace tree;

namespace {

// The effect parameter trees; null for an effect name none of them takes.
IParameterConverter* TqEffectTree(int a, int b, const Names& n) {
    auto typed = [&](std::vector<int> types, bool pass, IValueConverter* step) {
        return TypeFiltered(n, std::move(types), pass, step);
    };
    if (IsEffect(a, b, {{1, 0}}))
        return MergeOrCast(n, "kEffect/kEffectParam2/0", {49, 61}, {7, 9, 10});
    if (IsEffect(a, b, {{1, 1}, {2, 2}, {3, 3}})) {
        static const char* const clamp[] = {"kEffect/kEffectParam4/0", "kEffect/kEffectParam5/0",
                                            "kEffect/kEffectParam6/0"};
        CompositeParamConverter* t = typed({49, 61}, true, new OffsetValueConverter(-840));
        t->AddConverter(new ClampToRangeValueConverter(n.targetModel, OptionalParameter(n.targetModel, clamp[a - 1])));
        t->AddConverter(Cast());
        return t;
    }
    if (IsEffect(a, b, {{2, 0}}))
        return MergeOrCast(n, nullptr, {7, 9, 10, 49, 61}, {21});
    // Second halves of a 32-bit TQ value: the TQ parameter itself is the
    // target dependency whose other half they keep.
    static const std::vector<SecondHalfRow> seconds = {{2, 1, "kEffect/kEffectParam1/0", {7, 9, 10}},
                                                       {4, 1, "kEffect/kEffectParam2/0", {10}},
                                                       {6, 2, "kEffect/kEffectParam3/0", {10}},
                                                       {8, 1, "kEffect/kEffectParam4/0", {10}},
                                                       {9, 3, "kEffect/kEffectParam7/0", {41}},
                                                       {11, 2, "kEffect/kEffectParam8/0", {41}}};
    if (IParameterConverter* t = SecondHalfTree(a, b, n, seconds))
        return t;
    if (IsEffect(a, b, {{3, 0}}))
        return typed({7, 9, 10, 21, 49, 61}, false, Cast());
    if (IsEffect(a, b, {{3, 2}})) {
        SwitchConverter* t = Switch(n, true);
        AddTargetDependency(t, n, "kEffect/kEffectParam2/0");
        t->AddCase(DF({10}, true), Merge(true));
        t->AddCase(DF({21}, true), Merge(false));
        t->AddCase(DF({9, 7}, true), Cast());
        return t;
    }
    if (IsEffect(a, b, {{4, 2}, {5, 2}, {6, 1}}))
        return typed({7, 9, 21}, true, Cast());
    if (IsEffect(a, b, {{4, 0}, {5, 0}}))
        return typed({7, 9, 21, 10, 49, 61}, false, Cast());
    if (IsEffect(a, b, {{4, 3}, {5, 4}, {6, 4}, {7, 3}, {7, 4}, {7, 6}, {8, 3}, {8, 4}, {8, 6}, {9, 4}, {9, 5},
                        {9, 6}, {10, 4}, {10, 5}, {10, 6}, {11, 5}, {11, 6}, {11, 7}, {12, 1}, {13, 1}, {14, 1},
                        {15, 1}, {16, 3}}))
        return typed({61}, true, Cast());
    if (IsEffect(a, b, {{4, 4}, {5, 3}, {7, 5}, {8, 5}, {11, 4}, {15, 5}, {16, 2}, {17, 2}, {18, 2}, {19, 2},
                        {21, 1}, {22, 1}, {23, 1}, {24, 1}}))
        return typed({49}, true, Cast());
    if (IsEffect(a, b, {{5, 1}})) {
        CompositeParamConverter* t = Composite(n, true);
        t->AddDependency("kEffect/kEffectParam3/0");
        t->AddFilter(DF({10}, true));
        t->AddConverter(Merge(true));
        return t;
    }
    if (IsEffect(a, b, {{6, 0}}))
        return MergeOrCast(n, nullptr, {7, 9, 10, 21, 49, 61}, {39, 41});
    if (IsEffect(a, b, {{6, 3}})) {
        CompositeParamConverter* t = typed({49}, true,
                                           new ClampToRangeValueConverter(
                                               n.targetModel, OptionalParameter(n.targetModel, "kEffect/kEffectParam18/0")));
        t->AddConverter(Cast());
        return t;
    }
    if (IsEffect(a, b, {{7, 0}})) {
        IfThenElseConverter* t = IfThenElse(n, true);
        t->AddFilter(DF({7, 21, 9, 39, 41, 10}, false));
        t->AddCondition(DF({49, 61}, true));
        t->AddIf(Const(720));
        t->AddElse(Cast());
        return t;
    }
    if (IsEffect(a, b, {{7, 2}})) {
        SwitchConverter* t = Switch(n, true);
        AddTargetDependency(t, n, "kEffect/kEffectParam6/0");
        t->AddCase(DF({7, 9, 21}, true), Cast());
        t->AddCase(DF({39, 41}, true), Merge(false));
        return t;
    }
    if (IsEffect(a, b, {{7, 1}}))
        return typed({10}, true, Merge(true));
    if (IsEffect(a, b, {{8, 0}}))
        return typed({10, 7, 9, 39, 41, 49, 61}, false, Cast());
    if (IsEffect(a, b, {{8, 2}})) {
        SwitchConverter* t = Switch(n, true);
        t->AddCase(DF({7, 9, 39}, true), Cast());
        t->AddCase(DF({41}, true), Merge(true));
        return t;
    }
    if (IsEffect(a, b, {{9, 0}, {10, 0}}))
        return typed({9, 10, 39, 41, 61}, false, Cast());
    if (IsEffect(a, b, {{10, 2}}))
        return typed({41}, true, Merge(true));
    if (IsEffect(a, b, {{11, 0}}))
        return typed({9, 39, 41, 10, 49, 61}, false, Cast());
    if (IsEffect(a, b, {{20, 1}}))
        return typed({10, 49}, true, Cast());
    if (IsEffect(a, b, {{9, 1}, {10, 1}, {11, 1}, {12, 2}, {13, 2}, {14, 2}, {15, 2}, {16, 1}, {17, 1}, {18, 1},
                        {19, 1}}))
        return typed({10}, true, Cast());
    if (IsEffect(a, b, {{9, 2}, {10, 3}, {11, 3}}))
        return typed({9, 39}, true, Cast());
    if (IsEffect(a, b, {{12, 4}}))
        return typed({9, 39, 49}, true, Cast());
    if (IsEffect(a, b, {{13, 0}, {14, 0}}))
        return typed({7, 21, 9, 39, 41, 10, 61}, false, Cast());
    if (b == 0 && (a == 12 || (a >= 15 && a <= 27) || a == 29))
        return typed({7, 21, 9, 39, 41, 10, 49, 61}, false, Cast());
    if (b == 0 && a >= 30 && a <= 32)
        return typed({7, 21, 9, 39, 41, 10}, false, Cast());
    return nullptr;
}

// Tests 22 to 24: the effect names that follow the table.
IParameterConverter* TqEffectAfterTable(int a, int b, const Names& n) {
    if (a == 28 && b == 0) {
        IfThenElseConverter* t = IfThenElse(n, true);
        t->AddFilter(DF({7, 21, 9, 39, 41, 10, 49}, false));
        t->AddCondition(DF({61}, true));
        t->AddIf(Const(1));
        t->AddElse(Copy());
        return t;
    }
    if (b == 3 && a >= 12 && a <= 15)
        return TypeFiltered(n, {41}, true, Cast());
    if (b == 4 && a >= 13 && a <= 15)
        return TypeFiltered(n, {39}, true, Cast());
    return nullptr;
}

}  // namespace

bool TQParameterConverterFactory::CanConvertParameter(const std::string& label, IConversionDescription* description) {
    if (!description)
        return true;
    if (label == "kInputPan/kChannelPan/1")
        return false;
    return !(StartsWith(label, "kMixGroup/kMuteAssign/") && EndsWith(label, "/17-24"));
}

std::optional<std::string> TQParameterConverterFactory::LookupParameterMapping(const std::string& label,
                                                                               bool libraryMode) {
    if (const char* target = FindPair(kTqNames, kTqNameCount, label.c_str()))
        return std::string(target);
    return ParameterConverterFactory::LookupParameterMapping(label, libraryMode);
}

bool TQParameterConverterFactory::RemapDestParam(const std::string& label, std::string& targetLabel,
                                                 IConversionDescription* description) {
    if (label == "kInputAttenuator" && OptionSet(description, OptionKeys::KX3BAttenuatorTQDigitalGain)) {
        targetLabel = "kInputDigitalGain/kDigiGain";
        return true;
    }
    return ParameterConverterFactory::RemapDestParam(label, targetLabel, description);
}

IParameterConverter* TQParameterConverterFactory::CreateConverter(const std::string& src, const std::string& dst,
                                                                  IMixer* source, IMixer* target,
                                                                  bool libraryMode) {
    // Channels 1 to 48 once more under their "/1-48" names: TQ stores these
    // under the same names, so they take the conversion of the full-range
    // name (a compressor type 3 must not land as an expander). The pans have
    // trees of their own below.
    static constexpr const char kFirst48[] = "/1-48";
    if (EndsWith(src, kFirst48) && !IsOneOf(src, {"kInputPan/1-48", "kInputToMixPan/1-48", "kInputToMixPan/2/1-48"}))
        return CreateConverter(src.substr(0, src.size() - (sizeof kFirst48 - 1)), dst, source, target, libraryMode);
    const Names n{src, dst, source, target};
    auto base = [&] { return ParameterConverterFactory::CreateConverter(src, dst, source, target, libraryMode); };
    bool useBase = false;
    if (IParameterConverter* t = SharedChannelTree(n, libraryMode, useBase))
        return t;
    if (useBase)
        return base();
    if (src == "kInputPan/kPanMode/1") {
        CompositeParamConverter* t = Composite(n);
        t->AddConverter(Map({{0, 0}, {1, 0}, {2, 0}, {3, 3}}));
        return t;
    }
    if (src == "kDCAName/kNameShort") {
        CompositeParamConverter* t = Composite(n);
        t->AddConverter(new TargetParamSetterConverter(target, OptionalParameter(target, "kDCAName/kNameShort2"), 0));
        t->AddConverter(Copy());
        return t;
    }
    if (src == "kEffect") {
        // KX3B's effects land on TQ racks 1-4, which a TQ memory starts with
        // graphic EQs mounted. The rack is mounted as an effect with the
        // first effect values (this name comes before the effect's others in
        // every table): mounted later, TQ would reset the effect to its
        // type's defaults.
        CompositeParamConverter* t = Composite(n);
        t->AddConverter(
            new TargetParamSetterConverter(target, OptionalParameter(target, "kRackMountEffect/kRackMountType"), 3));
        t->AddConverter(Copy());
        return t;
    }
    if (src == "kInputComp/kCompKeyIn") {
        CompositeParamConverter* t = Composite(n);
        t->AddDependency("kInputComp/kCompType");
        t->AddFilter(DF({0, 2, 3}, true));
        t->AddConverter(Copy());
        return t;
    }
    if (IsOneOf(src, {"kMatrixComp/kCompType", "kStereoComp/kCompType", "kMixComp/kCompType"}))
        return new OffsetParamConverter(src, dst, source, target, 2);
    if (src == "kMatrixComp/kCompKeyIn" || src == "kMixComp/kCompKeyIn") {
        CompositeParamConverter* t = Composite(n);
        if (src == "kMatrixComp/kCompKeyIn")
            t->AddFilter(VF({14, 15, 16, 17}, false));
        else
            t->AddFilter(VF({0, 1, 2, 3, 4, 5}, true));
        t->AddConverter(Copy());
        return t;
    }
    if (src == "kStereoComp/kCompKeyIn") {
        CompositeParamConverter* t = Composite(n);
        t->AddFilter(new RangeFilter(true, 13, true, 6, false));
        t->AddConverter(Map({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {14, 6}, {15, 7}, {16, 8}, {17, 8}}));
        return t;
    }
    if (IsOneOf(src, {"kMatrixInsert/kInsertLocation", "kStereoInsert/kInsertLocation",
                      "kInputInsert/kInsertLocation", "kMixInsert/kInsertLocation"})) {
        CompositeParamConverter* t = Composite(n);
        t->AddConverter(Map({{2, 1}, {3, 2}}));
        return t;
    }
    if (src == "kInputDirectOut/kDirectOutLocation/1")
        return new ClampToSmallestRangeValueConverter(src, dst, source, target);
    if (src == "kMixType/kMixTypeFix") {
        CompositeParamConverter* t = Composite(n);
        t->AddConverter(new OffsetValueConverter(1));
        return t;
    }
    if (src == "kSceneSurroundMode/kSurroundMode") {
        IfThenElseConverter* t = IfThenElse(n);
        t->AddDependency("kSceneSurroundMode/kSurroundMode");
        t->AddCondition(DF({2}, false));
        t->AddIf(Const(0));
        t->AddElse(Const(1));
        return t;
    }
    for (const char* prefix : {"kInputDCA/kDCAAssign", "kMatrixDCA/kDCAAssign", "kMixDCA/kDCAAssign",
                               "kStereoDCA/kDCAAssign", "kInputMute/kMuteAssign", "kMatrixGroup/kMuteAssign",
                               "kMixGroup/kMuteAssign", "kStereoGroup/kMuteAssign"})
        if (StartsWith(src, prefix)) {
            CompositeParamConverter* t = Composite(n);
            t->AddConverter(new BitOfValueConverter(GroupBit(src)));
            return t;
        }
    if (src == "kInputAttenuator") {
        IfThenElseConverter* t = IfThenElse(n);
        t->AddCondition(new RangeFilter(true, 0, false, 0, false));
        t->AddIf(new CopyPasteTargetParamSetterConverter(target, OptionalParameter(target, "kInputDigitalGain/kDigiGain")));
        t->AddIf(Copy());
        t->AddElse(Copy());
        return t;
    }
    if (IParameterConverter* t = EffectTypeOrTitle(n))
        return t;
    int a = 0, b = 0;
    const bool effect = SplitEffectParam(src, a, b);
    if (effect) {
        if (IParameterConverter* t = TqEffectTree(a, b, n))
            return t;
        if (IParameterConverter* t = TqEffectAfterTable(a, b, n))
            return t;
    }
    if (IsOneOf(src, {"kInputPan/1-48", "kInputToMixPan/1-48", "kInputToMixPan/2/1-48"})) {
        if (libraryMode)
            return base();
        IfThenElseConverter* t = IfThenElse(n);
        t->AddDependency("kInputPan/kPanMode");
        t->AddCondition(DF({3}, false));
        t->AddIf(Copy());
        t->AddElse(new EvenOddChannelConverter(-63, 63));
        return t;
    }
    if (StartsWith(src, "kEffect/kEffectParam")) {
        CompositeParamConverter* t = Composite(n);
        t->AddConverter(Cast());
        return t;
    }
    if (src == "kSceneFadeTimeEnable/IndividualMode") {
        CompositeParamConverter* t = Composite(n);
        t->AddConverter(Const(1));
        return t;
    }
    if (src == "kSceneInputFadeTime/kFadeLevelOn") {
        CompositeParamConverter* t = Composite(n);
        t->AddConverter(
            new Dependency1stChValueConverter(source, OptionalParameter(source, "kSceneFadeTimeEnable/kFadePanOn"), 1));
        return t;
    }
    const bool band1 = IsOneOf(src, {"kPEQ/kEQ1HPFOn", "kPEQ/kEQ1G", "kPEQ/kEQ1F"});
    const bool band8 = IsOneOf(src, {"kPEQ/kEQ8LPFOn", "kPEQ/kEQ8G", "kPEQ/kEQ8F"});
    if (band1 || band8) {
        if (!libraryMode)
            return base();
        const char* type = band1 ? "kPEQ/kEQ1Type" : "kPEQ/kEQ8Type";
        if (EndsWith(src, "On")) {
            CompositeParamConverter* t = Composite(n);
            t->AddDependency(type);
            t->AddFilter(DF({2}, true));
            t->AddConverter(Copy());
            return t;
        }
        if (EndsWith(src, "G")) {
            IfThenElseConverter* t = IfThenElse(n);
            t->AddDependency(type);
            t->AddCondition(DF({2}, true));
            t->AddIf(Const(0));
            t->AddElse(Copy());
            return t;
        }
        CompositeParamConverter* t = Composite(n);
        t->AddConverter(Copy());
        t->AddConverter(new CopyPasteTargetParamSetterConverter(
            target, OptionalParameter(target, band1 ? "kPEQ/kPEQHPFFreq" : "kPEQ/kPEQLPFFreq")));
        return t;
    }
    return base();
}

IConverterIterator* TQParameterConverterFactory::CreateIterator(IParameter* parameter,
                                                                IConversionDescription* description) {
    if (parameter && parameter->GetIdString() == "kSceneCenterBusControl/kCenterBusControl")
        return new ConstantIterator(0, 0);
    return ParameterConverterFactory::CreateIterator(parameter, description);
}

}  // namespace kx3b

// The KX3B to JN8S converter factory: which KX3B names convert under the
// request's options, their JN8S names, the converter trees and the position
// walks that line KX3B channels up with JN8S channels.
#include <memory>

#include "Factories.h"
#include "FactorySupport.h"
#include "KX3BTables.h"
#include "mixport/IConversionDescription.h"
#include "mixport/IMixer.h"
#include "mixport/OptionKeys.h"

namespace kx3b {

using namespace tree;

namespace {

bool IsRefusedEffect(const std::string& label) {
    int a = 0, b = 0;
    return SplitEffectParam(label, a, b) &&
           IsEffect(a, b, {{1, 1},  {2, 2},  {3, 3},  {4, 3},  {4, 4},  {5, 4},  {6, 3},  {6, 4},
                           {7, 3},  {7, 4},  {7, 5},  {7, 6},  {8, 3},  {8, 4},  {8, 5},  {8, 6},
                           {9, 4},  {9, 5},  {9, 6},  {10, 4}, {10, 5}, {10, 6}, {11, 4}, {11, 5},
                           {11, 6}, {11, 7}, {15, 5}, {16, 3}, {21, 1}, {22, 1}, {23, 1}, {24, 1}});
}

bool IsMixCompOrEq17To24(const std::string& label) {
    return (StartsWith(label, "kMixComp/kComp") && EndsWith(label, "/17-24")) || label == "kMixEQ/17-24";
}

// The KX3B matrices, dropped while mixes 17 to 24 feed the JN8S matrices.
bool IsMatrixName(const std::string& label) {
    return IsOneOf(label, {"kMatrixBalance/1", "kMatrixEQ", "kMatrixFader", "kMatrixInsert/kInsertLocation",
                           "kMatrixInsert", "kMatrixOn", "kMatrixPair", "kMixToMatrixPan",
                           "kNameMatrixModule/kNameShort", "kMuteSafeMatrix/kMuteSafeOn"}) ||
           (StartsWith(label, "kMatrixComp/kComp") && label.find('/', 12) == std::string::npos) ||
           StartsWith(label, "kMatrixGroup/kMuteAssign") || StartsWith(label, "kMixToMatrixLevel/kMatrix") ||
           StartsWith(label, "kStereoToMatrix/");
}

// Mixes 17 to 24 and the second input send, dropped without that option.
bool IsMix17To24Name(const std::string& label) {
    return IsOneOf(label, {"kInputToMix/2", "kMixBalance/2", "kMixFader/17-24", "kMixInsert/kInsertLocation/17-24",
                           "kMixInsert/17-24", "kMixOn/17-24", "kMixPair/17-24", "kNameMixModule/kNameShort/17-24",
                           "kMuteSafeMix/kMuteSafeOn/17-24"}) ||
           StartsWith(label, "kInputToMixPan/2") || IsMixCompOrEq17To24(label) ||
           (StartsWith(label, "kMixGroup/kMuteAssign/") && EndsWith(label, "/17-24"));
}

bool IsInputChannelDynamicsName(const std::string& label) {
    return StartsWith(label, "kInputComp") || StartsWith(label, "kInputDirectOut") ||
           StartsWith(label, "kInputInsert") || StartsWith(label, "kInputGate");
}

// Rule 15: the effect type, titles and effect parameters by exact name.
IParameterConverter* Jn8sEffectTree(const std::string& src, const Names& n) {
    if (IParameterConverter* t = EffectTypeOrTitle(n))
        return t;
    int a = 0, b = 0;
    if (!SplitEffectParam(src, a, b))
        return nullptr;
    auto typed = [&](std::vector<int> types, bool pass, IValueConverter* step) {
        return TypeFiltered(n, std::move(types), pass, step);
    };
    if (IsEffect(a, b, {{1, 0}}))
        return MergeOrCast(n, "kEffect/kEffectParam2/0", {}, {7, 9, 10});
    if (IsEffect(a, b, {{2, 0}}))
        return MergeOrCast(n, nullptr, {7, 9, 10}, {21});
    static const std::vector<SecondHalfRow> seconds = {{2, 1, "kEffect/kEffectParam1/0", {7, 9, 10}},
                                                       {4, 1, "kEffect/kEffectParam2/0", {10}},
                                                       {6, 2, "kEffect/kEffectParam3/0", {10}},
                                                       {8, 2, "kEffect/kEffectParam4/0", {10}},
                                                       {9, 3, "kEffect/kEffectParam7/0", {41}},
                                                       {11, 3, "kEffect/kEffectParam8/0", {41}}};
    if (IParameterConverter* t = SecondHalfTree(a, b, n, seconds))
        return t;
    if (IsEffect(a, b, {{3, 0}, {4, 0}}))
        return typed({7, 9, 10, 21}, false, Cast());
    if (IsEffect(a, b, {{3, 1}})) {
        CompositeParamConverter* t = Composite(n, true);
        t->AddDependency("kEffect/kEffectParam4/0");
        t->AddFilter(DF({7, 9, 10}, false));
        t->AddConverter(Cast());
        return t;
    }
    if (IsEffect(a, b, {{3, 2}})) {
        SwitchConverter* t = Switch(n, true);
        AddTargetDependency(t, n, "kEffect/kEffectParam2/0");
        t->AddCase(DF({10}, true), Merge(true));
        t->AddCase(DF({21}, true), Merge(false));
        t->AddCase(DF({7, 9}, true), Cast());
        return t;
    }
    if (IsEffect(a, b, {{4, 2}, {5, 3}, {6, 1}}))
        return typed({7, 9, 21}, true, Cast());
    if (IsEffect(a, b, {{5, 1}}))
        return typed({7, 9, 10, 21}, false, Cast());
    if (IsEffect(a, b, {{5, 2}})) {
        CompositeParamConverter* t = Composite(n, true);
        t->AddDependency("kEffect/kEffectParam6/0");
        t->AddFilter(DF({10}, true));
        t->AddConverter(Merge(true));
        return t;
    }
    if (IsEffect(a, b, {{6, 0}}))
        return MergeOrCast(n, nullptr, {10}, {39, 41});
    if (IsEffect(a, b, {{7, 0}}))
        return typed({7, 9, 10, 21, 39, 41}, false, Cast());
    if (IsEffect(a, b, {{7, 1}})) {
        SwitchConverter* t = Switch(n, true);
        AddTargetDependency(t, n, "kEffect/kEffectParam6/0");
        t->AddCase(DF({7, 9, 21}, true), Cast());
        t->AddCase(DF({39, 41}, true), Merge(false));
        return t;
    }
    if (IsEffect(a, b, {{7, 2}}))
        return typed({10}, true, Merge(true));
    if (IsEffect(a, b, {{8, 0}}))
        return typed({7, 9, 10, 39, 41}, false, Cast());
    if (IsEffect(a, b, {{8, 1}})) {
        SwitchConverter* t = Switch(n, true);
        t->AddCase(DF({7, 9, 39}, true), Cast());
        t->AddCase(DF({41}, true), Merge(true));
        return t;
    }
    if (IsEffect(a, b, {{9, 0}, {10, 0}, {11, 0}}))
        return typed({9, 10, 39, 41}, false, Cast());
    if (IsEffect(a, b, {{9, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1}, {17, 1}, {18, 1},
                        {19, 1}, {20, 1}}))
        return typed({10}, true, Cast());
    if (IsEffect(a, b, {{9, 2}, {10, 3}, {11, 2}, {12, 3}}))
        return typed({9, 39}, true, Cast());
    if (IsEffect(a, b, {{10, 2}}))
        return typed({41}, true, Merge(true));
    if (IsEffect(a, b, {{12, 2}, {13, 2}, {14, 2}, {15, 2}}))
        return typed({41}, true, Cast());
    if (IsEffect(a, b, {{13, 3}, {14, 3}, {15, 3}}))
        return typed({39}, true, Cast());
    if (IsEffect(a, b, {{12, 4}, {13, 4}, {14, 4}, {15, 4}, {16, 2}, {17, 2}, {18, 2}, {19, 2}, {20, 2}}) ||
        (b == 0 && a >= 21 && a <= 32))
        return typed({7, 9, 10, 21, 39, 41}, false, Cast());
    return nullptr;
}

// Rule 14: one group's or DCA's flag out of the KX3B mask.
IParameterConverter* GroupAssign(const Names& n) {
    std::string name = n.source;
    if (StartsWith(name, "kMixGroup/kMuteAssign/") && EndsWith(name, "/17-24"))
        name.resize(name.size() - 6);
    CompositeParamConverter* t = Composite(n);
    t->AddConverter(new BitOfValueConverter(GroupBit(name)));
    return t;
}

}  // namespace

bool JN8SParameterConverterFactory::CanConvertParameter(const std::string& label,
                                                        IConversionDescription* description) {
    if (!description)
        return true;
    if (IsRefusedEffect(label))
        return false;
    if (OptionSet(description, OptionKeys::KX3BMix17To24ToJN8SMatrix)) {
        if (OptionSet(description, OptionKeys::OutputChannelEQDefault) && IsMixCompOrEq17To24(label))
            return false;
        if (IsMatrixName(label))
            return false;
    } else if (IsMix17To24Name(label)) {
        return false;
    }
    const bool channelForm = EndsWith(label, "/1-48") && IsInputChannelDynamicsName(label);
    if (OptionSet(description, OptionKeys::KX3BFxRtnToJN8SStIn)) {
        if (StartsWith(label, "kHB632/kHB632Gain") || StartsWith(label, "kHB632/kHB632Phantom"))
            if (EndsWith(label, "/Stin"))
                return false;
        if (!EndsWith(label, "/1-48") && IsInputChannelDynamicsName(label))
            return false;
        if (IsOneOf(label, {"kInputPan/Stin", "kInputToMixPan/Stin"}))
            return false;
    } else {
        if (channelForm)
            return false;
        if (IsOneOf(label, {"kInputPan/Fxrtn", "kInputToMixPan/Fxrtn"}))
            return false;
    }
    return true;
}

std::optional<std::string> JN8SParameterConverterFactory::LookupParameterMapping(const std::string& label,
                                                                                 bool libraryMode) {
    if (const char* target = FindPair(kJn8sNames, kJn8sNameCount, label.c_str()))
        return std::string(target);
    return ParameterConverterFactory::LookupParameterMapping(label, libraryMode);
}

bool JN8SParameterConverterFactory::RemapDestParam(const std::string& label, std::string& targetLabel,
                                                   IConversionDescription* description) {
    if (!OptionSet(description, OptionKeys::KX3BFxRtnToJN8SStIn) || label != "kInputToMixPan/Fxrtn")
        return false;
    if (targetLabel.size() < 5)
        return false;
    targetLabel = targetLabel.substr(0, targetLabel.size() - 5) + "Stin";
    return true;
}

IParameterConverter* JN8SParameterConverterFactory::CreateConverter(const std::string& src, const std::string& dst,
                                                                    IMixer* source, IMixer* target,
                                                                    bool libraryMode) {
    const Names n{src, dst, source, target};
    auto base = [&] { return ParameterConverterFactory::CreateConverter(src, dst, source, target, libraryMode); };
    bool useBase = false;
    if (IParameterConverter* t = SharedChannelTree(n, libraryMode, useBase))
        return t;
    if (useBase)
        return base();
    if (src == "kInputGate/kGateKeyIn") {
        CompositeParamConverter* t = Composite(n);
        t->AddDependency("kInputGate/kGateKeyIn");
        t->AddFilter(DF({2, 3, 4, 5}, false));
        t->AddConverter(Copy());
        return t;
    }
    if (src == "kInputComp/kCompKeyIn") {
        CompositeParamConverter* t = Composite(n);
        t->AddDependency("kInputComp/kCompType");
        t->AddFilter(DF({0, 2, 3}, true));
        t->AddFilter(VF({2, 3, 4, 5}, false));
        t->AddConverter(Copy());
        return t;
    }
    if (IsOneOf(src, {"kMatrixComp/kCompType", "kStereoComp/kCompType", "kMixComp/kCompType",
                      "kMixComp/kCompType/17-24"}))
        return new OffsetParamConverter(src, dst, source, target, 2);
    if (src == "kMatrixComp/kCompKeyIn") {
        CompositeParamConverter* t = Composite(n);
        t->AddFilter(VF({2, 3, 4, 5, 14, 15, 16, 17}, false));
        t->AddConverter(Copy());
        return t;
    }
    if (IsOneOf(src, {"kMixComp/kCompKeyIn", "kMixComp/kCompKeyIn/17-24"})) {
        CompositeParamConverter* t = Composite(n);
        t->AddFilter(VF({0, 1}, true));
        t->AddConverter(Copy());
        return t;
    }
    if (src == "kStereoComp/kCompKeyIn") {
        CompositeParamConverter* t = Composite(n);
        t->AddFilter(VF({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, false));
        t->AddConverter(Map({{0, 0}, {1, 1}, {14, 6}, {15, 7}, {16, 8}, {17, 8}}));
        return t;
    }
    if (IsOneOf(src, {"kMatrixInsert/kInsertLocation", "kStereoInsert/kInsertLocation", "kInputInsert/kInsertLocation",
                      "kMixInsert/kInsertLocation", "kMixInsert/kInsertLocation/17-24"})) {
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
    for (const char* prefix : {"kInputDCA/kDCAAssign", "kInputMute/kMuteAssign", "kMatrixGroup/kMuteAssign",
                               "kMixGroup/kMuteAssign", "kStereoGroup/kMuteAssign"})
        if (StartsWith(src, prefix))
            return GroupAssign(n);
    if (IParameterConverter* t = Jn8sEffectTree(src, n))
        return t;
    const bool monoPan = IsOneOf(src, {"kInputPan/1-48", "kInputToMixPan/1-48", "kInputToMixPan/2/1-48"});
    const bool stereoPan = IsOneOf(src, {"kInputPan/Stin", "kInputPan/Fxrtn", "kInputToMixPan/Stin",
                                         "kInputToMixPan/2/Stin", "kInputToMixPan/Fxrtn"});
    if (monoPan || stereoPan) {
        if (libraryMode)
            return base();
        IfThenElseConverter* t = IfThenElse(n);
        t->AddDependency("kInputPan/kPanMode");
        t->AddCondition(DF({3}, false));
        if (monoPan) {
            t->AddIf(Copy());
            t->AddElse(new EvenOddChannelConverter(-63, 63));
        } else {
            t->AddIf(Const(0));
            t->AddElse(Copy());
        }
        return t;
    }
    if (StartsWith(src, "kEffect/kEffectParam")) {
        CompositeParamConverter* t = Composite(n);
        t->AddConverter(Cast());
        return t;
    }
    return base();
}

IConverterIterator* JN8SParameterConverterFactory::CreateIterator(IParameter* parameter,
                                                                  IConversionDescription* description) {
    if (!parameter)
        return ParameterConverterFactory::CreateIterator(parameter, description);
    const std::string& id = parameter->GetIdString();
    IConversionSource* source = description ? description->source() : nullptr;
    if (source) {
        const std::string type = source->type();
        const bool fxRtn = (type == "KX3" && OptionSet(description, OptionKeys::KX3BFxRtnToJN8SStIn)) ||
                           (type == "JN8" && OptionSet(description, OptionKeys::JN8SStInToKX3BFxRtn));
        if (fxRtn) {
            for (const char* prefix :
                 {"kInputDCA/kDCAAssign", "kInputMute/kMuteAssign", "kInputOn", "kInputPan", "kInputPhase",
                  "kInputToMix/1", "kInputToMixPan/1", "kInputToStereo/kToStereoOn", "kNameInputChannel/kNameShort",
                  "kInputEQ", "kInputHPF", "kInputLCR/kLCRControl", "kInputLCR/kLCROn", "kInputFader",
                  "kMuteSafeInput/kMuteSafeOn", "kInputAttenuator"})
                if (StartsWith(id, prefix)) {
                    auto* it = new ParameterIterator(parameter);
                    it->AddChannelSkip(kStereoInputChannels);
                    return it;
                }
            if (StartsWith(id, "kHB632/kHB632Gain") || StartsWith(id, "kHB632/kHB632Phantom")) {
                auto* it = new ParameterIterator(parameter);
                it->SetLastIndex(15);
                return it;
            }
        }
    }
    if (id == "kSceneCenterBusControl/kCenterBusControl")
        return new ConstantIterator(0, 0);
    return ParameterConverterFactory::CreateIterator(parameter, description);
}

}  // namespace kx3b

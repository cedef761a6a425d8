#include "FactorySupport.h"

#include <QString>
#include <charconv>
#include <memory>

#include "mixport/IConversionDescription.h"
#include "mixport/IMixer.h"
#include "mixport/IParameterConverter.h"
#include "utilities/Exceptions.h"
#include "utilities/Parameter.h"

namespace kx3b::tree {

bool OptionSet(IConversionDescription* description, const char* key) {
    return description && description->option(QString::fromLatin1(key)) != 0;
}

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

bool SplitEffectParam(const std::string& name, int& n, int& k) {
    static const std::string prefix = "kEffect/kEffectParam";
    if (!StartsWith(name, prefix.c_str()))
        return false;
    const char* p = name.data() + prefix.size();
    const char* end = name.data() + name.size();
    auto [afterN, e1] = std::from_chars(p, end, n);
    if (e1 != std::errc() || afterN == p || afterN == end || *afterN != '/')
        return false;
    auto [afterK, e2] = std::from_chars(afterN + 1, end, k);
    return e2 == std::errc() && afterK == end && afterK != afterN + 1;
}

bool IsEffect(int n, int k, std::initializer_list<std::pair<int, int>> keys) {
    for (const auto& [kn, kk] : keys)
        if (kn == n && kk == k)
            return true;
    return false;
}

namespace {
template <class T>
T* Make(const Names& n, bool withType) {
    auto tree = std::make_unique<T>(n.source, n.target, n.sourceModel, n.targetModel);
    if (withType)
        tree->AddDependency("kEffect/kEffectType");
    return tree.release();
}
}  // namespace

CompositeParamConverter* Composite(const Names& n, bool withType) { return Make<CompositeParamConverter>(n, withType); }
IfThenElseConverter* IfThenElse(const Names& n, bool withType) { return Make<IfThenElseConverter>(n, withType); }
SwitchConverter* Switch(const Names& n, bool withType) { return Make<SwitchConverter>(n, withType); }

void AddTargetDependency(CompositeParamConverter* tree, const Names& n, const char* name) {
    if (IParameter* p = OptionalParameter(n.targetModel, name))
        tree->AddDependency(p);
}

IfThenElseConverter* MergeOrCast(const Names& n, const char* target, std::vector<int> notTypes,
                                 std::vector<int> mergeTypes) {
    IfThenElseConverter* t = IfThenElse(n, true);
    if (target != nullptr)
        AddTargetDependency(t, n, target);
    if (!notTypes.empty())
        t->AddFilter(DF(std::move(notTypes), false));
    t->AddCondition(DF(std::move(mergeTypes), true));
    t->AddIf(Merge(true));
    t->AddElse(Cast());
    return t;
}

IParameterConverter* SecondHalfTree(int n, int k, const Names& names, const std::vector<SecondHalfRow>& table) {
    for (const SecondHalfRow& row : table)
        if (row.n == n && row.k == k) {
            CompositeParamConverter* t = Composite(names, true);
            AddTargetDependency(t, names, row.target);
            t->AddFilter(DF(row.types, true));
            t->AddConverter(Merge(false));
            return t;
        }
    return nullptr;
}

CompositeParamConverter* TypeFiltered(const Names& n, std::vector<int> types, bool pass, IValueConverter* step) {
    std::unique_ptr<IValueConverter> owned(step);
    CompositeParamConverter* tree = Composite(n, true);
    tree->AddFilter(DF(std::move(types), pass));
    tree->AddConverter(owned.release());
    return tree;
}

int FixedTitleWord(int word) {
    static const char text[] = "VRB-Q Hall  ";
    if (word == 1)
        return 0x00F5F6FC;
    const char* w = text + 4 * (word - 2);
    return static_cast<int>((unsigned(uint8_t(w[0])) << 24) | (unsigned(uint8_t(w[1])) << 16) |
                            (unsigned(uint8_t(w[2])) << 8) | unsigned(uint8_t(w[3])));
}

int GroupBit(const std::string& name) {
    const int n = GetDigitsAtEnd(name);
    return n < 1 ? -1 : n - 1;
}

IParameterConverter* EffectTypeOrTitle(const Names& n) {
    IMixer* target = n.targetModel;
    const std::string& src = n.source;
    if (src == "kEffect/kEffectType") {
        SwitchConverter* t = Switch(n);
        t->AddCase(VF({18, 41}, true),
                   new EvenOddChAndTgtSetterConverter(58, target, OptionalParameter(target, "kEffect/kEffectBypass"), 1));
        t->AddCase(VF({62}, true),
                   new TargetSetterAndConstantConverter(58, target, OptionalParameter(target, "kEffect/kEffectBypass"), 1));
        t->AddCase(new RangeFilter(true, 61, false, -1, true), Copy());
        return t;
    }
    if (src == "kEffect/kTitle") {
        IfThenElseConverter* t = IfThenElse(n, true);
        t->AddFilter(DF({62}, false));
        t->AddCondition(DF({18, 41}, true));
        t->AddIf(new EvenOddChAndTgtSetterConverter(0, target, nullptr, 0));
        t->AddElse(Copy());
        return t;
    }
    for (int word = 1; word <= 4; ++word)
        if (src == "kEffect/kTitle/" + std::to_string(word)) {
            SwitchConverter* t = Switch(n, true);
            t->AddCase(DF({62}, true), Const(FixedTitleWord(word)));
            t->AddCase(DF({18, 41}, true), new EvenOddChAndTgtSetterConverter(FixedTitleWord(word), target, nullptr, 0));
            return t;
        }
    return nullptr;
}

IParameterConverter* SharedChannelTree(const Names& n, bool libraryMode, bool& useBase) {
    const std::string& src = n.source;
    useBase = false;
    if (src == "kInputComp/kCompType")
        return new CopyIfNotExcludedValueConverter(src, n.target, n.sourceModel, n.targetModel, {1}, 2);
    if (IsOneOf(src, {"kMixToMatrixPan", "kMixToStereo"})) {
        if (libraryMode) {
            useBase = true;
            return nullptr;
        }
        IfThenElseConverter* t = IfThenElse(n);
        t->AddDependency("kMixPair");
        t->AddCondition(DF({1}, true));
        t->AddIf(Const(0));
        t->AddElse(Copy());
        return t;
    }
    if (src == "kStereoToMatrixPan") {
        if (libraryMode) {
            useBase = true;
            return nullptr;
        }
        CompositeParamConverter* t = Composite(n);
        t->AddConverter(Const(0));
        return t;
    }
    if (IsOneOf(src, {"kInputComp/kCompAttack", "kInputComp/kCompGain", "kInputComp/kCompKnee", "kInputComp/kCompOn",
                      "kInputComp/kCompRatio", "kInputComp/kCompRelease", "kInputComp/kCompThreshold"}))
        return new DependentCopyPasteConverter("kInputComp/kCompType", {0, 2, 3}, src, n.target, n.sourceModel,
                                               n.targetModel);
    return nullptr;
}

}  // namespace kx3b::tree

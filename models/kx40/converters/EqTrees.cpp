// The trees of the high- and low-pass filters and the parametric EQ. The
// KX40 keeps two EQ banks per channel and a selector naming the one in use;
// the TQ one set. A tree writes a bank's value only where its bank is
// selected; the bank 0 names without a tree are copied whatever the selector.
#include <string>
#include <vector>

#include "TreeParts.h"

namespace kx40::conv {
namespace {

struct Kind {
    std::string name;  // "/Mixing/<name>"
    std::vector<int> bands;
};

const Kind kInputEq{"InputChannel", {0, 1, 2, 3}};
const Kind kMixEq{"Mix", {0, 1, 6, 7}};
const Kind kMatrixEq{"Matrix", {0, 1, 6, 7}};
const Kind kStereoEq{"Stereo", {0, 1, 6, 7}};

std::string Path(const Kind& k) { return "/Mixing/" + k.name; }
std::string Selector(const Kind& k) { return Path(k) + "/PEQ/Select"; }
std::string Peq(const Kind& k, int bank) { return Path(k) + "/PEQ:0/Bank:" + std::to_string(bank); }
std::string Filter(const Kind& k, const char* filter, int bank) {
    return Path(k) + "/" + filter + ":" + std::to_string(bank);
}

// Composite[ JudgeBank(S, b) ]
TreeBuilder BankSwitch(const std::string& selector, int bank) {
    return [selector, bank](const TreeCall& call) {
        auto tree = Root<CompositeParamConverter>(call);
        tree->AddConverter(JudgeBank(call, selector, bank));
        return tree.release();
    };
}

// Composite[ JudgeBank(S, b) ; JudgeBankTable(switch, 1, table) ]: only while
// the filter is on.
TreeBuilder WhileOn(const std::string& selector, int bank, const std::string& filterSwitch, int table) {
    return [=](const TreeCall& call) {
        auto tree = Root<CompositeParamConverter>(call);
        tree->AddConverter(JudgeBank(call, selector, bank));
        tree->AddConverter(JudgeBankTable(call, filterSwitch, 1, table));
        return tree.release();
    };
}

// Composite[ JudgeBankTable(S, b, table) ]
TreeBuilder BankTable(const std::string& selector, int bank, int table) {
    return [=](const TreeCall& call) {
        auto tree = Root<CompositeParamConverter>(call);
        tree->AddConverter(JudgeBankTable(call, selector, bank, table));
        return tree.release();
    };
}

void AddFilterTrees(TreeIndex& index, const Kind& k, const char* filter) {
    const Block b = Block::FilterAndEq;
    for (int bank = 0; bank < 2; ++bank) {
        const std::string own = Filter(k, filter, bank) + "/On";
        index.Add(b, {own + "/EQType"}, WhileOn(Selector(k), bank, own, 13));
        index.Add(b, {own}, BankSwitch(Selector(k), bank));
    }
    for (int bank = 0; bank < 2; ++bank)
        index.Add(b, {Filter(k, filter, bank) + "/Frequency"},
                  WhileOn(Selector(k), bank, Filter(k, filter, bank) + "/On", 2));
}

std::vector<std::string> BandNames(const Kind& k, int bank, const char* leaf) {
    std::vector<std::string> names;
    for (int band : k.bands)
        names.push_back(Peq(k, bank) + "/Band:" + std::to_string(band) + "/" + leaf);
    return names;
}

}  // namespace

void AddFilterAndEqTrees(TreeIndex& index) {
    const Block b = Block::FilterAndEq;
    AddFilterTrees(index, kInputEq, "LPF");
    for (const Kind* k : {&kMixEq, &kMatrixEq, &kStereoEq}) {
        AddFilterTrees(index, *k, "HPF");
        AddFilterTrees(index, *k, "LPF");
    }

    // The second bank's switches, EQ type and the bypasses of the bands that
    // share no TQ band with a filter.
    for (const Kind* k : {&kInputEq, &kMatrixEq, &kMixEq, &kStereoEq}) {
        std::vector<std::string> names;
        if (k == &kInputEq)
            names.push_back(Filter(*k, "HPF", 1) + "/On");
        for (const char* leaf : {"/Type", "/On", "/LowShelving/On", "/HighShelving/On"})
            names.push_back(Peq(*k, 1) + leaf);
        const std::vector<int> free = k == &kInputEq ? std::vector<int>{0, 1, 2} : std::vector<int>{1, 6};
        for (int band : free)
            names.push_back(Peq(*k, 1) + "/Band:" + std::to_string(band) + "/Bypass");
        index.Add(b, names, BankSwitch(Selector(*k), 1));
    }

    // Attenuators: values above 0 dB are none of the TQ's.
    for (const Kind* k : {&kInputEq, &kMixEq, &kMatrixEq, &kStereoEq})
        for (int bank = 0; bank < 2; ++bank)
            index.Add(b, {Peq(*k, bank) + "/Attenuator/Gain"}, [k, bank](const TreeCall& call) {
                auto tree = Root<CompositeParamConverter>(call);
                tree->AddFilter(new RangeFilter(true, 0, false, 0, true));
                tree->AddConverter(JudgeBank(call, Selector(*k), bank));
                tree->AddConverter(new DivideValueConverter(10));
                tree->AddConverter(new RoundTheLastDigitValueConverter);
                return tree.release();
            });

    // A band that shares its TQ band with a filter: its bypass only while the
    // filter is off.
    struct Shared {
        const Kind* kind;
        int band;
        const char* filter;
    };
    const Shared shared[] = {{&kInputEq, 3, "LPF"}, {&kMatrixEq, 0, "HPF"}, {&kMatrixEq, 7, "LPF"}, {&kMixEq, 0, "HPF"},
                             {&kMixEq, 7, "LPF"},   {&kStereoEq, 0, "HPF"}, {&kStereoEq, 7, "LPF"}};
    for (int bank = 0; bank < 2; ++bank)
        for (const Shared& s : shared)
            index.Add(b, {Peq(*s.kind, bank) + "/Band:" + std::to_string(s.band) + "/Bypass"},
                      [s, bank](const TreeCall& call) {
                          auto tree = Root<CompositeParamConverter>(call);
                          tree->AddConverter(JudgeBank(call, Selector(*s.kind), bank));
                          tree->AddConverter(JudgeBank(call, Filter(*s.kind, s.filter, bank) + "/On", 0));
                          return tree.release();
                      });

    for (int bank = 0; bank < 2; ++bank)
        index.Add(b, {Filter(kInputEq, "HPF", bank) + "/Slope"}, BankTable(Selector(kInputEq), bank, 14));

    for (const Kind* k : {&kInputEq, &kMixEq, &kMatrixEq, &kStereoEq}) {
        for (int bank = 0; bank < 2; ++bank)
            index.Add(b, BandNames(*k, bank, "Gain"), [k, bank](const TreeCall& call) {
                auto tree = Root<CompositeParamConverter>(call);
                tree->AddConverter(JudgeBank(call, Selector(*k), bank));
                tree->AddConverter(new DivideValueConverter(10));
                tree->AddConverter(new RoundToNearest5ValueConverter);
                return tree.release();
            });
        for (int bank = 0; bank < 2; ++bank) {
            std::vector<std::string> names;
            // The input HPF frequency is converted whether the HPF is on or not.
            if (k == &kInputEq)
                names.push_back(Filter(kInputEq, "HPF", bank) + "/Frequency");
            for (const std::string& name : BandNames(*k, bank, "Frequency"))
                names.push_back(name);
            index.Add(b, names, BankTable(Selector(*k), bank, 2));
        }
        for (int bank = 0; bank < 2; ++bank) {
            index.Add(b, BandNames(*k, bank, "Q"), BankTable(Selector(*k), bank, 3));
            index.Add(b, {Peq(*k, bank) + "/LowShelving/Q", Peq(*k, bank) + "/HighShelving/Q"},
                      BankTable(Selector(*k), bank, 4));
        }
    }
}

}  // namespace kx40::conv

// The trees of the GEQ racks, the automixer channels and the mute safe of
// the stereo inputs.
#include <string>
#include <vector>

#include "TreeParts.h"

namespace kx40::conv {
namespace {

const std::string kRack = "/Mixing/GEQRack2/";

// Names "<kRack>AB:<side>/<middle><n><tail>", side 0 before 1, n rising.
std::vector<std::string> BothSides(const std::string& middle, int first, int last, const std::string& tail) {
    std::vector<std::string> names;
    for (int side = 0; side < 2; ++side)
        for (int n = first; n <= last; ++n)
            names.push_back(kRack + "AB:" + std::to_string(side) + "/" + middle + std::to_string(n) + tail);
    return names;
}

// The rack type goes to the rack mount and to the GEQ's own type as well.
IParameterConverter* RackType(const TreeCall& call, bool through, const std::string& dependency) {
    std::unique_ptr<IfThenElseConverter> tree;
    if (through)
        tree = Root<IfThenElseThroughConverter>(call);
    else
        tree = Root<IfThenElseConverter>(call);
    tree->AddDependency(dependency);
    if (through) {
        // An automixer on the first rack covers the racks after it.
        tree->AddCondition(Dep({0, 1, 2, 4}, false));
        tree->AddIf(new ConstantConverter(5));
    } else {
        // "Automixer64" is written as the automixer TQ knows.
        tree->AddCondition(Dep({6}));
        tree->AddIf(new OffsetValueConverter(-1));
    }
    tree->AddIf(TargetSetter(call, "kGEQ/kGEQType"));
    tree->AddElse(new CopyValueConverter);
    tree->AddElse(TargetSetter(call, "kGEQ/kGEQType"));
    return tree.release();
}

}  // namespace

void AddMuteSafeTree(TreeIndex& index) {
    index.Add(Block::MuteSafe, {"/Setup/InputChannel/MuteSafe:0/On/72-87"},
              [](const TreeCall& call) { return Steps(call, {new SkipEvenChValueConverter}); });
}

void AddGeqTrees(TreeIndex& index) {
    index.Add(Block::GeqRack, {kRack + "Type:0"},
              [](const TreeCall& call) { return RackType(call, false, kRack + "Type:0"); });
    index.Add(Block::GeqRack, {kRack + "Type:0/1", kRack + "Type:0/2-8"},
              [](const TreeCall& call) { return RackType(call, true, kRack + "Type:0/1"); });
    // A link names the rack pair it belongs to: 1 the pair's own number, 2
    // the next; 0 and 3 no link.
    for (int k = 1; k <= 15; k += 2)
        index.Add(Block::GeqRack, {kRack + "GEQLink/" + std::to_string(k)}, [k](const TreeCall& call) {
            auto tree = Root<SwitchConverter>(call);
            tree->AddCase(Values({0, 3}, true), new EvenOddChannelConverter(0, 0));
            tree->AddCase(Values({1}, true), new EvenOddChannelConverter(k, k));
            tree->AddCase(Values({2}, true), new EvenOddChannelConverter(k + 1, k + 1));
            return tree.release();
        });
    index.Add(Block::GeqRack, BothSides("GEQ:0/Band:", 0, 30, "/Gain:0"),
              [](const TreeCall& call) { return Steps(call, {new DivideValueConverter(10)}); });
    index.Add(Block::GeqRack, {"/Mixing/TollandAutomixer/Channel/Group"},
              [](const TreeCall& call) { return Steps(call, {Map({{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 2}})}); });
    index.Add(Block::GeqRack, {kRack + "PEQLRLink"}, [](const TreeCall& call) {
        auto tree = Root<CompositeParamConverter>(call);
        tree->AddDependency(kRack + "PEQLRLink");
        tree->AddFilter(Values({0}, false));
        tree->AddConverter(new EvenOddChannelConverter(1, 1));
        return tree.release();
    });
    index.Add(Block::GeqRack, BothSides("PEQ:0/Band:", 0, 7, "/Gain"),
              [](const TreeCall& call) { return Steps(call, {new DivideValueConverter(10)}); });
    index.Add(Block::GeqRack, BothSides("PEQ:0/Band:", 0, 7, "/Frequency"),
              [](const TreeCall& call) { return Steps(call, {Table(call, 2)}); });
    std::vector<std::string> q = BothSides("PEQ:0/Band:", 0, 7, "/Q");
    for (const std::string& notch : BothSides("NotchFilter:", 0, 2, "/Q"))
        q.push_back(notch);
    index.Add(Block::GeqRack, q, [](const TreeCall& call) { return Steps(call, {Table(call, 3)}); });
    index.Add(Block::GeqRack, BothSides("NotchFilter:", 0, 2, "/Frequency"),
              [](const TreeCall& call) { return Steps(call, {Table(call, 17)}); });
}

void AddMendedGeqTrees(TreeIndex& index) {
    // Only a Vario15 rack ("Vario15GEQ", 2) has a second side on both
    // consoles; the second side's switch of any other rack is no value, and
    // the TQ, which takes it on a two-sided rack only, keeps its own.
    index.Add(Block::Mended, {kRack + "AB:1/On/GEQ"}, [](const TreeCall& call) {
        auto tree = Root<CompositeParamConverter>(call);
        tree->AddDependency(kRack + "Type:0");
        tree->AddFilter(Dep({2}));
        tree->AddConverter(new CopyValueConverter);
        return tree.release();
    });
}

}  // namespace kx40::conv

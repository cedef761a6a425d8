// The trees of channel routing, levels, delay and pans, and the trees that
// mend two plain copies of the name table whose values the TQ cannot hold
// as the KX40 keeps them (pairs and surround bus assignment).
#include <cstdint>
#include <string>
#include <vector>

#include "Kx40EnumTexts.h"
#include "TreeParts.h"
#include "mixport/IMixer.h"
#include "utilities/Exceptions.h"

namespace kx40::conv {
namespace {

const std::string kInputChannel = "/Mixing/InputChannel/";

std::vector<std::string> LevelNames() {
    std::vector<std::string> names = {"/Mixing/InputChannel/Fader/Level", "/Mixing/Mix/Fader/Level",
                                      "/Mixing/Matrix/Fader/Level",       "/Mixing/Stereo/Fader/Level",
                                      "/Mixing/DCA/Fader/Level",          "/Mixing/InputChannel/DirectOut/Level"};
    for (const char* kind : {"InputChannel", "Mix", "Stereo"})
        for (int k = 0; k < 8; ++k)
            names.push_back(std::string("/Mixing/") + kind + "/ToMatrix:" + std::to_string(k) + "/Level");
    for (int k = 0; k < 24; ++k)
        names.push_back(kInputChannel + "ToMix:" + std::to_string(k) + "/Level");
    names.push_back(kInputChannel + "Surround/LFE/Level");
    for (int k = 0; k < 6; ++k)
        names.push_back("/Mixing/Surround/DownMix:0/SurroundBus:" + std::to_string(k) + "/Level:0");
    return names;
}

// The pans of an input towards mix pairs, matrix pairs and the stereo bus,
// read from its relation: a channel of a stereo pair panned by BALANCE sends
// its left channel hard left and its right channel hard right.
std::vector<std::string> RelationPanNames() {
    std::vector<std::string> names;
    for (int k = 0; k < 8; k += 2)
        names.push_back(kInputChannel + "Signal/Relation/ToMatrixPan" + std::to_string(k));
    for (int k = 0; k < 24; k += 2)
        names.push_back(kInputChannel + "Signal/Relation/ToMixPan" + std::to_string(k));
    names.push_back(kInputChannel + "Signal/Relation/ToStereoPan");
    return names;
}

IParameterConverter* TableCopy(const TreeCall& call, int table) {
    return new CopyPasteWithTableConverter(call.source, call.target, call.sourceModel, call.targetModel,
                                           call.Table(table));
}

// A KX40 surround bus holds the id of the mix that feeds it; the TQ keeps the
// six buses' mix numbers as 3-bit fields of one value.
const ValueTable& SurroundMixes() {
    static const ValueTable mixes = [] {
        ValueTable t;
        for (int mix = 0; mix < 8; ++mix)
            t[0x02000000 + mix] = mix;
        return t;
    }();
    return mixes;
}

constexpr int kSurroundBuses = 6;

// The TQ's packed assignment (the first dependency) with the field of every
// KX40 bus (the next six) that a mix of the first eight feeds. A bus fed by
// anything else has no place in a field: its own value is refused, and the
// others' fields are written without it.
class SurroundFieldsStep : public IValueConverter {
public:
    explicit SurroundFieldsStep(int bus) : bus_(bus) {}
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override {
        if (dependentValues.size() != 1 + kSurroundBuses || !SurroundMixes().count(value)) {
            context.writeValue = false;
            context.refused = true;
            return value;
        }
        int packed = dependentValues[0];
        for (int bus = 0; bus < kSurroundBuses; ++bus) {
            const auto mix = SurroundMixes().find(dependentValues[std::size_t(1 + bus)]);
            if (mix != SurroundMixes().end())
                packed = (packed & ~(7 << (3 * bus))) | mix->second << (3 * bus);
        }
        return packed;
    }
    std::string Describe() const override { return "SurroundFieldsStep " + std::to_string(bus_); }

private:
    int bus_;
};

// The TQ keeps a Coral rack's plug-in by its name, four characters to each of
// the rack's first four values; the KX40 model reports the plug-in's number in
// its list of Coral plug-ins. The name goes to the TQ word by word, first to
// last, since the TQ puts each word into the name as it stands.
class CoralNameWordsStep : public IValueConverter {
public:
    CoralNameWordsStep(IMixer* target, IParameter* rack) : target_(target), rack_(rack) {}

    int Convert(int value, const std::vector<int>&, ConversionContext& context) override {
        context.writeValue = false;
        const char* text = valueToEnumText("/CoralRack/CoralRack2/PlugIn:0/PluginName/PR", value);
        if (!text || !target_ || !rack_) {
            context.refused = true;
            return value;
        }
        const std::string name(text);
        for (int word = 0; word < 4; ++word) {
            std::uint32_t bits = 0;
            for (int b = 0; b < 4; ++b) {
                const std::size_t i = static_cast<std::size_t>(4 * word + b);
                bits = bits << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
            }
            try {
                target_->SetValue(rack_.get(), context.targetIndex, static_cast<int>(bits), word);
            } catch (MixerException* e) {
                delete e;
                context.refused = true;
                return value;
            }
        }
        return value;
    }
    std::string Describe() const override { return "CoralNameWordsStep"; }

private:
    IMixer* target_;
    std::unique_ptr<IParameter> rack_;
};

}  // namespace

void AddRoutingTrees(TreeIndex& index) {
    const Block b = Block::Routing;
    index.Add(b, {"/Mixing/DCA/Fader/On"}, [](const TreeCall& call) { return TableCopy(call, 8); });
    index.Add(b, {"/Mixing/Mix/BusType"}, [](const TreeCall& call) {
        auto tree = Root<IfThenElseConverter>(call);
        tree->AddDependency("/Mixing/Mix/BusType");
        tree->AddCondition(Dep({2}));
        tree->AddIf(new CopyValueConverter);
        tree->AddElse(new ConstantConverter(1));
        return tree.release();
    });
    index.Add(b, {kInputChannel + "DirectOut/Point"}, [](const TreeCall& call) { return TableCopy(call, 5); });
    index.Add(b, {kInputChannel + "Insert/Point"}, [](const TreeCall& call) { return TableCopy(call, 6); });
    index.Add(b, {"/Mixing/Matrix/Insert/Point", "/Mixing/Mix/Insert/Point", "/Mixing/Stereo/Insert/Point"},
              [](const TreeCall& call) { return TableCopy(call, 7); });
    index.Add(b, {kInputChannel + "Input/Gain"},
              [](const TreeCall& call) { return Steps(call, {new DivideValueConverter(10)}); });
    index.Add(b, {kInputChannel + "Input/Gain/72-87"}, [](const TreeCall& call) {
        return Steps(call, {new DivideValueConverter(10), new SkipEvenChValueConverter});
    });
    index.Add(b, {kInputChannel + "Delay/Time"}, [](const TreeCall& call) {
        return Steps(call, {new DivideValueConverter(10), new OffsetOddValueConverter(-1)});
    });
    index.Add(b, {kInputChannel + "Delay/Time/72-87"}, [](const TreeCall& call) {
        return Steps(call,
                     {new DivideValueConverter(10), new OffsetOddValueConverter(-1), new SkipEvenChValueConverter});
    });
    index.Add(b, LevelNames(), [](const TreeCall& call) { return TableCopy(call, 1); });
    index.Add(b, {kInputChannel + "Surround/LFE/Level/72-87"},
              [](const TreeCall& call) { return Steps(call, {Table(call, 1), new SkipEvenChValueConverter}); });
    index.Add(b, {kInputChannel + "Surround/Pan/Divergence/72-87"},
              [](const TreeCall& call) { return Steps(call, {new SkipEvenChValueConverter}); });
    index.Add(b, RelationPanNames(), [](const TreeCall& call) {
        auto tree = Root<IfThenElseConverter>(call);
        tree->AddDependency(kInputChannel + "Signal/Relation");
        tree->AddCondition(Dep({0}));
        tree->AddIf(JudgeBank(call, kInputChannel + "ToStereo:0/PanType", 3));
        tree->AddElse(JudgeBank(call, kInputChannel + "ToStereo:0/PanType", 3));
        tree->AddElse(Map({{128, -63}, {1, 63}}));
        return tree.release();
    });
    index.Add(b, {"/Mixing/Mix/ToMatrix:0/Pan", "/Mixing/Mix/ToMatrix:2/Pan", "/Mixing/Mix/ToMatrix:4/Pan",
                  "/Mixing/Mix/ToMatrix:6/Pan", "/Mixing/Mix/ToStereo/Pan"},
              [](const TreeCall& call) {
                  auto tree = Root<IfThenElseConverter>(call);
                  tree->AddDependency("/Mixing/Mix/Signal/Relation");
                  tree->AddCondition(Dep({0}));
                  tree->AddIf(new CopyValueConverter);
                  tree->AddElse(JudgeBank(call, "/Mixing/Mix/ToStereo/PanType", 3));
                  tree->AddElse(new CopyValueConverter);
                  return tree.release();
              });
}

void AddMendedTrees(TreeIndex& index) {
    index.Add(Block::Mended, {"/CoralRack/CoralRack2/PlugIn:0/PluginName/PR"}, [](const TreeCall& call) {
        return Steps(call, {new CoralNameWordsStep(call.targetModel, call.targetModel->CreateParameter("kCoralEffect"))});
    });
    // The KX40 marks the even channel of a mix or matrix pair with 128 and the
    // odd one with 1; the TQ keeps one pair flag per channel.
    index.Add(Block::Mended, {"/Mixing/Matrix/Signal/Relation", "/Mixing/Mix/Signal/Relation"},
              [](const TreeCall& call) { return Steps(call, {Map({{0, 0}, {1, 1}, {128, 1}})}); });
    // The TQ keeps the six buses in one value: each bus's tree writes the
    // whole of it, every bus read at once, so that no step holds two buses on
    // one mix, which the TQ refuses. An unassigned bus (0) writes nothing.
    for (int bus = 0; bus < kSurroundBuses; ++bus)
        index.Add(Block::Mended, {"/Mixing/Surround/BusAssign:" + std::to_string(bus) + "/Assign:0"},
                  [bus](const TreeCall& call) {
                      auto tree = Root<CompositeParamConverter>(call);
                      tree->AddDependency(call.targetModel->CreateParameter(call.target));
                      for (int other = 0; other < kSurroundBuses; ++other)
                          tree->AddDependency("/Mixing/Surround/BusAssign:" + std::to_string(other) + "/Assign:0");
                      tree->AddFilter(Values({0}, false));
                      tree->AddConverter(new SurroundFieldsStep(bus));
                      return tree.release();
                  });
}

}  // namespace kx40::conv

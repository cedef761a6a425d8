// One label's walk: positions, dependent values, the option and library-mode
// rules, the trace lines and the two exceptions the engine catches.

#include "Losses.h"
#include "support/EngineFixture.h"
#include "mixport/OptionKeys.h"
#include "utilities/ConverterTrees.h"
#include "utilities/ParamConverterBase.h"

using namespace testing_support;

namespace {

// Adds dependencies and a scripted CanConvert/Convert to the plain copy.
class ScriptedConverter : public ParamConverterBase {
public:
    using ParamConverterBase::ParamConverterBase;
    std::function<bool(int, const std::vector<int>&)> can;
    std::function<int(int, const std::vector<int>&, ConversionContext&)> convert;
    int* calls = nullptr;

    std::string Name() override { return "ScriptedConverter"; }
    bool CanConvert(const int& value, const std::vector<int>& deps) override { return can ? can(value, deps) : true; }
    int Convert(const int& value, const std::vector<int>& deps, ConversionContext& context) override {
        if (calls)
            ++*calls;
        return convert ? convert(value, deps, context) : value;
    }
};

// The labels of the current-memory table that the tests serve; without
// scenes and libraries a run converts the table once, for the current memory.
std::string row(int i) { return Converter::ConversionLabels[i]; }

std::vector<std::string> writes(const FakeState& target) { return EngineTest::entries(target, "SetValue("); }

}  // namespace

TEST_F(EngineTest, IteratorsStayAlignedByIndexWhateverTheirSubIndexCounts) {
    struct Case {
        const char* name;
        FakeState::Range source, target;
        std::vector<std::string> expected;
    };
    const std::string l = row(3);
    const Case cases[] = {
        {"target has more sub-indexes", {0, 2, 0, 0}, {0, 2, 0, 1},
         {"SetValue(" + l + " 0 0=10)", "SetValue(" + l + " 1 0=11)", "SetValue(" + l + " 2 0=12)"}},
        {"source has more sub-indexes", {0, 2, 0, 1}, {0, 2, 0, 0},
         {"SetValue(" + l + " 0 0=10)", "SetValue(" + l + " 1 0=11)", "SetValue(" + l + " 2 0=12)"}},
        {"same shape", {0, 1, 0, 1}, {0, 1, 0, 1},
         {"SetValue(" + l + " 0 0=10)", "SetValue(" + l + " 0 1=20)", "SetValue(" + l + " 1 0=11)",
          "SetValue(" + l + " 1 1=21)"}},
        {"target shorter", {0, 2, 0, 0}, {0, 0, 0, 0}, {"SetValue(" + l + " 0 0=10)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created.clear();
        model("TQF", "TQ", [&](FakeState& s) {
            serve(s, l, c.source);
            for (int i = 0; i < 3; ++i)
                for (int sub = 0; sub < 2; ++sub)
                    s.values[{l, i, sub}] = 10 * (sub + 1) + i;
        });
        model("D5A", "DV5", [&](FakeState& s) { serve(s, l, c.target); });
        Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 1);
        ASSERT_EQ(run(request), "");
        EXPECT_EQ(writes(made(1)), c.expected);
    }
}

TEST_F(EngineTest, DependentValuesComeFromTheirOwnModelAtTheirFirstSubIndex) {
    const std::string first = row(0), second = row(1), fromSource = row(2);
    // The converted position is at sub-index 2; each dependency is read at
    // its own first sub-index (0 in the target, 3 in the source).
    model("TQF", "TQ", [&](FakeState& s) {
        serve(s, first);
        serve(s, second, {0, 0, 2, 2});
        serve(s, fromSource, {0, 0, 3, 3});
        s.values[{first, 0, 0}] = 7;
        s.values[{second, 0, 2}] = 1;
        s.values[{fromSource, 0, 2}] = 5;
        s.values[{fromSource, 0, 3}] = 4;
        s.converterFor = [&](const std::string& label, IMixer* self, IMixer* other) -> IParameterConverter* {
            if (label != second)
                return nullptr;
            auto* c = new ScriptedConverter(label, label, self, other);
            // The target's value of the first row, converted just before.
            c->AddDependency(other->CreateParameter(first));
            c->AddDependency(fromSource);
            c->convert = [](int v, const std::vector<int>& d, ConversionContext&) { return v + 100 * d[0] + 10000 * d[1]; };
            return c;
        };
    });
    model("D5A", "DV5", [&](FakeState& s) {
        serve(s, first);
        serve(s, second, {0, 0, 2, 2});
        s.values[{first, 0, 2}] = 6;
    });
    Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 1);
    ASSERT_EQ(run(request), "");
    EXPECT_EQ(made(1).value(second, 0, 2), 1 + 100 * 7 + 10000 * 4);
}

TEST_F(EngineTest, PositionsAreSkippedByConverterOptionAndLibraryRules) {
    const std::string l = row(5);
    struct Case {
        const char* name;
        bool refuse = false;          // CanConvert false
        bool keepFromWriting = false; // converter clears writeValue
        bool outputParameter = false;
        int option = -1;              // output-channel option in the map
        int expectedWrites;
        int expectedConverts;
        bool noPlace = false;         // converter finds no place for the value
        int expectedRefused = 0;
        bool plainCopy = false;       // the model's plain copy, not a scripted converter
    };
    const Case cases[] = {
        {"plain copy", false, false, false, -1, 2, 2},
        {"converter finds no place", false, true, false, -1, 0, 2, true, 2},
        {"converter refuses", true, false, false, -1, 0, 0},
        {"converter writes itself", false, true, false, -1, 0, 2},
        {"output parameter with option on", false, false, true, 1, 0, 0},
        {"output parameter with option off", false, false, true, 0, 2, 2},
        {"other parameter with option on", false, false, false, 1, 2, 2},
        {"plain copy of an output parameter with option on", false, false, true, 1, 0, 0, false, 0, true},
        {"plain copy of an output parameter with option off", false, false, true, 0, 2, 0, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created.clear();
        int converts = 0;
        model("TQF", "TQ", [&](FakeState& s) {
            serve(s, l, {0, 1, 0, 0, c.outputParameter});
            s.converterFor = [&](const std::string& label, IMixer* self, IMixer* other) -> IParameterConverter* {
                if (c.plainCopy)
                    return nullptr;
                auto* conv = new ScriptedConverter(label, label, self, other);
                conv->calls = &converts;
                conv->can = [&](int, const std::vector<int>&) { return !c.refuse; };
                conv->convert = [&](int v, const std::vector<int>&, ConversionContext& context) {
                    context.writeValue = !c.keepFromWriting;
                    context.refused = c.noPlace;
                    return v;
                };
                return conv;
            };
        });
        model("D5A", "DV5", [&](FakeState& s) { serve(s, l, {0, 1, 0, 0}); });
        Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 1);
        if (c.option >= 0)
            request.setOption(OptionKeys::OutputChannelEQDefault, c.option);
        ASSERT_EQ(run(request), "");
        EXPECT_EQ(static_cast<int>(writes(made(1)).size()), c.expectedWrites);
        EXPECT_EQ(converts, c.expectedConverts);
        EXPECT_EQ(converter.Summary().refusedValues, c.expectedRefused);
    }
}

TEST_F(EngineTest, LibraryModeWritesOnlyIndexZeroAndHidesOutputChannelsOnlyInTheirLibrary) {
    struct Case {
        int category;
        const char* const* table;
        bool output;
        std::vector<std::string> expected;
        FakeState::Range source = {0, 2, 0, 0};
        FakeState::Range target = {0, 2, 0, 0};
    };
    const std::string eq = Converter::InputEQLibConversionLabels[0];
    const std::string outCh = Converter::OutputChLibConversionLabels[0];
    const Case cases[] = {
        // Positions 1 and 2 are converted but neither written nor traced.
        {49, Converter::InputEQLibConversionLabels, false, {"SetValue(" + eq + " 0 0=0)"}},
        // The option hides output parameters only in the output channel library.
        {49, Converter::InputEQLibConversionLabels, true, {"SetValue(" + eq + " 0 0=0)"}},
        {61, Converter::OutputChLibConversionLabels, true, {}},
        // Either side at index 0 is enough: source 0 meets target 1.
        {49, Converter::InputEQLibConversionLabels, false, {"SetValue(" + eq + " 1 0=0)"}, {0, 1, 0, 0}, {1, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        created.clear();
        clearMessages();
        const std::string label = c.table[0];
        int converts = 0;
        const auto setup = [&](FakeState& s, FakeState::Range range) {
            range.output = c.output;
            serve(s, label, range);
            s.libraryOnlyLabels = {label};
            s.libraries = {{7, c.category, -2, 0, 0, {0}, {}, 4}};
        };
        model("TQF", "TQ", [&](FakeState& s) {
            setup(s, c.source);
            s.converterFor = [&](const std::string& l, IMixer* self, IMixer* other) -> IParameterConverter* {
                auto* conv = new ScriptedConverter(l, l, self, other);
                conv->calls = &converts;
                return conv;
            };
        });
        model("D5A", "DV5", [&](FakeState& s) { setup(s, c.target); });
        Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 1);
        request.setOption(OptionKeys::OutputChannelEQDefault, 1);
        ASSERT_EQ(run(request), "");
        EXPECT_EQ(writes(made(1)), c.expected);
        EXPECT_EQ(converts, c.output && c.category == 61 ? 0 : c.source.last - c.source.first + 1);
        EXPECT_EQ(messages(QtDebugMsg, "Converted [" + label + " { 1 0 }]").size(), 0u);
    }
}

// A model may hold a library's entry elsewhere than at index 0 (a Coral rack
// entry sits in a rack of its own): each side is written where it stages an
// entry of its own category, and every other category stays at index 0.
TEST_F(EngineTest, LibraryModeWritesWhereEachModelStagesTheEntry) {
    struct Case {
        const char* name;
        int category;
        int sourceStaging, targetStaging;  // for category 128
        FakeState::Range source, target;
        std::vector<std::string> expected;
    };
    const std::string coral = Converter::KX40TargetCoralEffectLibConversionLabels[0];
    const std::string eq = Converter::KX40TargetInputEQLibConversionLabels[0];
    const Case cases[] = {
        {"both sides stage at 12", 128, 12, 12, {11, 13, 0, 0}, {11, 13, 0, 0}, {"SetValue(" + coral + " 12 0=112)"}},
        // Index 0 of either side is nothing special then.
        {"source stages at 12", 128, 12, 5, {11, 13, 0, 0}, {0, 2, 0, 0}, {"SetValue(" + coral + " 1 0=112)"}},
        {"target stages at 12", 128, 5, 12, {0, 2, 0, 0}, {11, 13, 0, 0}, {"SetValue(" + coral + " 12 0=101)"}},
        {"another category keeps index 0", 49, 12, 12, {0, 2, 0, 0}, {0, 2, 0, 0}, {"SetValue(" + eq + " 0 0=100)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created.clear();
        const std::string label = c.category == 128 ? coral : eq;
        const auto setup = [&](FakeState& s, FakeState::Range range, int staging) {
            serve(s, label, range);
            s.libraryOnlyLabels = {label};
            s.libraries = {{7, c.category, -2, 0, 0, {0}, {}, 4}};
            s.staging = {{128, staging}};
        };
        model("TQF", "TQ", [&](FakeState& s) {
            setup(s, c.source, c.sourceStaging);
            for (int index = c.source.first; index <= c.source.last; ++index)
                s.values[{label, index, 0}] = 100 + index;
        });
        model("KX40ALL", "KX40", [&](FakeState& s) { setup(s, c.target, c.targetStaging); });
        Request request(sourceFile("show.TQF"), {path("out.KX40ALL")}, 1, 1);
        ASSERT_EQ(run(request), "");
        EXPECT_EQ(writes(made(1)), c.expected);
    }
}

TEST_F(EngineTest, TraceLinesAndTheTwoCaughtExceptions) {
    const std::string written = row(0), refused = row(1), unknown = row(2), after = row(4);
    model("TQF", "TQ", [&](FakeState& s) {
        serve(s, written);
        serve(s, refused, {0, 1, 0, 0});
        serve(s, after);
        s.unknownLabels = {unknown};
        s.values[{written, 0, 0}] = 42;
        s.values[{refused, 1, 0}] = 9;
    });
    model("D5A", "DV5", [&](FakeState& s) {
        serve(s, written);
        serve(s, refused, {0, 1, 0, 0});
        serve(s, after);
        s.refusedLabels = {refused};
    });
    Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 1);
    ASSERT_EQ(run(request), "");

    EXPECT_EQ(messages(QtDebugMsg, "Converted ["),
              (std::vector<std::string>{"Converted [" + written + " { 0 0 }]{42} -> [" + written +
                                            " { 0 0 }]{42} using [CopyPasteParamConverter]",
                                        "Converted [" + after + " { 0 0 }]{0} -> [" + after +
                                            " { 0 0 }]{0} using [CopyPasteParamConverter]"}));
    EXPECT_EQ(messages(QtCriticalMsg),
              (std::vector<std::string>{
                  "ERROR(7) [" + refused + " { 0 0 }]{0} -> [" + refused + " { 0 0 }]{0} using [CopyPasteParamConverter]",
                  "ERROR(7) [" + refused + " { 1 0 }]{9} -> [" + refused + " { 1 0 }]{9} using [CopyPasteParamConverter]"}));
    EXPECT_EQ(messages(QtWarningMsg, "Parameter Id not found"),
              (std::vector<std::string>{"Parameter Id not found " + unknown + " - TQ"}));
    // Refused values are counted for the user; labels a model does not serve are not.
    EXPECT_EQ(converter.Summary().refusedValues, 2);
    EXPECT_EQ(converter.Summary().refusedRecords, 0);
}

TEST_F(EngineTest, CancellationIsNoticedAfterThePositionBeingConverted) {
    const std::string l = row(0);
    model("TQF", "TQ", [&](FakeState& s) {
        serve(s, l, {0, 3, 0, 0});
        s.converterFor = [&](const std::string& label, IMixer* self, IMixer* other) -> IParameterConverter* {
            auto* conv = new ScriptedConverter(label, label, self, other);
            conv->convert = [this](int v, const std::vector<int>&, ConversionContext&) {
                reporter.cancel = true;
                return v;
            };
            return conv;
        };
    });
    model("D5A", "DV5", [&](FakeState& s) { serve(s, l, {0, 3, 0, 0}); });
    Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 1);
    ASSERT_EQ(run(request), "");
    EXPECT_EQ(writes(made(1)), (std::vector<std::string>{"SetValue(" + l + " 0 0=0)"}));
    EXPECT_FALSE(QFile::exists(path("out.D5A")));
}

// Values the target refuses are named by parameter, in words, with the
// memories they came from; the count stays for the driver's last line.
TEST_F(EngineTest, RefusedValuesAreGroupedByParameterInPlainWords) {
    const std::string bus = row(1), dynamics = row(6), fine = row(0);
    ASSERT_EQ(bus, "kMixBusType/kBusType/17-24");
    ASSERT_EQ(dynamics, "kInputDynamics1/kDynaType");
    const auto serveAll = [&](FakeState& s) {
        serve(s, bus, {0, 1, 0, 0});
        serve(s, dynamics);
        serve(s, fine);
    };
    model("TQF", "TQ", [&](FakeState& s) {
        serveAll(s);
        s.scenesWithData = {1, 2, 3, 5};
    });
    model("D5A", "DV5", [&](FakeState& s) {
        serveAll(s);
        s.refusedLabels = {bus, dynamics};
    });
    Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 5);
    ASSERT_EQ(run(request), "");
    const ConversionSummary summary = converter.Summary();
    EXPECT_EQ(summary.refusedValues, 15);
    EXPECT_EQ(summary.leftOutTexts(),
              (std::vector<std::string>{
                  "Mix Bus Type / Bus Type / 17-24: 10 values refused by the DV5 model, in scenes 1-3, 5 and the "
                  "current memory",
                  "Input Dynamics1 / Dyna Type: 5 values refused by the DV5 model, in scenes 1-3, 5 and the current "
                  "memory"}));
    EXPECT_EQ(summary.count(LeftOut::Kind::Values), 2);
}

// Labels in words: the naming k goes and words part at capitals.
TEST(LossWords, LabelsReadAsWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"kInputEQ/kEQ1Freq", "Input EQ / EQ1 Freq"},
        {"kInputHA/kHAGain/3", "Input HA / HA Gain / 3"},
        {"kMixGroup/kMuteAssign/3/17-24", "Mix Group / Mute Assign / 3 / 17-24"},
        {"kDynaFilterOn_kDynaFilterQ", "Dyna Filter On Dyna Filter Q"},
        {"/Mixing/InputChannel/PEQ/Select", "Mixing / Input Channel / PEQ / Select"},
        {"kin", "kin"},
    };
    for (const auto& [label, words] : cases)
        EXPECT_EQ(engine::plainWords(label), words) << label;
    EXPECT_EQ(engine::sceneList({4}), "scene 4");
    EXPECT_EQ(engine::sceneList({1, 2, 3, 7, 9, 10}), "scenes 1-3, 7, 9-10");
    // A KX40 show's scenes as its user knows them.
    EXPECT_EQ(engine::sceneList({100}, true), "scene 1.00");
    EXPECT_EQ(engine::sceneList({100, 200, 300, 450, 1205, 1206}, true), "scenes 1.00-3.00, 4.50, 12.05-12.06");
}

// What a target keeps of its own is named once per kind, with the channels
// as the console numbers them (runs joined), however many scenes met them.
TEST(LossWords, KeptValuesNameTheirChannels) {
    const TargetKeepsOwn gate{"gate for a mix's dynamics", "mix", "mixes"};
    const TargetKeepsOwn safe{"mute safe of its own", "input", "inputs", "the first channel's"};
    engine::RefusedValues losses;
    for (int index : {0, 1, 2, 6, 2, 8, 9})
        losses.addKept(gate, index);
    losses.addKept(safe, 73);
    const std::vector<LeftOut> items = losses.items("KX40");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "KX40 has no gate for a mix's dynamics: mixes 1-3, 7, 9, 10 keep the KX40 default");
    EXPECT_EQ(items[1].text, "KX40 has no mute safe of its own: input 74 keeps the first channel's");
}

// A label is asked once per conversion and mode, not once per scene: the
// source's name table does not change while it converts, and the converter it
// makes depends on the label, the pair of models and the request alone. Every
// scene is still converted with it.
TEST_F(EngineTest, ALabelIsAskedOncePerModeAndConvertsEveryScene) {
    const std::string unknown = row(2), known = row(0);
    model("TQF", "TQ", [&](FakeState& s) {
        serve(s, known);
        s.unknownLabels = {unknown};
        s.scenesWithData = {1, 2, 3};
    });
    model("D5A", "DV5", [&](FakeState& s) { serve(s, known); });
    Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 3);
    ASSERT_EQ(run(request), "");
    int asked = 0, knownAsked = 0;
    for (const FakeState::Asked& a : made(0).asked) {
        asked += a.label == unknown;
        knownAsked += a.label == known;
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(knownAsked, 1) << "three scenes and the current memory share one converter";
    EXPECT_EQ(messages(QtWarningMsg, "Parameter Id not found " + unknown).size(), 1u);
    int written = 0;
    for (const std::string& call : made(1).journal)
        written += call.rfind("SetValue(" + known + " ", 0) == 0;
    EXPECT_EQ(written, 4);
}

// A label in both a scene's table and a library's is asked once in each mode:
// the library walk does not take the scene walk's converter.
TEST_F(EngineTest, ALabelOfScenesAndLibrariesIsAskedOnceInEachMode) {
    const std::string label = Converter::InputEQLibConversionLabels[0];
    const auto setup = [&](FakeState& s) {
        serve(s, label);
        s.libraries = {{7, 49, -2, 0, 0, {0}, {}, 4}};
    };
    model("TQF", "TQ", [&](FakeState& s) {
        setup(s);
        s.scenesWithData = {1, 2};
    });
    model("D5A", "DV5", setup);
    Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 2);
    ASSERT_EQ(run(request), "");
    int inScenes = 0, inLibraries = 0;
    for (const FakeState::Asked& a : made(0).asked)
        if (a.label == label)
            ++(a.libraryMode ? inLibraries : inScenes);
    EXPECT_EQ(inScenes, 1);
    EXPECT_EQ(inLibraries, 1);
}

// Each target of a request is converted with converters made for it: the
// walks a table's rows found for the first target are not taken for the next.
TEST_F(EngineTest, EachTargetOfARequestWalksTheTablesWithItsOwnConverters) {
    const std::string first = row(0), second = row(1);
    const auto serveBoth = [&](FakeState& s) {
        serve(s, first);
        serve(s, second);
    };
    model("TQF", "TQ", [&](FakeState& s) {
        serveBoth(s);
        s.scenesWithData = {1, 2};
        s.values[{first, 0, 0}] = 7;
        s.values[{second, 0, 0}] = 9;
    });
    model("D5A", "DV5", serveBoth);
    model("KX3", "KX3B", serveBoth);
    Request request(sourceFile("show.TQF"), {path("a.D5A"), path("b.KX3")}, 1, 2);
    ASSERT_EQ(run(request), "");
    std::map<std::string, std::vector<std::string>> askedFor;
    for (const FakeState::Asked& a : made(0).asked)
        askedFor[a.label].push_back(a.libraryMode ? "library" : "scenes");
    EXPECT_EQ(askedFor[first], (std::vector<std::string>{"scenes", "scenes"})) << "once for each target";
    EXPECT_EQ(askedFor[second], (std::vector<std::string>{"scenes", "scenes"}));
    // Two scenes and the current memory, each label with its own value.
    const std::vector<std::string> expected = {
        "SetValue(" + first + " 0 0=7)", "SetValue(" + second + " 0 0=9)", "SetValue(" + first + " 0 0=7)",
        "SetValue(" + second + " 0 0=9)", "SetValue(" + first + " 0 0=7)", "SetValue(" + second + " 0 0=9)"};
    EXPECT_EQ(writes(made(1)), expected);
    EXPECT_EQ(writes(made(2)), expected);
}

// A plain copy passes over the positions it would not write (those away from
// a library entry's staging index, all of a parameter the option hides): it
// writes what a converter that reads every position writes, and reads only
// the written positions and the walk's first index. A KX40 target notes
// what it finds while it reads, so each of its positions is read; a KX40
// source reading a library entry notes nothing, and reads as any other.
TEST_F(EngineTest, AWalkThatOnlyReadsReadsOnlyThePositionsItWrites) {
    struct Case {
        const char* name;
        const char* sourceType;
        const char* sourceId;
        const char* targetType;
        const char* targetId;
        int category;
        const char* label;
        int sourceStaging, targetStaging;  // of category 128
        FakeState::Range source, target;
        std::set<int> read;  // source indexes a plain copy reads
        bool hidden = false;  // an output parameter in the output channel library, the option on
    };
    const Case cases[] = {
        {"entry at index 0", "TQF", "TQ", "D5A", "DV5", 49, Converter::InputEQLibConversionLabels[0], 0, 0,
         {0, 3, 0, 1}, {0, 3, 0, 1}, {0}},
        {"source stages at 12", "TQF", "TQ", "KX40ALL", "KX40", 128, Converter::KX40TargetCoralEffectLibConversionLabels[0],
         12, 5, {11, 14, 0, 1}, {0, 3, 0, 1}, {11, 12}},
        {"target stages at 2", "TQF", "TQ", "KX40ALL", "KX40", 128, Converter::KX40TargetCoralEffectLibConversionLabels[0],
         5, 2, {0, 3, 0, 1}, {0, 3, 0, 0}, {0, 2}},
        {"hidden", "TQF", "TQ", "D5A", "DV5", 61, Converter::OutputChLibConversionLabels[0], 0, 0, {0, 3, 0, 1},
         {0, 3, 0, 1}, {0}, true},
        {"KX40 source", "KX40ALL", "KX40", "TQF", "TQ", 49, Converter::KX40SourceInputEQLibConversionLabels[0], 0, 0,
         {0, 3, 0, 1}, {0, 3, 0, 1}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string label = c.label;
        // Once with the plain copy, once with a converter of the model's own
        // that converts to the same values and so reads and converts every
        // position, once with a framework tree that only reads, which reads
        // as the plain copy does unless the target is a KX40.
        enum Kind { Plain, Own, OnlyReads };
        const bool kx40 = std::string(c.targetId) == "KX40";
        std::vector<std::string> written[3];
        for (const Kind kind : {Plain, Own, OnlyReads}) {
            created.clear();
            // A KX40 source's entry 0 goes to the target's entry 1.
            const int lastEntry = std::string(c.sourceId) == "KX40" ? 1 : 0;
            const auto setup = [&](FakeState& s, FakeState::Range range, int staging) {
                range.output = c.hidden;
                serve(s, label, range);
                s.libraryOnlyLabels = {label};
                s.libraries = {{7, c.category, -2, 0, lastEntry, {0}, {}, 4}};
                s.staging = {{128, staging}};
            };
            model(c.sourceType, c.sourceId, [&](FakeState& s) {
                setup(s, c.source, c.sourceStaging);
                s.sceneList = {100};
                for (int index = c.source.first; index <= c.source.last; ++index)
                    for (int sub = 0; sub < 2; ++sub)
                        s.values[{label, index, sub}] = 100 + 10 * index + sub;
                s.converterFor = [&](const std::string& l, IMixer* self, IMixer* other) -> IParameterConverter* {
                    if (kind == Own)
                        return new ScriptedConverter(l, l, self, other);
                    if (kind == OnlyReads) {
                        auto* tree = new CompositeParamConverter(l, l, self, other);
                        tree->AddConverter(new CopyValueConverter);
                        return tree;
                    }
                    return nullptr;
                };
            });
            model(c.targetType, c.targetId, [&](FakeState& s) { setup(s, c.target, c.targetStaging); });
            Request request(sourceFile(std::string("show.") + c.sourceType),
                            {path(std::string("out.") + c.targetType)}, 1, 1);
            request.setOption(OptionKeys::OutputChannelEQDefault, 1);
            ASSERT_EQ(run(request), "");
            written[kind] = writes(made(1));
            std::set<int> read;
            for (const auto& [l, index, sub] : made(0).read)
                if (l == label)
                    read.insert(index);
            if (kind == Plain || (kind == OnlyReads && !kx40))
                EXPECT_EQ(read, c.read) << kind;
            else
                EXPECT_EQ(static_cast<int>(read.size()), c.source.last - c.source.first + 1) << kind;
        }
        EXPECT_EQ(written[0], written[1]);
        EXPECT_EQ(written[0], written[2]);
        EXPECT_EQ(written[0].empty(), c.hidden);
    }
}

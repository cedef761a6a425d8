// The engine's choices by model pair: which label table serves each memory
// and library category, the order of the model calls, what crosses only
// between some models, progress counting and the cancel checks.

#include <cstring>
#include <iterator>
#include <set>

#include <QFile>

#include "support/EngineFixture.h"

using namespace testing_support;

namespace {

using Labels = std::vector<std::string>;

template <std::size_t N>
Labels rows(const char* const (&table)[N]) {
    return Labels(std::begin(table), std::end(table));
}

Labels operator+(Labels a, const Labels& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Labels askedLabels(const FakeState& s, bool libraryMode) {
    Labels labels;
    for (const FakeState::Asked& a : s.asked)
        if (a.libraryMode == libraryMode)
            labels.push_back(a.label);
    return labels;
}

// Each label at its first place only.
Labels firstOfEach(const Labels& labels) {
    Labels first;
    std::set<std::string> seen;
    for (const std::string& label : labels)
        if (seen.insert(label).second)
            first.push_back(label);
    return first;
}

struct Model {
    const char* type;
    const char* id;
};
constexpr Model TQ{"TQF", "TQ"};
constexpr Model DV5{"D5A", "DV5"};
constexpr Model JN8S{"JN8", "JN8S"};
constexpr Model KX40{"KX40ALL", "KX40"};

std::string name(Model source, Model target) { return std::string(source.id) + " to " + target.id; }

}  // namespace

class RuleTest : public EngineTest {
public:
    // Registers both models, with scene 1 (1.00 for KX40) holding data, and
    // runs a request for scene 1 from source to target.
    std::string runPair(Model source, Model target, std::function<void(FakeState&)> sourceSetup = {},
                        std::function<void(FakeState&)> targetSetup = {}) {
        created.clear();
        reporter.events.clear();
        const bool kx40 = std::string(source.id) == "KX40";
        model(source.type, source.id, [=](FakeState& s) {
            if (kx40)
                s.sceneList = {100};
            s.scenesWithData = {kx40 ? 100 : 1};
            if (sourceSetup)
                sourceSetup(s);
        });
        model(target.type, target.id, targetSetup);
        const std::string sourceName = std::string("show.") + source.type;
        const QString sourcePath = kx40 ? path(sourceName) : sourceFile(sourceName);
        Request request(sourcePath, {path(std::string("out.") + target.type)}, 1, 1);
        return run(request);
    }
};

TEST_F(RuleTest, SetupTableFollowsTheSourceAndSceneTableTheKx40Side) {
    struct Case {
        Model source, target;
        Labels setup, scene;
    };
    const Case cases[] = {
        {TQ, DV5, rows(Converter::SetupConversionLabels), rows(Converter::ConversionLabels)},
        // The setup table is chosen by the source alone.
        {TQ, KX40, rows(Converter::SetupConversionLabels), rows(Converter::KX40TargetConversionLabels)},
        {JN8S, KX40, rows(Converter::SetupConversionLabels), rows(Converter::KX40TargetConversionLabels)},
        {KX40, TQ, rows(Converter::KX40SetupConversionLabels), rows(Converter::KX40SourceConversionLabels)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.source, c.target));
        ASSERT_EQ(runPair(c.source, c.target), "");
        // Setup, then scene 1, then the current memory; every pair asks for
        // each label once per conversion.
        const Labels walked = c.setup + c.scene + c.scene;
        EXPECT_EQ(askedLabels(made(0), false), firstOfEach(walked));
        EXPECT_TRUE(askedLabels(made(0), true).empty());
    }
}

TEST_F(RuleTest, LibraryTableFollowsTheCategoryAndTheKx40Side) {
    enum Outcome { Converted, NotCarriedOver, GivenUp };
    struct Case {
        Model source, target;
        int category;
        Labels table;
        Outcome outcome = Converted;
        int targetCategory = 0;  // 0: the same category
    };
    const Labels none;
    const Case cases[] = {
        {TQ, DV5, 49, rows(Converter::InputEQLibConversionLabels)},
        {TQ, DV5, 50, rows(Converter::DynamicsLibConversionLabels)},
        {TQ, DV5, 51, rows(Converter::DynamicsLibConversionLabels)},
        {TQ, DV5, 62, rows(Converter::DynamicsLibConversionLabels)},
        {TQ, DV5, 52, rows(Converter::EffectLibConversionLabels)},
        {TQ, DV5, 144, rows(Converter::EffectLibConversionLabels)},
        {TQ, DV5, 53, rows(Converter::InputChLibConversionLabels)},
        {TQ, DV5, 54, rows(Converter::GEQLibConversionLabels)},
        {TQ, DV5, 60, rows(Converter::OutputEQLibConversionLabels)},
        {TQ, DV5, 61, rows(Converter::OutputChLibConversionLabels)},
        {TQ, DV5, 63, rows(Converter::PEQLibConversionLabels)},
        {TQ, DV5, 128, none, NotCarriedOver},
        {DV5, TQ, 140, none, NotCarriedOver},
        {TQ, DV5, 55, none, NotCarriedOver},
        {JN8S, DV5, 56, none, NotCarriedOver},
        {TQ, DV5, 59, none, NotCarriedOver},

        {TQ, KX40, 49, rows(Converter::KX40TargetInputEQLibConversionLabels)},
        {TQ, KX40, 50, rows(Converter::KX40TargetDynamicsLibConversionLabels)},
        {TQ, KX40, 62, rows(Converter::KX40TargetDynamicsLibConversionLabels)},
        {TQ, KX40, 52, rows(Converter::KX40TargetEffectLibConversionLabels)},
        {TQ, KX40, 53, rows(Converter::KX40TargetInputChLibConversionLabels)},
        {TQ, KX40, 54, rows(Converter::KX40TargetGEQLibConversionLabels)},
        {TQ, KX40, 60, rows(Converter::KX40TargetOutputEQLibConversionLabels)},
        {TQ, KX40, 61, rows(Converter::KX40TargetOutputChLibConversionLabels)},
        {TQ, KX40, 63, rows(Converter::KX40TargetPEQLibConversionLabels)},
        {TQ, KX40, 128, rows(Converter::KX40TargetCoralEffectLibConversionLabels)},
        {TQ, KX40, 140, rows(Converter::KX40TargetCoralEffectLibConversionLabels)},
        {TQ, KX40, 55, none, NotCarriedOver},

        {KX40, TQ, 49, rows(Converter::KX40SourceInputEQLibConversionLabels)},
        {KX40, TQ, 51, rows(Converter::KX40SourceDynamicsLibConversionLabels)},
        {KX40, TQ, 62, rows(Converter::KX40SourceDynamicsLibConversionLabels)},
        {KX40, TQ, 53, rows(Converter::KX40SourceInputChLibConversionLabels)},
        {KX40, TQ, 54, rows(Converter::KX40SourceGEQLibConversionLabels)},
        {KX40, TQ, 60, rows(Converter::KX40SourceOutputEQLibConversionLabels)},
        {KX40, TQ, 61, rows(Converter::KX40SourceOutputChLibConversionLabels)},
        {KX40, TQ, 63, rows(Converter::KX40SourcePEQLibConversionLabels)},
        {KX40, TQ, 134, rows(Converter::KX40SourceCoralEffectLibConversionLabels)},
        // Effect-type libraries go into the target's effect library; a KX40
        // effect library of its own is given up.
        {KX40, TQ, 144, rows(Converter::KX40SourceEffectLibConversionLabels), Converted, 52},
        {KX40, TQ, 173, rows(Converter::KX40SourceEffectLibConversionLabels), Converted, 52},
        {KX40, TQ, 52, none, GivenUp},
        {KX40, DV5, 59, none, NotCarriedOver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.source, c.target) + " category " + std::to_string(c.category));
        const int targetCategory = c.targetCategory ? c.targetCategory : c.category;
        ASSERT_EQ(runPair(
                      c.source, c.target,
                      [&](FakeState& s) { s.libraries = {{7, c.category, -2, 0, 2, {1}, {}, 4}}; },
                      [&](FakeState& s) { s.libraries = {{3, targetCategory, -2, 0, 9, {}, {}, 4}}; }),
                  "");
        // A label a table lists twice walks with the converter made once.
        EXPECT_EQ(askedLabels(made(0), true), firstOfEach(c.table));
        const Labels stored = entries(made(1), "StoreCurrentLibraryMemory(");
        EXPECT_EQ(stored.size(), c.outcome == Converted ? 1u : 0u);
        EXPECT_EQ(entries(made(0), "SetCurrentLibraryMemory(").size(), c.outcome == Converted ? 1u : 0u);
        // An entry not carried over is named with its number and title.
        const ConversionSummary summary = converter.Summary();
        if (c.outcome == NotCarriedOver) {
            ASSERT_EQ(summary.leftOut.size(), 1u);
            EXPECT_EQ(summary.leftOut[0].kind, LeftOut::Kind::LibraryEntry);
            const std::string& text = summary.leftOut[0].text;
            const std::string entry = std::string(c.source.id) == "KX40" ? " entry 2 " : " entry 1 ";
            EXPECT_NE(text.find(entry + "\"lib " + std::to_string(c.category) + "/1\""), std::string::npos) << text;
            EXPECT_NE(text.find("not converted between " + name(c.source, c.target).replace(
                                                                   std::strlen(c.source.id), 4, " and ")),
                      std::string::npos)
                << text;
        } else {
            EXPECT_EQ(summary.leftOutTexts(), Labels{});
        }
    }
}

TEST_F(RuleTest, ModelsAreCalledInTheOrderOfTheConversion) {
    const auto library = [](FakeState& s) { s.libraries = {{4, 49, -2, 0, 1, {0}, {}, 4}}; };
    ASSERT_EQ(runPair(TQ, DV5, library, library), "");
    const auto calls = [](const FakeState& s) {
        Labels kept;
        for (const std::string& e : s.journal)
            for (const char* call : {"init", "Pre", "Post", "Reset", "SetCurrent", "Store", "Destroy"})
                if (e.rfind(call, 0) == 0) {
                    kept.push_back(e);
                    break;
                }
        return kept;
    };
    EXPECT_EQ(calls(made(0)), (Labels{"SetCurrentSceneMemory()", "initParameterConverterFactory(DV5)",
                                      "SetCurrentSceneMemory(1)", "ResetMixerMemory", "PreLibraryConversionSetup",
                                      "SetCurrentLibraryMemory(49 0 49)", "PostLibraryConversionSetup",
                                      "SetCurrentSceneMemory()", "Destroy"}));
    EXPECT_EQ(calls(made(1)),
              (Labels{"initParameterConverterFactory(TQ)", "PreConversionSetup",
                      // scene 1
                      "ResetMixerMemory", "StoreCurrentSceneMemory(1)",
                      // libraries: once before them, once per entry, once after them
                      "ResetMixerMemory", "ResetMixerMemory", "PreLibraryConversionSetup",
                      "StoreCurrentLibraryMemory(49 0 5)", "PostLibraryConversionSetup", "ResetMixerMemory",
                      // the current memory goes into a clean target, then the target completes
                      "PostConversionSetup", "Destroy"}));
}

TEST_F(RuleTest, LinkNamesAndNameListsCrossOnlyBetweenTheModelsThatHaveThem) {
    struct Case {
        Model source, target;
        bool links;
        bool nameLists;
    };
    const Case cases[] = {
        {TQ, KX40, true, true},   {KX40, TQ, true, true},    {DV5, KX40, false, true},
        {KX40, JN8S, false, true}, {TQ, DV5, false, false}, {TQ, JN8S, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.source, c.target));
        // Every source offers two name lists, so a copy would show.
        ASSERT_EQ(runPair(c.source, c.target, [](FakeState& s) { s.nameLists = 2; }), "");
        EXPECT_EQ(entries(made(1), "SetLinkFileName(").size(), c.links ? 1u : 0u);
        // Two lists for scene 1 and two for the current memory.
        EXPECT_EQ(entries(made(1), "SetNameParameterList(").size(), c.nameLists ? 4u : 0u);
    }
}

TEST_F(RuleTest, LibraryCountFollowsThePairingRules) {
    struct Case {
        const char* name;
        Model source, target;
        std::vector<FakeLibrary> sourceLibraries, targetLibraries;
        std::map<int, int> sourcePresets, targetPresets;
        int expected;
    };
    const FakeLibrary eq{5, 49, -2, 0, 3, {0, 1, 2, 3}, {}, 4};
    const FakeLibrary coral{6, 128, -2, 0, 1, {0, 1}, {}, 4};
    const Case cases[] = {
        {"coral libraries of a TQ source are not counted", TQ, DV5, {eq, coral}, {eq, coral}, {}, {}, 4},
        {"coral libraries of another source are", DV5, TQ, {eq, coral}, {eq, coral}, {}, {}, 6},
        {"KX40 source entry i meets target entry i + 1", KX40, TQ, {eq}, {eq}, {}, {}, 3},
        {"KX40 effect types fill the effect library after its presets", KX40, TQ,
         {{1, 144, -2, 0, 4, {0, 1, 2, 3, 4}, {}, 4}}, {{9, 52, -2, 0, 5, {}, {}, 4}}, {}, {{52, 3}}, 2},
        {"presets of both sides stay out", TQ, KX40, {{5, 49, -2, 0, 5, {0, 1, 2, 3, 4, 5}, {}, 4}},
         {{0, 49, -2, 0, 3, {}, {}, 4}}, {{49, 2}}, {}, 2},
        {"a library the KX40 target lacks counts whole", TQ, KX40, {{6, 54, -2, 0, 2, {0, 1, 2}, {}, 4}},
         {{0, 49, -2, 0, 3, {}, {}, 4}}, {}, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<FakeState>();
        source->id = c.source.id;
        source->libraries = c.sourceLibraries;
        source->presets = c.sourcePresets;
        auto target = std::make_shared<FakeState>();
        target->id = c.target.id;
        target->libraries = c.targetLibraries;
        target->presets = c.targetPresets;
        IMixer* s = new FakeMixer(source);
        IMixer* t = new FakeMixer(target);
        EXPECT_EQ(converter.LibraryCount(s, t), c.expected);
        s->Destroy();
        t->Destroy();
    }
}

// A scene adds exactly its share whatever the size of its table, so each
// target reaches its whole share and never passes 100.
TEST_F(RuleTest, EachMemoryAddsItsShareWhateverTheSizeOfItsTable) {
    for (const auto& [source, target] : {std::pair{TQ, DV5}, std::pair{TQ, KX40}, std::pair{KX40, TQ}}) {
        SCOPED_TRACE(name(source, target));
        ASSERT_EQ(runPair(source, target), "");
        const std::vector<int> progress = reporter.progressValues();
        ASSERT_FALSE(progress.empty());
        EXPECT_LE(progress.back(), 100);
        EXPECT_GE(progress.back(), 99);
    }
}

TEST_F(RuleTest, CancelIsLookedAtBeforeEachSceneOrCurrentLabelButNotInTheSetup) {
    const std::string setup0 = Converter::SetupConversionLabels[0];
    const std::string scene0 = Converter::ConversionLabels[0];
    struct Case {
        const char* name;
        std::set<int> scenes;
        std::string cancelAt;
        Labels asked;
    };
    const Case cases[] = {
        {"in the setup", {1}, setup0, rows(Converter::SetupConversionLabels)},
        {"in a scene", {1}, scene0, rows(Converter::SetupConversionLabels) + Labels{scene0}},
        {"in the current memory", {}, scene0, rows(Converter::SetupConversionLabels) + Labels{scene0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reporter.cancel = false;
        ASSERT_EQ(runPair(TQ, DV5,
                          [&](FakeState& s) {
                              s.scenesWithData = c.scenes;
                              s.onAsked = [&](const std::string& label) {
                                  if (label == c.cancelAt)
                                      reporter.cancel = true;
                              };
                          }),
                  "");
        EXPECT_EQ(askedLabels(made(0), false), c.asked);
        EXPECT_TRUE(converter.Summary().cancelled);
        EXPECT_FALSE(QFile::exists(path("out.D5A")));
    }
}

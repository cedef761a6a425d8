// Setup, scenes and current memory: the range, the scene walk, metadata, the
// status texts and the KX40 scene list.

#include "support/EngineFixture.h"

using namespace testing_support;

namespace {
std::vector<std::string> stores(const FakeState& s) { return EngineTest::entries(s, "StoreCurrentSceneMemory("); }
}  // namespace

TEST_F(EngineTest, SceneRangeIsClampedToBothModelsOrRefused) {
    struct Case {
        int from, to;
        int sourceMax, targetMax;
        std::vector<std::string> stored;
        std::string error;
    };
    const Case cases[] = {
        {1, 5, 300, 300, {"StoreCurrentSceneMemory(2)", "StoreCurrentSceneMemory(4)"}, ""},
        {0, 400, 300, 99, {"StoreCurrentSceneMemory(2)", "StoreCurrentSceneMemory(4)", "StoreCurrentSceneMemory(99)"}, ""},
        {301, 400, 300, 300, {}, "start must be less than end"},
        {5, 3, 300, 300, {}, "start must be less than end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        created.clear();
        model("TQF", "TQ", [&](FakeState& s) {
            s.sceneMax = c.sourceMax;
            s.scenesWithData = {2, 4, 99, 150};
        });
        model("D5A", "DV5", [&](FakeState& s) { s.sceneMax = c.targetMax; });
        Request request(sourceFile("show.TQF"), {path("out.D5A")}, c.from, c.to);
        EXPECT_EQ(run(request), c.error);
        EXPECT_EQ(stores(made(1)), c.stored);
        if (!c.error.empty()) {
            EXPECT_NE(thrownType.find("ParameterException"), std::string::npos);
        }
    }
}

TEST_F(EngineTest, ConversionRunsItsStagesWithTheExactStatusTexts) {
    model("TQF", "TQ", [](FakeState& s) {
        s.scenesWithData = {1};
        s.nameLists = 9;  // lists to copy, were the engine to copy them
    });
    model("D5A", "DV5");
    Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 2);
    ASSERT_EQ(run(request), "");
    EXPECT_EQ(reporter.statusTexts(),
              (std::vector<std::string>{"Initialising source mixer memory", "Loading file",
                                        "Initialising target mixer memory", "Converting Setup Memory",
                                        "Converting Parameters for Scene 1", "Converting Parameters for Scene 2",
                                        "Converting Parameters for Current", "Saving output file"}));
    // An empty scene gets its status and trace but is neither recalled nor stored.
    EXPECT_EQ(entries(made(0), "SetCurrentSceneMemory("),
              (std::vector<std::string>{"SetCurrentSceneMemory()", "SetCurrentSceneMemory(1)", "SetCurrentSceneMemory()"}));
    EXPECT_EQ(stores(made(1)), (std::vector<std::string>{"StoreCurrentSceneMemory(1)"}));
    EXPECT_EQ(messages(QtDebugMsg, "Converting Scene Memory 2 (End)").size(), 1u);
    // Neither model is KX40: no name lists and no linked file names.
    EXPECT_TRUE(entries(made(1), "SetNameParameterList").empty());
    EXPECT_TRUE(entries(made(1), "SetLinkFileName").empty());
    EXPECT_EQ(entries(made(1), "SetTitle(1"), (std::vector<std::string>{"SetTitle(1 'scene 1')"}));
    EXPECT_EQ(entries(made(1), "SetComment(1"), (std::vector<std::string>{"SetComment(1 'comment 1')"}));
    EXPECT_EQ(entries(made(1), "SetDateTime(1"), (std::vector<std::string>{"SetDateTime(1 1)"}));
    EXPECT_EQ(entries(made(1), "SetProtect(1"), (std::vector<std::string>{"SetProtect(1 1)"}));
}

TEST_F(EngineTest, Kx40SceneListLandsOnConsecutiveTargetScenes) {
    struct Case {
        const char* name;
        std::vector<unsigned> list;
        std::set<int> withData;
        int from, to;
        std::vector<std::string> recalled;
        std::vector<std::string> statuses;
        std::vector<std::string> stored;
    };
    const Case cases[] = {
        {"scene 0.00 listed first", {200, 0, 150, 100}, {0, 100, 150, 200}, 1, 2,
         {"SetCurrentSceneMemory(100)", "SetCurrentSceneMemory(150)", "SetCurrentSceneMemory(200)"},
         {"1.00", "1.50", "2.00"},
         {"StoreCurrentSceneMemory(1)", "StoreCurrentSceneMemory(2)", "StoreCurrentSceneMemory(3)"}},
        // The lowest listed scene is a user's scene like any other.
        {"lowest scene in range", {150, 100, 300}, {100, 150, 300}, 1, 2,
         {"SetCurrentSceneMemory(100)", "SetCurrentSceneMemory(150)"}, {"1.00", "1.50"},
         {"StoreCurrentSceneMemory(1)", "StoreCurrentSceneMemory(2)"}},
        {"empty scene takes no number", {100, 150, 200, 399}, {100, 200, 399}, 1, 3,
         {"SetCurrentSceneMemory(100)", "SetCurrentSceneMemory(200)", "SetCurrentSceneMemory(399)"},
         {"1.00", "1.50", "2.00", "3.99"},
         {"StoreCurrentSceneMemory(1)", "StoreCurrentSceneMemory(2)", "StoreCurrentSceneMemory(3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created.clear();
        reporter.events.clear();
        clearMessages();
        model("KX40ALL", "KX40", [&](FakeState& s) {
            s.sceneList = c.list;
            s.scenesWithData = c.withData;
            s.nameLists = 2;
        });
        model("TQF", "TQ");
        Request request(path("show.KX40ALL"), {path("out.TQF")}, c.from, c.to);
        ASSERT_EQ(run(request), "");
        EXPECT_EQ(entries(made(0), "SetCurrentSceneMemory("), [&] {
            auto expected = c.recalled;
            expected.push_back("SetCurrentSceneMemory()");  // the current memory at the end
            return expected;
        }());
        std::vector<std::string> statuses;
        for (const std::string& text : reporter.statusTexts())
            if (text.rfind("Converting Parameters for Scene ", 0) == 0)
                statuses.push_back(text.substr(32));
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_EQ(stores(made(1)), c.stored);
        EXPECT_EQ(made(0).sceneListRoomSeen, 1001u);
    }
    // Metadata of the last case: 3.99 went to target scene 3, with its link.
    EXPECT_EQ(entries(made(1), "SetTitle(3"), (std::vector<std::string>{"SetTitle(3 'scene 399')"}));
    EXPECT_EQ(entries(made(1), "SetLinkFileName(3"), (std::vector<std::string>{"SetLinkFileName(3 'link 399')"}));
    EXPECT_EQ(entries(made(1), "SetDateTime(3"), (std::vector<std::string>{"SetDateTime(3 399)"}));
    EXPECT_EQ(entries(made(1), "SetNameParameterList(").size(), 8u) << "2 lists for 3 scenes and the current memory";
    EXPECT_EQ(messages(QtDebugMsg, "Converting Scene Memory 2 ---").size(), 1u) << "traced by position, not number";
}

TEST_F(EngineTest, Kx40SourceConvertsAtMost300ScenesAndNamesThoseLeftOut) {
    model("KX40ALL", "KX40", [](FakeState& s) {
        for (unsigned n = 0; n < 1500; ++n) {
            s.sceneList.push_back(100 + n);
            s.scenesWithData.insert(static_cast<int>(100 + n));
        }
    });
    model("TQF", "TQ");
    Request request(path("show.KX40ALL"), {path("out.TQF")}, 1, 4);
    ASSERT_EQ(run(request), "");
    // 1.00 to 4.99 are 400 listed scenes; the lowest 300 are converted.
    const std::vector<std::string> stored = stores(made(1));
    ASSERT_EQ(stored.size(), 300u);
    EXPECT_EQ(stored.back(), "StoreCurrentSceneMemory(300)");
    EXPECT_EQ(entries(made(0), "SetCurrentSceneMemory(399)").size(), 1u);
    // Each scene left out is named as the KX40 model numbers it.
    const ConversionSummary summary = converter.Summary();
    ASSERT_EQ(summary.count(LeftOut::Kind::Scene), 100);
    EXPECT_EQ(summary.leftOut.front().text, "Scene 4.00 \"scene 400\": at most 300 scenes are converted");
    EXPECT_EQ(summary.leftOut.back().text, "Scene 4.99 \"scene 499\": at most 300 scenes are converted");
}

TEST_F(EngineTest, Kx40SceneRangeBelowSceneOneIsRefused) {
    model("KX40ALL", "KX40", [](FakeState& s) { s.sceneList = {0, 50, 99}; });
    model("TQF", "TQ");
    Request request(path("show.KX40ALL"), {path("out.TQF")}, 0, 0);
    EXPECT_EQ(run(request), "start must be less than end");
}

// The range stays within both models' scene numbers; a scene of the request
// with data that the target has no number for is named.
TEST_F(EngineTest, ScenesTheTargetHasNoNumberForAreNamed) {
    model("TQF", "TQ", [](FakeState& s) {
        s.sceneMax = 500;
        s.scenesWithData = {1, 2, 300, 301, 450, 480};
    });
    model("D5A", "DV5", [](FakeState& s) {
        s.sceneMin = 2;
        s.sceneMax = 300;
    });
    Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 460);
    ASSERT_EQ(run(request), "");
    EXPECT_EQ(stores(made(1)),
              (std::vector<std::string>{"StoreCurrentSceneMemory(2)", "StoreCurrentSceneMemory(300)"}));
    // Scene 480 lies outside the request: the user did not ask for it.
    EXPECT_EQ(converter.Summary().leftOutTexts(),
              (std::vector<std::string>{
                  "Scene 1 \"scene 1\": below the DV5 model's first scene number (2)",
                  "Scene 301 \"scene 301\": beyond the DV5 model's last scene number (300)",
                  "Scene 450 \"scene 450\": beyond the DV5 model's last scene number (300)"}));
    EXPECT_EQ(converter.Summary().count(LeftOut::Kind::Scene), 3);
}

// A scene that cannot be read or stored is named with its title; the other
// scenes convert and the file is written.
TEST_F(EngineTest, ASceneThatCannotBeReadOrStoredIsNamedAndTheOthersConvert) {
    model("TQF", "TQ", [](FakeState& s) {
        s.scenesWithData = {1, 2, 3};
        s.failRecallOfScene = 2;
    });
    model("D5A", "DV5", [](FakeState& s) { s.failStoreOfScene = {3}; });
    Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 3);
    ASSERT_EQ(run(request), "");
    EXPECT_EQ(stores(made(1)), (std::vector<std::string>{"StoreCurrentSceneMemory(1)"}));
    EXPECT_EQ(entries(made(1), "SetTitle("), (std::vector<std::string>{"SetTitle(1 'scene 1')"}));
    EXPECT_EQ(converter.Summary().leftOutTexts(),
              (std::vector<std::string>{
                  "Scene 2 \"scene 2\": could not be read (Failed to recall scene library)",
                  "Scene 3 \"scene 3\": the DV5 model could not store it as scene 3 (Failed to store library)"}));
    EXPECT_EQ(converter.Summary().refusedRecords, 2) << "each lost scene is a lost record";
    EXPECT_TRUE(QFile::exists(path("out.D5A")));
}

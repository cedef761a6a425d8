// Scenes, libraries and show files of the KX40 model: what it asks the
// console, in which order, and what it does when the console fails or never
// answers.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QDir>
#include <QTemporaryDir>

#include "ModelTestSupport.h"

using namespace kx40_test;

namespace {

FakeKx40Console::Scene sceneWithTitle(const std::string& title) {
    FakeKx40Console::Scene s;
    s.title = title;
    return s;
}

}  // namespace

TEST(Kx40ModelScenes, TheLoadedMemoryIsSetAsideAboveTheHighestScene) {
    FakeKx40Console console;
    console.scenes[100] = sceneWithTitle("one");
    console.scenes[250] = sceneWithTitle("two fifty");
    ModelPtr model = makeModel(console);
    model->SetCurrentSceneMemory(100);
    EXPECT_EQ(console.requests, (std::vector<std::string>{"store 2.51", "recall 0.00", "recall 1.00"}));
    EXPECT_FALSE(model->SceneLibraryHasData(251));
    EXPECT_TRUE(model->SceneLibraryHasData(250));
    // The set-aside memory comes back for the conversion of the current memory.
    console.requests.clear();
    model->SetCurrentSceneMemory();
    EXPECT_EQ(console.requests, (std::vector<std::string>{"recall 2.51"}));
}

TEST(Kx40ModelScenes, TheSpareSceneNeverTakesANumberThatHoldsAScene) {
    struct Case {
        std::vector<uint32_t> scenes;  // besides 0.00
        std::string stored;
    } cases[] = {
        {{}, "store 999.99"},
        {{99999}, "store 999.98"},
        {{99999, 99998, 500}, "store 999.97"},
    };
    for (const Case& c : cases) {
        FakeKx40Console console;
        for (uint32_t n : c.scenes)
            console.scenes[n] = FakeKx40Console::Scene{};
        ModelPtr model = makeModel(console);
        // Scene 1.00 does not exist: its recall fails after the set-aside.
        thrownText([&] { model->SetCurrentSceneMemory(100); });
        ASSERT_FALSE(console.requests.empty());
        EXPECT_EQ(console.requests.front(), c.stored);
    }
    // Recalling 0.00 first sets nothing aside.
    {
        FakeKx40Console console;
        ModelPtr model = makeModel(console);
        model->SetCurrentSceneMemory(0);
        EXPECT_EQ(console.requests, (std::vector<std::string>{"recall 0.00"}));
    }
    // With 1000 scenes or more the highest scene is kept, not overwritten.
    FakeKx40Console many;
    for (uint32_t n = 1; n <= 1200; ++n)
        many.scenes[n * 10] = FakeKx40Console::Scene{};
    ModelPtr model = makeModel(many);
    model->SetCurrentSceneMemory(100);
    EXPECT_EQ(many.requests.front(), "store 120.01");
}

TEST(Kx40ModelScenes, StoringAppliesTheDynamicsDefaultsExceptForSceneZero) {
    FakeKx40Console console;
    const std::string gain = "/Mixing/InputChannel:1/Dynamics:0/Bank:0/KX_Comp/Gain";
    console.define(gain, OVariant(0));
    console.put(gain, OVariant(600));
    console.define("/Mixing/InputChannel:0/Dynamics:0/Bank:0/KX_Comp/Gain", OVariant(0));  // channel 1 is a gate: its comp gain goes back to 0
    ModelPtr model = makeModel(console);
    model->StoreCurrentSceneMemory(0);
    EXPECT_EQ(console.integer(gain), 600);
    EXPECT_EQ(console.requests, (std::vector<std::string>{"store 0.00"}));
    model->StoreCurrentSceneMemory(3);
    EXPECT_EQ(console.integer(gain), 0);
    EXPECT_EQ(console.requests.back(), "store 3.00");
    EXPECT_TRUE(console.scenes.count(300));
}

TEST(Kx40ModelScenes, SceneInformationRoundTripsWithTheEnginesNumbering) {
    FakeKx40Console console;
    console.scenes[300] = FakeKx40Console::Scene{};
    ModelPtr model = makeModel(console);
    model->SetTitle("Verse", 3);
    model->SetComment("quiet", 3);
    model->SetLinkFileName("song.wav", 3);
    model->SetProtect(true, 3);
    const DateTime stamp{19, 2, 4, 10, 20, 30};
    model->SetDateTime(stamp, 3);
    // The scene's information reaches the console as one write, at the
    // latest when the notes of the scene are taken.
    EXPECT_TRUE(model->TakeLeftOut().empty());
    EXPECT_EQ(console.requests, (std::vector<std::string>{"sceneinfo 3.00"}));
    EXPECT_EQ(console.scenes[300].stamp[0], 2019);
    EXPECT_EQ(console.scenes[300].stamp[1], 3);
    EXPECT_EQ(console.scenes[300].stamp[2], 5);
    EXPECT_EQ(model->GetTitle(300), "Verse");
    EXPECT_EQ(model->GetComment(300), "quiet");
    EXPECT_EQ(model->GetLinkFileName(300), "song.wav");
    EXPECT_TRUE(model->GetProtect(300));
    EXPECT_EQ(model->GetDateTime(300), stamp);
    // Titles are read as the console shows them: at most 16 characters.
    console.scenes[300].title = "A title longer than sixteen";
    EXPECT_EQ(model->GetTitle(300), "A title longer t");
}

// A stamp the engine's time stamp cannot hold (before 2000, a month or day
// of 0, a time past the day) is refused on either side, never wrapped.
TEST(Kx40ModelScenes, TimeStampsOutsideWhatTheOtherSideStoresAreRefused) {
    const struct {
        int parts[6];
        bool storable;
    } cases[] = {
        {{2000, 1, 1, 0, 0, 0}, true},     {{1999, 12, 31, 23, 59, 59}, false}, {{2019, 0, 5, 10, 20, 30}, false},
        {{2019, 3, 0, 10, 20, 30}, false}, {{2019, 13, 5, 10, 20, 30}, false},  {{2019, 3, 32, 10, 20, 30}, false},
        {{2019, 3, 31, 24, 0, 0}, false},  {{2019, 3, 31, 23, 60, 0}, false},   {{2019, 3, 31, 23, 59, 60}, false},
        {{2019, 12, 31, 23, 59, 59}, true},  {{9999, 12, 31, 23, 59, 59}, true},  {{10000, 1, 1, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        FakeKx40Console console;
        console.scenes[100] = FakeKx40Console::Scene{};
        std::copy(std::begin(c.parts), std::end(c.parts), console.scenes[100].stamp);
        ModelPtr model = makeModel(console);
        const std::string read = thrownText([&] { model->GetDateTime(100); });
        EXPECT_EQ(read == "<none>", c.storable) << c.parts[0] << "-" << c.parts[1] << "-" << c.parts[2] << ": " << read;
        const DateTime stamp{static_cast<std::uint16_t>(c.parts[0] - 2000), static_cast<std::uint16_t>(c.parts[1] - 1),
                             static_cast<std::uint16_t>(c.parts[2] - 1),    static_cast<std::uint16_t>(c.parts[3]),
                             static_cast<std::uint16_t>(c.parts[4]),        static_cast<std::uint16_t>(c.parts[5])};
        console.scenes[200] = FakeKx40Console::Scene{};
        const std::string written = thrownText([&] { model->SetDateTime(stamp, 2); });
        // Before 2000 the engine's stamp itself wraps; what it then holds is no
        // date a KX40 takes either.
        EXPECT_EQ(written == "<none>", c.storable) << c.parts[0] << "-" << c.parts[1] << "-" << c.parts[2];
        if (!c.storable)
            EXPECT_EQ(console.scenes[200].stamp[0], FakeKx40Console::Scene{}.stamp[0]) << "nothing written";
    }
}

TEST(Kx40ModelScenes, FailuresOfTheConsoleAreErrorsNotSilentDefaults) {
    struct Case {
        const char* name;
        std::function<void(FakeKx40Console&)> arrange;
        std::function<void(kx40::KX40Mixer&)> act;
    } cases[] = {
        {"title of a missing scene", [](FakeKx40Console&) {}, [](kx40::KX40Mixer& m) { m.GetTitle(700); }},
        {"time stamp of a missing scene", [](FakeKx40Console&) {}, [](kx40::KX40Mixer& m) { m.GetDateTime(700); }},
        {"title written to a missing scene", [](FakeKx40Console&) {},
         [](kx40::KX40Mixer& m) { m.SetTitle("x", 7); }},
        {"recall refused", [](FakeKx40Console& c) { c.failNext["recall"] = Kx40::ConsoleStatus::Refused; },
         [](kx40::KX40Mixer& m) { m.SetCurrentSceneMemory(0); }},
        {"recall never ends", [](FakeKx40Console& c) { c.finishRequests = false; },
         [](kx40::KX40Mixer& m) { m.SetCurrentSceneMemory(0); }},
        {"store refused", [](FakeKx40Console& c) { c.failNext["store"] = Kx40::ConsoleStatus::Refused; },
         [](kx40::KX40Mixer& m) { m.StoreCurrentSceneMemory(0); }},
        {"store never ends", [](FakeKx40Console& c) { c.finishRequests = false; },
         [](kx40::KX40Mixer& m) { m.StoreCurrentSceneMemory(0); }},
        {"no platform for a recall", [](FakeKx40Console& c) { c.platform = false; },
         [](kx40::KX40Mixer& m) { m.SetCurrentSceneMemory(0); }},
    };
    for (const Case& c : cases) {
        FakeKx40Console console;
        ModelPtr model = makeModel(console);
        c.arrange(console);
        EXPECT_NE(thrownText([&] { c.act(*model); }), "<none>") << c.name;
    }
}

// Whatever comes next on the way to the console finds a scene's
// information written: another scene's, a recall, a store, a read, the
// notes, the end of the writes, a save, the model's end.
TEST(Kx40ModelScenes, WaitingSceneInformationIsWrittenBeforeAnythingCouldSeeIt) {
    struct Case {
        const char* name;
        std::function<void(kx40::KX40Mixer&)> next;
    } cases[] = {
        {"another scene's title", [](kx40::KX40Mixer& m) { m.SetTitle("other", 2); }},
        {"a recall", [](kx40::KX40Mixer& m) { m.SetCurrentSceneMemory(0); }},
        {"a store", [](kx40::KX40Mixer& m) { m.StoreCurrentSceneMemory(4); }},
        {"a read", [](kx40::KX40Mixer& m) { m.GetProtect(200); }},
        {"the notes", [](kx40::KX40Mixer& m) { m.TakeLeftOut(); }},
        {"the end of the writes", [](kx40::KX40Mixer& m) { m.PostConversionSetup(); }},
        {"a save", [](kx40::KX40Mixer& m) {
             QTemporaryDir folder;
             m.SaveData(folder.path(), "show.KX40ALL");
         }},
    };
    for (const Case& c : cases) {
        FakeKx40Console console;
        console.scenes[100] = FakeKx40Console::Scene{};
        console.scenes[200] = FakeKx40Console::Scene{};
        ModelPtr model = makeModel(console);
        model->SetTitle("Chorus", 1);
        model->SetProtect(true, 1);
        model->SetDateTime(DateTime{21, 5, 6, 7, 8, 9}, 1);
        EXPECT_EQ(console.scenes[100].title, "") << c.name << ": nothing before the next step";
        c.next(*model);
        EXPECT_EQ(std::count(console.requests.begin(), console.requests.end(), "sceneinfo 1.00"), 1) << c.name;
        EXPECT_EQ(console.scenes[100].title, "Chorus") << c.name;
        EXPECT_EQ(console.scenes[100].protect, 1) << c.name;
        EXPECT_EQ(console.scenes[100].stamp[0], 2021) << c.name;
        EXPECT_EQ(console.scenes[100].stamp[5], 9) << c.name;
    }
    FakeKx40Console console;
    console.scenes[100] = FakeKx40Console::Scene{};
    {
        ModelPtr model = makeModel(console);
        model->SetComment("at the end", 1);
    }
    EXPECT_EQ(console.scenes[100].comment, "at the end");
}

// A write that fails only once the scene's information goes over is still
// named, with its scene and each part that did not reach the console; a
// missing scene fails at once, on the part that was asked.
TEST(Kx40ModelScenes, ALateFailureOfSceneInformationIsNamedNeverLost) {
    {
        FakeKx40Console console;
        console.scenes[100] = FakeKx40Console::Scene{};
        ModelPtr model = makeModel(console);
        model->SetTitle("Chorus", 1);
        model->SetDateTime(DateTime{21, 5, 6, 7, 8, 9}, 1);
        console.failNext["sceneinfo"] = Kx40::ConsoleStatus::Failed;
        const std::vector<std::string> notes = model->TakeLeftOut();
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_NE(notes[0].find("The title of scene 1.00 could not be written"), std::string::npos) << notes[0];
        EXPECT_NE(notes[1].find("The time stamp of scene 1.00 could not be written"), std::string::npos) << notes[1];
        EXPECT_EQ(console.scenes[100].title, "");
    }
    {
        // One value refused: the others are written, and only its part is named.
        FakeKx40Console console;
        console.scenes[100] = FakeKx40Console::Scene{};
        ModelPtr model = makeModel(console);
        model->SetTitle("Chorus", 1);
        model->SetComment("loud", 1);
        console.failNext["info"] = Kx40::ConsoleStatus::Failed;
        const std::vector<std::string> notes = model->TakeLeftOut();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find("The title of scene 1.00"), std::string::npos) << notes[0];
        EXPECT_EQ(console.scenes[100].comment, "loud");
    }
    {
        // The console's own error at a save is named with the save's notes.
        FakeKx40Console console;
        console.scenes[100] = FakeKx40Console::Scene{};
        ModelPtr model = makeModel(console);
        model->SetProtect(true, 1);
        console.failNext["sceneinfo"] = Kx40::ConsoleStatus::Failed;
        QTemporaryDir folder;
        model->SaveData(folder.path(), "show.KX40ALL");
        const std::vector<std::string> notes = model->TakeLeftOut();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find("The protection of scene 1.00"), std::string::npos) << notes[0];
    }
    FakeKx40Console console;
    ModelPtr model = makeModel(console);
    EXPECT_NE(thrownText([&] { model->SetComment("x", 7); }).find("comment of scene 7.00"), std::string::npos);
    EXPECT_TRUE(model->TakeLeftOut().empty());
}

// The model is made at once; it is refused by the first step that needs the
// console, and every later one, in the same words.
TEST(Kx40ModelScenes, AConsoleThatDoesNotStartRefusesTheModel) {
    const std::string refused = "The KX40 console software did not start: Create SceneListReady stalled";
    FakeKx40Console console;
    console.ready = false;
    EXPECT_EQ(thrownText([&] { makeModel(console); }), refused);
    const std::unique_ptr<IMixer, void (*)(IMixer*)> model(kx40::CreateKx40Model(console),
                                                           [](IMixer* m) { m->Destroy(); });
    EXPECT_EQ(thrownText([&] { model->PrepareSource("show.KX40ALL"); }), refused);
    EXPECT_EQ(thrownText([&] { model->LoadData("show.KX40ALL"); }), refused);
    EXPECT_EQ(thrownText([&] { model->PreConversionSetup(); }), refused);
    EXPECT_EQ(thrownText([&] { model->SaveData(".", "show.KX40ALL"); }), refused);
    EXPECT_EQ(thrownText([&] { model->Ready(); }), refused);
    EXPECT_TRUE(console.requests.empty());
    EXPECT_EQ(console.resets, 0);
}

TEST(Kx40ModelScenes, TheSceneListKeepsToTheEnginesRoom) {
    FakeKx40Console console;
    for (uint32_t n = 1; n <= 20; ++n)
        console.scenes[n * 100] = FakeKx40Console::Scene{};
    ModelPtr model = makeModel(console);
    std::vector<unsigned> numbers(30, 0xDEAD);
    unsigned count = 10;
    model->GetSceneList(count, numbers.data());
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(numbers[9], 900u);
    EXPECT_EQ(numbers[10], 0xDEADu);
    const std::vector<std::string> notes = model->TakeLeftOut();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("11 scenes"), std::string::npos) << notes[0];
}

// ---- libraries ----

TEST(Kx40ModelLibraries, TheEightBandOptionSwapsTheOutputEqLibraries) {
    FakeKx40Console console;
    ModelPtr model = makeModel(console);
    // Either option swaps them, and only at 1: a box not checked (0) or not
    // offered (absent, -1) leaves the output EQ library where it is.
    const struct {
        int from, to;  // the options' values, -1: absent
        int index6, index22;
    } cases[] = {
        {-1, -1, 60, -1}, {0, 0, 60, -1}, {1, -1, -1, 60}, {-1, 1, -1, 60}, {1, 0, -1, 60}, {0, 1, -1, 60},
    };
    for (const auto& c : cases) {
        SourceOnly request("TQF");
        if (c.from != -1)
            request.options[QStringLiteral("Convert from 8Band PEQ Library")] = c.from;
        if (c.to != -1)
            request.options[QStringLiteral("Convert to 8Band PEQ Library")] = c.to;
        EXPECT_EQ(model->LibraryIndexToCategoryId(6, &request), c.index6) << c.from << " " << c.to;
        EXPECT_EQ(model->LibraryIndexToCategoryId(22, &request), c.index22) << c.from << " " << c.to;
        EXPECT_EQ(model->LibraryIndexToCategoryId(3, &request), 53);
    }
    EXPECT_EQ(model->GetLibraryMax(6), 199);
    EXPECT_EQ(model->GetLibraryMax(3), 100);
    const std::vector<int> libraries = model->GetLibrariesToConvert();
    EXPECT_EQ(libraries.size(), 46u);
    EXPECT_EQ(std::count(libraries.begin(), libraries.end(), 57), 0);
}

TEST(Kx40ModelLibraries, RecallsPickTheConsoleFunctionAndResultByType) {
    struct Case {
        int category, type;
        std::string presetType, request;
        int result;
    } cases[] = {
        {49, 0, "Type I", "recallEQ 0 4 InputChannel Type I", 0},
        {60, 1, "Type II", "recallEQ 1 4 Mix Type II", 0},
        {63, 1, "8BandPEQ", "recallPEQonGEQ 4 8BandPEQ", 0},
        {62, 2, "DE-ESSER", "recallDynamics 4 InputChannel de-esser DE-ESSER", 1},
        {62, 2, "GATE", "recallDynamics 4 InputChannel - GATE", 0},
        {54, 3, "31BandGEQ", "recallGEQ 4 31BandGEQ", 0},
        {53, 6, "", "recallCh 6 4 InputChannel", 0},
        {61, 7, "Matrix", "recallCh 7 4 Matrix", 1},
        {61, 7, "StereoOut", "recallCh 7 4 Stereo", 2},
        {61, 7, "Aux", "", -1},
        {131, 63, "", "recallEffect 63 4 12", 0},
        {145, 32, "", "recallEffect 32 4 0", 0},
    };
    for (const Case& c : cases) {
        FakeKx40Console console;
        console.libraries[{c.type, 4}] = FakeKx40Console::Item{c.presetType, "t", true};
        ModelPtr model = makeModel(console);
        model->SetCurrentSceneMemory(0);  // nothing left to set aside
        console.requests.clear();
        int result = 0;
        model->SetCurrentLibraryMemory("TQ", c.category, 4, 0, &result);
        EXPECT_EQ(result, c.result) << c.category << " " << c.presetType;
        std::string last;
        for (const std::string& r : console.requests)
            if (r.rfind("recall", 0) == 0 && r != "recall 0.00")
                last = r;
        EXPECT_EQ(last, c.request) << c.category << " " << c.presetType;
    }
}

TEST(Kx40ModelLibraries, AnEffectRecallMountsThePluginOfItsLibraryType) {
    FakeKx40Console console;
    ModelPtr model = makeModel(console);
    model->SetCurrentSceneMemory(0);
    int result = 0;
    model->SetCurrentLibraryMemory("TQ", 131, 2, 0, &result);  // DynamicEQ, a Coral rack plug-in
    EXPECT_EQ(console.text("/CoralRack/CoralRack2:12/PlugIn:0/PluginName:0"), "DynamicEQ Dual");
    model->SetCurrentLibraryMemory("TQ", 150, 2, 0, &result);  // Delay LCR, an effect
    EXPECT_EQ(console.text("/CoralRack/CoralRack2:0/PlugIn:0/PluginName:0"), "Delay LCR");
}

TEST(Kx40ModelLibraries, StoresUseItemEntryMinusOneAndTheKindOfTheSource) {
    struct Case {
        int category, entry, kind;
        std::string request;
    } cases[] = {
        {49, 1, 0, "storeEQ 0 0 InputChannel Type I"},
        {60, 5, 0, "storeEQ 1 4 Mix Type I"},
        {62, 2, 1, "storeDynamics 1 InputChannel de-esser GATE"},
        {62, 2, 2, "storeDynamics 1 Mix - KX Comp"},
        {61, 3, 1, "storeCh 7 2 Matrix"},
        {53, 3, 0, "storeCh 6 2 InputChannel"},
        {54, 1, 0, "storeGEQ 0 31BandGEQ 2"},
        {128, 1, 0, "storeEffect 60 0 12"},
    };
    for (const Case& c : cases) {
        FakeKx40Console console;
        console.put("/Mixing/GEQRack2:0/Type:0", OVariant("31BandGEQ", 16));
        console.put("/Mixing/GEQRack2:0/AB:0/GEQ:0/Band:3/Gain:0", OVariant(-300));
        console.put("/Mixing/GEQRack2:0/AB:0/GEQ:0/Band:30/Gain:0", OVariant(150));
        console.put("/CoralRack/CoralRack2:12/PlugIn:0/PluginName:0", OVariant("Q58 Dual", 32));
        ModelPtr model = makeModel(console);
        model->StoreCurrentLibraryMemory("TQ", c.category, c.entry, c.kind);
        ASSERT_FALSE(console.requests.empty()) << c.request;
        EXPECT_EQ(console.requests.back(), c.request);
    }
    // A category without a KX40 library stores nothing.
    FakeKx40Console console;
    ModelPtr model = makeModel(console);
    model->StoreCurrentLibraryMemory("TQ", 59, 1, 0);
    EXPECT_TRUE(console.requests.empty());
}

// A titled store is one console request that leaves the title on the item;
// a refused one stores nothing and answers false, for the engine to store
// untitled and set the title.
TEST(Kx40ModelLibraries, ATitledStoreIsOneRequestAndARefusedOneStoresNothing) {
    struct Case {
        int category, entry;
        std::pair<int, int> item;
        std::string request;
    } cases[] = {
        {49, 1, {0, 0}, "storeEQ 0 0 InputChannel Type I titled Vox"},
        {53, 3, {6, 2}, "storeCh 6 2 InputChannel titled Vox"},
        {128, 1, {60, 0}, "storeEffect 60 0 12 titled Vox"},
        {52, 2, {37, 1}, "storeEffect 37 1 0 titled Vox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        for (const bool refuse : {false, true}) {
            FakeKx40Console console;
            console.put("/CoralRack/CoralRack2:12/PlugIn:0/PluginName:0", OVariant("Q58 Dual", 32));
            console.put("/CoralRack/CoralRack2:0/PlugIn:0/PluginName:0", OVariant("Delay LCR", 32));
            console.refuseTitledStores = refuse;
            ModelPtr model = makeModel(console);
            EXPECT_EQ(model->StoreTitledLibraryMemory("TQ", c.category, c.entry, 0, "Vox"), !refuse);
            ASSERT_FALSE(console.requests.empty());
            EXPECT_EQ(console.requests.back(), c.request);
            if (refuse) {
                EXPECT_EQ(console.libraries.count(c.item), 0u);
                continue;
            }
            ASSERT_EQ(console.libraries.count(c.item), 1u);
            EXPECT_EQ(console.libraries[c.item].title, "Vox");
            EXPECT_EQ(std::count_if(console.requests.begin(), console.requests.end(),
                                    [](const std::string& r) { return r.rfind("setLibraryTitle", 0) == 0; }),
                      0);
        }
    }
    // A category without a KX40 library stores nothing and says so.
    FakeKx40Console console;
    ModelPtr model = makeModel(console);
    EXPECT_FALSE(model->StoreTitledLibraryMemory("TQ", 59, 1, 0, "Vox"));
    EXPECT_TRUE(console.requests.empty());
    // A failed store is an error as an untitled one is.
    console.failNext["storeEQ"] = Kx40::ConsoleStatus::Failed;
    console.put("/Mixing/InputChannel:0/PEQ:0/Bank:0/Type:0", OVariant("Type I", 16));
    EXPECT_FALSE(model->StoreTitledLibraryMemory("TQ", 49, 1, 0, "Vox"));
    console.finishRequests = false;
    EXPECT_NE(thrownText([&] { model->StoreTitledLibraryMemory("TQ", 49, 1, 0, "Vox"); }), "<none>");
}

TEST(Kx40ModelLibraries, AFailedLibraryRecallOrStoreIsAnError) {
    FakeKx40Console console;
    console.libraries[{0, 4}] = FakeKx40Console::Item{"Type I", "t", true};
    ModelPtr model = makeModel(console);
    model->SetCurrentSceneMemory(0);
    console.failNext["recallEQ"] = Kx40::ConsoleStatus::Failed;
    int result = 0;
    EXPECT_NE(thrownText([&] { model->SetCurrentLibraryMemory("TQ", 49, 4, 0, &result); }), "<none>");
    console.failNext["storeEQ"] = Kx40::ConsoleStatus::Failed;
    EXPECT_NE(thrownText([&] { model->StoreCurrentLibraryMemory("TQ", 49, 1, 0); }), "<none>");
    console.finishRequests = false;
    EXPECT_NE(thrownText([&] { model->StoreCurrentLibraryMemory("TQ", 49, 1, 0); }), "<none>");
}

TEST(Kx40ModelLibraries, EffectTitlesGoToTheListOfThePluginNowMounted) {
    FakeKx40Console console;
    console.libraries[{37, 4}] = FakeKx40Console::Item{};
    console.put("/CoralRack/CoralRack2:0/PlugIn:0/PluginName:0", OVariant("Delay LCR", 32));
    ModelPtr model = makeModel(console);
    model->SetTitle("Slap", 52, 5);
    EXPECT_EQ(console.requests.back(), "setLibraryTitle 37 4 Slap");
}

// ---- show files ----

class Kx40ModelFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        initial = dir.filePath("initialLoadData.KX40ALL").toStdString();
        std::ofstream(initial) << "initial";
        console.initialLoadData = initial;
    }
    QTemporaryDir dir;
    std::string initial;
    FakeKx40Console console;
};

TEST_F(Kx40ModelFiles, PartialFilesLoadOnTopOfTheInitialData) {
    struct Case {
        const char* name;
        int loads;
    } cases[] = {{"show.KX40ALL", 1}, {"show.kx40all", 1}, {"show.KX40PART", 2}, {"show.Kx40Part", 2},
                 {"show.KX2ALL", 2},  {"show.HALDENKX", 2}, {"show", 2}};
    for (const Case& c : cases) {
        console.requests.clear();
        ModelPtr model = makeModel(console);
        console.put("/Setup/RackAllocation:0/RecallSafe:0/On:0", OVariant(1));
        model->LoadData(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_EQ(static_cast<int>(console.requests.size()), c.loads) << c.name;
        if (c.loads == 2)
            EXPECT_EQ(console.requests.front(), "load " + initial) << c.name;
        EXPECT_EQ(console.requests.back(), "load " + dir.filePath(QString::fromLatin1(c.name)).toStdString());
        EXPECT_EQ(console.integer("/Setup/RackAllocation:0/RecallSafe:0/On:0"), 0) << c.name;
    }
}

TEST_F(Kx40ModelFiles, LoadFailuresAreErrors) {
    struct Case {
        const char* name;
        std::function<void(FakeKx40Console&)> arrange;
    } cases[] = {
        {"no platform", [](FakeKx40Console& c) { c.platform = false; }},
        {"device control missing", [](FakeKx40Console& c) { c.failNext["devctrl"] = Kx40::ConsoleStatus::Stalled; }},
        {"request refused", [](FakeKx40Console& c) { c.failNext["load"] = Kx40::ConsoleStatus::Refused; }},
        {"load never ends", [](FakeKx40Console& c) { c.finishRequests = false; }},
        {"console cannot read the file", [](FakeKx40Console& c) { c.failingLoad = "show.KX40ALL"; }},
        {"initial data missing", [](FakeKx40Console& c) { c.initialLoadData = "/nonexistent/initialLoadData.KX40ALL"; }},
    };
    for (const Case& c : cases) {
        FakeKx40Console fresh;
        fresh.initialLoadData = initial;
        ModelPtr model = makeModel(fresh);
        c.arrange(fresh);
        const QString path = dir.filePath(std::string(c.name) == "initial data missing" ? "show.KX40PART"
                                                                                      : "show.KX40ALL");
        EXPECT_NE(thrownText([&] { model->LoadData(path); }), "<none>") << c.name;
    }
}

// A show file the look before the load finds unloadable is refused in words
// that tell what it is and what was wrong, and the console is never asked.
TEST_F(Kx40ModelFiles, AnUnloadableShowFileIsRefusedBeforeTheConsoleIsAsked) {
    using Verdict = Kx40::ShowFileReport::Verdict;
    const struct {
        Verdict verdict;
        const char* problem;
        std::string text;
    } cases[] = {
        {Verdict::NotAShow, "it does not begin with a block container header",
         "show.KX40ALL is not a KX40 show file: it does not begin with a block container header"},
        {Verdict::Damaged, "block 9 at byte 800 (#FILE \"Setup\"): its contents are damaged",
         "show.KX40ALL is a damaged KX40 show file: block 9 at byte 800 (#FILE \"Setup\"): its contents are damaged. "
         "The file is incomplete or damaged: copy it from the console again."},
        {Verdict::LaterVersion, "it was written by software version 5204010A",
         "show.KX40ALL was written by a later KX40 console software: it was written by software version 5204010A"},
        {Verdict::Unreadable, "it cannot be opened", "Unable to open file for read show.KX40ALL"},
    };
    for (const auto& c : cases) {
        FakeKx40Console fresh;
        fresh.initialLoadData = initial;
        fresh.showFiles["show.KX40ALL"] = Kx40::ShowFileReport{c.verdict, c.problem, true, {"lost"}, {}};
        ModelPtr model = makeModel(fresh);
        EXPECT_EQ(thrownText([&] { model->LoadData(dir.filePath("show.KX40ALL")); }), c.text);
        EXPECT_TRUE(fresh.requests.empty()) << c.text;
        EXPECT_TRUE(model->TakeLeftOut().empty()) << c.text;
    }
}

// The program's own initial load data is never taken for the user's file:
// a damage in it, or a loss it would cause, is the installation's fault.
TEST_F(Kx40ModelFiles, DamagedInitialLoadDataIsTheProgramsFault) {
    using Verdict = Kx40::ShowFileReport::Verdict;
    const Kx40::ShowFileReport reports[] = {
        {Verdict::Damaged, "it holds no setup memory", true, {}, {}},
        {Verdict::Sound, "", true, {"The show file holds a scene file, a.dms, that its scene list does not name"}, {}},
        {Verdict::Sound, "", true, {}, {{"0.00", "its scene file InitialSceneData.dms is damaged"}}},
    };
    for (const auto& report : reports) {
        FakeKx40Console fresh;
        fresh.initialLoadData = initial;
        fresh.showFiles["initialLoadData.KX40ALL"] = report;
        ModelPtr model = makeModel(fresh);
        const std::string text = thrownText([&] { model->LoadData(dir.filePath("show.KX40PART")); });
        const std::string start = "The KX40 initial load data that comes with this program (" + initial + ") is damaged: ";
        EXPECT_EQ(text.rfind(start, 0), 0u) << text;
        EXPECT_NE(text.find("the program needs to be installed again"), std::string::npos) << text;
        EXPECT_TRUE(fresh.requests.empty()) << text;
    }
}

// What the look found lost is named once the load has ended, and a load the
// console fails carries the loader's reason.
TEST_F(Kx40ModelFiles, LossesAreNamedAfterTheLoadAndAFailedLoadGivesTheLoadersReason) {
    console.showFiles["show.KX40ALL"] =
        Kx40::ShowFileReport{Kx40::ShowFileReport::Verdict::Sound, "", true, {"first loss", "second loss"}, {}};
    ModelPtr model = makeModel(console);
    model->LoadData(dir.filePath("show.KX40ALL"));
    EXPECT_EQ(model->TakeLeftOut(), (std::vector<std::string>{"first loss", "second loss"}));

    FakeKx40Console failing;
    failing.failingLoad = "show.KX40ALL";
    failing.loadProblem = "block 7 at byte 900 (#FILE \"Snapshot\" a.dms): the disk is full";
    failing.showFiles = console.showFiles;
    ModelPtr other = makeModel(failing);
    EXPECT_EQ(thrownText([&] { other->LoadData(dir.filePath("show.KX40ALL")); }),
              "The KX40 console could not load show.KX40ALL: the console's load failed (0x80000000): block 7 at byte "
              "900 (#FILE \"Snapshot\" a.dms): the disk is full");
    EXPECT_TRUE(other->TakeLeftOut().empty()) << "nothing of a file that did not load is named as carried";
}

// A scene whose file the show does not hold whole is refused with the reason
// and never asked of the console; the initial scene's loss is named with the
// load and its recall, a reset only, is passed over.
TEST_F(Kx40ModelFiles, AnUnreadableSceneIsNeverAskedOfTheConsole) {
    console.scenes[100] = sceneWithTitle("one");
    console.scenes[200] = sceneWithTitle("two");
    console.showFiles["show.KX40ALL"] = Kx40::ShowFileReport{
        Kx40::ShowFileReport::Verdict::Sound,
        "",
        true,
        {},
        {{"2.00", "its scene file b.dms is not in the show file"}, {"0.00", "its scene file Init.dms is damaged"}}};
    ModelPtr model = makeModel(console);
    model->LoadData(dir.filePath("show.KX40ALL"));
    EXPECT_EQ(model->TakeLeftOut(),
              (std::vector<std::string>{"The initial scene 0.00 cannot be read (its scene file Init.dms is damaged): "
                                        "scenes and library entries are read without first resetting the memory to "
                                        "it"}));
    console.requests.clear();
    model->SetCurrentSceneMemory(100);
    EXPECT_EQ(thrownText([&] { model->SetCurrentSceneMemory(200); }),
              "Failed to recall scene library 2.00: its scene file b.dms is not in the show file");
    model->SetCurrentSceneMemory(0);
    EXPECT_EQ(console.requests, (std::vector<std::string>{"store 2.01", "recall 1.00"}));
}

TEST_F(Kx40ModelFiles, ASaveReplacesTheTargetOnlyAfterTheConsoleReportsSuccess) {
    const QString target = dir.filePath("show.KX40ALL");
    std::ofstream(target.toStdString()) << "old show";
    const auto content = [&] {
        std::ifstream in(target.toStdString());
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto onlyTarget = [&] {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System) ==
               QStringList({"initialLoadData.KX40ALL", "show.KX40ALL"});
    };
    struct Case {
        const char* name;
        std::function<void(FakeKx40Console&)> arrange;
    } failures[] = {
        {"save refused", [](FakeKx40Console& c) { c.failNext["save"] = Kx40::ConsoleStatus::Refused; }},
        {"save failed", [](FakeKx40Console& c) { c.failNext["save-reply"] = Kx40::ConsoleStatus::Failed; }},
        {"save never ends", [](FakeKx40Console& c) { c.finishRequests = false; }},
        {"no platform", [](FakeKx40Console& c) { c.platform = false; }},
    };
    for (const Case& c : failures) {
        FakeKx40Console fresh;
        ModelPtr model = makeModel(fresh);
        c.arrange(fresh);
        EXPECT_NE(thrownText([&] { model->SaveData(dir.path(), "show.KX40ALL"); }), "<none>") << c.name;
        EXPECT_EQ(content(), "old show") << c.name;
        EXPECT_TRUE(onlyTarget()) << c.name << ": " << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    }
    ModelPtr model = makeModel(console);
    model->SaveData(dir.path(), "show.KX40ALL");
    EXPECT_EQ(content(), "KX40 show");
    EXPECT_TRUE(onlyTarget());
    ASSERT_EQ(console.requests.size(), 1u);
    EXPECT_NE(console.requests[0], "save show.KX40ALL");  // written under another name first
    EXPECT_NE(thrownText([&] { model->SaveData(dir.path(), "../escape.KX40ALL"); }), "<none>");
}

// The program's model owns its console: it goes with the model, and a model
// that cannot start takes its console with it instead of leaving it behind.
TEST(Kx40ModelScenes, AModelOverItsOwnConsoleReleasesIt) {
    struct Counted : FakeKx40Console {
        explicit Counted(int& alive) : alive_(alive) { ++alive_; }
        ~Counted() override { --alive_; }
        int& alive_;
    };
    int alive = 0;
    IMixer* model = kx40::CreateKx40Model(std::make_unique<Counted>(alive));
    EXPECT_EQ(alive, 1);
    model->Destroy();
    EXPECT_EQ(alive, 0);

    auto late = std::make_unique<Counted>(alive);
    late->ready = false;
    IMixer* refused = kx40::CreateKx40Model(std::move(late));
    EXPECT_NE(thrownText([&] { refused->Ready(); }), "<none>");
    refused->Destroy();
    EXPECT_EQ(alive, 0);
}

// Library conversion: pairing by category, entry ranges with presets, the
// KX40 numbering, the 600-entry cap and the status texts.

#include "support/EngineFixture.h"

using namespace testing_support;

TEST_F(EngineTest, LibraryPairsByCategoryAndKeepsPresetsOutOfReach) {
    model("TQF", "TQ", [](FakeState& s) {
        s.libraries = {{5, 49, -2, 0, 6, {1, 2, 3, 4, 5, 6}, {}, 4},
                       {9, 63, -2, 0, 3, {0, 1}, {}, 4},  // no PEQ library in the target
                       {10, 50, -1, 0, 3, {0, 1}, {}, 4}};  // takes no part in this request
        s.presets = {{49, 2}};
        s.refuseLibraryEntry = {4};
    });
    model("D5A", "DV5", [](FakeState& s) {
        s.libraries = {{3, 49, -2, 0, 5, {}, {}, 4}, {4, 50, -2, 0, 5, {}, {}, 4}};
        s.presets = {{49, 3}};
    });
    Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 1);
    ASSERT_EQ(run(request), "");

    // Source entries 2..6 meet target entries 3..5: entries 3, 4 and 5.
    std::vector<std::string> statuses;
    for (const std::string& text : reporter.statusTexts())
        if (text.rfind("Converting Parameters for INPUT EQ", 0) == 0)
            statuses.push_back(text);
    EXPECT_EQ(statuses, (std::vector<std::string>{"Converting Parameters for INPUT EQ Library 3",
                                                  "Converting Parameters for INPUT EQ Library 4",
                                                  "Converting Parameters for INPUT EQ Library 5"}));
    // Entry 4 is skipped by the source model (value -1).
    EXPECT_EQ(entries(made(1), "StoreCurrentLibraryMemory("),
              (std::vector<std::string>{"StoreCurrentLibraryMemory(49 3 5)", "StoreCurrentLibraryMemory(49 5 5)"}));
    EXPECT_EQ(entries(made(1), "SetTitle(49/"),
              (std::vector<std::string>{"SetTitle(49/3 'lib 49/3')", "SetTitle(49/5 'lib 49/5')"}));
    EXPECT_TRUE(entries(made(0), "SetCurrentLibraryMemory(63").empty());
    EXPECT_TRUE(entries(made(0), "SetCurrentLibraryMemory(50").empty());
    EXPECT_EQ(messages(QtDebugMsg, "src_categoryID"),
              (std::vector<std::string>{"src_categoryID 31 des_categoryID 31 min 3  max 5"}));
}

TEST_F(EngineTest, Kx40SourceEntriesMoveUpByOneAndEffectTypesFillTheEffectLibrary) {
    model("KX40ALL", "KX40", [](FakeState& s) {
        s.sceneList = {100};  // a show with a scene in the range: only library entries are left out
        s.libraries = {{0, 49, -2, 0, 3, {0, 1}, {}, 4},
                       {1, 144, -2, 0, 4, {0, 1, 2}, {}, 4},
                       {2, 145, -2, 0, 2, {0, 1}, {}, 4},
                       {3, 52, -2, 0, 2, {0}, {}, 4}};  // a KX40 effect library itself is not converted
    });
    model("TQF", "TQ", [](FakeState& s) {
        s.libraries = {{5, 49, -2, 0, 10, {}, {}, 4}, {9, 52, -2, 0, 5, {}, {}, 4}};
        s.presets = {{49, 1}, {52, 3}};
    });
    Request request(path("show.KX40ALL"), {path("out.TQF")}, 1, 1);
    ASSERT_EQ(run(request), "");

    EXPECT_EQ(entries(made(1), "StoreCurrentLibraryMemory("),
              (std::vector<std::string>{"StoreCurrentLibraryMemory(49 1 5)", "StoreCurrentLibraryMemory(49 2 5)",
                                        "StoreCurrentLibraryMemory(52 4 5)", "StoreCurrentLibraryMemory(52 5 5)"}));
    EXPECT_EQ(entries(made(1), "SetTitle(52/"),
              (std::vector<std::string>{"SetTitle(52/4 'lib 144/0')", "SetTitle(52/5 'lib 144/1')"}));
    const std::vector<std::string> texts = reporter.statusTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Converting Parameters for Reverb Library 1"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Converting Parameters for INPUT EQ Library 4"), texts.end());
    // Three effect-type entries found no room after the presets: each is named.
    EXPECT_EQ(converter.Summary().leftOutTexts(),
              (std::vector<std::string>{
                  "effect type library 144 entry 3 \"lib 144/2\": the TQ EFFECT library is full",
                  "effect type library 145 entry 1 \"lib 145/0\": the TQ EFFECT library is full",
                  "effect type library 145 entry 2 \"lib 145/1\": the TQ EFFECT library is full"}));
}

TEST_F(EngineTest, EachKx40TargetTakesAtMost600EntriesAndIsToldWhatWasLeftOut) {
    model("TQF", "TQ", [](FakeState& s) {
        FakeLibrary eq{5, 49, -2, 0, 649, {}, {}, 4};
        for (int i = 0; i < 650; ++i)
            eq.withData.insert(i);
        s.libraries = {eq};
    });
    model("KX40ALL", "KX40", [](FakeState& s) { s.libraries = {{0, 49, -2, 0, 999, {}, {}, 4}}; });
    Request request(sourceFile("show.TQF"), {path("a.KX40ALL"), path("b.KX40ALL")}, 1, 1);
    ASSERT_EQ(run(request), "");
    // The cap and its count start again for every target file.
    EXPECT_EQ(entries(made(1), "StoreCurrentLibraryMemory(").size(), 600u);
    EXPECT_EQ(entries(made(2), "StoreCurrentLibraryMemory(").size(), 600u);
    // Progress counts the 600 entries a KX40 file takes, so each target still
    // reaches its whole share (8 + 46, or one less from rounding).
    int atFirstSave = 0;
    for (const Reporter::Event& e : reporter.events) {
        if (!e.isProgress && e.text == "Saving output file")
            break;
        if (e.isProgress)
            atFirstSave = e.percent;
    }
    EXPECT_GE(atFirstSave, 53);
    // Each target names the 50 entries it could not take.
    const ConversionSummary summary = converter.Summary();
    ASSERT_EQ(summary.count(LeftOut::Kind::LibraryEntry), 100);
    EXPECT_EQ(summary.leftOut[0].text,
              "a.KX40ALL: INPUT EQ library entry 600 \"lib 49/600\": a KX40 file takes at most 600 library entries");
    EXPECT_EQ(summary.leftOut[99].text,
              "b.KX40ALL: INPUT EQ library entry 649 \"lib 49/649\": a KX40 file takes at most 600 library entries");
}

TEST_F(EngineTest, Kx40TargetCapCountsOnlyTheEntriesItLeavesOut) {
    const auto library = [](int index, int category, int entries) {
        FakeLibrary l{index, category, -2, 0, entries - 1, {}, {}, 4};
        for (int i = 0; i < entries; ++i)
            l.withData.insert(i);
        return l;
    };
    struct Case {
        const char* name;
        std::vector<FakeLibrary> source;
        int leftOut;  // 0: nothing reported
    };
    const Case cases[] = {
        // A library the KX40 file has no place for is not the cap's doing.
        {"unmatched library", {library(5, 49, 650), library(6, 54, 30)}, 50},
        {"cap inside a later library", {library(5, 49, 590), library(6, 50, 30), library(7, 51, 15)}, 35},
        {"exactly the cap", {library(5, 49, 600), library(6, 54, 30)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created.clear();
        model("TQF", "TQ", [&](FakeState& s) { s.libraries = c.source; });
        model("KX40ALL", "KX40", [](FakeState& s) {
            s.libraries = {{0, 49, -2, 0, 999, {}, {}, 4}, {1, 50, -2, 0, 999, {}, {}, 4},
                           {2, 51, -2, 0, 999, {}, {}, 4}};
        });
        Request request(sourceFile("show.TQF"), {path("a.KX40ALL")}, 1, 1);
        ASSERT_EQ(run(request), "");
        EXPECT_EQ(entries(made(1), "StoreCurrentLibraryMemory(").size(), 600u);
        int capped = 0;
        for (const std::string& text : converter.Summary().leftOutTexts())
            capped += text.find("takes at most 600 library entries") != std::string::npos;
        EXPECT_EQ(capped, c.leftOut);
    }
}

TEST_F(EngineTest, OutputEqEntriesIntoAnEightBandPeqLibraryTakeThePeqLabels) {
    const std::string peq = Converter::PEQLibConversionLabels[0];
    const std::string outputEq = Converter::OutputEQLibConversionLabels[0];
    ASSERT_NE(peq, outputEq);
    struct Case {
        const char* name;
        FakeLibrary target;
        std::string recall;
        std::string label;
    };
    const Case cases[] = {
        // Options moved the target's PEQ library (index 22) into the output EQ pairing.
        {"PEQ library at index 22", {22, 63, 60, 0, 3, {}, {}, 4}, "SetCurrentLibraryMemory(60 1 63)", peq},
        {"no library at index 22", {4, 60, -2, 0, 3, {}, {}, 4}, "SetCurrentLibraryMemory(60 1 -1)", outputEq},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created.clear();
        const auto serveBoth = [&](FakeState& s) {
            serve(s, peq);
            serve(s, outputEq);
            s.libraryOnlyLabels = {peq, outputEq};
        };
        model("TQF", "TQ", [&](FakeState& s) {
            serveBoth(s);
            s.libraries = {{9, 60, -2, 0, 1, {1}, {}, 4}};
        });
        model("D5A", "DV5", [&](FakeState& s) {
            serveBoth(s);
            s.libraries = {c.target};
        });
        Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 1);
        ASSERT_EQ(run(request), "");
        EXPECT_EQ(entries(made(0), "SetCurrentLibraryMemory("), (std::vector<std::string>{c.recall}));
        EXPECT_EQ(made(0).convertedLabels, (std::vector<std::string>{c.label}));
    }
}

TEST_F(EngineTest, LibraryNamesGiveTheStatusTexts) {
    const std::pair<int, const char*> cases[] = {
        {49, "Converting Parameters for INPUT EQ Library "},
        {63, "Converting Parameters for 8BAND PEQ Library "},
        {140, "Converting Parameters for Sextant2625 Library "},
        {169, "Converting Parameters for Comp538 Library "},
        {170, "Converting Parameters for Comp538 Library "},
        {173, "Converting Parameters for VRB-Q Library "},
        {55, ""},
        {135, ""},
    };
    for (const auto& [category, text] : cases)
        EXPECT_EQ(Converter::LibraryName(category), text) << category;
}

// Every library entry the target does not take is named with its number, its
// title and why; the other entries convert.
TEST_F(EngineTest, LibraryEntriesThatAreNotCarriedAreNamed) {
    model("TQF", "TQ", [](FakeState& s) {
        s.libraries = {{5, 49, -2, 0, 6, {0, 1, 2, 3, 4, 5, 6}, {}, 4},
                       {6, 54, -2, 0, 3, {1}, {}, 4},   // the target has no graphic EQ library
                       {7, 50, -1, 0, 3, {2}, {}, 4}};  // the request's options leave it out
        s.refuseLibraryEntry = {2};
        s.failRecallOfEntry = {3};
    });
    model("D5A", "DV5", [](FakeState& s) {
        s.libraries = {{5, 49, -2, 0, 5, {}, {}, 4}, {7, 50, -2, 0, 5, {}, {}, 4}};
        s.presets = {{49, 1}};
        s.failStoreOfEntry = {4};
    });
    Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 1);
    ASSERT_EQ(run(request), "");
    EXPECT_EQ(entries(made(1), "StoreCurrentLibraryMemory("),
              (std::vector<std::string>{"StoreCurrentLibraryMemory(49 1 5)", "StoreCurrentLibraryMemory(49 5 5)"}));
    EXPECT_EQ(converter.Summary().leftOutTexts(),
              (std::vector<std::string>{
                  "INPUT EQ library entry 0 \"lib 49/0\": the DV5 library keeps this entry number for a preset",
                  "INPUT EQ library entry 6 \"lib 49/6\": the DV5 library ends at entry 5",
                  "INPUT EQ library entry 2 \"lib 49/2\": the TQ model does not carry it into a DV5 INPUT EQ library",
                  "INPUT EQ library entry 3 \"lib 49/3\": could not be read (Failed to recall library)",
                  "INPUT EQ library entry 4 \"lib 49/4\": the DV5 model could not store it as entry 4 (Failed to "
                  "store library)",
                  "GEQ library entry 1 \"lib 54/1\": the DV5 model has no library of this kind",
                  "GATE library entry 2 \"lib 50/2\": the chosen options leave this library out of a conversion to DV5"}));
    EXPECT_EQ(converter.Summary().count(LeftOut::Kind::LibraryEntry), 7);
    // Whatever happened to an entry, what the source set up for it is undone.
    const FakeState& source = made(0);
    EXPECT_EQ(entries(source, "PreLibraryConversionSetup").size(), entries(source, "PostLibraryConversionSetup").size());
    EXPECT_TRUE(QFile::exists(path("out.D5A")));
}

// A target that stores an entry under its title in one step is not named
// again; one that refuses the titled store gets the entry stored and named
// as before. A store that fails is named and counts nothing.
TEST_F(EngineTest, TitledStoresNameTheEntryOnceAndFallBackWhenRefused) {
    model("TQF", "TQ", [](FakeState& s) { s.libraries = {{5, 49, -2, 0, 6, {1, 2, 3, 4, 5, 6}, {}, 4}}; });
    model("D5A", "DV5", [](FakeState& s) {
        s.libraries = {{5, 49, -2, 0, 6, {}, {}, 4}};
        s.titledStores = true;
        s.refuseTitledStoreOfEntry = {3};
        s.failStoreOfEntry = {5};
    });
    Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 1);
    ASSERT_EQ(run(request), "");
    EXPECT_EQ(entries(made(1), "StoreTitledLibraryMemory("),
              (std::vector<std::string>{"StoreTitledLibraryMemory(49/1 'lib 49/1')",
                                        "StoreTitledLibraryMemory(49/2 'lib 49/2')",
                                        "StoreTitledLibraryMemory(49/4 'lib 49/4')",
                                        "StoreTitledLibraryMemory(49/6 'lib 49/6')"}));
    EXPECT_EQ(entries(made(1), "StoreCurrentLibraryMemory("),
              (std::vector<std::string>{"StoreCurrentLibraryMemory(49 1 5)", "StoreCurrentLibraryMemory(49 2 5)",
                                        "StoreCurrentLibraryMemory(49 3 5)", "StoreCurrentLibraryMemory(49 4 5)",
                                        "StoreCurrentLibraryMemory(49 6 5)"}));
    EXPECT_EQ(entries(made(1), "SetTitle(49/"), (std::vector<std::string>{"SetTitle(49/3 'lib 49/3')"}));
    EXPECT_EQ(converter.Summary().leftOutTexts(),
              (std::vector<std::string>{"INPUT EQ library entry 5 \"lib 49/5\": the DV5 model could not store it as "
                                        "entry 5 (Failed to store library)"}));
}

TEST_F(EngineTest, Kx40TargetCapCountsOnlyTheEntriesStored) {
    for (const bool titled : {false, true}) {
        SCOPED_TRACE(titled ? "titled stores" : "stores then titles");
        created.clear();
        model("TQF", "TQ", [](FakeState& s) {
            FakeLibrary eq{5, 49, -2, 0, 609, {}, {}, 4};
            for (int i = 0; i < 610; ++i)
                eq.withData.insert(i);
            s.libraries = {eq};
        });
        model("KX40ALL", "KX40", [&](FakeState& s) {
            s.libraries = {{0, 49, -2, 0, 999, {}, {}, 4}};
            s.titledStores = titled;
            s.failStoreOfEntry = {10, 11, 12, 13, 14};
        });
        Request request(sourceFile("show.TQF"), {path("a.KX40ALL")}, 1, 1);
        ASSERT_EQ(run(request), "");
        // 605 tried, five of them failed: 600 stored, the last five capped.
        EXPECT_EQ(entries(made(1), "StoreCurrentLibraryMemory(").size(), 600u);
        const std::vector<std::string> texts = converter.Summary().leftOutTexts();
        int failed = 0, capped = 0;
        for (const std::string& text : texts) {
            failed += text.find("could not store it") != std::string::npos;
            capped += text.find("takes at most 600 library entries") != std::string::npos;
        }
        EXPECT_EQ(failed, 5);
        EXPECT_EQ(capped, 5);
        ASSERT_FALSE(texts.empty());
        EXPECT_NE(texts.back().find("entry 609"), std::string::npos);
    }
}

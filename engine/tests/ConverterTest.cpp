// The driver: reading the source, progress, writing targets, cancellation and
// the errors that leave Convert.

#include <sys/resource.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <set>

#include "support/EngineFixture.h"
#include "utilities/Exceptions.h"

using namespace testing_support;

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Progress reported before the first target model is made.
std::vector<int> progressBeforeTargets(const Reporter& reporter) {
    std::vector<int> values;
    for (const Reporter::Event& e : reporter.events) {
        if (!e.isProgress && e.text == "Initialising target mixer memory")
            break;
        if (e.isProgress)
            values.push_back(e.percent);
    }
    return values;
}

// The last percent reported before each "Saving output file".
std::vector<int> progressAtSaves(const Reporter& reporter) {
    std::vector<int> values;
    int last = 0;
    for (const Reporter::Event& e : reporter.events) {
        if (e.isProgress)
            last = e.percent;
        else if (e.text == "Saving output file")
            values.push_back(last);
    }
    return values;
}

}  // namespace

TEST_F(EngineTest, ProgressIsEightAfterReadingThenSharedEquallyByTargets) {
    struct Case {
        int targets;
        int share;
    };
    for (const Case c : {Case{1, 92}, Case{2, 46}, Case{3, 30}}) {
        SCOPED_TRACE(c.targets);
        reporter.events.clear();
        model("TQF", "TQ", [](FakeState& s) { s.scenesWithData = {1, 2}; });
        model("D5A", "DV5");
        std::vector<QString> targets;
        for (int t = 0; t < c.targets; ++t)
            targets.push_back(path("out" + std::to_string(t) + ".D5A"));
        Request request(sourceFile("show.TQF"), targets, 1, 2);
        ASSERT_EQ(run(request), "");

        EXPECT_EQ(progressBeforeTargets(reporter), (std::vector<int>{2, 4, 6, 7, 8}));
        const std::vector<int> atSaves = progressAtSaves(reporter);
        ASSERT_EQ(atSaves.size(), static_cast<std::size_t>(c.targets));
        for (int t = 0; t < c.targets; ++t) {
            // Whole shares; floating steps may leave the last percent one short.
            EXPECT_LE(atSaves[t], 8 + c.share * (t + 1));
            EXPECT_GE(atSaves[t], 8 + c.share * (t + 1) - 1);
        }
        const std::vector<int> all = reporter.progressValues();
        EXPECT_TRUE(std::is_sorted(all.begin(), all.end()) &&
                    std::adjacent_find(all.begin(), all.end()) == all.end())
            << "a percent is reported only when it grows";
        for (const QString& target : targets)
            EXPECT_TRUE(QFile::exists(target));
    }
}

TEST_F(EngineTest, Kx40SourceIsLoadedByItsModelAndReachesSixPercent) {
    model("KX40ALL", "KX40");
    model("TQF", "TQ");
    const QString source = path("never-opened.KX40ALL");
    Request request(source, {path("out.TQF")}, 1, 1);
    ASSERT_EQ(run(request), "");
    EXPECT_EQ(made(0).loadedPath, source);
    EXPECT_EQ(made(0).loadedBytes, -1) << "the engine never reads a KX40 file itself";
    EXPECT_EQ(progressBeforeTargets(reporter), (std::vector<int>{2, 4, 6}));
}

TEST_F(EngineTest, Kx40TargetIsSavedByItsModelFromFolderAndName) {
    model("TQF", "TQ");
    model("KX40ALL", "KX40");
    Request request(sourceFile("show.TQF"), {path("out.KX40ALL")}, 1, 1);
    ASSERT_EQ(run(request), "");
    EXPECT_EQ(made(1).savedFolder, dir.path());
    EXPECT_EQ(made(1).savedName, "out.KX40ALL");
    EXPECT_FALSE(QFile::exists(path("out.KX40ALL")));
}

TEST_F(EngineTest, RequestWithoutTargetsReadsAndReleasesTheSource) {
    model("TQF", "TQ", [](FakeState& s) { s.records = {{16, 0, {1, 2}}}; });
    Request request(sourceFile("show.TQF"), {}, 1, 1);
    ASSERT_EQ(run(request), "");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(entries(made(0), "Add("), (std::vector<std::string>{"Add(16 0 2)"}));
    EXPECT_TRUE(made(0).destroyed);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(EngineTest, MissingRequestPartsDoNothing) {
    Request request(path("x.TQF"), {}, 1, 1);
    converter.Convert(nullptr, &reporter, &reporter.cancel);
    converter.Convert(&request, nullptr, &reporter.cancel);
    EXPECT_TRUE(reporter.events.empty());
    EXPECT_TRUE(created.empty());
}

TEST_F(EngineTest, FailuresLeaveConvertWithClearTextsAndReleaseModels) {
    struct Case {
        const char* name;
        std::function<QString(EngineTest&)> source;
        std::function<void(FakeState&)> setup;
        std::string expected;  // "$" stands for the source path
    };
    const Case cases[] = {
        {"missing file", [](EngineTest& t) { return t.path("missing.TQF"); }, {},
         "Unable to open file for read$"},
        {"empty file", [](EngineTest& t) { return t.sourceFile("empty.TQF", QByteArray()); }, {},
         "File has no data$"},
        {"decoder refuses", [](EngineTest& t) { return t.sourceFile("bad.TQF"); },
         [](FakeState& s) { s.decoderStarts = false; }, "The file could not be read: it is not a TQ file this program can read"},
        {"unknown type", [](EngineTest& t) { return t.sourceFile("show.XYZ"); }, {},
         "Unsupported file type \"XYZ\""},
        // The decoder tells damage from the end of the records.
        {"damaged file", [](EngineTest& t) { return t.sourceFile("damaged.TQF"); },
         [](FakeState& s) {
             s.records = {{16, 0, {1, 2}}, {49, 1, {3, 4}}};
             s.decoderDamagedAfter = 1;
         },
         "The file is damaged: a record runs past the end of the data"},
        {"newer file version", [](EngineTest& t) { return t.sourceFile("new.TQF"); },
         [](FakeState& s) { s.decoderFindsNewerVersion = true; }, "File format is an unsupported version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created.clear();
        model("TQF", "TQ", c.setup);
        model("D5A", "DV5");
        const QString source = c.source(*this);
        Request request(source, {path("out.D5A")}, 1, 1);
        std::string expected = c.expected;
        if (const auto at = expected.find('$'); at != std::string::npos)
            expected.replace(at, 1, source.toStdString());
        EXPECT_EQ(run(request), expected);
        for (const auto& state : created)
            EXPECT_TRUE(state->destroyed);
        EXPECT_FALSE(QFile::exists(path("out.D5A")));
    }
}

TEST_F(EngineTest, ReadPassesAddEveryRecordAndCacheTheCurrentCopiesTaken) {
    model("TQF", "TQ", [](FakeState& s) {
        s.records = {{16, 0, {1, 2, 3, 4}}, {49, -2, {1, 2, 3}}, {81, -2, {}}, {53, 5, {9, 9}}, {50, -2, {7}}};
        s.refusedRecordIndexes = {1};
    });
    Request request(sourceFile("show.TQF", consoleFileBytes() + QByteArray(37, 'x')), {}, 1, 1);
    ASSERT_EQ(run(request), "");
    const FakeState& source = made(0);
    EXPECT_EQ(source.loadedBytes, consoleFileBytes().size() + 37);
    EXPECT_EQ(entries(source, "Add("),
              (std::vector<std::string>{"Add(16 0 4)", "Add(49 -2 3)", "Add(53 5 2)", "Add(50 -2 1)"}));
    // The current copy the model refused is not taken in through the cache.
    EXPECT_EQ(entries(source, "Cache("), (std::vector<std::string>{"Cache(50 1)"}));
    EXPECT_EQ(messages(QtDebugMsg, "Category ID = 49, Library Index = -2, size = 3").size(), 2u);
    const ConversionSummary summary = converter.Summary();
    EXPECT_EQ(summary.refusedRecords, 1) << "a record the model refused is counted";
    EXPECT_EQ(summary.leftOutTexts(), (std::vector<std::string>{"The current copy of the INPUT EQ library: could not "
                                                               "be read (the TQ model refused its record)"}));
}

TEST_F(EngineTest, TargetFileHoldsCollectionsEntriesAndCurrentCopiesInModelOrder) {
    const auto libraries = [](FakeState& s) {
        s.libraries = {{0, 16, -2, 0, 2, {0, 2}, {0}, 8}, {1, 55, -2, 0, 1, {1}, {}, 4},
                       {11, 49, -2, 0, 0, {}, {}, 4}};
    };
    struct Case {
        const char* type;
        const char* id;
        std::vector<std::string> encoded;
    };
    const Case cases[] = {
        {"TQF", "TQ",
         {"Start", "collection 80 0 10", "collection 81 0 8", "library 0 65534 8", "library 0 1 0 empty",
          "library 0 2 8", "library 1 0 0 empty", "library 1 1 4", "library 11 0 0 empty"}},
        {"KX3", "KX3B",
         {"Start", "collection 80 0 10", "collection 81 0 8", "library 0 1 0 empty", "library 0 2 8",
          "library 1 0 0 empty", "library 1 1 4", "library 11 0 0 empty", "library 0 65534 8",
          "library 1 65534 4", "library 11 65534 4"}},
        {"D5A", "DV5",
         {"Start", "collection 80 0 10", "collection 81 0 8", "library 0 1 0 empty", "library 0 2 8",
          "library 1 0 0 empty", "library 1 1 4", "library 11 0 0 empty", "library 0 65534 8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        created.clear();
        model("JN8", "JN8S");
        model(c.type, c.id, libraries);
        const QString target = path(std::string("out.") + c.type);
        Request request(sourceFile("show.JN8"), {target}, 1, 1);
        ASSERT_EQ(run(request), "");
        const FakeState& written = made(1);
        EXPECT_EQ(written.encoded, c.encoded);
        // Every collection is offered the whole buffer.
        EXPECT_EQ(entries(written, "GetCollectionData("),
                  (std::vector<std::string>{"GetCollectionData(80 room 16)", "GetCollectionData(81 room 16)"}));
        QByteArray expected;
        for (const std::string& line : c.encoded)
            expected += QByteArray::fromStdString(line) + "\n";
        EXPECT_EQ(readFile(target), expected);
    }
}

TEST_F(EngineTest, ARecordTheTargetCannotHandOverIsCountedNotSilentlyDropped) {
    struct Case {
        const char* name;
        std::set<int> unreadableEntries;
        std::set<int> unreadableCollections;
        std::vector<std::string> encoded;
    };
    const Case cases[] = {
        {"library entry", {1}, {},
         {"Start", "collection 80 0 10", "collection 81 0 8", "library 3 0 4", "library 3 2 4", "library 0 65534 4"}},
        {"current copy", {CurrentCopyEntry}, {},
         {"Start", "collection 80 0 10", "collection 81 0 8", "library 3 0 4", "library 3 1 4", "library 3 2 4"}},
        {"collection", {}, {81},
         {"Start", "collection 80 0 10", "library 3 0 4", "library 3 1 4", "library 3 2 4", "library 0 65534 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created.clear();
        model("TQF", "TQ");
        model("D5A", "DV5", [&](FakeState& s) {
            s.libraries = {{3, 49, -2, 0, 2, {0, 1, 2}, {}, 4}, {0, 16, -2, 0, -1, {}, {}, 4}};
            s.unreadableEntries = c.unreadableEntries;
            s.unreadableCollections = c.unreadableCollections;
        });
        Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 1);
        ASSERT_EQ(run(request), "");
        EXPECT_EQ(made(1).encoded, c.encoded);
        EXPECT_EQ(converter.Summary().refusedRecords, 1);
    }
}

TEST_F(EngineTest, FailedWriteLeavesTheExistingTargetAndNoPartialFile) {
    model("TQF", "TQ");
    model("D5A", "DV5", [](FakeState& s) {
        s.libraries = {{3, 49, -2, 0, 1, {0, 1}, {}, 4}};
        s.throwOnLibraryEncode = 3;
    });
    const QString source = sourceFile("show.TQF");
    const QString target = sourceFile("out.D5A", "the user's old file");
    Request request(source, {target}, 1, 1);
    EXPECT_EQ(run(request), "Library could not be encoded");
    EXPECT_EQ(readFile(target), "the user's old file");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The target file is written as the encoder hands it over, a piece at a
// time: a write that fails part way, and an encoder that fails part way,
// leave the user's old file and no partial one.
TEST_F(EngineTest, FailingPartWayThroughThePiecesLeavesNoPartialFile) {
    struct Case {
        const char* name;
        int pieceCount;
        int throwAtPiece;
        rlim_t fileSizeLimit;  // 0: none
        std::string error;
        int piecesHanded;
    };
    constexpr int kPiece = 64 * 1024;
    const Case cases[] = {
        {"the file system takes no more after three pieces", 8, 0, 3 * kPiece + 100,
         "Unable to write the converted file", 4},
        {"the encoder fails at the third piece", 8, 3, 0, "Piece could not be laid out", 2},
        {"the encoder could not lay the file out", 0, 0, 0, "The file could not be encoded", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created.clear();
        model("TQF", "TQ");
        model("D5A", "DV5", [&](FakeState& s) {
            s.pieceSize = kPiece;
            s.pieceCount = c.pieceCount;
            s.throwAtPiece = c.throwAtPiece;
        });
        const QString source = sourceFile("show.TQF");
        const QString target = sourceFile("out.D5A", "the user's old file");
        Request request(source, {target}, 1, 1);
        // A write past the limit fails with an error instead of ending the process.
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        if (c.fileSizeLimit > 0) {
            rlimit limit = before;
            limit.rlim_cur = c.fileSizeLimit;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        const std::string error = run(request);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(made(1).piecesHanded, c.piecesHanded);
        EXPECT_EQ(readFile(target), "the user's old file");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
    // Without a limit every piece is written.
    created.clear();
    model("TQF", "TQ");
    model("D5A", "DV5", [&](FakeState& s) {
        s.pieceSize = kPiece;
        s.pieceCount = 8;
    });
    Request request(sourceFile("show.TQF"), {path("new.D5A")}, 1, 1);
    EXPECT_EQ(run(request), "");
    EXPECT_EQ(readFile(path("new.D5A")), QByteArray(8 * kPiece, 'p'));
}

TEST_F(EngineTest, CancellingAtEachCheckPointWritesNothingAndReturnsNormally) {
    const char* points[] = {"Loading file",
                            "Initialising target mixer memory",
                            "Converting Setup Memory",
                            "Converting Parameters for Scene 1",
                            "Converting Parameters for Scene 2",
                            "Converting Parameters for INPUT EQ Library 0",
                            "Converting Parameters for Current"};
    for (const char* point : points) {
        SCOPED_TRACE(point);
        created.clear();
        reporter.events.clear();
        reporter.cancel = false;
        reporter.cancelAt = point;
        const auto setup = [](FakeState& s) {
            s.scenesWithData = {1, 2};
            s.libraries = {{5, 49, -2, 0, 1, {0, 1}, {}, 4}};
        };
        model("TQF", "TQ", setup);
        model("D5A", "DV5", setup);
        const QString target = sourceFile("out.D5A", "old");
        Request request(sourceFile("show.TQF"), {target}, 1, 2);
        EXPECT_EQ(run(request), "");
        EXPECT_TRUE(converter.Summary().cancelled);
        EXPECT_EQ(readFile(target), "old");
        const std::vector<std::string> texts = reporter.statusTexts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Saving output file"), 0);
        for (const auto& state : created)
            EXPECT_TRUE(state->destroyed);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

TEST_F(EngineTest, CancellingDuringTheSecondTargetKeepsTheFirstFile) {
    model("TQF", "TQ", [](FakeState& s) { s.scenesWithData = {1}; });
    model("D5A", "DV5");
    model("KX3", "KX3B");
    reporter.onEvent = [this](const Reporter::Event& e) {
        if (!e.isProgress && e.text == "Converting Setup Memory" && created.size() == 3)
            reporter.cancel = true;
    };
    Request request(sourceFile("show.TQF"), {path("a.D5A"), path("b.KX3")}, 1, 1);
    ASSERT_EQ(run(request), "");
    EXPECT_TRUE(converter.Summary().cancelled);
    EXPECT_TRUE(QFile::exists(path("a.D5A")));
    EXPECT_FALSE(QFile::exists(path("b.KX3")));
}

TEST(CreateMixerTest, EveryFileTypeReachesItsModelLibraryAndOthersAreRefused) {
    // A file type no model library takes is refused by name; the exception
    // is caught here by type. (Every model library is built: its file types
    // make its models. A KX40 model needs the console software booted in a
    // program, which the KX40 tests do.)
    const std::pair<const char*, const char*> cases[] = {
        {"tqf", "Unsupported file type \"tqf\""},
        {"", "Unsupported file type \"\""},
    };
    for (const auto& [type, text] : cases) {
        try {
            IMixer* model = createMixer(type);
            model->Destroy();
            ADD_FAILURE() << type << " made a model";
        } catch (ConverterException* raw) {
            std::unique_ptr<ConverterException> e(raw);
            EXPECT_STREQ(e->what(), text);
        }
    }
    // The TQ library is built: its file type makes a TQ model.
    IMixer* tq = createMixer("TQF");
    ASSERT_NE(tq, nullptr);
    EXPECT_EQ(tq->GetMixerId(), "TQ");
    tq->Destroy();
    IMixer* kx3b = createMixer("KX3");
    ASSERT_NE(kx3b, nullptr);
    EXPECT_EQ(kx3b->GetMixerId(), "KX3B");
    kx3b->Destroy();
}

// A record stands for one memory; a file that holds several for the same one
// has the first read and the others named, never silently laid over it.
TEST_F(EngineTest, RepeatedRecordsAreReadOnceAndNamed) {
    model("TQF", "TQ", [](FakeState& s) {
        s.records = {{16, 1, {1}}, {49, 3, {2}}, {16, 1, {3}}, {81, -2, {4}}, {16, 1, {5}}, {81, -2, {6}},
                     {49, 3, {}}};
    });
    Request request(sourceFile("show.TQF"), {}, 1, 1);
    ASSERT_EQ(run(request), "");
    EXPECT_EQ(entries(made(0), "Add("), (std::vector<std::string>{"Add(16 1 1)", "Add(49 3 1)", "Add(81 -2 1)"}));
    EXPECT_EQ(entries(made(0), "Cache("), (std::vector<std::string>{"Cache(81 1)"}));
    const ConversionSummary summary = converter.Summary();
    EXPECT_EQ(summary.refusedRecords, 3);
    EXPECT_EQ(summary.leftOutTexts(),
              (std::vector<std::string>{"Scene 1: the file holds 3 records of it; the first was read, 2 left out",
                                        "The current memory: the file holds 2 records of it; the first was read, "
                                        "1 left out"}));
}

// Converting a show of which nothing could be read would write a file of the
// target's defaults as if it were the show.
TEST_F(EngineTest, ASourceOfWhichNothingCanBeReadIsAnErrorAndWritesNothing) {
    struct Case {
        const char* name;
        std::vector<FakeRecord> records;
        std::set<int> refused;
        std::string expected;
    };
    const Case cases[] = {
        {"every record refused", {{16, 1, {1}}, {49, 3, {2}}, {80, 0, {3}}}, {0, 1, 2},
         "Nothing of the file could be read: none of its 3 records could be taken by the TQ model"},
        {"no records", {}, {}, "Nothing of the file could be read: it holds no records"},
        {"only empty entries", {{49, 1, {}}, {49, 2, {}}}, {}, "Nothing of the file could be read: it holds no records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created.clear();
        model("TQF", "TQ", [&](FakeState& s) {
            s.records = c.records;
            s.refusedRecordIndexes = c.refused;
            s.scenesWithData = {1};
        });
        model("D5A", "DV5");
        Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 1);
        EXPECT_EQ(run(request), c.expected);
        EXPECT_NE(thrownType.find("DecodeException"), std::string::npos);
        EXPECT_EQ(created.size(), 1u) << "no target model was made";
        EXPECT_FALSE(QFile::exists(path("out.D5A")));
    }
}

// What a model read or wrote only in part reaches the summary with the step
// that met it, so such a run is never reported complete.
TEST_F(EngineTest, ModelNotesAreNamedWithTheStepThatMetThem) {
    model("TQF", "TQ", [](FakeState& s) {
        s.records = {{16, 1, {1}}};
        s.scenesWithData = {1};
        s.libraries = {{5, 49, -2, 0, 1, {1}, {}, 4}};
        s.notesOn = {{"Add(16 1)", "12 bytes of a newer scene layout were left out"},
                     {"SetCurrentSceneMemory(1)", "its rack data was left out"}};
    });
    model("D5A", "DV5", [](FakeState& s) {
        s.libraries = {{5, 49, -2, 0, 1, {}, {}, 4}};
        s.notesOn = {{"StoreCurrentLibraryMemory(49 1)", "the key-in source has no place"},
                     {"Finish", "written with the older layout"}};
    });
    Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 1);
    ASSERT_EQ(run(request), "");
    const ConversionSummary summary = converter.Summary();
    EXPECT_FALSE(summary.complete());
    EXPECT_EQ(summary.leftOutTexts(),
              (std::vector<std::string>{"Reading show.TQF: 12 bytes of a newer scene layout were left out",
                                        "Scene 1 \"scene 1\": its rack data was left out",
                                        "INPUT EQ library entry 1 \"lib 49/1\": the key-in source has no place",
                                        "Writing out.D5A: written with the older layout"}));
    EXPECT_TRUE(QFile::exists(path("out.D5A")));
}

// A model's own trace lines reach the trace while it is on; while it is off
// the engine attaches nothing and formats none of its own lines.
TEST_F(EngineTest, TheTraceIsFedOnlyWhileItIsOn) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        created.clear();
        clearMessages();
        QLoggingCategory::setFilterRules(on ? QStringLiteral("mixport.*=true") : QString());
        const std::string label = Converter::ConversionLabels[0];
        model("TQF", "TQ", [&](FakeState& s) {
            s.scenesWithData = {1};
            serve(s, label);
        });
        model("D5A", "DV5", [&](FakeState& s) { serve(s, label); });
        Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 1);
        ASSERT_EQ(run(request), "");
        EXPECT_EQ(made(0).traceSinkCalls, on ? 2 : 0) << "attached, then detached before release";
        EXPECT_EQ(made(0).traceSink, nullptr);
        EXPECT_EQ(messages(QtDebugMsg, "recalling scene 1").size(), on ? 1u : 0u);
        EXPECT_EQ(messages(QtDebugMsg, "Converted [").size(), on ? 2u : 0u);
        EXPECT_EQ(messages(QtDebugMsg).empty(), !on);
    }
}

// Models, masks, naming, option captions and the request objects.

#include "BackgroundWorker.h"
#include "ConsoleModels.h"
#include "ConversionOptions.h"
#include "ConversionRequest.h"
#include "LogFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>

#include <gtest/gtest.h>

#include <mixport/OptionKeys.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mixport;

namespace {

// A category of the engine's trace, by its name; off until a rule turns it on.
Q_LOGGING_CATEGORY(engineTraceForTest, "mixport.engine", QtFatalMsg)

TEST(ConsoleModels, ExtensionsSelectTheirModel) {
    const struct {
        const char* extension;
        int model;
    } cases[] = {
        {"KX3", kModelKX3B},    {"JN8", kModelJN8S},     {"D5A", kModelDV5},
        {"TQF", kModelTQ},      {"KX40ALL", kModelKX40}, {"KX40PART", kModelKX40},
        {"KX2ALL", kModelKX40}, {"KX2PART", kModelKX40}, {"HALDENKX", kModelKX40},
        {"tqf", kNoModel},      {"TXT", kNoModel},       {"", kNoModel},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modelForExtension(QString::fromLatin1(c.extension)), c.model) << c.extension;
}

TEST(ConsoleModels, AllowedTargetsFollowTheMasks) {
    const struct {
        int model;
        int mask;
        QStringList targets;  // in destination list order
    } cases[] = {
        {kModelKX3B, 0x14, {"JN8", "TQF"}},
        {kModelJN8S, 0x1A, {"KX3", "D5A", "TQF"}},
        {kModelDV5, 0x14, {"JN8", "TQF"}},
        {kModelTQ, 0x2E, {"KX3", "JN8", "D5A", "KX40ALL"}},
        {kModelKX40, 0x10, {"TQF"}},
    };
    for (const auto& c : cases) {
        const ConsoleModel* m = modelByCode(c.model);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->allowedTargets, c.mask);
        QStringList targets;
        for (const ConsoleModel& t : consoleModels())
            if (m->allowedTargets & t.code)
                targets << QString::fromLatin1(t.targetExtension);
        EXPECT_EQ(targets, c.targets) << m->name;
    }
    EXPECT_EQ(modelByCode(64), nullptr);
    EXPECT_EQ(modelByCode(-1), nullptr);
}

TEST(ConsoleModels, OnlyTheNineUpperCaseSuffixesAreAccepted) {
    const struct {
        const char* path;
        bool accepted;
    } cases[] = {
        {"/shows/a.TQF", true},       {"/shows/a.KX40PART", true}, {"/shows/a.b.HALDENKX", true},
        {"/shows/a.tqf", false},      {"/shows/a.Tqf", false},     {"/shows/TQF", false},
        {"/shows/a.TQF.bak", false},  {"/shows/a.", false},        {"/shows.TQF/a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isAcceptedSourceFile(QString::fromLatin1(c.path)), c.accepted) << c.path;
    EXPECT_EQ(openDialogFilter(),
              QStringLiteral("Orbalt Console Files (*.KX3 *.JN8 *.D5A *.TQF *.KX40ALL *.KX40PART *.KX2ALL "
                             "*.KX2PART *.HALDENKX)"));
}

TEST(ConsoleModels, OutputLiesBesideTheSourceWithTheTargetExtension) {
    const struct {
        const char* source;
        const char* extension;
        const char* output;
    } cases[] = {
        {"/shows/a.b.TQF", "D5A", "/shows/a.b.D5A"},
        {"/shows/show.KX40PART", "TQF", "/shows/show.TQF"},
        {"/shows/show.TQF", "KX40ALL", "/shows/show.KX40ALL"},
        {"/my shows/Über Tour.JN8", "KX3", "/my shows/Über Tour.KX3"},
        {"/shows/.TQF", "JN8", "/shows/.JN8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outputPathFor(QString::fromUtf8(c.source), QString::fromLatin1(c.extension)),
                  QString::fromUtf8(c.output))
            << c.source;
}

// The captions of boxes 1 to 6 for every pair the masks offer.
TEST(ConversionOptions, CaptionsForEveryOfferedPair) {
    using namespace OptionKeys;
    const char* const none = "";
    const struct {
        int source;
        const char* target;
        const char* boxes[6];
    } cases[] = {
        {kModelKX3B, "JN8", {OutputChannelEQDefault, KX3BMix17To24ToJN8SMatrix, KX3BFxRtnToJN8SStIn, none, FromGateLibrary, none}},
        {kModelKX3B, "TQF", {OutputChannelEQDefault, none, none, KX3BAttenuatorTQDigitalGain, FromGateLibrary, To8BandPEQLibrary}},
        {kModelJN8S, "KX3", {OutputChannelEQDefault, JN8SMatrixToKX3BMix17To24, JN8SStInToKX3BFxRtn, none, ToGateLibrary, none}},
        {kModelJN8S, "D5A", {OutputChannelEQDefault, none, none, none, none, none}},
        {kModelJN8S, "TQF", {OutputChannelEQDefault, JN8SMatrixToTQMix17To24, none, JN8SAttenuatorTQDigitalGain, none, none}},
        {kModelDV5, "JN8", {OutputChannelEQDefault, none, none, none, none, none}},
        {kModelDV5, "TQF", {OutputChannelEQDefault, none, none, DV5AttenuatorTQDigitalGain, none, none}},
        {kModelTQ, "KX3", {OutputChannelEQDefault, none, none, none, ToGateLibrary, From8BandPEQLibrary}},
        {kModelTQ, "JN8", {OutputChannelEQDefault, TQMix17To24ToJN8SMatrix, none, none, none, none}},
        {kModelTQ, "D5A", {OutputChannelEQDefault, none, none, none, none, none}},
        {kModelTQ, "KX40ALL", {none, none, none, none, none, From8BandPEQLibrary}},
        {kModelKX40, "TQF", {none, none, none, none, none, To8BandPEQLibrary}},
    };
    for (const auto& c : cases) {
        const OptionCaptions captions = optionCaptions(c.source, QString::fromLatin1(c.target));
        for (int box = 0; box < kOptionBoxCount; ++box)
            EXPECT_EQ(captions[box], QString::fromLatin1(c.boxes[box]))
                << modelByCode(c.source)->name << " to " << c.target << ", box " << box + 1;
    }
}

TEST(ConversionOptions, MapKeepsUncheckedAndHiddenBoxesAndSkipsDisabledOnes) {
    const QString peq = QString::fromLatin1(OptionKeys::From8BandPEQLibrary);
    const QString out = QString::fromLatin1(OptionKeys::OutputChannelEQDefault);
    // TQ to KX40: five hidden boxes collapse into the empty caption with 0.
    std::array<OptionBoxState, kOptionBoxCount> boxes{};
    for (auto& b : boxes)
        b.enabled = true;
    boxes[5] = {peq, true, true};
    QMap<QString, int> expected{{QString(), 0}, {peq, 1}};
    EXPECT_EQ(buildOptionMap(boxes), expected);

    // An unchecked shown box carries 0, so the engine reads 0 and not -1.
    boxes[0] = {out, false, true};
    expected.insert(out, 0);
    EXPECT_EQ(buildOptionMap(boxes), expected);

    // A disabled Options group gives an empty map.
    for (auto& b : boxes)
        b.enabled = false;
    EXPECT_TRUE(buildOptionMap(boxes).isEmpty());

    // A later box with the same caption replaces the earlier entry.
    std::array<OptionBoxState, kOptionBoxCount> same{};
    same[0] = {out, true, true};
    same[1] = {out, false, true};
    EXPECT_EQ(buildOptionMap(same).value(out, -1), 0);
}

TEST(ConversionRequest, FilesCarryPathAndCaseKeptSuffix) {
    ConversionSource source(QStringLiteral("/shows/Été.b.tqf"));
    EXPECT_EQ(source.path(), std::wstring(L"/shows/Été.b.tqf"));
    EXPECT_EQ(source.type(), "tqf");
    ConversionTarget target(QStringLiteral("/shows/show.KX40ALL"));
    EXPECT_EQ(target.type(), "KX40ALL");
    ConversionTarget copy = target;
    copy.setPath(QStringLiteral("/x/y"));
    EXPECT_EQ(copy.type(), "");
    EXPECT_EQ(target.path(), std::wstring(L"/shows/show.KX40ALL"));
}

TEST(ConversionRequest, DescriptionTargetsScenesAndOptions) {
    std::vector<ConversionTarget> targets{ConversionTarget(QStringLiteral("/s/a.D5A")),
                                          ConversionTarget(QStringLiteral("/s/a.JN8"))};
    ConversionDescription d(ConversionSource(QStringLiteral("/s/a.TQF")), targets, 7, 3);
    const QString out = QString::fromLatin1(OptionKeys::OutputChannelEQDefault);
    const QString gate = QString::fromLatin1(OptionKeys::ToGateLibrary);
    d.setOptions({{out, 1}, {gate, 0}, {QString(), 0}});

    EXPECT_EQ(d.source()->type(), "TQF");
    EXPECT_EQ(d.targetCount(), 2);
    EXPECT_EQ(d.target(1)->type(), "JN8");
    EXPECT_EQ(d.target(2), nullptr);
    EXPECT_EQ(d.target(-1), nullptr);
    EXPECT_EQ(d.fromScene(), 7);  // handed over as chosen, even above the last scene
    EXPECT_EQ(d.toScene(), 3);

    EXPECT_EQ(d.option(out), 1);
    EXPECT_EQ(d.option(gate), 0);
    EXPECT_EQ(d.option(QStringLiteral("Convert to gate library")), -1);  // keys are case-sensitive
    EXPECT_EQ(d.option(QString::fromLatin1(OptionKeys::From8BandPEQLibrary)), -1);

    // While libraries convert, the output defaults option holds only for the
    // output channel library (category 61).
    d.setLibraryConvert(true);
    for (int category : {16, 60, 62, 128})
    {
        d.setCategory(category);
        EXPECT_EQ(d.option(out), 0) << category;
        EXPECT_EQ(d.option(gate), 0);
    }
    d.setCategory(61);
    EXPECT_EQ(d.option(out), 1);
    d.setCategory(16);
    d.setLibraryConvert(false);
    EXPECT_EQ(d.option(out), 1);
}

TEST(ConversionRequest, StatusTextsReachTheWorkerAsLatin1) {
    BackgroundWorker worker;
    QSignalSpy statusSpy(&worker, &BackgroundWorker::signal_statusesWaiting);
    QSignalSpy progressSpy(&worker, &BackgroundWorker::signal_progressChanged);
    StatusReporter reporter(&worker);
    reporter.status(std::string("Converting Sc\xe8ne \xab" "1\xbb"));
    reporter.progress(42);
    ASSERT_EQ(statusSpy.count(), 1);
    EXPECT_EQ(worker.takeStatuses(), QStringList{QStringLiteral("Converting Scène «1»")});
    ASSERT_EQ(progressSpy.count(), 1);
    EXPECT_EQ(progressSpy.at(0).at(0).toInt(), 42);
    EXPECT_TRUE(testsupport::waitFor([] { return true; }));
}

// The window is told of the first text it has not taken, not of every text;
// it takes all that wait, in the order they came, and none twice.
TEST(ConversionRequest, StatusTextsWaitInOrderUntilTheWindowTakesThem) {
    BackgroundWorker worker;
    QSignalSpy waiting(&worker, &BackgroundWorker::signal_statusesWaiting);
    StatusReporter reporter(&worker);
    EXPECT_TRUE(worker.takeStatuses().isEmpty());
    for (const char* text : {"Converting Setup Memory", "Scene 1", "Scene 2"})
        reporter.status(text);
    EXPECT_EQ(waiting.count(), 1);
    EXPECT_EQ(worker.takeStatuses(),
              (QStringList{QStringLiteral("Converting Setup Memory"), QStringLiteral("Scene 1"),
                           QStringLiteral("Scene 2")}));
    EXPECT_TRUE(worker.takeStatuses().isEmpty());
    reporter.status("Saving output file");
    EXPECT_EQ(waiting.count(), 2);
    EXPECT_EQ(worker.takeStatuses(), QStringList{QStringLiteral("Saving output file")});
}

// The log file is emptied at start, but a name planted in a shared temporary
// folder must not make the program empty somebody else's file.
TEST(LogFile, EmptiesItsOwnFileAndLeavesLinksAlone) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));

    LogFile log;
    EXPECT_EQ(log.path(), tmp.path() + QStringLiteral("/mixportlog.txt"));
    {
        QFile old(log.path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("left from the last run");
    }
    ASSERT_TRUE(log.open());
    EXPECT_EQ(QFileInfo(log.path()).size(), 0);
    log.close();

    const QString victim = tmp.path() + QStringLiteral("/precious.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    ASSERT_TRUE(QFile::remove(log.path()));
    ASSERT_TRUE(QFile::link(victim, log.path()));
    EXPECT_FALSE(log.open());
    EXPECT_EQ(QFileInfo(victim).size(), 7);
    qunsetenv("TMPDIR");
}

// A trace goes to the log file only when the user asks for one, and then
// nothing of it reaches the standard streams; without one, no message does.
TEST(LogFile, TheTraceReachesTheLogOnlyWhenAskedFor) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));

    qunsetenv(kTraceVariable);
    EXPECT_FALSE(traceRequested());
    qputenv(kTraceVariable, "0");
    EXPECT_FALSE(traceRequested());
    qputenv(kTraceVariable, "1");
    EXPECT_TRUE(traceRequested());
    qunsetenv(kTraceVariable);

    // Standard error goes to a file for the length of the test.
    const QString errors = tmp.path() + QStringLiteral("/stderr.txt");
    std::fflush(stderr);
    const int savedError = ::dup(2);
    const int errorFile = ::open(QFile::encodeName(errors).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(errorFile, 0);
    ::dup2(errorFile, 2);
    ::close(errorFile);

    for (const bool trace : {false, true}) {
        SCOPED_TRACE(trace ? "trace" : "no trace");
        LogFile log;
        ASSERT_TRUE(log.open());
        routeMessages(&log, trace);
        qCDebug(engineTraceForTest, "Converted [kInputFader { 0 0 }]{1} -> [kInputFader { 0 0 }]{1} using [X]");
        qWarning("a warning of the toolkit");
        routeMessages(nullptr, false);
        QLoggingCategory::setFilterRules(QString());
        log.close();
        QFile written(log.path());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        if (trace)
            EXPECT_EQ(text, QByteArray("Converted [kInputFader { 0 0 }]{1} -> [kInputFader { 0 0 }]{1} using [X]\n"
                                       "a warning of the toolkit\n"));
        else
            EXPECT_EQ(text, QByteArray());
    }

    std::fflush(stderr);
    ::dup2(savedError, 2);
    ::close(savedError);
    EXPECT_EQ(QFileInfo(errors).size(), 0);
    qunsetenv("TMPDIR");
}

}  // namespace

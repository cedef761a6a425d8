// A source file is only ever read: a target that is the source file under
// any name, and a source that is not a plain file, are refused before
// anything is read or written.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "support/DriverRun.h"
#include "support/EngineFixture.h"

using namespace testing_support;

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST_F(EngineTest, ATargetThatIsTheSourceFileUnderAnyNameIsRefused) {
    struct Case {
        const char* name;
        // Makes the target path that leads to the source file.
        std::function<QString(EngineTest&, const QString& source)> target;
    };
    const Case cases[] = {
        {"same path", [](EngineTest&, const QString& source) { return source; }},
        {"another spelling", [](EngineTest& t, const QString&) { return t.dir.path() + "/./sub/../show.TQF"; }},
        {"symbolic link",
         [](EngineTest& t, const QString& source) {
             const QString link = t.path("link.TQF");
             EXPECT_TRUE(QFile::link(source, link));
             return link;
         }},
        {"hard link",
         [](EngineTest& t, const QString& source) {
             const QString link = t.path("hard.TQF");
             EXPECT_EQ(::link(QFile::encodeName(source).constData(), QFile::encodeName(link).constData()), 0);
             return link;
         }},
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created.clear();
        model("TQF", "TQ", [](FakeState& s) { s.scenesWithData = {1}; });
        const QString source = sourceFile("show.TQF", "the user's show");
        const QString target = c.target(*this, source);
        // The first target is another file: nothing at all is written.
        Request request(source, {path("other.TQF"), target}, 1, 1);
        EXPECT_EQ(run(request), "The target file is the source file: " + target.toStdString());
        EXPECT_EQ(contents(source), "the user's show");
        EXPECT_FALSE(QFile::exists(path("other.TQF")));
        EXPECT_EQ(created.size(), 1u) << "no target model was made";
        EXPECT_TRUE(made(0).journal.size() == 1 && made(0).loadedBytes == -1) << "the source was not read";
    }
}

TEST_F(EngineTest, ASourceThatIsNotAPlainFileIsRefusedAtOnce) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.TQF"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.TQF")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/null", path("device.TQF")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.KX40ALL"));
    for (const char* name : {"folder.TQF", "pipe.TQF", "device.TQF", "folder.KX40ALL"}) {
        SCOPED_TRACE(name);
        created.clear();
        model("TQF", "TQ");
        model("KX40ALL", "KX40");
        model("D5A", "DV5");
        // A named pipe without a writer would block an open for reading.
        Request request(path(name), {path("out.D5A")}, 1, 1);
        EXPECT_EQ(run(request), "The source is not a regular file: " + path(name).toStdString());
        EXPECT_EQ(made(0).loadedBytes, -1);
        EXPECT_TRUE(made(0).loadedPath.isEmpty());
        EXPECT_FALSE(QFile::exists(path("out.D5A")));
    }
}

TEST_F(EngineTest, TheReadAndWriteErrorsSayWhatFailed) {
    struct Case {
        const char* name;
        std::string target;
        bool emptiedWhileLoading;
        std::string expected;  // "$" stands for the target path
    };
    const Case cases[] = {
        {"target folder missing", "missing/out.D5A", false, "Unable to open file for write$: its folder does not exist"},
        {"source emptied after it was opened", "out.D5A", true, "Cannot read data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created.clear();
        model("TQF", "TQ");
        model("D5A", "DV5");
        const QString source = sourceFile("show.TQF");
        const QString target = path(c.target);
        reporter.onEvent = [&](const Reporter::Event& e) {
            if (c.emptiedWhileLoading && !e.isProgress && e.text == "Loading file")
                QFile::resize(source, 0);
        };
        Request request(source, {target}, 1, 1);
        std::string expected = c.expected;
        if (const auto at = expected.find('$'); at != std::string::npos)
            expected.replace(at, 1, target.toStdString());
        EXPECT_EQ(run(request), expected);
        EXPECT_NE(thrownType.find("IOException"), std::string::npos);
        EXPECT_FALSE(QFile::exists(target));
    }
}

TEST_F(EngineTest, DriverSaysHowTheRunEndedAndExitsWithItsCode) {
    struct Case {
        const char* name;
        std::string source;
        std::string cancelAt;
        int exit;
        std::string last;
    };
    const Case cases[] = {
        {"done", "show.TQF", "", kDriverDone, "done"},
        {"cancelled", "show.TQF", "Converting Setup Memory", kDriverCancelled, "cancelled"},
        {"error", "missing.TQF", "", kDriverError, "error Unable to open file for read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model("TQF", "TQ");
        model("D5A", "DV5");
        sourceFile("show.TQF");
        Request request(path(c.source), {path("out.D5A")}, 1, 1);
        reporter.cancel = false;
        reporter.cancelAt = c.cancelAt;
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(RunAndReport(converter, request, reporter, out), c.exit);
        std::rewind(out);
        char text[512] = {};
        const std::size_t length = std::fread(text, 1, sizeof text - 1, out);
        std::fclose(out);
        const std::string printed(text, length);
        EXPECT_EQ(printed.rfind(c.last, 0), 0u) << printed;
        EXPECT_NE(printed.find("\nrefused 0 0\n"), std::string::npos) << printed;
    }
}

// A file that is no console file is refused from its first bytes, before the
// rest of it is read or handed to a decoder; a file larger than any console
// file is refused from its size alone.
TEST_F(EngineTest, AFileThatIsNoConsoleFileIsRefusedBeforeItIsRead) {
    const QByteArray sound = consoleFileBytes();
    const auto changed = [&](int at, const char* hex) {
        QByteArray bytes = sound;
        const QByteArray patch = QByteArray::fromHex(hex);
        bytes.replace(at, patch.size(), patch);
        return bytes;
    };
    const std::string notHeader = "it does not begin with the header of a console file";
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 sparseSize;  // > 0: the file is grown to this size without writing it
        std::string problem;
    };
    const Case cases[] = {
        {"zeros", QByteArray(1 << 20, '\0'), 0, notHeader},
        {"text", QByteArray("console data"), 0, "it is too short to hold a console file header"},
        {"header length neither 8 nor 40", changed(4, "0000000c"), 0, notHeader},
        {"named header of an unnamed class", changed(11, "80"), 0, notHeader},
        {"no index after the header", changed(48, "03"), 0, notHeader},
        {"cut inside the header", sound.left(30), 0, "it ends inside its header"},
        {"zeros larger than any console file", QByteArray(), (qint64(257) << 20), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created.clear();
        model("TQF", "TQ", [](FakeState& s) { s.scenesWithData = {1}; });
        model("D5A", "DV5");
        const QString source = sourceFile("junk.TQF", c.bytes);
        if (c.sparseSize > 0)
            ASSERT_TRUE(QFile::resize(source, c.sparseSize));
        Request request(source, {path("out.D5A")}, 1, 1);
        const std::string error = run(request);
        if (c.sparseSize > 0) {
            EXPECT_EQ(error, "File is too large to be a console file: " + source.toStdString() + " holds " +
                                 std::to_string(c.sparseSize) + " bytes, a TQ file at most 268435456");
            EXPECT_NE(thrownType.find("IOException"), std::string::npos);
        } else {
            EXPECT_EQ(error, "Not a TQ console file: " + source.toStdString() + ": " + c.problem);
            EXPECT_NE(thrownType.find("DecodeException"), std::string::npos);
        }
        EXPECT_EQ(made(0).loadedBytes, -1) << "no decoder saw the file";
        EXPECT_EQ(created.size(), 1u);
        EXPECT_TRUE(made(0).destroyed);
        EXPECT_FALSE(QFile::exists(path("out.D5A")));
    }
}

// A target the engine may not write where it is, is refused before the
// source is read, not after the conversion.
TEST_F(EngineTest, ATargetThatCannotBeWrittenIsRefusedBeforeConverting) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.D5A"));
    const QString elsewhere = path("elsewhere.D5A");
    sourceFile("elsewhere.D5A", "another file");
    ASSERT_TRUE(QFile::link(elsewhere, path("link.D5A")));
    struct Case {
        const char* target;
        const char* problem;
    };
    const Case cases[] = {
        {"missing/out.D5A", "its folder does not exist"},
        {"folder.D5A", "it is not a regular file"},
        // The converted file would be written where the link leads.
        {"link.D5A", "it is a symbolic link"},
        {"missing/out.KX40ALL", "its folder does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        created.clear();
        reporter.events.clear();
        model("TQF", "TQ", [](FakeState& s) { s.scenesWithData = {1}; });
        model("D5A", "DV5");
        model("KX40ALL", "KX40");
        Request request(sourceFile("show.TQF"), {path(c.target)}, 1, 1);
        EXPECT_EQ(run(request), "Unable to open file for write" + path(c.target).toStdString() + ": " + c.problem);
        EXPECT_EQ(made(0).loadedBytes, -1) << "the source was not read";
        const std::vector<std::string> texts = reporter.statusTexts();
        EXPECT_EQ(std::find(texts.begin(), texts.end(), "Loading file"), texts.end());
    }
    EXPECT_EQ(contents(elsewhere), "another file");
}

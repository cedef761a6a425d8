// Runs through the KX40 console that do not end on their own: a run told to
// end by a signal ends as a cancelled one, leaving neither the console's
// working area nor a temporary target; what a killed run left behind is
// removed by the next run, as far as it is provably abandoned and this
// user's; and the console works in its area through the area's own
// descriptor, whatever becomes of the area's name.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MBDF.h"
#include "MBDFFileBlock.h"
#include "support/DriverRun.h"
#include "support/EndToEnd.h"
#include "support/FullShow.h"

namespace {

using namespace testing_support;

constexpr int kScenes = 3;
constexpr char kAreaPrefix[] = "mixport-console-";

// A show of the TQ's own values in every scene and library.
const std::vector<uint8_t>& Show() {
    static const std::vector<uint8_t> show = FullShow("TQF", {kScenes, 2});
    return show;
}

// A convert_driver run with its own system temporary folder, whose output
// is read line by line as it comes.
class DriverProcess {
public:
    DriverProcess(const QString& source, const QString& target, const QString& temporary) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(CONVERT_DRIVER), {"--source", source, "--target", target, "--from", "1", "--to",
                                                        QString::number(kScenes)});
    }

    // Waits for the run's first output line that begins with `start`; false
    // when the run ended without one.
    bool waitForLine(const std::string& start) {
        for (;;) {
            while (process_.canReadLine()) {
                const std::string line = process_.readLine().toStdString();
                output_ += line;
                if (line.rfind(start, 0) == 0)
                    return true;
            }
            if (!process_.waitForReadyRead(-1) && !process_.canReadLine())
                return false;
        }
    }
    // The status line of the first scene: the console is up and works in
    // its area.
    bool waitUntilConverting() { return waitForLine("status Converting Parameters for Scene"); }

    void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }
    qint64 processId() const { return process_.processId(); }

    DriverResult finish() {
        process_.waitForFinished(-1);
        DriverResult r;
        r.exitCode = process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
        r.output = output_ + process_.readAllStandardOutput().toStdString();
        return r;
    }

private:
    QProcess process_;
    std::string output_;
};

void ExpectWritten(const DriverResult& r) {
    EXPECT_EQ(r.exitCode, kDriverDone) << r.output;
    EXPECT_NE(r.output.find("\ndone\n"), std::string::npos) << r.output;
}

// The names in the folder, in order, each followed by a space.
std::string Entries(const QString& folder) {
    std::string names;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        names += name.toStdString() + " ";
    return names;
}

class KX40InterruptedRunsTest : public KX40RunTest {
protected:
    void SetUp() override {
        KX40RunTest::SetUp();
        temporary = Path("tmp");
        out = Path("out");
        ASSERT_TRUE(QDir().mkpath(temporary));
        ASSERT_TRUE(QDir().mkpath(out));
        source = Path("show.TQF");
        WriteFile(source, Show());
        ASSERT_FALSE(Show().empty());
    }

    QString temporary, out, source;
};

TEST_F(KX40InterruptedRunsTest, ASignalEndsTheRunAsCancelledAndLeavesNothingBehind) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        const QString target = QDir(out).filePath(QStringLiteral("show%1.KX40ALL").arg(number));
        DriverProcess run(source, target, temporary);
        ASSERT_TRUE(run.waitUntilConverting()) << run.finish().output;
        ASSERT_FALSE(Entries(temporary).empty()) << "the console works in an area of its own";
        run.signal(number);
        const DriverResult r = run.finish();
        EXPECT_EQ(r.exitCode, kDriverCancelled) << r.output;
        EXPECT_NE(r.output.find("\ncancelled\n"), std::string::npos) << r.output;
        EXPECT_EQ(Entries(temporary), "") << r.output;
        EXPECT_EQ(Entries(out), "") << r.output;
    }
}

// A run killed outright leaves its area; the next run of this user removes it,
// and with it a temporary target the killed run's console was writing in the
// folder the next run writes into. What is another's, still in use or a link
// is left alone.
TEST_F(KX40InterruptedRunsTest, TheNextRunRemovesWhatAKilledRunLeftBehind) {
    DriverProcess killed(source, QDir(out).filePath("killed.KX40ALL"), temporary);
    ASSERT_TRUE(killed.waitUntilConverting()) << killed.finish().output;
    const qint64 dead = killed.processId();
    killed.signal(SIGKILL);
    killed.finish();
    const QStringList left = QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_EQ(left.size(), 1) << Entries(temporary);
    ASSERT_TRUE(left[0].startsWith(kAreaPrefix));

    // An area still in use: its process holds its lock.
    const QString live = QDir(temporary).filePath("mixport-console-inuse1");
    ASSERT_TRUE(QDir().mkpath(live + "/Working"));
    WriteFile(live + "/Working/keep.dat", {1, 2, 3});
    const int liveLock = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(liveLock, 0);
    ASSERT_EQ(::flock(liveLock, LOCK_EX | LOCK_NB), 0);
    // A link of the areas' name, to a folder of someone else's.
    const QString elsewhere = Path("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere + "/Working"));
    WriteFile(elsewhere + "/Working/keep.dat", {4, 5, 6});
    ASSERT_TRUE(QFile::link(elsewhere, QDir(temporary).filePath("mixport-console-link01")));

    // The console's temporary targets beside the target: one of a process
    // that has ended, one whose lock is still held, and one of the process
    // that runs the test.
    const auto part = [&](qint64 process) {
        const QString name = QStringLiteral(".next.KX40ALL.%1-0.saving.part-%1-0").arg(process);
        WriteFile(QDir(out).filePath(name), {7, 8, 9});
        return name;
    };
    const QString abandoned = part(dead);
    const QString held = QStringLiteral(".other.KX40ALL.%1-0.saving.part-%1-1").arg(dead);
    WriteFile(QDir(out).filePath(held), {7});
    const int heldLock = ::open(QFile::encodeName(QDir(out).filePath(held)).constData(), O_RDONLY);
    ASSERT_GE(heldLock, 0);
    ASSERT_EQ(::flock(heldLock, LOCK_EX | LOCK_NB), 0);
    const QString running = part(::getpid());
    // Not a temporary target of the console: a user's file.
    const QString users = QStringLiteral("notes.txt.part-%1-0").arg(dead);
    WriteFile(QDir(out).filePath(users), {1});
    // Temporary targets the console finished but that were never given
    // their target's name: one of a process that has ended, one whose lock
    // is held, one of the running process, and a link of such a name.
    const auto saving = [&](qint64 process, int n) {
        const QString name = QStringLiteral(".next.KX40ALL.%1-%2.saving").arg(process).arg(n);
        WriteFile(QDir(out).filePath(name), {5, 5});
        return name;
    };
    const QString abandonedSaving = saving(dead, 1);
    const QString heldSaving = saving(dead, 2);
    const int heldSavingLock = ::open(QFile::encodeName(QDir(out).filePath(heldSaving)).constData(), O_RDONLY);
    ASSERT_GE(heldSavingLock, 0);
    ASSERT_EQ(::flock(heldSavingLock, LOCK_EX | LOCK_NB), 0);
    const QString runningSaving = saving(::getpid(), 3);
    WriteFile(elsewhere + "/kept.KX40ALL", {4});
    const QString linkSaving = QStringLiteral(".next.KX40ALL.%1-4.saving").arg(dead);
    ASSERT_TRUE(QFile::link(elsewhere + "/kept.KX40ALL", QDir(out).filePath(linkSaving)));

    DriverProcess next(source, QDir(out).filePath("next.KX40ALL"), temporary);
    const DriverResult r = next.finish();
    ExpectWritten(r);
    EXPECT_EQ(Entries(temporary), "mixport-console-inuse1 mixport-console-link01 ") << r.output;
    EXPECT_EQ(ReadFile(live + "/Working/keep.dat"), std::vector<uint8_t>({1, 2, 3}));
    EXPECT_EQ(ReadFile(elsewhere + "/Working/keep.dat"), std::vector<uint8_t>({4, 5, 6}));
    EXPECT_EQ(ReadFile(elsewhere + "/kept.KX40ALL"), std::vector<uint8_t>({4}));
    QStringList expected{held, running, "next.KX40ALL", users, heldSaving, runningSaving, linkSaving};
    expected.sort();
    EXPECT_EQ(Entries(out), expected.join(' ').toStdString() + " ")
        << abandoned.toStdString() << " " << abandonedSaving.toStdString();
    ::close(liveLock);
    ::close(heldLock);
    ::close(heldSavingLock);
}

// In a temporary folder anyone may write without the sticky bit, another user
// may swap the area's name for a link to a folder of theirs while the run
// goes on: the console keeps working in its own area and writes nothing there.
TEST_F(KX40InterruptedRunsTest, TheConsoleKeepsToItsAreaWhenTheAreasNameIsSwapped) {
    ASSERT_EQ(::chmod(QFile::encodeName(temporary).constData(), 0777), 0);
    const QString decoy = Path("decoy");
    ASSERT_TRUE(QDir().mkpath(decoy + "/Working"));
    const QString target = QDir(out).filePath("show.KX40ALL");
    DriverProcess run(source, target, temporary);
    ASSERT_TRUE(run.waitUntilConverting()) << run.finish().output;
    const QStringList areas = QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_EQ(areas.size(), 1) << Entries(temporary);
    const QString area = QDir(temporary).filePath(areas[0]);
    const QString moved = Path("moved");
    ASSERT_TRUE(QDir().rename(area, moved));
    ASSERT_TRUE(QFile::link(decoy, area));
    const DriverResult r = run.finish();
    ExpectWritten(r);
    EXPECT_EQ(Entries(decoy + "/Working"), "") << r.output;
    FILECACHE::MBDFFileBlock::registerFactory();
    FILECACHE::MBDF written;
    EXPECT_EQ(written.readFile(QFile::encodeName(target).constData(), true, nullptr, nullptr, 0), FILECACHE::kOk);
    QFile::remove(area);
    QDir(moved).removeRecursively();
}

}  // namespace

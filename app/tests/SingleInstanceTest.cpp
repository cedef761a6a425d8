// The one-instance rule across two processes: the built program runs and
// holds the lock; a second start shows the warning and ends with code 0,
// and the first instance goes on running.

#include "SingleInstance.h"
#include "Startup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// What the second instance showed before it ended.
struct Shown {
    bool seen = false;
    QString title;
    QString text;
};
Shown g_shown;

// Runs as each QApplication of this process is made: closes the warning box
// the second instance shows, and ends any event loop that would otherwise
// keep the test waiting.
void watchForMessageBox() {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            g_shown = {true, box->windowTitle(), box->text()};
            box->buttons().value(0)->click();
        }
    });
    timer->start();
    QTimer::singleShot(20000, QCoreApplication::instance(), [] { QCoreApplication::exit(99); });
}
Q_COREAPP_STARTUP_FUNCTION(watchForMessageBox)

qint64 lockHolder(const QString& path) {
    qint64 pid = 0;
    QString host, app;
    QLockFile lock(path);
    return lock.getLockInfo(&pid, &host, &app) ? pid : 0;
}

TEST(SingleInstance, SecondStartWarnsAndEndsWithZero) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("TMPDIR", QFile::encodeName(runtime.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString lockPath =
        mixport::SingleInstanceLock(QString::fromLatin1(mixport::kInstanceLockName)).path();
    ASSERT_EQ(lockPath, runtime.path() + QStringLiteral("/Orbalt Mixport Application Mutex.lock"));

    QProcess first;
    first.start(QStringLiteral(MIXPORT_PROGRAM), QStringList());
    ASSERT_TRUE(first.waitForStarted(-1));
    // Waited for while the first instance runs, however long its start takes.
    while (lockHolder(lockPath) != first.processId() && first.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_EQ(lockHolder(lockPath), first.processId()) << "the first instance never took the lock";
    // It created the log file empty in the temporary folder.
    EXPECT_TRUE(QFileInfo::exists(runtime.path() + QStringLiteral("/mixportlog.txt")));

    static int argc = 1;
    static char name[] = "Mixport";
    static char* argv[] = {name, nullptr};
    const int code = mixport::runMixport(argc, argv);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(g_shown.seen);
    EXPECT_EQ(g_shown.title, QStringLiteral("Orbalt Mixport"));
    EXPECT_EQ(g_shown.text, QStringLiteral("Application is already running."));

    // The running instance is not disturbed.
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(lockHolder(lockPath), first.processId());

    // Once the holder is gone, even without a clean exit, the lock is free.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(-1));
    mixport::SingleInstanceLock next(QString::fromLatin1(mixport::kInstanceLockName));
    EXPECT_EQ(next.tryAcquire(), mixport::SingleInstanceLock::Result::Acquired);
}

}  // namespace

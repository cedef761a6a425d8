#include "Startup.h"

#include "ConsoleModels.h"
#include "EndSignals.h"
#include "LogFile.h"
#include "BackgroundWorker.h"
#include "Mixport2.h"
#include "Resources.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <memory>

namespace mixport {

int runMixport(int argc, char** argv) {
    // Before the application object starts any thread.
    EndSignals endSignals;
    LogFile log;
    log.open();
    // Messages never reach the standard streams; a trace asked for goes to
    // the log file (which then is written to).
    routeMessages(&log, traceRequested());

    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    auto app = std::make_unique<QApplication>(argc, argv);
    registerResources();
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(kApplicationIcon)));

    SingleInstanceLock instance(QString::fromLatin1(kInstanceLockName));
    if (instance.tryAcquire() == SingleInstanceLock::Result::HeldElsewhere) {
        QMessageBox::warning(nullptr, QStringLiteral("Orbalt Mixport"),
                             QStringLiteral("Application is already running."), QMessageBox::Ok);
        app.reset();
        routeMessages(nullptr, false);
        log.close();
        return 0;
    }
    // A lock that cannot be made at all does not stop the program.

    auto window = std::make_unique<Mixport2>();
    QObject::connect(window.get(), &Mixport2::quitRequested, app.get(), &QCoreApplication::quit);
    endSignals.onSignal([w = window.get()] { w->endOnSignal(); });
    window->show();
    const int result = app->exec();
    // The window waits for its conversion worker; then the application object
    // goes, and with it the embedded console software of a model library
    // (its threads end before any static object is destroyed).
    window.reset();
    app.reset();
    routeMessages(nullptr, false);
    log.close();
    return result;
}

}  // namespace mixport

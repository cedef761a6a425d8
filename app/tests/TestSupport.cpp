#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace testsupport {
namespace {

// One QApplication for every widget test of the executable.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Settings and the runtime folder of the tests stay out of the
        // user's own.
        m_home = new QTemporaryDir;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->path() + QStringLiteral("/config")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home->path()));
        // Widget tests never need a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "mixport-widget-test";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr)
            m_app = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
        delete m_home;
        m_home = nullptr;
    }

private:
    QApplication* m_app = nullptr;
    QTemporaryDir* m_home = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void onNextModal(std::function<void(QWidget*)> handler, std::function<bool(QWidget*)> wanted, int timeoutMs) {
    auto* timer = new QTimer;
    auto* deadline = new QDeadlineTimer(timeoutMs);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, handler = std::move(handler), wanted] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && wanted && !wanted(modal))
            modal = nullptr;
        if (modal == nullptr && !deadline->hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        delete deadline;
        if (modal == nullptr) {
            ADD_FAILURE() << "no modal widget appeared";
            return;
        }
        handler(modal);
    });
    timer->start();
}

void answerNextMessageBox(SeenMessage* seen, const QString& buttonText) {
    onNextModal(
        [seen, buttonText](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            ADD_FAILURE() << "expected a message box, got " << modal->metaObject()->className();
            return;
        }
        seen->seen = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        QAbstractButton* chosen = box->buttons().value(0);
        for (QAbstractButton* b : box->buttons())
            if (!buttonText.isEmpty() && b->text().remove(QLatin1Char('&')) == buttonText)
                chosen = b;
        chosen->click();
        },
        [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; });
}

QString makeFile(const QString& folder, const QString& name) {
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("console data");
    return path;
}

}  // namespace testsupport

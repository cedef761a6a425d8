#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Helpers for widget tests under the offscreen platform.
namespace testsupport {

// Processes events until `done` holds or `timeoutMs` passes; returns `done()`.
// By default it waits however long the machine takes, leaving a hang to the
// test's own time-out.
bool waitFor(const std::function<bool()>& done, int timeoutMs = -1);

// Runs `handler` once on the next modal widget that appears and that `wanted`
// accepts (any, when not given), from inside that widget's own modal loop.
// Modal loops block the test body, so whatever the test does while such a
// widget is open belongs in the handler.
void onNextModal(std::function<void(QWidget*)> handler, std::function<bool(QWidget*)> wanted = {},
                 int timeoutMs = 10000);

// What a message box showed, and closes it by its button `buttonText`
// (the first button when empty).
struct SeenMessage {
    bool seen = false;
    QString title;
    QString text;
};
void answerNextMessageBox(SeenMessage* seen, const QString& buttonText = QString());

// A file with the given name and some bytes in `folder`; returns its path.
QString makeFile(const QString& folder, const QString& name);

}  // namespace testsupport

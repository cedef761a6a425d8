#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QTextEdit;

// The Legal box of the Help menu: shows the "readme.txt" that ships beside
// the program. A missing or unreadable file is reported and the box still
// opens, with an empty text.
class LegalBox : public QDialog {
    Q_OBJECT

public:
    // `readmePath` defaults to the program's own folder + "/readme.txt".
    explicit LegalBox(QWidget* parent = nullptr, const QString& readmePath = QString());

    QTextEdit* textArea() const { return m_text; }

    static QString defaultReadmePath();

private:
    void loadReadme(const QString& path);

    QTextEdit* m_text;
    QPushButton* m_ok;
};

#include "LegalBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTextStream>

LegalBox::LegalBox(QWidget* parent, const QString& readmePath) : QDialog(parent) {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LegalBoxClass"));
    setFixedSize(522, 489);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setModal(true);

    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("textArea"));
    m_text->setGeometry(0, 0, 521, 441);
    m_text->setReadOnly(true);
    m_text->setAcceptRichText(true);

    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setGeometry(210, 450, 101, 31);
    QFont buttonFont(QStringLiteral("Arial"));
    buttonFont.setPointSize(8);
    m_ok->setFont(buttonFont);
    m_ok->setText(QStringLiteral("OK"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    setWindowTitle(QStringLiteral("Legal"));

    QFont textFont = m_text->font();
    textFont.setPixelSize(12);
    m_text->setFont(textFont);
    m_text->setTabStopDistance(48);

    loadReadme(readmePath.isEmpty() ? defaultReadmePath() : readmePath);
}

QString LegalBox::defaultReadmePath() {
    return QDir(QCoreApplication::applicationDirPath()).path() + QStringLiteral("/readme.txt");
}

void LegalBox::loadReadme(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QMessageBox::warning(this, QStringLiteral("Orbalt Mixport v5.2.0"),
                             QStringLiteral("Failed to load \"%1\"\n\n%2\n").arg(path, file.errorString()),
                             QMessageBox::Ok);
        return;
    }
    QTextStream in(&file);
    QString text;
    while (!in.atEnd())
        text += in.readLine() + QStringLiteral("\r\n");
    m_text->setText(text);
}

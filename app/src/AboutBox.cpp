#include "AboutBox.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AboutBoxClass"));
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    resize(382, 80);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("label_2"));
    m_title->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_title, 0, 0);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("label"));
    m_notice->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_notice, 1, 0);

    setWindowTitle(QStringLiteral("About Orbalt Mixport"));
    m_title->setText(QCoreApplication::translate("AboutBoxClass", "Orbalt Mixport v5.2.0"));
    m_notice->setText(QStringLiteral("Copyright (c) Orbalt. All rights reserved."));
}

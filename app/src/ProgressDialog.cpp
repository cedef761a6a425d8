#include "ProgressDialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

namespace {
constexpr int kMinimumWidth = 500;
}

CProgressDialog2::CProgressDialog2(QWidget* parent)
    : QProgressDialog(parent),
      m_label(new QLabel),
      m_bar(new QProgressBar),
      m_button(new QPushButton),
      m_detailsButton(new QPushButton),
      m_details(new QPlainTextEdit) {
    setMinimumWidth(kMinimumWidth);
    setCancelButton(nullptr);
    setAutoReset(false);
    setAutoClose(false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* grid = new QGridLayout(this);
    grid->setSpacing(12);

    m_label->setMinimumHeight(40);
    // A long error wraps inside the dialog instead of running past it, and
    // the user can select and copy it (a click gives the label focus; the
    // button stays the default).
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setLabel(m_label);
    grid->addWidget(m_label, 0, 0);

    setBar(m_bar);
    grid->addWidget(m_bar, 1, 0);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_detailsButton->setText(tr("Details..."));
    m_detailsButton->setAutoDefault(false);
    m_detailsButton->hide();
    connect(m_detailsButton, &QPushButton::clicked, this, &CProgressDialog2::toggleDetails);
    row->addWidget(m_detailsButton);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_button->setText(tr("Cancel"));
    m_button->setAutoDefault(true);
    row->addWidget(m_button);
    grid->addLayout(row, 2, 0);

    m_details->setReadOnly(true);
    m_details->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_details->setMinimumHeight(200);
    m_details->hide();
    grid->addWidget(m_details, 3, 0);

    setSizeGripEnabled(false);
    // The base class shows itself after a delay unless reset; this dialog is
    // shown only when a run starts.
    reset();
}

void CProgressDialog2::showStatus(const QString& text) {
    ++m_statusesShown;
    m_label->setText(text);
    fitToContents();
}

void CProgressDialog2::setDetails(const QString& text) {
    m_details->setPlainText(text);
    m_details->hide();
    m_detailsButton->setText(tr("Details..."));
    m_detailsButton->setVisible(!text.isEmpty());
    fitToContents();
}

void CProgressDialog2::toggleDetails() {
    const bool show = m_details->isHidden();
    m_details->setVisible(show);
    m_detailsButton->setText(show ? tr("Hide Details") : tr("Details..."));
    fitToContents();
}

void CProgressDialog2::fitToContents() {
    setMinimumSize(kMinimumWidth, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    adjustSize();
    // The toolkit stops at two thirds of the screen; a text that would be cut
    // there takes the screen's whole width, and as much of its height as it needs.
    if (QScreen* shown = screen(); shown && layout() && m_label->heightForWidth(m_label->width()) > m_label->height()) {
        const QRect room = shown->availableGeometry();
        const QSize frame = frameGeometry().size() - size();
        const int w = room.width() - frame.width();
        resize(w, qMin(layout()->totalHeightForWidth(w), room.height() - frame.height()));
    }
    setFixedSize(size());
}

void CProgressDialog2::reject() {}

QSize CProgressDialog2::sizeHint() const {
    return QDialog::sizeHint();
}

void CProgressDialog2::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
}

void CProgressDialog2::closeEvent(QCloseEvent* event) {
    event->ignore();
}

#include "DesIconComboBox.h"

#include "ConsoleModels.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QIcon>
#include <QPaintEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

cdesIconComboBox::cdesIconComboBox(QWidget* parent) : QComboBox(parent) {}

void cdesIconComboBox::showPopup() {
    m_popupClosed = false;
    if (count() > 0 && itemData(0).toString().isEmpty())
        removeItem(0);
    QComboBox::showPopup();
    // A click outside the list closes the pop-up without going through
    // hidePopup(); watch the pop-up window so that close is seen as well.
    // While the pop-up is open the toolkit hands wheel events to the list
    // inside it, not to this widget, so they are watched there too.
    if (QWidget* popup = view()->window(); popup != window())
        popup->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
}

void cdesIconComboBox::hidePopup() {
    m_popupClosed = true;
    QComboBox::hidePopup();
    emit checkIndex();
}

void cdesIconComboBox::popupClosed() {
    if (m_popupClosed)
        return;
    m_popupClosed = true;
    update();
    emit checkIndex();
}

bool cdesIconComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched == view()->window())
        popupClosed();
    if (event->type() == QEvent::Wheel && watched == view()->viewport()) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void cdesIconComboBox::wheelEvent(QWheelEvent* event) {
    if (!m_popupClosed)
        hidePopup();
    event->accept();
}

void cdesIconComboBox::paintEvent(QPaintEvent* event) {
    if (m_popupClosed) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect area(QPoint(3, 3), event->rect().size());
    QIcon(QString::fromLatin1(mixport::kPlaceholderPicture))
        .paint(&painter, area, Qt::AlignLeft, QIcon::Disabled);
}

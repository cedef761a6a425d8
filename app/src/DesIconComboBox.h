#pragma once

#include <QComboBox>

// The destination list: target models as pictures. Opening it drops the
// placeholder item; closing it, however it closes, emits checkIndex so the
// window evaluates whichever item is current. The wheel never changes the
// current item.
class cdesIconComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit cdesIconComboBox(QWidget* parent = nullptr);

    bool isPopupClosed() const { return m_popupClosed; }

    void showPopup() override;
    void hidePopup() override;

signals:
    void checkIndex();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popupClosed();

    bool m_popupClosed = true;
};

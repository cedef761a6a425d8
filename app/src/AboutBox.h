#pragma once

#include <QDialog>

class QLabel;

// The About box of the Help menu: the product name and version and its legal
// notice line.
class AboutBox : public QDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent = nullptr);

private:
    QLabel* m_title;   // label_2
    QLabel* m_notice;  // label
};

#pragma once

#include <QProgressDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The progress dialog of a conversion: one label, one bar and one button that
// first cancels the run and later closes the dialog. Escape never closes it;
// it closes only when accepted or when the window ends it after a cancel.
class CProgressDialog2 : public QProgressDialog {
    Q_OBJECT

public:
    explicit CProgressDialog2(QWidget* parent = nullptr);

    QLabel* statusLabel() const { return m_label; }
    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* button() const { return m_button; }

    // Shows `text` and fixes the dialog at the size that fits it.
    void showStatus(const QString& text);
    // How many texts showStatus has shown so far.
    int statusesShown() const { return m_statusesShown; }
    // The full list behind a summary: a "Details" button shows it in a text
    // area below the bar. Empty text hides both.
    void setDetails(const QString& text);
    QPushButton* detailsButton() const { return m_detailsButton; }
    QPlainTextEdit* detailsArea() const { return m_details; }

    void reject() override;
    QSize sizeHint() const override;

protected:
    // The grid layout places the label, the bar and the button; the base
    // class's own placement (made for its built-in cancel button) would
    // put the bar over the button row.
    void resizeEvent(QResizeEvent* event) override;
    // A close request from the window system would make the base class
    // cancel and hide the dialog while the run goes on; it is refused.
    void closeEvent(QCloseEvent* event) override;

private:
    void fitToContents();
    void toggleDetails();

    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_button;
    QPushButton* m_detailsButton;
    QPlainTextEdit* m_details;
    int m_statusesShown = 0;
};

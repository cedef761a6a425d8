#pragma once

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "BackgroundWorker.h"
#include "ConversionOptions.h"

#include <mixport/ConversionSummary.h>

class CProgressDialog2;
class IConverter;
class QAction;
class QCheckBox;
class QDropEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;
class cdesIconComboBox;

// The main window: the user names a source console file, picks a target from
// the destination pictures, sets options and a scene range, and presses
// Convert; the run itself belongs to BackgroundWorker and the progress dialog.
class Mixport2 : public QMainWindow {
    Q_OBJECT

public:
    // Makes the engine object of one run.
    using ConverterFactory = std::function<std::unique_ptr<IConverter>()>;

    // Shows the file-open dialog; returns the chosen path or an empty text.
    using OpenFileDialog = std::function<QString(QWidget* parent, const QString& caption,
                                                 const QString& folder, const QString& filter)>;

    explicit Mixport2(QWidget* parent = nullptr);
    ~Mixport2() override;

    // Replace the engine and the file-open dialog (tests use fakes).
    void setConverterFactory(ConverterFactory factory) { m_converterFactory = std::move(factory); }
    void setOpenFileDialog(OpenFileDialog dialog) { m_openFileDialog = std::move(dialog); }

    BackgroundWorker* worker();
    CProgressDialog2* progressDialog();
    // The worker of the run in progress, without making one.
    BackgroundWorker* currentWorker() const { return m_worker; }

    int sourceModel() const { return m_sourceModel; }
    int targetMask() const { return m_targetMask; }

    // Current captions and checks of the option boxes as a request would carry.
    QMap<QString, int> optionMap() const;

    // The completion text: the fixed lines when everything was carried
    // over; otherwise a headline that says it was not, then what was not:
    // each item when they are few, counts by kind when they are many.
    static QString completionText(const ConversionSummary& summary);
    // Every item left out, one per line (the dialog's Details); empty when
    // nothing was.
    static QString detailsText(const ConversionSummary& summary);

    // Ends the program as a signal asks: a run in progress is cancelled as
    // the Cancel button does, and the end is asked for once it has ended.
    void endOnSignal();

signals:
    void signal_selectedFileChanged(const QString& filename);
    // The program is to end (the application object quits on it).
    void quitRequested();

public slots:
    void slot_selectedFileChanged(const QString& filename);
    void slot_conversionProgressChanged(int progress);
    void slot_processingStarted();
    void slot_processingComplete();
    void slot_updateStatusMsg(QString msg);
    void slot_statusesWaiting();
    void slot_errorMsg(QString msg);
    void slot_STIN_FXRTN_CheckboxStateChanged(int state);
    void slot_MatrixMixCheckBoxStateChanged(int state);
    void on_action_Open_triggered();
    void on_action_Convert_triggered();
    void on_action_Exit_triggered();
    void on_action_About_triggered();
    void on_action_Legal_triggered();
    void desIcon_comboBox_activated(int index);
    void checkIndex();
    void cancel();

protected:
    void customEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setupForm();
    void setSourceKX3B();
    void setSourceJN8S();
    void setSourceDV5();
    void setSourceTQ();
    void setSourceKX40();
    void setSource(int model);
    void fillDestinationList(bool enable);
    void applySourceFile();
    QString findDroppedFile(QDropEvent* event);

    void setupOptions(int sourceModel, const QString& targetExtension);
    void setOptionBox(QCheckBox* box, const QString& caption, bool checked = false);
    void clearOptionBoxes();
    QCheckBox* optionBox(int index) const;

    // The progress dialog's button either cancels the run or closes the dialog.
    void setProgressButtonCancels(bool cancels);
    // Shows a status text in the progress dialog; now: without waiting for
    // the interval between two texts.
    void showStatus(const QString& msg, bool now);
    // Shows the status texts the worker holds; false when it held none.
    bool takeStatuses();
    // A run that ends asks for the program's end.
    bool m_quitAfterRun = false;

    // Form
    QAction* action_Open;
    QAction* action_Convert;
    QAction* action_Exit;
    QAction* action_About;
    QAction* action_Legal;
    QMenu* menuFile;
    QMenu* menuHelp;
    QGroupBox* controlGroupBox;
    QLabel* Source_Icon;
    QLabel* sourceFileLabel;
    QLineEdit* sourceFileEdit;
    QPushButton* openButton;
    QLabel* fromLabel;
    QSpinBox* fromSpinBox;
    QLabel* toLabel;
    QSpinBox* toSpinBox;
    QLabel* aroow;
    QGroupBox* DesGroupBox;
    cdesIconComboBox* desIcon_comboBox;
    QGroupBox* groupBox_2;
    QCheckBox* outputChannelCheckBox;
    QCheckBox* MatrixMixCheckBox;
    QCheckBox* STIN_FXRTN_Checkbox;
    QCheckBox* DigitalGain_CheckBox;
    QCheckBox* Dynamics_CheckBox;
    QCheckBox* TQ8BandPEQ_CheckBox;
    QPushButton* convertButton;
    QPushButton* cancelButton;

    CProgressDialog2* m_progressDialog = nullptr;
    QPointer<BackgroundWorker> m_worker;
    QPushButton* progressButton = nullptr;
    int m_sourceModel = -1;
    int m_targetMask = -1;
    bool m_runFailed = false;
    QTimer* m_statusTimer = nullptr;
    QString m_pendingStatus;
    ConverterFactory m_converterFactory;
    OpenFileDialog m_openFileDialog;
};

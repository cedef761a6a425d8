#include "Mixport2.h"

#include "AboutBox.h"
#include "BackgroundWorker.h"
#include "ConsoleModels.h"
#include "DesIconComboBox.h"
#include "EngineFactory.h"
#include "LegalBox.h"
#include "ProgressDialog.h"
#include "Resources.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Posted by checkIndex(): the destination list's choice is evaluated from the
// event queue, once the list has finished closing its pop-up.
constexpr QEvent::Type kCheckIndexEvent = static_cast<QEvent::Type>(1000);

constexpr int kSceneLimit = 300;
constexpr int kKX40SceneLimit = 999;

const char kConvertingSetupStatus[] = "Converting Setup Memory";
// The shortest time between two status texts in the progress dialog.
constexpr int kStatusInterval = 50;
const char kSavingStatus[] = "Saving output file";
const char kImportFolderKey[] = "ImportFileFolder";

// Items named one by one in the completion text; more are counted by kind
// and named under Details.
constexpr int kLeftOutLinesShown = 8;
// Longer item texts are cut in the window's text (not under Details).
constexpr int kLeftOutLineLength = 110;

// The texts at which the progress button changes.
bool followedByButton(const QString& msg) {
    return msg == QLatin1String(kConvertingSetupStatus) || msg == QLatin1String(kSavingStatus);
}

}  // namespace

Mixport2::Mixport2(QWidget* parent) : QMainWindow(parent) {
    mixport::registerResources();
    m_converterFactory = [] { return mixport::makeEngine(); };
    m_statusTimer = new QTimer(this);
    m_statusTimer->setSingleShot(true);
    m_statusTimer->setInterval(kStatusInterval);
    connect(m_statusTimer, &QTimer::timeout, this, [this] {
        // Texts that came while the interval ran are newer than the one it
        // held back.
        if (takeStatuses())
            return;
        const QString pending = m_pendingStatus;
        if (!pending.isEmpty())
            showStatus(pending, true);
    });
    m_openFileDialog = [](QWidget* p, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(p, caption, folder, filter);
    };

    setAcceptDrops(true);
    setupForm();

    convertButton->setToolTip(action_Convert->statusTip());
    openButton->setToolTip(action_Open->statusTip());
    cancelButton->setToolTip(action_Exit->statusTip());

    groupBox_2->setEnabled(false);

    QPalette listPalette;
    const QBrush base = palette().brush(QPalette::Base);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        listPalette.setBrush(group, QPalette::Base, base);
    desIcon_comboBox->setPalette(listPalette);
    desIcon_comboBox->setFocusPolicy(Qt::NoFocus);

    connect(convertButton, &QPushButton::clicked, this, &Mixport2::on_action_Convert_triggered);
    connect(openButton, &QPushButton::clicked, this, &Mixport2::on_action_Open_triggered);
    connect(cancelButton, &QPushButton::clicked, this, &Mixport2::on_action_Exit_triggered);

    fillDestinationList(false);
    fromSpinBox->setEnabled(false);
    toSpinBox->setEnabled(false);

    connect(this, &Mixport2::signal_selectedFileChanged, this, &Mixport2::slot_selectedFileChanged);
    connect(MatrixMixCheckBox, &QCheckBox::stateChanged, this, &Mixport2::slot_MatrixMixCheckBoxStateChanged);
    connect(STIN_FXRTN_Checkbox, &QCheckBox::stateChanged, this, &Mixport2::slot_STIN_FXRTN_CheckboxStateChanged);
    connect(desIcon_comboBox, &cdesIconComboBox::checkIndex, this, &Mixport2::checkIndex);

    QCoreApplication::setOrganizationName(QStringLiteral("ORBALT"));
    QCoreApplication::setApplicationName(QStringLiteral("Mixport"));

    desIcon_comboBox->move(desIcon_comboBox->x() - 6, desIcon_comboBox->y() - 3);
    desIcon_comboBox->resize(desIcon_comboBox->width() - 5, desIcon_comboBox->height());

    // The model libraries open the data files that ship beside the program
    // by relative paths.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
}

Mixport2::~Mixport2() {
    // Hiding the list while its children are torn down closes its pop-up,
    // which must no longer reach this half-destroyed window.
    desIcon_comboBox->disconnect(this);
    if (m_worker && m_worker->isRunning()) {
        m_worker->requestCancel();
        m_worker->wait();
    }
}

void Mixport2::setupForm() {
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Mixport2Class"));
    setWindowTitle(QStringLiteral("Orbalt Mixport V5.2"));
    setFixedSize(580, 480);
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setBrush(group, QPalette::Base, QColor(236, 233, 216));
    setPalette(pal);

    auto makeAction = [this](const char* name, const QString& text, const QString& tip) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        a->setText(text);
        if (!tip.isEmpty())
            a->setStatusTip(tip);
        return a;
    };
    action_Open = makeAction("action_Open", QStringLiteral("&Open"), QStringLiteral("Open an existing file"));
    action_Open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    action_Convert = makeAction("action_Convert", QStringLiteral("&Convert"),
                                QStringLiteral("Carry out the file conversion"));
    action_Convert->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    action_Convert->setEnabled(false);
    action_Exit = makeAction("action_Exit", QStringLiteral("E&xit"), QStringLiteral("Exit the Application"));
    action_About = makeAction("action_About", QStringLiteral("&About"),
                              QStringLiteral("Show the application's About box"));
    action_Legal = makeAction("action_Legal", QStringLiteral("Legal"), QString());

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));

    // Source group
    controlGroupBox = new QGroupBox(central);
    controlGroupBox->setObjectName(QStringLiteral("controlGroupBox"));
    controlGroupBox->setGeometry(10, 10, 560, 140);
    controlGroupBox->setTitle(QStringLiteral("Source"));
    controlGroupBox->setAlignment(Qt::AlignHCenter);
    auto* gridLayout_5 = new QGridLayout(controlGroupBox);
    gridLayout_5->setObjectName(QStringLiteral("gridLayout_5"));

    Source_Icon = new QLabel(controlGroupBox);
    Source_Icon->setObjectName(QStringLiteral("Source_Icon"));
    Source_Icon->setFixedSize(98, 98);
    Source_Icon->setTextFormat(Qt::PlainText);
    Source_Icon->setText(QString());
    Source_Icon->setPixmap(QPixmap(QString::fromLatin1(mixport::kNoSourcePicture)));
    gridLayout_5->addWidget(Source_Icon, 1, 0);

    auto* verticalLayout_4 = new QVBoxLayout;
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    sourceFileLabel = new QLabel(QStringLiteral("Source File :"), controlGroupBox);
    sourceFileLabel->setObjectName(QStringLiteral("sourceFileLabel"));
    sourceFileEdit = new QLineEdit(controlGroupBox);
    sourceFileEdit->setObjectName(QStringLiteral("sourceFileEdit"));
    sourceFileEdit->setReadOnly(true);
    horizontalLayout->addWidget(sourceFileLabel);
    horizontalLayout->addWidget(sourceFileEdit);
    verticalLayout_4->addLayout(horizontalLayout);

    auto* horizontalLayout_4 = new QHBoxLayout;
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    auto* horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    fromLabel = new QLabel(QStringLiteral("From Scene"), controlGroupBox);
    fromLabel->setObjectName(QStringLiteral("fromLabel"));
    fromLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fromSpinBox = new QSpinBox(controlGroupBox);
    fromSpinBox->setObjectName(QStringLiteral("fromSpinBox"));
    fromSpinBox->setRange(1, kSceneLimit);
    horizontalLayout_2->addWidget(fromLabel);
    horizontalLayout_2->addWidget(fromSpinBox);
    horizontalLayout_4->addLayout(horizontalLayout_2);

    auto* horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    toLabel = new QLabel(QStringLiteral("To Scene"), controlGroupBox);
    toLabel->setObjectName(QStringLiteral("toLabel"));
    toLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    toSpinBox = new QSpinBox(controlGroupBox);
    toSpinBox->setObjectName(QStringLiteral("toSpinBox"));
    toSpinBox->setRange(1, kSceneLimit);
    toSpinBox->setValue(kSceneLimit);
    horizontalLayout_3->addWidget(toLabel);
    horizontalLayout_3->addWidget(toSpinBox);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_4->addLayout(horizontalLayout_3);

    openButton = new QPushButton(QStringLiteral("&Open"), controlGroupBox);
    openButton->setObjectName(QStringLiteral("openButton"));
    horizontalLayout_4->addWidget(openButton);
    verticalLayout_4->addLayout(horizontalLayout_4);
    gridLayout_5->addLayout(verticalLayout_4, 1, 1);

    // Arrow between source and destination
    aroow = new QLabel(central);
    aroow->setObjectName(QStringLiteral("aroow"));
    aroow->setGeometry(243, 155, 91, 41);
    aroow->setPixmap(QPixmap(QString::fromLatin1(mixport::kArrowPicture)));
    aroow->setScaledContents(true);

    // Destination group
    DesGroupBox = new QGroupBox(central);
    DesGroupBox->setObjectName(QStringLiteral("DesGroupBox"));
    DesGroupBox->setGeometry(9, 200, 560, 171);
    DesGroupBox->setTitle(QStringLiteral("Destination"));
    DesGroupBox->setAlignment(Qt::AlignHCenter);

    desIcon_comboBox = new cdesIconComboBox(DesGroupBox);
    desIcon_comboBox->setObjectName(QStringLiteral("desIcon_comboBox"));
    desIcon_comboBox->setGeometry(13, 40, 125, 103);
    desIcon_comboBox->addItem(QIcon(QString::fromLatin1(mixport::kPlaceholderPicture)), QString(),
                              QVariant(QString()));
    desIcon_comboBox->setIconSize(QSize(98, 98));
    desIcon_comboBox->setFrame(false);
    desIcon_comboBox->setFocusPolicy(Qt::NoFocus);
    desIcon_comboBox->setMinimumSize(120, 100);

    groupBox_2 = new QGroupBox(DesGroupBox);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    groupBox_2->setGeometry(148, 25, 400, 131);
    groupBox_2->setTitle(QStringLiteral("Options"));
    auto* gridLayout_7 = new QGridLayout(groupBox_2);
    gridLayout_7->setObjectName(QStringLiteral("gridLayout_7"));
    // Narrow margins leave the longest caption its full width.
    gridLayout_7->setContentsMargins(6, 4, 2, 4);
    auto* verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto makeBox = [this, verticalLayout](const char* name) {
        auto* box = new QCheckBox(groupBox_2);
        box->setObjectName(QLatin1String(name));
        box->setText(QString());
        verticalLayout->addWidget(box);
        return box;
    };
    outputChannelCheckBox = makeBox("outputChannelCheckBox");
    MatrixMixCheckBox = makeBox("MatrixMixCheckBox");
    STIN_FXRTN_Checkbox = makeBox("STIN_FXRTN_Checkbox");
    DigitalGain_CheckBox = makeBox("DigitalGain_CheckBox");
    Dynamics_CheckBox = makeBox("Dynamics_CheckBox");
    TQ8BandPEQ_CheckBox = makeBox("TQ8BandPEQ_CheckBox");
    gridLayout_7->addLayout(verticalLayout, 0, 0);

    // Convert and Cancel
    auto* layoutWidget = new QWidget(central);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    layoutWidget->setGeometry(374, 390, 195, 32);
    auto* horizontalLayout_5 = new QHBoxLayout(layoutWidget);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    convertButton = new QPushButton(QStringLiteral("&Convert"), layoutWidget);
    convertButton->setObjectName(QStringLiteral("convertButton"));
    convertButton->setEnabled(false);
    convertButton->setAutoDefault(true);
    cancelButton = new QPushButton(QStringLiteral("C&ancel"), layoutWidget);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    horizontalLayout_5->addWidget(convertButton);
    horizontalLayout_5->addWidget(cancelButton);

    setCentralWidget(central);

    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menubar"));
    bar->setGeometry(0, 0, 580, 21);
    menuFile = new QMenu(QStringLiteral("&File"), bar);
    menuFile->setObjectName(QStringLiteral("menuFile"));
    menuHelp = new QMenu(QStringLiteral("&Help"), bar);
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    bar->addMenu(menuFile);
    bar->addMenu(menuHelp);
    menuFile->addAction(action_Open);
    menuFile->addAction(action_Convert);
    menuFile->addSeparator();
    menuFile->addAction(action_Exit);
    menuHelp->addAction(action_About);
    menuHelp->addAction(action_Legal);
    setMenuBar(bar);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusbar"));
    status->setSizeGripEnabled(false);
    setStatusBar(status);

    QMetaObject::connectSlotsByName(this);
}

// --- Source file -----------------------------------------------------------

void Mixport2::on_action_Open_triggered() {
    QSettings settings;
    const QString folder = settings.value(QLatin1String(kImportFolderKey), QDir::homePath()).toString();
    const QString file = m_openFileDialog(this, QStringLiteral("Open Console File"), folder,
                                          mixport::openDialogFilter());
    if (file.isEmpty())
        return;
    if (!mixport::isAcceptedSourceFile(file)) {
        QMessageBox::critical(this, QStringLiteral("Mixport"), QStringLiteral("Please check the file extension."),
                              QMessageBox::Ok);
        return;
    }
    settings.setValue(QLatin1String(kImportFolderKey), QFileInfo(file).absolutePath());
    emit signal_selectedFileChanged(file);
}

QString Mixport2::findDroppedFile(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data == nullptr || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && mixport::isAcceptedSourceFile(path)) {
            event->acceptProposedAction();
            return path;
        }
    }
    return QString();
}

void Mixport2::dragEnterEvent(QDragEnterEvent* event) {
    findDroppedFile(event);
}

void Mixport2::dropEvent(QDropEvent* event) {
    emit signal_selectedFileChanged(findDroppedFile(event));
}

void Mixport2::slot_selectedFileChanged(const QString& filename) {
    action_Convert->setEnabled(false);
    convertButton->setEnabled(false);
    sourceFileEdit->setText(filename);
    applySourceFile();
    const bool haveFile = !filename.isEmpty();
    fromSpinBox->setEnabled(haveFile);
    toSpinBox->setEnabled(haveFile);
}

void Mixport2::applySourceFile() {
    const QString suffix = QFileInfo(sourceFileEdit->text()).suffix();
    if (!suffix.isEmpty()) {
        switch (mixport::modelForExtension(suffix.toUpper())) {
        case mixport::kModelKX3B: setSourceKX3B(); break;
        case mixport::kModelJN8S: setSourceJN8S(); break;
        case mixport::kModelDV5: setSourceDV5(); break;
        case mixport::kModelTQ: setSourceTQ(); break;
        case mixport::kModelKX40: setSourceKX40(); break;
        default: break;
        }
    }
    if (m_sourceModel == mixport::kModelKX40) {
        fromSpinBox->setMaximum(kKX40SceneLimit);
        toSpinBox->setMaximum(kKX40SceneLimit);
        toSpinBox->setValue(kKX40SceneLimit);
        // A KX40 source has one target: choose it at once.
        desIcon_comboBox->setCurrentIndex(1);
        desIcon_comboBox_activated(desIcon_comboBox->currentIndex());
    } else {
        fromSpinBox->setMaximum(kSceneLimit);
        toSpinBox->setMaximum(kSceneLimit);
        toSpinBox->setValue(kSceneLimit);
    }
}

void Mixport2::setSourceKX3B() { setSource(mixport::kModelKX3B); }
void Mixport2::setSourceJN8S() { setSource(mixport::kModelJN8S); }
void Mixport2::setSourceDV5() { setSource(mixport::kModelDV5); }
void Mixport2::setSourceTQ() { setSource(mixport::kModelTQ); }
void Mixport2::setSourceKX40() { setSource(mixport::kModelKX40); }

void Mixport2::setSource(int model) {
    const mixport::ConsoleModel* info = mixport::modelByCode(model);
    Source_Icon->setPixmap(QPixmap(QString::fromLatin1(info->picture)));
    m_sourceModel = info->code;
    m_targetMask = info->allowedTargets;
    fillDestinationList(true);
}

void Mixport2::fillDestinationList(bool enable) {
    DesGroupBox->setEnabled(enable);
    Source_Icon->setEnabled(enable);
    aroow->setEnabled(enable);
    if (enable) {
        desIcon_comboBox->clear();
        desIcon_comboBox->addItem(QIcon(QString::fromLatin1(mixport::kPlaceholderPicture)), QString(),
                                  QVariant(QString()));
        for (const mixport::ConsoleModel& m : mixport::consoleModels())
            if (m_targetMask & m.code)
                desIcon_comboBox->addItem(QIcon(QString::fromLatin1(m.picture)), QString(),
                                          QVariant(QString::fromLatin1(m.targetExtension)));
    }
    clearOptionBoxes();
}

// --- Target and options ----------------------------------------------------

void Mixport2::desIcon_comboBox_activated(int index) {
    const QString extension = desIcon_comboBox->itemData(index).toString();
    const bool chosen = !extension.isEmpty();
    action_Convert->setEnabled(chosen);
    convertButton->setEnabled(chosen);
    groupBox_2->setEnabled(chosen);
    if (chosen)
        setupOptions(m_sourceModel, extension);
    else
        clearOptionBoxes();
}

void Mixport2::checkIndex() {
    QCoreApplication::postEvent(this, new QEvent(kCheckIndexEvent));
}

void Mixport2::customEvent(QEvent* event) {
    if (event->type() == kCheckIndexEvent) {
        desIcon_comboBox_activated(desIcon_comboBox->currentIndex());
        return;
    }
    QMainWindow::customEvent(event);
}

QCheckBox* Mixport2::optionBox(int index) const {
    QCheckBox* const boxes[mixport::kOptionBoxCount] = {outputChannelCheckBox, MatrixMixCheckBox,
                                                        STIN_FXRTN_Checkbox,   DigitalGain_CheckBox,
                                                        Dynamics_CheckBox,     TQ8BandPEQ_CheckBox};
    return boxes[index];
}

void Mixport2::setupOptions(int sourceModel, const QString& targetExtension) {
    groupBox_2->setEnabled(true);
    const mixport::OptionBoxes boxes = mixport::optionBoxes(sourceModel, targetExtension);
    for (int i = 0; i < mixport::kOptionBoxCount; ++i) {
        const mixport::OptionBoxStart& start = boxes[static_cast<size_t>(i)];
        setOptionBox(optionBox(i), start.caption, start.checked);
    }
}

void Mixport2::setOptionBox(QCheckBox* box, const QString& caption, bool checked) {
    box->setHidden(caption.isEmpty());
    box->setText(caption);
    box->setChecked(checked);
}

void Mixport2::clearOptionBoxes() {
    groupBox_2->setEnabled(false);
    for (int i = 0; i < mixport::kOptionBoxCount; ++i)
        setOptionBox(optionBox(i), QString());
}

void Mixport2::slot_MatrixMixCheckBoxStateChanged(int state) {
    if (state == Qt::Checked)
        STIN_FXRTN_Checkbox->setChecked(false);
}

void Mixport2::slot_STIN_FXRTN_CheckboxStateChanged(int state) {
    if (state == Qt::Checked)
        MatrixMixCheckBox->setChecked(false);
}

QMap<QString, int> Mixport2::optionMap() const {
    std::array<mixport::OptionBoxState, mixport::kOptionBoxCount> boxes;
    for (int i = 0; i < mixport::kOptionBoxCount; ++i) {
        const QCheckBox* box = optionBox(i);
        boxes[static_cast<size_t>(i)] = {box->text(), box->isChecked(), box->isEnabled()};
    }
    return mixport::buildOptionMap(boxes);
}

// --- Convert ---------------------------------------------------------------

void Mixport2::on_action_Convert_triggered() {
    // One run at a time: the worker's members are not touched while it runs.
    if (m_worker && m_worker->isRunning())
        return;
    const int index = desIcon_comboBox->currentIndex();
    if (index == -1)
        return;
    const QString extension = desIcon_comboBox->itemData(index).toString();
    if (extension.isEmpty())
        return;

    const QString sourcePath = sourceFileEdit->text();
    const QString outputPath = mixport::outputPathFor(sourcePath, extension);
    if (QFileInfo::exists(outputPath)) {
        const auto answer = QMessageBox::question(
            this, QStringLiteral("Mixport"),
            QStringLiteral("File Already Exists, Overwrite ") + QFileInfo(outputPath).fileName() + QLatin1Char('?'),
            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer != QMessageBox::Yes)
            return;
    }

    BackgroundWorker* run = worker();
    run->setSourcePath(sourcePath);
    run->setConverter(m_converterFactory());
    run->setTargets(QStringList{extension});
    run->setSceneRange(fromSpinBox->value(), toSpinBox->value());
    run->setOptions(optionMap());
    run->start(QThread::LowPriority);
}

BackgroundWorker* Mixport2::worker() {
    if (!m_worker) {
        m_worker = new BackgroundWorker(this);
        connect(m_worker, &BackgroundWorker::signal_progressChanged, this,
                &Mixport2::slot_conversionProgressChanged, Qt::QueuedConnection);
        connect(m_worker, &BackgroundWorker::signal_processingStarted, this, &Mixport2::slot_processingStarted,
                Qt::QueuedConnection);
        connect(m_worker, &QThread::finished, this, &Mixport2::slot_processingComplete, Qt::QueuedConnection);
        connect(m_worker, &BackgroundWorker::signal_statusesWaiting, this, &Mixport2::slot_statusesWaiting,
                Qt::QueuedConnection);
        connect(m_worker, &BackgroundWorker::signal_errorMsg, this, &Mixport2::slot_errorMsg,
                Qt::QueuedConnection);
    }
    return m_worker;
}

CProgressDialog2* Mixport2::progressDialog() {
    if (!m_progressDialog) {
        m_progressDialog = new CProgressDialog2(this);
        m_progressDialog->setWindowTitle(QCoreApplication::translate("Mixport2", "Orbalt Mixport v5.2"));
        progressButton = m_progressDialog->button();
    }
    return m_progressDialog;
}

void Mixport2::setProgressButtonCancels(bool cancels) {
    disconnect(progressButton, &QPushButton::clicked, nullptr, nullptr);
    if (cancels)
        connect(progressButton, &QPushButton::clicked, this, &Mixport2::cancel);
    else
        connect(progressButton, &QPushButton::clicked, m_progressDialog, &QDialog::accept);
}

// --- Run -------------------------------------------------------------------

void Mixport2::slot_processingStarted() {
    CProgressDialog2* dialog = progressDialog();
    m_runFailed = false;
    dialog->setDetails(QString());
    dialog->progressBar()->setValue(dialog->progressBar()->minimum());
    progressButton->setText(QStringLiteral("Cancel"));
    progressButton->setEnabled(false);
    setProgressButtonCancels(true);
    convertButton->setEnabled(false);
    dialog->setCursor(Qt::ArrowCursor);
    // Every later signal of the run is delivered inside this modal loop.
    dialog->exec();
}

void Mixport2::slot_conversionProgressChanged(int progress) {
    progressDialog()->progressBar()->setValue(progress);
}

void Mixport2::slot_updateStatusMsg(QString msg) {
    showStatus(msg, false);
}

// While the interval runs the texts wait in the worker; its end takes them.
void Mixport2::slot_statusesWaiting() {
    if (!m_statusTimer->isActive())
        takeStatuses();
}

// The worker's waiting texts, shown as they would have been one by one: the
// texts the button follows each, and of the others only the latest, which
// is the one the label would end on.
bool Mixport2::takeStatuses() {
    if (!m_worker)
        return false;
    const QStringList texts = m_worker->takeStatuses();
    if (texts.isEmpty())
        return false;
    m_pendingStatus.clear();
    for (int i = 0; i < texts.size(); ++i)
        if (i + 1 == texts.size() || followedByButton(texts[i]))
            showStatus(texts[i], false);
    return true;
}

// The engine reports a status for every scene and library entry; the label
// follows them as fast as a person can read, at most one text per
// kStatusInterval, always showing the latest. The texts the button follows
// are shown as soon as the window takes them from the worker (at the latest
// when the interval ends), and the window's own texts at once.
void Mixport2::showStatus(const QString& msg, bool now) {
    if (now || followedByButton(msg) || !m_statusTimer->isActive()) {
        m_pendingStatus.clear();
        progressDialog()->showStatus(msg);
        m_statusTimer->start();
    } else {
        m_pendingStatus = msg;
    }
    if (msg == QLatin1String(kConvertingSetupStatus)) {
        progressButton->setEnabled(true);
    } else if (msg == QLatin1String(kSavingStatus)) {
        progressButton->setEnabled(false);
        setProgressButtonCancels(false);
    }
}

void Mixport2::cancel() {
    CProgressDialog2* dialog = progressDialog();
    progressButton->setEnabled(false);
    dialog->progressBar()->setValue(dialog->progressBar()->minimum());
    showStatus(QStringLiteral("Aborting"), true);
    dialog->setCursor(Qt::WaitCursor);
    if (m_worker)
        m_worker->requestCancel();
}

void Mixport2::slot_errorMsg(QString msg) {
    // The texts the run reported before its error come first.
    takeStatuses();
    CProgressDialog2* dialog = progressDialog();
    m_runFailed = true;
    showStatus(msg, true);
    progressButton->setText(QStringLiteral("OK"));
    progressButton->setEnabled(true);
    setProgressButtonCancels(false);
    dialog->progressBar()->setValue(dialog->progressBar()->minimum());
}

void Mixport2::slot_processingComplete() {
    BackgroundWorker* finished = m_worker;
    if (!finished)
        return;
    // finished() is emitted just before the thread ends; let it end before
    // the worker is handed over for deletion.
    finished->wait();
    takeStatuses();
    CProgressDialog2* dialog = progressDialog();
    // A status the interval held back belongs to the run that ended.
    m_statusTimer->stop();
    m_pendingStatus.clear();

    // A cancel that arrived after the engine's last check did not stop the
    // run: the file was written and the user is told so.
    if (finished->cancelRequested() && (finished->summary().cancelled || m_runFailed)) {
        dialog->done(QDialog::Rejected);
    } else if (!m_runFailed) {
        dialog->setCursor(Qt::ArrowCursor);
        progressButton->setText(QStringLiteral("OK"));
        progressButton->setEnabled(true);
        setProgressButtonCancels(false);
        dialog->progressBar()->setValue(dialog->progressBar()->maximum());
        dialog->setDetails(detailsText(finished->summary()));
        showStatus(completionText(finished->summary()), true);
    }

    finished->disconnect();
    finished->deleteLater();
    m_worker = nullptr;
    convertButton->setEnabled(true);
    if (m_quitAfterRun)
        emit quitRequested();
}

void Mixport2::endOnSignal() {
    // The run's end (slot_processingComplete) asks for the program's end;
    // a worker that has ended has its end queued already.
    if (m_worker) {
        m_quitAfterRun = true;
        if (m_worker->isRunning() && !m_worker->cancelRequested())
            cancel();
        return;
    }
    emit quitRequested();
}

namespace {

QString kindCount(LeftOut::Kind kind, int count) {
    switch (kind) {
    case LeftOut::Kind::Scene:
        return count == 1 ? QStringLiteral("1 scene") : QStringLiteral("%1 scenes").arg(count);
    case LeftOut::Kind::LibraryEntry:
        return count == 1 ? QStringLiteral("1 library entry") : QStringLiteral("%1 library entries").arg(count);
    case LeftOut::Kind::Record:
        return count == 1 ? QStringLiteral("1 record of the files") : QStringLiteral("%1 records of the files").arg(count);
    case LeftOut::Kind::Values:
        return count == 1 ? QStringLiteral("values of 1 parameter")
                          : QStringLiteral("values of %1 parameters").arg(count);
    case LeftOut::Kind::Other:
        break;
    }
    return count == 1 ? QStringLiteral("1 other part of the show") : QStringLiteral("%1 other parts of the show").arg(count);
}

// One line of the window's text; the Details area has it whole.
QString shortLine(const std::string& text) {
    QString line = QString::fromLatin1(text.c_str());
    if (line.size() > kLeftOutLineLength)
        line = line.left(kLeftOutLineLength - 3) + QStringLiteral("...");
    return line;
}

}  // namespace

QString Mixport2::completionText(const ConversionSummary& summary) {
    const QString saved = QStringLiteral("(The converted file was saved in the same location as the source file)");
    if (summary.complete())
        return QStringLiteral("Conversion complete.\n") + saved;

    // A file was written, but the show in it is not the whole show: the text
    // says so first, then names what is missing.
    QString text = QStringLiteral("Conversion finished, but not everything was carried over.\n") + saved +
                   QStringLiteral("\n\nNot carried over:");
    const int items = static_cast<int>(summary.leftOut.size());
    if (items <= kLeftOutLinesShown) {
        for (const LeftOut& item : summary.leftOut)
            text += QStringLiteral("\n- ") + shortLine(item.text);
    } else {
        for (LeftOut::Kind kind : {LeftOut::Kind::Scene, LeftOut::Kind::LibraryEntry, LeftOut::Kind::Values,
                                   LeftOut::Kind::Record, LeftOut::Kind::Other})
            if (const int count = summary.count(kind); count > 0)
                text += QStringLiteral("\n- ") + kindCount(kind, count);
        text += QStringLiteral("\nEach of them is named under Details.");
    }
    // Counts that no named item stands for.
    if (summary.refusedValues > 0 && summary.count(LeftOut::Kind::Values) == 0)
        text += QStringLiteral("\n- %1 value(s) were refused by the target console").arg(summary.refusedValues);
    if (summary.refusedRecords > 0 && summary.count(LeftOut::Kind::Record) == 0 &&
        summary.count(LeftOut::Kind::Scene) == 0 && summary.count(LeftOut::Kind::LibraryEntry) == 0)
        text += QStringLiteral("\n- %1 record(s) could not be read or written").arg(summary.refusedRecords);
    return text;
}

QString Mixport2::detailsText(const ConversionSummary& summary) {
    QString text;
    for (const LeftOut& item : summary.leftOut)
        text += QString::fromLatin1(item.text.c_str()) + QLatin1Char('\n');
    return text;
}

// --- Other commands --------------------------------------------------------

void Mixport2::on_action_Exit_triggered() {
    QApplication::closeAllWindows();
}

void Mixport2::on_action_About_triggered() {
    AboutBox box(this);
    box.exec();
}

void Mixport2::on_action_Legal_triggered() {
    LegalBox box(this);
    box.exec();
}

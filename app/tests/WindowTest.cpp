// The main window: form, source choice, destination list, options, the
// overwrite question and the About and Legal boxes.

#include "AboutBox.h"
#include "ConsoleModels.h"
#include "DesIconComboBox.h"
#include "FakeConverter.h"
#include "LegalBox.h"
#include "Mixport2.h"
#include "Resources.h"
#include "TestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

#include <mixport/OptionKeys.h>

using testsupport::SeenMessage;

namespace {

const char* const kBoxNames[6] = {"outputChannelCheckBox", "MatrixMixCheckBox",   "STIN_FXRTN_Checkbox",
                                  "DigitalGain_CheckBox",  "Dynamics_CheckBox",   "TQ8BandPEQ_CheckBox"};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_window = std::make_unique<Mixport2>();
        QSettings().remove(QStringLiteral("ImportFileFolder"));
        m_window->setConverterFactory([this] {
            ++m_enginesMade;
            return std::make_unique<FakeConverter>(m_script);
        });
        m_window->setOpenFileDialog([this](QWidget*, const QString& caption, const QString& folder,
                                           const QString& filter) {
            m_dialogCaption = caption;
            m_dialogFolder = folder;
            m_dialogFilter = filter;
            return m_openAnswer;
        });
    }

    template <typename T>
    T* child(const char* name) {
        T* w = m_window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    cdesIconComboBox* list() { return child<cdesIconComboBox>("desIcon_comboBox"); }
    QCheckBox* box(int i) { return child<QCheckBox>(kBoxNames[i]); }
    QStringList listExtensions() {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->itemData(i).toString();
        return out;
    }
    QString file(const char* name) { return testsupport::makeFile(m_dir.path(), QLatin1String(name)); }
    void choose(const QString& path) { emit m_window->signal_selectedFileChanged(path); }
    bool convertEnabled() {
        return child<QPushButton>("convertButton")->isEnabled() &&
               child<QAction>("action_Convert")->isEnabled();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Mixport2> m_window;
    std::shared_ptr<FakeScript> m_script = std::make_shared<FakeScript>();
    int m_enginesMade = 0;
    QString m_openAnswer, m_dialogCaption, m_dialogFolder, m_dialogFilter;
};

TEST_F(WindowTest, FormTextsAndGeometry) {
    EXPECT_EQ(m_window->objectName(), QStringLiteral("Mixport2Class"));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Orbalt Mixport V5.2"));
    EXPECT_EQ(m_window->minimumSize(), QSize(580, 480));
    EXPECT_EQ(m_window->maximumSize(), QSize(580, 480));
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(m_window->palette().color(group, QPalette::Base), QColor(236, 233, 216));
    EXPECT_EQ(list()->palette().color(QPalette::Inactive, QPalette::Base), QColor(236, 233, 216));

    const struct {
        const char* name;
        QRect geometry;
    } placed[] = {
        {"controlGroupBox", {10, 10, 560, 140}}, {"aroow", {243, 155, 91, 41}},
        {"DesGroupBox", {9, 200, 560, 171}},     {"desIcon_comboBox", {7, 37, 120, 103}},
        {"groupBox_2", {148, 25, 400, 131}},     {"layoutWidget", {374, 390, 195, 32}},
        {"menubar", {0, 0, 580, 21}},
    };
    for (const auto& p : placed)
        EXPECT_EQ(child<QWidget>(p.name)->geometry(), p.geometry) << p.name;

    const struct {
        const char* name;
        const char* text;
    } texts[] = {
        {"sourceFileLabel", "Source File :"}, {"fromLabel", "From Scene"}, {"toLabel", "To Scene"},
        {"openButton", "&Open"}, {"convertButton", "&Convert"}, {"cancelButton", "C&ancel"},
    };
    for (const auto& t : texts) {
        QWidget* w = child<QWidget>(t.name);
        const QString actual = w->property("text").toString();
        EXPECT_EQ(actual, QString::fromLatin1(t.text)) << t.name;
    }
    EXPECT_EQ(child<QGroupBox>("controlGroupBox")->title(), QStringLiteral("Source"));
    EXPECT_EQ(child<QGroupBox>("DesGroupBox")->title(), QStringLiteral("Destination"));
    EXPECT_EQ(child<QGroupBox>("groupBox_2")->title(), QStringLiteral("Options"));
    EXPECT_EQ(child<QGroupBox>("controlGroupBox")->alignment(), Qt::AlignHCenter);
    EXPECT_EQ(child<QLabel>("fromLabel")->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_TRUE(child<QLineEdit>("sourceFileEdit")->isReadOnly());
    EXPECT_EQ(child<QLabel>("Source_Icon")->size(), QSize(98, 98));
    EXPECT_EQ(list()->iconSize(), QSize(98, 98));
    EXPECT_EQ(list()->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(list()->hasFrame());
    EXPECT_FALSE(child<QStatusBar>("statusbar")->isSizeGripEnabled());

    const struct {
        const char* name;
        const char* text;
        const char* tip;
        const char* shortcut;
    } actions[] = {
        {"action_Open", "&Open", "Open an existing file", "Ctrl+O"},
        {"action_Convert", "&Convert", "Carry out the file conversion", "Ctrl+C"},
        {"action_Exit", "E&xit", "Exit the Application", ""},
        {"action_About", "&About", "Show the application's About box", ""},
        {"action_Legal", "Legal", "", ""},
    };
    for (const auto& a : actions) {
        QAction* action = child<QAction>(a.name);
        EXPECT_EQ(action->text(), QString::fromLatin1(a.text));
        EXPECT_EQ(action->statusTip(), QString::fromLatin1(a.tip)) << a.name;
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(a.shortcut))) << a.name;
    }
    EXPECT_EQ(child<QPushButton>("convertButton")->toolTip(), QStringLiteral("Carry out the file conversion"));
    EXPECT_EQ(child<QPushButton>("openButton")->toolTip(), QStringLiteral("Open an existing file"));
    EXPECT_EQ(child<QPushButton>("cancelButton")->toolTip(), QStringLiteral("Exit the Application"));

    QMenu* fileMenu = child<QMenu>("menuFile");
    ASSERT_EQ(fileMenu->actions().size(), 4);
    EXPECT_EQ(fileMenu->title(), QStringLiteral("&File"));
    EXPECT_EQ(fileMenu->actions()[0], child<QAction>("action_Open"));
    EXPECT_EQ(fileMenu->actions()[1], child<QAction>("action_Convert"));
    EXPECT_TRUE(fileMenu->actions()[2]->isSeparator());
    EXPECT_EQ(fileMenu->actions()[3], child<QAction>("action_Exit"));
    QMenu* helpMenu = child<QMenu>("menuHelp");
    EXPECT_EQ(helpMenu->title(), QStringLiteral("&Help"));
    ASSERT_EQ(helpMenu->actions().size(), 2);
    EXPECT_EQ(helpMenu->actions()[1], child<QAction>("action_Legal"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("ORBALT"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Mixport"));
}

TEST_F(WindowTest, StartsWithNoSource) {
    m_window->show();
    EXPECT_EQ(m_window->sourceModel(), -1);
    EXPECT_EQ(m_window->targetMask(), -1);
    EXPECT_FALSE(convertEnabled());
    for (const char* name : {"Source_Icon", "DesGroupBox", "aroow", "groupBox_2", "fromSpinBox", "toSpinBox"})
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
    for (const char* name : {"openButton", "cancelButton"})
        EXPECT_TRUE(child<QWidget>(name)->isEnabled()) << name;
    EXPECT_EQ(child<QSpinBox>("fromSpinBox")->minimum(), 1);
    EXPECT_EQ(child<QSpinBox>("toSpinBox")->maximum(), 300);
    EXPECT_EQ(child<QSpinBox>("toSpinBox")->value(), 300);
    EXPECT_EQ(listExtensions(), QStringList{QString()});
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(box(i)->text().isEmpty());
        EXPECT_FALSE(box(i)->isVisible()) << kBoxNames[i];
    }
    EXPECT_TRUE(m_window->optionMap().isEmpty());
    EXPECT_EQ(child<QLabel>("Source_Icon")->pixmap(Qt::ReturnByValue).toImage(),
              QPixmap(QString::fromLatin1(mixport::kNoSourcePicture)).toImage());
}

TEST_F(WindowTest, ChoosingASourceOffersItsTargets) {
    const struct {
        const char* name;
        int model;
        QStringList targets;
    } cases[] = {
        {"show.KX3", mixport::kModelKX3B, {"", "JN8", "TQF"}},
        {"show.JN8", mixport::kModelJN8S, {"", "KX3", "D5A", "TQF"}},
        {"show.D5A", mixport::kModelDV5, {"", "JN8", "TQF"}},
        {"show.TQF", mixport::kModelTQ, {"", "KX3", "JN8", "D5A", "KX40ALL"}},
    };
    m_window->show();
    for (const auto& c : cases) {
        choose(file(c.name));
        EXPECT_EQ(m_window->sourceModel(), c.model) << c.name;
        EXPECT_EQ(listExtensions(), c.targets) << c.name;
        EXPECT_EQ(list()->currentIndex(), 0);
        EXPECT_FALSE(convertEnabled()) << c.name;
        EXPECT_FALSE(child<QGroupBox>("groupBox_2")->isEnabled());
        for (const char* name : {"Source_Icon", "DesGroupBox", "aroow", "fromSpinBox", "toSpinBox"})
            EXPECT_TRUE(child<QWidget>(name)->isEnabled()) << name;
        EXPECT_EQ(child<QSpinBox>("toSpinBox")->maximum(), 300);
        EXPECT_EQ(child<QLabel>("Source_Icon")->pixmap(Qt::ReturnByValue).toImage(),
                  QPixmap(QString::fromLatin1(mixport::modelByCode(c.model)->picture)).toImage());
    }
}

// A KX40 source has one target, chosen at once, and scenes up to 999; the
// next non-KX40 source goes back to 300.
TEST_F(WindowTest, KX40SourceChoosesTQAtOnce) {
    m_window->show();
    for (const char* name : {"a.KX40ALL", "a.KX40PART", "a.KX2ALL", "a.KX2PART", "a.HALDENKX"}) {
        choose(file("a.TQF"));
        child<QSpinBox>("toSpinBox")->setValue(12);
        choose(file(name));
        EXPECT_EQ(m_window->sourceModel(), mixport::kModelKX40) << name;
        EXPECT_EQ(listExtensions(), (QStringList{"", "TQF"}));
        EXPECT_EQ(list()->currentIndex(), 1);
        EXPECT_TRUE(convertEnabled()) << name;
        EXPECT_EQ(child<QSpinBox>("fromSpinBox")->maximum(), 999);
        EXPECT_EQ(child<QSpinBox>("toSpinBox")->maximum(), 999);
        EXPECT_EQ(child<QSpinBox>("toSpinBox")->value(), 999);
        EXPECT_TRUE(box(5)->isVisible());
        EXPECT_EQ(box(5)->text(), QString::fromLatin1(OptionKeys::To8BandPEQLibrary));
    }
    choose(file("b.D5A"));
    EXPECT_EQ(child<QSpinBox>("toSpinBox")->maximum(), 300);
    EXPECT_EQ(child<QSpinBox>("toSpinBox")->value(), 300);
    EXPECT_FALSE(convertEnabled());
    EXPECT_FALSE(box(5)->isVisible());
}

TEST_F(WindowTest, OpenUsesAndStoresTheImportFolder) {
    m_openAnswer = file("show.JN8");
    m_window->on_action_Open_triggered();
    EXPECT_EQ(m_dialogCaption, QStringLiteral("Open Console File"));
    EXPECT_EQ(m_dialogFolder, QDir::homePath());
    EXPECT_EQ(m_dialogFilter, mixport::openDialogFilter());
    EXPECT_EQ(child<QLineEdit>("sourceFileEdit")->text(), m_openAnswer);
    EXPECT_EQ(QSettings().value(QStringLiteral("ImportFileFolder")).toString(), m_dir.path());

    m_window->on_action_Open_triggered();
    EXPECT_EQ(m_dialogFolder, m_dir.path());

    // A cancelled dialog changes nothing.
    m_openAnswer.clear();
    m_window->on_action_Open_triggered();
    EXPECT_EQ(child<QLineEdit>("sourceFileEdit")->text(), file("show.JN8"));
}

TEST_F(WindowTest, OpenRefusesOtherExtensions) {
    QTemporaryDir other;
    choose(file("show.TQF"));
    list()->setCurrentIndex(2);
    m_window->desIcon_comboBox_activated(2);
    ASSERT_TRUE(convertEnabled());
    for (const char* name : {"show.tqf", "show", "show.TXT"}) {
        m_openAnswer = testsupport::makeFile(other.path(), QLatin1String(name));
        SeenMessage seen;
        testsupport::answerNextMessageBox(&seen);
        m_window->on_action_Open_triggered();
        EXPECT_TRUE(seen.seen) << name;
        EXPECT_EQ(seen.title, QStringLiteral("Mixport"));
        EXPECT_EQ(seen.text, QStringLiteral("Please check the file extension."));
        // Source, target and settings stay as they were.
        EXPECT_EQ(child<QLineEdit>("sourceFileEdit")->text(), file("show.TQF"));
        EXPECT_EQ(m_window->sourceModel(), mixport::kModelTQ);
        EXPECT_TRUE(convertEnabled());
        EXPECT_FALSE(QSettings().contains(QStringLiteral("ImportFileFolder")));
    }
}

TEST_F(WindowTest, DropTakesTheFirstAcceptableLocalFile) {
    const QList<QUrl> urls = {QUrl(QStringLiteral("https://example.org/show.TQF")),
                              QUrl::fromLocalFile(file("lower.tqf")), QUrl::fromLocalFile(file("first.JN8")),
                              QUrl::fromLocalFile(file("second.TQF"))};
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());

    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(child<QLineEdit>("sourceFileEdit")->text(), file("first.JN8"));
    EXPECT_EQ(m_window->sourceModel(), mixport::kModelJN8S);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("ImportFileFolder")));

    QMimeData refused;
    refused.setUrls({QUrl::fromLocalFile(file("lower.tqf")), QUrl(QStringLiteral("https://example.org/a.KX3"))});
    QDragEnterEvent refusedEnter(QPoint(10, 10), Qt::CopyAction, &refused, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &refusedEnter);
    EXPECT_FALSE(refusedEnter.isAccepted());

    QMimeData text;
    text.setText(file("first.JN8"));
    QDragEnterEvent textEnter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());
}

// Opening the list drops the placeholder; closing it, also by the wheel,
// makes the window evaluate the current item from the event queue.
TEST_F(WindowTest, DestinationListPopupAndWheel) {
    m_window->show();
    choose(file("show.TQF"));
    QSignalSpy checks(list(), &cdesIconComboBox::checkIndex);

    // Over the closed list the wheel reaches the list itself; over the open
    // one it reaches the list view inside the pop-up.
    auto wheel = [this] {
        QWidget* target = list()->isPopupClosed() ? static_cast<QWidget*>(list()) : list()->view()->viewport();
        QWheelEvent event(QPointF(20, 20), target->mapToGlobal(QPoint(20, 20)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
    };
    wheel();
    EXPECT_EQ(list()->currentIndex(), 0);
    EXPECT_EQ(checks.count(), 0);
    EXPECT_TRUE(list()->isPopupClosed());

    list()->showPopup();
    EXPECT_FALSE(list()->isPopupClosed());
    EXPECT_EQ(listExtensions(), (QStringList{"KX3", "JN8", "D5A", "KX40ALL"}));
    list()->grab();  // paints the open face without trouble

    wheel();
    EXPECT_TRUE(list()->isPopupClosed());
    EXPECT_EQ(checks.count(), 1);
    EXPECT_FALSE(convertEnabled());  // evaluated from the event queue, not yet
    ASSERT_TRUE(testsupport::waitFor([this] { return convertEnabled(); }));
    EXPECT_EQ(list()->currentIndex(), 0);
    EXPECT_EQ(box(5)->text(), QString::fromLatin1(OptionKeys::From8BandPEQLibrary));
    EXPECT_EQ(box(4)->text(), QString::fromLatin1(OptionKeys::ToGateLibrary));

    // Checks are cleared when the list is opened and closed again, even on
    // the same target.
    box(0)->setChecked(true);
    box(4)->setChecked(true);
    list()->showPopup();
    EXPECT_EQ(list()->count(), 4);  // no placeholder left to remove
    list()->hidePopup();
    EXPECT_EQ(checks.count(), 2);
    ASSERT_TRUE(testsupport::waitFor([this] { return !box(0)->isChecked() && !box(4)->isChecked(); }));
    EXPECT_TRUE(convertEnabled());

    // A click outside closes the pop-up window without hidePopup(); the list
    // still sees it close and asks for the evaluation.
    list()->showPopup();
    list()->view()->window()->hide();
    EXPECT_TRUE(list()->isPopupClosed());
    EXPECT_EQ(checks.count(), 3);

    // A new source refills the list with its placeholder and clears the boxes.
    choose(file("show.D5A"));
    EXPECT_EQ(listExtensions(), (QStringList{"", "JN8", "TQF"}));
    EXPECT_FALSE(convertEnabled());
    EXPECT_FALSE(box(0)->isVisible());
}

TEST_F(WindowTest, ChoosingThePlaceholderDisablesConvertAndOptions) {
    m_window->show();
    choose(file("show.JN8"));
    m_window->desIcon_comboBox_activated(3);
    EXPECT_TRUE(convertEnabled());
    EXPECT_TRUE(box(3)->isVisible());
    m_window->desIcon_comboBox_activated(0);
    EXPECT_FALSE(convertEnabled());
    EXPECT_FALSE(child<QGroupBox>("groupBox_2")->isEnabled());
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(box(i)->text().isEmpty());
    EXPECT_TRUE(m_window->optionMap().isEmpty());
}

// Boxes 2 and 3 exclude each other where both are shown.
TEST_F(WindowTest, MixMatrixAndStereoInBoxesExcludeEachOther) {
    m_window->show();
    for (const char* source : {"a.KX3", "a.JN8"}) {
        choose(file(source));
        m_window->desIcon_comboBox_activated(1);  // JN8S for a KX3B source, KX3B for a JN8S one
        ASSERT_TRUE(box(1)->isVisible() && box(2)->isVisible()) << source;
        box(1)->setChecked(true);
        box(2)->setChecked(true);
        EXPECT_FALSE(box(1)->isChecked());
        box(1)->setChecked(true);
        EXPECT_FALSE(box(2)->isChecked());
        box(1)->setChecked(false);
        EXPECT_FALSE(box(2)->isChecked());
        box(0)->setChecked(true);
        box(2)->setChecked(true);
        EXPECT_TRUE(box(0)->isChecked());
        const QMap<QString, int> map = m_window->optionMap();
        EXPECT_EQ(map.value(box(0)->text(), -1), 1);
        EXPECT_EQ(map.value(box(1)->text(), -1), 0);
        EXPECT_EQ(map.value(box(2)->text(), -1), 1);
        EXPECT_EQ(map.value(QString(), -1), 0);  // the hidden box 4
    }
}

TEST_F(WindowTest, TQToKX40MapHoldsBox6AndTheEmptyCaption) {
    choose(file("show.TQF"));
    m_window->desIcon_comboBox_activated(4);
    const QMap<QString, int> expected{{QString(), 0}, {QString::fromLatin1(OptionKeys::From8BandPEQLibrary), 0}};
    EXPECT_EQ(m_window->optionMap(), expected);
}

TEST_F(WindowTest, CancelOnTheOverwriteQuestionStartsNothing) {
    const QString existing = file("a.b.D5A");
    choose(file("a.b.TQF"));
    list()->setCurrentIndex(3);
    m_window->desIcon_comboBox_activated(3);
    SeenMessage seen;
    testsupport::answerNextMessageBox(&seen, QStringLiteral("Cancel"));
    m_window->on_action_Convert_triggered();
    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(seen.title, QStringLiteral("Mixport"));
    EXPECT_EQ(seen.text, QStringLiteral("File Already Exists, Overwrite a.b.D5A?"));
    EXPECT_EQ(m_window->currentWorker(), nullptr);
    EXPECT_EQ(m_enginesMade, 0);
    EXPECT_TRUE(convertEnabled());
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("console data"));
}

// Every picture the window and the program show is embedded under its exact
// path (resource paths are case-sensitive: ".PNG" is not ".png").
TEST(ResourcesTest, EveryPictureInUseIsEmbedded) {
    mixport::registerResources();
    std::vector<const char*> paths = {mixport::kApplicationIcon, mixport::kPlaceholderPicture,
                                      mixport::kNoSourcePicture, mixport::kArrowPicture};
    for (const mixport::ConsoleModel& m : mixport::consoleModels())
        paths.push_back(m.picture);
    const std::vector<const char*> expected = {
        ":/Mixport/Icons/MixportFinal_512.png",     ":/Mixport/images/select_device.PNG",
        ":/Mixport/images/none_device.PNG",         ":/Mixport/images/bottom_arrow_enabled.png",
        ":/Mixport/images/KX3BConsole.png",         ":/Mixport/images/JN8SConsole.png",
        ":/Mixport/images/DV5Console.png",          ":/Mixport/images/TQConsole.png",
        ":/Mixport/images/KX40Console.png",
    };
    ASSERT_EQ(paths.size(), expected.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_STREQ(paths[i], expected[i]);
        EXPECT_FALSE(QImage(QString::fromLatin1(expected[i])).isNull()) << expected[i];
    }
}

TEST(AboutBoxTest, TitleTextsAndSize) {
    AboutBox box;
    EXPECT_EQ(box.objectName(), QStringLiteral("AboutBoxClass"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Orbalt Mixport"));
    EXPECT_EQ(box.size(), QSize(382, 80));
    EXPECT_TRUE(box.isModal());
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("label_2"))->text(), QStringLiteral("Orbalt Mixport v5.2.0"));
    EXPECT_FALSE(box.findChild<QLabel*>(QStringLiteral("label"))->text().isEmpty());
    EXPECT_FALSE(box.windowFlags() & Qt::WindowContextHelpButtonHint);
}

TEST(LegalBoxTest, ShowsTheReadmeLineByLine) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/readme.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Mixport\nconverts\tconsole files\n<not markup>");
    f.close();

    LegalBox box(nullptr, path);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Legal"));
    EXPECT_EQ(box.size(), QSize(522, 489));
    EXPECT_EQ(box.textArea()->geometry(), QRect(0, 0, 521, 441));
    EXPECT_TRUE(box.textArea()->isReadOnly());
    EXPECT_EQ(box.textArea()->font().pixelSize(), 12);
    EXPECT_EQ(box.textArea()->tabStopDistance(), 48);
    const QStringList lines = box.textArea()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4);  // three lines, each ended by a line break
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral("Mixport"));
    EXPECT_EQ(lines[1].trimmed(), QStringLiteral("converts\tconsole files"));
    EXPECT_EQ(lines[2].trimmed(), QStringLiteral("<not markup>"));
    EXPECT_TRUE(lines[3].trimmed().isEmpty());

    auto* ok = box.findChild<QPushButton*>(QStringLiteral("okButton"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(ok->geometry(), QRect(210, 450, 101, 31));
    EXPECT_EQ(ok->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(ok->font().pointSize(), 8);
    QSignalSpy accepted(&box, &QDialog::accepted);
    ok->click();
    EXPECT_EQ(accepted.count(), 1);
}

TEST(LegalBoxTest, MissingReadmeWarnsAndStillOpens) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/readme.txt");
    SeenMessage seen;
    testsupport::answerNextMessageBox(&seen);
    LegalBox box(nullptr, path);
    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(seen.title, QStringLiteral("Orbalt Mixport v5.2.0"));
    EXPECT_TRUE(seen.text.startsWith(QStringLiteral("Failed to load \"") + path + QStringLiteral("\"\n\n")))
        << seen.text.toStdString();
    EXPECT_TRUE(box.textArea()->toPlainText().isEmpty());
    EXPECT_EQ(LegalBox::defaultReadmePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/readme.txt"));
}

}  // namespace

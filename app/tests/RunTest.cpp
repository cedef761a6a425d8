// Runs through the worker and the progress dialog: button states, cancel,
// errors, the completion text and the release of the engine.

#include "BackgroundWorker.h"
#include "ConversionRequest.h"
#include "EngineFactory.h"
#include "FakeConverter.h"
#include "Mixport2.h"
#include "ProgressDialog.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <mixport/OptionKeys.h>
#include <utilities/Exceptions.h>

#include <stdexcept>

namespace {

const char kCompletion[] =
    "Conversion complete.\n(The converted file was saved in the same location as the source file)";

class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_window = std::make_unique<Mixport2>();
        m_window->setConverterFactory([this] {
            ++m_enginesMade;
            return std::make_unique<FakeConverter>(m_script);
        });
        m_window->show();
    }

    // A TQ source with DV5 chosen as the target.
    void chooseTQToDV5() {
        m_source = testsupport::makeFile(m_dir.path(), QStringLiteral("show.TQF"));
        emit m_window->signal_selectedFileChanged(m_source);
        auto* list = m_window->findChild<QComboBox*>(QStringLiteral("desIcon_comboBox"));
        list->setCurrentIndex(3);
        m_window->desIcon_comboBox_activated(3);
    }

    // Presses Convert and runs `whileOpen` inside the progress dialog's modal
    // loop; returns once the run is over and the dialog is closed.
    void convert(const std::function<void(CProgressDialog2*)>& whileOpen) {
        bool handled = false;
        testsupport::onNextModal(
            [&](QWidget* modal) {
                whileOpen(qobject_cast<CProgressDialog2*>(modal));
                handled = true;
            },
            [](QWidget* modal) { return qobject_cast<CProgressDialog2*>(modal) != nullptr; });
        m_window->on_action_Convert_triggered();
        ASSERT_TRUE(testsupport::waitFor([&] { return handled && m_window->currentWorker() == nullptr; }));
        EXPECT_FALSE(m_window->progressDialog()->isVisible());
    }

    QString label() { return m_window->progressDialog()->statusLabel()->text(); }
    QPushButton* button() { return m_window->progressDialog()->button(); }
    int bar() { return m_window->progressDialog()->progressBar()->value(); }
    bool waitForLabel(const QString& text) {
        return testsupport::waitFor([&] { return label() == text; });
    }
    QPushButton* convertButton() { return m_window->findChild<QPushButton*>(QStringLiteral("convertButton")); }

    QTemporaryDir m_dir;
    QString m_source;
    std::unique_ptr<Mixport2> m_window;
    std::shared_ptr<FakeScript> m_script = std::make_shared<FakeScript>();
    int m_enginesMade = 0;
};

// The button can cancel only from "Converting Setup Memory" until "Saving
// output file"; a finished run shows the completion text and OK.
TEST_F(RunTest, ButtonStatesThroughASuccessfulRun) {
    m_script->steps = {{"Initialising source mixer memory", 8},
                       {"Converting Setup Memory", 12},
                       {"Converting Scene 1", 50},
                       {"Saving output file", 96}};
    chooseTQToDV5();
    convert([&](CProgressDialog2* dialog) {
        ASSERT_TRUE(waitForLabel(QStringLiteral("Initialising source mixer memory")));
        EXPECT_EQ(button()->text(), QStringLiteral("Cancel"));
        EXPECT_FALSE(button()->isEnabled());
        EXPECT_EQ(dialog->cursor().shape(), Qt::ArrowCursor);
        EXPECT_FALSE(convertButton()->isEnabled());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Orbalt Mixport v5.2"));
        EXPECT_GE(dialog->width(), 500);
        EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint));
        EXPECT_FALSE(dialog->isSizeGripEnabled());
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());  // fixed at the size of its text
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->close());  // nor does a close request of the window system
        EXPECT_TRUE(dialog->isVisible());

        m_script->release(1);
        ASSERT_TRUE(waitForLabel(QStringLiteral("Converting Setup Memory")));
        ASSERT_TRUE(testsupport::waitFor([&] { return bar() == 12; }));
        EXPECT_TRUE(button()->isEnabled());

        m_script->release(2);
        ASSERT_TRUE(waitForLabel(QStringLiteral("Converting Scene 1")));
        EXPECT_TRUE(button()->isEnabled());

        m_script->release(3);
        ASSERT_TRUE(waitForLabel(QStringLiteral("Saving output file")));
        EXPECT_FALSE(button()->isEnabled());
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());

        m_script->release(4);
        ASSERT_TRUE(waitForLabel(QString::fromLatin1(kCompletion)));
        EXPECT_EQ(button()->text(), QStringLiteral("OK"));
        EXPECT_TRUE(button()->isEnabled());
        EXPECT_EQ(bar(), 100);
        EXPECT_FALSE(m_script->converterAlive);  // the engine is released after its run
        EXPECT_TRUE(dialog->isVisible());
        button()->click();
    });
    EXPECT_EQ(m_enginesMade, 1);
    EXPECT_TRUE(convertButton()->isEnabled());
    EXPECT_EQ(m_script->sourcePath, m_source.toStdWString());
    EXPECT_EQ(m_script->sourceType, "TQF");
    ASSERT_EQ(m_script->targetPaths.size(), 1u);
    EXPECT_EQ(m_script->targetPaths[0], (m_dir.path() + QStringLiteral("/show.D5A")).toStdWString());
    EXPECT_EQ(m_script->targetTypes[0], "D5A");
    EXPECT_EQ(m_script->fromScene, 1);
    EXPECT_EQ(m_script->toScene, 300);
}

TEST_F(RunTest, CancelClosesTheDialogWithoutCompletion) {
    m_script->steps = {{"Initialising source mixer memory", 8},
                       {"Converting Setup Memory", 12},
                       {"Converting Scene 1", 50}};
    chooseTQToDV5();
    convert([&](CProgressDialog2* dialog) {
        m_script->release(1);
        ASSERT_TRUE(waitForLabel(QStringLiteral("Converting Setup Memory")));
        ASSERT_TRUE(button()->isEnabled());
        button()->click();
        EXPECT_EQ(label(), QStringLiteral("Aborting"));
        EXPECT_FALSE(button()->isEnabled());
        EXPECT_EQ(bar(), 0);
        EXPECT_EQ(dialog->cursor().shape(), Qt::WaitCursor);
        // The dialog closes by itself once the worker has finished.
        ASSERT_TRUE(testsupport::waitFor([&] { return !dialog->isVisible(); }));
    });
    EXPECT_TRUE(m_script->sawCancel);
    EXPECT_FALSE(m_script->converterAlive);
    EXPECT_EQ(label(), QStringLiteral("Aborting"));
    EXPECT_TRUE(convertButton()->isEnabled());

    // The next run opens the dialog again, Cancel disabled, arrow cursor.
    m_script = std::make_shared<FakeScript>();
    m_script->steps = {{"Initialising source mixer memory", 8}};
    convert([&](CProgressDialog2* dialog) {
        ASSERT_TRUE(waitForLabel(QStringLiteral("Initialising source mixer memory")));
        EXPECT_EQ(button()->text(), QStringLiteral("Cancel"));
        EXPECT_FALSE(button()->isEnabled());
        EXPECT_EQ(dialog->cursor().shape(), Qt::ArrowCursor);
        m_script->release(1);
        ASSERT_TRUE(waitForLabel(QString::fromLatin1(kCompletion)));
        button()->click();
    });
    EXPECT_EQ(m_enginesMade, 2);
}

// A cancel that comes after the engine's last check cannot stop the run: the
// file is written, so the dialog reports completion instead of closing.
TEST_F(RunTest, LateCancelStillReportsTheWrittenFile) {
    m_script->steps = {{"Initialising source mixer memory", 8},
                       {"Converting Setup Memory", 12},
                       {"Converting Scene 1", 50}};
    m_script->honoursCancel = false;
    chooseTQToDV5();
    convert([&](CProgressDialog2* dialog) {
        m_script->release(1);
        ASSERT_TRUE(waitForLabel(QStringLiteral("Converting Setup Memory")));
        button()->click();
        ASSERT_TRUE(waitForLabel(QString::fromLatin1(kCompletion)));
        EXPECT_EQ(button()->text(), QStringLiteral("OK"));
        EXPECT_TRUE(button()->isEnabled());
        EXPECT_EQ(dialog->cursor().shape(), Qt::ArrowCursor);
        EXPECT_TRUE(dialog->isVisible());
        button()->click();
    });
    EXPECT_FALSE(m_script->sawCancel);
}

// Whatever the engine throws ends in a clear error text with OK; the
// completion text never replaces it and the program goes on.
TEST_F(RunTest, ErrorsShowTheirTextAndOK) {
    const struct {
        std::function<void()> thrower;
        const char* shown;
    } cases[] = {
        {[] { throw new IOException("Unable to open file for write/shows/show.D5A"); },
         "Unable to open file for write/shows/show.D5A"},
        {[] { throw new VersionException("File format is an unsupported version", "JN8S"); },
         "File format is an unsupported version"},
        {[] { throw new ConverterException("Fehler in Szene \xfc"); }, "Fehler in Szene \u00fc"},
        {[] { throw std::runtime_error("bad_alloc in model"); }, "Unexpected error: bad_alloc in model"},
        {[] { throw 42; }, "Unexpected error during the conversion."},
    };
    chooseTQToDV5();
    for (const auto& c : cases) {
        m_script = std::make_shared<FakeScript>();
        m_script->steps = {{"Converting Setup Memory", 12}};
        m_script->atEnd = c.thrower;
        convert([&](CProgressDialog2*) {
            m_script->release(1);
            ASSERT_TRUE(waitForLabel(QString::fromUtf8(c.shown)));
            EXPECT_EQ(button()->text(), QStringLiteral("OK"));
            EXPECT_TRUE(button()->isEnabled());
            EXPECT_EQ(bar(), 0);
            ASSERT_TRUE(testsupport::waitFor([&] { return m_window->currentWorker() == nullptr; }));
            EXPECT_EQ(label(), QString::fromUtf8(c.shown));
            EXPECT_FALSE(m_script->converterAlive);
            button()->click();
        });
        EXPECT_TRUE(convertButton()->isEnabled());
    }
}

// A long error wraps inside a dialog that stays on the screen, shows its whole
// text, and can be selected and copied.
TEST_F(RunTest, ALongErrorWrapsOnTheScreenAndCanBeCopied) {
    QString text = QStringLiteral("Unable to read the source file /shows/tour/show.KX40ALL:");
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral(" block %1 at byte %2 runs past the end of its file,").arg(i).arg(1000 * i);
    text += QStringLiteral(" (81040 of 80496 bytes)");
    chooseTQToDV5();
    m_script->steps = {{"Converting Setup Memory", 12}};
    m_script->atEnd = [text] { throw new IOException(text.toStdString()); };
    convert([&](CProgressDialog2* dialog) {
        m_script->release(1);
        ASSERT_TRUE(waitForLabel(text));
        ASSERT_TRUE(testsupport::waitFor([&] { return m_window->currentWorker() == nullptr; }));
        QLabel* shown = dialog->statusLabel();
        const QRect screen = dialog->screen()->availableGeometry();
        EXPECT_LE(dialog->frameGeometry().width(), screen.width());
        EXPECT_LE(dialog->frameGeometry().height(), screen.height());
        // Wrapped: several lines, all of them inside the label.
        EXPECT_TRUE(shown->wordWrap());
        EXPECT_GE(shown->height(), 3 * shown->fontMetrics().height());
        EXPECT_LE(shown->heightForWidth(shown->width()), shown->height());
        EXPECT_LE(shown->geometry().right(), dialog->width());
        // Selected and copied whole.
        EXPECT_TRUE(shown->textInteractionFlags() & Qt::TextSelectableByMouse);
        shown->setFocus();
        shown->setSelection(0, static_cast<int>(text.size()));
        EXPECT_EQ(shown->selectedText(), text);
        QTest::keyClick(shown, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
        button()->click();
    });
}

// The engine reports a status for every scene and library entry; the dialog
// shows the latest of them a few times a second, not each one.
TEST_F(RunTest, StatusTextsAreShownAsFastAsAPersonCanRead) {
    // Step n + 1 is reported once step n is released.
    m_script->steps = {{"Initialising source mixer memory", 8}, {"Converting Setup Memory", 12}};
    for (int i = 1; i <= 200; ++i)
        m_script->steps.push_back({"Converting Parameters for Scene " + std::to_string(i), -1});
    m_script->steps.push_back({"Saving output file", 96});
    const int burst = static_cast<int>(m_script->steps.size()) - 2;
    chooseTQToDV5();
    convert([&](CProgressDialog2* dialog) {
        m_script->release(1);
        ASSERT_TRUE(waitForLabel(QStringLiteral("Converting Setup Memory")));
        const int before = dialog->statusesShown();
        // The whole burst is sent before the window looks at any of it.
        m_script->release(burst);
        ASSERT_TRUE(testsupport::waitFor([&] { return m_script->reached(burst + 1); }));
        ASSERT_TRUE(waitForLabel(QStringLiteral("Converting Parameters for Scene 200")));
        EXPECT_LE(dialog->statusesShown() - before, 5);
        // The texts the button follows are never held back.
        m_script->release(burst + 1);
        ASSERT_TRUE(testsupport::waitFor([&] { return !button()->isEnabled(); }));
        EXPECT_EQ(label(), QStringLiteral("Saving output file"));
        m_script->release(burst + 2);
        ASSERT_TRUE(waitForLabel(QString::fromLatin1(kCompletion)));
        button()->click();
    });
}

// Texts that reach the window together are each acted on: the button
// follows "Converting Setup Memory" though scenes came right behind it, and
// the label ends on the latest text.
TEST_F(RunTest, TheButtonFollowsItsTextInsideABurst) {
    m_script->steps = {{"Initialising source mixer memory", 8}, {"Converting Setup Memory", 12}};
    for (int i = 1; i <= 50; ++i)
        m_script->steps.push_back({"Converting Parameters for Scene " + std::to_string(i), -1});
    // Released up to here, the run has reported the last scene.
    const int toLastScene = static_cast<int>(m_script->steps.size()) - 1;
    m_script->steps.push_back({"Saving output file", 96});
    chooseTQToDV5();
    convert([&](CProgressDialog2*) {
        ASSERT_TRUE(waitForLabel(QStringLiteral("Initialising source mixer memory")));
        m_script->release(toLastScene);
        ASSERT_TRUE(testsupport::waitFor([&] { return m_script->reached(toLastScene + 1); }));
        ASSERT_TRUE(waitForLabel(QStringLiteral("Converting Parameters for Scene 50")));
        EXPECT_TRUE(button()->isEnabled());
        EXPECT_EQ(button()->text(), QStringLiteral("Cancel"));
        m_script->release(toLastScene + 2);
        ASSERT_TRUE(waitForLabel(QString::fromLatin1(kCompletion)));
        button()->click();
    });
}

// A run that left something out never says "Conversion complete.": a few
// items are named in the text, many are counted by kind, and Details lists
// every one of them.
TEST_F(RunTest, CompletionNamesWhatWasNotCarriedOver) {
    ConversionSummary summary;
    EXPECT_EQ(Mixport2::completionText(summary), QString::fromLatin1(kCompletion));
    EXPECT_EQ(Mixport2::detailsText(summary), QString());
    {
        // Counts no named item stands for still keep the run from "complete".
        ConversionSummary counted;
        counted.refusedValues = 2;
        const QString text = Mixport2::completionText(counted);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Conversion finished, but not everything was carried over.")));
        EXPECT_TRUE(text.endsWith(QStringLiteral("\n- 2 value(s) were refused by the target console")));
    }

    summary.refusedRecords = 1;
    summary.leftOut = {{LeftOut::Kind::Scene, "Scene 1 \"Verse\": could not be read (Failed to recall scene library)"},
                       {LeftOut::Kind::LibraryEntry, "INPUT EQ library entry 5 \"Warm\": the TQ library ends at entry 4"},
                       {LeftOut::Kind::Values, "Input EQ / EQ1 Freq: 3 values refused by the TQ model, in scene 2"}};
    const QString few = Mixport2::completionText(summary);
    EXPECT_TRUE(few.startsWith(QStringLiteral("Conversion finished, but not everything was carried over.\n")));
    EXPECT_FALSE(few.contains(QStringLiteral("Conversion complete")));
    for (const LeftOut& item : summary.leftOut)
        EXPECT_TRUE(few.contains(QStringLiteral("\n- ") + QString::fromLatin1(item.text.c_str()))) << item.text;
    EXPECT_FALSE(few.contains(QStringLiteral("record(s)"))) << "the refused record is the scene named";

    for (int i = 2; i <= 13; ++i)
        summary.leftOut.push_back({LeftOut::Kind::Scene, "Scene " + std::to_string(300 + i) + ": beyond"});
    m_script->summary = summary;
    chooseTQToDV5();
    convert([&](CProgressDialog2* dialog) {
        ASSERT_TRUE(testsupport::waitFor([&] { return label().startsWith(QStringLiteral("Conversion finished")); }));
        const QString text = label();
        EXPECT_TRUE(text.contains(QStringLiteral("\n- 13 scenes\n- 1 library entry\n- values of 1 parameter")));
        EXPECT_FALSE(text.contains(QStringLiteral("Scene 313")));
        ASSERT_TRUE(dialog->detailsButton()->isVisible());
        EXPECT_FALSE(dialog->detailsArea()->isVisible());
        dialog->detailsButton()->click();
        EXPECT_TRUE(dialog->detailsArea()->isVisible());
        const QString details = dialog->detailsArea()->toPlainText();
        EXPECT_TRUE(details.startsWith(QStringLiteral("Scene 1 \"Verse\": could not be read")));
        EXPECT_TRUE(details.contains(QStringLiteral("\nScene 313: beyond\n")));
        EXPECT_EQ(details.count(QLatin1Char('\n')), 15);
        button()->click();
    });

    // The next run starts without the details of the last one.
    m_script = std::make_shared<FakeScript>();
    convert([&](CProgressDialog2* dialog) {
        ASSERT_TRUE(testsupport::waitFor([&] { return label() == QString::fromLatin1(kCompletion); }));
        EXPECT_FALSE(dialog->detailsButton()->isVisible());
        button()->click();
    });
}

// The captions of the boxes reach the engine as the option map; an unchecked
// shown box reads 0, a caption of another pair -1.
TEST_F(RunTest, OptionsReachTheEngine) {
    const QString kx3 = testsupport::makeFile(m_dir.path(), QStringLiteral("desk.KX3"));
    emit m_window->signal_selectedFileChanged(kx3);
    auto* list = m_window->findChild<QComboBox*>(QStringLiteral("desIcon_comboBox"));
    list->setCurrentIndex(1);
    m_window->desIcon_comboBox_activated(1);
    m_window->findChild<QCheckBox*>(QStringLiteral("MatrixMixCheckBox"))->setChecked(true);
    m_window->findChild<QCheckBox*>(QStringLiteral("Dynamics_CheckBox"))->setChecked(true);

    std::map<std::string, int> seen;
    m_script->inspect = [&seen](IConversionDescription* d) {
        for (const char* key : {OptionKeys::OutputChannelEQDefault, OptionKeys::KX3BMix17To24ToJN8SMatrix,
                                OptionKeys::KX3BFxRtnToJN8SStIn, OptionKeys::FromGateLibrary,
                                OptionKeys::ToGateLibrary, ""})
            seen[key] = d->option(QString::fromLatin1(key));
    };
    convert([&](CProgressDialog2*) {
        ASSERT_TRUE(waitForLabel(QString::fromLatin1(kCompletion)));
        button()->click();
    });
    EXPECT_EQ(seen[OptionKeys::OutputChannelEQDefault], 0);
    EXPECT_EQ(seen[OptionKeys::KX3BMix17To24ToJN8SMatrix], 1);
    EXPECT_EQ(seen[OptionKeys::KX3BFxRtnToJN8SStIn], 0);
    EXPECT_EQ(seen[OptionKeys::FromGateLibrary], 1);
    EXPECT_EQ(seen[OptionKeys::ToGateLibrary], -1);
    EXPECT_EQ(seen[""], 0);  // boxes 4 and 6 are hidden
    EXPECT_EQ(m_script->targetTypes, std::vector<std::string>{"JN8"});
}

TEST_F(RunTest, YesOnTheOverwriteQuestionConvertsOntoThatFile) {
    testsupport::makeFile(m_dir.path(), QStringLiteral("show.D5A"));
    chooseTQToDV5();
    testsupport::SeenMessage seen;
    testsupport::answerNextMessageBox(&seen, QStringLiteral("Yes"));
    convert([&](CProgressDialog2*) {
        ASSERT_TRUE(waitForLabel(QString::fromLatin1(kCompletion)));
        button()->click();
    });
    EXPECT_EQ(seen.text, QStringLiteral("File Already Exists, Overwrite show.D5A?"));
    ASSERT_EQ(m_script->targetPaths.size(), 1u);
    EXPECT_EQ(m_script->targetPaths[0], (m_dir.path() + QStringLiteral("/show.D5A")).toStdWString());
}

}  // namespace

namespace {

// The real engine behind the window: a conversion it cannot run ends in its
// own error text in the dialog, and no target file appears.
TEST(RealEngineRun, EngineErrorReachesTheDialog) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Mixport2 window;
    window.show();
    const QString source = testsupport::makeFile(dir.path(), QStringLiteral("show.TQF"));
    emit window.signal_selectedFileChanged(source);
    auto* list = window.findChild<QComboBox*>(QStringLiteral("desIcon_comboBox"));
    list->setCurrentIndex(3);
    window.desIcon_comboBox_activated(3);

    QString shown;
    bool handled = false;
    testsupport::onNextModal(
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<CProgressDialog2*>(modal);
            ASSERT_TRUE(testsupport::waitFor([&] { return dialog->button()->text() == QStringLiteral("OK"); }));
            ASSERT_TRUE(testsupport::waitFor([&] { return window.currentWorker() == nullptr; }));
            shown = dialog->statusLabel()->text();
            EXPECT_EQ(dialog->progressBar()->value(), 0);
            dialog->button()->click();
            handled = true;
        },
        [](QWidget* modal) { return qobject_cast<CProgressDialog2*>(modal) != nullptr; });
    window.on_action_Convert_triggered();
    ASSERT_TRUE(testsupport::waitFor([&] { return handled; }));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/show.D5A")));

    // The same request straight to the engine fails with that very text.
    struct Silent : IStatusReporter {
        void progress(int) override {}
        void status(std::string) override {}
    } silent;
    ConversionDescription request(ConversionSource(source),
                                  {ConversionTarget(dir.path() + QStringLiteral("/show.D5A"))}, 1, 300);
    std::atomic<bool> cancel{false};
    std::unique_ptr<IConverter> engine = mixport::makeEngine();
    QString expected;
    try {
        engine->Convert(&request, &silent, &cancel);
    } catch (ConverterException* e) {
        expected = QString::fromLatin1(std::unique_ptr<ConverterException>(e)->what());
    }
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(shown, expected);
}

}  // namespace

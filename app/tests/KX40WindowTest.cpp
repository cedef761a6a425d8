// Both KX40 directions from the window with the real engine: a TQ show
// converted to a ".KX40ALL" file by the console software that runs inside
// the program, and that file converted back to TQ. Each run completes with
// nothing left out, and the scene comes back into TQ.

#include "EndSignals.h"
#include "Mixport2.h"
#include "ProgressDialog.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "ModelFiles.h"
#include "TQ.h"
#include "support/EndToEnd.h"

namespace {

using testing_support::Get;
using testing_support::ModelPtr;
using testing_support::Set;

constexpr int kChannels = 24;
// A run takes as long as the machine makes it and ends on its own, by its
// end or by the console's stall; the test's own limit only catches a hang.
constexpr int kHangMs = 60 * 60 * 1000;

int Level(int ch) { return 300 + 17 * ch; }

class KX40Window : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_window = std::make_unique<Mixport2>();
        m_window->show();
    }

    // Chooses the source and the target whose files end in `extension`.
    void choose(const QString& source, const QString& extension) {
        emit m_window->signal_selectedFileChanged(source);
        auto* list = m_window->findChild<QComboBox*>(QStringLiteral("desIcon_comboBox"));
        ASSERT_NE(list, nullptr);
        const int index = list->findData(extension);
        ASSERT_GT(index, 0) << extension.toStdString();
        list->setCurrentIndex(index);
        m_window->desIcon_comboBox_activated(index);
    }

    // Presses Convert and waits for the end of the run; answers the text
    // the progress dialog ends with and its details.
    std::pair<QString, QString> convert() {
        QString text, details;
        bool handled = false;
        testsupport::onNextModal(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<CProgressDialog2*>(modal);
                EXPECT_TRUE(testsupport::waitFor(
                    [&] { return dialog->button()->text() == QStringLiteral("OK") && dialog->button()->isEnabled(); },
                    kHangMs));
                text = dialog->statusLabel()->text();
                if (dialog->detailsButton()->isVisible()) {
                    dialog->detailsButton()->click();
                    details = dialog->detailsArea()->toPlainText();
                }
                dialog->button()->click();
                handled = true;
            },
            [](QWidget* modal) { return qobject_cast<CProgressDialog2*>(modal) != nullptr; }, kHangMs);
        m_window->on_action_Convert_triggered();
        EXPECT_TRUE(testsupport::waitFor([&] { return handled && m_window->currentWorker() == nullptr; }, kHangMs));
        return {text, details};
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Mixport2> m_window;
};

TEST_F(KX40Window, TQToKX40AndBackFromTheWindow) {
    // A TQ show of one scene: 24 input levels of their own.
    const QString tqf = m_dir.filePath(QStringLiteral("show.TQF"));
    {
        ModelPtr tq(TQ::create());
        for (int ch = 0; ch < kChannels; ++ch)
            Set(*tq, "kInputFader", ch, Level(ch));
        tq->StoreCurrentSceneMemory(1);
        tq->SetTitle("Window Trip", 1);
        testing_support::WriteFile(tqf, model_files::Encode(*tq));
    }

    choose(tqf, QStringLiteral("KX40ALL"));
    const auto [there, thereDetails] = convert();
    // A show of levels holds nothing the KX40 cannot: the TQ's own values the
    // user never set are no loss.
    EXPECT_TRUE(there.startsWith(QStringLiteral("Conversion complete."))) << there.toStdString();
    EXPECT_TRUE(thereDetails.isEmpty()) << thereDetails.toStdString();
    const QString kx40 = m_dir.filePath(QStringLiteral("show.KX40ALL"));
    ASSERT_TRUE(QFileInfo(kx40).isFile());

    // Back: a KX40 source has TQ as its one target. The file goes back
    // under another name, so that the TQ file it makes is a new one.
    const QString back40 = m_dir.filePath(QStringLiteral("back.KX40ALL"));
    ASSERT_TRUE(QFile::copy(kx40, back40));
    choose(back40, QStringLiteral("TQF"));
    const auto [back, backDetails] = convert();
    // The TQ takes everything the KX40 file holds.
    EXPECT_TRUE(back.startsWith(QStringLiteral("Conversion complete."))) << back.toStdString();
    EXPECT_FALSE(backDetails.contains(QStringLiteral("No scene"))) << backDetails.toStdString();
    // The target is written beside the source under the source's name.
    const QString made = m_dir.filePath(QStringLiteral("back.TQF"));
    ASSERT_TRUE(QFileInfo(made).isFile());
    ModelPtr tq = testing_support::ReadBack(TQ::create(), made, 1);
    EXPECT_EQ(tq->GetTitle(1).substr(0, 11), "Window Trip");
    for (int ch = 0; ch < kChannels; ++ch)
        EXPECT_EQ(Get(*tq, "kInputFader", ch), Level(ch)) << "channel " << ch;
}

// SIGTERM in the middle of a run ends it as the Cancel button does, and the
// program is then asked to end: neither the target nor the console's
// temporary file of it is left in the target folder.
TEST_F(KX40Window, ASignalMidRunCancelsItAndEndsTheProgram) {
    // Blocks the signals in this thread, which the signal below is sent to.
    EndSignals endSignals;
    bool quit = false;
    QObject::connect(m_window.get(), &Mixport2::quitRequested, [&] { quit = true; });
    endSignals.onSignal([this] { m_window->endOnSignal(); });

    const QString tqf = m_dir.filePath(QStringLiteral("show.TQF"));
    {
        ModelPtr tq(TQ::create());
        for (int ch = 0; ch < kChannels; ++ch)
            Set(*tq, "kInputFader", ch, Level(ch));
        for (int scene = 1; scene <= 3; ++scene)
            tq->StoreCurrentSceneMemory(scene);
        testing_support::WriteFile(tqf, model_files::Encode(*tq));
    }
    choose(tqf, QStringLiteral("KX40ALL"));

    bool handled = false;
    testsupport::onNextModal(
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<CProgressDialog2*>(modal);
            // The console is up and converts the show's memories.
            EXPECT_TRUE(testsupport::waitFor([&] { return dialog->button()->isEnabled(); }, kHangMs));
            ::raise(SIGTERM);
            EXPECT_TRUE(testsupport::waitFor([&] { return quit; }, kHangMs));
            // A cancelled run has closed its dialog by the time it asks for
            // the end; one that ran to its end waits for its OK.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the run was not cancelled: " << dialog->statusLabel()->text().toStdString();
                dialog->reject();
            }
            handled = true;
        },
        [](QWidget* modal) { return qobject_cast<CProgressDialog2*>(modal) != nullptr; }, kHangMs);
    m_window->on_action_Convert_triggered();
    EXPECT_TRUE(testsupport::waitFor([&] { return handled && m_window->currentWorker() == nullptr; }, kHangMs));
    EXPECT_TRUE(quit);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("show.TQF")});
}

}  // namespace

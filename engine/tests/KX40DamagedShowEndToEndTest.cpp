// Damaged KX40 show files through convert_driver to TQ: each damage ends in
// a clear error that names it, or in a finished run that names what was
// lost, never in a run that passes a loss over. The damaged files are made
// here from one sound show (a TQ show with two scenes and an input EQ
// library entry, converted to a KX40 once) by taking blocks out, copying
// one under another's name, damaging a tag or a scene file.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ContainerEdit.h"
#include "TQ.h"
#include "TQShowIO.h"
#include "support/EndToEnd.h"

namespace {

using namespace testing_support;
using fctest::ContainerEdit;

constexpr const char* kInitialScene = "InitialSceneData.dms";
// Input 1's fader, one value per scene and none of them a default.
constexpr int kFaders[] = {611, 377};

// The sound show, once for every case: its TQ source converted to a KX40.
class KX40DamagedShowTest : public KX40RunTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite() { sound_.reset(); }
    static std::unique_ptr<QTemporaryDir> sound_;
    static QString SoundShow() { return sound_->filePath(QStringLiteral("sound.KX40ALL")); }
};
std::unique_ptr<QTemporaryDir> KX40DamagedShowTest::sound_;

void KX40DamagedShowTest::SetUpTestSuite() {
    sound_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(sound_->isValid());
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", sound_->filePath(QStringLiteral("config")).toLocal8Bit());
    tq::testing::Model m(TQ::create());
    for (int scene = 1; scene <= 2; ++scene) {
        Set(*m, "kInputFader", 0, kFaders[scene - 1]);
        m->StoreCurrentSceneMemory(scene);
        m->SetTitle("Scene " + std::to_string(scene), scene);
    }
    m->ResetMixerMemory(nullptr);
    m->PreLibraryConversionSetup();
    Set(*m, "kInputEQ/kEQ2G", 0, 95);
    const int entry = m->GetLibraryPreset(49) + m->GetLibraryMin(5);
    m->StoreCurrentLibraryMemory("KX40", 49, entry, 0);
    m->SetTitle("Bright", 49, entry);
    m->ResetMixerMemory(nullptr);
    const QString source = sound_->filePath(QStringLiteral("sound.TQF"));
    WriteFile(source, tq::testing::EncodeShow(*m));
    const DriverResult made = RunDriver({"--source", source, "--target", SoundShow(), "--from", "1", "--to", "2"});
    if (config.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", config);
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

// How often the output holds the text.
int Occurrences(const std::string& output, const std::string& fragment) {
    int count = 0;
    for (std::size_t at = output.find(fragment); at != std::string::npos; at = output.find(fragment, at + 1))
        ++count;
    return count;
}

struct Damage {
    const char* name;
    // The damaged file from the sound one.
    std::function<void(ContainerEdit&, const std::string& path, const std::string& folder)> make;
    bool refused;
    // Texts the run's output holds: the error, or one left-out line each.
    std::vector<std::string> named;
    // How many losses the reading of the file names in all.
    int readingLosses;
    int lostRecords;
    // Both scenes come back, each with its own values.
    bool scenesBack = false;
};

TEST_F(KX40DamagedShowTest, EveryDamageIsRefusedOrNamed) {
    const std::vector<Damage> damages = {
        {"a text file",
         [](ContainerEdit&, const std::string& path, const std::string&) {
             std::ofstream(path) << "These are the notes of the show, not the show.\n";
         },
         true,
         {"error text.KX40ALL is not a KX40 show file: it does not begin with a block container header (it begins "
          "with \"These are th\")"},
         0, 0},
        {"no setup memory",
         [](ContainerEdit& e, const std::string& path, const std::string&) {
             ASSERT_TRUE(e.write(path, e.dropping({{"Setup", "SetupParam_1"}, {"Setup", "SetupParam_2"}})));
         },
         true,
         {"is a damaged KX40 show file: it holds no setup memory (neither SetupParam_1 nor SetupParam_2"},
         0, 0},
        {"no current memory",
         [](ContainerEdit& e, const std::string& path, const std::string&) {
             ASSERT_TRUE(e.write(path, e.dropping({{"Current", "CurrentParam_1"}, {"Current", "CurrentParam_2"}})));
         },
         true,
         {"is a damaged KX40 show file: it holds no current memory (neither CurrentParam_1 nor CurrentParam_2"},
         0, 0},
        // Each of the next files holds damages that do not touch each other.
        {"a library entry's file missing, a scene file stored twice, the initial scene damaged",
         [](ContainerEdit& e, const std::string& path, const std::string& folder) {
             const std::vector<std::string> entries = e.names("Lib/InEQ");
             std::vector<std::string> scenes = e.names("Snapshot");
             std::erase(scenes, kInitialScene);
             ASSERT_EQ(entries.size(), 1u);
             ASSERT_EQ(scenes.size(), 2u);
             // The first scene's file again under the second's name, after it.
             ContainerEdit::Blocks extra;
             extra.push_back(fctest::renamedCopy(*e.find("Snapshot", scenes[0]), scenes[1]));
             auto initial = fctest::fileBlock("Snapshot", folder, kInitialScene, "no scene in here");
             ASSERT_TRUE(initial);
             ASSERT_TRUE(e.write(
                 path,
                 [&](FILECACHE::MBDFAbstractBlock& block, FILECACHE::MBDF& out) {
                     if (fctest::isFile(&block, "Lib/InEQ", entries[0]))
                         return;
                     if (fctest::isFile(&block, "Snapshot", kInitialScene))
                         out.addBlock(std::move(initial));
                     else
                         e.keep(block, out);
                 },
                 std::move(extra)));
         },
         false,
         {"INPUT EQ library entry ", ".pst is not in the show file: it is left out",
          "under \"Snapshot\" twice", "the first is read, the second is left out",
          "The initial scene 0.00 cannot be read (its scene file InitialSceneData.dms",
          "is damaged: it does not begin with a block container header"},
         3, 0, true},
        {"a scene's file missing, the library list missing",
         [](ContainerEdit& e, const std::string& path, const std::string&) {
             std::vector<std::string> scenes = e.names("Snapshot");
             std::erase(scenes, kInitialScene);
             ASSERT_EQ(scenes.size(), 2u);
             ASSERT_TRUE(e.write(path, e.dropping({{"Snapshot", scenes[1]},
                                                   {"LibraryList", "LibraryList_1"},
                                                   {"LibraryList", "LibraryList_2"}})));
         },
         false,
         {"could not be read (Failed to recall scene library ", ".dms is not in the show file)",
          "The show file holds no readable copy of the library list (LibraryList_1 or LibraryList_2)",
          "that its library list does not name: the entry is left out"},
         2, 1},
        {"the second scene-list copy's tag damaged",
         [](ContainerEdit& e, const std::string& path, const std::string&) {
             ASSERT_TRUE(e.write(path, e.keeping()));
             // One byte of the tag flipped in the written file, the rest as it was.
             ASSERT_TRUE(fctest::patchBlock(path, "SceneList", "SceneList_2", 3, "\x7f"));
         },
         false,
         {"(#FI.E \"SceneList\") is no block of a KX40 show file: what it holds is left out",
          "that its scene list does not name: the scene is left out"},
         3, 0},
    };

    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        ContainerEdit editor(SoundShow().toStdString());
        ASSERT_TRUE(editor.isRead());
        const bool text = std::string(d.name) == "a text file";
        const QString source = Path(text ? "text.KX40ALL" : "damaged.KX40ALL");
        QFile::remove(source);
        d.make(editor, source.toStdString(), work.path().toStdString());
        const QString target = Path("back.TQF");
        QFile::remove(target);
        const DriverResult run = RunDriver({"--source", source, "--target", target, "--from", "1", "--to", "2"});
        for (const std::string& named : d.named)
            EXPECT_NE(run.output.find(named), std::string::npos) << named << "\n" << run.output;
        if (d.refused) {
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_FALSE(QFile::exists(target));
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.refusedRecords, d.lostRecords) << run.output;
        EXPECT_EQ(Occurrences(run.output, "\nleft-out Reading damaged.KX40ALL: "), d.readingLosses) << run.output;
        for (int scene = 1; d.scenesBack && scene <= 2; ++scene)
            EXPECT_EQ(Get(*ReadBack(TQ::create(), target, scene), "kInputFader", 0), kFaders[scene - 1])
                << "scene " << scene;
    }
}

}  // namespace

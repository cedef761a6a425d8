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
    // How many scenes, from the first, come back with their own values
    // (kOtherScene: the one scene the run does not name).
    int scenesBack = 0;
};
constexpr int kOtherScene = -1;

// The stored data's middle byte of an item's file, counted from the block's
// start: flipping bytes there leaves a stream that does not decode.
uint64_t MiddleOfData(const FILECACHE::MBDFFileBlock& block) {
    return FILECACHE::MBDFAbstractBlock::kHeaderSize + block.getInfoSize(true) + block.getDataLength() / 2;
}

// Far more zeros than any item file holds: they deflate to a small block.
std::string Inflating() { return std::string(std::size_t(40) << 20, '\0'); }

constexpr const char* kDamagedAdvice = "The file is incomplete or damaged: copy it from the console again.";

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
         {"is a damaged KX40 show file: it holds no setup memory (neither SetupParam_1 nor SetupParam_2",
          kDamagedAdvice},
         0, 0},
        {"a block's data length of 4294967295",
         [](ContainerEdit& e, const std::string& path, const std::string&) {
             ASSERT_TRUE(e.write(path, e.keeping()));
             ASSERT_TRUE(fctest::patchBlock(path, "Setup", "SetupParam_1", 28, "\xff\xff\xff\xff"));
         },
         true,
         {"is a damaged KX40 show file: block ",
          "(#FILE \"Setup\"): its data length 4294967295 runs past the end of the file", kDamagedAdvice},
         0, 0},
        {"an earlier format's version word",
         [](ContainerEdit& e, const std::string& path, const std::string&) {
             ASSERT_TRUE(e.write(path, e.keeping()));
             std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(36 + 16);  // the version word in the top block's information
             f.write("\x42\x03\x01\x0A", 4);
             ASSERT_TRUE(f);
         },
         true,
         {"is a KX40 show file of an earlier format: it was written in version 4203010A, an earlier format that "
          "this program does not read"},
         0, 0},
        {"only the newest setup copy missing",
         [](ContainerEdit& e, const std::string& path, const std::string&) {
             ASSERT_TRUE(e.write(path, e.dropping({{"Setup", "SetupParam_2"}})));
         },
         false,
         {"The newest copy of the setup memory (SetupParam_2) is missing from the show file: the older copy "
          "(SetupParam_1) was read"},
         1, 0, 2},
        {"a scene's contents do not decode",
         [](ContainerEdit& e, const std::string& path, const std::string&) {
             std::vector<std::string> scenes = e.names("Snapshot");
             std::erase(scenes, kInitialScene);
             ASSERT_EQ(scenes.size(), 2u);
             const uint64_t middle = MiddleOfData(*e.find("Snapshot", scenes[1]));
             ASSERT_TRUE(e.write(path, e.keeping()));
             ASSERT_TRUE(fctest::patchBlock(path, "Snapshot", scenes[1], middle, "\x5a\xa5\x5a\xa5\x5a"));
         },
         false,
         {".00: could not be read (Failed to recall scene library ",
          ".00: the show file holds it damaged (its contents are damaged (they do not decode)))"},
         0, 1, kOtherScene},
        {"a scene's contents inflate past what a scene holds",
         [](ContainerEdit& e, const std::string& path, const std::string& folder) {
             std::vector<std::string> scenes = e.names("Snapshot");
             std::erase(scenes, kInitialScene);
             ASSERT_EQ(scenes.size(), 2u);
             auto huge = fctest::fileBlock("Snapshot", folder, scenes[1], Inflating());
             ASSERT_TRUE(huge);
             ASSERT_TRUE(e.write(path, [&](FILECACHE::MBDFAbstractBlock& block, FILECACHE::MBDF& out) {
                 if (fctest::isFile(&block, "Snapshot", scenes[1]))
                     out.addBlock(std::move(huge));
                 else
                     e.keep(block, out);
             }));
         },
         false,
         {".00: could not be read (Failed to recall scene library ",
          ".00: the show file holds it damaged (its contents inflate past 32 MiB, more than such a file holds))"},
         0, 1, kOtherScene},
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
         3, 0, 2},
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
        for (int scene = 1; scene <= d.scenesBack; ++scene)
            EXPECT_EQ(Get(*ReadBack(TQ::create(), target, scene), "kInputFader", 0), kFaders[scene - 1])
                << "scene " << scene;
        if (d.scenesBack == kOtherScene) {
            // The scene files' names are not in the scenes' order: the scene
            // named lost is the damaged one, and the other one comes back as
            // the target's first.
            const bool firstLost = run.output.find("Failed to recall scene library 1.00") != std::string::npos;
            EXPECT_NE(firstLost, run.output.find("Failed to recall scene library 2.00") != std::string::npos);
            EXPECT_EQ(Get(*ReadBack(TQ::create(), target, 1), "kInputFader", 0), kFaders[firstLost ? 1 : 0]);
        }
    }
}

// A stored file name that no item folder can take refuses the file, saying
// what is wrong with the name.
TEST_F(KX40DamagedShowTest, StoredNamesALoadCannotTakeAreNamed) {
    const struct {
        std::string name;
        const char* why;
    } names[] = {
        {std::string("a\0b.dms", 7), "its stored name holds a NUL byte"},
        {"caf\xe9.dms", "its stored name is not valid (it is not UTF-8 text)"},
        {std::string(300, 'n'), "its stored name is not valid (it is longer than 255 bytes)"},
        {"../scene.dms", "its stored name is not a bare file name"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.why);
        ContainerEdit e(SoundShow().toStdString());
        ASSERT_TRUE(e.isRead());
        const std::string source = Path("named.KX40ALL").toStdString();
        QFile::remove(QString::fromStdString(source));
        ContainerEdit::Blocks extra;
        extra.push_back(fctest::renamedCopy(*e.find("Snapshot", kInitialScene), n.name));
        ASSERT_TRUE(e.write(source, e.keeping(), std::move(extra)));
        const QString target = Path("back.TQF");
        QFile::remove(target);
        const DriverResult run = RunDriver({"--source", QString::fromStdString(source), "--target", target});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_NE(run.output.find(std::string("(#FILE \"Snapshot\" ")), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(std::string(n.why) + ". " + kDamagedAdvice), std::string::npos) << run.output;
    }
}

// A library entry whose file is listed and present but cannot be read is
// named and left out, never handed on as a blank entry; the scenes and the
// rest of the show come through.
TEST_F(KX40DamagedShowTest, UnreadableLibraryEntriesAreNamed) {
    const struct {
        const char* name;
        // The entry file's new contents; empty with undecodable set: the
        // sound contents with bytes flipped.
        std::string contents;
        bool undecodable;
        const char* why;
    } damages[] = {
        {"empty", "", false, "could not be read: it is empty; it is left out"},
        {"random bytes", "\x93\x11\xfe\x07 not a preset at all \x01\x02", false,
         "could not be read: it does not begin with a block container header"},
        {"a header only", "#ORBALT MBDF but no more", false, "could not be read: it does not begin with a block"},
        {"contents that do not decode", "", true,
         "could not be read: its contents are damaged (they do not decode); it is left out"},
        {"contents inflating past what an entry holds", Inflating(), false,
         "could not be read: its contents inflate past 32 MiB"},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        ContainerEdit e(SoundShow().toStdString());
        ASSERT_TRUE(e.isRead());
        const std::vector<std::string> entries = e.names("Lib/InEQ");
        ASSERT_EQ(entries.size(), 1u);
        const std::string source = Path("damaged.KX40ALL").toStdString();
        QFile::remove(QString::fromStdString(source));
        if (d.undecodable) {
            const uint64_t middle = MiddleOfData(*e.find("Lib/InEQ", entries[0]));
            ASSERT_TRUE(e.write(source, e.keeping()));
            ASSERT_TRUE(fctest::patchBlock(source, "Lib/InEQ", entries[0], middle, "\x5a\xa5\x5a\xa5\x5a"));
        } else {
            auto damaged = fctest::fileBlock("Lib/InEQ", work.path().toStdString(), entries[0], d.contents);
            ASSERT_TRUE(damaged);
            ASSERT_TRUE(e.write(source, [&](FILECACHE::MBDFAbstractBlock& block, FILECACHE::MBDF& out) {
                if (fctest::isFile(&block, "Lib/InEQ", entries[0]))
                    out.addBlock(std::move(damaged));
                else
                    e.keep(block, out);
            }));
        }
        const QString target = Path("back.TQF");
        QFile::remove(target);
        const DriverResult run =
            RunDriver({"--source", QString::fromStdString(source), "--target", target, "--from", "1", "--to", "2"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
        const std::string line = "(its file " + entries[0] + ") " + d.why;
        EXPECT_NE(run.output.find("left-out Reading damaged.KX40ALL: INPUT EQ library entry "), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
        EXPECT_EQ(Occurrences(run.output, "\nleft-out Reading damaged.KX40ALL: "), 1) << run.output;
        for (int scene = 1; scene <= 2; ++scene) {
            ModelPtr back = ReadBack(TQ::create(), target, scene);
            EXPECT_EQ(Get(*back, "kInputFader", 0), kFaders[scene - 1]) << "scene " << scene;
            // No blank entry stands in for the lost one.
            if (scene == 1)
                EXPECT_FALSE(back->LibraryHasValidData(5, back->GetLibraryPreset(49) + back->GetLibraryMin(5)));
        }
    }
}

}  // namespace

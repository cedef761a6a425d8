// The TQ memory reset before each converted scene and library entry: a JN8S
// show with scenes of their own values and effect types and user entries in
// every library goes through convert_driver to TQ twice, once with every
// quick reset checked byte for byte against a full one (MIXPORT_CHECK_RESET),
// once as a user runs it. Both runs write the same file, read back with the
// TQ decoder.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "JN8S.h"
#include "ModelFiles.h"
#include "TQ.h"
#include "support/EndToEnd.h"
#include "support/FullShow.h"
#include "utilities/Exceptions.h"

namespace {

using namespace testing_support;

constexpr int kScenes = 6;
// JN8S effect types that TQ keeps as they are, on the rack each scene uses.
constexpr int kEffectTypes[] = {5, 12, 24};

std::string EntryTitle(int category, int entry) {
    return "C" + std::to_string(category) + "E" + std::to_string(entry);
}

struct Stored {
    int category;
    int entry;
};

// Scenes 1-6, each with a fader, an effect type and a title of its own, and
// the first two user entries of every library, each with values and a title.
std::vector<uint8_t> JN8SShow(std::vector<Stored>* entries) {
    ModelPtr m(JN8S::create());
    for (int scene = 1; scene <= kScenes; ++scene) {
        Set(*m, "kInputFader", scene, 100 + 37 * scene);
        Set(*m, "kEffect/kEffectType", scene % 4, 10, kEffectTypes[scene % 3]);
        m->StoreCurrentSceneMemory(scene);
        m->SetTitle("Scene " + std::to_string(scene), scene);
    }
    for (int library : m->GetLibrariesToConvert()) {
        const int category = m->LibraryIndexToCategoryId(library);
        if (category < 0)
            continue;
        const int from = m->GetLibraryMin(library) + m->GetLibraryPreset(category);
        int stored = 0;
        for (int entry = from; entry <= m->GetLibraryMax(library) && stored < 2; ++entry) {
            if (m->LibraryIsReadOnly(library, entry))
                continue;
            Try([&] { Set(*m, "kInputFader", 0, 300 + entry); });
            if (!Try([&] { m->StoreCurrentLibraryMemory("JN8S", category, entry, 0); }))
                continue;
            m->SetTitle(EntryTitle(category, entry), category, entry);
            entries->push_back({category, entry});
            ++stored;
        }
    }
    return model_files::Encode(*m);
}

class TQResetEndToEndTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { qunsetenv("MIXPORT_CHECK_RESET"); }

    DriverResult Run(const QString& target) {
        return RunDriver({"--source", Path("show.JN8"), "--target", target, "--from", "1", "--to",
                          QString::number(kScenes)});
    }
};

TEST_F(TQResetEndToEndTest, QuickResetsWriteWhatFullOnesWrite) {
    std::vector<Stored> entries;
    WriteFile(Path("show.JN8"), JN8SShow(&entries));
    ASSERT_GE(entries.size(), 10u);

    qputenv("MIXPORT_CHECK_RESET", "1");
    const DriverResult checked = Run(Path("checked.TQF"));
    qunsetenv("MIXPORT_CHECK_RESET");
    EXPECT_EQ(checked.output.find("quick reset differs"), std::string::npos) << checked.output;
    ExpectDone(checked);
    ExpectDone(Run(Path("out.TQF")));
    const std::vector<uint8_t> written = ReadFile(Path("out.TQF"));
    EXPECT_FALSE(written.empty());
    EXPECT_TRUE(written == ReadFile(Path("checked.TQF")));

    ModelPtr tq = ReadBack(TQ::create(), Path("out.TQF"), 1);
    for (int scene = 1; scene <= kScenes; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        tq->SetCurrentSceneMemory(scene);
        EXPECT_EQ(tq->GetTitle(scene).substr(0, 8), "Scene " + std::to_string(scene));
        EXPECT_EQ(Get(*tq, "kEffect/kEffectType2", 4 + scene % 4, 10), kEffectTypes[scene % 3]);
        EXPECT_EQ(Get(*tq, "kInputFader", scene), 100 + 37 * scene);
    }
    int arrived = 0;
    for (const Stored& e : entries)
        Try([&] {
            std::string title = tq->GetTitle(e.category, e.entry);
            title.erase(title.find_last_not_of(std::string(" \0", 2)) + 1);
            arrived += title == EntryTitle(e.category, e.entry);
        });
    EXPECT_GE(arrived, 10);
}

}  // namespace

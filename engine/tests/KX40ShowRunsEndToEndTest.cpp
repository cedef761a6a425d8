// A small TQ show through convert_driver to a KX40 and back: the progress a
// long KX40 run shows during its scenes, and the item digests that keep the
// converted values of two builds comparable.
//
// The show holds two scenes and seven user entries of every library (112 in
// all): with one equal progress step for each scene and each entry, as on the
// other roads, a scene would weigh less than one percent and the bar would
// not move while the KX40 console converts it, though a scene takes as long
// there as ten or twenty entries.
//
// The runs are made once for all tests: the show to ".KX40ALL" twice and the
// first file back to TQ.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ItemDigests.h"
#include "MBDF.h"
#include "MBDFBlock.h"
#include "MBDFFileBlock.h"
#include "MBDFMMSBlocks.h"
#include "ModelFiles.h"
#include "TQ.h"
#include "support/EndToEnd.h"
#include "support/FullShow.h"

namespace {

using namespace testing_support;

constexpr int kScenes = 2;
constexpr int kEntriesPerLibrary = 7;

struct Runs {
    QTemporaryDir dir;
    QString source, kx40, kx40Again, back;
    DriverResult toKX40, toKX40Again, toTQ;

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

DriverResult ConvertScenes(const QString& source, const QString& target) {
    return RunDriver({"--source", source, "--target", target, "--from", "1", "--to", QString::number(kScenes)});
}

const Runs& TheRuns() {
    static const std::unique_ptr<Runs> runs = [] {
        auto r = std::make_unique<Runs>();
        // The tests read the show files' blocks themselves too.
        FILECACHE::MBDFFileBlock::registerFactory();
        MMSFUNC::MBDFMMSFieldBlock::registerFactory();
        MMSFUNC::MBDFMMSFilterBlock::registerFactory();
        // The console's working folder follows the user's settings folder.
        qputenv("XDG_CONFIG_HOME", r->dir.filePath("config").toLocal8Bit());
        r->source = r->Path("show.TQF");
        r->kx40 = r->Path("show.KX40ALL");
        r->kx40Again = r->Path("again.KX40ALL");
        r->back = r->Path("back.TQF");
        WriteFile(r->source, FullShow("TQF", {kScenes, kEntriesPerLibrary}));
        r->toKX40 = ConvertScenes(r->source, r->kx40);
        r->toKX40Again = ConvertScenes(r->source, r->kx40Again);
        r->toTQ = ConvertScenes(r->kx40, r->back);
        return r;
    }();
    return *runs;
}

std::vector<std::string> Lines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// For each scene's status text, the progress lines that follow it before the
// next status text.
std::vector<std::pair<std::string, std::vector<int>>> SceneProgress(const std::string& output) {
    std::vector<std::pair<std::string, std::vector<int>>> scenes;
    bool inScene = false;
    for (const std::string& line : Lines(output)) {
        if (StartsWith(line, "status ")) {
            inScene = StartsWith(line, "status Converting Parameters for Scene ");
            if (inScene)
                scenes.push_back({line.substr(7), {}});
        } else if (inScene && StartsWith(line, "progress ")) {
            scenes.back().second.push_back(std::stoi(line.substr(9)));
        }
    }
    return scenes;
}

// ---- progress ------------------------------------------------------------------

TEST(KX40ShowRunsTest, ProgressMovesDuringEveryScene) {
    const Runs& runs = TheRuns();
    for (const DriverResult* run : {&runs.toKX40, &runs.toTQ}) {
        ExpectDone(*run, run->refusedValues);
        const auto scenes = SceneProgress(run->output);
        ASSERT_EQ(scenes.size(), static_cast<std::size_t>(kScenes)) << run->output;
        int last = 0;
        for (const auto& [scene, percents] : scenes) {
            EXPECT_FALSE(percents.empty()) << scene << ": no progress while it was converted";
            for (int percent : percents) {
                EXPECT_GT(percent, last) << scene;
                last = percent;
            }
        }
    }
}

// ---- item digests ----------------------------------------------------------------

std::vector<item_digests::Item> Items(const QString& path) {
    std::vector<item_digests::Item> items;
    std::string error;
    EXPECT_TRUE(item_digests::ItemsOf(path.toStdString(), items, error)) << error;
    return items;
}

item_digests::Listing Listing(const std::string& label, const std::vector<item_digests::Item>& items) {
    item_digests::Listing listing;
    std::string error;
    EXPECT_TRUE(item_digests::Parse(item_digests::Format(label, items), listing, error)) << error;
    return listing;
}

std::vector<std::string> Differences(const std::vector<item_digests::Item>& reference, const QString& actual) {
    return item_digests::Compare(Listing("file", reference), Listing("file", Items(actual)));
}

std::vector<std::string> Differences(const QString& reference, const QString& actual) {
    return Differences(Items(reference), actual);
}

// The items of the first KX40 file, read once for the tests that compare
// other files with it.
const std::vector<item_digests::Item>& KX40Items() {
    static const std::vector<item_digests::Item> items = Items(TheRuns().kx40);
    return items;
}

TEST(KX40ShowRunsTest, TwoSavesOfOneShowHaveTheSameItems) {
    const Runs& runs = TheRuns();
    ExpectDone(runs.toKX40, runs.toKX40.refusedValues);
    ExpectDone(runs.toKX40Again, runs.toKX40Again.refusedValues);
    const std::vector<item_digests::Item>& items = KX40Items();
    // Every scene and library entry file is there, under a name that says
    // where the lists name it, not the name drawn when it was stored.
    const auto count = [&](const char* kind) {
        return std::count_if(items.begin(), items.end(), [&](const item_digests::Item& i) {
            return i.name.find(kind) != std::string::npos && i.name.find(' ') == std::string::npos;
        });
    };
    EXPECT_EQ(count(".dms"), kScenes + 1) << "the initial scene and the show's scenes";
    EXPECT_GE(count(".pst"), 5 * kEntriesPerLibrary);
    for (const item_digests::Item& i : items)
        EXPECT_TRUE(i.name.find(".pst") == std::string::npos || i.name.find("/entry") != std::string::npos)
            << i.name;
    EXPECT_EQ(Differences(items, runs.kx40Again), std::vector<std::string>{});
}

// Writes `to` as `from` with the top block of its first scene file changed
// by `change`, the console's own block writer putting it together again.
void RewriteFirstScene(const QString& from, const QString& to, void (*change)(std::vector<uint8_t>& info)) {
    QTemporaryDir work;
    FILECACHE::MBDF show;
    ASSERT_EQ(show.readFile(from.toLocal8Bit().constData(), true, nullptr, nullptr, 0), FILECACHE::kOk);
    for (auto it = show.begin(); it != show.end(); ++it) {
        auto* file = dynamic_cast<FILECACHE::MBDFFileBlock*>(show.getBlock(it));
        if (!file || file->getSubName() != "Snapshot" || file->getPath() == "InitialSceneData.dms")
            continue;
        const std::string name = file->getPath();
        const std::string scene = work.filePath(QString::fromStdString(name)).toStdString();
        ASSERT_EQ(file->exportFile(work.path().toLocal8Bit().constData(), nullptr), FILECACHE::kOk);
        FILECACHE::MBDF inner;
        ASSERT_EQ(inner.readFile(scene.c_str(), true, nullptr, nullptr, 0), FILECACHE::kOk);
        FILECACHE::MBDFTopBlock& top = inner.getTopBlock();
        std::vector<uint8_t> info(top.getInfo(), top.getInfo() + top.getInfoLength());
        change(info);
        ASSERT_EQ(top.setInfo(info.data(), static_cast<uint32_t>(info.size())), FILECACHE::kOk);
        ASSERT_EQ(inner.writeFile(scene.c_str(), nullptr, nullptr), FILECACHE::kOk);
        ASSERT_EQ(file->importFileData(work.path().toLocal8Bit().constData(), name.c_str(), 6, file->getKey()),
                  FILECACHE::kOk);
        ASSERT_EQ(show.writeFile(to.toLocal8Bit().constData(), nullptr, nullptr), FILECACHE::kOk);
        return;
    }
    FAIL() << "no scene file in " << from.toStdString();
}

TEST(KX40ShowRunsTest, AChangedItemIsNamedAndAFreshIdIsNot) {
    const Runs& runs = TheRuns();
    QTemporaryDir dir;
    const QString freshId = dir.filePath("fresh-id.KX40ALL");
    const QString otherProduct = dir.filePath("other-product.KX40ALL");
    // Top block info: product (16 bytes), version, unique id (last 16).
    RewriteFirstScene(runs.kx40, freshId, [](std::vector<uint8_t>& info) { info[info.size() - 1] ^= 0x5A; });
    RewriteFirstScene(runs.kx40, otherProduct, [](std::vector<uint8_t>& info) { info[0] ^= 0x20; });
    EXPECT_EQ(Differences(KX40Items(), freshId), std::vector<std::string>{});
    const std::vector<std::string> differences = Differences(KX40Items(), otherProduct);
    ASSERT_EQ(differences.size(), 1u) << ::testing::PrintToString(differences);
    EXPECT_NE(differences[0].find(".dms top: differs"), std::string::npos) << differences[0];
}

// The show's information record is stamped with the time of its save; the
// digests leave the stamp out and nothing else.
TEST(KX40ShowRunsTest, TheSaveTimeIsLeftOutOfTheInformationRecord) {
    const Runs& runs = TheRuns();
    FILECACHE::MBDF show;
    ASSERT_EQ(show.readFile(runs.kx40.toLocal8Bit().constData(), true, nullptr, nullptr, 0), FILECACHE::kOk);
    const FILECACHE::MBDFAbstractBlock* info = FILECACHE::MBDF::findFieldBlock(show, nullptr);
    ASSERT_NE(info, nullptr);
    const std::vector<uint8_t> saved(info->getData(), info->getData() + info->getDataLength());
    // The year of the save, as the record holds it (one 16-bit value).
    const int year = QFileInfo(runs.kx40).lastModified().date().year();
    std::vector<std::size_t> found;
    for (std::size_t at = 0; at + 2 <= saved.size(); ++at)
        if ((saved[at] == (year & 0xFF) && saved[at + 1] == year >> 8) ||
            (saved[at] == year >> 8 && saved[at + 1] == (year & 0xFF)))
            found.push_back(at);
    ASSERT_EQ(found.size(), 1u) << "the year " << year << " is not one value of the record";
    std::vector<uint8_t> otherYear = saved;
    otherYear[found[0]] ^= 0x01;
    std::vector<uint8_t> otherProduct = saved;
    const char product[] = "TL-V40";
    const auto text = std::search(otherProduct.begin(), otherProduct.end(), product, product + 6);
    ASSERT_NE(text, otherProduct.end());
    *text = 'X';

    std::vector<uint8_t> masked = saved;
    ASSERT_TRUE(item_digests::MaskCollections(masked, {"Info/TimeStamp"}));
    ASSERT_TRUE(item_digests::MaskCollections(otherYear, {"Info/TimeStamp"}));
    ASSERT_TRUE(item_digests::MaskCollections(otherProduct, {"Info/TimeStamp"}));
    EXPECT_NE(masked, saved);
    EXPECT_EQ(otherYear, masked);
    EXPECT_NE(otherProduct, masked);
}

// A TQ file counts record by record: a byte changed in the file changes the
// record it lies in, and no other.
TEST(KX40ShowRunsTest, ATQFileCountsRecordByRecord) {
    const Runs& runs = TheRuns();
    ExpectDone(runs.toTQ, runs.toTQ.refusedValues);
    std::vector<uint8_t> file = ReadFile(runs.back);
    ModelPtr tq(TQ::create());
    struct DestroyDecoder {
        void operator()(IDataDecoder* d) const { d->Destroy(); }
    };
    std::unique_ptr<IDataDecoder, DestroyDecoder> decoder(tq->CreateDecoder());
    ASSERT_TRUE(decoder->Start(file.data(), static_cast<int>(file.size())));
    // The last scene's record, where it lies in the file.
    std::ptrdiff_t offset = -1;
    std::uint16_t category = 0;
    std::int16_t index = 0;
    int size = 0;
    while (const void* record = decoder->Next(&category, &index, &size))
        if (category == 16 && index == kScenes && size > 0)
            offset = static_cast<const uint8_t*>(record) + size / 2 - file.data();
    ASSERT_TRUE(offset >= 0 && offset < static_cast<std::ptrdiff_t>(file.size()))
        << "the decoder gives the scene's record from the file's own bytes";
    QTemporaryDir dir;
    const QString changed = dir.filePath("changed.TQF");
    file[static_cast<std::size_t>(offset)] ^= 0x01;
    WriteFile(changed, file);
    const std::vector<std::string> differences = Differences(runs.back, changed);
    ASSERT_EQ(differences.size(), 1u) << ::testing::PrintToString(differences);
    EXPECT_TRUE(StartsWith(differences[0], "file: record 16/" + std::to_string(kScenes) + ": differs"))
        << differences[0];
}

}  // namespace

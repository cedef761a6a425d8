// Conversions through the KX40 console that one user starts at the same
// time: every run is a process of its own with a console of its own, and
// all of them read the user's one settings folder. Each console works in a
// private area of its process, so three runs of one show started together
// all end done and write the same show, TQ to ".KX40ALL" and back; and each
// run's area is gone when the run has ended. Within one process the console
// serves one conversion at a time: a second one waits for the first, says
// so, and both write the same show.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Converter.h"
#include "MBDF.h"
#include "MBDFFileBlock.h"
#include "TQ.h"
#include "TQShowIO.h"
#include "support/DriverRun.h"
#include "support/EndToEnd.h"
#include "support/FullShow.h"
#include "support/Request.h"

namespace {

using namespace testing_support;

constexpr int kRuns = 3;
constexpr int kScene = 1;

// A small show: a scene of its own values, a title and a time stamp.
std::vector<uint8_t> SmallShow() {
    std::unique_ptr<IMixer, DestroyModel> m(TQ::create());
    for (int ch = 0; ch < 8; ++ch) {
        Set(*m, "kInputFader", ch, 300 + 40 * ch);
        Set(*m, "kInputEQ/kEQ2G", ch, 10 + 5 * ch);
    }
    m->StoreCurrentSceneMemory(kScene);
    m->SetTitle("Side by side", kScene);
    m->SetDateTime(DateTime{26, 5, 17, 21, 4, 38}, kScene);
    m->ResetMixerMemory(nullptr);
    return tq::testing::EncodeShow(*m);
}

// Starts one run per source at once (each writes `target` beside its
// source), with `temporary` as their system temporary folder, and waits for
// all of them: a run ends on its own, however slow the machine.
std::vector<DriverResult> RunTogether(const std::vector<QString>& sources, const QString& target,
                                      const QString& temporary) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const QString& source : sources) {
        auto run = std::make_unique<QProcess>();
        run->setProcessEnvironment(environment);
        run->start(QStringLiteral(CONVERT_DRIVER),
                   {"--source", source, "--target", QFileInfo(source).dir().filePath(target), "--from",
                    QString::number(kScene), "--to", QString::number(kScene)});
        runs.push_back(std::move(run));
    }
    std::vector<DriverResult> results;
    for (auto& run : runs) {
        EXPECT_TRUE(run->waitForFinished(-1));
        DriverResult r;
        r.exitCode = run->exitCode();
        r.output = run->readAllStandardOutput().toStdString();
        results.push_back(r);
    }
    return results;
}

bool EndedDone(const DriverResult& r) { return r.exitCode == 0 && r.output.find("\ndone\n") != std::string::npos; }

// One item of a show file as it compares: the path of containers and
// blocks that leads to it, its information part and its data, inflated
// where the console deflated it.
struct Item {
    std::string name;
    std::string info, data;
    bool operator==(const Item& o) const { return name == o.name && info == o.info && data == o.data; }
};

std::string Inflated(std::string bytes) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0x78)
        return bytes;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return bytes;
    std::string plain;
    char chunk[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        r = inflate(&z, Z_NO_FLUSH);
        plain.append(chunk, sizeof chunk - z.avail_out);
    }
    inflateEnd(&z);
    return r == Z_STREAM_END ? plain : bytes;
}

class ItemFile : public FILECACHE::IOutputStrategy {
public:
    std::string bytes;
    FILECACHE::Result write(const void* b, uint32_t n, uint32_t* written) override {
        bytes.append(static_cast<const char*>(b), n);
        *written = n;
        return FILECACHE::kOk;
    }
};

// The items of a container, the files it packs opened as the containers
// they are. Each container's header block (its creation time and unique
// identifier) is left out.
void AddItems(FILECACHE::MBDF& container, const std::string& path, std::vector<Item>& items) {
    for (auto it = container.begin(); it != container.end(); ++it) {
        FILECACHE::MBDFAbstractBlock* block = container.getBlock(it);
        if (!block || block->getTag().rfind(FILECACHE::MBDFTopBlock::kTag, 0) == 0)
            continue;
        Item item;
        item.name = path + block->getTag() + " " + block->getSubName();
        if (auto* file = dynamic_cast<FILECACHE::MBDFFileBlock*>(block)) {
            item.name += " " + file->getPath();
            ItemFile contents;
            FILECACHE::MBDF packed;
            if (file->exportData(contents) == FILECACHE::kOk &&
                packed.parse(reinterpret_cast<const uint8_t*>(contents.bytes.data()), contents.bytes.size()) ==
                    FILECACHE::kOk) {
                AddItems(packed, item.name + " > ", items);
                continue;
            }
            item.data = std::move(contents.bytes);
        } else if (const uint8_t* data = block->getData()) {
            item.data = Inflated(std::string(reinterpret_cast<const char*>(data), block->getDataLength()));
        }
        if (const uint8_t* info = block->getInfo())
            item.info.assign(reinterpret_cast<const char*>(info), block->getInfoLength());
        items.push_back(std::move(item));
    }
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A show file's items as a load takes them. What a save makes anew each time
// is left out: the containers' headers, the show's time stamp (the last
// seven bytes of its information record: year in two bytes, month, day,
// hour, minute, second) and the generated names of its scene and library
// entry files, which become "scene" and "entry" wherever they are named;
// the items are compared in order of their contents, as a show's scene and
// entry files come in the order of their names. Of a
// backup's two generations ("SceneList_1", "SceneList_2") a load restores
// the second; the first is the console's history, as far as its periodic
// backups had come when the show was saved, and is left out.
std::vector<Item> ShowItems(const QString& path) {
    FILECACHE::MBDFFileBlock::registerFactory();
    FILECACHE::MBDF container;
    EXPECT_EQ(container.readFile(QFile::encodeName(path).constData(), true, nullptr, nullptr, 0), FILECACHE::kOk)
        << path.toStdString();
    std::vector<Item> items;
    AddItems(container, "", items);
    if (items.empty() || items[0].data.size() < 7 || items[0].data.find("TimeStamp") == std::string::npos) {
        ADD_FAILURE() << path.toStdString() << " begins with no information record";
        return items;
    }
    items[0].data.resize(items[0].data.size() - 7);
    auto generation = [](const std::string& name, char n) {
        const std::size_t at = name.find(std::string("_") + n + " > ");
        return at == std::string::npos ? std::string() : name.substr(0, at);
    };
    std::vector<std::string> seconds;
    for (const Item& item : items)
        if (const std::string backup = generation(item.name, '2'); !backup.empty())
            seconds.push_back(backup);
    std::erase_if(items, [&](const Item& item) {
        const std::string backup = generation(item.name, '1');
        return !backup.empty() && std::find(seconds.begin(), seconds.end(), backup) != seconds.end();
    });
    std::vector<std::pair<std::string, std::string>> ids;
    for (const Item& item : items)
        for (const char* suffix : {".dms", ".pst"}) {
            const std::size_t at = item.name.find(suffix);
            if (at != std::string::npos && at >= 32)
                ids.emplace_back(item.name.substr(at - 32, 32), suffix == std::string(".dms") ? "scene" : "entry");
        }
    for (Item& item : items)
        for (const auto& [id, word] : ids) {
            ReplaceAll(item.name, id, word);
            ReplaceAll(item.data, id, word);
        }
    // Scene and entry files come in the order of their generated names.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return std::tie(a.name, a.info, a.data) < std::tie(b.name, b.info, b.data);
    });
    return items;
}

// The items of b that differ from a's, for the failure text.
std::string Differences(const std::vector<Item>& a, const std::vector<Item>& b) {
    std::string text;
    if (a.size() != b.size())
        text += std::to_string(a.size()) + " items, then " + std::to_string(b.size()) + "\n";
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (!(a[i] == b[i]))
            text += a[i].name + (a[i].name == b[i].name ? "" : " / " + b[i].name) + "\n";
    return text;
}

class KX40ConcurrentRunsTest : public KX40RunTest {
protected:
    // The same file in a folder of each run's own.
    std::vector<QString> Copies(const QString& name, const std::vector<uint8_t>& bytes) {
        std::vector<QString> paths;
        for (int run = 0; run < kRuns; ++run) {
            const QString folder = Path("run") + QString::number(run);
            EXPECT_TRUE(QDir().mkpath(folder));
            paths.push_back(QDir(folder).filePath(name));
            WriteFile(paths.back(), bytes);
        }
        return paths;
    }
};

TEST_F(KX40ConcurrentRunsTest, ThreeRunsStartedTogetherWriteTheSameShowBothWays) {
    const std::vector<uint8_t> show = SmallShow();
    ASSERT_FALSE(show.empty());

    const QString temporary = Path("tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    const std::vector<QString> tq = Copies("show.TQF", show);
    const std::vector<DriverResult> there = RunTogether(tq, "show.KX40ALL", temporary);
    std::vector<std::vector<Item>> written;
    for (int run = 0; run < kRuns; ++run) {
        ASSERT_TRUE(EndedDone(there[run])) << "run " << run << ":\n" << there[run].output;
        written.push_back(ShowItems(QFileInfo(tq[run]).dir().filePath("show.KX40ALL")));
        ASSERT_FALSE(written.back().empty());
    }
    for (int run = 1; run < kRuns; ++run)
        EXPECT_TRUE(written[run] == written[0]) << "run " << run << ":\n" << Differences(written[0], written[run]);

    const std::vector<QString> kx40 =
        Copies("back.KX40ALL", ReadFile(QFileInfo(tq[0]).dir().filePath("show.KX40ALL")));
    const std::vector<DriverResult> back = RunTogether(kx40, "back.TQF", temporary);
    std::vector<std::vector<uint8_t>> files;
    for (int run = 0; run < kRuns; ++run) {
        ASSERT_TRUE(EndedDone(back[run])) << "run " << run << ":\n" << back[run].output;
        files.push_back(ReadFile(QFileInfo(kx40[run]).dir().filePath("back.TQF")));
        ASSERT_FALSE(files.back().empty());
    }
    for (int run = 1; run < kRuns; ++run)
        EXPECT_TRUE(files[run] == files[0]) << "run " << run;
    EXPECT_TRUE(QDir(temporary).isEmpty()) << QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                                                  .join(' ')
                                                  .toStdString();
    auto read = ReadBack(TQ::create(), QFileInfo(kx40[0]).dir().filePath("back.TQF"), kScene);
    EXPECT_EQ(read->GetTitle(kScene).substr(0, 12), "Side by side");
    EXPECT_EQ(Get(*read, "kInputFader", 7), 300 + 40 * 7);
}

// The window converts in one process, one conversion after the other: what
// one leaves in the console must not reach the next. One run writing a full
// show to three targets writes the same show three times.
TEST_F(KX40ConcurrentRunsTest, EveryTargetOfOneRunIsTheSameShow) {
    const QString source = Path("full.TQF");
    WriteFile(source, FullShow("TQF", {2, 2}));
    const QStringList targets{Path("a.KX40ALL"), Path("b.KX40ALL"), Path("c.KX40ALL")};
    QStringList arguments{"--source", source, "--from", "1", "--to", "2"};
    for (const QString& target : targets)
        arguments << "--target" << target;
    const DriverResult r = RunDriver(arguments);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<Item> first = ShowItems(targets[0]);
    ASSERT_FALSE(first.empty());
    for (int t = 1; t < targets.size(); ++t) {
        const std::vector<Item> later = ShowItems(targets[t]);
        EXPECT_TRUE(later == first) << targets[t].toStdString() << ":\n" << Differences(first, later);
    }
}

// What the engine reported on one thread, and a gate that holds the run at
// a given status until it is opened.
struct InProcessRun {
    testing_support::Reporter reporter;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> statuses;
    std::string holdAfter;  // the run stops at the first status after this one
    bool held = false, open = true;

    void seen(const std::string& text) {
        std::unique_lock<std::mutex> lock(mutex);
        const bool hold = !holdAfter.empty() && !statuses.empty() && statuses.back() == holdAfter && !held;
        statuses.push_back(text);
        changed.notify_all();
        if (hold) {
            held = true;
            changed.wait(lock, [&] { return open; });
        }
    }
    template <class Pred>
    void waitFor(Pred pred) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return pred(); });
    }
    bool saw(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    }
};

int Convert(InProcessRun& run, const QString& source, const QString& target) {
    run.reporter.onEvent = [&](const Reporter::Event& e) {
        if (!e.isProgress)
            run.seen(e.text);
    };
    testing_support::Request request(source, {target}, kScene, kScene);
    Converter converter;
    std::FILE* out = std::tmpfile();
    const int status = testing_support::RunAndReport(converter, request, run.reporter, out);
    std::fclose(out);
    return status;
}

// The console of this test program: the program's application object stands
// for the window's.
class Application : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[24] = "kx40_concurrent_runs";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};
[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new Application);

constexpr const char* kWaiting = "Waiting for another KX40 conversion of this program to finish";

TEST_F(KX40ConcurrentRunsTest, TwoConversionsOfOneProgramTakeTheConsoleInTurn) {
    const std::vector<QString> tq = Copies("show.TQF", SmallShow());
    // The first run holds the console (its KX40 model is made) while the
    // second starts, and goes on once the second said that it waits.
    InProcessRun first, second;
    first.holdAfter = "Initialising target mixer memory";
    first.open = false;
    int firstStatus = -1, secondStatus = -1;
    std::thread one([&] { firstStatus = Convert(first, tq[0], QFileInfo(tq[0]).dir().filePath("show.KX40ALL")); });
    first.waitFor([&] { return first.held; });
    std::thread two([&] { secondStatus = Convert(second, tq[1], QFileInfo(tq[1]).dir().filePath("show.KX40ALL")); });
    second.waitFor([&] { return std::find(second.statuses.begin(), second.statuses.end(), kWaiting) !=
                                second.statuses.end(); });
    {
        std::lock_guard<std::mutex> lock(first.mutex);
        first.open = true;
    }
    first.changed.notify_all();
    one.join();
    two.join();

    EXPECT_EQ(firstStatus, testing_support::kDriverDone);
    EXPECT_EQ(secondStatus, testing_support::kDriverDone);
    EXPECT_FALSE(first.saw(kWaiting));
    // Both write the same show: nothing of the first is left in the console
    // for the second.
    const std::vector<Item> a = ShowItems(QFileInfo(tq[0]).dir().filePath("show.KX40ALL"));
    const std::vector<Item> b = ShowItems(QFileInfo(tq[1]).dir().filePath("show.KX40ALL"));
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << Differences(a, b);
}

}  // namespace

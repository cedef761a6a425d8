// A source show file looked at while the console comes up: its report is
// taken at the load only for the very same file, unchanged.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <QTemporaryDir>

#include "ModelTestSupport.h"

using namespace kx40_test;
using Verdict = Kx40::ShowFileReport::Verdict;

namespace {

const Kx40::ShowFileReport kSound{Verdict::Sound, "", true, {}, {}};
const Kx40::ShowFileReport kDamaged{Verdict::Damaged, "block 9 at byte 800: its contents are damaged", true, {}, {}};
const std::string kDamagedWords =
    "show.KX40ALL is a damaged KX40 show file: block 9 at byte 800: its contents are damaged. The file is "
    "incomplete or damaged: copy it from the console again.";

class Kx40EarlyCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        show = dir.filePath("show.KX40ALL").toStdString();
        std::ofstream(show) << "KX40 show";
        console.put("/Setup/RackAllocation:0/RecallSafe:0/On:0", OVariant(1));
    }
    // A model made as the engine makes a source one, not yet ready.
    IMixer* unready() {
        model.reset(kx40::CreateKx40Model(console));
        return model.get();
    }
    int checksOf(const std::string& path) const {
        return static_cast<int>(std::count(console.looks.begin(), console.looks.end(), "check " + path));
    }

    QTemporaryDir dir;
    std::string show;
    FakeKx40Console console;
    std::unique_ptr<IMixer, void (*)(IMixer*)> model{nullptr, [](IMixer* m) { m->Destroy(); }};
};

}  // namespace

// The file is looked at before the wait for the console, once, and what was
// found then is what the load goes by: a damaged file is refused in the
// words of a check made at the load, and a sound one loads.
TEST_F(Kx40EarlyCheck, TheLoadGoesByTheLookMadeWhileTheConsoleCameUp) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "sound");
        console.looks.clear();
        console.requests.clear();
        console.showFiles["show.KX40ALL"] = damaged ? kDamaged : kSound;
        IMixer* m = unready();
        m->PrepareSource(QString::fromStdString(show));
        EXPECT_EQ(console.looks, (std::vector<std::string>{"check " + show, "ready"}));
        // What the fake would say now is not asked: the file is unchanged.
        console.showFiles["show.KX40ALL"] = damaged ? kSound : kDamaged;
        const std::string error = thrownText([&] { m->LoadData(QString::fromStdString(show)); });
        EXPECT_EQ(error, damaged ? kDamagedWords : "<none>");
        EXPECT_EQ(checksOf(show), 1);
        EXPECT_EQ(console.requests.empty(), damaged);
    }
}

// A file that changed between the look and the load, or a load of another
// path, is looked at again, and that verdict is the one that counts.
TEST_F(Kx40EarlyCheck, AFileChangedSinceTheLookIsCheckedAgain) {
    const std::string other = dir.filePath("other.KX40ALL").toStdString();
    const struct {
        const char* name;
        std::function<void()> change;
        std::string loaded;
    } cases[] = {
        {"rewritten longer", [&] { std::ofstream(show) << "KX40 show, longer now"; }, show},
        {"replaced by another file of the same size",
         [&] {
             std::ofstream(show + ".new") << "KX40 shoW";
             std::filesystem::rename(show + ".new", show);
         },
         show},
        {"its modification time set back",
         [&] {
             std::filesystem::last_write_time(show,
                                              std::filesystem::last_write_time(show) - std::chrono::hours(1));
         },
         show},
        // Only the change time tells: same file, same size, the same
        // modification time put back. The change time is read until it moved
        // on (the file system's clock may tick coarser than the rewrite).
        {"rewritten in place with its modification time put back",
         [&] {
             struct stat before {};
             ASSERT_EQ(::stat(show.c_str(), &before), 0);
             std::ofstream(show, std::ios::in | std::ios::out) << "KX40 shoW";
             const timespec times[2] = {before.st_atim, before.st_mtim};
             struct stat after {};
             do
                 ASSERT_EQ(::utimensat(AT_FDCWD, show.c_str(), times, 0), 0);
             while (::stat(show.c_str(), &after) == 0 && after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
                    after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
             ASSERT_EQ(after.st_ino, before.st_ino);
             ASSERT_EQ(after.st_size, before.st_size);
             ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
             ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
         },
         show},
        {"another path to the same file",
         [&] {
             std::filesystem::remove(other);
             std::filesystem::create_hard_link(show, other);
         },
         other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool nowDamaged : {true, false}) {
            std::ofstream(show) << "KX40 show";
            console.looks.clear();
            console.showFiles.clear();
            console.showFiles["show.KX40ALL"] = console.showFiles["other.KX40ALL"] = nowDamaged ? kSound : kDamaged;
            IMixer* m = unready();
            m->PrepareSource(QString::fromStdString(show));
            c.change();
            console.showFiles["show.KX40ALL"] = console.showFiles["other.KX40ALL"] = nowDamaged ? kDamaged : kSound;
            const std::string error = thrownText([&] { m->LoadData(QString::fromStdString(c.loaded)); });
            if (nowDamaged)
                EXPECT_NE(error.find("is a damaged KX40 show file"), std::string::npos) << error;
            else
                EXPECT_EQ(error, "<none>");
            EXPECT_EQ(checksOf(c.loaded), c.loaded == show ? 2 : 1);
        }
    }
}

// Only a plain file is looked at ahead: a missing one or a folder is left to
// the load, which reports it as before.
TEST_F(Kx40EarlyCheck, OnlyAPlainFileIsLookedAtAhead) {
    for (const std::string& path : {dir.filePath("missing.KX40ALL").toStdString(), dir.path().toStdString()}) {
        console.looks.clear();
        IMixer* m = unready();
        m->PrepareSource(QString::fromStdString(path));
        EXPECT_EQ(console.looks, (std::vector<std::string>{"ready"})) << path;
    }
}

// A model the engine did not make ready waits for the console and resets it
// at the first step that needs it, before asking anything of it, and only
// once.
TEST_F(Kx40EarlyCheck, AModelUsedWithoutReadyGetsReadyFirst) {
    console.showFiles["show.KX40ALL"] = kSound;
    // A target starts from the initial load data.
    console.initialLoadData = show;
    const struct {
        const char* step;
        std::function<void(IMixer*)> run;
    } cases[] = {
        {"LoadData", [&](IMixer* m) { m->LoadData(QString::fromStdString(show)); }},
        {"SaveData", [&](IMixer* m) { m->SaveData(dir.path(), "saved.KX40ALL"); }},
        {"PreConversionSetup", [](IMixer* m) { m->PreConversionSetup(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        console.looks.clear();
        console.requests.clear();
        console.requestsBeforeReady.clear();
        console.resets = 0;
        IMixer* m = unready();
        EXPECT_TRUE(console.looks.empty());
        EXPECT_EQ(thrownText([&] { c.run(m); }), "<none>");
        EXPECT_EQ(console.requestsBeforeReady, std::vector<std::size_t>{0});
        EXPECT_EQ(console.resets, 1);
        // A later step finds the model ready.
        EXPECT_EQ(thrownText([&] { m->Ready(); }), "<none>");
        EXPECT_EQ(console.requestsBeforeReady.size(), 1u);
        EXPECT_EQ(console.resets, 1);
    }
}

// The console's service tasks as device control runs them: the communication
// task pauses around every load without touching the network, the history
// backup writes every kind of backup from the memories device control
// publishes and a saved show file carries them, and the event list is there
// for every task while device control runs.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <set>
#include <unistd.h>

#include "Broker.h"
#include "EventListFacade.h"
#include "HistoryBackup.h"
#include "ItemBroker.h"
#include "MBDF.h"
#include "MBDFFileBlock.h"
#include "console_harness.h"
#include "snapshot_api.h"
#include "vsock.h"

using namespace devctrl_test;

namespace {

int openSockets()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            char target[64] = {};
            const std::string path = std::string("/proc/self/fd/") + e->d_name;
            if (readlink(path.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind("socket:", 0) == 0)
                ++n;
        }
        closedir(d);
    }
    return n;
}

// "key/file" of every file a show file packs.
std::set<std::string> packedFiles(const fs::path& show)
{
    std::set<std::string> files;
    FILECACHE::MBDF container;
    EXPECT_EQ(container.readFile(show.c_str(), false, nullptr, nullptr, 0), 0u) << show;
    for (auto& b : container)
        if (auto* file = dynamic_cast<FILECACHE::MBDFFileBlock*>(b.get()))
            files.insert(b->getSubName() + "/" + file->getPath());
    return files;
}

// Sub-names of the memory blocks of a backup file.
std::set<std::string> backupBlocks(const fs::path& file)
{
    std::set<std::string> names;
    FILECACHE::MBDF container;
    EXPECT_EQ(container.readFile(file.c_str(), true, nullptr, nullptr, 0), 0u) << file;
    for (auto& b : container)
        if (b->getTag() == "#MMS FACADE" || b->getTag() == "#MMS MFIELD")
            names.insert(b->getSubName());
    return names;
}

} // namespace

// The load's pause handshake runs through the real communication task: a
// load only completes once that task answered the pause, and with no
// controlled unit configured it never opens a socket.
TEST(ConsoleServices, ALoadPausesTheCommunicationTaskWithoutASocket)
{
    const int socketsBefore = openSockets();
    ConsoleHarness console("comcli");
    ASSERT_TRUE(console.boot());
    // The communication task itself runs: it published its command repositories.
    int32_t state = 0;
    EXPECT_TRUE(ConsoleHarness::eventually([&] {
        ComControl::IItemBroker* broker = ComControl::itemBroker();
        return broker && broker->getItemState(&state, "Engine00/Event") == 0 && state == ComControl::ITEM_PUBLISHED;
    }));
    fs::copy_file(kx40InitialData(), console.showFolder() / "initial.KX40ALL");
    for (int load = 0; load < 2; ++load)
        ASSERT_EQ(console.loadFile(console.showFolder(), "initial.KX40ALL"), 0u) << ConsoleHarness::log();
    EXPECT_EQ(ConsoleHarness::log().find("no answer of the history backup or communication"), std::string::npos);
    EXPECT_FALSE(vsock_isRunning());
    EXPECT_EQ(openSockets(), socketsBefore);
    EXPECT_TRUE(console.shutdown());
}

// With the 200 memories device control publishes, a save has the history
// backup write every kind, and the saved show file carries all five; a
// backup that could not be written fails the save.
TEST(ConsoleServices, ASaveCarriesTheFiveBackupKindsOfEveryMemory)
{
    ConsoleHarness console("histbck");
    ASSERT_TRUE(console.boot());
    ASSERT_EQ(console.write("Engine01/Mixing", "InputChannel/Fader/Level", {5, 0, 0}, OVariant(-900)), 0u);
    ASSERT_EQ(console.saveFile(console.showFolder(), "backed.KX40ALL"), 0u) << ConsoleHarness::log();
    const HistoryBackup::RequestOutcome outcome = HistoryBackup::getLastRequestOutcome();
    EXPECT_EQ(outcome.request, HistoryBackup::kEventWriteAll);
    EXPECT_EQ(outcome.result, 0u);
    EXPECT_EQ(outcome.missing, 0u);
    EXPECT_EQ(outcome.failedExports, 0u);

    // A save asks for every kind at once, so each kind's second file is written.
    const std::set<std::string> packed = packedFiles(console.showFolder() / "backed.KX40ALL");
    for (const char* file : {"Current/CurrentParam_2", "Current/Status_2", "SceneList/SceneList_2",
                             "Setup/SetupParam_2", "LibraryList/LibraryList_2"})
        EXPECT_EQ(packed.count(file), 1u) << file;

    // Each memory lands in its kind's file: the console's, both engines', a
    // rack's and a CSIO unit's.
    const fs::path backup = console.workingFolder() / "Backup";
    const std::set<std::string> current = backupBlocks(backup / "CurrentParam/CurrentParam_2");
    for (const char* block : {"EN00/mix", "EN01/mix", "EN01/proc", "EN00/corl"})
        EXPECT_EQ(current.count(block), 1u) << block;
    const std::set<std::string> setup = backupBlocks(backup / "SetupParam/SetupParam_2");
    for (const char* block : {"stup", "EN01/stup", "EN00/bkup"})
        EXPECT_EQ(setup.count(block), 1u) << block;
    const std::set<std::string> status = backupBlocks(backup / "CurrentParam/Status_2");
    EXPECT_EQ(status.count("cs"), 1u);
    EXPECT_EQ(status.count("EN00/st"), 1u);

    // A backup that cannot be written fails the save: no show file that
    // would carry the older backups.
    fs::remove_all(backup / "SetupParam");
    std::ofstream(backup / "SetupParam") << "in the way";
    EXPECT_EQ(console.saveFile(console.showFolder(), "blocked.KX40ALL"), 0x80000000u);
    EXPECT_FALSE(fs::exists(console.showFolder() / "blocked.KX40ALL"));
    EXPECT_NE(ConsoleHarness::log().find("Saving file [blocked.KX40ALL] failed"), std::string::npos);
    EXPECT_TRUE(console.shutdown());
}

// Device control makes the event list when it starts and hands it to the
// snapshot; while the console has no list of its own the list reports
// itself disabled and refuses changes.
TEST(ConsoleServices, TheEventListIsReachableAndDisabledUntilAListExists)
{
    ConsoleHarness console("eventlist");
    ASSERT_TRUE(console.boot());
    auto* list = static_cast<EventList::ExclusiveEventListFacade*>(snapshot_getEventListFacade());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, EventList::createEventListFacade()) << "one list for every task";
    EXPECT_EQ(list->isEnabled(), 0u);
    EXPECT_EQ(list->setMode(1), EventList::kErrDisabled);
    EXPECT_EQ(list->hasEventAt(0), 0u);
    EXPECT_TRUE(console.shutdown());
}

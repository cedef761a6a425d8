// The console's service tasks as device control runs them: the communication
// task pauses around every load without touching the network, the history
// backup writes every kind of backup from the memories device control
// publishes and a saved show file carries them, and the event list is there
// for every task while device control runs.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <set>
#include <vector>
#include <unistd.h>

#include "Broker.h"
#include "EventListFacade.h"
#include "HistoryBackup.h"
#include "IMirroringDoc.h"
#include "ItemBroker.h"
#include "MBDF.h"
#include "MBDFFileBlock.h"
#include "console_harness.h"
#include "krnl.h"
#include "oswrap.h"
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
// snapshot: it is the console's own list, kept in the engine's Setup memory,
// so an event added through it is there for the show file and the backups.
TEST(ConsoleServices, TheEventListIsTheOneKeptInTheSetupMemory)
{
    ConsoleHarness console("eventlist");
    ASSERT_TRUE(console.boot());
    auto* list = static_cast<EventList::ExclusiveEventListFacade*>(snapshot_getEventListFacade());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, EventList::createEventListFacade()) << "one list for every task";
    EXPECT_EQ(list->isEnabled(), 1u);
    EXPECT_EQ(list->getCapacity(), 2000u);
    ASSERT_EQ(list->setManualEvent(0), 0u);
    EXPECT_EQ(list->getCount(), 1u);
    const int32_t slot = console.readInt("Engine00/Setup", "EventList/SortIndex", {0, 0});
    ASSERT_GE(slot, 0);
    ASSERT_LT(slot, 2000);
    EXPECT_EQ(console.readInt("Engine00/Setup", "EventList/Event/Trigger/Type", {0, uint32_t(slot), 0, 0}), 1);
    EXPECT_GE(uint32_t(console.readInt("Engine00/Setup", "EventList/SortIndex", {0, 1})), 2000u)
        << "the list ends after one";
    EXPECT_TRUE(console.shutdown());
    // With the console gone, a list made now is the one that reports itself disabled.
    ASSERT_NE(EventList::createEventListFacade(), nullptr);
    EXPECT_EQ(EventList::createEventListFacade()->isEnabled(), 0u);
    EventList::destroyEventListFacade();
}

// The service tasks device control binds beside itself run on the booted
// console, answer as a desktop has them answer, and end with it.
TEST(ConsoleServices, TheServiceTasksRunAnswerAndEndWithTheConsole)
{
    const int socketsBefore = openSockets();
    ConsoleHarness console("service-tasks");
    ASSERT_TRUE(console.boot());
    std::vector<int32_t> ids;
    for (const char* name : {"DBGMON", "FRMWAR", "FADCOM", "MIRROR"}) {
        int32_t id = 0;
        ASSERT_EQ(krnl_resolveTask(name, &id, nullptr, nullptr, nullptr), 0u) << name;
        OSWRAP_TASK_STATUS status{};
        ASSERT_EQ(oswrap_referTask(&status, id), 0u) << name;
        ids.push_back(id);
    }
    // The firmware update refuses every command; the fader exchange, with no
    // adapter configured, refuses its start and takes a stop for a peer it
    // never had as nothing to do.
    struct Case {
        uint16_t word;
        uint32_t start;
        uint32_t answer;
    } cases[] = {
        {0x0481, 0, 0x80000000},
        {0x1681, 1, 0x80000000},
        {0x1681, 0, 0},
    };
    for (const Case& c : cases) {
        KRNL_COMMAND command{};
        command.size = KRNL_COMMAND_SIZE;
        command.commandWord = c.word;
        // Message bytes 12-15 start or stop, 20-23 the peer, 24-25 its port.
        command.payload[3] = uint8_t(c.start);
        command.payload[8] = 127;
        command.payload[11] = 1;
        command.payload[12] = 0xC5;
        KRNL_PROGRESS progress;
        EXPECT_EQ(krnl_sendCommand(KRNL_MBX_KERNEL, KRNL_MBX_HOST_REPLY, &command, &progress), c.answer)
            << std::hex << c.word << " start " << c.start;
    }
    // The mirroring document is registered; it is ready once the task holds
    // both engines' Property memories, which this console publishes.
    EXPECT_TRUE(ConsoleHarness::eventually([] { return Mirroring::getMirroringDoc()->setSimulationMode(0) == 0; }));
    EXPECT_TRUE(ConsoleHarness::eventually([] { return Mirroring::getMirroringDoc()->isReady(); }));
    EXPECT_EQ(openSockets(), socketsBefore);

    EXPECT_TRUE(console.shutdown());
    EXPECT_EQ(Mirroring::getMirroringDoc()->setSimulationMode(0), 0x80000000u);
    for (int32_t id : ids) {
        OSWRAP_TASK_STATUS status{};
        EXPECT_NE(oswrap_referTask(&status, id), 0u) << id;
    }
}

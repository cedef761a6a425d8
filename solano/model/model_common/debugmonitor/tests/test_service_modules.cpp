// The monitor's task, firmware-component, log-analyzer and file modules,
// driven through the monitor's own line dispatcher.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>

#include <QSettings>
#include <QString>

#include "CommandRepository.h"
#include "DebugMonitor.h"
#include "PlatformModules.h"
#include "olib_log.h"
#include "oswrap.h"
#include "plfu_paths.h"
#include "registry_support.h"

using namespace DebugMonitorModule;

namespace service_modules_test {

namespace fs = std::filesystem;

struct Monitor : ::testing::Test {
    std::string text;
    DebugMonitor monitor{nullptr};
    void SetUp() override
    {
        dbgc_resetHistory();
        dbgc_setOutputMode(1);
        olib_setLogSink(&Monitor::sink, this);
        resetFswModule();
    }
    void TearDown() override { olib_setLogSink(nullptr, nullptr); }
    static void sink(void* context, const char* line) { static_cast<Monitor*>(context)->text += line; }
    std::string run(const char* line)
    {
        text.clear();
        monitor.executeLine(line);
        return text;
    }
};

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Case {
    const char* line;
    const char* output;  // the whole output
};

void expectOutputs(Monitor& m, const Case* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(m.run(cases[i].line), cases[i].output) << cases[i].line;
}

// The console's file tree is a working folder of this test's own.
struct FileMonitor : Monitor {
    fs::path root;
    fs::path working;
    void SetUp() override
    {
        Monitor::SetUp();
        root = fs::temp_directory_path() / ("dbgmon-fsw-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(root.string()));
        char folder[PLFU_PATH_SIZE] = "";
        ASSERT_EQ(plfu_getWorkingFolder(folder, sizeof folder), 0u);
        working = folder;
        fs::create_directories(working);
    }
    void TearDown() override
    {
        Monitor::TearDown();
        fs::remove_all(root);
    }
};

} // namespace service_modules_test

using namespace service_modules_test;

TEST_F(Monitor, WindowsListsAndControlsTasksByDecimalId)
{
    const Case cases[] = {
        {"/windows ?",
         "WINDOWS Command help -----------------\n"
         "task status [ID]                      :task status \n"
         "task resume ID                        :task resume \n"
         "task suspend ID                       :task suspend \n"
         "task start ID                         :task start \n"
         "task terminate ID                     :task terminate \n\n"},
        // Without a console booted no task exists: each asked id answers an error.
        {"/windows task status 7", "task( 7) error (err code = 80000008)\n"},
        {"/windows task resume 7", "task( 7) error (err code = 80000007)\n"},
        // Wrong word counts, a bad id or another word do nothing.
        {"/windows task resume", ""},
        {"/windows task resume 7 8", ""},
        {"/windows task resume x7", ""},
        {"/windows task stop 7", ""},
        {"/windows other", ""},
    };
    expectOutputs(*this, cases, std::size(cases));
    const std::string all = run("/windows task status all");
    EXPECT_EQ(all.find("task( 1) error"), 0u);
    EXPECT_NE(all.find("task(29) error"), std::string::npos);
    EXPECT_EQ(all.find("task(30)"), std::string::npos);
}

// A waiting task lists its state names, then what it waits for.
TEST_F(Monitor, TaskStatusNamesWhatAWaitingTaskWaitsFor)
{
    ASSERT_EQ(oswrap_init(), 0u);
    const OSWRAP_SEM_DEF sem{0, 0, 0, "GATE"};
    ASSERT_EQ(oswrap_createSemaphore(30, &sem), 0u);
    const OSWRAP_TASK_DEF def{0x200D0000, 0, [](void*) { oswrap_waitSemaphore(30); }, 12, 0x1000, 0, "WAITINGTASK"};
    ASSERT_EQ(oswrap_createTask(12, &def), 0u);
    ASSERT_EQ(oswrap_setTaskFlag(12, 0x40), 0u);
    ASSERT_EQ(oswrap_startTask(12, nullptr), 0u);
    OSWRAP_TASK_STATUS status{};
    do {
        ASSERT_EQ(oswrap_referTask(&status, 12), 0u);
    } while (!(status.state & OSWRAP_TASK_WAITING));
    EXPECT_EQ(run("/windows task status 12"), "task(12:WAITINGT) pri=12,tflptn=00000040,state=TTS_WAI,TTW_SEM\n");
    ASSERT_EQ(oswrap_suspendTask(12), 0u);
    EXPECT_EQ(run("/windows task status 12"), "task(12:WAITINGT) pri=-1,tflptn=00000040,state=TTS_WAI,TTS_SUS,TTW_SEM\n");
    ASSERT_EQ(oswrap_resumeTask(12), 0u);
    ASSERT_EQ(oswrap_signalSemaphore(30), 0u);
    ASSERT_EQ(oswrap_deleteTask(12), 0u);
    EXPECT_EQ(oswrap_exit(), 0u);
}

TEST_F(Monitor, OrnAndLoganaAnswerWithTheirOwnResultTexts)
{
    const Case cases[] = {
        {"/orn init", "init: END.\n"},
        {"/orn firmup", "firmup: END.\n"},
        {"/orn boot", "Error: no such command.\n"},
        {"/orn ?",
         "Module Command help -----------------\n"
         "init           :ORN初期化\n"
         "firmup         :ORN Firm Update.  \n"
         "?              :Print this help.  \n\n"
         "?: END.\n"},
        {"/logana test geteventtext 1f 0 11", "Error: over eventNum\n"
                                              "test: OK.\n"},
        {"/logana test geteventnum zz", "test: OK.\n"},
        {"/logana test update now", "test: OK.\n"},
        {"/logana inspect", "Error: no such command.\n"},
        {"/logana ?",
         "Module Command help -----------------\n"
         "?              :: Print this help.\n"
         "test           :: ログアナライザーテスト\n\n"
         "?: OK.\n"},
    };
    expectOutputs(*this, cases, std::size(cases));
    EXPECT_EQ(run("/logana test").find("test update                           - update()\n"), 0u);
}

TEST_F(FileMonitor, LoganaCopiesLogsOnlyIntoTheWorkingFolder)
{
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", working / "link");
    const Case cases[] = {
        {"/logana test copyto ../outside", "Not inside the working folder: ../outside\ncopyLogFiles()=80000004\n"
                                           "test: OK.\n"},
        {"/logana test copyto link/logs", "Not inside the working folder: link/logs\ncopyLogFiles()=80000004\n"
                                          "test: OK.\n"},
    };
    expectOutputs(*this, cases, std::size(cases));
    EXPECT_FALSE(fs::exists(root / "outside"));
    EXPECT_FALSE(fs::exists(root / "elsewhere" / "logs"));
    EXPECT_EQ(run("/logana test copyto /saved/logs").rfind("copyLogFiles()=", 0), 0u);
    EXPECT_TRUE(fs::is_directory(working / "saved" / "logs"));
}

// The file layer keeps a file's sharing as the console's did: a second
// writer, a reader beside a writer and a rename of an open file are refused.
TEST_F(FileMonitor, EvtestFileTestsOpenOneFileTwiceInTheWorkingFolder)
{
    const Case cases[] = {
        {"/evlog evtest 1", "fsw_open( FSW_MODE_WRITE | FSW_MODE_OPEN ) = 0\nfsw_write() = 0\n"
                            "fsw_open( FSW_MODE_READ | FSW_MODE_EXISTING ) = 0\n"
                            "fsw_open( FSW_MODE_WRITE | FSW_MODE_ALWAYSNEW ) = 80000006\nfsw_write() = 8000f000\n"
                            "evtest: OK.\n"},
        {"/evlog evtest 3", "fsw_open( FSW_MODE_WRITE | FSW_MODE_OPEN ) = 0\nfsw_write() = 0\n"
                            "fsw_open( FSW_MODE_READ | FSW_MODE_EXISTING ) = 80000006\n"
                            "fsw_read() = 8000f000, readDataBytes = 0bytes\nfsw_write() = 0\n"
                            "fsw_read() = 8000f000, readDataBytes = 0bytes\nevtest: OK.\n"},
        {"/evlog evtest 2", "fsw_open( FSW_MODE_WRITE | FSW_MODE_OPEN ) = 0\nfsw_write() = 0\n"
                            "fsw_open( FSW_MODE_READ | FSW_MODE_EXISTING ) = 0\nfsw_rename() = 80000006\n"
                            "evtest: OK.\n"},
        {"/evlog evtest 4", "evtest: OK.\n"},
    };
    expectOutputs(*this, cases, std::size(cases));
    EXPECT_EQ(contents(working / "testfile.txt").substr(0, 9), "testData\n");
    EXPECT_FALSE(fs::exists(working / "testfile2.txt"));
}

TEST_F(FileMonitor, PathsFollowTheCurrentDirectoryInsideTheWorkingFolder)
{
    const Case cases[] = {
        {"/fsw pwd", "/shows\n"},
        {"/fsw rm b.txt", ""},
        {"/fsw cd ..", ""},
        {"/fsw pwd", "(null)\n"},
        {"/fsw cp shows/a.txt c.txt", ""},
        {"/fsw cat note.txt", "one\ttwo\nthree"},
        // Out of the working folder: refused, nothing touched.
        {"/fsw rm ../outside.txt", "Error: Module=fsw, ResultCode=-2147483644\n"},
        {"/fsw cp shows/a.txt ../../copy.txt", "Error: Module=fsw, ResultCode=-2147483644\n"},
        {"/fsw mv", "Error: Module=fsw, ResultCode=-2147422208\n"},
        {"/fsw cat", "Error: Module=fsw, ResultCode=-2147422208\n"},
        {"/fsw read ../outside.txt", "Error: Module=fsw, ResultCode=-2147483644\n"},
        {"/fsw format d:", "Error. 0x8000ffff\n"},
        {"/fsw close 12", "Invalid handle!\nError: Module=fsw, ResultCode=-2147483648\n"},
        {"/fsw Command", ""},
    };
    std::ofstream(root / "outside.txt") << "kept";
    std::ofstream(working / "note.txt", std::ios::binary) << std::string("one\ttwo\r\nthr\0ee", 15);
    EXPECT_EQ(run("/fsw mkdir shows"), "");
    EXPECT_EQ(run("/fsw cd shows"), "");
    EXPECT_EQ(run("/fsw write a.txt 20").rfind("20 bytes written time: ", 0), 0u);
    EXPECT_EQ(run("/fsw touch b.txt"), "");
    EXPECT_TRUE(fs::exists(working / "shows" / "b.txt"));
    // The listing's order is the file system's.
    const std::string listing = run("/fsw ls");
    EXPECT_EQ(listing.find(" Directory of /shows\n"), 0u);
    EXPECT_NE(listing.find("\n          a.txt\n"), std::string::npos);
    EXPECT_NE(listing.find("\n          b.txt\n"), std::string::npos);
    expectOutputs(*this, cases, std::size(cases));
    EXPECT_EQ(run("/fsw ls").find(" Directory of /\n"), 0u);
    const std::string shows = run("/fsw ls shows");
    EXPECT_EQ(shows.find(" Directory of shows\n"), 0u);
    EXPECT_NE(shows.find("\n          a.txt\n"), std::string::npos);
    EXPECT_EQ(shows.find("b.txt"), std::string::npos);
    EXPECT_EQ(fs::file_size(working / "shows" / "a.txt"), 20u);
    EXPECT_FALSE(fs::exists(working / "shows" / "b.txt"));
    EXPECT_EQ(fs::file_size(working / "c.txt"), 20u);
    EXPECT_TRUE(fs::exists(root / "outside.txt"));
    EXPECT_FALSE(fs::exists(root.parent_path() / "copy.txt"));
}

TEST_F(FileMonitor, ALinkOutOfTheWorkingFolderIsNotFollowed)
{
    fs::create_directories(root / "elsewhere");
    std::ofstream(root / "elsewhere" / "file.txt") << "kept";
    fs::create_directory_symlink(root / "elsewhere", working / "link");
    EXPECT_EQ(run("/fsw rm link/file.txt"), "Error: Module=fsw, ResultCode=-2147483644\n");
    EXPECT_TRUE(fs::exists(root / "elsewhere" / "file.txt"));
    // The module's state starts again with the task.
    run("/fsw cd link");
    dbgc_initModules("MIXKRNL", "DBGMON");
    EXPECT_EQ(run("/fsw pwd"), "/\n");
}

TEST_F(Monitor, ComctrlDisguisesProtocolCodesByNameOrCode)
{
    const Case cases[] = {
        {"/comctrl disguise PRM_END_CMD", "Now PRM_END_CMD is 00010501\ndisguise: OK.\n"},
        // Digits only: a code, matched against the codes of the rows.
        {"/comctrl disguise 10501 PRM_END_REPLY", "disguise: OK.\n"},
        {"/comctrl disguise PRM_END_CMD", "Now PRM_END_CMD is 00010510\ndisguise: OK.\n"},
        {"/comctrl disguise PRM_END_CMD 10501", "disguise: OK.\n"},
        {"/comctrl disguise PRM_END_CMD NO_SUCH", "No such target: NO_SUCH\ndisguise: OK.\n"},
        {"/comctrl disguise NOT_A_COMMAND", "No such command: NOT_A_COMMAND\ndisguise: OK.\n"},
        {"/comctrl dump_permission", "dump_permission: Unknown Error (80000000)\n"},
        {"/comctrl dump_permission 1", "dump_permission: OK.\n"},
        {"/comctrl error rx 127.0.0.1", "USAGE: error rx_or_tx ip_addr port_number [error_code]\n"
                                        "error: Unknown Error (80000000)\n"},
        {"/comctrl error tx 127.0.0.1 50432 80000002", "error: OK.\n"},
        {"/comctrl recall library 1 name", "recall: OK.\n"},
        {"/comctrl store scene", "USAGE:\n\tstore category list_number snapshot_name\nstore: Unknown Error (80000000)\n"},
        {"/comctrl nothing", "Error: no such command.\n"},
    };
    expectOutputs(*this, cases, std::size(cases));
    EXPECT_TRUE(comctrlDumpPermission());
    EXPECT_EQ(comctrlDisguisedCode("PRM_END_CMD"), 0x10501u);
    const std::string help = run("/comctrl ?");
    EXPECT_EQ(help.find("ComCtrl Module Command help -----------------\nrecall: Execute recall."), 0u) << help;
    EXPECT_EQ(run("/comctrl disguise").find("Usage: disguise src dst\n"), 0u);
}

// Two command repositories published in the registry: a unit's events and
// its event-log transfers.
struct RepositoryMonitor : Monitor {
    devctrl_test::FreshBroker registry;
    TCM::CommandRepository events;
    TCM::CommandRepository transfers;
    void SetUp() override
    {
        Monitor::SetUp();
        ASSERT_EQ(events.initialize(4, nullptr, nullptr), 0u);
        ASSERT_EQ(transfers.initialize(4, nullptr, nullptr), 0u);
        ASSERT_EQ(registry.broker().addObjectItem(&events, "Engine01/Event"), 0u);
        ASSERT_EQ(registry.broker().addObjectItem(&transfers, "Engine00/Eventlog"), 0u);
    }
    const TCM_COMMAND& entry(TCM::CommandRepository& repository, uint32_t index)
    {
        uint32_t* state = nullptr;
        repository.state(&state, index);
        return *reinterpret_cast<const TCM_COMMAND*>(reinterpret_cast<const char*>(state) -
                                                     offsetof(TCM_COMMAND, state));
    }
};

TEST_F(RepositoryMonitor, EventsAndTransfersArePostedToTheNamedRepository)
{
    const Case cases[] = {
        {"/comctrl event Engine01 SceneRecall 12 34", "event: OK.\n"},
        {"/comctrl event Engine02 SceneRecall 1", "No such item: Engine02/Event\nevent: Unknown Error (80000000)\n"},
        {"/comctrl event Engine01_and_a_very_long_unit X 1",
         "Too long unit name: Engine01_and_a_very_long_unit\nevent: Unknown Error (80000000)\n"},
        {"/comctrl event Engine01 X", "Too few arguments!\nevent: Unknown Error (80000000)\n"},
        {"/comctrl file receive Engine00/Eventlog 0x12 log.txt", "Success. Registered index is 0.\nfile: OK.\n"},
        {"/comctrl file rx_hash Engine00/Eventlog 017 log.txt", "Success. Registered index is 1.\nfile: OK.\n"},
        {"/comctrl file send Engine00/Eventlog 12x log.txt", "Invalid UnitID: 12x\nfile: Unknown Error (80000000)\n"},
        {"/comctrl file copy Engine00/Eventlog 1 log.txt", "No such command: copy\nfile: Unknown Error (80000000)\n"},
        {"/comctrl file send Console00/Eventlog 1 log.txt",
         "No such item: Console00/Eventlog\nfile: Unknown Error (80000000)\n"},
        {"/comctrl cancel Engine00/Eventlog 1", "cancel: OK.\n"},
        {"/comctrl cancel Engine00/Eventlog 3", "cancel: Unknown Error (80000000)\n"},  // nothing posted there
        {"/comctrl cancel Engine00/Eventlog", "Too few arguments!\ncancel: Unknown Error (80000000)\n"},
    };
    expectOutputs(*this, cases, std::size(cases));

    const TCM_COMMAND& event = entry(events, 0);
    EXPECT_EQ(event.kind, 1u);
    EXPECT_EQ(event.clientId, 3u);
    EXPECT_EQ(event.target, 0x101u);
    EXPECT_STREQ(event.name, "SceneRecall");
    EXPECT_STREQ(event.text, "12 34");
    const TCM_COMMAND& receive = entry(transfers, 0);
    EXPECT_EQ(receive.kind, 2u);
    EXPECT_EQ(receive.target, 0x12u);
    EXPECT_STREQ(receive.text, "log.txt");
    EXPECT_EQ(entry(transfers, 1).kind, 5u);  // the get-hash entry, cancelled
    EXPECT_EQ(entry(transfers, 1).target, 017u);
}

TEST_F(RepositoryMonitor, TcmPrintsAndReleasesOnlyFinishedEntries)
{
    ASSERT_EQ(run("/comctrl file send Engine00/Eventlog 1 a.txt"), "Success. Registered index is 0.\nfile: OK.\n");
    ASSERT_EQ(run("/comctrl file tx_hash Engine00/Eventlog 1 b.txt"), "Success. Registered index is 1.\nfile: OK.\n");
    ASSERT_EQ(run("/comctrl file receive Engine00/Eventlog 1 c.txt"), "Success. Registered index is 2.\nfile: OK.\n");
    // The transfer task finishes the first, fails the second and is still at the third.
    uint32_t index = 0;
    ASSERT_EQ(transfers.takeNext(&index), 0u);
    transfers.setTotal(index, 10);
    transfers.addProgress(index, 10, 0, 0, true);
    ASSERT_EQ(transfers.takeNext(&index), 0u);
    transfers.end(index, 0x80000001u);
    ASSERT_EQ(transfers.takeNext(&index), 0u);

    EXPECT_EQ(run("/comctrl tcm Engine00/Eventlog"),
              "========== TCM index: 0 ==========\nAction: send, Contents: \"a.txt\"\n"
              "Status: complete, Progress: 10/10\nRelease done\n"
              "========== TCM index: 1 ==========\nAction: set_hash, Contents: \"b.txt\"\n"
              "Status: error, Progress: 0/0\nRelease done\ntcm: OK.\n");
    EXPECT_EQ(entry(transfers, 0).state, 0u);
    EXPECT_EQ(entry(transfers, 2).state, 3u);
    EXPECT_EQ(run("/comctrl tcm Engine00/Eventlog"), "tcm: OK.\n");
    EXPECT_EQ(run("/comctrl tcm Nowhere"), "No such item: Nowhere\ntcm: Unknown Error (80000000)\n");
}

TEST_F(Monitor, ModelWorksOnTheModelSettingOnceInitialised)
{
    const Case cases[] = {
        {"/model is", "is: Error\n"},
        {"/model set execmode Editor", "set: Error\n"},
        {"/model init", "init: OK.\n"},
        {"/model set modeltype TL-V6", "modeltype() = 0\nset: OK.\n"},
        {"/model set modeltype TL-V9", "modeltype() = 80000000\nset: OK.\n"},
        {"/model set bogus x", "bogus() = 80000002\nset: OK.\n"},
        {"/model set", "set execmode [Console|Editor]\nset modeltype [TL-V40|TL-V40-K|TLE-V4|TL-V6|TL-V2]\nset: OK.\n"},
        {"/model file", "file load\nfile save\nfile: OK.\n"},
        {"/model file copy", "copy() = 80000002\nfile: OK.\n"},
        {"/model reset", "Error: no such command.\n"},
    };
    expectOutputs(*this, cases, std::size(cases));
    const std::string is = run("/model is");
    EXPECT_NE(is.find("TL-V40 = 0\nTL-V40-K = 0\nTLE-V4 = 0\nTL-V6 = 1\nTL-V2 = 0\nConsole = 1\nEditor = 0\n"
                      "Board Type = UNKNOWN\nis: OK.\n"),
              std::string::npos)
        << is;
    EXPECT_EQ(is.find("CdriveFbwfProtected = 0\n"), is.find('\n') + 1);
    run("/model set modeltype TL-V40");
}

namespace service_modules_test {

// A show folder in the working folder, and a folder outside it.
struct ArchiveMonitor : FileMonitor {
    void SetUp() override
    {
        FileMonitor::SetUp();
        fs::create_directories(working / "shows" / "sub");
        fs::create_directories(working / "out");
        std::ofstream(working / "shows" / "a.txt") << std::string(4000, 'a');
        std::ofstream(working / "shows" / "sub" / "b.txt") << "bee";
        fs::create_directories(root / "elsewhere");
        std::ofstream(root / "elsewhere" / "secret.txt") << "kept";
    }
};

} // namespace service_modules_test

TEST_F(ArchiveMonitor, PacksAndUnpacksInsideTheWorkingFolder)
{
    const Case cases[] = {
        {"/comctrl fcache pack /out plain.arc shows", "OK.\nfcache: OK.\n"},
        {"/comctrl fcache Zpack out packed.arc /shows", "OK.\nfcache: OK.\n"},
        {"/comctrl firmware pack /out firm.arc shows/sub/b.txt", "OK.\nfirmware: OK.\n"},
        {"/comctrl firmware peek /out firm.arc", "[shows/sub/b.txt] Update Target: SH7724, Version: 1.00\n"
                                                "firmware: OK.\n"},
        {"/comctrl fcache peek /out plain.arc", "[shows] Update Target: , Version: \n"
                                               "[shows/a.txt] Update Target: , Version: \n"
                                               "[shows/sub] Update Target: , Version: \n"
                                               "[shows/sub/b.txt] Update Target: , Version: \n"
                                               "fcache: OK.\n"},
        {"/comctrl fcache unpack /out packed.arc", "OK.\nfcache: OK.\n"},
        {"/comctrl fcache read /out plain.arc shows/sub/b.txt", "OK.\nfcache: OK.\n"},
        {"/comctrl fcache unpack /out missing.arc",
         "Error:archiveFile.load()=80000000\nError! code=80000000\nfcache: Unknown Error (80000000)\n"},
        {"/comctrl fcache extract /out plain.arc shows/none.txt",
         "Error:archiveFile.extract()=80000007\nError! code=80000007\nfcache: Unknown Error (80000007)\n"},
        {"/comctrl fcache other /out plain.arc", "OK.\nfcache: OK.\n"},
        {"/comctrl fcache pack /out", "fcache pack directory MBDF file1 file2 file3...\n\tor\n"
                                      "fcache unpack directory MBDF\nfcache: OK.\n"},
    };
    expectOutputs(*this, cases, std::size(cases));
    EXPECT_EQ(contents(working / "out" / "shows" / "a.txt"), std::string(4000, 'a'));
    EXPECT_EQ(contents(working / "out" / "shows" / "sub" / "b.txt"), "bee");
    EXPECT_EQ(contents(working / "out" / "b.txt"), "bee");
    // "z" packs compressed.
    EXPECT_LT(fs::file_size(working / "out" / "packed.arc") + 2000, fs::file_size(working / "out" / "plain.arc"));
}

TEST_F(ArchiveMonitor, RefusesEveryPathLeadingOutOfTheWorkingFolder)
{
    fs::create_directory_symlink(root / "elsewhere", working / "link");
    fs::create_directories(working / "mixed");
    fs::create_directory_symlink(root / "elsewhere", working / "mixed" / "inner");
    ASSERT_EQ(run("/comctrl fcache pack /out good.arc shows"), "OK.\nfcache: OK.\n");
    const auto refused = [](const char* command, const char* word) {
        return std::string("Not inside the working folder: ") + word + "\n" + command +
               ": Unknown Error (80000004)\n";
    };
    const struct {
        const char* line;
        std::string output;
    } cases[] = {
        {"/comctrl fcache pack ../elsewhere a.arc shows", refused("fcache", "../elsewhere")},
        {"/comctrl fcache pack /out ../../a.arc shows", refused("fcache", "../../a.arc")},
        {"/comctrl fcache pack /out a.arc ../elsewhere/secret.txt", refused("fcache", "../elsewhere/secret.txt")},
        {"/comctrl fcache pack /out a.arc link/secret.txt", refused("fcache", "link/secret.txt")},
        // A link inside a packed folder is found when the folder is listed.
        {"/comctrl firmware pack /out a.arc mixed", refused("firmware", "mixed/inner")},
        {"/comctrl fcache pack /link a.arc shows", refused("fcache", "/link")},
        {"/comctrl fcache unpack /link good.arc", refused("fcache", "/link")},
        {"/comctrl fcache unpack \\..\\elsewhere good.arc", refused("fcache", "\\..\\elsewhere")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.line), c.output) << c.line;
    EXPECT_FALSE(fs::exists(working / "out" / "a.arc"));
    EXPECT_FALSE(fs::exists(root / "a.arc"));
    EXPECT_EQ(std::set<fs::path>(fs::directory_iterator(root / "elsewhere"), fs::directory_iterator()),
              std::set<fs::path>{root / "elsewhere" / "secret.txt"});
    EXPECT_EQ(contents(root / "elsewhere" / "secret.txt"), "kept");
}

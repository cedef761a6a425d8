// The monitor's console-application modules on a booted KX40 console:
// "devctrl" over the console's own scene list and system information, and
// "kestrel" over the running plug-in host (our plug-ins lie beside this
// test's program). Lines go through the monitor's own dispatcher.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "ConsoleSceneList.h"
#include "DebugMonitor.h"
#include "PluginHostBackend.h"
#include "SceneListFunc.h"
#include "console_harness.h"
#include "olib_log.h"
#include "snapshot_api.h"

using namespace DebugMonitorModule;
using namespace devctrl_test;
namespace snap = UISnapshotAccessFunc;

namespace console_modules_test {

struct Output {
    std::string printed;  // through the debug print
    std::string stdOut;   // the module's own standard-output lines
};

class ConsoleModules : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        console_ = new ConsoleHarness("dbgmon-modules");
        booted_ = console_->boot();
    }
    static void TearDownTestSuite()
    {
        console_->shutdown();
        delete console_;
        console_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(booted_) << ConsoleHarness::log();
        dbgc_setOutputMode(1);
    }

    // The console's tasks print through the same sink: only the lines this
    // command printed are kept by the caller's checks. A text printed as the
    // command runs (a help) is taken from the calling thread alone, since
    // another task may print a line of its own in the middle of it (a recall
    // a test before asked for).
    Output run(const char* line, bool callingThreadOnly = false)
    {
        Output out;
        Listener listener{callingThreadOnly ? std::this_thread::get_id() : std::thread::id(), &out.printed};
        olib_setLogSink(&ConsoleModules::sink, &listener);
        ::testing::internal::CaptureStdout();
        monitor_.executeLine(line);
        out.stdOut = ::testing::internal::GetCapturedStdout();
        olib_setLogSink(nullptr, nullptr);
        return out;
    }
    struct Listener {
        std::thread::id thread;  // none: every thread's lines
        std::string* printed;
    };
    static void sink(void* context, const char* line)
    {
        const Listener* listener = static_cast<const Listener*>(context);
        if (listener->thread == std::thread::id() || listener->thread == std::this_thread::get_id())
            *listener->printed += line;
    }

    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    static bool hasError(const Output& out) { return has(out.printed, "Error: Module="); }

    static DeviceControl::IConsoleSceneList* scenes()
    {
        return dynamic_cast<DeviceControl::IConsoleSceneList*>(snapshot_getSceneList());
    }
    static bool exists(const char* number)
    {
        MMSFUNC::ListItemHandle handle;
        return scenes() != nullptr && scenes()->findItem(&handle, number) == 0;
    }
    static OVariant info(const char* number, const char* key)
    {
        MMSFUNC::ListItemHandle handle;
        OVariant value;
        const uint32_t indices[5] = {};
        if (scenes() != nullptr && scenes()->findItem(&handle, number) == 0)
            scenes()->getItemInfo(handle, key, indices, 5, &value);
        return value;
    }
    static std::string text(const OVariant& value)
    {
        uint8_t ok = 0;
        const char* t = value.getString(&ok);
        return ok ? t : "<not a text>";
    }

    static ConsoleHarness* console_;
    static bool booted_;
    DebugMonitor monitor_{nullptr};
};

ConsoleHarness* ConsoleModules::console_ = nullptr;
bool ConsoleModules::booted_ = false;

} // namespace console_modules_test

using namespace console_modules_test;

#ifndef DBGMON_WITHOUT_PLUGINS

// Runs before the scene tests: a scene recall goes on rewriting the racks for a
// while after the current scene changed, and would take out the mounted plug-in.
TEST_F(ConsoleModules, KestrelMountsQueriesAndUnmountsAPlugin)
{
    ASSERT_TRUE(ConsoleHarness::eventually([] {
        KestrelFunc::RackAccess access;
        return DeviceControl::kx40HostAccess(&access) && console_->readInt("Console", "Kestrel/Initialized", {0}) == 1;
    })) << ConsoleHarness::log();

    Output out = run("/kestrel mount 2 8 \"Echo\"");
    ASSERT_FALSE(hasError(out)) << out.printed << ConsoleHarness::log();
    EXPECT_TRUE(has(run("/kestrel getPluginName 2 8").printed, "name = Echo\n"));
    EXPECT_TRUE(has(run("/kestrel getGuiType 2 8").printed, "guiType = Normal\n"));

    ASSERT_EQ(console_->write("Engine00/CoralRack", "CoralRack2/PlugIn/LR/Parameter/Value", {2, 8, 0, 3, 0},
                              OVariant(int(321))),
              0u);
    EXPECT_TRUE(ConsoleHarness::eventually([&] { return has(run("/kestrel getParam 2 8 0 3").printed, "321\n"); }));
    EXPECT_TRUE(has(run("/kestrel getRange 2 8 0 3").printed, "min = 0, max = 1000\n"));
    EXPECT_TRUE(has(run("/kestrel getLibraryName 2 8 0").printed, "name = Echo\n"));
    ASSERT_EQ(console_->write("Engine00/CoralRack", "CoralRack2/PlugIn/LR/Bypass", {2, 8, 0, 0}, OVariant(1)), 0u);
    EXPECT_TRUE(ConsoleHarness::eventually([&] { return has(run("/kestrel getBypass 2 8 0").printed, "1\n"); }));

    // Words that are not whole unsigned numbers, or too few of them, fail.
    for (const char* line : {"/kestrel getParam 2 8 0", "/kestrel getPluginName 2 8x", "/kestrel getParam 2 -8 0 3",
                             "/kestrel mount 2 8", "/kestrel umount 2"})
        EXPECT_TRUE(hasError(run(line))) << line;

    out = run("/kestrel umount 2 8");
    EXPECT_FALSE(hasError(out)) << out.printed;
    EXPECT_TRUE(hasError(run("/kestrel getPluginName 2 8")));
}

#endif

TEST_F(ConsoleModules, DevctrlRenamesRenumbersAndEditsScenesOfTheConsolesList)
{
    for (uint32_t number : {100u, 105u, 300u})
        ASSERT_EQ(snap::store(number, "", "", 0, false, false), 0u) << number;

    // An unknown old number changes nothing and is no failure.
    Output out = run("/devctrl changeSceneNo 9.99 5.00");
    EXPECT_FALSE(hasError(out)) << out.printed;
    EXPECT_FALSE(exists("5.00"));

    out = run("/devctrl changeSceneNo 3.00 4.00");
    EXPECT_FALSE(hasError(out)) << out.printed;
    EXPECT_TRUE(exists("4.00"));
    EXPECT_FALSE(exists("3.00"));

    // "1.00" to "2.00" ... "1.10" to "2.10", missing ones passed over.
    out = run("/devctrl changeSceneNos");
    EXPECT_FALSE(hasError(out)) << out.printed;
    EXPECT_TRUE(exists("2.00"));
    EXPECT_TRUE(exists("2.05"));
    EXPECT_FALSE(exists("1.00"));
    EXPECT_FALSE(exists("1.05"));

    out = run("/devctrl changeSceneName 4.00 Verse2");
    EXPECT_FALSE(hasError(out)) << out.printed;
    EXPECT_EQ(text(info("4.00", "Info/Title")), "Verse2");

    // A number key takes the number the text starts with; a text key the text.
    run("/devctrl setSceneInfo 4.00 Info/Protect 1x");
    EXPECT_EQ(info("4.00", "Info/Protect").getInteger(), 1u);
    run("/devctrl setSceneInfo 4.00 Info/Protect none");
    EXPECT_EQ(info("4.00", "Info/Protect").getInteger(), 0u);
    run("/devctrl setSceneInfo 4.00 Info/Comment Chorus");
    EXPECT_EQ(text(info("4.00", "Info/Comment")), "Chorus");

    EXPECT_EQ(run("/devctrl getSceneInfo 4.00 Info/Comment").stdOut, "Chorus\n");
    run("/devctrl setSceneInfo 4.00 Info/Protect 1");
    EXPECT_EQ(run("/devctrl getSceneInfo 4.00 Info/Protect").stdOut, "0x1\n");
    // A missing scene prints the empty value and succeeds.
    out = run("/devctrl getSceneInfo 8.00 Info/Title");
    EXPECT_EQ(out.stdOut, "\n");
    EXPECT_FALSE(hasError(out));
}

TEST_F(ConsoleModules, DevctrlRefusesWhatItCannotDoThroughTheTopLevelReport)
{
    ASSERT_EQ(snap::store(600, "", "", 0, false, false), 0u);
    const struct {
        const char* line;
        bool failure;
    } cases[] = {
        {"/devctrl changeSceneNo 6.00", true},            // one number only
        {"/devctrl changeSceneName 6.00", true},
        {"/devctrl setSceneInfo 6.00 Info/Title", true},
        {"/devctrl setCurrentSceneInfo Info/Title", true},
        {"/devctrl getSceneInfo 6.00", true},
        {"/devctrl getCurrentSceneInfo", true},
        {"/devctrl getSceneTimeStamp", true},
        {"/devctrl getSceneTimeStamp 6.00", true},        // scene items keep no list time stamp
        {"/devctrl getSceneTimeStamp 7.77", false},       // no such scene
        {"/devctrl recall 6.00 true 16 1 36", true},      // never recalls
        {"/devctrl sysInfo Snapshot 0 ListReady", true},
        {"/devctrl noSuchCommand", false},
    };
    for (const auto& c : cases) {
        const Output out = run(c.line);
        EXPECT_EQ(has(out.printed, "Error: Module=devctrl, ResultCode=-2147483648\n"), c.failure)
            << c.line << "\n" << out.printed;
    }
    EXPECT_TRUE(exists("6.00"));
}

TEST_F(ConsoleModules, DevctrlReadsSystemInformationAndPrintsHelpOnStandardOutput)
{
    Output out = run("/devctrl sysInfo Snapshot 0 ListReady 0");
    EXPECT_TRUE(has(out.printed, "1\n")) << out.printed;
    EXPECT_FALSE(hasError(out));

    // Item "1" of library list 0 is stored, then recalled.
    out = run("/devctrl libstore");
    EXPECT_FALSE(hasError(out)) << out.printed;
    MMSFUNC::ListItemHandle item;
    ASSERT_NE(snapshot_getLibraryList(0), nullptr);
    EXPECT_EQ(snapshot_getLibraryList(0)->findItem(&item, "1"), 0u);
    out = run("/devctrl librecall");
    EXPECT_FALSE(hasError(out)) << out.printed;

    out = run("/devctrl changeSceneNo ?");
    EXPECT_EQ(out.stdOut, "<changeSceneNo help>---------\n\nscneneの番号を変更します\n"
                          " changeSceneNo oldNumber newNumber\n-----------------\n");
    out = run("/devctrl libstore ?");
    EXPECT_EQ(out.stdOut, "<libstore help>---------\n\n\n-----------------\n");
    out = run("/devctrl ?");
    EXPECT_TRUE(has(out.stdOut, "\n<mms help>------\n\n")) << out.stdOut;
    EXPECT_TRUE(has(out.stdOut, "changeSceneNo\t\nchangeSceneNos\t\n")) << out.stdOut;
    EXPECT_TRUE(has(out.stdOut, "recall\t\n?\t\n\n----------------\n")) << out.stdOut;
    // Help texts enter no history of the debug print.
    EXPECT_FALSE(has(out.printed, "<mms help>"));
}

TEST_F(ConsoleModules, ComctrlStoresAndRecallsScenesOfTheConsolesList)
{
    Output out = run("/comctrl store scene 7.00 Seventh");
    EXPECT_TRUE(has(out.printed, "store: OK.\n")) << out.printed;
    EXPECT_EQ(text(info("7.00", "Info/Title")), "Seventh");

    out = run("/comctrl recall scene 7.00 ignored");
    EXPECT_TRUE(has(out.printed, "recall: OK.\n")) << out.printed;
    EXPECT_TRUE(ConsoleHarness::eventually([] {
        MMSFUNC::ListItemHandle current, seventh;
        return scenes()->getCurrentItem(&current) == 0 && scenes()->findItem(&seventh, "7.00") == 0 &&
               current.index == seventh.index;
    })) << ConsoleHarness::log();

    out = run("/comctrl recall scene 7.50 none");
    EXPECT_TRUE(has(out.printed, "recall: Unknown Error (80000000)\n")) << out.printed;
    // Another category does nothing.
    out = run("/comctrl store preset 7.50 Other");
    EXPECT_TRUE(has(out.printed, "store: OK.\n")) << out.printed;
    EXPECT_FALSE(exists("7.50"));
}

TEST_F(ConsoleModules, KestrelListsItsCommandsAndUsage)
{
    Output out = run("/kestrel ?", true);
    EXPECT_TRUE(has(out.printed, "\n<Kestrel help>------\n\n")) << out.printed;
    EXPECT_TRUE(has(out.printed, "firmwareUpdate\t2tr.Recのファームウエアを更新する\n\t\nt\t簡単な使い方\n?\tヘルプ\n"))
        << out.printed;
    out = run("/kestrel getRange ?", true);
    EXPECT_TRUE(has(out.printed, "<getRange help>---------\n\nKestrelプラグインのパラメータ範囲をゲットします。\n"
                                 "\n<使用例>\n指定したラックのスロットにマウントされているKestrelプラグインの"
                                 "パラメータ範囲をゲットします。\ngetRange 0 2 0 1\n\n"
                                 " 第1引数：ラック番号  (例:0～23)\n 第2引数：スロット番号  (例:0～15)\n"
                                 " 第3引数：サイド番号  (例:0～1)\n 第4引数：パラメータ番号  (例:0～63)\n"
                                 "\n-----------------\n"))
        << out.printed;
    out = run("/kestrel t", true);
    EXPECT_TRUE(has(out.printed, "[簡単な使い方]\n\nKestrelプラグインのパラメータをゲットします。\ngetParam 0 2 0 10\n\n"))
        << out.printed;
    EXPECT_TRUE(has(out.printed, "getLibraryName 0 2 0\n\n詳細は各コマンドのヘルプを参照してください。\n\n"))
        << out.printed;
}

// A console of its own, booted after the shared one has ended. The monitor
// runs here on the test's thread, not on its task: the facades it holds, the
// current one and the speed test's subscribed one, are given back when device
// control withdraws their memories, and every memory comes down.
TEST(MonitorTaskEnd, TheMmsModuleGivesBackItsFacadesWhenTheConsoleEnds)
{
    ConsoleHarness console("dbgmon-end");
    ASSERT_TRUE(console.boot()) << ConsoleHarness::log();
    dbgc_setOutputMode(1);
    DebugMonitor monitor(nullptr);
    std::string printed;
    const auto run = [&](const char* line) {
        printed.clear();
        olib_setLogSink([](void* context, const char* text) { *static_cast<std::string*>(context) += text; },
                        &printed);
        monitor.executeLine(line);
        olib_setLogSink(nullptr, nullptr);
        return printed;
    };
    ASSERT_EQ(run("/mms facade -s Engine00/Mixing"), "Facade: Engine00/Mixing\n");
    ASSERT_EQ(run("/mms speed sub 7 Engine00/Setup"), "getFacade(Engine00/Setup, 7) - Success\n");
    EXPECT_TRUE(console.shutdown());
    EXPECT_EQ(run("/mms facade"), "current facade is not selected.\n");
    EXPECT_EQ(run("/mms speed sp 7 Engine00/Setup"), "Facade is NULL!!!\n");
}

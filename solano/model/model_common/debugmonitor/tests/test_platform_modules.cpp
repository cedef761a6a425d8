// The platform modules of the debug monitor, driven through the monitor's own
// line dispatcher: engine mirroring over a recording document, the
// interlocked operations, the system-log queue and the USB stub.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DebugMonitor.h"
#include "IMirroringDoc.h"
#include "olib_log.h"
#include "sysinfo.h"
#include "systemlog.h"

using namespace DebugMonitorModule;

namespace platform_modules_test {

struct Output {
    std::string text;
    Output()
    {
        dbgc_resetHistory();
        dbgc_setOutputMode(1);
        olib_setLogSink(&Output::sink, this);
    }
    ~Output() { olib_setLogSink(nullptr, nullptr); }
    static void sink(void* context, const char* line) { static_cast<Output*>(context)->text += line; }
};

struct RecordingDoc : Mirroring::NullMirroringDoc {
    std::vector<std::string> calls;
    uint32_t answer = 7;
    uint32_t setSimulationMode(int mode) override { return record("sim" + std::to_string(mode)); }
    uint32_t simulateSwitch(bool toB) override { return record(toB ? "toB" : "toA"); }
    uint32_t requestSwitch(uint32_t side, bool force) override
    {
        return record("switch" + std::to_string(side) + (force ? "f" : ""));
    }
    uint32_t activateStandby() override { return record("standby"); }
    uint32_t resolveDualActive(uint32_t unit) override { return record("keep" + std::to_string(unit)); }
    uint32_t getActiveUnit(uint32_t* unit, uint32_t* order) override
    {
        *unit = 0x101;
        *order = 0;
        return 0;
    }
    bool isPairMismatch() override { return false; }
    bool isDualActive() override { return true; }
    uint32_t dumpInfo() override { return record("dump"); }
    uint32_t record(const std::string& call)
    {
        calls.push_back(call);
        return answer;
    }
};

struct MirrorFixture : ::testing::Test {
    std::shared_ptr<RecordingDoc> doc = std::make_shared<RecordingDoc>();
    Output out;
    DebugMonitor monitor{nullptr};
    void SetUp() override { Mirroring::setMirroringDoc(doc); }
    void TearDown() override { Mirroring::resetMirroringDoc(); }
    std::string run(const char* line)
    {
        out.text.clear();
        monitor.executeLine(line);
        return out.text;
    }
};

} // namespace platform_modules_test

using namespace platform_modules_test;

TEST_F(MirrorFixture, EventsAndModesReachTheDocument)
{
    struct Case {
        const char* line;
        const char* call;
    };
    const Case cases[] = {
        {"/mirror event 0", "switch0"},      {"/mirror event 1", "switch1"},
        {"/mirror event 2", "standby"},      {"/mirror event 3", "keep257"},
        {"/mirror event 4", "keep258"},      {"/mirror chmod 1", "sim1"},
        {"/mirror chmod 0x", "sim0"},        {"/mirror chactive 1", "toB"},
        {"/mirror chactive 0", "toA"},
    };
    for (const Case& c : cases) {
        doc->calls.clear();
        run(c.line);
        ASSERT_EQ(doc->calls.size(), 1u) << c.line;
        EXPECT_EQ(doc->calls[0], c.call) << c.line;
    }
    // Out of range, missing, or a prefix of a command: nothing reaches the
    // document, and a bad number is reported by the dispatcher.
    doc->calls.clear();
    EXPECT_NE(run("/mirror event 5").find("Error: Module=mirror, ResultCode=-2147483648"), std::string::npos);
    EXPECT_NE(run("/mirror chmod 2").find("ResultCode=-2147483648"), std::string::npos);
    EXPECT_NE(run("/mirror chactive").find("ResultCode=-2147483648"), std::string::npos);
    run("/mirror ev 0");
    EXPECT_TRUE(doc->calls.empty());
    // A command followed by "?" shows its help and does not run.
    const std::string help = run("/mirror event ?");
    EXPECT_NE(help.find("<event help>---------\n\nイベント処理を行います。"), std::string::npos);
    EXPECT_TRUE(doc->calls.empty());
}

TEST_F(MirrorFixture, CheckInfoAndHelpPrintTheDocumentState)
{
    const std::string check = run("/mirror check");
    EXPECT_NE(check.find("状況確認。\nOK\n複数アクティブ確認....NG\nスタンバイ単独確認....OK\n"), std::string::npos);
    EXPECT_EQ(doc->calls, std::vector<std::string>{"dump"});
    const std::string info = run("/mirror info");
    EXPECT_NE(info.find("ActiveDSP err[0x0], unitID[0x101], unitOrder[0]\n"), std::string::npos);
    EXPECT_NE(info.find("StandbyDSP err[0x80000000], unitID[0x0], unitOrder[0]\n"), std::string::npos);
    const std::string help = run("/mirror ?");
    EXPECT_NE(help.find("\n<DSP help>------\n\nevent\tイベントを通知する\n"), std::string::npos);
    EXPECT_NE(help.find("chactive\tアクティブDSP変更を擬似的に行う(Offline用)\n\t\n?\tヘルプ\n\n----------------\n"),
        std::string::npos);
    // Without a registered document every request answers not ready.
    Mirroring::resetMirroringDoc();
    EXPECT_NE(run("/mirror event 0").find("ResultCode=-2147483648"), std::string::npos);
    EXPECT_NE(run("/mirror check").find("状況確認。\nNG\n"), std::string::npos);
}

// "info" first lists each engine's connection from the system information:
// its DSP, 24 I/O units and 2 surface I/O units.
TEST_F(MirrorFixture, InfoListsEachEnginesConnectionsFromTheSystemInformation)
{
    ASSERT_EQ(krnl_createSysInfo(), 0u);
    ASSERT_EQ(krnl_createSysInfoRoot(krnl_getSysInfo()), 0u);
    SysInfo* info = krnl_getSysInfo();
    ASSERT_EQ(info->setInt("Communication", 0, "TargetUnitID", 0, 0x101), 0u);
    ASSERT_EQ(info->setInt("Communication", 0, "ConnectProgress", 0, 5), 0u);
    ASSERT_EQ(info->setInt("Communication", 0, "TargetTARNID", 0, 0x205), 0u);
    ASSERT_EQ(info->setInt("Communication", 0, "ConnectTARNProgress", 0, 4), 0u);
    ASSERT_EQ(info->setInt("Communication", 1, "TargetUnitID", 0, 0x106), 0u);
    ASSERT_EQ(info->setInt("Communication", 1, "ConnectProgress", 0, 3), 0u);
    ASSERT_EQ(info->setInt("Communication", 1, "TargetTARNID", 0, 23), 0u);
    ASSERT_EQ(info->setInt("Communication", 1, "TargetTARNID", 23, 0x20C), 0u);
    ASSERT_EQ(info->setInt("Communication", 1, "ConnectTARNProgress", 23, 2), 0u);
    ASSERT_EQ(info->setInt("Communication", 1, "TargetCSIOID", 1, 0x302), 0u);
    ASSERT_EQ(info->setInt("Communication", 1, "ConnectCSIOProgress", 1, 1), 0u);
    const std::string text = run("/mirror info");
    krnl_deleteSysInfo();
    std::string idle;
    for (int i = 1; i < 23; ++i)
        idle += "\tIO[" + std::to_string(i) + "] unitID[0x0], progress[0]\n";
    const std::string expected = "Engine Number[0]\n"
                                 "\tDSP unitID[0x101], progress[5]\n"
                                 "\tIO[0] unitID[0x205], progress[4]\n"
                                 + idle
                                 + "\tIO[23] unitID[0x0], progress[0]\n"
                                   "\tCSIO[0] unitID[0x0], progress[0]\n"
                                   "\tCSIO[1] unitID[0x0], progress[0]\n"
                                   "Engine Number[1]\n"
                                   "\tDSP unitID[0x106], progress[3]\n"
                                   "\tIO[0] unitID[0x17], progress[0]\n"
                                 + idle
                                 + "\tIO[23] unitID[0x20c], progress[2]\n"
                                   "\tCSIO[0] unitID[0x0], progress[0]\n"
                                   "\tCSIO[1] unitID[0x302], progress[1]\n"
                                   "ActiveDSP err[0x0], unitID[0x101], unitOrder[0]\n"
                                   "StandbyDSP err[0x80000000], unitID[0x0], unitOrder[0]\n";
    EXPECT_EQ(text, expected);
}

TEST(PlatformModules, InterlockedOperationsReportOldAndNewValues)
{
    Output out;
    DebugMonitor monitor(nullptr);
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"/oswrap increment 123", "Interlocked Increment Done from 123 to 124\n\n"},
        {"/oswrap decrement 123", "Interlocked Decrement Done 123 to 122\n\n"},
        {"/oswrap exchange 123 456", "Interlocked Exchange Done from 123 to 456 \n\n"},
        {"/oswrap compareexchange 10 888 10",
            "Interlocked CompareExchange Comparison Result 10 = 10 \n"
            "Interlocked CompareExchange Done from 10 to 888 \n\n"},
        {"/oswrap compareexchange 10 888 100",
            "Interlocked CompareExchange Comparison Result 10 != 100 \n"
            "Interlocked CompareExchange : No change of value 10 \n\n"},
        {"/oswrap exchange 5", "Error: Module=oswrap, ResultCode=-2147483648\n"},
        {"/oswrap t", "Enter : compareexchange p_target ValueToSet ValueToCompare\n\n"},
    };
    for (const Case& c : cases) {
        out.text.clear();
        monitor.executeLine(c.line);
        EXPECT_NE(out.text.find(c.expected), std::string::npos) << c.line << "\n" << out.text;
    }
}

TEST(PlatformModules, EvlogQueuesEntriesAndListedModulesReport)
{
    Output out;
    DebugMonitor monitor(nullptr);
    eventBuf_reset();
    monitor.executeLine("/evlog evset 3 hello");
    EXPECT_NE(out.text.find("sendCount=1, eventBuf_putLog()=0\nevset: OK.\n"), std::string::npos) << out.text;
    SystemLogEntry entry{};
    ASSERT_EQ(eventBuf_takeLog(&entry), 0u);
    EXPECT_EQ(entry.level, 3);
    EXPECT_STREQ(entry.text, "hello");

    // The text is taken as text, never as a format.
    monitor.executeLine("/evlog evset 1 %s%n");
    ASSERT_EQ(eventBuf_takeLog(&entry), 0u);
    EXPECT_STREQ(entry.text, "%s%n");

    monitor.executeLine("/evlog evset 2 x 3");
    EXPECT_EQ(eventBuf_getWaitingCount(), 3u);
    ASSERT_EQ(eventBuf_takeLog(&entry), 0u);
    EXPECT_EQ(std::string(entry.text).substr(0, 6), "000-00");
    EXPECT_EQ(std::strlen(entry.text), 78u);
    eventBuf_reset();

    // A level of 6 or more is dropped silently.
    out.text.clear();
    monitor.executeLine("/evlog evset 6 x");
    EXPECT_EQ(eventBuf_getWaitingCount(), 0u);
    EXPECT_EQ(out.text.find("sendCount"), std::string::npos);

    monitor.executeLine("/evlog evtest 0");
    EXPECT_EQ(eventBuf_getWaitingCount(), 8u);
    eventBuf_reset();

    out.text.clear();
    monitor.executeLine("/evlog ?");
    EXPECT_NE(out.text.find("Module Command help -----------------\n?              :: Print this help.\n"),
        std::string::npos)
        << out.text;
    out.text.clear();
    monitor.executeLine("/evlog nothing");
    EXPECT_EQ(out.text, "Error: no such command.\n");
    out.text.clear();
    monitor.executeLine("/usb topology");
    EXPECT_EQ(out.text, "topology: OK.\n");
}

// The monitor's "mms" module over a memory published in the item registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "DebugMonitor.h"
#include "PlatformModules.h"
#include "olib_log.h"
#include "registry_support.h"

using namespace DebugMonitorModule;

namespace mms_module_test {

struct MmsMonitor : ::testing::Test {
    std::string text;
    DebugMonitor monitor{nullptr};
    devctrl_test::FreshBroker registry;
    devctrl_test::Memory memory;
    void SetUp() override
    {
        dbgc_setOutputMode(1);
        olib_setLogSink(&MmsMonitor::sink, this);
        ASSERT_EQ(registry.broker().addFieldItem(&memory.field, "Mixing", DeviceControl::Broker::kAccessAll, 0), 0u);
    }
    void TearDown() override
    {
        resetMmsModule();
        olib_setLogSink(nullptr, nullptr);
    }
    static void sink(void* context, const char* line) { static_cast<MmsMonitor*>(context)->text += line; }
    int32_t state_ = 0;
    std::string run(const char* line)
    {
        text.clear();
        monitor.executeLine(line);
        return text;
    }
};

} // namespace mms_module_test

using namespace mms_module_test;

TEST_F(MmsMonitor, ReadsWritesAndSelectsFacadesByName)
{
    const struct {
        const char* line;
        const char* output;
    } cases[] = {
        // Without a current facade each command borrows the mixing memory's.
        {"/mms set -ad InputChannel/Level:2,0 640", ""},
        {"/mms get InputChannel/Level:2,0", "640\n"},
        {"/mms set -ap InputChannel/Name:1,0 \"Lead Vox\"", ""},
        {"/mms get -a InputChannel/Name:1,0", "Lead Vox\n"},
        {"/mms set -ad Nowhere:2,0 5", "failed to set parameter.\n"},
        // A sixth index leaves the path without indices.
        {"/mms get InputChannel/Level:2,0,0,0,0,0", "failed to get parameter.\n"},
        {"/mms facade", "current facade is not selected.\n"},
        {"/mms root", "Error: Module=mms, ResultCode=-2147483648\n"},
        {"/mms facade -s Mixing", "Facade: Mixing\n"},
        {"/mms facade", "Mixing\n"},
        {"/mms root", "RootId for 0: Mixing\n"},
        {"/mms facade -r", ""},
        {"/mms facade", "current facade is not selected.\n"},
        {"/mms hsize", "Dump Header Size: 48\nRoot Tag Size: 88\nCollection Tag Size: 48\nParameter Tag Size: 32\n"},
        {"/mms sett", ""},
        {"/mms get ?", "<get help>---------\n\nパラメータを取得します\n\n<使用例>\nパラメータを取得する。\n"
                       "get InputChannel/PEQ/Bank/Band/Gain:40,0,1,3,0\n\n\n-----------------\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.line), c.output) << c.line;
    EXPECT_EQ(memory.level(2), 640);

    // An export of one channel imports over another.
    EXPECT_EQ(run("/mms export -a InputChannel:2"), "InputChannel export success.\n");
    EXPECT_EQ(run("/mms import -a InputChannel:3"), "InputChannel import success.\n");
    EXPECT_EQ(memory.level(3), 640);
}

TEST_F(MmsMonitor, NothingAnswersWithoutAMemory)
{
    DeviceControl::Broker::getInstance().reset();
    EXPECT_EQ(run("/mms get InputChannel/Level:2,0"),
              "No facade available.\nfailed to get parameter.\nError: Module=mms, ResultCode=-2147483648\n");
    EXPECT_EQ(run("/mms set -ad InputChannel/Level:2,0 1"), "No facade available.\n");
}

TEST_F(MmsMonitor, PrmListsTheChildrenOfACollectionOfTheCurrentFacade)
{
    // Only a current facade is listed: the mixing memory is not borrowed.
    EXPECT_EQ(run("/mms prm -a InputChannel"), "");
    const struct {
        const char* line;
        const char* output;
    } cases[] = {
        {"/mms prm -Fa Mixing InputChannel", "Facade: Mixing\nLevel\nName\n"},
        {"/mms Prm", "InputChannel\nBank\n"},
        {"/mms prm -ra InputChannel:1,0", "Level\nName\n"},
        {"/mms prm -r", "InputChannel/Level\nInputChannel/Name\nBank/Scene\n"},
        {"/mms prm -ar Bank", "Scene\n"},
        // A leaf has no children: its own part after the start path.
        {"/mms prm -a Bank/Scene", "\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.line), c.output) << c.line;
}

TEST_F(MmsMonitor, SpeedHoldsOneSubscribedFacadeUntilUnsubscribed)
{
    const struct {
        const char* line;
        const char* output;
    } cases[] = {
        {"/mms speed search_prm 5 Mixing", "Facade is NULL!!!\n"},
        {"/mms speed unsubscribe 5 Mixing", "Unsubscribe result: 00000000\n"},
        {"/mms speed subscribe 5 Nowhere", "getFacade(Nowhere, 5) - Failure (80000006)\n"},
        {"/mms speed sub 5 Mixing", "getFacade(Mixing, 5) - Success\n"},
        {"/mms speed c 5 Mixing", "SearchChannel operation needs StrAddr input.\n"},
        {"/mms speed c 5 Mixing NoSuchPath", "SearchChannel operation needs StrAddr input.\n"},
        {"/mms speed other 5 Mixing", ""},
        {"/mms speed uns 5 Mixing", "Unsubscribe result: 00000000\n"},
        {"/mms speed sp 5 Mixing", "Facade is NULL!!!\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.line), c.output) << c.line;
}

TEST_F(MmsMonitor, SpeedCountsTheSearchesOfTheSubscribedFacade)
{
    ASSERT_EQ(run("/mms speed sub 5 Mixing"), "getFacade(Mixing, 5) - Success\n");
    // Mixing: InputChannel {Level, Name}, Bank {Scene}.
    const struct {
        const char* line;
        const char* count;
    } cases[] = {
        {"/mms speed search_prm 5 Mixing", "3 times"},
        {"/mms speed p 5 Mixing Mixing", "3 times"},
        {"/mms speed p 5 Mixing NoSuchRoot", "0 times"},
        {"/mms speed c 5 Mixing InputChannel", "1 times"},
        {"/mms speed search_channels 5 Mixing InputChannel/Level Mixing", "2 times"},
        {"/mms speed sc 5 Mixing Bank/Scene", "0 times"},
    };
    for (const auto& c : cases) {
        const std::string out = run(c.line);
        EXPECT_EQ(out.rfind(std::string(c.count) + " search takes ", 0), 0u) << c.line << ": " << out;
        EXPECT_EQ(out.substr(out.size() - 13), "ms duration.\n") << c.line << ": " << out;
    }
}

TEST_F(MmsMonitor, AccessorExportCopiesThePartAtOneAddressToAnother)
{
    ASSERT_EQ(run("/mms set -ad InputChannel/Level:2,0 640"), "");
    ASSERT_EQ(run("/mms set -ap InputChannel/Name:2,0 Kick"), "");
    ASSERT_EQ(run("/mms set -ad InputChannel/Level:1,0 320"), "");
    const struct {
        const char* line;
        const char* output;
    } cases[] = {
        {"/mms accessor export -aa InputChannel:2 InputChannel:3", ""},
        {"/mms accessor export -RaRa Mixing InputChannel:1 Mixing InputChannel:0", ""},
        {"/mms accessor export -aa Nowhere:2 InputChannel:3", "Error: Module=mms, ResultCode=-2147483642\n"},
        {"/mms accessor export -RaRa Mixing InputChannel:1 Other InputChannel:0",
         "Error: Module=mms, ResultCode=-2147483642\n"},
        {"/mms accessor export", "Error: Module=mms, ResultCode=-2147483648\n"},
        {"/mms accessor import -aa InputChannel:1 InputChannel:2", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.line), c.output) << c.line;
    EXPECT_EQ(memory.level(3), 640);
    EXPECT_EQ(run("/mms get -a InputChannel/Name:3,0"), "Kick\n");
    EXPECT_EQ(memory.level(0), 320);
    // Only the addressed channels changed.
    EXPECT_EQ(memory.level(2), 640);
    EXPECT_EQ(memory.level(1), 320);
}

// The owner of a memory takes it down: a facade the module holds is given
// back while the owner asks, whoever runs the monitor, so the owner's next
// attempt removes the memory.
TEST_F(MmsMonitor, GivesBackTheFacadesOfAMemoryBeingWithdrawn)
{
    const struct {
        const char* hold;
        const char* held;
        const char* check;
        const char* released;
    } cases[] = {
        {"/mms facade -s Mixing", "Facade: Mixing\n", "/mms facade", "current facade is not selected.\n"},
        {"/mms speed sub 5 Mixing", "getFacade(Mixing, 5) - Success\n", "/mms speed sp 5 Mixing",
         "Facade is NULL!!!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hold);
        ASSERT_EQ(registry.broker().getItemState(&state_, "Mixing"), 0u);
        // The monitor runs on a task other than the owner's.
        devctrl_test::asOtherTask([&] { EXPECT_EQ(run(c.hold), c.held); });
        registry.notifier.take();
        MMS::IField* field = nullptr;
        EXPECT_EQ(registry.broker().removeFieldItem(&field, "Mixing"), 0x80000004u);
        const auto told = registry.notifier.take();
        EXPECT_NE(std::find(told.begin(), told.end(), std::make_pair(uint32_t(devctrl_test::ownTaskId()), 2u)),
                  told.end());
        EXPECT_EQ(registry.broker().removeFieldItem(&field, "Mixing"), 0u);
        EXPECT_EQ(field, &memory.field);
        EXPECT_EQ(run(c.check), c.released);
        ASSERT_EQ(registry.broker().addFieldItem(&memory.field, "Mixing", DeviceControl::Broker::kAccessAll, 0), 0u);
    }
}

// A withdrawal told while a monitor line runs in another thread is left to
// that line as it ends: the owner never waits for it, and the facade is
// never given back under a running command.
TEST_F(MmsMonitor, AWithdrawalDuringAMonitorLineIsHandledWhenTheLineEnds)
{
    std::atomic<bool> selected{false}, stop{false};
    std::thread monitorThread([&] {
        DebugMonitor own(nullptr);
        own.executeLine("/mms facade -s Mixing");
        own.executeLine("/mms speed sub 9 Mixing");
        selected = true;
        while (!stop)
            own.executeLine("/mms get InputChannel/Level:1,0");
    });
    while (!selected)
        std::this_thread::yield();
    MMS::IField* field = nullptr;
    uint32_t r = registry.broker().removeFieldItem(&field, "Mixing");
    // Each retry follows the owner's notice that the last user let go, as
    // device control's does; a facade kept forever leaves it waiting.
    while (r != 0) {
        bool lastUserGone = false;
        for (const auto& [task, kind] : registry.notifier.take())
            lastUserGone = lastUserGone || kind == 2;
        if (!lastUserGone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        else
            r = registry.broker().removeFieldItem(&field, "Mixing");
    }
    stop = true;
    monitorThread.join();
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(run("/mms facade"), "current facade is not selected.\n");
    EXPECT_EQ(run("/mms speed sp 9 Mixing"), "Facade is NULL!!!\n");
}

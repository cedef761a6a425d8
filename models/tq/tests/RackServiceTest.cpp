// The rack service thread: its command queue and adapter, the TQ rack's
// controller behind it, and the rack driven from the conversion worker and
// the service thread at once, as the program drives it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "CoralRack.h"
#include "RackGeometry.h"
#include "RackService.h"

namespace {

using namespace tq::rack;

constexpr MMS::Result kFail = 0x80000000u;

// What a controller was asked, in order, and on which thread.
struct Log {
    std::mutex mutex;
    std::vector<HostCommand> calls;
    std::thread::id madeOn, deletedOn;
    std::vector<HostCommand> take()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
};

class RecordingController final : public IRackServiceController {
public:
    RecordingController(ISystemAdapter& adapter, Log& log) : adapter_(adapter), log_(log)
    {
        std::lock_guard lock(log_.mutex);
        log_.madeOn = std::this_thread::get_id();
    }
    ~RecordingController() override
    {
        std::lock_guard lock(log_.mutex);
        log_.deletedOn = std::this_thread::get_id();
    }
    MMS::Result synchronizeUnit(int32_t client, uint32_t unit) override { return record({3, client, 0, int32_t(unit)}); }
    MMS::Result switchMode(uint32_t unit, int32_t mode, int32_t rate) override
    {
        record({1, mode, rate, int32_t(unit)});
        // As the rack's own controller: a switch to mode 1 asks for a refresh.
        adapter_.notifyModeChanged(mode, 0);
        // A failing command does not stop the thread.
        return kFail;
    }
    MMS::Result refreshUnit(int32_t client, uint32_t unit, int32_t flag) override
    {
        return record({2, client, flag, int32_t(unit)});
    }

private:
    MMS::Result record(const HostCommand& c)
    {
        std::lock_guard lock(log_.mutex);
        log_.calls.push_back(c);
        return 0;
    }
    ISystemAdapter& adapter_;
    Log& log_;
};

RackControllerFactory Recording(Log& log)
{
    return [&log](ISystemAdapter& adapter) { return std::make_unique<RecordingController>(adapter, log); };
}

bool Same(const HostCommand& a, const HostCommand& b)
{
    return a.type == b.type && a.a == b.a && a.b == b.b && a.c == b.c;
}

void ExpectCalls(const std::vector<HostCommand>& got, const std::vector<HostCommand>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t n = 0; n < want.size(); ++n)
        EXPECT_TRUE(Same(got[n], want[n])) << "call " << n << ": " << got[n].type << " " << got[n].a << " "
                                           << got[n].b << " " << got[n].c;
}

TEST(RackService, WithoutAThreadNothingIsQueued)
{
    Log log;
    SystemAdapter adapter(Recording(log));
    EXPECT_EQ(adapter.postSetMode(0, 1, 1), kFail);
    EXPECT_EQ(adapter.postRefresh(2, 1), kFail);
    EXPECT_EQ(adapter.requestSynchronize(2), kFail);
    EXPECT_EQ(adapter.startHostThread(), kFail);
    EXPECT_EQ(adapter.stopHostThread(), kFail);
    EXPECT_EQ(adapter.waitUntilIdle(), kFail);
    ASSERT_EQ(adapter.createHostThread(), 0u);
    ASSERT_EQ(adapter.startHostThread(), 0u);
    ASSERT_EQ(adapter.waitUntilIdle(), 0u);
    EXPECT_TRUE(log.take().empty());
}

TEST(RackService, CommandsPostedBeforeTheStartRunInOrderAndModeOneAddsOneRefresh)
{
    Log log;
    RackThreadTable threads;
    SystemAdapter adapter(Recording(log), &threads);
    ASSERT_EQ(adapter.createHostThread(), 0u);
    adapter.postSetMode(0, 0, 1);
    adapter.postSetMode(0, 1, 1);
    // Another caller than the service thread asks no synchronisation.
    EXPECT_EQ(adapter.requestSynchronize(0), 0u);
    adapter.requestSynchronize(2);
    // A second create keeps the thread and what it holds.
    EXPECT_EQ(adapter.createHostThread(), 0u);
    EXPECT_EQ(adapter.notifyModeChanged(0, 0), 0u);
    EXPECT_TRUE(log.take().empty());
    ASSERT_EQ(adapter.startHostThread(), 0u);
    ASSERT_EQ(adapter.waitUntilIdle(), 0u);
    // Mode 0 asks for nothing; mode 1 queues its refresh behind what waits.
    ExpectCalls(log.take(), {{1, 0, 1, 0}, {1, 1, 1, 0}, {3, 2, 0, 0}, {2, 2, 1, 0}});
    EXPECT_NE(log.madeOn, std::this_thread::get_id());
    // It registered as rack thread 2, on its own thread: here is not it.
    uint32_t n = 99;
    EXPECT_EQ(threads.findRackThreadIndex(&n), kFail);

    adapter.postRefresh(5, 0);
    adapter.waitUntilIdle();
    EXPECT_TRUE(Same(log.take().back(), {2, 5, 0, 0}));
}

TEST(RackService, UnknownCommandsAreTakenAndIgnored)
{
    Log log;
    SystemAdapter adapter(Recording(log));
    RackServiceThread thread(adapter, nullptr, Recording(log), nullptr);
    for (int32_t type : {0, 4, -1})
        thread.postCommand({type, 2, 1, 0});
    thread.postCommand({HostCommand::Refresh, 2, 0, 0});
    HostCommand first;
    ASSERT_TRUE(thread.takeCommand(&first));
    EXPECT_TRUE(Same(first, {0, 2, 1, 0}));
    ASSERT_TRUE(thread.start());
    EXPECT_FALSE(thread.start());
    thread.waitUntilIdle();
    ExpectCalls(log.take(), {{2, 2, 0, 0}});
    EXPECT_FALSE(thread.takeCommand(&first));
}

TEST(RackService, StopReturnsOnceTheWaitingThreadHasEndedAndDroppedItsController)
{
    Log log;
    {
        SystemAdapter adapter(Recording(log));
        adapter.createHostThread();
        adapter.startHostThread();
        adapter.waitUntilIdle();
        // Waiting with an empty queue: the stop must still wake it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(adapter.stopHostThread(), 0u);
        std::lock_guard lock(log.mutex);
        EXPECT_NE(log.deletedOn, std::thread::id());
        EXPECT_EQ(log.deletedOn, log.madeOn);
        EXPECT_NE(log.deletedOn, std::this_thread::get_id());
    }
    // An adapter destroyed with its thread running stops it.
    Log running;
    {
        SystemAdapter adapter(Recording(running));
        adapter.createHostThread();
        adapter.startHostThread();
        adapter.postRefresh(2, 1);
    }
    std::lock_guard lock(running.mutex);
    EXPECT_NE(running.deletedOn, std::thread::id());
}

TEST(RackService, RateCodes)
{
    for (int32_t code : {0, 4, 8, 12, 16})
        EXPECT_EQ(sampleRateOfCode(code), 44100) << code;
    for (int32_t code : {1, 2, 3, 5, 17, -1})
        EXPECT_EQ(sampleRateOfCode(code), 48000) << code;
}

size_t ThreadsOfThisProcess()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

std::string InstanceName(CoralRack& rack, uint32_t slot)
{
    std::string name;
    rack.host().getPluginName(0, int32_t(slot), 0, &name);
    return name;
}

TEST(RackService, TheRackStartsItsThreadRunningAndLeavesNoThreadBehind)
{
    // A sanitizer's own helper thread starts with the first thread: one rack
    // made and gone before counting leaves only ours to count.
    {
        MMS::Result r = 1;
        CoralRack::Start(&r, TQ_PROGRAM_FOLDER);
    }
    const size_t before = ThreadsOfThisProcess();
    {
        MMS::Result r = 1;
        auto rack = CoralRack::Start(&r, TQ_PROGRAM_FOLDER);
        ASSERT_TRUE(rack);
        ASSERT_EQ(rack->hostStatus(), 0);
        EXPECT_GT(rack->pluginCount(), 0u);
        EXPECT_EQ(ThreadsOfThisProcess(), before + 1);

        // What a file leaves: the memory names a plug-in no instance runs.
        // The thread's first work is over when Start returns: it does not
        // pick up what the worker writes afterwards unless asked.
        CKestrelParameterAccessor& memory = rack->accessor();
        memory.setRackPluginName(2, "Q58 Dual");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(InstanceName(*rack, 2), "");
        memory.setRackPluginName(2, "Q58 Dual");
        memory.setRackParameter(2, 1, 15, 615);
        memory.setRackBypass(2, 1, 1);
        EXPECT_EQ(InstanceName(*rack, 2), "");
        ASSERT_EQ(rack->service().postRefresh(0, 1), 0u);
        ASSERT_EQ(rack->service().waitUntilIdle(), 0u);
        EXPECT_EQ(InstanceName(*rack, 2), "Q58 Dual");
        int32_t value = 0;
        EXPECT_EQ(rack->host().getParameter(0, 2, 1, 15, 0, &value), 0);
        EXPECT_EQ(value, 615);
        EXPECT_EQ(rack->host().getBypass(0, 2, 1, 0, &value), 0);
        EXPECT_EQ(value, 1);
        // The refresh only reads the memory: a value the plug-in would
        // start from otherwise stays as the file left it.
        memory.getRackParameter(&value, 2, 0, 3);
        EXPECT_EQ(value, 0);
    }
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}

TEST(RackService, WithoutPluginsTheRackStillStartsAndStops)
{
    const auto empty = std::filesystem::temp_directory_path() / "tq-rack-service-no-plugins";
    std::filesystem::create_directories(empty);
    MMS::Result r = 1;
    auto rack = CoralRack::Start(&r, empty.string());
    ASSERT_TRUE(rack);
    EXPECT_LT(rack->hostStatus(), 0);
    EXPECT_EQ(rack->pluginCount(), 0u);
    rack->accessor().setRackPluginName(1, "Q58 St");
    EXPECT_EQ(rack->service().postRefresh(0, 1), 0u);
    EXPECT_EQ(rack->service().waitUntilIdle(), 0u);
    std::string name;
    rack->accessor().getRackPluginName(&name, 1);
    EXPECT_EQ(name, "Q58 St");
}

// The conversion worker makes the model's rack and writes its slots while
// the service thread refreshes the running plug-ins from the same memory.
TEST(RackService, TheWorkerAndTheServiceThreadShareTheRack)
{
    // One-slot plug-ins only: a two-slot one named at an odd slot cannot run there.
    const char* names[] = {"Sextant2625 St", "Lum-3C Dual", "TBK6 St", "Sextant2610 Dual"};
    std::atomic<bool> done{false};
    std::unique_ptr<CoralRack> rack;
    std::mutex made;
    std::thread worker([&] {
        MMS::Result r = 1;
        auto own = CoralRack::Start(&r, TQ_PROGRAM_FOLDER);
        {
            std::lock_guard lock(made);
            rack = std::move(own);
        }
        if (!rack || rack->hostStatus() < 0) {
            done = true;
            return;
        }
        for (int round = 0; round < 24; ++round) {
            const uint32_t slot = uint32_t(round % 8);
            rack->setSlotPluginName(slot, names[round % 4]);
            rack->setSlotParameter(slot, 0, uint32_t(round % 10), 100 + round);
            rack->setSlotBypass(slot, 0, round % 2);
            rack->accessor().setRackParameter((slot + 3) % 8, 0, 1, round);
            if (round % 5 == 0)
                rack->setSlotPluginName((slot + 1) % 8, "");
        }
        done = true;
    });
    // The program posts from the service thread itself; refreshes posted
    // from here meet the worker just as those would.
    while (!done) {
        std::lock_guard lock(made);
        // One refresh at a time, as the program never queues a pile of them.
        if (rack) {
            rack->service().postRefresh(2, 1);
            rack->service().waitUntilIdle();
        }
        std::this_thread::yield();
    }
    worker.join();
    ASSERT_TRUE(rack);
    ASSERT_EQ(rack->hostStatus(), 0);
    rack->service().postRefresh(2, 1);
    rack->service().waitUntilIdle();
    // Once both are quiet, every running plug-in is the one the memory names.
    for (uint32_t slot = 0; slot < kRackSlots; ++slot) {
        std::string memory;
        rack->accessor().getRackPluginName(&memory, slot);
        EXPECT_EQ(InstanceName(*rack, slot), memory) << slot;
    }
    rack.reset();
}

} // namespace

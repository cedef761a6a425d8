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
#include "RackController.h"
#include "RackMode.h"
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

uint32_t InstanceValue(CoralRack& rack, uint32_t slot, uint32_t side, uint32_t number)
{
    uint32_t value = 0xDEADu;
    rack.racks().host->getParameterValue(0, int32_t(slot), int32_t(side), number, &value);
    return value;
}

int32_t MemoryValue(CoralRack& rack, uint32_t slot, uint32_t side, uint32_t number)
{
    int32_t value = -1;
    rack.accessor().getRackParameter(&value, slot, side, number);
    return value;
}

std::unique_ptr<CoralRack> RunningRack()
{
    MMS::Result r = 1;
    auto rack = CoralRack::Start(&r, TQ_PROGRAM_FOLDER);
    if (rack && rack->hostStatus() < 0)
        return nullptr;
    return rack;
}

TEST(RackService, TheStartRegistersItsChangeClientsAndEndsInModeOne)
{
    auto rack = RunningRack();
    ASSERT_TRUE(rack);
    EXPECT_EQ(rack->mode(), 1);
    // Clients 2 and 3 keep marks already: a second registration is refused.
    for (uint32_t client : {2u, 3u})
        EXPECT_NE(rack->mixing().registerEventFlags(0, client, 1, false) & kFail, 0u) << client;
    EXPECT_EQ(rack->mixing().registerEventFlags(0, 4, 1, false), 0u);
}

TEST(RackService, TheRacksControllerServesUnitZeroOnly)
{
    auto rack = RunningRack();
    ASSERT_TRUE(rack);
    RackMode mode;
    auto controller = makeRackServiceController(
        rack->service(), {rack->accessor(), rack->racks(), rack->host(), mode, nullptr});
    // Unit 1 has no rack memory: nothing to refresh, nothing to walk.
    EXPECT_EQ(controller->refreshUnit(2, 1, 1), 0u);
    EXPECT_EQ(controller->synchronizeUnit(2, 1), kFail);
    for (uint32_t unit : {2u, 7u}) {
        EXPECT_EQ(controller->refreshUnit(2, unit, 1), kFail) << unit;
        EXPECT_EQ(controller->synchronizeUnit(2, unit), kFail) << unit;
        EXPECT_EQ(controller->switchMode(unit, 1, 1), kFail) << unit;
    }
    // Refused switches leave the mode unset; a mode other than 0 and 1 is no switch.
    EXPECT_EQ(mode.mode(), RackMode::kUnset);
    EXPECT_EQ(controller->switchMode(0, 3, 1), 0u);
    EXPECT_EQ(mode.mode(), RackMode::kUnset);
    EXPECT_EQ(controller->switchMode(0, 0, 1), 0u);
    EXPECT_EQ(mode.mode(), 0);
}

// A refresh copies the slot through the staging tree and takes the slot's
// marks with it: a later walk does not send what the plug-in has already.
TEST(RackService, ARefreshTakesTheSlotsChangesSoTheWalkDoesNotSendThemAgain)
{
    auto rack = RunningRack();
    ASSERT_TRUE(rack);
    CKestrelParameterAccessor& memory = rack->accessor();
    memory.setRackPluginName(1, "TBK6 St");
    memory.setRackParameter(1, 0, 2, 77);
    memory.setRackBypass(1, 0, 1);
    ASSERT_EQ(rack->refreshFromMemory(), 0u);
    EXPECT_EQ(InstanceValue(*rack, 1, 0, 2), 77u);
    int32_t bypass = 0;
    EXPECT_EQ(rack->host().getBypass(0, 1, 0, 0, &bypass), 0);
    EXPECT_EQ(bypass, 1);
    // The plug-in moves on by itself; the memory's old change is not replayed.
    ASSERT_EQ(rack->racks().host->setParameterValue(0, 1, 0, 2, 5), 0);
    ASSERT_EQ(rack->synchronize(), 0u);
    EXPECT_EQ(InstanceValue(*rack, 1, 0, 2), 5u);
}

TEST(RackService, ChangesReachThePluginsOnlyInModeOne)
{
    auto rack = RunningRack();
    ASSERT_TRUE(rack);
    CKestrelParameterAccessor& memory = rack->accessor();
    memory.setRackPluginName(3, "Lum-3C Dual");
    ASSERT_EQ(rack->refreshFromMemory(), 0u);
    const uint32_t before = InstanceValue(*rack, 3, 1, 1);

    RackMode stopped;
    ASSERT_EQ(stopped.storeMode(0), 0u);
    EXPECT_NE(stopped.storeMode(2) & kFail, 0u);
    EXPECT_EQ(stopped.mode(), 0);
    memory.setRackParameter(3, 1, 1, 432);
    int reported = 0;
    ASSERT_EQ(RackController(memory, rack->racks(), rack->host(), &stopped).synchronize([&](uint8_t) { ++reported; }),
              0u);
    EXPECT_EQ(InstanceValue(*rack, 3, 1, 1), before);
    EXPECT_EQ(reported, 0);
    // Taken in mode 0: mode 1 does not send it later.
    ASSERT_EQ(rack->synchronize(), 0u);
    EXPECT_EQ(InstanceValue(*rack, 3, 1, 1), before);
    memory.setRackParameter(3, 1, 1, 123);
    ASSERT_EQ(rack->synchronize([&](uint8_t) { ++reported; }), 0u);
    EXPECT_EQ(InstanceValue(*rack, 3, 1, 1), 123u);
    EXPECT_EQ(reported, 1);

    // The service thread's synchronisation forwards the change alone: what
    // the plug-in moved to by itself elsewhere stays.
    rack->racks().host->setParameterValue(0, 3, 1, 2, 7);
    memory.setRackParameter(3, 1, 1, 321);
    ASSERT_EQ(rack->service().requestSynchronize(2), 0u);
    ASSERT_EQ(rack->service().waitUntilIdle(), 0u);
    EXPECT_EQ(InstanceValue(*rack, 3, 1, 1), 321u);
    EXPECT_EQ(InstanceValue(*rack, 3, 1, 2), 7u);
}

// A switch to mode 1 lets the memory take what the running plug-ins hold,
// but never over a slot the worker wrote that its plug-in has not taken.
TEST(RackService, ModeOneRewritesRunningSlotsButKeepsWhatTheWorkerWrote)
{
    auto rack = RunningRack();
    ASSERT_TRUE(rack);
    CKestrelParameterAccessor& memory = rack->accessor();
    memory.setRackPluginName(1, "TBK6 St");
    memory.setRackPluginName(2, "Sextant2625 Dual");
    memory.setRackParameter(2, 1, 4, 40);
    ASSERT_EQ(rack->refreshFromMemory(), 0u);
    // The plug-ins move on by themselves.
    rack->racks().host->setParameterValue(0, 1, 0, 4, 11);
    rack->racks().host->setParameterValue(0, 2, 1, 4, 22);
    // The worker writes slot 2 before its plug-in follows.
    memory.setRackParameter(2, 1, 5, 555);

    ASSERT_EQ(rack->service().postSetMode(0, 0, 1), 0u);
    ASSERT_EQ(rack->service().waitUntilIdle(), 0u);
    EXPECT_EQ(rack->mode(), 0);
    // Mode 0 rewrites nothing.
    EXPECT_EQ(MemoryValue(*rack, 1, 0, 4), 0);
    ASSERT_EQ(rack->service().postSetMode(0, 1, 4), 0u);
    ASSERT_EQ(rack->service().waitUntilIdle(), 0u);
    EXPECT_EQ(rack->mode(), 1);
    EXPECT_EQ(MemoryValue(*rack, 1, 0, 4), 11);
    EXPECT_EQ(MemoryValue(*rack, 2, 1, 5), 555);
    EXPECT_EQ(MemoryValue(*rack, 2, 1, 4), 40);
    // The refresh the switch queued gave slot 2's plug-in the memory.
    EXPECT_EQ(InstanceValue(*rack, 2, 1, 5), 555u);
    EXPECT_EQ(InstanceValue(*rack, 2, 1, 4), 40u);
    // Slots without an instance keep the memory's name.
    memory.setRackPluginName(6, "Not a plug-in");
    rack->service().postSetMode(0, 0, 1);
    rack->service().postSetMode(0, 1, 1);
    rack->service().waitUntilIdle();
    std::string name;
    memory.getRackPluginName(&name, 6);
    EXPECT_EQ(name, "Not a plug-in");
}

// The worker writes the memory of running slots while the service thread
// switches modes, each mode 1 rewriting the slots from their plug-ins: the
// worker's last values stand at the end.
TEST(RackService, ModeSwitchesNeverOverwriteTheWorkersWrites)
{
    auto rack = RunningRack();
    ASSERT_TRUE(rack);
    const char* names[] = {"TBK6 St", "Lum-3C Dual", "Sextant2625 St", "TBK6 Dual"};
    for (uint32_t slot = 0; slot < 4; ++slot)
        rack->accessor().setRackPluginName(slot, names[slot]);
    ASSERT_EQ(rack->refreshFromMemory(), 0u);
    constexpr int kRounds = 200;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int round = 1; round <= kRounds; ++round)
            for (uint32_t slot = 0; slot < 4; ++slot)
                rack->accessor().setRackParameter(slot, 0, 1, round * 10 + int32_t(slot));
        done = true;
    });
    while (!done) {
        rack->service().postSetMode(0, 0, 1);
        rack->service().postSetMode(0, 1, 1);
        rack->service().waitUntilIdle();
    }
    worker.join();
    rack->service().postSetMode(0, 0, 1);
    rack->service().postSetMode(0, 1, 1);
    rack->service().waitUntilIdle();
    for (uint32_t slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(MemoryValue(*rack, slot, 0, 1), kRounds * 10 + int32_t(slot)) << slot;
        EXPECT_EQ(InstanceValue(*rack, slot, 0, 1), uint32_t(kRounds * 10 + int32_t(slot))) << slot;
    }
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

// The plug-in host task: the host is built once the memories it needs are
// attached, its sample rate follows the word clock, a clock that arrives
// while the console connects waits, preview switches the rack, and the
// editors' tempo reaches the rack.
#include <gtest/gtest.h>

#include <functional>

#include "DevCtrlCommon.h"
#include "Facade.h"
#include "PluginHostBackend.h"
#include "PluginHostTask.h"
#include "field_support.h"
#include "sysinfo.h"

using namespace devctrl_test;
using DeviceControl::IFacade;
using DeviceControl::ReadwriteFacade;

namespace {

struct Log {
    std::vector<std::string> calls;
    // What "Kestrel/Initialized" read at each call, once a console is given.
    MMS::Field* console = nullptr;
    std::vector<int> initializedAtCalls;
    void add(std::string s)
    {
        calls.push_back(std::move(s));
        if (console)
            initializedAtCalls.push_back(int(getInt(console, "Kestrel/Initialized", {0, 0})));
    }
};

struct RecordingController : KestrelHost::Controller {
    explicit RecordingController(Log& log) : log(log) {}
    uint32_t processChanges(uint32_t a, uint32_t b, uint32_t c, uint8_t* changed) override
    {
        log.add("process " + std::to_string(a) + std::to_string(b) + std::to_string(c));
        if (changed)
            *changed = 0;
        return 0;
    }
    uint32_t setMode(int32_t running, int32_t rate) override
    {
        log.add("mode " + std::to_string(running) + " " + std::to_string(rate));
        if (onMode)
            onMode(running, rate);
        return 0;
    }
    uint32_t hasPendingChange(uint8_t* p) override
    {
        *p = pending;
        return 0;
    }
    uint32_t synchronize(uint32_t, uint32_t) override { return 0; }
    uint32_t switchRack(IFacade* rack) override
    {
        switchedTo = rack;
        if (onSwitch)
            onSwitch();
        return 0;
    }
    Log& log;
    // Another task's write while the controller works.
    std::function<void(int32_t, int32_t)> onMode;
    std::function<void()> onSwitch;
    uint8_t pending = 0;
    IFacade* switchedTo = nullptr;
};

struct RecordingBuilder : KestrelHost::Builder {
    uint32_t switchRack(IFacade* rack) override
    {
        switchedTo = rack;
        return 0;
    }
    IFacade* switchedTo = nullptr;
};

struct RecordingBackend : KestrelHost::HostBackend {
    KestrelHost::Builder* makeBuilder(KestrelHost::CEditorGuiCallback*, IFacade*, IFacade* rack,
                                      const std::string& folder) override
    {
        ++builders;
        builtOn = rack;
        pluginFolder = folder;
        if (refuseBuilder)
            return nullptr;
        builder = new RecordingBuilder;
        return builder;
    }
    KestrelHost::Controller* makeController(int32_t, Kestrel::PlatformAdapter*, IFacade*) override
    {
        controller = new RecordingController(log);
        return controller;
    }
    void* createMMSCallback(IFacade*, IFacade*) override
    {
        if (log.console)
            initializedAtCallback = int(getInt(log.console, "Kestrel/Initialized", {0, 0}));
        return nullptr;
    }
    void releaseMMSCallback(void*) override {}
    // The console's own checks of the mixing memory; a write that comes
    // while the last one runs falls between the checks and the task's
    // handling of the memory's other marks.
    bool isGeqPatchChanged(IFacade* mixing) override { return console().isGeqPatchChanged(mixing); }
    bool isGeqTypeChanged(IFacade* mixing) override { return console().isGeqTypeChanged(mixing); }
    bool isRackInputPatchChanged(IFacade* mixing) override
    {
        const bool changed = console().isRackInputPatchChanged(mixing);
        if (duringLastCheck)
            duringLastCheck();
        return changed;
    }
    static KestrelHost::HostBackend& console() { return DeviceControl::kx40HostBackend(); }
    std::function<void()> duringLastCheck;
    uint32_t updateResourceMeter(IFacade*, IFacade*, IFacade*) override
    {
        ++meterUpdates;
        return 0;
    }
    uint32_t getTempoSyncParameter(int32_t, int32_t, int32_t, uint32_t* index) override
    {
        *index = 3;
        return 0;
    }
    uint32_t setTempoBpm(int32_t, int32_t, int32_t, float bpm) override
    {
        tempo = bpm;
        return 0;
    }
    Log log;
    int builders = 0;
    bool refuseBuilder = false;
    IFacade* builtOn = nullptr;
    std::string pluginFolder;
    RecordingBuilder* builder = nullptr;
    RecordingController* controller = nullptr;
    int meterUpdates = 0;
    float tempo = 0;
    int initializedAtCallback = -1;
};

class TestHost : public DeviceControl::TaskKestrelHost {
public:
    uint32_t reportReady(bool ready) override
    {
        reports.push_back(ready);
        return 0;
    }
    // No kernel here: device control counts as ready.
    bool deviceControlReady() override { return true; }
    std::vector<bool> reports;
};

// The seven memories of the host, each behind a facade of client 14.
struct Memories {
    Memories()
    {
        console = makeField("Console", R"(
            <collection name="Preview"><parameter name="Status" type="uint8_t"><default>0</default></parameter>
              <parameter name="Blink" type="uint8_t"><default>0</default></parameter></collection>
            <collection name="Kestrel"><parameter name="Initialized" type="uint8_t"><default>0</default></parameter>
              <collection name="Plugin"><collection name="Mount"><parameter name="Status" type="uint8_t"><default>0</default></parameter></collection></collection></collection>
            <collection name="Course" arraysize="3"><collection name="Kestrel"><parameter name="Update" type="uint8_t" arraysize="2"><default>0</default></parameter></collection></collection>)");
        setup = makeField("Setup", R"(<collection name="WordClock"><parameter name="Source" type="string"><maximum>16</maximum><default>INT48000</default></parameter></collection>)");
        status = makeField("Status", R"(<collection name="WordClock">
            <parameter name="LockFs" type="uint32_t"><default>44100</default></parameter>
            <parameter name="LockStatus" type="uint8_t"><default>1</default></parameter></collection>)");
        const char* rack = R"(<collection name="Rack" arraysize="2"><parameter name="Type" type="string"><maximum>16</maximum><default></default></parameter></collection>)";
        rackField = makeField("CoralRack", rack);
        previewRackField = makeField("CoralRack", rack);
        const std::string mixing = std::string(R"(
            <collection name="Mix"><parameter name="Level" type="int16_t"><default>0</default></parameter></collection>)")
                                   + kHostRackPatches;
        mixingField = makeField("Mixing", mixing);
        previewMixingField = makeField("Mixing", mixing);
        for (auto* f : {console.get(), setup.get(), status.get(), rackField.get(), previewRackField.get(),
                        mixingField.get(), previewMixingField.get()})
            facades.push_back(std::make_unique<ReadwriteFacade>(f, 14));
        for (auto& f : facades)
            f->registerEventFlags(0, 1, false);
    }
    IFacade* facade(int i) { return facades[size_t(i)].get(); }
    std::unique_ptr<MMS::Field> console, setup, status, rackField, previewRackField, mixingField, previewMixingField;
    std::vector<std::unique_ptr<ReadwriteFacade>> facades;
};

constexpr const char* kNames[] = {"Console",        "Engine00/Setup",            "Engine00/Status",
                                  "Engine00/CoralRack", "Engine00/PreviewCoralRack", "Engine00/Mixing",
                                  "Engine00/PreviewMixing"};
enum { kConsole, kSetup, kStatus, kRack, kPreviewRack, kMixing, kPreviewMixing };

struct HostFixture : ::testing::Test {
    void SetUp() override { KestrelHost::setHostBackend(&backend); }
    void TearDown() override
    {
        host.onStop();
        KestrelHost::setHostBackend(nullptr);
    }
    void attach(std::initializer_list<int> which)
    {
        for (int i : which)
            host.onFacadeAttached(kNames[i], memories.facade(i));
    }
    void attachAll() { attach({kConsole, kSetup, kStatus, kRack, kMixing, kPreviewMixing, kPreviewRack}); }
    RecordingBackend backend;
    Memories memories;
    TestHost host;
};

} // namespace

TEST_F(HostFixture, WordClockGivesTheRate)
{
    attach({kSetup, kStatus});
    const struct {
        const char* source;
        uint32_t lockFs, lockStatus;
        int32_t rate;
    } cases[] = {{"INT48000", 96000, 0, 48000}, {"INT44100", 48000, 1, 44100}, {"INT88200", 0, 0, 88200},
                 {"INT96000", 44100, 1, 96000}, {"EXT", 88200, 1, 88200},        {"EXT", 32000, 1, 96000},
                 {"EXT", 48000, 0, 96000},      {"int48000", 44100, 1, 44100}};
    for (const auto& c : cases) {
        ASSERT_EQ(setValue(memories.setup.get(), "WordClock/Source", {0, 0}, text(c.source)), 0u);
        ASSERT_EQ(setValue(memories.status.get(), "WordClock/LockFs", {0, 0}, OVariant(c.lockFs)), 0u);
        ASSERT_EQ(setValue(memories.status.get(), "WordClock/LockStatus", {0, 0}, OVariant(c.lockStatus)), 0u);
        int32_t running = 0, rate = 0;
        host.getWordClockRate(&running, &rate);
        EXPECT_EQ(rate, c.rate) << c.source << " " << c.lockFs << " " << c.lockStatus;
        EXPECT_EQ(running, 1);
    }
    host.onFacadeDetached("Engine00/Status", memories.facade(kStatus));
    int32_t running = 0, rate = 0;
    host.getWordClockRate(&running, &rate);
    EXPECT_EQ(rate, 96000);
}

// A host that could not be built is not reported as initialised; it is
// built with the next memory that comes.
TEST_F(HostFixture, AHostThatCannotBeBuiltIsNotReportedInitialised)
{
    backend.refuseBuilder = true;
    attachAll();
    EXPECT_FALSE(host.isHostBuilt());
    EXPECT_EQ(backend.builders, 1);
    EXPECT_EQ(getInt(memories.console.get(), "Kestrel/Initialized", {0, 0}), 0);
    EXPECT_EQ(backend.controller, nullptr);

    backend.refuseBuilder = false;
    host.onFacadeAttached(kNames[kMixing], memories.facade(kMixing));
    EXPECT_TRUE(host.isHostBuilt());
    EXPECT_EQ(getInt(memories.console.get(), "Kestrel/Initialized", {0, 0}), 1);
}

TEST_F(HostFixture, TheHostIsBuiltOnceTheMemoriesItNeedsAreThere)
{
    attach({kConsole, kSetup, kStatus, kRack, kMixing, kPreviewMixing});
    EXPECT_FALSE(host.isHostBuilt());  // the preview rack is still missing
    EXPECT_EQ(backend.builders, 0);
    attach({kPreviewRack});
    EXPECT_TRUE(host.isHostBuilt());
    EXPECT_EQ(backend.builders, 1);
    EXPECT_EQ(backend.builtOn, memories.facade(kRack));
    EXPECT_EQ(getInt(memories.console.get(), "Kestrel/Initialized", {0, 0}), 1);
    EXPECT_EQ(host.clockRate(), 48000);
    EXPECT_EQ(backend.log.calls,
              (std::vector<std::string>{"process 000", "process 010", "mode 0 48000", "mode 1 48000"}));
    EXPECT_EQ(host.reports, (std::vector<bool>{false, true}));

    // The same clock again changes nothing.
    EXPECT_EQ(host.applyWordClock(), 0x80000000u);
    EXPECT_EQ(backend.log.calls.size(), 4u);
    // A new source reaches the controller through the change of "Setup".
    ASSERT_EQ(setValue(memories.setup.get(), "WordClock/Source", {0, 0}, text("INT96000")), 0u);
    host.onFacadeChanged("Engine00/Setup", memories.facade(kSetup));
    EXPECT_EQ(host.clockRate(), 96000);
    EXPECT_EQ(backend.log.calls.back(), "mode 1 96000");
}

TEST_F(HostFixture, AClockThatArrivesWhileConnectingWaitsForTheConnectionToEnd)
{
    SysInfo* info = host.getSysInfo();
    ASSERT_EQ(info->create(krnl_sysInfoFirst, 3, krnl_sysInfoSecond, 52), 0u);
    attachAll();
    ASSERT_EQ(host.clockRate(), 48000);
    const size_t started = backend.log.calls.size();
    ASSERT_EQ(info->setInt("Communication", 0, "ConnectProgress", 0, 4), 0u);
    ASSERT_EQ(setValue(memories.setup.get(), "WordClock/Source", {0, 0}, text("INT88200")), 0u);
    EXPECT_EQ(host.applyWordClock(), 0x80000000u);
    EXPECT_TRUE(host.isClockPending());
    host.onSysInfoChanged(info);  // still connecting
    EXPECT_TRUE(host.isClockPending());
    EXPECT_EQ(backend.log.calls.size(), started);  // the controller keeps its rate meanwhile
    // The end of the connection applies the clock that came meanwhile,
    // stopping the controller so that it takes the new rate.
    ASSERT_EQ(info->setInt("Communication", 0, "ConnectProgress", 0, 0), 0u);
    host.onSysInfoChanged(info);
    EXPECT_FALSE(host.isClockPending());
    EXPECT_EQ(host.clockRate(), 88200);
    EXPECT_EQ(std::vector<std::string>(backend.log.calls.begin() + long(started), backend.log.calls.end()),
              (std::vector<std::string>{"process 010", "mode 0 88200", "mode 1 88200"}));
    EXPECT_EQ(host.reports.back(), true);
    EXPECT_EQ(host.applyWordClock(), 0x80000000u);  // the same clock again changes nothing
}

// A host started while a peer connects waits with its clock: it is built
// and reported, its controller starts when the connection ends.
TEST_F(HostFixture, AHostStartedWhileAPeerConnectsRunsOnceTheConnectionEnds)
{
    SysInfo* info = host.getSysInfo();
    ASSERT_EQ(info->create(krnl_sysInfoFirst, 3, krnl_sysInfoSecond, 52), 0u);
    ASSERT_EQ(info->setInt("Communication", 0, "ConnectProgress", 0, 4), 0u);
    attachAll();
    ASSERT_TRUE(host.isHostBuilt());
    EXPECT_TRUE(host.isClockPending());
    EXPECT_EQ(backend.log.calls, (std::vector<std::string>{"process 000"}));
    EXPECT_EQ(getInt(memories.console.get(), "Kestrel/Initialized", {0, 0}), 1);
    host.onSysInfoChanged(info);  // still connecting
    EXPECT_EQ(backend.log.calls.size(), 1u);

    ASSERT_EQ(info->setInt("Communication", 0, "ConnectProgress", 0, 0), 0u);
    host.onSysInfoChanged(info);
    EXPECT_FALSE(host.isClockPending());
    EXPECT_EQ(backend.log.calls,
              (std::vector<std::string>{"process 000", "process 010", "mode 0 48000", "mode 1 48000"}));
    EXPECT_EQ(host.reports, (std::vector<bool>{false, true}));
}

// Other tasks start writing to the racks and mounting through the host as
// soon as "Kestrel/Initialized" reads 1: by then the host's first full
// passes, its mode and its callback are in place.
TEST_F(HostFixture, TheHostReportsInitialisedOnlyWhenItsStartIsComplete)
{
    backend.log.console = memories.console.get();
    attachAll();
    EXPECT_EQ(backend.log.calls,
              (std::vector<std::string>{"process 000", "process 010", "mode 0 48000", "mode 1 48000"}));
    EXPECT_EQ(backend.log.initializedAtCalls, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(backend.initializedAtCallback, 0);
    EXPECT_EQ(getInt(memories.console.get(), "Kestrel/Initialized", {0, 0}), 1);
}

TEST_F(HostFixture, PreviewSwitchesTheActiveRackAndMixing)
{
    attachAll();
    EXPECT_EQ(host.activeRack(), memories.facade(kRack));
    ASSERT_EQ(setValue(memories.console.get(), "Preview/Status", {0, 0}, OVariant(1)), 0u);
    host.onFacadeChanged("Console", memories.facade(kConsole));
    EXPECT_TRUE(host.isPreview());
    EXPECT_EQ(host.activeRack(), memories.facade(kPreviewRack));
    EXPECT_EQ(host.activeMixing(), memories.facade(kPreviewMixing));
    EXPECT_EQ(backend.builder->switchedTo, memories.facade(kPreviewRack));
    EXPECT_EQ(backend.controller->switchedTo, memories.facade(kPreviewRack));
    ASSERT_EQ(setValue(memories.console.get(), "Preview/Status", {0, 0}, OVariant(0)), 0u);
    host.onFacadeChanged("Console", memories.facade(kConsole));
    EXPECT_EQ(host.activeRack(), memories.facade(kRack));
}

TEST_F(HostFixture, APendingRackChangeMarksTheCoursesAndResyncsOnTheNextTick)
{
    attachAll();
    backend.controller->pending = 1;
    ASSERT_EQ(setValue(memories.console.get(), "Kestrel/Plugin/Mount/Status", {0, 0, 0, 0}, OVariant(3)), 0u);
    host.onFacadeChanged("Engine00/CoralRack", memories.facade(kRack));
    for (uint32_t course = 0; course < 3; ++course)
        for (uint32_t side = 0; side < 2; ++side)
            EXPECT_EQ(getInt(memories.console.get(), "Course/Kestrel/Update", {course, 0, side}), 1);
    EXPECT_TRUE(host.isResyncWanted());
    const int before = backend.meterUpdates;
    host.onEvent(0x10000);
    EXPECT_FALSE(host.isResyncWanted());
    EXPECT_EQ(getInt(memories.console.get(), "Kestrel/Plugin/Mount/Status", {0, 0, 0, 0}), 0);
    EXPECT_EQ(backend.meterUpdates, before + 1);
    host.onEvent(0x10000);  // nothing more wanted
    EXPECT_EQ(backend.meterUpdates, before + 1);
}

// A save does not wait for the next cycle: the resync a rack change wants
// runs as the save asks, and a save with nothing pending changes nothing.
TEST_F(HostFixture, ASaveRunsThePendingResyncAtOnce)
{
    attachAll();
    ASSERT_EQ(setValue(memories.mixingField.get(), "GEQRack2/Type", {7, 0}, text("31BandGEQ")), 0u);
    host.onFacadeChanged(kNames[kMixing], memories.facade(kMixing));
    ASSERT_TRUE(host.isResyncWanted());
    const int before = backend.meterUpdates;
    host.onEvent(DeviceControl::kEventHostSync);
    EXPECT_FALSE(host.isResyncWanted());
    EXPECT_EQ(backend.meterUpdates, before + 1);
    host.onEvent(DeviceControl::kEventHostSync);
    host.onEvent(0x10000);
    EXPECT_EQ(backend.meterUpdates, before + 1);
}

TEST_F(HostFixture, EditorTempoReachesTheRack)
{
    const float values[] = {1.f, 120.f, 3.f};
    EXPECT_EQ(host.parameterChanged(0, 0, 0, 2, 99.f), 0u);
    EXPECT_EQ(backend.tempo, 0.f);  // parameter 2 is no tempo
    EXPECT_EQ(host.parameterChanged(0, 0, 0, 3, 99.f), 0u);
    EXPECT_EQ(backend.tempo, 99.f);
    EXPECT_EQ(host.parametersChanged(0, 0, 0, 2, values, 3), 0x80000000u);
    EXPECT_EQ(host.parametersChanged(0, 0, 0, 2, values, 12), 0u);
    EXPECT_EQ(backend.tempo, 120.f);
    backend.tempo = 0;
    EXPECT_EQ(host.parametersChanged(0, 0, 0, 4, values, 12), 0u);  // 4..6: no tempo among them
    EXPECT_EQ(backend.tempo, 0.f);
}

// A rack memory given back is never kept by the running host: it points
// nowhere until the memory comes again.
TEST_F(HostFixture, TheHostFollowsTheRackMemoryAsItGoesAndComes)
{
    attachAll();
    IFacade* elsewhere = memories.facade(kMixing);
    backend.builder->switchedTo = elsewhere;
    backend.controller->switchedTo = elsewhere;
    host.onFacadeDetached(kNames[kRack], memories.facade(kRack));
    EXPECT_EQ(backend.builder->switchedTo, nullptr);
    EXPECT_EQ(backend.controller->switchedTo, nullptr);
    host.onFacadeAttached(kNames[kRack], memories.facade(kRack));
    EXPECT_EQ(backend.builder->switchedTo, memories.facade(kRack));
    EXPECT_EQ(backend.controller->switchedTo, memories.facade(kRack));
    EXPECT_EQ(backend.builders, 1);  // the same host
}

namespace {

// Whether the memory still holds a change mark of the task (the platform
// wakes the task for a memory only then).
bool marked(IFacade* f)
{
    uint8_t any = 0;
    return f->checkChangedFlags(&any, nullptr, nullptr, nullptr, 0, 0) == 0 && any != 0;
}

} // namespace

// A rack patch or GEQ type that another task writes while the host checks
// the mixing memory is not lost with the marks the host clears after its
// checks: the next wake-up resyncs and updates the meter, once.
TEST_F(HostFixture, ARackPatchWrittenWhileTheHostChecksIsActedOnAtTheNextWakeUp)
{
    attachAll();
    MMS::Field* mixing = memories.mixingField.get();
    IFacade* facade = memories.facade(kMixing);
    const struct {
        const char* path;
        std::vector<uint32_t> at;
        OVariant value;
    } writes[] = {
        {"GEQRack2/Type", {7, 0}, text("31BandGEQ")},
        {"GEQRack2/AB/Patch/Source", {47, 1, 0, 0}, OVariant(12u)},
        {"CoralRack/Slot/InputPort/Patch/Source", {2, 15, 1, 0, 0}, OVariant(9u)},
    };
    int16_t level = -10;
    for (const auto& w : writes) {
        SCOPED_TRACE(w.path);
        // A fader move wakes the task; the rack change lands during its checks.
        ASSERT_EQ(setValue(mixing, "Mix/Level", {0, 0}, OVariant(level--)), 0u);
        backend.duringLastCheck = [&] { ASSERT_EQ(setValue(mixing, w.path, w.at, w.value), 0u); };
        host.onFacadeChanged(kNames[kMixing], facade);
        backend.duringLastCheck = nullptr;
        EXPECT_FALSE(host.isResyncWanted());
        ASSERT_TRUE(marked(facade));

        host.onFacadeChanged(kNames[kMixing], facade);
        EXPECT_TRUE(host.isResyncWanted());
        const int before = backend.meterUpdates;
        host.onEvent(0x10000);
        EXPECT_EQ(backend.meterUpdates, before + 1);
        EXPECT_FALSE(marked(facade));
        host.onFacadeChanged(kNames[kMixing], facade);
        EXPECT_FALSE(host.isResyncWanted());
    }

    // Marks the host has no use for are cleared: an unrelated change does
    // not wake the task again.
    ASSERT_EQ(setValue(mixing, "Mix/Level", {0, 0}, OVariant(int16_t(6))), 0u);
    host.onFacadeChanged(kNames[kMixing], facade);
    EXPECT_FALSE(marked(facade));
    EXPECT_FALSE(host.isResyncWanted());

    // With a resync already wanted the checks wait; the resync covers what
    // was written until then, so it is not acted on a second time.
    backend.controller->pending = 1;
    host.onFacadeChanged(kNames[kRack], memories.facade(kRack));
    backend.controller->pending = 0;
    ASSERT_TRUE(host.isResyncWanted());
    ASSERT_EQ(setValue(mixing, "GEQRack2/Type", {3, 0}, text("Flex15GEQ")), 0u);
    host.onFacadeChanged(kNames[kMixing], facade);
    const int before = backend.meterUpdates;
    host.onEvent(0x10000);
    EXPECT_EQ(backend.meterUpdates, before + 1);
    host.onFacadeChanged(kNames[kMixing], facade);
    EXPECT_FALSE(host.isResyncWanted());
}

// A word clock or preview change written while the host applies the last
// one is applied at the next wake-up.
TEST_F(HostFixture, AClockOrPreviewWrittenWhileTheHostAppliesTheLastIsNotLost)
{
    attachAll();
    ASSERT_EQ(host.clockRate(), 48000);
    backend.controller->onMode = [&](int32_t running, int32_t rate) {
        if (running && rate == 96000)
            ASSERT_EQ(setValue(memories.setup.get(), "WordClock/Source", {0, 0}, text("INT44100")), 0u);
    };
    ASSERT_EQ(setValue(memories.setup.get(), "WordClock/Source", {0, 0}, text("INT96000")), 0u);
    host.onFacadeChanged(kNames[kSetup], memories.facade(kSetup));
    EXPECT_EQ(host.clockRate(), 96000);
    backend.controller->onMode = nullptr;
    host.onFacadeChanged(kNames[kSetup], memories.facade(kSetup));
    EXPECT_EQ(host.clockRate(), 44100);

    // An external clock: the lock rate moves again while the host takes it.
    ASSERT_EQ(setValue(memories.setup.get(), "WordClock/Source", {0, 0}, text("EXT")), 0u);
    host.onFacadeChanged(kNames[kSetup], memories.facade(kSetup));
    backend.controller->onMode = [&](int32_t running, int32_t rate) {
        if (running && rate == 88200)
            ASSERT_EQ(setValue(memories.status.get(), "WordClock/LockFs", {0, 0}, OVariant(48000u)), 0u);
    };
    ASSERT_EQ(setValue(memories.status.get(), "WordClock/LockFs", {0, 0}, OVariant(88200u)), 0u);
    host.onFacadeChanged(kNames[kStatus], memories.facade(kStatus));
    EXPECT_EQ(host.clockRate(), 88200);
    backend.controller->onMode = nullptr;
    host.onFacadeChanged(kNames[kStatus], memories.facade(kStatus));
    EXPECT_EQ(host.clockRate(), 48000);
    EXPECT_FALSE(marked(memories.facade(kStatus)));

    // The operator leaves preview again while the host switches into it;
    // a change beside it that the host does not watch is cleared without
    // taking the preview's mark with it.
    backend.controller->onSwitch = [&] {
        if (host.isPreview()) {
            ASSERT_EQ(setValue(memories.console.get(), "Preview/Blink", {0, 0}, OVariant(1)), 0u);
            ASSERT_EQ(setValue(memories.console.get(), "Preview/Status", {0, 0}, OVariant(0)), 0u);
        }
    };
    ASSERT_EQ(setValue(memories.console.get(), "Preview/Status", {0, 0}, OVariant(1)), 0u);
    host.onFacadeChanged(kNames[kConsole], memories.facade(kConsole));
    EXPECT_TRUE(host.isPreview());
    backend.controller->onSwitch = nullptr;
    host.onFacadeChanged(kNames[kConsole], memories.facade(kConsole));
    EXPECT_FALSE(host.isPreview());
    EXPECT_EQ(host.activeRack(), memories.facade(kRack));
    EXPECT_FALSE(marked(memories.facade(kConsole)));
}

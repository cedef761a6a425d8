// The communication task against a fake engine on loopback: a controlled-unit
// list entry a test configures, the connection, the connection roots, the
// analysis, the requests of the user, "fullConnect" and its reply, the
// synchronisation of a root from the engine, the fader command, and the
// keep-alive on a clock of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ComCtrlTask.h"
#include "ConsoleLog.h"
#include "ItemBroker.h"
#include "Loopback.h"
#include "TaskLink.h"
#include "olib_OVariant.h"

using namespace ComControl;
using namespace ComControl::Testing;
using namespace std::chrono_literals;

namespace {

std::atomic<uint32_t> g_now{1000000};
uint32_t testClock()
{
    return g_now.load();
}

std::mutex g_logMutex;
std::vector<std::string> g_log;
void logSink(uint32_t, uint32_t, const char* text)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.emplace_back(text);
}
bool logged(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    for (const std::string& line : g_log)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

uint32_t loopbackNic(uint32_t, uint32_t* address)
{
    const uint8_t bytes[4] = {127, 0, 0, 1};
    std::memcpy(address, bytes, 4);
    return 0;
}
bool ready() { return true; }
bool notModel2() { return false; }
const char* operatingMode() { return "Console"; }

// What the engine is told.
class EventRecorder : public IEventExecutor {
public:
    uint32_t execute(int32_t, uint32_t, const char* name, const char* text) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events.emplace_back(name ? name : "", text ? text : "");
        return 0;
    }
    std::string textOf(const char* name)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [n, t] : events)
            if (n == name)
                return t;
        return "<none>";
    }
    std::vector<std::pair<std::string, std::string>> events;

private:
    std::mutex mutex_;
};

struct EngineTask : ::testing::Test {
    void SetUp() override
    {
        oswrap_setClockHook(testClock);
        ConsoleLog::setSink(logSink);
        ASSERT_EQ(vsock_start(), 0u);
        listener = std::make_unique<Listener>();
        ComCtrlTaskHooks hooks;
        hooks.nicAddress = loopbackNic;
        hooks.sceneListReady = ready;
        hooks.consoleModelType2 = notModel2;
        hooks.operatingModeName = operatingMode;
        hooks.enginePort = listener->port();
        comctrl_setTaskHooks(hooks);
        setItemBroker(&broker);

        // The console's memories.
        for (const char* e : {"Engine00", "Engine01"}) {
            publish(std::string(e) + "/Property", "Property", "task-property.xml");
            publish(std::string(e) + "/SnakeNetwork", "SnakeNetwork", "task-snakenetwork.xml");
            publish(std::string(e) + "/ConsoleNetwork", "ConsoleNetwork", "task-consolenetwork.xml");
        }
        consoleMixing = publish("Engine00/Mixing", "Mixing", "task-mixing.xml");
        publish("Engine00/RemoteInfo", "RemoteInfo", "task-remoteinfo.xml");
        publish("Cache", "Cache", "task-cache.xml");
        publish("ConsoleStatus", "ConsoleStatus", "task-consolestatus.xml");
        MMS::Field* list = publish("CtrledUnitList", "CtrledUnitList", "task-unitlist.xml");
        FieldMemoryFacade writer(list, 0x55);
        const uint32_t at[2] = {0, 0};
        writer.setPrm(OVariant(1), "CtrledUnitList", "Unit/Category", at, 2);
        writer.setPrm(OVariant(1), "CtrledUnitList", "Unit/Enabled", at, 2);
        writer.setPrm(OVariant(1), "CtrledUnitList", "Unit/UnitID", at, 2);
        writer.setPrm(OVariant("V2.50", 8), "CtrledUnitList", "Unit/ProgramVersion", at, 2);
        const uint8_t loopback[4] = {127, 0, 0, 1};
        for (uint32_t b = 0; b < 4; ++b) {
            const uint32_t byteAt[2] = {0, b};
            writer.setPrm(OVariant(int(loopback[b])), "CtrledUnitList", "Network/ForeignAddressV4", byteAt, 2);
            writer.setPrm(OVariant(int(loopback[b])), "CtrledUnitList", "Network/LocalAddressV4", byteAt, 2);
        }

        // The engine's own memories, with values of its own.
        engineProperty = makeField({{"Property", "Property", "task-property.xml"}});
        engineSnake = makeField({{"SnakeNetwork", "SnakeNetwork", "task-snakenetwork.xml"}});
        engineConsoleNet = makeField({{"ConsoleNetwork", "ConsoleNetwork", "task-consolenetwork.xml"}});
        engineMixing = makeField({{"Mixing", "Mixing", "task-mixing.xml"}});
        engineFacades.push_back(std::make_unique<FieldMemoryFacade>(engineProperty.get(), 9));
        engineFacades.push_back(std::make_unique<FieldMemoryFacade>(engineSnake.get(), 9));
        engineFacades.push_back(std::make_unique<FieldMemoryFacade>(engineConsoleNet.get(), 9));
        engineFacades.push_back(std::make_unique<FieldMemoryFacade>(engineMixing.get(), 9));
        engineFacades[0]->setPrm(OVariant(1), "Property", "Specification/MmsInstance/Mixing", nullptr, 0);
        engineFacades[0]->setPrm(OVariant(1), "Property", "UnitStatus/AutoSync/Permission", nullptr, 0);
        engineFacades[3]->setPrm(OVariant("Engine show", 16), "Mixing", "Title", nullptr, 0);
        const uint32_t ch2[3] = {2, 0, 0};
        engineFacades[3]->setPrm(OVariant(0), "Mixing", "InputChannel/Fader/On", ch2, 3);
        engineFacades[3]->setPrm(OVariant(int16_t(-1200)), "Mixing", "InputChannel/Fader/Level", ch2, 3);

        ASSERT_EQ(engine.open(0, 1, COMCLI_ROOTS, 1, 2, &engineObserver, 0), 0u);
        ASSERT_EQ(engine.setEventMessengerName(0, "EVT"), 0u);
        ASSERT_EQ(engine.setupEventMessenger(0, "Event", &engineEvents, 0x21), 0u);
        for (uint32_t i = 0; i < COMCLI_ROOTS; ++i) {
            char name[4];
            comctrl_rootTagName(i, name);
            engine.setMmsSynchronizerName(i, name);
        }
        const struct {
            uint32_t index;
            const char* name;
        } roots[] = {{0, "Property"}, {1, "SnakeNetwork"}, {2, "ConsoleNetwork"}, {18, "Mixing"}};
        for (size_t k = 0; k < 4; ++k)
            ASSERT_EQ(engine.attachMms(roots[k].index, roots[k].name, engineFacades[k].get(), nullptr, 0, 0x21, false,
                                       0, nullptr),
                      0u);

        link.info.setInt("UnitInfo", 0, "ID", 0, 0x301);
        link.info.setInt("StartUp", 0, "Condition", 0, 0);
        task = std::make_unique<ComCtrlClientTask>();
        ASSERT_EQ(startTask(*task, link), 0u);
    }

    void TearDown() override
    {
        task->stop();
        task.reset();
        engine.disconnect();
        pumpUntil(waker, [&] { return !engine.connected(); }, 2s, &engine);
        listener.reset();
        setItemBroker(nullptr);
        comctrl_setTaskHooks(ComCtrlTaskHooks{});
        EventExecutor::getInstance().reset();
        EXPECT_EQ(vsock_stop(), 0u);
        ConsoleLog::setSink(nullptr);
        oswrap_setClockHook(nullptr);
    }

    MMS::Field* publish(const std::string& item, const char* function, const char* file)
    {
        consoleFields.push_back(makeField({{function, function, file}}));
        EXPECT_EQ(broker.addFieldItem(consoleFields.back().get(), item.c_str()), 0u) << item;
        return consoleFields.back().get();
    }

    // Runs the task's events, a tick of one second now and then, and the
    // engine's socket events until the condition holds.
    bool run(const std::function<bool()>& done, bool withEngine = true, std::chrono::milliseconds limit = 10s,
             bool ticking = true)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        int turns = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (const uint32_t bits = link.takeEvents())
                task->handle(KRNL_FLAG_EVENT, bits);
            if (withEngine) {
                if (engine.connected() || accepted >= 0)
                    engine.processSocketEvents();
                if (accepted < 0 && (accepted = listener->takeAccepted()) >= 0)
                    EXPECT_EQ(engine.adopt(accepted, listener->peer(), &waker), 0u);
            }
            if (done())
                return true;
            if (ticking && ++turns % 5 == 0) {
                g_now += 1000;
                tick(*task);
            }
            link.waitForEvents(10ms);
        }
        return false;
    }

    // Lets whatever is under way arrive, with a few ticks.
    void settle(bool withEngine = true, bool ticking = true)
    {
        run([] { return false; }, withEngine, 500ms, ticking);
    }

    // The progress values written for engine 0, without repeats.
    std::vector<uint32_t> progress()
    {
        std::vector<uint32_t> out;
        for (uint32_t v : link.written("ConnectProgress"))
            if (out.empty() || out.back() != v)
                out.push_back(v);
        return out;
    }

    void command(uint16_t word, std::initializer_list<uint8_t> table)
    {
        KRNL_COMMAND c{};
        c.size = KRNL_COMMAND_SIZE;
        c.commandWord = word;
        size_t i = 0;
        for (uint8_t b : table)
            c.payload[i++] = b;
        EXPECT_FALSE(task->onMessage(KRNL_DELIVERED, &c, KRNL_STATE_RUNNING));
    }

    std::string consoleText(const char* root, const char* path)
    {
        FieldMemoryFacade reader(consoleMixing, 0x56);
        OVariant v;
        reader.getPrm(&v, root, path, nullptr, 0);
        return v.getString() ? v.getString() : "";
    }

    LocalItemBroker broker;
    FakeTaskLink link;
    std::vector<std::unique_ptr<MMS::Field>> consoleFields;
    MMS::Field* consoleMixing = nullptr;
    std::unique_ptr<MMS::Field> engineProperty, engineSnake, engineConsoleNet, engineMixing;
    std::vector<std::unique_ptr<FieldMemoryFacade>> engineFacades;
    std::unique_ptr<Listener> listener;
    Waker waker;
    EngineUnit engine;
    UnitRecorder engineObserver;
    EventRecorder engineEvents;
    std::unique_ptr<ComCtrlClientTask> task;
    int32_t accepted = -1;
};

TEST_F(EngineTask, ConnectsAnalysesAndSynchronisesOnRequest)
{
    // The list names engine 1 at 127.0.0.1: unit order 0, a connection attempt.
    EXPECT_EQ(task->connection(0).unitId, 0x101u);
    EXPECT_EQ(task->connection(0).state, 1);
    ASSERT_TRUE(run([&] { return task->engineRecord(0).state == 2; }));
    EXPECT_EQ(task->connection(0).state, 2);
    EXPECT_EQ(progress(), (std::vector<uint32_t>{1, 2}));
    // The connection roots came from the engine: this console now knows that
    // the engine synchronises "Mixing".
    OVariant present;
    task->getUnitFacade(0, "Property")->getPrm(&present, "Property", "Specification/MmsInstance/Mixing", nullptr, 0);
    EXPECT_EQ(present.getInteger(), 1u);
    ASSERT_TRUE(run([&] { return task->getServerUnit(0)->getAnalysisResult(18) != 0; }));
    EXPECT_EQ(task->getServerUnit(0)->getAnalysisResult(18), 1u) << "the two mixings differ";

    // An answer nobody asked for changes nothing.
    ASSERT_EQ(engine.sendEvent(0, 0x21, "fullConnect_reply", "ANS:0 DST:257 SRC:257"), 0u);
    settle();
    EXPECT_EQ(task->engineRecord(0).state, 2);
    EXPECT_EQ(task->engineRecord(0).ack, 0);

    // The user acknowledges the analysis: no AutoSync without its permission.
    command(0x0801, {1, 0});
    ASSERT_TRUE(run([&] { return task->engineRecord(0).state == 3; }));
    EXPECT_TRUE(logged("AUTOSYNC: getAutoSyncPermission() for 101 is FALSE"));
    EXPECT_EQ(progress().back(), 3u);

    // Start, from the engine.
    command(0x0801, {2, 2});
    ASSERT_TRUE(run([&] { return engineEvents.textOf("fullConnect") != "<none>"; }));
    EXPECT_EQ(engineEvents.textOf("fullConnect"), "DIR:FROM SRC:769 DST:257 REASON:0 UMODE:Default OPE:Console");
    EXPECT_EQ(task->engineRecord(0).state, 4);
    EXPECT_TRUE(logged("Synchronization from DSP 1 (or 1A) has started"));
    ASSERT_EQ(engine.sendEvent(0, 0x21, "fullConnect_reply", "ANS:0 DST:257 SRC:257"), 0u);
    ASSERT_TRUE(run([&] { return task->engineRecord(0).ack == 1; }));
    // A load from the engine waits until the device control starts it.
    settle();
    EXPECT_EQ(task->engineRecord(0).state, 4);
    task->handle(KRNL_FLAG_EVENT, COMCLI_EVT_LOAD_RESYNC);
    ASSERT_TRUE(run([&] { return task->getConnectProgress(0) == 5; }));
    EXPECT_EQ(progress(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(logged("Current Parameter Synchronization from DSP 1 (or 1A) has finished"));

    // The engine's mixing is now the console's.
    EXPECT_EQ(consoleText("Mixing", "Title"), "Engine show");
    FieldMemoryFacade reader(consoleMixing, 0x56);
    OVariant on;
    const uint32_t ch2[3] = {2, 0, 0};
    reader.getPrm(&on, "Mixing", "InputChannel/Fader/On", ch2, 3);
    EXPECT_EQ(on.getInteger(), 0u);

    // The fader task is told to exchange levels with the engine.
    bool faderOn = false;
    for (const KRNL_COMMAND& c : link.commands) {
        if (c.commandWord != 0x1601)
            continue;
        uint32_t enable = 0, code = 0, port = 0;
        uint8_t address[4] = {};
        std::memcpy(&enable, c.payload, 4);
        std::memcpy(&code, c.payload + 4, 4);
        std::memcpy(address, c.payload + 8, 4);
        std::memcpy(&port, c.payload + 12, 4);
        faderOn = faderOn || (enable == 1 && code == 0x61 && address[0] == 127 && address[3] == 1 && port == 50432);
    }
    EXPECT_TRUE(faderOn);
}

// A fader task that never takes the command is asked again a few times per
// change of the connection, not every second for ever.
TEST_F(EngineTask, AFaderTaskThatNeverTakesTheCommandIsAskedOnlyAFewTimes)
{
    link.commandResult = 0x80000001;
    ASSERT_TRUE(run([&] { return task->engineRecord(0).state == 2; }));
    auto faderCommands = [&] {
        size_t n = 0;
        for (const KRNL_COMMAND& c : link.commands)
            n += c.commandWord == 0x1601;
        return n;
    };
    for (int i = 0; i < 4; ++i)
        settle();
    const size_t asked = faderCommands();
    EXPECT_GT(asked, 1u) << "a failed command is tried again";
    EXPECT_LE(asked, size_t(COMCLI_FADER_RETRIES + 1));
    for (int i = 0; i < 4; ++i)
        settle();
    EXPECT_EQ(faderCommands(), asked) << "and then left until the connection changes";
}

TEST_F(EngineTask, KeepAliveDisconnectsAfterMoreThanFifteenSecondsOfSilence)
{
    ServerUnit* unit = task->getServerUnit(0);
    ASSERT_TRUE(run([&] { return task->engineRecord(0).state == 2 && unit->getAnalysisResult(18) != 0; }));
    settle(true, false);
    // From here the engine stays silent.
    const uint32_t lastRx = unit->getLastRxTime();
    const uint32_t lastTx = unit->getLastTxTime();
    g_now = lastTx + 1000;
    tick(*task);
    settle(false, false);
    EXPECT_EQ(unit->getLastTxTime(), lastTx) << "a keep-alive only after more than a second";
    g_now = lastRx + 15000;
    tick(*task);
    settle(false, false);
    EXPECT_EQ(task->connection(0).state, 2);
    EXPECT_GT(unit->getLastTxTime(), lastTx) << "a keep-alive went out";
    g_now = lastRx + 15001;
    tick(*task);
    ASSERT_TRUE(run([&] { return task->connection(0).state != 2; }, false, 5s, false));
    // Still listed: the connection is tried again.
    EXPECT_EQ(task->connection(0).state == 4 || task->connection(0).state == 1, true);
    EXPECT_EQ(progress().back(), 0u);
}

TEST_F(EngineTask, PauseDisconnectsAndResumeReconnectsForALoadToTheEngine)
{
    ASSERT_TRUE(run([&] { return task->engineRecord(0).state == 2; }));
    command(0x0801, {1, 0});
    ASSERT_TRUE(run([&] { return task->engineRecord(0).state == 3; }));
    command(0x0801, {2, 2});
    ASSERT_TRUE(run([&] { return task->engineRecord(0).state == 4; }));
    ASSERT_EQ(engine.sendEvent(0, 0x21, "fullConnect_reply", "ANS:0 DST:257 SRC:257"), 0u);
    task->handle(KRNL_FLAG_EVENT, COMCLI_EVT_LOAD_RESYNC);
    ASSERT_TRUE(run([&] { return task->getConnectProgress(0) == 5; }));
    link.takePosts();

    // The device control loads a show: pause.
    task->handle(KRNL_FLAG_EVENT, COMCLI_EVT_PAUSE);
    EXPECT_TRUE(task->engineRecord(0).tentative);
    EXPECT_EQ(task->pauseState(), 1u);
    ASSERT_TRUE(run([&] { return task->pauseState() == 2; }));
    EXPECT_EQ(task->connection(0).state, 0);
    EXPECT_EQ(link.takePosts(), (std::vector<std::pair<int32_t, uint32_t>>{{6, COMCLI_EVT_PAUSED}}));
    EXPECT_TRUE(logged("comctrl disconnect due to pause."));

    // Resume: the same engine again, and what was loaded goes to it.
    engineEvents.events.clear();
    accepted = -1;
    task->handle(KRNL_FLAG_EVENT, COMCLI_EVT_RESUME);
    EXPECT_EQ(task->pauseState(), 0u);
    EXPECT_EQ(task->engineRecord(0).direction, 1u);
    ASSERT_TRUE(run([&] { return engineEvents.textOf("fullConnect") != "<none>"; }));
    EXPECT_EQ(engineEvents.textOf("fullConnect"), "DIR:TO SRC:769 DST:257 REASON:1 UMODE:Default OPE:Console");
    EXPECT_TRUE(logged("Synchronization by File Load to DSP 1 (or 1A) has started"));
}

} // namespace

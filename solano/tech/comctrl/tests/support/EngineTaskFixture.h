// The communication task against a fake engine on loopback, for the tests
// of the task and of the console tasks that hand it commands: the task on a
// kernel of the tests' own with a clock of the test's own, a controlled-unit
// list naming one engine at 127.0.0.1, the console's memories and the
// engine's, and a recorder of the events the engine is given.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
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

namespace ComControl::Testing {

using namespace std::chrono_literals;

inline std::atomic<uint32_t> g_now{1000000};
inline uint32_t testClock()
{
    return g_now.load();
}

inline std::mutex g_logMutex;
inline std::vector<std::string> g_log;
inline void logSink(uint32_t, uint32_t, const char* text)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.emplace_back(text);
}
inline bool logged(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    for (const std::string& line : g_log)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

inline uint32_t loopbackNic(uint32_t, uint32_t* address)
{
    const uint8_t bytes[4] = {127, 0, 0, 1};
    std::memcpy(address, bytes, 4);
    return 0;
}
inline bool ready() { return true; }
inline bool notModel2() { return false; }
inline const char* operatingMode() { return "Console"; }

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

} // namespace ComControl::Testing

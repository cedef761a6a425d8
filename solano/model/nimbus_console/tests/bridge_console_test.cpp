// The two UI sides inside a running console: both tasks build their model
// data over the stand-in registry and attach to their bridges; show-file
// requests go to a scripted device-control task byte for byte, its replies
// raise the finished flags with their results; service requests reach the
// tasks they name; requestExit ends both loops and the bridges end.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "BridgePlatform.h"
#include "FileRequests.h"
#include "MixConsoleErrorPool.h"
#include "PlatformInterface.h"
#include "PlatformTask.h"
#include "TaskLoops.h"
#include "config/LoadItemSelectorForNimbus.h"
#include "krnl_host.h"
#include "support/StandInRegistry.h"

using namespace UI;

namespace {

// What the scripted tasks saw and how the device-control task answers.
struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<TaskMessage> received;
    uint32_t fileResult = 0;
    bool raiseLoadBit = true;

    void record(const TaskMessage& m)
    {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(m);
        changed.notify_all();
    }
    std::vector<TaskMessage> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(received, {});
    }
};
Script* g_script = nullptr;

class ScriptedTask : public PlatformTask {
public:
    uint32_t getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count) override
    {
        *events = nullptr;
        *count = 0;
        return 0;
    }
    uint32_t getEventTimeout(int32_t* ms) override { return *ms = -1, 0; }
    uint32_t getEventPattern(uint32_t* pattern) override { return *pattern = 0xFFFFFFFFu, 0; }
    void onStart() override {}
    void onIdle() override {}
    void onStop() override {}
    uint32_t onCommand(KRNL_COMMAND* command) override
    {
        const TaskMessage request = TaskMessage::fromCommand(*command);
        g_script->record(request);
        // The kernel hands the target its command byte only.
        if (command->commandWord != (kFileRequestWord & 0xFF))
            return 0;
        FileRequest r;
        if (parseFileRequest(request.data(), kMessageSize, &r) != 0)
            return 0;
        // The selector travels with the request; the device-control task ends it.
        takeFileRequestSelector(r.selectorHandle);
        if (r.load && g_script->raiseLoadBit) {
            uint32_t all[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
            krnl_broadcastEvent(0, 1, all, 0x40000, 0);
        }
        const TaskMessage reply = buildFileReplyMessage(request, g_script->fileResult);
        const uint32_t sr = sendCommand(kFileReplyWord, reply.data() + kPayloadAt, nullptr);
        EXPECT_EQ(KRNL_DELIVERED, sr);
        return 0;
    }
};

int scriptedBody(const char* parent, const char* own, void*)
{
    ScriptedTask task;
    return task.run(parent, own);
}

const KRNL_TASK_BINDING kBodies[] = {
    {"DEVCTRL", scriptedBody}, {"COMJK", scriptedBody}, {"COMSH", scriptedBody}, {"MIRROR", scriptedBody},
    {"GUIB", GUIB_taskMain},   {"HUI", HUI_taskMain},   {"", nullptr},
};

class Console : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "bridge-console";
        static char* argv[] = {name, nullptr};
        app_ = new QCoreApplication(argc, argv);
        g_script = new Script;
        registry_ = new nimbus_test::StandInRegistry;
        ModelFramework::setFacadeRegistry(registry_);
        ASSERT_EQ(0u, createBridgePlatforms(""));
        ASSERT_EQ(0u, krnl_bootConsole(kBodies));
        // The device-control task tells both UI sides their model is ready,
        // again until both have attached (a task not yet waiting misses it).
        uint32_t mask[4] = {(1u << 12) | (1u << 13)};
        uint32_t started = kFailed;
        for (int i = 0; i < 600 && (started & kFailed); ++i) {
            krnl_broadcastEvent(0, 1, mask, 0x800000, 0);
            started = startBridgePlatforms(200);
        }
        ASSERT_EQ(0u, started);
    }
    static void TearDownTestSuite()
    {
        if (getGUIBridge() && getGUIPlatformInterface())
            getGUIPlatformInterface()->requestExit(0);
        endBridgePlatforms(30000);
        krnl_shutdownConsole();
        ModelFramework::setFacadeRegistry(nullptr);
        delete registry_;
        delete g_script;
        g_script = nullptr;
        delete app_;
    }

    // The first message whose command byte is the word's.
    static TaskMessage waitForMessage(uint16_t commandWord)
    {
        const uint16_t word = commandWord & 0xFF;
        std::unique_lock<std::mutex> lock(g_script->mutex);
        g_script->changed.wait_for(lock, std::chrono::seconds(20), [&] {
            for (const TaskMessage& m : g_script->received)
                if (m.get16(4) == word)
                    return true;
            return false;
        });
        for (const TaskMessage& m : g_script->received)
            if (m.get16(4) == word)
                return m;
        return TaskMessage();
    }

    static QCoreApplication* app_;
    static nimbus_test::StandInRegistry* registry_;
};

QCoreApplication* Console::app_ = nullptr;
nimbus_test::StandInRegistry* Console::registry_ = nullptr;

TEST_F(Console, FileRequestsTravelByteForByteAndTheirRepliesCarryTheResult)
{
    PAPlatformInterface* gui = getGUIPlatformInterface();
    ASSERT_NE(nullptr, gui);
    ASSERT_NE(nullptr, getGUIBridge()->getModelDataCollection());
    // A thread of the application: unbound, on the shared reply mailbox.
    EXPECT_EQ(28u, gui->getCallerReplyMailboxId());
    EXPECT_EQ(30u, getHUIPlatformInterface()->getCallerReplyMailboxId());

    std::atomic<uint32_t> loadEvents{0};
    const QMetaObject::Connection connection = QObject::connect(
        getGUIBridge(), &BridgePlatform::fileLoadResultSignal, getGUIBridge(),
        [&](uint32_t, uint32_t, std::string, std::string) { ++loadEvents; }, Qt::DirectConnection);

    g_script->take();
    g_script->fileResult = 0;
    gui->setIsLoadFinished(0);
    EXPECT_EQ(KRNL_DELIVERED, gui->loadFile("/tmp/a", "x.KX40ALL", 0, {7, 8}, 0));
    EXPECT_EQ(0u, gui->waitFinished(PAPlatformInterface::Operation::Load, 2000, 10));
    const TaskMessage sent = waitForMessage(kFileRequestWord);
    TaskMessage golden = TaskMessage::make(0x0605);
    golden.put8(12, 1);
    std::memcpy(golden.data() + 24, "/tmp/a\0x.KX40ALL", 17);
    golden.put32(492, 7);
    golden.put8(529, 12);
    golden.put16(2, sent.get16(2));  // the kernel writes the sender
    golden.put16(4, 0x0005);         // and keeps the command byte for the target
    EXPECT_EQ(0, std::memcmp(golden.data(), sent.data(), kMessageSize));

    // A failed save reaches the caller as its result.
    g_script->fileResult = 0x80000005u;
    EXPECT_EQ(KRNL_DELIVERED, gui->saveFile("/tmp/a", "y.KX40ALL", "", 0, {}, 0));
    EXPECT_EQ(0x80000005u, gui->waitFinished(PAPlatformInterface::Operation::Save, 2000, 10));
    EXPECT_EQ(0x80000005u, gui->getLastSaveResult());
    EXPECT_EQ(0, gui->getIsSaveFinished());

    // A load refused at intake raises no bit 18; its reply still wakes the waiter.
    g_script->raiseLoadBit = false;
    g_script->fileResult = 0x80000000u;
    EXPECT_EQ(KRNL_DELIVERED, gui->loadFile("/tmp/a", "x.KX40ALL", 0, {}, 0));
    EXPECT_EQ(0x80000000u, gui->waitFinished(PAPlatformInterface::Operation::Load, 2000, 10));
    g_script->raiseLoadBit = true;

    // A partial load hands its item selector over with the request.
    g_script->take();
    g_script->fileResult = 0;
    EXPECT_EQ(KRNL_DELIVERED, gui->loadFile("/tmp/a", "x.KX40ALL", 1, {3, 4}, 10));
    EXPECT_EQ(0u, gui->waitFinished(PAPlatformInterface::Operation::Load, 2000, 10));
    const TaskMessage partial = waitForMessage(kFileRequestWord);
    EXPECT_EQ(1, partial.get8(13));
    EXPECT_EQ(1, partial.get16(14));
    EXPECT_NE(0u, partial.get32(16));
    EXPECT_EQ(0u, fileRequestSelectorCount());

    // Nobody answers: the waiter ends with an error of its own.
    gui->setIsStoreFinished(0);
    EXPECT_EQ(kWaitTimedOut, gui->waitFinished(PAPlatformInterface::Operation::Store, 50, 10));

    // The application side saw every load's result.
    ASSERT_EQ(0u, getGUIBridge()->waitForQueuedEvents());
    EXPECT_EQ(3u, loadEvents.load());
    QObject::disconnect(connection);
}

TEST_F(Console, ServiceRequestsReachTheirTasksAsTheirLayoutsSay)
{
    PAPlatformInterface* gui = getGUIPlatformInterface();
    ASSERT_NE(nullptr, gui);
    g_script->take();
    EXPECT_FALSE(gui->sendCommand1003(9, 5) & 0x80000000u);
    TaskMessage m = waitForMessage(0x1003);
    EXPECT_EQ(9u, m.get32(12));
    EXPECT_EQ(0x7Fu, m.get32(16));
    EXPECT_FALSE(gui->sendUnitCommand(3, 0x11, 0x22, 0x33, 0x4455) & 0x80000000u);
    m = waitForMessage(0x0604);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 7, 0x22, 0x11, 0x33, 0x55, 0x44}),
              std::vector<uint8_t>(m.data() + 12, m.data() + 20));
    g_script->take();
    EXPECT_FALSE(gui->sendUnitCommand(9, 0, 0, 0, 0) & 0x80000000u);
    EXPECT_EQ(0, waitForMessage(0x0604).get8(14));

    const uint8_t a[2] = {1, 0}, b[24] = {0, 1}, d[4] = {0, 0, 0, 1};
    uint8_t c[24] = {};
    c[23] = 1;
    EXPECT_EQ(kFailed, gui->sendMirrorSelection(a, 2, b, 12, c, 12, d, 3));
    EXPECT_FALSE(gui->sendMirrorSelection(a, 2, b, 12, c, 12, d, 2) & 0x80000000u);
    m = waitForMessage(0x1801);
    EXPECT_EQ(1, m.get8(12));
    EXPECT_EQ(0, m.get8(14));
    EXPECT_EQ(1, m.get8(18));
    EXPECT_EQ(1, m.get8(64 + 46));
    EXPECT_EQ(1, m.get8(118));
    EXPECT_EQ(0, m.get8(116));

    // What this program has no service for is refused with a clear answer.
    EXPECT_EQ(kFailed, gui->requestIOMeters(5000, 29, 0, 0, 0));
    EXPECT_EQ(kNotAvailable, gui->requestIOMeters(5000, 30, 0, 0, 0));
    EXPECT_EQ(kFailed, gui->sendIdentify(0, 1, 3, "x", 1, 0, 1));
    EXPECT_EQ(kNotConnected, gui->changeVCard(2, 1, 1, 1, "card"));
    EXPECT_EQ(kNotAvailable, gui->sendFirmwareCommand(0xFF, 0));

    // The unbound threads of the application take turns on their one reply
    // mailbox: each gets its own answer. The kernel refuses a command while
    // the target still works on the one before, and the sender tries again,
    // as the console's own callers do.
    std::vector<std::thread> senders;
    std::atomic<int> accepted{0};
    for (int i = 0; i < 4; ++i)
        senders.emplace_back([&, i] {
            uint32_t answer = KRNL_E_REFUSED;
            for (int tries = 0; tries < 200 && answer == KRNL_E_REFUSED; ++tries) {
                if (tries > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                answer = gui->sendCommand1001(uint32_t(i));
            }
            accepted += answer == KRNL_DELIVERED;
        });
    for (std::thread& t : senders)
        t.join();
    EXPECT_EQ(4, accepted.load());
}

TEST_F(Console, AnErrorPostedByAConsoleTaskIsKeptAndNoticedOnTheGuiSide)
{
    PAPlatformInterface* gui = getGUIPlatformInterface();
    ASSERT_NE(nullptr, gui);
    std::atomic<int> notices{0};
    std::atomic<int> noticeValue{0};
    const QMetaObject::Connection connection = QObject::connect(
        getGUIBridge(), &BridgePlatform::systemInfoChangedSignal, getGUIBridge(),
        [&](uint32_t kind, QVariantMap values) {
            if (kind == 6) {
                noticeValue = values.value("Option1").toInt();
                ++notices;
            }
        },
        Qt::DirectConnection);

    // The GUI side set the pool up as it started: a task's post is kept.
    MIXERROR_POST_RECORD record{};
    record.byNumber = 1;
    record.numberOrCode = 12;
    record.kind = 1;
    record.parameterCount = 1;
    std::strcpy(record.parameters[0], "5.00");
    ASSERT_EQ(0u, MIXERROR::MixConsoleErrorPool::getInstance().postError(&record));

    uint32_t a = 1, number = 0, count = 0;
    char texts[5][64] = {};
    EXPECT_EQ(0u, gui->takeError(1, false, &a, &number, &count, texts));
    EXPECT_EQ(12u, number);
    EXPECT_EQ(1u, count);
    EXPECT_STREQ("5.00", texts[0]);

    ASSERT_EQ(0u, getGUIBridge()->waitForQueuedEvents());
    EXPECT_EQ(1, notices.load());
    EXPECT_EQ(1, noticeValue.load());
    QObject::disconnect(connection);
}

TEST_F(Console, RequestExitEndsBothLoops)
{
    PAPlatformInterface* gui = getGUIPlatformInterface();
    ASSERT_NE(nullptr, gui);
    EXPECT_TRUE(gui->requestExit(0));
    // Ending the bridges returns once both tasks have left their loops and detached.
    EXPECT_EQ(0u, endBridgePlatforms(30000));
    EXPECT_EQ(nullptr, getGUIBridge());
    // The GUI loop has shut the kernel down already; the host's own shutdown
    // request then finds no kernel to answer it and waits out its limit.
    const uint32_t limit = krnl_getWaitLimitMs();
    krnl_setWaitLimitMs(2000);
    EXPECT_EQ(0u, krnl_shutdownConsole());
    krnl_setWaitLimitMs(limit);
    EXPECT_FALSE(krnl_isConsoleUp());
}

} // namespace

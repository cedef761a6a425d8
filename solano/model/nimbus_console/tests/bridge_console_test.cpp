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
#include <string>
#include <thread>
#include <vector>

#include "BridgePlatform.h"
#include "FileRequests.h"
#include "MixConsoleErrorPool.h"
#include "PlatformInterface.h"
#include "PlatformTask.h"
#include "TaskLoops.h"
#include "sysinfo.h"
#include "requests/RackRequests.h"
#include "ItemBroker.h"
#include "CommandRepository.h"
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
    {"DEVCTRL", scriptedBody}, {"COMJK", scriptedBody}, {"COMSH", scriptedBody},
    {"MIRROR", scriptedBody},  {"TCCNSL", scriptedBody}, {"GUIB", GUIB_taskMain},
    {"HUI", HUI_taskMain},     {"", nullptr},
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
        // However long the machine takes; a message that never comes is left
        // to the test's own time-out.
        g_script->changed.wait(lock, [&] {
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

    // The firmware service needs the console's hardware: refused with a clear answer.
    EXPECT_EQ(kNotAvailable, gui->sendFirmwareCommand(0xFF, 0));
    EXPECT_EQ(kNotAvailable, gui->getFirmwareArchiveVersion('C', nullptr));

    // The unbound threads of the application take turns on their one reply
    // mailbox: each gets its own answer. The kernel refuses a command while
    // the target still works on the one before, and the sender tries again,
    // as the console's own callers do.
    std::vector<std::thread> senders;
    std::atomic<int> accepted{0};
    for (int i = 0; i < 4; ++i)
        senders.emplace_back([&, i] {
            uint32_t answer = KRNL_E_REFUSED;
            for (int tries = 0; answer == KRNL_E_REFUSED; ++tries) {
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

// The engines' "Event" items as the communication task publishes them,
// over the connection state and unit ids the test gives.
class Engines {
public:
    explicit Engines(PAPlatformInterface* side) : side_(side)
    {
        info()->getInt("UnitInfo", 0, "ID", 0, &ownId_);
        set("UnitInfo", 0, "ID", 0x0301);
        ComControl::setItemBroker(&broker_);
        for (uint32_t e = 0; e < 2; ++e) {
            EXPECT_EQ(0u, events_[e].initialize(32, nullptr, nullptr));
            EXPECT_EQ(0u, broker_.addObjectItem(&events_[e], e == 0 ? "Engine00/Event" : "Engine01/Event"));
            set("Communication", e, "TargetUnitID", 0x101 + e);
        }
    }
    ~Engines()
    {
        set("UnitInfo", 0, "ID", ownId_);
        set("Communication", 0, "ConnectProgress", 0);
        ComControl::setItemBroker(nullptr);
    }
    // Writes the system information and waits until the UI side sees it:
    // the side reads its own copy, which its task brings up to date.
    void set(const char* collection, uint32_t index, const char* name, uint32_t value)
    {
        ASSERT_EQ(0u, info()->setInt(collection, index, name, 0, int32_t(value)));
        const auto seen = [&] {
            uint32_t now = ~value;
            return side_->sysInfo().getInt(collection, index, name, 0, &now) == 0 && now == value;
        };
        while (!seen())
            std::this_thread::yield();
        ASSERT_TRUE(seen()) << collection << "/" << name;
    }
    static SysInfo* info() { return krnl_getSysInfo(); }
    // The next command queued for an engine: name, text and target unit;
    // an empty name for none.
    struct Queued {
        std::string name, text;
        uint32_t target = 0;
    };
    Queued next(uint32_t engine)
    {
        Queued q;
        uint32_t index = 0;
        if (events_[engine].takeNext(&index) != 0)
            return q;
        uint32_t* word = nullptr;
        events_[engine].parameters(&word, index);
        const auto* c = reinterpret_cast<const TCM_COMMAND*>(reinterpret_cast<const uint8_t*>(word) -
                                                              offsetof(TCM_COMMAND, requestWord));
        q = {c->name, c->text, c->target};
        events_[engine].discard(index);
        return q;
    }

private:
    ComControl::LocalItemBroker broker_;
    TCM::CommandRepository events_[2];
    PAPlatformInterface* side_;
    uint32_t ownId_ = 0;
};

// Event commands go to the engines' "Event" items with the texts their
// tables give, time-code notices to the time-code task as 0x1901 messages,
// plug-ins to engine 0 while it is connected; nothing is answered as sent
// that was not handed on.
TEST_F(Console, EngineCommandsAndTimeCodeNoticesReachTheirTargets)
{
    PAPlatformInterface* gui = getGUIPlatformInterface();
    ASSERT_NE(nullptr, gui);
    EXPECT_EQ(kFailed, gui->sendDateSet("DAT:24/5/1 TIM:1'2'3"));  // no engine item published
    Engines engines(gui);

    EXPECT_EQ(0u, gui->sendDateSet("DAT:24/5/1 TIM:1'2'3"));
    for (uint32_t e = 0; e < 2; ++e) {
        const Engines::Queued q = engines.next(e);
        EXPECT_EQ("dateset", q.name);
        EXPECT_EQ("DAT:24/5/1 TIM:1'2'3", q.text);
        EXPECT_EQ(0x101 + e, q.target);
    }
    // Both engines got the command and text, or (null) nothing.
    const auto sent = [&](const char* command, const char* text, const char* what) {
        for (uint32_t e = 0; e < 2; ++e) {
            const Engines::Queued q = engines.next(e);
            EXPECT_EQ(command ? command : "", q.name) << what;
            if (command)
                EXPECT_EQ(text, q.text) << what;
        }
    };
    EXPECT_EQ(0u, gui->sendIdentify(2, 0x0203, 1, "a b:c", 4, 1, 1));
    sent("identify", "UNIT:515 CAT:PX DIR:OUT SET:OFF PAT:a\\ b\\:", "identify");
    EXPECT_EQ(0u, gui->sendIdentify(9, 77, 0, "", 0, 0, 0));
    sent("identify", "UNIT:77 CAT:ZX DIR:IN SET:ON PAT:", "identify of another type");
    EXPECT_EQ(kFailed, gui->sendIdentify(0, 1, 3, "x", 1, 0, 1));
    sent(nullptr, nullptr, "identify of card kind 3");
    EXPECT_EQ(0u, gui->refreshDanteNetwork(3));
    sent("refreshDanteNetwork", "CAT:WX SLOTNO:3", "refresh");
    EXPECT_EQ(kFailed, gui->refreshDanteNetwork(12));  // its text does not fit its 17 bytes
    sent(nullptr, nullptr, "refresh of a long slot number");
    EXPECT_EQ(0u, gui->deviceIdentify(3, "Rio", "00:1D", 1));
    sent("deviceidentify", "CAT:WX SLOTNO:3 PRODUCT:Rio UNIQUEID:00\\:1D SET:ON", "device");
    EXPECT_EQ(0u, gui->mountDeviceIdentify(3, 2, 0));
    sent("mountdeviceidentify", "CAT:WX SLOTNO:3 RACKNO:2 SET:OFF", "mount");
    EXPECT_EQ(0u, gui->portIdentify(1, 2, 3, 0, "xy", 2, 1));
    sent("portIdentify", "CAT:WX SLOTNO:1 RACKNO:2 UNIT:3 DIR:IN SET:ON PAT:xy", "port");
    EXPECT_EQ(0u, gui->requestMeter(4, 1, 100));
    sent("requestmeter", "CAT:WX SLOTNO:4 SET:ON INTERVAL:100", "meter");
    EXPECT_EQ(0u, gui->requestIOMeters(5000, 30, 0x7FF, 0x401, 6));
    sent("hkiometerreq", "DURATION:999 INTERVAL:30 CSIO:0x002 MAINIO:0x3ff SUBIO:0x001", "io meters");
    EXPECT_EQ(kFailed, gui->requestIOMeters(5000, 29, 0, 0, 0));
    EXPECT_EQ(kFailed, gui->requestIOMeters(5000, 481, 0, 0, 0));
    sent(nullptr, nullptr, "io meters out of range");
    EXPECT_EQ(0u, gui->sendUIEvent("hello world", 5));
    sent("uievt", "FRM:769 PRM:hello", "ui event");

    EXPECT_EQ(0u, gui->sendOperatingNotify(1));
    EXPECT_EQ("OperatingNotify", engines.next(0).name);
    EXPECT_EQ("", engines.next(1).name);

    // The console's own address, from its unit id.
    uint32_t address = 0;
    ASSERT_EQ(0u, gui->getPortAddress(&address));
    uint8_t octets[4];
    std::memcpy(octets, &address, 4);
    EXPECT_EQ((std::vector<uint8_t>{192, 168, 53, 33}), std::vector<uint8_t>(octets, octets + 4));

    // A virtual card and plug-ins go to engine 0 only while it is connected.
    KestrelFunc::PluginInfo echo;
    echo.setAll(1, 2, 0, 0, "Echo", 0, 1, 0, 0);
    engines.set("Communication", 0, "ConnectProgress", 4);
    EXPECT_EQ(kNotConnected, gui->changeVCard(3, 1, 2, 5, "card"));
    EXPECT_EQ(kFailed, gui->createPlugin(0, &echo, 1));
    EXPECT_EQ(kNotConnected, gui->createPlugin(0, nullptr, 1));
    EXPECT_EQ("", engines.next(0).name);
    engines.set("Communication", 0, "ConnectProgress", 5);
    EXPECT_EQ(0u, gui->changeVCard(3, 1, 2, 5, "card"));
    const Engines::Queued card = engines.next(0);
    EXPECT_EQ("changeVCard", card.name);
    EXPECT_EQ("UCAT:7 UNO:1 STYPE:2 SNO:5 CNAME:card FACTOR:0", card.text);
    EXPECT_EQ(0u, gui->createPlugin(0, &echo, 1));
    const Engines::Queued mount = engines.next(0);
    EXPECT_EQ("createPlugin", mount.name);
    EXPECT_NE(std::string::npos, mount.text.find("RACKNO:1 SLOTNO:2 LRNO:0 NAME:Echo")) << mount.text;
    EXPECT_EQ(0u, gui->deletePlugin(1, &echo, 1));
    const Engines::Queued unmount = engines.next(0);
    EXPECT_EQ("deletePlugin", unmount.name);
    EXPECT_EQ(0u, unmount.text.find("RACKTYPE:1 RACKNO:1 SLOTNO:2")) << unmount.text;
    // Not connected and no plug-in host here: refused, nothing handed on.
    engines.set("Communication", 0, "ConnectProgress", 0);
    EXPECT_EQ(kFailed, gui->deletePlugin(0, &echo, 1));
    EXPECT_EQ("", engines.next(0).name);

    // Time-code notices: the packed time code's parts, or a blank one.
    g_script->take();
    const uint32_t packed = 7 | (3723u << 8) | (2u << 25);
    EXPECT_FALSE(gui->sendTimeCodeNotice0(packed) & 0x80000000u);
    TaskMessage notice = waitForMessage(0x1901);
    EXPECT_EQ(532, notice.get16(0));
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 3, 7, 2}), std::vector<uint8_t>(notice.data() + 12, notice.data() + 18));
    for (uint32_t kind : {1u, 3u, 4u, 5u}) {
        g_script->take();
        const uint32_t r = kind == 1   ? gui->sendTimeCodeNotice1(packed)
                           : kind == 3 ? gui->sendTimeCodeNotice3()
                           : kind == 4 ? gui->sendTimeCodeNotice4()
                                       : gui->sendTimeCodeNotice5();
        EXPECT_FALSE(r & 0x80000000u) << kind;
        notice = waitForMessage(0x1901);
        EXPECT_EQ(kind, notice.get8(12));
        EXPECT_EQ(kind == 1 ? 1 : 0, notice.get8(13)) << kind;
    }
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

// An empty queue answers 1 and leaves every output as the caller had it;
// a taken record fills them. An urgent take reads the urgent queue (kind 4)
// whatever kind is asked for.
TEST_F(Console, AnErrorIsWrittenOutOnlyWhenOneWasTaken)
{
    PAPlatformInterface* gui = getGUIPlatformInterface();
    ASSERT_NE(nullptr, gui);
    const auto post = [](uint32_t kind, uint32_t number, const char* text) {
        MIXERROR_POST_RECORD record{};
        record.byNumber = 1;
        record.numberOrCode = number;
        record.kind = kind;
        record.parameterCount = 1;
        std::strcpy(record.parameters[0], text);
        return MIXERROR::MixConsoleErrorPool::getInstance().postError(&record);
    };
    const struct {
        uint32_t postKind;  // 0: nothing posted
        uint32_t takeKind;
        bool urgent;
        uint32_t answer;
    } cases[] = {
        {0, 2, false, 1},
        {0, 1, true, 1},
        {2, 2, false, 0},
        {4, 1, true, 0},
        {4, 1, false, 1},
    };
    for (const auto& c : cases) {
        if (c.postKind != 0)
            ASSERT_EQ(0u, post(c.postKind, 40 + c.postKind, "7.00"));
        uint32_t a = 0xAAAA, number = 0xBBBB, count = 0xCCCC;
        char texts[5][64];
        std::memset(texts, 'x', sizeof texts);
        EXPECT_EQ(c.answer, gui->takeError(c.takeKind, c.urgent, &a, &number, &count, texts))
            << c.postKind << " " << c.takeKind << " " << c.urgent;
        if (c.answer == 1) {
            EXPECT_EQ(0xAAAAu, a) << c.postKind << " " << c.takeKind;
            EXPECT_EQ(0xBBBBu, number) << c.postKind << " " << c.takeKind;
            EXPECT_EQ(0xCCCCu, count) << c.postKind << " " << c.takeKind;
            EXPECT_EQ('x', texts[0][0]) << c.postKind << " " << c.takeKind;
        } else {
            EXPECT_EQ(40 + c.postKind, number) << c.postKind;
            EXPECT_EQ(1u, count) << c.postKind;
            EXPECT_STREQ("7.00", texts[0]) << c.postKind;
            EXPECT_EQ('x', texts[1][0]) << "only the record's own texts are written";
        }
    }
    // What the last case left in the urgent queue goes with the next test.
    uint32_t a = 0, number = 0, count = 0;
    char texts[5][64] = {};
    while (gui->takeError(4, false, &a, &number, &count, texts) == 0) {
    }
}

// A unit counts as connected once its connection made progress; before that
// its id reads 0.
TEST_F(Console, ConnectedUnitIdsAreThoseWhoseConnectionMadeProgress)
{
    PAPlatformInterface* gui = getGUIPlatformInterface();
    ASSERT_NE(nullptr, gui);
    SysInfo* info = krnl_getSysInfo();
    // Written on the console's copy; the GUI side reads its own once its task
    // brought it up to date.
    const auto set = [&](uint32_t link, const char* name, int32_t value) {
        ASSERT_EQ(0u, info->setInt("Communication", link, name, 0, value));
        uint32_t now = ~uint32_t(value);
        while (!(gui->sysInfo().getInt("Communication", link, name, 0, &now) == 0 && now == uint32_t(value)))
            std::this_thread::yield();
    };
    set(0, "TargetUnitID", 0x0101);
    set(1, "TargetUnitID", 0x0102);
    const struct {
        int32_t progress0, progress1;
        int32_t id0, id1;
    } cases[] = {
        {0, 0, 0, 0},
        {5, 0, 0x0101, 0},
        {0, 1, 0, 0x0102},
        {4, 5, 0x0101, 0x0102},
    };
    for (const auto& c : cases) {
        set(0, "ConnectProgress", c.progress0);
        set(1, "ConnectProgress", c.progress1);
        int32_t ids[2] = {-7, -7};
        EXPECT_EQ(0u, gui->getConnectedUnitIds(ids, 2)) << c.progress0 << " " << c.progress1;
        EXPECT_EQ(c.id0, ids[0]) << c.progress0 << " " << c.progress1;
        EXPECT_EQ(c.id1, ids[1]) << c.progress0 << " " << c.progress1;
    }
    int32_t ids[2] = {-7, -7};
    EXPECT_EQ(kFailed, gui->getConnectedUnitIds(ids, 1));
    EXPECT_EQ(-7, ids[0]) << "nothing written on a refusal";
    set(0, "ConnectProgress", 0);
    set(1, "ConnectProgress", 0);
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

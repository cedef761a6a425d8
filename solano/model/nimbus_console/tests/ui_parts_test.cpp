// The UI side's parts that need no running console: the file request's
// layout and its limits, the reply parser, the selector handles, the
// platform interface of a task that is no UI side, the cache manager and
// small services, the UI events through the bridges, and the bridges'
// hand-shake.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BridgePlatform.h"
#include "CacheManager.h"
#include "FileRequests.h"
#include "ModelCore.h"
#include "FieldImpl.h"
#include "DescriptorLoader.h"
#include "PlatformInterface.h"
#include "UIEvents.h"
#include "config/LoadItemSelectorForNimbus.h"

using namespace UI;

namespace {

TEST(FileRequestMessage, LayoutAndLimits)
{
    TaskMessage m;
    ASSERT_EQ(0u, buildFileRequestMessage(&m, true, "/tmp/a", "x.KX40ALL", nullptr, 0, 0));
    EXPECT_EQ(532, m.get16(0));
    EXPECT_EQ(0x0605, m.get16(4));
    EXPECT_EQ(1, m.get8(12));
    EXPECT_EQ(0, m.get16(14));
    EXPECT_EQ(0u, m.get32(16));
    EXPECT_STREQ("/tmp/a", reinterpret_cast<const char*>(m.data() + 24));
    EXPECT_STREQ("x.KX40ALL", reinterpret_cast<const char*>(m.data() + 31));
    EXPECT_EQ(7u, m.get32(492));
    EXPECT_EQ(12, m.get8(529));

    struct Case {
        size_t path, name, text;
        uint32_t result;
    };
    const Case cases[] = {
        {466, 1, 0, kBadRequest}, {400, 65, 0, 0}, {400, 66, 0, kBadRequest}, {467, 0, 0, kBadRequest},
        {10, 10, 32, 0},          {10, 10, 33, kBadRequest},
    };
    for (const Case& c : cases) {
        const std::string path(c.path, 'p'), name(c.name, 'n'), text(c.text, 't');
        TaskMessage out;
        EXPECT_EQ(c.result, buildFileRequestMessage(&out, false, path.c_str(), name.c_str(), text.c_str(), 0, 0))
            << c.path << " " << c.name << " " << c.text;
        if (c.result == 0) {
            EXPECT_EQ(0, out.get8(490));
            EXPECT_EQ(0, out.get8(528));
            FileRequest back;
            ASSERT_EQ(0u, parseFileRequest(out.data(), kMessageSize, &back));
            EXPECT_EQ(path, back.path);
            EXPECT_EQ(name, back.name);
            EXPECT_EQ(text, back.text);
        }
    }
    EXPECT_EQ(kBadRequest, buildFileRequestMessage(&m, true, nullptr, "x", nullptr, 0, 0));
    EXPECT_EQ(kBadRequest, buildFileRequestMessage(&m, true, "/tmp", nullptr, nullptr, 0, 0));
}

TEST(FileRequestMessage, RepliesAreReadOnlyWhenWellFormed)
{
    TaskMessage request;
    ASSERT_EQ(0u, buildFileRequestMessage(&request, true, "/shows", "a.KX40ALL", nullptr, 3, 77));
    const TaskMessage reply = buildFileReplyMessage(request, 0x80000004u);
    FileRequest r;
    ASSERT_EQ(0u, parseFileReply(reply.data(), kMessageSize, &r));
    EXPECT_TRUE(r.load);
    EXPECT_EQ(3, r.selection);
    EXPECT_EQ(77u, r.selectorHandle);
    EXPECT_EQ(0x80000004u, r.result);
    EXPECT_EQ("/shows", r.path);
    EXPECT_EQ("a.KX40ALL", r.name);
    EXPECT_EQ(kMalformed, parseFileRequest(reply.data(), kMessageSize, &r));

    auto broken = [&](auto change) {
        TaskMessage m = reply;
        change(m);
        FileRequest out;
        return parseFileReply(m.data(), kMessageSize, &out);
    };
    EXPECT_EQ(kMalformed, broken([](TaskMessage& m) { m.put32(492, 0); }));
    EXPECT_EQ(kMalformed, broken([](TaskMessage& m) { m.put32(492, 467); }));
    EXPECT_EQ(kMalformed, broken([](TaskMessage& m) { m.put8(490, 'x'); }));
    EXPECT_EQ(kMalformed, broken([](TaskMessage& m) { m.put16(0, 531); }));
    EXPECT_EQ(0u, broken([](TaskMessage& m) { m.put32(492, 466); }));
    EXPECT_EQ(kMalformed, broken([](TaskMessage& m) { m.put32(492, 6); }));  // inside the path
    EXPECT_EQ(kMalformed, parseFileReply(reply.data(), kMessageSize - 1, &r));
}

TEST(FileRequestMessage, SelectorsTravelAsHandles)
{
    const uint32_t a = putFileRequestSelector(std::make_unique<MMSFUNC::LoadItemSelectorForNimbus>());
    const uint32_t b = putFileRequestSelector(std::make_unique<MMSFUNC::LoadItemSelectorForNimbus>());
    EXPECT_NE(0u, a);
    EXPECT_NE(a, b);
    EXPECT_EQ(0u, putFileRequestSelector(nullptr));
    EXPECT_NE(nullptr, takeFileRequestSelector(a));
    EXPECT_EQ(nullptr, takeFileRequestSelector(a));
    EXPECT_NE(nullptr, takeFileRequestSelector(b));
    EXPECT_EQ(0u, fileRequestSelectorCount());
}

TEST(PlatformInterfaceParts, ATaskThatIsNoUISideGetsAHalfBuiltInterface)
{
    ModelDefineInterface model;
    PAPlatformInterface platform("MIXKRNL", "DEVCTRL", 0, &model, 1);
    KRNL_COMMAND command{};
    EXPECT_EQ(UI::kFailed, platform.sendRequest(&command));
    uint32_t t = 5, e = 6;
    EXPECT_TRUE(platform.waitEvent(&t, &e, 0));
    EXPECT_EQ(5u, t);
    EXPECT_FALSE(platform.waitEvent(nullptr, &e, 0));
    EXPECT_EQ(nullptr, platform.getModelDataCollection());
    EXPECT_EQ(nullptr, platform.getCacheManager());
    EXPECT_EQ(UI::kFailed, platform.notifyModelChanges(false));
    EXPECT_EQ(0u, platform.buildModelData());
    EXPECT_EQ(UI::kFailed, platform.bindGuiMainThread());
    EXPECT_EQ(0u, platform.getCallerReplyMailboxId());
    EXPECT_EQ(0u, platform.makeRequesterWord(1, 2));
    // Only the low byte of a flag counts.
    platform.setIsLoadFinished(0x100);
    EXPECT_EQ(0, platform.getIsLoadFinished());
    platform.setIsStoreFinished(0x101);
    EXPECT_EQ(1, platform.getIsStoreFinished());
    EXPECT_EQ(1u, platform.isLoadFinishedChanged(1u << 18));
    EXPECT_EQ(1u, platform.isShutdownRequested(1u << 31));
    EXPECT_EQ(0u, platform.isRestartRequested(1u << 31));
    EXPECT_EQ(1u, platform.isExitRequested(1u << 27, 0));
    EXPECT_EQ(UI::kFailed, PAPlatformInterface::flagToResult(0));
    EXPECT_EQ(0u, PAPlatformInterface::flagToResult(5));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0}),
              (std::vector<uint32_t>{PAPlatformInterface::isOne(0), PAPlatformInterface::isOne(1),
                                     PAPlatformInterface::isOne(2)}));
    // Local memories are made from a bare descriptor name only.
    EXPECT_EQ(nullptr, platform.createLocalMMS("../Mixing"));
    EXPECT_EQ(nullptr, platform.createLocalMMS(nullptr));
    EXPECT_TRUE(platform.deleteLocalMMS(nullptr));
    ModelFramework::MMSWrapper stranger(nullptr);
    EXPECT_FALSE(platform.deleteLocalMMS(&stranger));
}

// A card qualifier names the card root whose id is the card kind and index
// in full, tried ZX, PX, WX; index 15 names the field's first root.
TEST(ModelCoreParts, ACardIndexNamesTheRootOfThatWholeId)
{
    static const char kCard[] =
        "<function name=\"Card\" collections=\"2\" parameters=\"1\" stringsize=\"0\" version=\"01.00.00 a\">"
        "<collections><collection name=\"Slot\" arraysize=\"2\">"
        "<parameter name=\"Gain\" type=\"int16_t\"><default>7</default></parameter>"
        "</collection></collections></function>";
    struct Case {
        std::vector<const char*> roots;
        uint32_t index;
        const char* expected;  // null: none
    };
    const Case cases[] = {
        {{"PX1", "ZX2"}, 2, "ZX2"},
        {{"PX2", "WX2"}, 2, "PX2"},
        {{"PX1", "ZX2"}, 15, "PX1"},
        {{"PX12", "PX1"}, 1, "PX1"},
        {{"PX10", "PX11", "PX12", "PX13", "PX14", "PX1"}, 1, "PX1"},
        {{"ZX13", "WX1"}, 1, "WX1"},
        {{"PX12"}, 1, nullptr},
        {{"PX1"}, 12, nullptr},
    };
    for (const Case& c : cases) {
        MMS::Field field(nullptr, nullptr);
        for (const char* root : c.roots)
            ASSERT_FALSE(MMS::isFailure(mms_loadDefinitionXmlText(&field, "Card", 5, root,
                                                                   uint32_t(std::strlen(root) + 1), kCard,
                                                                   sizeof kCard, MMS::kFinishReady, nullptr, 0)));
        ModelFramework::MMSWrapper access(&field);
        ModelFramework::ModelCore core(&access, 1, "CardSetup", false, nullptr);
        const char* found = core.getRootIdForCard(c.index);
        if (c.expected)
            EXPECT_STREQ(c.expected, found) << c.roots.front() << " " << c.index;
        else
            EXPECT_EQ(nullptr, found) << c.roots.front() << " " << c.index;
    }
}

// A caller waiting for an operation's end sleeps until the flag is set: the
// setter's notice wakes it long before its time-out, which a wait that only
// looked at the time-out would reach.
TEST(PlatformInterfaceParts, SettingAFinishedFlagWakesItsWaiter)
{
    using namespace std::chrono;
    ModelDefineInterface model;
    PAPlatformInterface platform("MIXKRNL", "DEVCTRL", 0, &model, 1);
    const auto saved = [&] { return platform.getIsSaveFinished() != 0; };
    EXPECT_FALSE(platform.waitForFlags(saved, milliseconds(1)));

    // Far beyond the test's own time-out: a wait that is not woken never
    // ends here, and the test fails by its time-out, not by a clock.
    constexpr auto kLong = hours(24);
    std::atomic<bool> waiting{false};
    std::thread setter([&] {
        while (!waiting.load())
            std::this_thread::yield();
        // Another flag first: the waiter wakes, finds its own unset, sleeps on.
        platform.setIsStoreFinished(1);
        std::this_thread::sleep_for(milliseconds(20));
        platform.setIsSaveFinished(1);
    });
    waiting = true;
    const bool seen = platform.waitForFlags(saved, kLong);
    setter.join();
    EXPECT_TRUE(seen);
    // Set before the wait: answered at once.
    EXPECT_TRUE(platform.waitForFlags([&] { return platform.getIsStoreFinished() != 0; }, kLong));
}

TEST(PlatformInterfaceParts, LocalMemoriesAreIndependent)
{
    LocalMMS first, second;
    ASSERT_EQ(0u, makeLocalMMS(&first, KX40_DESCRIPTORS, "Cache"));
    ASSERT_EQ(0u, makeLocalMMS(&second, KX40_DESCRIPTORS, "Cache"));
    EXPECT_EQ(first.field.get(), first.wrapper->getField());
    const char* path = "Scene/Stock/SceneNoString";
    const uint32_t indices[8] = {};
    ASSERT_FALSE(first.wrapper->setPrm(OVariant("12.00", 8), nullptr, path, 25, indices, 8, 0) & 0x80000000u);
    OVariant a, b;
    first.wrapper->getPrm(&a, 0, nullptr, path, 25, indices, 8, false);
    second.wrapper->getPrm(&b, 0, nullptr, path, 25, indices, 8, false);
    EXPECT_STREQ("12.00", a.getString());
    EXPECT_STREQ("0.00", b.getString());
    EXPECT_EQ(UI::kFailed, first.wrapper->createLocalCopy());
    EXPECT_EQ(UI::kFailed, makeLocalMMS(&first, KX40_DESCRIPTORS, "NoSuchMemory"));
}

TEST(CacheAndServices, StartValuesAndSmallRules)
{
    PAPlatformInterfaceCacheManager cache(1);
    EXPECT_EQ(2, cache.getCachedNumber());
    EXPECT_EQ(0, cache.getCachedFlag());
    EXPECT_EQ(0, cache.getCachedCourseFlag(3));
    // No accessor is bound in this program: every read answers unbound.
    cache.refresh(true);
    EXPECT_EQ(int32_t(0x80000000u), cache.getCachedNumber());
    EXPECT_EQ(1, cache.getCachedFlag());

    const std::pair<int32_t, int32_t> filters[] = {{4, 3}, {1, 0}, {0, 0}, {2, 1}, {-1, 3}};
    for (const auto& [board, filter] : filters)
        EXPECT_EQ(filter, writeFilterTypeOf(board)) << board;
    EXPECT_EQ(3, getWriteFilterType());
    EXPECT_FALSE(isTheatreMode());

    std::map<std::string, OVariant> map{{"#Ch", OVariant("5", 1)}};
    EXPECT_EQ(5u, getChPlaceholderVariant(map).getInteger());
    map["#Ch"] = OVariant("abc", 3);
    EXPECT_FALSE(getChPlaceholderVariant(map).isValid());
    map["#Ch"] = OVariant(5);
    EXPECT_FALSE(getChPlaceholderVariant(map).isValid());
    EXPECT_FALSE(getChPlaceholderVariant({}).isValid());
    EXPECT_EQ(nullptr, getPlatformInterfaceOfSide(3));
}

// A bridge pair with an application object and its own thread.
class Bridges : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "bridges";
        static char* argv[] = {name, nullptr};
        app_ = new QCoreApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete app_;
        app_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(0u, createBridgePlatforms("")); }
    void TearDown() override { endBridgePlatforms(1000); }

    // Waits until the bridge thread has run what was queued so far.
    static void flush(BridgePlatform* bridge)
    {
        ASSERT_EQ(0u, bridge->waitForQueuedEvents(5000));
    }

    static QCoreApplication* app_;
};

QCoreApplication* Bridges::app_ = nullptr;

TEST_F(Bridges, EventsRunOnTheBridgeThreadAndBecomeSignals)
{
    BridgePlatform* gui = getGUIBridge();
    BridgePlatform* hui = getHUIBridge();
    ASSERT_NE(nullptr, gui);
    EXPECT_EQ(UI::kFailed, createBridgePlatforms(""));
    std::vector<std::pair<uint32_t, QVariantMap>> guiInfo;
    std::vector<std::string> commands;
    QObject::connect(gui, &BridgePlatform::systemInfoChangedSignal, gui,
                     [&](uint32_t kind, QVariantMap values) { guiInfo.emplace_back(kind, values); },
                     Qt::DirectConnection);
    QObject::connect(gui, &BridgePlatform::receiveCommandSignal, gui,
                     [&](std::string c) { commands.push_back("gui:" + c); }, Qt::DirectConnection);
    QObject::connect(hui, &BridgePlatform::receiveCommandSignal, hui,
                     [&](std::string c) { commands.push_back("hui:" + c); }, Qt::DirectConnection);

    EXPECT_EQ(0u, onErrorPoolNotice(4));
    EXPECT_EQ(0u, onErrorPoolNotice(3));
    EXPECT_EQ(0u, onReceivedCommand("scene 1", 7));
    EXPECT_EQ(UI::kFailed, onReceivedCommand(nullptr, 3));
    EXPECT_EQ(0u, sendMMSChangedRoot(3));
    flush(gui);
    ASSERT_EQ(2u, guiInfo.size());
    EXPECT_EQ(6u, guiInfo[0].first);
    EXPECT_EQ(int(0x80000004u), guiInfo[0].second["Option1"].toInt());
    EXPECT_EQ(3, guiInfo[1].second["Option1"].toInt());
    EXPECT_FALSE(guiInfo[1].second["Option2"].isValid());
    EXPECT_EQ((std::vector<std::string>{"hui:scene 1", "gui:scene 1"}), commands);
}

TEST_F(Bridges, TheHandShakeBetweenTaskAndApplication)
{
    BridgePlatform* gui = getGUIBridge();
    EXPECT_EQ(nullptr, gui->getPlatformValue(17));
    EXPECT_EQ(UI::kFailed, gui->end(10));
    // Nothing attached: the start gives up with a clear answer.
    EXPECT_EQ(BridgePlatform::kNotReady, gui->start(20));
    // An attach from the bridge's own thread could never be released.
    uint32_t own = 0;
    QMetaObject::invokeMethod(gui, [&] { own = gui->attach(nullptr, nullptr); }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(UI::kFailed, own);

    ModelDefineInterface model;
    PAPlatformInterface platform("MIXKRNL", "DEVCTRL", 0, &model, 1);
    ASSERT_EQ(0u, attachGUIPlatformInterface(&platform, nullptr));
    EXPECT_EQ(&platform, getGUIPlatformInterface());
    ASSERT_EQ(0u, gui->start(1000));
    EXPECT_EQ(UI::kFailed, gui->start(1000));
    EXPECT_EQ(platform.getLocalMMSCreator(), gui->getPlatformValue(17));
    EXPECT_EQ(nullptr, gui->getPlatformValue(16));

    // The task detaches only once the application ends the bridge.
    std::atomic<int> quits{0};
    QObject::connect(gui, &BridgePlatform::quit, gui, [&] { ++quits; }, Qt::DirectConnection);
    std::atomic<uint32_t> detached{1};
    std::thread task([&] { detached = detachGUIPlatformInterface(&platform, nullptr); });
    EXPECT_EQ(0u, gui->end(5000));
    task.join();
    EXPECT_EQ(0u, detached.load());
    EXPECT_EQ(1, quits.load());
    EXPECT_EQ(nullptr, gui->attached());
    EXPECT_EQ(UI::kFailed, gui->end(10));
}

// The start of both sides is asked again until both have attached: a side
// that attached late is started by a later call, and the side started
// before is not asked a second time.
TEST_F(Bridges, ASideThatAttachesLateIsStartedByTheNextCall)
{
    ModelDefineInterface model;
    PAPlatformInterface gui("MIXKRNL", "DEVCTRL", 0, &model, 1);
    PAPlatformInterface hui("MIXKRNL", "DEVCTRL", 0, &model, 2);
    ASSERT_EQ(0u, attachGUIPlatformInterface(&gui, nullptr));
    EXPECT_EQ(BridgePlatform::kNotReady, startBridgePlatforms(20));
    EXPECT_TRUE(getGUIBridge()->isStarted());
    EXPECT_FALSE(getHUIBridge()->isStarted());
    ASSERT_EQ(0u, attachHUIPlatformInterface(&hui, nullptr));
    EXPECT_EQ(0u, startBridgePlatforms(1000));
    EXPECT_TRUE(getHUIBridge()->isStarted());
    EXPECT_EQ(0u, startBridgePlatforms(1000));

    std::atomic<uint32_t> detached{1};
    std::thread task([&] {
        detached = detachGUIPlatformInterface(&gui, nullptr) | detachHUIPlatformInterface(&hui, nullptr);
    });
    EXPECT_EQ(0u, endBridgePlatforms(5000));
    task.join();
    EXPECT_EQ(0u, detached.load());
}

// Ending the bridges returns only once their thread has ended for good:
// what the thread does last (its per-thread data torn down as it exits)
// is over before the bridges and the thread object are destroyed.
struct ThreadExitMark {
    std::atomic<bool>* exited = nullptr;
    ~ThreadExitMark()
    {
        if (exited)
            exited->store(true);
    }
};
thread_local ThreadExitMark t_mark;

TEST_F(Bridges, EndingTheBridgesWaitsForTheirThreadToExit)
{
    std::atomic<bool> exited{false};
    BridgePlatform* gui = getGUIBridge();
    ASSERT_NE(nullptr, gui);
    QMetaObject::invokeMethod(gui, [&] { t_mark.exited = &exited; }, Qt::BlockingQueuedConnection);
    EXPECT_FALSE(exited.load());
    EXPECT_EQ(0u, endBridgePlatforms(1000));
    EXPECT_TRUE(exited.load());
}

TEST_F(Bridges, EventsWithoutABridgeAreRefusedAndFreed)
{
    endBridgePlatforms(1000);
    EXPECT_EQ(UI::kFailed, sendEventToGUI(new ToUIEventMMSChanged));
    EXPECT_EQ(UI::kFailed, sendSystemInfoChanged(5, OVariant(1)));
    EXPECT_EQ(UI::kFailed, startBridgePlatforms(10));
    EXPECT_EQ(0u, ToUIEventReceiveCommand(nullptr, 4).execute(nullptr));
    EXPECT_EQ("", ToUIEventReceiveCommand(nullptr, 4).command());
}

} // namespace

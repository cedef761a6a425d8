// The receiver of the engines' events: which events are admitted at which
// connection state, and what each may change here. A peer's event never
// sets the clock, never loads a plug-in by a path, and needs the connection
// its row asks for.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ConsoleEvents.h"
#include "ConsoleLog.h"
#include "EventExecutor.h"

using namespace ComControl;

namespace {

class Observer : public IEventObserver {
public:
    uint32_t publishDirection(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return 0; }
    uint32_t onFullConnectReply(uint32_t result, uint32_t order, int32_t target, int32_t answering,
                                int32_t) override
    {
        replies.push_back({result, order, uint32_t(target), uint32_t(answering)});
        return 0;
    }
    uint32_t hold() override { return 0; }
    bool isSynchronisedAndPaired(uint32_t) override { return progress == 5 && snapshot == 2; }
    bool isUnitMode(const char*, uint32_t) override { return false; }
    uint32_t getConnectState(uint32_t, uint32_t* p, uint32_t* s) override
    {
        *p = progress;
        *s = snapshot;
        return 0;
    }
    uint32_t onPreAnalysisRequest(uint32_t, int32_t, uint32_t) override { return 0; }
    IMemoryFacade* findMemoryRoot(uint32_t, uint32_t, uint32_t, const char*) override { return setup; }
    uint32_t markRootChanged(uint32_t, uint32_t unitType, uint32_t, uint32_t kind, uint32_t flag,
                             uint32_t) override
    {
        marks.push_back({unitType, kind, flag});
        return 0;
    }
    uint32_t progress = 0, snapshot = 0;
    IMemoryFacade* setup = nullptr;
    std::vector<std::vector<uint32_t>> replies, marks;
};

std::vector<std::string> g_plugins, g_ui, g_log;
uint32_t createPlugins(uint32_t, PluginRequest* records, uint32_t)
{
    g_plugins.emplace_back(records[0].name);
    return 0;
}
// The length counts the terminator.
uint32_t uiEvent(const char* text, uint32_t length)
{
    g_ui.emplace_back(text, length ? length - 1 : 0);
    return 0;
}
void logSink(uint32_t, uint32_t, const char* text)
{
    g_log.emplace_back(text);
}

class Executor : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_plugins.clear();
        g_ui.clear();
        g_log.clear();
        executor.reset();
        executor.setEventObserver(&observer);
        executor.setMailboxes(13, 1, 14);
        EventExecutorHooks hooks;
        hooks.createPlugins = createPlugins;
        hooks.uiEvent = uiEvent;
        executor.setHooks(hooks);
        ConsoleLog::setSink(logSink);
    }
    void TearDown() override
    {
        executor.reset();
        ConsoleLog::setSink(nullptr);
    }
    EventExecutor& executor = EventExecutor::getInstance();
    Observer observer;
};

TEST_F(Executor, EventsAreAdmittedByNameAndConnectionState)
{
    char text[128];
    uint32_t n = 0;
    event_putUiEventParams(text, sizeof text, &n, 1, "hello");
    EXPECT_EQ(executor.execute(0, 0x21, "uievt", text), EVENT_E_REFUSED) << "not connected";
    observer.progress = 5;
    EXPECT_EQ(executor.execute(0, 0x21, "uievt", text), EVENT_E_REFUSED) << "snapshot folders not in step";
    observer.snapshot = 2;
    EXPECT_EQ(executor.execute(0, 0x21, "uievt", text), 0u);
    EXPECT_EQ(g_ui, std::vector<std::string>{"hello"});
    EXPECT_EQ(executor.execute(-1, 0x21, "uievt", text), EVENT_E_REFUSED) << "no unit order";
    for (const char* name : {"uievtx", "uiev", "unknown", ""})
        EXPECT_EQ(executor.execute(0, 0x21, name, text), EVENT_E_REFUSED) << name;

    // Replies need no connection state: they are judged by the one waiting.
    observer.progress = 0;
    EXPECT_EQ(executor.execute(1, 0x21, "fullConnect_reply", "ANS:0 DST:257 SRC:258"), 0u);
    ASSERT_EQ(observer.replies.size(), 1u);
    EXPECT_EQ(observer.replies[0], (std::vector<uint32_t>{0, 1, 257, 258}));

    executor.setEventObserver(nullptr);
    EXPECT_EQ(executor.execute(0, 0x21, "fullConnect_reply", "ANS:0"), 0x80000000u);
}

TEST_F(Executor, ThePeerNeverSetsTheClock)
{
    observer.progress = 5;
    observer.snapshot = 2;
    char text[64];
    uint32_t n = 0;
    event_putDateTime(text, sizeof text, &n, EventDateTime{1999, 12, 31, 23, 59, 59});
    EXPECT_EQ(executor.execute(0, 0x21, "dateset", text), 0u);
    ASSERT_FALSE(g_log.empty());
    EXPECT_NE(g_log.back().find("ignored"), std::string::npos) << g_log.back();
}

TEST_F(Executor, PluginsAreMountedOnlyByCatalogueName)
{
    observer.progress = 4;
    auto request = [](const char* name) {
        PluginRequest r;
        r.rack = 1;
        r.slot = 2;
        r.lr = 0;
        r.bypassL = 0;
        r.bypassR = 0;
        std::strncpy(r.name, name, sizeof r.name - 1);
        return r;
    };
    char text[256];
    uint32_t n = 0;
    for (const char* bad : {"../evil", "/usr/lib/x", "C:x", "a\\b", ""}) {
        const PluginRequest r = request(bad);
        event_putCreatePluginParams(text, sizeof text, &n, 1, &r, 1);
        EXPECT_EQ(executor.execute(0, 0x21, "createPlugin_notify", text), 0x80000000u) << bad;
    }
    EXPECT_TRUE(g_plugins.empty());
    const PluginRequest good = request("Comp260");
    event_putCreatePluginParams(text, sizeof text, &n, 1, &good, 1);
    EXPECT_EQ(executor.execute(0, 0x21, "createPlugin_notify", text), 0u);
    EXPECT_EQ(g_plugins, std::vector<std::string>{"Comp260"});
}

TEST_F(Executor, ACardChangeMarksTheRootAndNeedsItsWriter)
{
    observer.progress = 4;
    char text[256];
    uint32_t n = 0;
    event_putChangeVCardParams(text, sizeof text, &n, 1, 1, 2, 3, "Card", 0x61);
    // Without the card-name writer and the "Setup" root nothing is written.
    EXPECT_EQ(executor.execute(0, 0x21, "changeVCard_notify", text), 0x80000000u);
    ASSERT_EQ(observer.marks.size(), 1u);
    EXPECT_EQ(observer.marks[0], (std::vector<uint32_t>{1, 2, 3}));
}

} // namespace

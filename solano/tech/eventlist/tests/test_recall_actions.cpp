// Scene and library recall actions against a recording console port, and
// the factory that makes the events carrying them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Events.h"
#include "RecallActions.h"
#include "olib_OVariant.h"

using namespace EventList;

namespace recall_test {

struct Port : RecallPort {
    uint32_t task = kEventListTaskId;
    uint32_t sceneResult = 0;
    uint32_t next = 100;
    std::string geqType = "31BandGEQ";
    std::vector<std::string> calls;

    uint32_t callingTaskId() override { return task; }
    uint32_t recallScene(const std::string& text) override
    {
        calls.push_back("scene " + text);
        return sceneResult;
    }
    uint32_t nextScene(uint32_t* scene) override
    {
        *scene = next;
        return 0;
    }
    uint32_t previousScene(uint32_t* scene) override
    {
        *scene = 9999;
        return 0;
    }
    uint32_t readInt(const char*, const char* path, const uint32_t* at, uint32_t levels, int32_t* value) override
    {
        calls.push_back(std::string("read ") + path + " " + std::to_string(at[levels > 1 ? 1 : 0]));
        *value = 1;
        return 0;
    }
    uint32_t readText(const char*, const char* path, const uint32_t*, uint32_t, std::string* text) override
    {
        calls.push_back(std::string("text ") + path);
        *text = std::string(path) == "GEQRack2/Type" ? geqType : "Type";
        return 0;
    }
    uint32_t recallChannel(uint32_t which, uint32_t, uint32_t, const char* name, uint32_t index, int32_t) override
    {
        calls.push_back("ch " + std::to_string(which) + " " + name + " " + std::to_string(index));
        return 0;
    }
    uint32_t recallEq(uint32_t which, uint32_t, uint32_t, const char*, uint32_t, int32_t, const std::string&) override
    {
        calls.push_back("eq " + std::to_string(which));
        return 0;
    }
    uint32_t recallMonitorEq(uint32_t, uint32_t, const char*, uint32_t, const std::string&) override { return 0; }
    uint32_t recallPeqOnGeq(uint32_t, uint32_t, uint32_t, uint32_t, const std::string&) override
    {
        calls.push_back("peq on geq");
        return 0;
    }
    uint32_t recallDynamics(uint32_t, uint32_t, const char*, uint32_t, uint32_t position, int32_t, const std::string&) override
    {
        calls.push_back("dyn " + std::to_string(position));
        return 0;
    }
    uint32_t recallGeq(uint32_t, uint32_t, uint32_t, uint32_t, const std::string&) override { return 0; }
    uint32_t recallUserDefine(uint32_t, uint32_t) override { return 0; }
    uint32_t recallEffect(int32_t kind, uint32_t bank, uint32_t number, uint32_t rack, uint32_t slot, uint32_t sub) override
    {
        calls.push_back("fx " + std::to_string(kind) + " " + std::to_string(bank) + " " + std::to_string(number) + " "
                        + std::to_string(rack) + " " + std::to_string(slot) + " " + std::to_string(sub));
        return 0;
    }
    bool isValidOutputChannel(uint32_t, uint32_t index) override { return index < 72; }
};

struct Actions : ::testing::Test {
    Port port;
    void SetUp() override { setRecallPort(&port); }
    void TearDown() override { setRecallPort(nullptr); }
};

// A factory whose events cannot be made.
struct FullFactory : KX40EventFactory {
    int actionsReleased = 0;
    uint32_t destroyAction(IAction* action) override
    {
        ++actionsReleased;
        return KX40EventFactory::destroyAction(action);
    }
    AbstractEvent* makeEvent(uint32_t, const TimeCode&, uint32_t, IAction*) override { return nullptr; }
};

} // namespace recall_test

using recall_test::Actions;

TEST_F(Actions, ScenesAreRecalledOnlyFromTheEventListTask)
{
    KX40SceneRecallAction recall(1205);
    EXPECT_EQ(recall.execute(nullptr), 0u);
    EXPECT_EQ(port.calls, std::vector<std::string>{"scene 12.05"});

    port.calls.clear();
    port.task = 5;
    EXPECT_EQ(recall.execute(nullptr), kActionNotCompleted);
    EXPECT_TRUE(port.calls.empty());

    port.task = kEventListTaskId;
    port.sceneResult = 0x80000003;  // unknown scene
    EXPECT_EQ(recall.execute(nullptr), kActionNotCompleted);

    // Next scene after the last one wraps to the first stored scene.
    port.calls.clear();
    port.sceneResult = 0;
    KX40SceneIncDecRecallAction next(0), previous(1), odd(2);
    EXPECT_EQ(next.execute(nullptr), 0u);
    EXPECT_EQ(previous.execute(nullptr), 0u);
    EXPECT_EQ(port.calls, (std::vector<std::string>{"scene 1.00", "scene 99.99"}));
    EXPECT_EQ(odd.execute(nullptr), 0x8000000Eu);
    OVariant v;
    EXPECT_EQ(previous.getParam(v, kParamActionKind), 0u);
    EXPECT_EQ(v.getInteger(), kActionPreviousScene);
    EXPECT_EQ(odd.getParam(v, kParamActionKind), kErrNotAnswered);
}

TEST_F(Actions, LibraryRecallsByKindAndDestination)
{
    KX40LibraryRecallDestination plugin;
    plugin.setPlugin(2, 1, 0);
    KX40LibraryRecallAction effect(12, 1, 7, &plugin);
    EXPECT_EQ(effect.execute(nullptr), 0u);
    EXPECT_EQ(port.calls.back(), "fx 32 1 7 2 1 0");

    KX40LibraryRecallDestination geq;
    geq.setGeq(1, 0);
    EXPECT_EQ(KX40LibraryRecallAction(3, 0, 1, &geq).execute(nullptr), kActionNotCompleted);
    port.geqType = "8BandPEQ";
    EXPECT_EQ(KX40LibraryRecallAction(3, 0, 1, &geq).execute(nullptr), 0u);
    EXPECT_EQ(port.calls.back(), "peq on geq");

    KX40LibraryRecallDestination monitor;
    monitor.setChannel(KX40LibraryRecallDestination::Monitor, 0);
    EXPECT_EQ(KX40LibraryRecallAction(1, 0, 1, &monitor).execute(nullptr), kActionNotCompleted);

    // Dynamics of an output always use its one processor.
    KX40LibraryRecallDestination mix;
    mix.setChannel(KX40LibraryRecallDestination::Mix, 4);
    mix.setPosition(1);
    EXPECT_EQ(KX40LibraryRecallAction(4, 0, 1, &mix).execute(nullptr), 0u);
    EXPECT_EQ(port.calls.back(), "dyn 0");
    EXPECT_EQ(KX40LibraryRecallAction(1, 0, 1, &mix).execute(nullptr), 0u);
    EXPECT_EQ(port.calls.back(), "ch 7 Mix 4");

    // A bank that is neither user nor preset recalls nothing.
    port.calls.clear();
    EXPECT_EQ(KX40LibraryRecallAction(12, 2, 7, &plugin).execute(nullptr), kActionNotCompleted);
    EXPECT_TRUE(port.calls.empty());
}

TEST_F(Actions, LibraryActionAnswersWhatItDoesAndClones)
{
    KX40LibraryRecallDestination input;
    input.setChannel(KX40LibraryRecallDestination::InputChannel, 5);
    input.setPosition(1);
    KX40LibraryRecallAction action(4, 0x101, 9, &input);
    IAction* copy = action.clone();
    ASSERT_NE(copy, nullptr);
    struct Case {
        uint32_t id;
        uint32_t value;
    };
    for (const Case& c : {Case{kParamActionKind, kActionLibraryRecall}, Case{kParamLibraryKind, 4}, Case{kParamNumber, 9},
                          Case{kParamBank, 1}, Case{kParamDestination, 0x01200005}}) {
        OVariant v;
        ASSERT_EQ(copy->getParam(v, c.id), 0u) << c.id;
        EXPECT_EQ(v.getInteger(), c.value) << c.id;
    }
    OVariant v;
    EXPECT_EQ(copy->getParam(v, kParamTriggerType), kErrNotAnswered);
    delete copy;
}

TEST(EventFactory, MakesEventsAndReleasesTheActionOfOneItCouldNotMake)
{
    KX40EventFactory factory;
    AbstractEvent* manual = factory.createManualEvent();
    ASSERT_NE(manual, nullptr);
    OVariant v;
    ASSERT_EQ(manual->getParam(v, kParamActionKind), 0u);
    EXPECT_EQ(v.getInteger(), 0u);
    ASSERT_EQ(manual->getParam(v, kParamTriggerType), 0u);
    EXPECT_EQ(v.getInteger(), kTriggerManual);
    EXPECT_EQ(manual->execute(nullptr), 0u);
    EXPECT_EQ(factory.destroyEvent(manual), 0u);
    EXPECT_EQ(factory.destroyEvent(nullptr), 9u);

    TimeCode t;
    t.set(1, 0, 0, 5, 5);
    AbstractEvent* timed = factory.createTimeCodeSceneRecallEvent(t, 1205);
    ASSERT_NE(timed, nullptr);
    ASSERT_EQ(timed->getParam(v, kParamTimeCode), 0u);
    EXPECT_EQ(v.getInteger(), 0x0A0E1005u);
    ASSERT_EQ(timed->getParam(v, kParamNumber), 0u);
    EXPECT_EQ(v.getInteger(), 1205u);
    factory.destroyEvent(timed);

    recall_test::FullFactory full;
    EXPECT_EQ(full.createIntervalSceneDecrementEvent(1000), nullptr);
    EXPECT_EQ(full.actionsReleased, 1);
}

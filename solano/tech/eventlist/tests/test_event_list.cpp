// The event list engine: placement, firing by time code, locate, modes and
// the failures that must leave the list as it was.
#include <gtest/gtest.h>

#include <vector>

#include "EventList.h"
#include "Events.h"
#include "olib_OVariant.h"

using namespace EventList;

namespace eventlist_test {

TimeCode at(uint32_t s, uint32_t frame = 0)
{
    TimeCode t;
    t.set(0, 0, s, frame, 0);
    return t;
}

struct Clock : ITimeCodeSource {
    TimeCode now;
    uint32_t getTime(TimeCode& out) override
    {
        out = now;
        return 0;
    }
};

// Counts executions; a failing action answers the given code.
struct CountingAction : IAction {
    explicit CountingAction(std::vector<int>* log, int id, uint32_t result = 0) : log(log), id(id), result(result) {}
    uint32_t execute(void*) override
    {
        log->push_back(id);
        return result;
    }
    uint32_t getParam(OVariant& value, uint32_t param) override
    {
        if (param != kParamActionKind)
            return kErrNotAnswered;
        value.setInt(int32_t(kActionSceneRecall));
        return 0;
    }
    IAction* clone() override { return new CountingAction(log, id, result); }
    std::vector<int>* log;
    int id;
    uint32_t result;
};

struct Releaser : IEventDestructor {
    int events = 0;
    uint32_t destroyEvent(AbstractEvent* event) override
    {
        if (event == nullptr)
            return 9;
        ++events;
        delete event;
        return 0;
    }
    uint32_t destroyAction(IAction* action) override
    {
        delete action;
        return 0;
    }
};

struct Observer : IEventListObserver {
    std::vector<int> invoked;
    int changed = 0;
    uint32_t onEventSet(AbstractEvent*, int32_t) override { return 0; }
    uint32_t onEventRemoved(int32_t) override { return 0; }
    uint32_t onEventChanged(AbstractEvent*, int32_t) override
    {
        ++changed;
        return 0;
    }
    uint32_t onEventInvoked(AbstractEvent*, int32_t index, int32_t) override
    {
        invoked.push_back(index);
        return 0;
    }
    uint32_t onCurrentChanged(int32_t) override { return 0; }
    uint32_t onTimeCodeSettingChanged() override
    {
        ++settings;
        return 0;
    }
    int settings = 0;
};

struct EventListTest : ::testing::Test {
    Clock clock;
    Releaser releaser;
    Observer observer;
    std::vector<int> ran;
    CEventList list{16, &releaser};

    void SetUp() override
    {
        list.setTimeCodeSource(&clock);
        list.addObserver(&observer);
    }
    AbstractEvent* timed(uint32_t s, int id, uint32_t result = 0)
    {
        return new TimeCodeEvent(at(s), new CountingAction(&ran, id, result), &releaser);
    }
    AbstractEvent* manual(int id) { return new ManualEvent(new CountingAction(&ran, id), &releaser); }
    uint32_t timeOf(int32_t index)
    {
        OVariant v;
        return list.getEventParam(v, index, kParamTimeCode) & 0x80000000u ? 0xFFFFFFFF : v.getInteger();
    }
    uint32_t triggerOf(int32_t index)
    {
        OVariant v;
        list.getEventParam(v, index, kParamTriggerType);
        return v.getInteger();
    }
};

} // namespace eventlist_test

using namespace eventlist_test;

TEST_F(EventListTest, TimeCodeEventsKeepTimeOrderAroundManualOnes)
{
    int32_t placed = 0;
    ASSERT_EQ(list.set(&placed, timed(30, 30), -2), 0u);
    ASSERT_EQ(list.set(&placed, timed(10, 10), -2), 0u);
    EXPECT_EQ(placed, 0);
    ASSERT_EQ(list.insert(&placed, manual(1), 1), 0u);
    EXPECT_EQ(placed, 1);
    ASSERT_EQ(list.set(&placed, timed(20, 20), -2), 0u);
    // Inserting at the count appends.
    ASSERT_EQ(list.insert(&placed, manual(2), int32_t(list.getCount())), 0u);
    EXPECT_EQ(placed, 4);

    ASSERT_EQ(list.getCount(), 5u);
    EXPECT_EQ(timeOf(0), at(10).pack());
    EXPECT_EQ(triggerOf(1), kTriggerManual);
    EXPECT_EQ(timeOf(2), at(20).pack());
    EXPECT_EQ(timeOf(3), at(30).pack());
    EXPECT_EQ(triggerOf(4), kTriggerManual);

    // The same time code replaces the event in place and releases the old one.
    const int releasedBefore = releaser.events;
    EXPECT_EQ(list.set(&placed, timed(20, 99), -2), 15u);
    EXPECT_EQ(placed, 2);
    EXPECT_EQ(list.getCount(), 5u);
    EXPECT_EQ(releaser.events, releasedBefore + 1);
    EXPECT_EQ(observer.changed, 1);
}

TEST_F(EventListTest, AdvanceFiresEveryDueEventAndLocatePastTheEndStopsFiring)
{
    list.setMode(2);
    for (uint32_t s : {10u, 20u, 30u, 40u})
        ASSERT_EQ(list.set(nullptr, timed(s, int(s)), -2), 0u);
    const TimeCode now = at(35);
    EXPECT_EQ(list.advanceTime(&now, nullptr), 0u);
    EXPECT_EQ(ran, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(observer.invoked, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list.getCurrentIndex(), 2);

    // Past the last event nothing fires until the time code runs back.
    ran.clear();
    ASSERT_EQ(list.locate(at(50), nullptr), 0u);
    EXPECT_TRUE(list.isWrapped());
    const TimeCode later = at(55);
    list.advanceTime(&later, nullptr);
    EXPECT_TRUE(ran.empty());

    const TimeCode back = at(5);
    list.advanceTime(&back, nullptr);
    const TimeCode first = at(12);
    list.advanceTime(&first, nullptr);
    EXPECT_EQ(ran, (std::vector<int>{10}));
}

TEST_F(EventListTest, ModesDecideWhetherActionsRun)
{
    for (uint32_t s : {10u, 20u})
        ASSERT_EQ(list.set(nullptr, timed(s, int(s)), -2), 0u);
    // Off: nothing is invoked, by hand or by time.
    EXPECT_EQ(list.invoke(0, nullptr), kErrOff);
    const TimeCode now = at(25);
    list.advanceTime(&now, nullptr);
    EXPECT_TRUE(observer.invoked.empty());

    // Mode 1 follows the time code without running the actions.
    ASSERT_EQ(list.setMode(1), 0u);
    list.locate(at(0), nullptr);
    list.advanceTime(&now, nullptr);
    EXPECT_EQ(observer.invoked, (std::vector<int>{0, 1}));
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(list.setMode(3), kErrArgument);
}

TEST_F(EventListTest, FailingActionIsTriedOnceAndTheOthersStillFire)
{
    list.setMode(2);
    ASSERT_EQ(list.set(nullptr, timed(10, 10, 0x80000003), -2), 0u);
    ASSERT_EQ(list.set(nullptr, timed(20, 20), -2), 0u);
    const TimeCode now = at(25);
    EXPECT_EQ(list.advanceTime(&now, nullptr), 0x80000003u);
    EXPECT_EQ(ran, (std::vector<int>{10, 20}));
    const TimeCode later = at(26);
    list.advanceTime(&later, nullptr);
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(EventListTest, RefusalsLeaveTheListAsItWas)
{
    // A full list refuses both an append and an insert.
    CEventList small(2, &releaser);
    small.setTimeCodeSource(&clock);
    ASSERT_EQ(small.set(nullptr, manual(1), -2), 0u);
    ASSERT_EQ(small.set(nullptr, manual(2), -2), 0u);
    AbstractEvent* extra = manual(3);
    EXPECT_EQ(small.set(nullptr, extra, -2), kErrIndex);
    EXPECT_EQ(small.insert(nullptr, extra, 0), kErrIndex);
    EXPECT_EQ(small.getCount(), 2u);
    delete extra;

    // Without a time-code source the list is not touched.
    ASSERT_EQ(list.set(nullptr, manual(1), -2), 0u);
    list.clearTimeCodeSource();
    AbstractEvent* orphan = manual(2);
    EXPECT_EQ(list.set(nullptr, orphan, -2), kErrNoSource);
    EXPECT_EQ(list.remove(0), kErrNoSource);
    EXPECT_EQ(list.getCount(), 1u);
    delete orphan;

    Observer stranger;
    EXPECT_EQ(list.removeObserver(&stranger), kErrObserver);
    EXPECT_EQ(list.set(nullptr, nullptr, 0), kErrArgument);
}

TEST_F(EventListTest, NextEventInfoAndIntervalCheck)
{
    list.setMode(2);
    ASSERT_EQ(list.set(nullptr, manual(1), -2), 0u);
    ASSERT_EQ(list.set(nullptr, new IntervalEvent(3600000, new CountingAction(&ran, 2), &releaser), -2), 0u);
    ASSERT_EQ(list.invoke(0, nullptr), 0u);

    NextEventInfo info;
    list.getNextEventInfo(info, at(0));
    EXPECT_EQ(info.index, 1);
    EXPECT_EQ(info.triggerType, kTriggerInterval);
    EXPECT_GT(info.remainingMs, 0);

    // A null time runs only the interval check, and the hour has not passed.
    EXPECT_EQ(list.advanceTime(nullptr, nullptr), 0u);
    EXPECT_EQ(ran, (std::vector<int>{1}));

    ASSERT_EQ(list.invoke(1, nullptr), 0u);
    list.getNextEventInfo(info, at(0));
    EXPECT_EQ(info.index, -1);
}

// The offset and start times tell the observers only of a real change, and
// each setter keeps its own time.
TEST_F(EventListTest, OffsetAndStartTimesNotifyOnlyOnAChange)
{
    TimeCode offset = at(5, 3);
    TimeCode start = at(9);
    TimeCode got;
    struct Step {
        bool offsetSetter;
        TimeCode time;
        int notices;
    } steps[] = {
        {true, offset, 1}, {true, offset, 1}, {false, start, 2}, {false, start, 2}, {true, at(5, 4), 3},
    };
    for (const Step& step : steps) {
        if (step.offsetSetter)
            list.setOffsetTime(step.time);
        else
            list.setStartTime(step.time);
        EXPECT_EQ(observer.settings, step.notices);
    }
    list.getOffsetTime(got);
    EXPECT_EQ(got.pack(), at(5, 4).pack());
    list.getStartTime(got);
    EXPECT_EQ(got.pack(), start.pack());
}

// The parameter task's unit status: the lock and rate of a digital audio
// unit from the system information into "Status", record by record.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

#include "CommandRepository.h"
#include "Facade.h"
#include "ItemBroker.h"
#include "ParameterTask.h"
#include "field_support.h"
#include "sysinfo.h"

using namespace devctrl_test;

namespace {

using R = SysInfo::Record;
constexpr uint32_t C = MMS::StructArrayParser::kCollection;
constexpr uint32_t P = MMS::StructArrayParser::kParameter;

const R kFirst[] = {
    {"sys", 1, C, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"sysmode", 1, P, 260, "0", "4294967295", "0", "1", nullptr},
};
// Two digital audio units, three redundant-mode entries each.
const R kSecond[] = {
    {"DIO", 2, C, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"MasterLock", 1, P, 257, "0", "1", "0", "1", nullptr},
    {"CurrentFs", 1, P, 260, "0", "192000", "0", "1", nullptr},
    {"LastSoundFs", 1, P, 260, "0", "192000", "0", "1", nullptr},
    {"RedundantMode", 3, P, 257, "0", "9", "0", "1", nullptr},
    {"SlotPowerOver", 2, P, 257, "0", "1", "0", "1", nullptr},
    {"PortLock", 2, P, 257, "0", "1", "0", "1", nullptr},
    {"PortSync", 2, P, 257, "0", "1", "0", "1", nullptr},
    {"PortAvailability", 2, P, 257, "0", "1", "0", "1", nullptr},
};

struct StatusFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(info.create(kFirst, 2, kSecond, 9), 0u);
        status = makeField("Status", R"(<collection name="WordClock" arraysize="2">
            <parameter name="LockStatus" type="uint8_t"><maximum>9</maximum><default>9</default></parameter>
            <parameter name="LockFs" type="uint32_t"><default>1</default></parameter>
            <parameter name="RedundantMode" type="uint8_t" arraysize="3"><maximum>9</maximum><default>7</default></parameter>
          </collection>)");
        ASSERT_TRUE(status);
        facade = std::make_unique<DeviceControl::ReadwriteFacade>(status.get(), 5);
    }
    SysInfo info;
    std::unique_ptr<MMS::Field> status;
    std::unique_ptr<DeviceControl::ReadwriteFacade> facade;
    DeviceControl::ParameterConsoleTask task;
};

} // namespace

TEST_F(StatusFixture, ALockWithoutARateTakesTheLastSoundRateUnlocked)
{
    ASSERT_EQ(info.setInt("DIO", 0, "MasterLock", 0, 1), 0u);
    ASSERT_EQ(info.setInt("DIO", 0, "CurrentFs", 0, 0), 0u);
    ASSERT_EQ(info.setInt("DIO", 0, "LastSoundFs", 0, 48000), 0u);
    EXPECT_EQ(task.publishUnitStatus(facade.get(), &info, true), 0u);
    EXPECT_EQ(getInt(status.get(), "WordClock/LockStatus", {0, 0}), 0);
    EXPECT_EQ(getInt(status.get(), "WordClock/LockFs", {0, 0}), 48000);
}

TEST_F(StatusFixture, RecordsWriteEveryUnitAndEntryAndBridgelessItemsNothing)
{
    for (uint32_t u = 0; u < 2; ++u)
        for (uint32_t i = 0; i < 3; ++i)
            ASSERT_EQ(info.setInt("DIO", u, "RedundantMode", i, int32_t(u * 3 + i + 1)), 0u);
    EXPECT_EQ(task.publishUnitStatus(facade.get(), &info, true), 0u);
    for (uint32_t u = 0; u < 2; ++u)
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(getInt(status.get(), "WordClock/RedundantMode", {u, i}), int32_t(u * 3 + i + 1)) << u << i;
    // Slot and port items need the unit's path maker; without one they are
    // passed over and the publication still succeeds.
    ASSERT_EQ(info.setInt("DIO", 1, "PortLock", 1, 1), 0u);
    EXPECT_EQ(task.publishUnitStatus(facade.get(), &info, true), 0u);
}

namespace {

struct NoTrigger : TCM::ITrigger {
    void posted(uint32_t) override {}
    void finished(uint32_t) override {}
};
struct PlainMutex : TCM::IMutex {
    void lock() override { m.lock(); }
    void unlock() override { m.unlock(); }
    std::mutex m;
};

} // namespace

// A unit that connects gets "dateset" through the engine's event object;
// without that object, or for an engine the console has not, nothing is
// sent and the answer is a failure.
TEST(ParameterTaskDate, TheDateGoesToTheEnginesEventObjectOrFails)
{
    DeviceControl::ParameterConsoleTask task;
    EXPECT_EQ(task.sendDateTime(0, 0x0301) & 0x80000000u, 0x80000000u) << "no communication broker";
    // The broker the communication side publishes its event objects in.
    struct NamedBroker : ComControl::LocalItemBroker {
        NamedBroker() { ComControl::setItemBroker(this); }
        ~NamedBroker() override { ComControl::setItemBroker(nullptr); }
    } broker;
    EXPECT_EQ(task.sendDateTime(0, 0x0301) & 0x80000000u, 0x80000000u) << "no event object";

    NoTrigger trigger;
    PlainMutex mutex;
    TCM::CommandRepository events;
    ASSERT_EQ(events.initialize(4, &trigger, &mutex), 0u);
    ASSERT_EQ(broker.addComposite("Engine00"), 0u);
    ASSERT_EQ(broker.addObjectItem(&events, "Engine00/Event"), 0u);
    EXPECT_EQ(task.sendDateTime(0, 0x0301), 0u);
    EXPECT_EQ(task.sendDateTime(2, 0x0301), 0x80000001u) << "only engines 0 and 1";
    EXPECT_NE(task.sendDateTime(1, 0x0301), 0u) << "engine 1 has no event object here";

    uint32_t index = 0;
    ASSERT_EQ(events.takeNext(&index), 0u);
    uint32_t* record = nullptr;
    ASSERT_EQ(events.parameters(&record, index), 0u);
    // The repository hands out a command's record from its request word on.
    const auto* command = reinterpret_cast<const TCM_COMMAND*>(reinterpret_cast<const uint8_t*>(record)
                                                               - offsetof(TCM_COMMAND, requestWord));
    EXPECT_STREQ(command->name, "dateset");
    EXPECT_EQ(command->target, 0x0301u);
    int year = -1, month = 0, day = 0, hour = -1, minute = -1, second = -1;
    ASSERT_EQ(std::sscanf(command->text, "DAT:%d/%d/%d TIM:%d'%d'%d", &year, &month, &day, &hour, &minute, &second),
              6)
        << command->text;
    EXPECT_TRUE(year >= 0 && year < 100 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24
                && minute < 60 && second < 62);
    EXPECT_NE(events.takeNext(&index), 0u) << "one command only";
    void* removed = nullptr;
    broker.removeObjectItem(&removed, "Engine00/Event");
}

// A control surface's talkback and monitor levels go to the remote
// information: as they are once a unit is connected, and nudged by one step
// when a unit drops, so that the remote side sees a change: up from the
// minimum, down from anywhere else.
TEST(ParameterTaskLevels, TheNudgeMovesUpFromTheMinimumAndDownElsewhere)
{
    const auto level = [](const char* name, uint32_t count) {
        return std::string("<collection name=\"") + name + "\" arraysize=\"" + std::to_string(count)
               + R"("><parameter name="Level" type="int16_t"><minimum>-32768</minimum><maximum>1000</maximum>)"
                 R"(<step>8</step><default>-32768</default></parameter></collection>)";
    };
    auto volatileMemory = makeField("ConsoleVolatile", level("Talkback", 1) + level("Monitor", 2));
    auto remote = makeField("RemoteInfo", "<collection name=\"Console\" arraysize=\"2\">" + level("Talkback", 1)
                                              + level("Monitor", 2) + "</collection>");
    ASSERT_TRUE(volatileMemory && remote);
    DeviceControl::ReadwriteFacade volatileFacade(volatileMemory.get(), 5), remoteFacade(remote.get(), 5);
    DeviceControl::ParameterConsoleTask task;
    task.onFacadeAttached("ConsoleVolatile", &volatileFacade);
    task.onFacadeAttached("Engine00/RemoteInfo", &remoteFacade);

    // Talkback at its minimum, the monitor levels above it.
    ASSERT_EQ(setValue(volatileMemory.get(), "Monitor/Level", {0, 0}, OVariant(-1200)), 0u);
    ASSERT_EQ(setValue(volatileMemory.get(), "Monitor/Level", {1, 0}, OVariant(1000)), 0u);
    const struct {
        bool nudge;
        uint32_t surface;
        int32_t talkback, monitor0, monitor1;
    } cases[] = {
        {false, 0, -32768, -1200, 1000},
        {true, 1, -32760, -1208, 992},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(task.copyLevels(c.surface, c.nudge) & 0x80000000u) << c.nudge;
        EXPECT_EQ(getInt(remote.get(), "Console/Talkback/Level", {c.surface, 0, 0}), c.talkback) << c.nudge;
        EXPECT_EQ(getInt(remote.get(), "Console/Monitor/Level", {c.surface, 0, 0}), c.monitor0) << c.nudge;
        EXPECT_EQ(getInt(remote.get(), "Console/Monitor/Level", {c.surface, 1, 0}), c.monitor1) << c.nudge;
    }
    // The console's own levels stay as they are.
    EXPECT_EQ(getInt(volatileMemory.get(), "Talkback/Level", {0, 0}), -32768);
    EXPECT_EQ(getInt(volatileMemory.get(), "Monitor/Level", {1, 0}), 1000);
}

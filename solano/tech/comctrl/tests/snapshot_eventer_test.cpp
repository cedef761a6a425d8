// Scene recall notices reach only the engines that are fully synchronised,
// through their "Event" repositories; the progress monitor hands a
// transfer's progress back to the command that ordered it.
#include <gtest/gtest.h>

#include <string>

#include "CommandRepository.h"
#include "ConsoleEvents.h"
#include "ItemBroker.h"
#include "ProgressMonitor.h"
#include "SnapshotEventer.h"
#include "sysinfo.h"

using namespace ComControl;

namespace {

class Eventers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(krnl_createSysInfo(), 0u);
        ASSERT_EQ(krnl_createSysInfoRoot(krnl_getSysInfo()), 0u);
        info = krnl_getSysInfo();
        info->setInt("UnitInfo", 0, "ID", 0, 0x301);
        setItemBroker(&broker);
        for (int e = 0; e < 2; ++e) {
            ASSERT_EQ(repositories[e].initialize(32, nullptr, nullptr), 0u);
            ASSERT_EQ(broker.addObjectItem(&repositories[e], e == 0 ? "Engine00/Event" : "Engine01/Event"), 0u);
        }
    }
    void TearDown() override
    {
        setItemBroker(nullptr);
        krnl_deleteSysInfo();
    }
    void synchronise(uint32_t engine)
    {
        info->setInt("Communication", engine, "ConnectProgress", 0, 5);
        info->setInt("Communication", engine, "SnapshotSync", 0, 2);
    }
    // The next command queued in an engine's repository, or "" for none.
    std::string next(int engine, std::string* text = nullptr, uint32_t* sender = nullptr)
    {
        uint32_t index = 0;
        if (repositories[engine].takeNext(&index) != 0)
            return "";
        uint32_t* word = nullptr;
        repositories[engine].parameters(&word, index);
        const auto* c = reinterpret_cast<const TCM_COMMAND*>(reinterpret_cast<const uint8_t*>(word)
                                                              - offsetof(TCM_COMMAND, requestWord));
        if (text)
            *text = c->text;
        if (sender)
            *sender = c->clientId;
        const std::string name = c->name;
        repositories[engine].discard(index);
        return name;
    }

    SysInfo* info = nullptr;
    LocalItemBroker broker;
    TCM::CommandRepository repositories[2];
    NbsSnapshotEventerForConsole eventer;
};

TEST_F(Eventers, NothingIsSentWithoutASynchronisedEngine)
{
    EXPECT_FALSE(eventer.isReady());
    EXPECT_EQ(eventer.notifyRecall("SCN", nullptr, 0, nullptr, false, 3, 0), 0x80000001u);
    EXPECT_EQ(eventer.notifyRecallUndo(3, 0), 0x80000000u);
    // Progress 5 alone is not enough: the snapshot folders must be in step.
    info->setInt("Communication", 0, "ConnectProgress", 0, 5);
    EXPECT_FALSE(eventer.isReady());
    EXPECT_EQ(next(0), "");
}

TEST_F(Eventers, ARecallGoesOnlyToTheSynchronisedEngine)
{
    synchronise(1);
    EXPECT_TRUE(eventer.isReady());
    const uint8_t hash[2] = {0xAB, 0x01};
    EXPECT_EQ(eventer.notifyRecall("SCN", hash, 2, "FADE", true, 3, 0), 0u);
    std::string text;
    uint32_t sender = 0;
    EXPECT_EQ(next(0), "");
    EXPECT_EQ(next(1, &text, &sender), "ssrecall");
    EXPECT_EQ(sender, 3u);
    EXPECT_NE(text.find("LST:SCN"), std::string::npos) << text;
    EXPECT_NE(text.find("EVT:1"), std::string::npos) << text;
    EXPECT_NE(text.find("SRC:769"), std::string::npos) << text;
    EXPECT_EQ(text.find("NAM:"), std::string::npos) << text;

    EXPECT_EQ(eventer.notifyRecallUndo(3, 0), 0u);
    EXPECT_EQ(next(1, &text), "ssrecallUndo");
    EXPECT_EQ(text, "SRC:769");

    // Suppressed: answered, nothing queued.
    EXPECT_EQ(eventer.notifyRecall("SCN", nullptr, 0, nullptr, false, 3, 1), 0u);
    EXPECT_EQ(next(1), "");
}

// An engine whose "Event" repository is not published gets nothing: the
// send and the notice fail instead of reading as sent.
TEST_F(Eventers, AnEngineWithoutItsEventRepositoryFailsTheSend)
{
    void* object = nullptr;
    ASSERT_EQ(broker.removeObjectItem(&object, "Engine01/Event"), 0u);
    EXPECT_EQ(event_sendToEngine("ssrecallUndo", "SRC:769", 1, 0, 3), 0x80000006u);
    EXPECT_EQ(event_sendToEngine("ssrecallUndo", "SRC:769", 0, 0, 3), 0u);
    EXPECT_EQ(next(0), "ssrecallUndo");
    synchronise(1);
    EXPECT_EQ(eventer.notifyRecallUndo(3, 0), 0x80000006u);
    synchronise(0);
    EXPECT_EQ(eventer.notifyRecallUndo(3, 0), 0x80000006u) << "engine 0 sent, engine 1 not";
    EXPECT_EQ(next(0), "ssrecallUndo");
}

TEST_F(Eventers, DecoratorForwardsToItsOneEventer)
{
    NbsSnapshotEventerDecorator decorator;
    EXPECT_EQ(decorator.notifyRecall("SCN", nullptr, 0, nullptr, false, 3, 0), 0x80000000u);
    EXPECT_EQ(decorator.notifyRecallUndo(3, 0), 0x80000000u);
    EXPECT_FALSE(decorator.isReady());
    EXPECT_EQ(decorator.setEventer(&eventer), 0u);
    NbsSnapshotEventerForConsole other;
    EXPECT_EQ(decorator.setEventer(&other), 0x80000000u);
    synchronise(0);
    EXPECT_TRUE(decorator.isReady());
    EXPECT_EQ(decorator.notifyRecallUndo(4, 0), 0u);
    EXPECT_EQ(next(0), "ssrecallUndo");
}

TEST(Monitor, ReportsToTheBoundCommand)
{
    TCM::CommandRepository repository;
    ASSERT_EQ(repository.initialize(4, nullptr, nullptr), 0u);
    uint32_t index = 0, taken = 0;
    ASSERT_EQ(repository.post(2, 0, "", "log.txt", 3, nullptr, 0, &index), 0u);
    ASSERT_EQ(repository.takeNext(&taken), 0u);
    ProgressMonitor monitor;
    EXPECT_EQ(monitor.start("log.txt", 2, 100), 0x80000003u) << "unbound";
    EXPECT_EQ(monitor.bind(nullptr, taken), 0x80000002u);
    ASSERT_EQ(monitor.bind(&repository, taken), 0u);
    EXPECT_EQ(monitor.bind(&repository, taken), 0x80000003u);
    uint32_t* state = nullptr;
    repository.state(&state, taken);
    EXPECT_EQ(monitor.start("log.txt", 2, 0), 0x80000002u);
    EXPECT_EQ(state[3], 0u) << "a size of 0 leaves the command alone";
    EXPECT_EQ(monitor.start("log.txt", 2, 100), 0u);
    EXPECT_EQ(state[3], 100u);
    EXPECT_EQ(monitor.failed("log.txt", 2, 0x80002005), 0u);
    EXPECT_EQ(state[0], 5u);
    EXPECT_EQ(state[1], 14u);

    const std::pair<uint32_t, uint32_t> answers[] = {
        {0, 0},           {0x80000001, 4},  {0x80000002, 5},  {0x80000003, 6},  {0x80000005, 7},
        {0x80000006, 8},  {0x80002000, 9},  {0x8000200A, 19}, {0x80003000, 20}, {0x80003002, 22},
        {0x80000004, 3},  {0x8000200B, 3},
    };
    for (const auto& [code, answer] : answers)
        EXPECT_EQ(ProgressMonitor::answerOf(code), answer) << std::hex << code;
}

} // namespace

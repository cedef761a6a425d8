// The control processor's line shell: each reply drives the next command and
// the console settings it names; what a processor sends that is not a reply
// of its row writes nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SubCpuShell.h"

namespace {

using namespace COMSH;

struct FakeEnvironment : ShellEnvironment {
    std::vector<std::pair<uint32_t, std::string>> sent;
    std::map<std::string, int32_t> values;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::string> ini;
    std::vector<std::string> printed;
    std::vector<uint32_t> errors;
    std::string addressFile;
    int addressWrites = 0;
    int32_t currentUnitMode = 0;
    bool loaded = false;
    bool matches = true;
    bool editor = false;
    uint32_t modelType = 1;
    int32_t setModel = -1;
    int32_t setMode = -1;
    int filterNotes = 0;
    int restarts = 0;
    std::chrono::steady_clock::time_point clock{};

    uint32_t writeSerial(uint32_t slot, const std::string& line) override
    {
        sent.emplace_back(slot, line);
        return 0;
    }
    uint32_t writeValue(const char* path, uint32_t index, int32_t value) override
    {
        values[std::string(path) + "[" + std::to_string(index) + "]"] = value;
        return 0;
    }
    uint32_t writeText(const char* path, uint32_t, const std::string& value) override
    {
        texts[path] = value;
        return 0;
    }
    int32_t unitMode() override { return currentUnitMode; }
    uint32_t writeIni(const char* key, const std::string& value) override
    {
        ini[key] = value;
        return 0;
    }
    void print(const std::string& line) override { printed.push_back(line); }
    void postError(uint32_t code, uint32_t, uint32_t) override { errors.push_back(code); }
    std::string programShortVersion() override { return "R3.01 "; }
    bool modelSettingLoaded() override { return loaded; }
    bool consoleExecutionWithModelType(uint32_t) override { return matches; }
    bool editorExecution() override { return editor; }
    uint32_t consoleModelType() override { return modelType; }
    void setModelType(uint32_t type) override { setModel = int32_t(type); }
    void setOperatingMode(uint32_t mode) override { setMode = int32_t(mode); }
    void notifyWriteFilterState() override { ++filterNotes; }
    void askGuiRestart() override { ++restarts; }
    uint32_t writeAddressFile(const std::string& contents) override
    {
        ++addressWrites;
        addressFile = contents;
        return 0;
    }
    std::chrono::steady_clock::time_point now() override { return clock; }

    std::string lastSent() const { return sent.empty() ? std::string() : sent.back().second; }
};

struct ShellTest : ::testing::Test {
    FakeEnvironment env;
    Shell shell{env};
    Channel& own = shell.channel(0);
    Channel& second = shell.channel(1);
};

TEST(SubCpuShellTable, EveryRowsReplyBeginningFitsItsFixedLength)
{
    ASSERT_EQ(commandCount(), 21u);
    const CommandRow* rows = commandTable();
    EXPECT_STREQ(rows[0].command, "devstatus runmode\n");
    EXPECT_STREQ(rows[6].replyFormat, "OK set unitMode  \"%s\"\n");
    EXPECT_STREQ(rows[20].command, "get defaultunitid\n");
    for (uint32_t i = 0; i < commandCount(); ++i) {
        SCOPED_TRACE(rows[i].command);
        EXPECT_LE(std::string(rows[i].command).size(), kMaxCommandLength);
        EXPECT_LE(rows[i].fixedLength, std::string(rows[i].replyFormat).size());
    }
}

TEST_F(ShellTest, PowerAndFanRepliesWriteTheirConditions)
{
    struct Case {
        const char* line;
        const char* path;
        int32_t on;
        int32_t condition;
    } cases[] = {
        {"OK devstatus power1 \"fine\"\n", "[0]", 1, 0},
        {"OK devstatus power2 \"down\"\n", "[1]", 0, 0},
        {"OK devstatus power2 \"error\"\n", "[1]", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(shell.dispatch(own, c.line), 0u);
        EXPECT_EQ(env.values[std::string("Power/On") + c.path], c.on);
        EXPECT_EQ(env.values[std::string("Power/Condition") + c.path], c.condition);
    }
    EXPECT_EQ(shell.dispatch(own, "OK devstatus power1 \"smoke\"\n"), kFailed);
    ASSERT_EQ(shell.dispatch(own, "OK devstatus error \"fan_error\"\n"), 0u);
    EXPECT_EQ(env.values["Fan/Condition[0]"], 1);
    EXPECT_EQ(shell.dispatch(own, "OK devstatus error \"hot\"\n"), kFailed);
    EXPECT_TRUE(env.printed.empty()) << "power and fan replies print nothing";
}

TEST_F(ShellTest, StartUpChainRunsFromRunModeToVersion)
{
    ASSERT_EQ(shell.dispatch(own, "OK devstatus runmode \"normal\"\n"), 0u);
    EXPECT_EQ(own.state, 4u);
    EXPECT_EQ(env.lastSent(), "get checksum maincpu\n");
    EXPECT_NE(own.pending[ReqChecksum].flag, 0u);

    ASSERT_EQ(shell.dispatch(own, "OK get checksum \"error\"\n"), 0u);
    EXPECT_EQ(env.values["MramStartup/Condition[0]"], 1);
    EXPECT_EQ(own.pending[ReqChecksum].flag, 0u);
    EXPECT_EQ(env.lastSent(), "get unitid\n");

    ASSERT_EQ(shell.dispatch(own, "OK get unitid 1\n"), 0u);
    EXPECT_EQ(env.lastSent(), "get version maincpu\n");
    EXPECT_EQ(env.printed.front(), "ComSH:OK devstatus runmode \"normal\"\n");
}

TEST_F(ShellTest, VersionReplySetsRunModeAndOperatingModeBeforeTheModelSettingIsLoaded)
{
    // "R3.01 " is this program's; the run mode character sits nine places
    // after the fixed beginning.
    ASSERT_EQ(shell.dispatch(own, "OK get version \"R3.01 \"\"T\"\"0\"\n"), 0u);
    EXPECT_EQ(env.texts["Version/SH/Version"], "R3.01 ");
    EXPECT_EQ(own.runModeCode, 2);
    EXPECT_EQ(env.setModel, 2);
    EXPECT_EQ(env.setMode, 65);
    EXPECT_EQ(env.filterNotes, 1);
    EXPECT_TRUE(env.errors.empty());
    EXPECT_EQ(env.values.count("Version/SH/Conflict[0]"), 0u);

    env.loaded = true;
    env.matches = false;
    ASSERT_EQ(shell.dispatch(own, "OK get version \"R2.00 \"\"C\"\"1\"\n"), 0u);
    EXPECT_EQ(own.runModeCode, 4);
    EXPECT_EQ(env.values["Version/SH/Conflict[0]"], 1);
    EXPECT_EQ(env.errors, (std::vector<uint32_t>{264, 265}));

    EXPECT_EQ(shell.dispatch(own, "OK get version \"R3\"\n"), kFailed) << "a cut reply writes nothing";
}

TEST_F(ShellTest, WrongUnitIdWritesItsDigitAndReadsTheAddressesBeforeAReboot)
{
    own.expectedUnitId = 3;
    ASSERT_EQ(shell.dispatch(own, "OK get unitid 2\n"), 0u);
    EXPECT_EQ(env.ini["UNIT_NO"], "2");
    EXPECT_EQ(env.lastSent(), "get ipadrs 2\n");
    EXPECT_TRUE(own.rebootAfterAddresses);
    EXPECT_EQ(own.pending[ReqAddresses].flag, 2u);

    ASSERT_EQ(shell.dispatch(own, "OK get ipadrs 2 192 168 0 128 255 255 255 0 7 7\n"), 0u);
    EXPECT_EQ(env.addressFile, "set CNS_IP_ADR=192.168.0.128\nset CNS_NETMSK=255.255.255.0\n");
    EXPECT_FALSE(own.rebootAfterAddresses);
    EXPECT_EQ(env.lastSent(), "set reboot\n");

    EXPECT_EQ(shell.dispatch(own, "OK get unitid x\n"), kFailed);
}

TEST_F(ShellTest, AddressReplyThatIsNotEightBytesWritesNoFile)
{
    for (const char* line : {"OK get ipadrs 1 10 0 0 1 255 255 0\n", "OK get ipadrs 1 10 0 0 1 255 255 0 256\n",
                             "OK get ipadrs 1 10 0 0 1 255 255 0 &del\n", "OK get ipadrs 1 -1 0 0 1 255 255 0 0\n"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(shell.dispatch(own, line), kFailed);
    }
    EXPECT_EQ(env.addressWrites, 0);
    ASSERT_EQ(shell.dispatch(second, "OK get ipadrs 1 10 0 0 1 255 255 0 0\n"), 0u);
    EXPECT_EQ(env.addressWrites, 0) << "only the console's own processor sets its addresses";
}

TEST_F(ShellTest, SecondProcessorKeepsItsUnitIdOnlyWhenAsked)
{
    ASSERT_EQ(shell.dispatch(second, "OK get unitid 4\n"), 0u);
    EXPECT_FALSE(second.secondUnitIdReceived);
    EXPECT_TRUE(env.printed.empty()) << "an unrequested id of the second processor is quiet";

    ASSERT_EQ(shell.send(second, "get unitid\n", ReqUnitId), 0u);
    ASSERT_EQ(shell.dispatch(second, "OK get unitid 4\n"), 0u);
    EXPECT_TRUE(second.secondUnitIdReceived);
    EXPECT_EQ(second.secondUnitId, 4);

    ASSERT_EQ(shell.dispatch(second, "OK get unitid 0\n"), 0u);
    EXPECT_FALSE(second.secondUnitIdReceived);
    EXPECT_TRUE(env.ini.empty());
}

TEST_F(ShellTest, UnitModeIsAppliedByRebootOrGuiRestart)
{
    env.currentUnitMode = 0;
    ASSERT_EQ(shell.dispatch(own, "OK get unitMode \"Default\"\n"), 0u);
    EXPECT_EQ(env.lastSent(), "get version maincpu\n") << "same mode: go on";

    env.modelType = 2;
    ASSERT_EQ(shell.dispatch(own, "OK get unitMode \"Theatre\"\n"), 0u);
    EXPECT_EQ(env.ini["UNIT_MODE"], "Theatre");
    ASSERT_GE(env.sent.size(), 2u);
    EXPECT_EQ(env.sent[env.sent.size() - 2], (std::pair<uint32_t, std::string>{0, "set reboot\n"}));
    EXPECT_EQ(env.sent.back(), (std::pair<uint32_t, std::string>{1, "set reboot\n"}));

    EXPECT_EQ(shell.dispatch(own, "OK set unitMode  \"Default\"\n"), kFailed) << "a set nobody asked for";
    ASSERT_EQ(shell.send(own, "set unitMode \"Default\"\n", ReqUnitModeSet), 0u);
    env.editor = true;
    const size_t before = env.sent.size();
    ASSERT_EQ(shell.dispatch(own, "OK set unitMode  \"Default\"\n"), 0u);
    EXPECT_EQ(env.restarts, 1);
    EXPECT_EQ(env.sent.size(), before);

    EXPECT_EQ(shell.dispatch(own, "OK get unitMode \"Def\"\n"), kFailed) << "a name is matched whole";
}

TEST_F(ShellTest, UnitIdSetAppliesTheStoredModeAndReadsTheAddresses)
{
    own.modeAfterUnitIdSet = 65;
    ASSERT_EQ(shell.dispatch(own, "OK set unitid 1\n"), 0u);
    EXPECT_EQ(env.ini["UNIT_NO"], "1");
    EXPECT_EQ(env.setMode, 65);
    EXPECT_EQ(own.modeAfterUnitIdSet, 0);
    EXPECT_EQ(env.lastSent(), "get ipadrs 1\n");

    env.ini.clear();
    ASSERT_EQ(shell.dispatch(own, "OK set unitid 3\n"), 0u);
    EXPECT_TRUE(env.ini.empty());
    EXPECT_EQ(env.lastSent(), "get ipadrs 3\n");

    ASSERT_EQ(shell.dispatch(own, "OK get defaultunitid 1\n"), 0u);
    EXPECT_EQ(env.ini["UNIT_NO"], "1");
    ASSERT_EQ(shell.dispatch(own, "OK set initialize\n"), 0u);
    EXPECT_EQ(env.lastSent(), "set reboot\n");
    EXPECT_EQ(shell.dispatch(own, "HELLO\n"), kFailed);
}

TEST_F(ShellTest, SilentProcessorsRequestsExpireAfterThreeSeconds)
{
    ASSERT_EQ(shell.send(own, "get checksum maincpu\n", ReqChecksum), 0u);
    env.clock += std::chrono::milliseconds(2999);
    EXPECT_EQ(shell.expire(own), 0u);
    env.clock += std::chrono::milliseconds(1);
    EXPECT_EQ(shell.expire(own), 1u);
    EXPECT_EQ(own.pending[ReqChecksum].flag, 0u);
    EXPECT_EQ(shell.send(own, std::string(65, 'x'), ReqChecksum), kFailed);
}

TEST(SubCpuShellNotify, SerialSlotsWakeTheirTasks)
{
    EXPECT_EQ(Shell::notificationTask(2, 0), 17);
    EXPECT_EQ(Shell::notificationTask(4, 0), 17);
    EXPECT_EQ(Shell::notificationTask(3, 0), 16);
    EXPECT_EQ(Shell::notificationTask(3, 1), -1);
    EXPECT_EQ(Shell::notificationTask(0, 0), -1);
}

} // namespace

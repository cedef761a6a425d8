// The line shell of the console's control processors ("maincpu"), reached over
// a serial line: the console sends a command line, the processor answers
// "OK <command> <value>". The table and its reply handlers are kept complete,
// but nothing in this program binds the "COMSH" task that would drive them:
// a desktop has no control processor. Everything the handlers touch outside
// this file goes through ShellEnvironment, so the handlers can be exercised
// without a console.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace COMSH {

constexpr uint32_t kFailed = 0x80000000;
constexpr uint32_t kMaxCommandLength = 64;
constexpr uint32_t kRequestTimeoutMs = 3000;
constexpr uint32_t kRxEventBit = 0x10000;

enum class Reply : uint8_t {
    RunMode,
    Power1,
    Power2,
    Fan,
    UnitId,
    UnitModeGet,
    UnitModeSet,
    Version,
    Checksum,
    Initialize,
    RebootDone,
    UnitIdSet1,
    UnitIdSet2,
    UnitIdSet3,
    UnitIdSet4,
    ShutdownDone,
    Addresses1,
    Addresses2,
    Addresses3,
    Addresses4,
    DefaultUnitId,
};

struct CommandRow {
    const char* command;
    const char* replyFormat;
    uint32_t fixedLength;
    Reply reply;
};

// The 21 rows in the processor's order.
const CommandRow* commandTable();
uint32_t commandCount();

// What a handler may reach of the console. Every write names its outcome; a
// failing environment call fails the handler.
class ShellEnvironment {
public:
    virtual ~ShellEnvironment() = default;
    virtual uint32_t writeSerial(uint32_t slot, const std::string& line) = 0;
    virtual uint32_t writeValue(const char* path, uint32_t index, int32_t value) = 0;
    virtual uint32_t writeText(const char* path, uint32_t index, const std::string& value) = 0;
    virtual int32_t unitMode() = 0;
    virtual uint32_t writeIni(const char* key, const std::string& value) = 0;
    virtual void print(const std::string& line) = 0;
    virtual void postError(uint32_t code, uint32_t kind, uint32_t level) = 0;
    // The first seven characters of this program's short version text.
    virtual std::string programShortVersion() = 0;
    virtual bool modelSettingLoaded() = 0;
    virtual bool consoleExecutionWithModelType(uint32_t type) = 0;
    virtual bool editorExecution() = 0;
    virtual uint32_t consoleModelType() = 0;
    virtual void setModelType(uint32_t type) = 0;
    virtual void setOperatingMode(uint32_t mode) = 0;
    virtual void notifyWriteFilterState() = 0;
    virtual void askGuiRestart() = 0;
    // Writes the whole address file, replacing the old one only on success.
    virtual uint32_t writeAddressFile(const std::string& contents) = 0;
    virtual std::chrono::steady_clock::time_point now() = 0;
};

struct Pending {
    uint32_t flag = 0; // 0 none; the address number for address requests
    std::chrono::steady_clock::time_point deadline{};
};

enum Request : uint8_t {
    ReqChecksum,
    ReqVersion,
    ReqUnitId,
    ReqUnitIdSet,
    ReqAddresses,
    ReqReboot,
    ReqShutdown,
    ReqInitialize,
    ReqUnitModeSet,
    ReqDefaultUnitId,
    RequestCount
};

struct Channel {
    uint16_t kind = 0; // 0 this console's processor, 1 a second one
    uint32_t state = 0;
    uint16_t expectedUnitId = 1;
    uint16_t runModeCode = 0;
    uint16_t slot = 0;
    Pending pending[RequestCount];
    bool rebootAfterAddresses = false;
    uint16_t modeAfterUnitIdSet = 0; // 0 none
    uint16_t secondUnitId = 0;
    bool secondUnitIdReceived = false;
};

// The two processors a console may have: channel 0 its own, channel 1 a
// second one.
class Shell {
public:
    explicit Shell(ShellEnvironment& env);

    Channel& channel(uint32_t index) { return channels_[index & 1]; }

    // Sends a command line and starts its request's time-out.
    uint32_t send(Channel& channel, const std::string& line, Request request, uint32_t flag = 1);
    // Matches a complete reply line to its row by the row's fixed beginning
    // and runs the row's handler. A line no row knows answers kFailed.
    uint32_t dispatch(Channel& channel, const std::string& line);
    // Drops requests whose time is up, so a silent processor leaves no
    // request pending for ever; answers how many were dropped.
    uint32_t expire(Channel& channel);

    // The task a serial receive notification wakes (16 or 17), or -1.
    static int32_t notificationTask(uint32_t slot, uint32_t flag);

private:
    uint32_t handle(Channel& channel, const CommandRow& row, const std::string& line);
    uint32_t applyUnitMode(int32_t mode);
    uint32_t unitIdSet(Channel& channel, uint32_t n);
    uint32_t addresses(Channel& channel, const std::string& line, uint32_t fixed);
    uint32_t version(Channel& channel, const std::string& line, uint32_t fixed);
    std::string valueOf(const std::string& line, uint32_t fixed, bool quoted) const;

    ShellEnvironment& env_;
    Channel channels_[2];
};

} // namespace COMSH

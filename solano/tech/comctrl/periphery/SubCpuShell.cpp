#include "SubCpuShell.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "plfu_utilities.h"

namespace COMSH {

namespace {

const CommandRow kRows[] = {
    {"devstatus runmode\n", "OK devstatus runmode \"%s\"\n", 21, Reply::RunMode},
    {"devstatus power1\n", "OK devstatus power1 \"%s\"\n", 20, Reply::Power1},
    {"devstatus power2\n", "OK devstatus power2 \"%s\"\n", 20, Reply::Power2},
    {"devstatus error\n", "OK devstatus error \"%s\"\n", 19, Reply::Fan},
    {"get unitid\n", "OK get unitid %d\n", 14, Reply::UnitId},
    {"get unitMode\n", "OK get unitMode \"%s\"\n", 16, Reply::UnitModeGet},
    {"set unitMode \"%s\"\n", "OK set unitMode  \"%s\"\n", 16, Reply::UnitModeSet},
    {"get version maincpu\n", "OK get version \"%s\"\"%s\"\"%s\"\n", 15, Reply::Version},
    {"get checksum maincpu\n", "OK get checksum \"%s\"\n", 16, Reply::Checksum},
    {"set initialize \"%02x\"\n", "OK set initialize\n", 17, Reply::Initialize},
    {"set reboot\n", "OK set reboot\n", 13, Reply::RebootDone},
    {"set unitid 1\n", "OK set unitid 1\n", 15, Reply::UnitIdSet1},
    {"set unitid 2\n", "OK set unitid 2\n", 15, Reply::UnitIdSet2},
    {"set unitid 3\n", "OK set unitid 3\n", 15, Reply::UnitIdSet3},
    {"set unitid 4\n", "OK set unitid 4\n", 15, Reply::UnitIdSet4},
    {"set shutdown\n", "OK set shutdown\n", 16, Reply::ShutdownDone},
    {"get ipadrs 1\n", "OK get ipadrs 1 %d %d %d %d %d %d %d %d\n", 16, Reply::Addresses1},
    {"get ipadrs 2\n", "OK get ipadrs 2 %d %d %d %d %d %d %d %d\n", 16, Reply::Addresses2},
    {"get ipadrs 3\n", "OK get ipadrs 3 %d %d %d %d %d %d %d %d\n", 16, Reply::Addresses3},
    {"get ipadrs 4\n", "OK get ipadrs 4 %d %d %d %d %d %d %d %d\n", 16, Reply::Addresses4},
    {"get defaultunitid\n", "OK get defaultunitid 1\n", 22, Reply::DefaultUnitId},
};

const char* const kGetChecksum = "get checksum maincpu\n";
const char* const kGetUnitId = "get unitid\n";
const char* const kGetVersion = "get version maincpu\n";
const char* const kReboot = "set reboot\n";

// The text of a reply up to its line feed.
std::string withoutLineFeed(const std::string& line)
{
    const auto end = line.find('\n');
    return end == std::string::npos ? line : line.substr(0, end);
}

// The name between the first pair of double quotes, at most 23 characters.
bool quotedName(const std::string& line, std::string& name)
{
    const auto open = line.find('"');
    if (open == std::string::npos)
        return false;
    const auto close = line.find('"', open + 1);
    if (close == std::string::npos || close - open - 1 > 23)
        return false;
    name = line.substr(open + 1, close - open - 1);
    return true;
}

// A decimal number of a reply; false for anything else, so a garbled line
// never reaches the console's settings.
bool decimal(const std::string& text, int32_t& value)
{
    if (text.empty() || text.size() > 9)
        return false;
    int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// The fixed beginning of a row's reply: its format up to the first conversion
// or line feed, cut to the row's fixed length.
std::string fixedBeginning(const CommandRow& row)
{
    std::string text(row.replyFormat);
    const auto stop = text.find_first_of("%\n");
    if (stop != std::string::npos)
        text.resize(stop);
    if (text.size() > row.fixedLength)
        text.resize(row.fixedLength);
    return text;
}

} // namespace

const CommandRow* commandTable()
{
    return kRows;
}

uint32_t commandCount()
{
    return uint32_t(sizeof(kRows) / sizeof(kRows[0]));
}

Shell::Shell(ShellEnvironment& env) : env_(env)
{
    channels_[1].kind = 1;
    channels_[1].slot = 1;
}

int32_t Shell::notificationTask(uint32_t slot, uint32_t flag)
{
    if (flag != 0)
        return -1;
    if (slot == 2 || slot == 4)
        return 17;
    if (slot == 3)
        return 16;
    return -1;
}

uint32_t Shell::send(Channel& channel, const std::string& line, Request request, uint32_t flag)
{
    if (line.size() > kMaxCommandLength || request >= RequestCount)
        return kFailed;
    const uint32_t result = env_.writeSerial(channel.slot, line);
    if (result != 0)
        return result;
    channel.pending[request].flag = flag;
    channel.pending[request].deadline = env_.now() + std::chrono::milliseconds(kRequestTimeoutMs);
    return 0;
}

uint32_t Shell::expire(Channel& channel)
{
    const auto now = env_.now();
    uint32_t dropped = 0;
    for (auto& p : channel.pending) {
        if (p.flag != 0 && now >= p.deadline) {
            p.flag = 0;
            ++dropped;
        }
    }
    return dropped;
}

uint32_t Shell::dispatch(Channel& channel, const std::string& line)
{
    // The longest matching beginning wins, so "OK get unitid 1" is never
    // taken for a set reply and the four address rows stay apart.
    const CommandRow* best = nullptr;
    size_t bestLength = 0;
    for (const auto& row : kRows) {
        const std::string begin = fixedBeginning(row);
        if (line.compare(0, begin.size(), begin) == 0 && begin.size() > bestLength) {
            best = &row;
            bestLength = begin.size();
        }
    }
    if (best == nullptr)
        return kFailed;
    return handle(channel, *best, line);
}

std::string Shell::valueOf(const std::string& line, uint32_t fixed, bool quoted) const
{
    if (line.size() <= fixed)
        return {};
    std::string rest = withoutLineFeed(line.substr(fixed));
    if (!quoted)
        return rest;
    if (rest.empty() || rest[0] != '"')
        return {};
    const auto close = rest.find('"', 1);
    return rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
}

uint32_t Shell::applyUnitMode(int32_t mode)
{
    char name[16];
    if (system_unitModeToName(name, sizeof(name), mode) != 0)
        return kFailed;
    const uint32_t result = env_.writeIni("UNIT_MODE", name);
    if (result != 0)
        return result;
    if (env_.editorExecution()) {
        env_.askGuiRestart();
        return 0;
    }
    uint32_t sent = send(channels_[0], kReboot, ReqReboot);
    if (sent == 0 && env_.consoleModelType() == 2)
        sent = send(channels_[1], kReboot, ReqReboot);
    return sent;
}

uint32_t Shell::unitIdSet(Channel& channel, uint32_t n)
{
    channel.pending[ReqUnitIdSet].flag = 0;
    if (channel.kind == 0 && (n == 1 || n == 2)) {
        const uint32_t result = env_.writeIni("UNIT_NO", n == 1 ? "1" : "2");
        if (result != 0)
            return result;
    }
    if (channel.modeAfterUnitIdSet != 0) {
        env_.setOperatingMode(channel.modeAfterUnitIdSet);
        channel.modeAfterUnitIdSet = 0;
    }
    char line[24];
    std::snprintf(line, sizeof(line), "get ipadrs %u\n", n);
    return send(channel, line, ReqAddresses, n);
}

uint32_t Shell::addresses(Channel& channel, const std::string& line, uint32_t fixed)
{
    channel.pending[ReqAddresses].flag = 0;
    if (channel.kind != 0)
        return 0;
    // Eight numbers make the console's address and mask. The processor is a
    // peer on a wire: every number must be a byte, or nothing is written.
    std::vector<int32_t> numbers;
    const std::string rest = line.size() > fixed ? withoutLineFeed(line.substr(fixed)) : std::string();
    size_t at = 0;
    while (at < rest.size() && numbers.size() < 8) {
        const auto end = rest.find(' ', at);
        const std::string word = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? rest.size() : end + 1;
        if (word.empty())
            continue;
        int32_t v = 0;
        if (!decimal(word, v) || v > 255)
            return kFailed;
        numbers.push_back(v);
    }
    if (numbers.size() != 8)
        return kFailed;
    char text[96];
    std::snprintf(text, sizeof(text), "set CNS_IP_ADR=%d.%d.%d.%d\nset CNS_NETMSK=%d.%d.%d.%d\n", numbers[0],
                  numbers[1], numbers[2], numbers[3], numbers[4], numbers[5], numbers[6], numbers[7]);
    if (env_.writeAddressFile(text) != 0)
        env_.print("File Open Error\n");
    if (channel.rebootAfterAddresses) {
        channel.rebootAfterAddresses = false;
        return send(channel, kReboot, ReqReboot);
    }
    return 0;
}

uint32_t Shell::version(Channel& channel, const std::string& line, uint32_t fixed)
{
    channel.pending[ReqVersion].flag = 0;
    const auto at = [&](uint32_t i) { return i < line.size() ? line[i] : '\0'; };
    if (channel.kind == 0) {
        if (line.size() < fixed + 7 || line[fixed] != '"')
            return kFailed;
        const std::string text = line.substr(fixed + 1, 6);
        if (uint32_t r = env_.writeText("Version/SH/Version", 0, text); r != 0)
            return r;
        const bool conflict = text != env_.programShortVersion() || at(fixed + 12) == '1';
        if (conflict) {
            if (text != env_.programShortVersion())
                env_.postError(264, 1, 2);
            if (uint32_t r = env_.writeValue("Version/SH/Conflict", 0, 1); r != 0)
                return r;
        }
    }
    switch (at(fixed + 9)) {
    case 'C': channel.runModeCode = 4; break;
    case 'N': channel.runModeCode = 3; break;
    case 'S': channel.runModeCode = 1; break;
    case 'T': channel.runModeCode = 2; break;
    default: channel.runModeCode = 0; break;
    }
    if (channel.kind != 0)
        return 0;
    if (!env_.modelSettingLoaded()) {
        env_.setModelType(channel.runModeCode);
        env_.setOperatingMode(channel.runModeCode == 2 ? 65 : 64);
        env_.notifyWriteFilterState();
    } else if (!env_.consoleExecutionWithModelType(channel.runModeCode)) {
        env_.postError(265, 1, 2);
    }
    return 0;
}

uint32_t Shell::handle(Channel& channel, const CommandRow& row, const std::string& line)
{
    const uint32_t fixed = row.fixedLength;
    const bool quiet = row.reply == Reply::Power1 || row.reply == Reply::Power2 || row.reply == Reply::Fan
        || (row.reply == Reply::UnitId && channel.kind == 1 && channel.pending[ReqUnitId].flag == 0);
    if (!quiet)
        env_.print("ComSH:" + line);

    switch (row.reply) {
    case Reply::RunMode: {
        const uint32_t r = send(channel, kGetChecksum, ReqChecksum);
        channel.state = 4;
        return r;
    }
    case Reply::Power1:
    case Reply::Power2: {
        const uint32_t index = row.reply == Reply::Power1 ? 0 : 1;
        const std::string v = valueOf(line, fixed, true);
        int32_t on = 0;
        int32_t condition = 0;
        if (v == "fine")
            on = 1;
        else if (v == "error")
            condition = 1;
        else if (v != "down")
            return kFailed;
        if (uint32_t r = env_.writeValue("Power/On", index, on); r != 0)
            return r;
        return env_.writeValue("Power/Condition", index, condition);
    }
    case Reply::Fan: {
        const std::string v = valueOf(line, fixed, true);
        if (v != "fine" && v != "fan_error")
            return kFailed;
        return env_.writeValue("Fan/Condition", 0, v == "fine" ? 0 : 1);
    }
    case Reply::Checksum: {
        channel.pending[ReqChecksum].flag = 0;
        const std::string v = valueOf(line, fixed, true);
        if (v != "fine" && v != "error")
            return kFailed;
        if (channel.kind == 0) {
            if (uint32_t r = env_.writeValue("MramStartup/Condition", 0, v == "fine" ? 0 : 1); r != 0)
                return r;
        }
        return send(channel, kGetUnitId, ReqUnitId);
    }
    case Reply::UnitId: {
        const bool requested = channel.pending[ReqUnitId].flag != 0;
        channel.pending[ReqUnitId].flag = 0;
        int32_t id = 0;
        if (!decimal(valueOf(line, fixed, false), id))
            return kFailed;
        if (channel.kind == 1) {
            if (requested) {
                channel.secondUnitId = uint16_t(id);
                channel.secondUnitIdReceived = true;
            } else if (id == 0) {
                channel.secondUnitId = 0;
                channel.secondUnitIdReceived = false;
            }
            return 0;
        }
        if (id == channel.expectedUnitId)
            return send(channel, kGetVersion, ReqVersion);
        char text[48];
        std::snprintf(text, sizeof(text), "Wrong unitId:%d\n", int(channel.expectedUnitId));
        env_.print(text);
        const std::string digit = valueOf(line, fixed, false).substr(0, 1);
        if (uint32_t r = env_.writeIni("UNIT_NO", digit); r != 0)
            return r;
        if (id == 1 || id == 2) {
            channel.rebootAfterAddresses = true;
            return send(channel, id == 1 ? "get ipadrs 1\n" : "get ipadrs 2\n", ReqAddresses, uint32_t(id));
        }
        return 0;
    }
    case Reply::UnitModeGet:
    case Reply::UnitModeSet: {
        const bool set = row.reply == Reply::UnitModeSet;
        if (set) {
            if (channel.pending[ReqUnitModeSet].flag == 0)
                return kFailed;
            channel.pending[ReqUnitModeSet].flag = 0;
        }
        std::string name;
        int32_t mode = -1;
        if (!quotedName(line, name) || system_unitModeFromName(&mode, name.c_str(), 24) != 0)
            return kFailed;
        char text[96];
        std::snprintf(text, sizeof(text), "%s mode:%s, unitModeIdnex:%d",
                      set ? "comCpuCmdFuncUnitModeSet" : "comCpuCmdFuncUnitModeGet", name.c_str(), int(mode));
        env_.print(text);
        if (set || mode != env_.unitMode())
            return applyUnitMode(mode);
        return send(channel, kGetVersion, ReqVersion);
    }
    case Reply::Version:
        return version(channel, line, fixed);
    case Reply::Initialize:
        channel.pending[ReqInitialize].flag = 0;
        return send(channel, kReboot, ReqReboot);
    case Reply::RebootDone:
        channel.pending[ReqReboot].flag = 0;
        return 0;
    case Reply::ShutdownDone:
        channel.pending[ReqShutdown].flag = 0;
        return 0;
    case Reply::UnitIdSet1: return unitIdSet(channel, 1);
    case Reply::UnitIdSet2: return unitIdSet(channel, 2);
    case Reply::UnitIdSet3: return unitIdSet(channel, 3);
    case Reply::UnitIdSet4: return unitIdSet(channel, 4);
    case Reply::DefaultUnitId:
        channel.pending[ReqDefaultUnitId].flag = 0;
        return unitIdSet(channel, 1);
    case Reply::Addresses1:
    case Reply::Addresses2:
    case Reply::Addresses3:
    case Reply::Addresses4:
        return addresses(channel, line, fixed);
    }
    return kFailed;
}

} // namespace COMSH

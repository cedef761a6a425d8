// The log analyzer over the 128-byte-line log files of the "Systemlog" folder.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "fsw.h"
#include "krnl_services.h"
#include "plfu_paths.h"
#include "plfu_utilities.h"
#include "systemlog.h"

namespace {

constexpr uint32_t kSources = 3;
constexpr uint32_t kBackupsKept = 10;
constexpr uint32_t kNoTime = 0xFFFFFFFFu;

const char* const kMergedUnits[2] = {"user", "dvlp"};
const char* const kAllUnits[3] = {"user", "dvlp", "panl"};
const char kGenerations[2] = {'a', 'b'};
const char* const kDumpFiles[6] = {"SystemDump_KX40.dmp", "SystemDump_KX40.png", "SystemDump_KX40.KX40ALL",
                                   "SystemDump_KX2.dmp",  "SystemDump_KX2.png",  "SystemDump_KX2.KX2ALL"};

struct State {
    std::mutex mutex;
    uint32_t counts[kSources][5] = {};
    bool valid = false;
    // Newest times per merged unit; all bits set for sources 0 and 1 and 0
    // for source 2, a combination no search finds, so the first merge runs.
    uint32_t remembered[2][kSources] = {{kNoTime, kNoTime, 0}, {kNoTime, kNoTime, 0}};
};

State& state()
{
    static State s;
    return s;
}

std::string systemlogFolder()
{
    const char* p = plfu_getFolderPath("Systemlog");
    return p ? p : "";
}

// The folder of a source: the surface's own log, then engine A and B.
std::string sourceFolder(uint32_t source)
{
    if (source == 0)
        return systemlogFolder();
    const char* p = plfu_getSystemlogPath("Systemlog", source - 1);
    return p ? p : "";
}

bool engineFoldersDiffer()
{
    const std::string log = systemlogFolder();
    return !log.empty() && sourceFolder(1) != log && sourceFolder(2) != log;
}

std::string logFileName(uint32_t source, const char* unit, char generation)
{
    char name[PLFU_PATH_SIZE + 64];
    const char* format =
        source == 0 ? "%s/halden_systemlog_tlv_%s_%c.txt" : "%s/halden_systemlog_dsp_%s_%c.txt";
    std::snprintf(name, sizeof name, format, sourceFolder(source).c_str(), unit, generation);
    return name;
}

std::string inFolder(const std::string& folder, const char* name)
{
    return folder + "/" + name;
}

uint32_t analyzerCode(uint32_t fswCode)
{
    switch (fswCode) {
    case 0x80000001: return 0x8000000A;
    case 0x80000002: return 0x8000000B;
    case 0x80000003: return 0x8000000C;
    case 0x80000004: return 0x8000000D;
    case 0x80000005: return 0x8000000E;
    case 0x80000006: return 0x8000000F;
    case 0x80000010:
    case 0x80000011:
    case 0x80000014: return fswCode;
    case 0x80001000: return 0x80000016;
    case 0x80001001: return 0x80000017;
    case 0x8000F000: return 0x80000018;
    default: return 0x80000019;
    }
}

bool digitsAt(const uint8_t* line, uint32_t from, uint32_t count, uint32_t* value)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t c = line[from + i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// Level of a line's 8-character level text; -1 for an unknown text.
int levelOf(const uint8_t* line)
{
    static const char* const kTexts[5] = {"FATAL   ", "WARNING ", "CAUTION ", "SYSINFO ", "INTERNAL"};
    for (int i = 0; i < 5; ++i)
        if (std::memcmp(line + 39, kTexts[i], 8) == 0)
            return i;
    static const uint8_t kZero[8] = {};
    return std::memcmp(line + 39, kZero, 8) == 0 ? 5 : -1;
}

class File {
public:
    ~File() { close(); }
    uint32_t open(const std::string& path, uint32_t mode) { return fsw_open(&handle_, path.c_str(), mode); }
    void close()
    {
        if (handle_ != FSW_INVALID_HANDLE)
            fsw_close(&handle_);
        handle_ = FSW_INVALID_HANDLE;
    }
    // True for one whole line.
    bool readLine(uint8_t* line)
    {
        uint32_t got = 0;
        return fsw_read(line, &got, SYSTEMLOG_LINE_SIZE, &handle_) == 0 && got == SYSTEMLOG_LINE_SIZE;
    }
    bool writeLine(const uint8_t* line)
    {
        uint32_t put = 0;
        return fsw_write(line, &put, SYSTEMLOG_LINE_SIZE, &handle_) == 0 && put == SYSTEMLOG_LINE_SIZE;
    }
    uint32_t seek(int32_t offset) { return fsw_seek(offset, FSW_SEEK_BEGIN, &handle_); }

private:
    int32_t handle_ = FSW_INVALID_HANDLE;
};

// The time of a file's last line: 0 with the time, 1 when the file is not
// there, 0x80000002 when it is in use, 0x80000003 when it is damaged.
uint32_t lastLineTime(const std::string& path, uint32_t* time)
{
    uint32_t size = 0;
    uint32_t r = fsw_getSize(&size, path.c_str());
    if (r == FSW_E_BUSY)
        return 0x80000002;
    if (r == FSW_E_NOTFOUND)
        return 1;
    if (r != 0 || size % SYSTEMLOG_LINE_SIZE != 0)
        return 0x80000003;
    // An empty file holds no time yet: it counts as not there.
    if (size == 0)
        return 1;
    File file;
    r = file.open(path, FSW_MODE_READ | FSW_MODE_EXISTING);
    if (r == FSW_E_BUSY)
        return 0x80000002;
    if (r == FSW_E_NOTFOUND)
        return 1;
    if (r != 0)
        return 0x80000003;
    uint8_t line[SYSTEMLOG_LINE_SIZE];
    if (file.seek(int32_t(size - SYSTEMLOG_LINE_SIZE)) != 0 || !file.readLine(line)
        || !systemlog_packedTime(line, time))
        return 0x80000003;
    return 0;
}

struct Newest {
    bool found = false;
    std::string path;
    uint32_t time = kNoTime;
};

uint32_t newestFile(uint32_t source, const char* unit, Newest* newest)
{
    *newest = Newest();
    for (char g : kGenerations) {
        const std::string path = logFileName(source, unit, g);
        uint32_t time = 0;
        const uint32_t r = lastLineTime(path, &time);
        if (r == 1)
            continue;
        if (r != 0)
            return r;
        // "b" wins only when "a" is older.
        if (!newest->found || newest->time < time) {
            newest->found = true;
            newest->path = path;
            newest->time = time;
        }
    }
    return 0;
}

// Merges one unit; counts into table (source x level). 1: nothing changed.
uint32_t mergeUnit(uint32_t unitIndex, uint32_t table[kSources][6])
{
    State& s = state();
    const char* unit = kMergedUnits[unitIndex];
    Newest newest[kSources];
    for (uint32_t i = 0; i < kSources; ++i) {
        const uint32_t r = newestFile(i, unit, &newest[i]);
        if (r == 0x80000002)
            return 0x80000002;
        if (r != 0)
            return 0x80000003;
    }
    bool same = true;
    for (uint32_t i = 0; i < kSources; ++i)
        same = same && s.remembered[unitIndex][i] == newest[i].time;
    if (same)
        return 1;
    for (uint32_t i = 0; i < kSources; ++i)
        s.remembered[unitIndex][i] = newest[i].time;

    File sources[kSources];
    bool open[kSources] = {};
    uint32_t result = 0;
    for (uint32_t i = 0; i < kSources; ++i) {
        if (!newest[i].found)
            continue;
        const uint32_t r = sources[i].open(newest[i].path, FSW_MODE_READ | FSW_MODE_EXISTING);
        if (r == 0)
            open[i] = true;
        else
            result = r == FSW_E_BUSY ? 0x80000002 : 0x80000003;
    }
    if (!open[0])
        return result;

    const std::string merged = systemlogFolder() + "/halden_systemlog_" + unit + ".txt";
    const std::string temporary = merged + ".tmp";
    File output;
    if (output.open(temporary, FSW_MODE_WRITE | FSW_MODE_ALWAYSNEW) != 0)
        return 0x80000003;
    uint8_t lines[kSources][SYSTEMLOG_LINE_SIZE];
    bool done[kSources];
    for (uint32_t i = 0; i < kSources; ++i)
        done[i] = !open[i] || !sources[i].readLine(lines[i]);
    result = 0;
    for (;;) {
        int best = -1;
        uint32_t bestTime = 0;
        for (uint32_t i = 0; i < kSources && result == 0; ++i) {
            if (done[i])
                continue;
            uint32_t t = 0;
            if (!systemlog_packedTime(lines[i], &t)) {
                result = 0x80000003;
                break;
            }
            if (best < 0 || t < bestTime) {
                best = int(i);
                bestTime = t;
            }
        }
        if (result != 0 || best < 0)
            break;
        const int level = levelOf(lines[best]);
        if (level < 0 || !output.writeLine(lines[best])) {
            result = 0x80000003;
            break;
        }
        ++table[best][level];
        done[best] = !sources[best].readLine(lines[best]);
    }
    output.close();
    for (File& f : sources)
        f.close();
    if (result != 0) {
        fsw_remove(temporary.c_str());
        return result;
    }
    if (fsw_rename(temporary.c_str(), merged.c_str()) != 0)
        return 0x80000003;
    return 0;
}

// Copies a file that exists, with the analyzer's messages; 0 or its code.
uint32_t copyWithMessage(const std::string& from, const std::string& to)
{
    const uint32_t r = fsw_copy(from.c_str(), to.c_str());
    if (r == 0) {
        dbgPrint("LOGANALYZER:file copy(%s) ok\n", to.c_str());
        return 0;
    }
    const uint32_t code = analyzerCode(r);
    dbgPrint("LOGANALYZER:file copy(%s) ng, err=%x\n", to.c_str(), code);
    return code;
}

bool exists(const std::string& path)
{
    uint32_t attributes = 0;
    return fsw_getAttributes(&attributes, path.c_str()) == 0;
}

uint32_t packedFileTime(const std::string& path, uint32_t* packed)
{
    FSW_DATETIME write{};
    if (fsw_getFileTime(nullptr, nullptr, &write, path.c_str()) != 0)
        return 0x80000003;
    *packed = uint32_t(write.year % 100) << 25 | uint32_t(write.month) << 21 | uint32_t(write.day) << 16
              | uint32_t(write.hour) << 11 | uint32_t(write.minute) << 5 | uint32_t(write.second / 2);
    return 0;
}

// Removes one file with the erase messages; false when it is still there.
bool eraseWithMessage(const std::string& path)
{
    const uint32_t r = fsw_remove(path.c_str());
    const bool ok = r == 0 || r == FSW_E_NOTFOUND;
    dbgPrint(ok ? "LOGANALYZER:file erase(%s) ok\n" : "LOGANALYZER:file erase(%s) ng\n", path.c_str());
    return ok;
}

std::string workingFolder()
{
    char folder[PLFU_PATH_SIZE] = "";
    if (plfu_getWorkingFolder(folder, sizeof folder) != 0)
        return "";
    return folder;
}

uint32_t backupLogs()
{
    const std::string working = workingFolder();
    if (working.empty())
        return 0x80000003;
    const std::string root = working + "SystemlogBackup";
    if (!exists(root) && fsw_makeDir(root.c_str()) != 0)
        return 0x80000003;
    SYSTEM_DATETIME now{};
    system_getLocalDateTime(&now);
    char name[PLFU_PATH_SIZE + 32];
    std::snprintf(name, sizeof name, "%s/20%02u%02u%02u%02u%02u%02u", root.c_str(), unsigned(now.year % 100),
                  unsigned(now.month), unsigned(now.day), unsigned(now.hour), unsigned(now.minute),
                  unsigned(now.second));
    const std::string folder = name;
    const uint32_t made = fsw_makeDir(folder.c_str());
    if (made != 0 && made != 2)
        return 0x80000003;
    const bool engines = engineFoldersDiffer();
    if (engines)
        for (const char* sub : {"/dsp_A", "/dsp_B"}) {
            const uint32_t r = fsw_makeDir((folder + sub).c_str());
            if (r != 0 && r != 2)
                return 0x80000003;
        }
    for (uint32_t source = 0; source < (engines ? kSources : 1); ++source) {
        const std::string target = source == 0 ? folder : folder + (source == 1 ? "/dsp_A" : "/dsp_B");
        for (const char* unit : kAllUnits)
            for (char g : kGenerations) {
                const std::string from = logFileName(source, unit, g);
                const std::string to = target + from.substr(from.rfind('/'));
                fsw_copy(from.c_str(), to.c_str());
            }
    }
    // At most ten backups: the names order by time, the smallest goes first.
    for (;;) {
        std::vector<std::string> entries;
        FSW_DIR* listing = nullptr;
        if (fsw_openDir(&listing, root.c_str()) != 0)
            return 0x80000003;
        char entry[PLFU_PATH_SIZE];
        while (fsw_readDir(listing, entry, sizeof entry) == 0)
            if (std::strcmp(entry, ".") != 0 && std::strcmp(entry, "..") != 0)
                entries.push_back(entry);
        fsw_closeDir(listing);
        if (entries.size() <= kBackupsKept)
            return 0;
        const std::string oldest = root + "/" + *std::min_element(entries.begin(), entries.end());
        uint32_t attributes = 0;
        fsw_getAttributes(&attributes, oldest.c_str());
        const uint32_t r = (attributes & FSW_ATTR_DIRECTORY) ? fsw_removeDir(oldest.c_str(), 1)
                                                              : fsw_remove(oldest.c_str());
        if (r != 0) {
            dbgPrint("LOGANALYZER:backupfile erase(%s) error\n", oldest.c_str());
            return 0x80000003;
        }
        dbgPrint("LOGANALYZER:backupfile erase(%s) ok\n", oldest.c_str());
    }
}

} // namespace

bool systemlog_packedTime(const uint8_t* line, uint32_t* packed)
{
    if (line == nullptr || packed == nullptr)
        return false;
    uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digitsAt(line, 6, 4, &year) || !digitsAt(line, 11, 2, &month) || !digitsAt(line, 14, 2, &day)
        || !digitsAt(line, 17, 2, &hour) || !digitsAt(line, 20, 2, &minute) || !digitsAt(line, 23, 2, &second))
        return false;
    year %= 100;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return false;
    *packed = year << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 | second / 2;
    return true;
}

uint32_t systemlog_makeLineStamp(const uint8_t* line, uint8_t* stamp)
{
    if (line == nullptr || stamp == nullptr)
        return 0x80000004;
    uint8_t* p = stamp;
    std::memcpy(p, line, 5);
    p += 5;
    static const uint32_t kDigits[][2] = {{6, 4}, {11, 2}, {14, 2}, {17, 2}, {20, 2}, {23, 2}};
    for (const auto& d : kDigits) {
        std::memcpy(p, line + d[0], d[1]);
        p += d[1];
    }
    std::memcpy(p, line + 68, 6);
    p += 6;
    std::memset(p, ' ', 7);
    return 0;
}

int LogAnalyzer::update()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    uint32_t table[kSources][6] = {};
    uint32_t results[2] = {};
    for (uint32_t u = 0; u < 2; ++u) {
        results[u] = mergeUnit(u, table);
        if (results[u] & 0x80000000u)
            return int(s.valid ? results[u] & 0x7FFFFFFFu : results[u]);
    }
    s.valid = true;
    for (uint32_t i = 0; i < kSources; ++i) {
        if (results[0] == 0)
            for (uint32_t level = 0; level < 4; ++level)
                s.counts[i][level] = table[i][level];
        if (results[1] == 0)
            s.counts[i][4] = table[i][4];
    }
    return results[0] == 1 && results[1] == 1 ? 1 : 0;
}

uint32_t LogAnalyzer::getEventNum(uint32_t levelBits, uint32_t* count)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.valid)
        return 0x80000005;
    if (count == nullptr)
        return 0x80000004;
    uint32_t n = 0;
    for (uint32_t level = 0; level < 5; ++level) {
        if (levelBits & (1u << level))
            n += s.counts[0][level];
        if (levelBits & (1u << (16 + level)))
            n += s.counts[1][level] + s.counts[2][level];
    }
    *count = n;
    return 0;
}

uint32_t LogAnalyzer::getEventText(uint32_t levelBits, uint32_t index, uint32_t count, uint8_t* texts)
{
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.valid)
            return 0x80000005;
    }
    if (count == 0 || texts == nullptr)
        return 0x80000004;
    if ((levelBits & 0x000F000Fu) == 0)
        return 0x80000004;
    File file;
    if (file.open(systemlogFolder() + "/halden_systemlog_user.txt", FSW_MODE_READ | FSW_MODE_EXISTING) != 0)
        return 0x80000003;
    uint8_t line[SYSTEMLOG_LINE_SIZE];
    uint32_t matched = 0;
    uint32_t copied = 0;
    while (copied < count && file.readLine(line)) {
        const int level = levelOf(line);
        if (level < 0 || level > 4
            || (((levelBits >> level) & 1u) == 0 && ((levelBits >> (16 + level)) & 1u) == 0))
            continue;
        if (matched++ < index)
            continue;
        std::memcpy(texts + size_t(copied++) * SYSTEMLOG_LINE_SIZE, line, SYSTEMLOG_LINE_SIZE);
    }
    return copied == count ? 0 : 0x80000004;
}

uint32_t LogAnalyzer::copyLogFilesWithPath(const char* path, bool copyLogs, bool copyDumps)
{
    if (path == nullptr)
        return 0x80000004;
    uint32_t attributes = 0;
    if (fsw_getAttributes(&attributes, path) != 0) {
        const uint32_t r = fsw_makeDir(path);
        if (r != 0 && r != 2) {
            dbgPrint("SYSTEMLOG:error:Can't Create dir(%s), fsw_makeDir()=%x\n", path, r);
            return analyzerCode(r);
        }
    } else if ((attributes & FSW_ATTR_DIRECTORY) == 0) {
        dbgPrint("SYSTEMLOG:error:Not Directory(%s)\n", path);
        return 0x8000000A;
    }
    const std::string target = path;
    const std::string log = systemlogFolder();
    uint32_t logsFailure = 0, panelResult = 0, dumpsFailure = 0;
    if (copyLogs) {
        for (const char* unit : kMergedUnits) {
            const std::string name = std::string("halden_systemlog_") + unit + ".txt";
            if (!exists(inFolder(log, name.c_str())))
                continue;
            const uint32_t r = copyWithMessage(inFolder(log, name.c_str()), inFolder(target, name.c_str()));
            if (r != 0)
                logsFailure = r;
        }
        const std::string a = logFileName(0, "panl", 'a');
        const std::string b = logFileName(0, "panl", 'b');
        uint32_t ta = 0, tb = 0;
        const bool hasA = exists(a) && packedFileTime(a, &ta) == 0;
        const bool hasB = exists(b) && packedFileTime(b, &tb) == 0;
        if (hasA || hasB) {
            const std::string& newer = !hasA || (hasB && ta < tb) ? b : a;
            panelResult = copyWithMessage(newer, inFolder(target, "halden_systemlog_panl.txt"));
        }
    }
    if (copyDumps)
        for (const char* dump : kDumpFiles)
            if (exists(inFolder(log, dump))) {
                const uint32_t r = copyWithMessage(inFolder(log, dump), inFolder(target, dump));
                if (r != 0)
                    dumpsFailure = r;
            }
    if (logsFailure)
        return logsFailure;
    if (panelResult)
        return panelResult;
    return dumpsFailure;
}

uint32_t LogAnalyzer::deleteLogFiles()
{
    backupLogs();
    const bool engines = engineFoldersDiffer();
    for (uint32_t source = 0; source < (engines ? kSources : 1); ++source)
        for (const char* unit : kMergedUnits)
            for (char g : kGenerations)
                eraseWithMessage(logFileName(source, unit, g));
    if (!engines)
        return 0;
    bool failed = false;
    const std::string log = systemlogFolder();
    for (const char* unit : kMergedUnits) {
        const std::string name = std::string("halden_systemlog_") + unit + ".txt";
        failed = !eraseWithMessage(inFolder(log, name.c_str())) || failed;
    }
    const std::string flag = inFolder(log, "SystemDump.flg");
    if (exists(flag)) {
        for (const char* dump : kDumpFiles)
            failed = !eraseWithMessage(inFolder(log, dump)) || failed;
        failed = !eraseWithMessage(flag) || failed;
    }
    return failed ? 0x80000003 : 0;
}

void LogAnalyzer::deleteLogFilesCallback()
{
    deleteLogFiles();
}

void LogAnalyzer::reset()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::memset(s.counts, 0, sizeof s.counts);
    s.valid = false;
    for (auto& unit : s.remembered) {
        unit[0] = unit[1] = kNoTime;
        unit[2] = 0;
    }
}

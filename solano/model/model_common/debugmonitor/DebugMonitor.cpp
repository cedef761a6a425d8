#include "DebugMonitor.h"

#include <atomic>
#include <cctype>
#include <cstring>

#include "PlatformModules.h"
#include "krnl.h"

namespace DebugMonitorModule {

namespace {

const char* const kCategoryNames[kLogCategories] = {"midi", "enet", "esnd", "tcp"};
const char* const kLevelNames[] = {"NO", "FAULT", "WARN", "MSG", "DBG", "DDBG"};
constexpr int kLevelCount = 6;

int topModule(int argc, char** argv);

const DebugModule kModules[] = {
    {"top", "基本モジュール", topModule},
    {"windows", "Windows Resources", windowsModule},
    {"mms", "MMS", mmsModule},
    {"devctrl", "デバイス制御タスク", devctrlModule},
    {"fsw", "FSW", fswModule},
    {"evlog", "Event Log", evlogModule},
    {"logana", "LogAnalyzerモジュール", loganaModule},
    {"model", "ModelSettingモジュール", modelModule},
    {"kestrel", "Kestrel", kestrelModule},
    {"comctrl", "通信モジュール", comctrlModule},
    {"orn", "ORN", ornModule},
    {"windows", "Windows Resources", windowsModule},
    {"mirror", "Mirroring", mirrorModule},
    {"oswrap", "Oswrap Atomic Functions", oswrapModule},
    {"usb", "USBテスト", usbModule},
    {"", "", nullptr},
};

int findModule(const char* name)
{
    for (int i = 0; kModules[i].name[0] != 0; ++i)
        if (std::strcmp(kModules[i].name, name) == 0)
            return i;
    return -1;
}

void topHelp()
{
    dbgc_puts("Top Command help -----------------\n");
    dbgc_puts("＜共通コマンドヘルプ＞\n");
    dbgc_puts("?                   :ヘルプファイル表示 \n");
    dbgc_puts("moduleName          :サブモジュールに移動 \n");
    dbgc_puts("/moduleName ...     :コマンドの絶対パス指定 \n");
    dbgc_puts("..                  :標準モジュールに戻る \n");
    dbgc_puts("log                 :デバッグ出力制御 \n");
    dbgc_puts("logm                :デバッグ出力一括制御 \n");
    dbgc_puts("; or : or #         :コメント（これより右側は実行しない） \n");
    dbgc_puts("\n");
    dbgc_puts("＜モジュール一覧＞\n");
    for (int i = 0; kModules[i].name[0] != 0; ++i)
        dbgPrint("%-12s%s\n", kModules[i].name, kModules[i].description);
    dbgc_puts("\n");
    dbgc_puts("＜基本モジュールヘルプ＞\n");
    dbgc_puts("dbgHistory LINE(dec)                     :dbgPrint history(0は最大)\n");
    dbgc_puts("\n");
}

int topModule(int argc, char** argv)
{
    if (argc < 1)
        return 0;
    dbgc_toLower(argv[0]);
    if (std::strcmp(argv[0], "help") == 0 || std::strcmp(argv[0], "?") == 0) {
        topHelp();
    } else if (std::strcmp(argv[0], "dbghistory") == 0) {
        uint32_t lines = 0;
        if (argc < 2)
            dbgPrint("dbgHistory LINE(dec)\n");
        else if (dbgc_parseDec(&lines, argv[1]) == 0)
            dbgc_printHistory(lines);
    }
    return 0;
}

std::atomic<bool> monitorEnabled{false};

} // namespace

const DebugModule* moduleTable() { return kModules; }

void setDebugMonitorEnabled(bool on) { monitorEnabled = on; }

void dbgc_initModules(const char*, const char*)
{
    resetFswModule();
}

int dbgc_parseHex(uint32_t* out, const char* text)
{
    uint32_t value = 0;
    for (int i = 0; i < 8 && text[i] != 0; ++i) {
        const char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
        else
            return 1;
        value = value * 16 + digit;
    }
    *out = value;
    return 0;
}

int dbgc_parseDec(uint32_t* out, const char* text)
{
    uint32_t value = 0;
    for (int i = 0; i < 8 && text[i] != 0; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 1;
        value = value * 10 + uint32_t(text[i] - '0');
    }
    *out = value;
    return 0;
}

bool dbgc_toLower(char* text)
{
    bool changed = false;
    for (char* p = text; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') {
            *p = char(*p - 'A' + 'a');
            changed = true;
        }
    return changed;
}

bool dbgc_toUpper(char* text)
{
    bool changed = false;
    for (char* p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z') {
            *p = char(*p - 'a' + 'A');
            changed = true;
        }
    return changed;
}

uint32_t dbgc_getOptionLetters(char* letters, uint32_t size, const char* token)
{
    if (letters == nullptr || token == nullptr || size == 0 || token[0] != '-')
        return 0x80000000;
    uint32_t n = 0;
    for (const char* p = token + 1; *p && n < size; ++p)
        if (std::isalpha(static_cast<unsigned char>(*p)))
            letters[n++] = *p;
    return n == 0 ? 0x80000000 : n;
}

int dbgc_dispatchTable(const DebugCommand* table, const char* command, int count, char** words, uint32_t nameLength)
{
    if (table == nullptr || command == nullptr || nameLength == 0 || (count > 0 && words == nullptr))
        return int(0x80000000);
    for (const DebugCommand* row = table; row->name != nullptr; ++row) {
        if (std::strncmp(row->name, command, nameLength) != 0)
            continue;
        if (count > 0 && words[0][0] == '?') {
            dbgPrint("<%s help>---------\n\n", row->name);
            if (row->help != nullptr)
                row->help();
            dbgPrint("\n-----------------\n");
            return 0;
        }
        if (row->handler == nullptr)
            return 0;
        const int result = row->handler(count, words);
        return result < 0 ? result : 0;
    }
    return 0;
}

DebugMonitor::DebugMonitor(const DebugConsoleDevice* device) : device_(device) {}

const char* DebugMonitor::currentModule() const { return kModules[current_].name; }

void DebugMonitor::prompt() { dbgPrint("%s>", kModules[current_].name); }

void DebugMonitor::showBanner()
{
    dbgc_setOutputMode(1);
    length_ = 0;
    previousLength_ = 0;
    current_ = 0;
    moduleCount_ = 0;
    while (kModules[moduleCount_].name[0] != 0)
        ++moduleCount_;
    for (uint16_t& level : levels_)
        level = 2;
    dbgPrint("\n");
    dbgPrint(" == ORBALT SOLANO Debug Monitor\n");
    dbgPrint("\n");
    dbgPrint(" == Boot     Version : %s \n", "0.00");
    dbgPrint(" == Program  Version : %s \n", "0.00");
    dbgPrint(" == [?]  Help Display\n");
    dbgPrint(" == [restart] Debug Module Restart(& Show Version)\n");
    dbgPrint(" == \n");
    prompt();
}

void DebugMonitor::echo(const char* text, uint32_t length)
{
    if (device_ == nullptr || device_->write == nullptr)
        return;
    uint32_t written = 0;
    device_->write(length, text, &written);
    if (device_->flush != nullptr)
        device_->flush();
}

void DebugMonitor::readInput()
{
    if (device_ == nullptr || device_->read == nullptr)
        return;
    for (;;) {
        char c = 0;
        uint32_t got = 0;
        // No character: the input is drained (or has ended), and the task
        // goes back to waiting rather than blocking here.
        if (device_->read(1, &c, &got) != 0 || got == 0)
            return;
        if (c == '\r')
            c = '\n';
        if (c == '\n')
            echo("\r\n", 2);
        else if (c == 8 || c == 127)
            echo("\b \b", 3);
        else
            echo(&c, 1);
        if (c >= 32 && c <= 126) {
            if (length_ < kLineMax)
                line_[length_++] = c;
        } else if (c == 8 || c == 127) {
            if (length_ > 0)
                --length_;
        } else if (c == '\n') {
            line_[length_] = 0;
            if (length_ == 0) {
                prompt();
                return;
            }
            if (std::strcmp(line_, "!!") == 0) {
                std::memcpy(line_, previous_, sizeof line_);
                length_ = previousLength_;
                prompt();
                dbgPrint("%s", line_);
                return;
            }
            std::memcpy(previous_, line_, sizeof previous_);
            previousLength_ = length_;
            executeLine(line_);
            prompt();
            length_ = 0;
        }
    }
}

void DebugMonitor::executeLine(const char* line)
{
    char buffer[kLineMax + 1];
    std::snprintf(buffer, sizeof buffer, "%s", line);
    const size_t size = std::strlen(buffer);
    bool quoted = false;
    for (size_t i = 0; i < size; ++i) {
        if (buffer[i] == '"')
            quoted = !quoted;
        else if (!quoted && (buffer[i] == ' ' || buffer[i] == '\t'))
            buffer[i] = 0;
    }
    char* words[kMaxWords + 1] = {};
    int count = 0;
    for (size_t i = 0; i < size && count < int(kMaxWords);) {
        if (buffer[i] == 0) {
            ++i;
            continue;
        }
        if (buffer[i] == '#' || buffer[i] == ';' || buffer[i] == ':')
            break;
        words[count++] = &buffer[i];
        i += std::strlen(&buffer[i]) + 1;
    }
    if (count == 0)
        return;
    if (count >= int(kMaxWords)) {
        dbgPrint("Error: too many parameters\n");
        return;
    }
    if (std::strcmp(words[0], "..") == 0) {
        current_ = 0;
    } else if (std::strcmp(words[0], "restart") == 0) {
        showBanner();
    } else if (std::strcmp(words[0], "log") == 0) {
        logCommand(count, words);
    } else if (std::strcmp(words[0], "logm") == 0) {
        logmCommand(count, words);
    } else if (words[0][0] == '/') {
        if (words[0][1] == 0)
            return;
        char name[kLineMax + 1];
        std::snprintf(name, sizeof name, "%s", words[0] + 1);
        if (count > 1)
            dispatchModule(count - 1, words + 1, name);
    } else if (const int module = findModule(words[0]); module >= 0) {
        current_ = uint32_t(module);
    } else {
        dispatchModule(count, words, kModules[current_].name);
    }
}

int DebugMonitor::dispatchModule(int argc, char** argv, const char* moduleName)
{
    const int module = findModule(moduleName);
    if (module < 0) {
        dbgPrint("Error: command not found!\n");
        return 0;
    }
    const int result = kModules[module].handler(argc, argv);
    if (result < 0)
        dbgPrint("Error: Module=%s, ResultCode=%d\n", moduleName, result);
    return 0;
}

void DebugMonitor::logCommand(int count, char** words)
{
    if (count == 1) {
        for (uint32_t i = 0; i < kLogCategories; ++i)
            dbgPrint("%02d: %-10s = %s\n", int(i), kCategoryNames[i], kLevelNames[levels_[i]]);
        dbgc_puts("\n");
        dbgc_puts("------------------------------------------ 設定方法\n");
        dbgc_puts(">log [Category] [NO | FAULT | WARN | MSG | DBG | DDBG]\n");
        dbgc_puts("\n");
        return;
    }
    if (count != 3) {
        dbgPrint("Error: argument\n");
        return;
    }
    dbgc_toLower(words[1]);
    dbgc_toUpper(words[2]);
    int category = -1, level = -1;
    for (uint32_t i = 0; i < kLogCategories; ++i)
        if (std::strcmp(words[1], kCategoryNames[i]) == 0)
            category = int(i);
    for (int i = 0; i < kLevelCount; ++i)
        if (std::strcmp(words[2], kLevelNames[i]) == 0)
            level = i;
    if (category < 0 || level < 0) {
        dbgPrint("Error: Can't find Category/Level\n");
        return;
    }
    levels_[category] = uint16_t(level);
    dbgPrint("OK!\n");
}

void DebugMonitor::logmCommand(int count, char** words)
{
    if (count == 1) {
        dbgc_puts("------------------------------------------ 設定方法\n");
        dbgc_puts(">logm [Category(hex)] [NO | FAULT | WARN | MSG | DBG | DDBG]\n");
        dbgc_puts("\n");
        return;
    }
    if (count != 3) {
        dbgPrint("Error: argument\n");
        return;
    }
    uint32_t mask = 0;
    if (dbgc_parseHex(&mask, words[1]) != 0) {
        dbgPrint("Error: Can't cnv Category pattern\n");
        return;
    }
    dbgc_toUpper(words[2]);
    int level = -1;
    for (int i = 0; i < kLevelCount; ++i)
        if (std::strcmp(words[2], kLevelNames[i]) == 0)
            level = i;
    if (level < 0) {
        dbgPrint("Error: Can't find Level\n");
        return;
    }
    for (uint32_t i = 0; i < kLogCategories; ++i)
        if (mask & (1u << i)) {
            levels_[i] = uint16_t(level);
            dbgPrint("Set %s\t = %-10s\n", kCategoryNames[i], words[2]);
        }
    dbgPrint("OK!\n");
}

} // namespace DebugMonitorModule

int dbgmon_main(const char* masterName, const char* ownName, void*)
{
    using namespace DebugMonitorModule;
    int32_t taskId = 0, mailbox = 0, replyMailbox = 0, eventFlag = 0;
    krnl_resolveTask(masterName, nullptr, nullptr, nullptr, nullptr);
    if (krnl_resolveTask(ownName, &taskId, &mailbox, &replyMailbox, &eventFlag) & 0x80000000u)
        return int(0x80000000u);
    DebugMonitor monitor(dbgc_getStandardDevice());
    dbgc_initModules(masterName, ownName);
    bool open = false;
    for (;;) {
        uint32_t flags = 0, events = 0;
        if (krnl_waitEvent(&flags, 0, 50, eventFlag, &events) == KRNL_E_TERMINATED) {
            // The facades the "mms" module holds are of this console's
            // memories, which end with it.
            resetMmsModule();
            return 0;
        }
        if (!monitorEnabled.load())
            continue;
        if (!open) {
            open = true;
            monitor.showBanner();
        }
        monitor.readInput();
    }
}

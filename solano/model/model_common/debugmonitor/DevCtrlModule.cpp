// The monitor's module over device control's lists ("devctrl"): scene
// numbers, names and information of the process-wide scene list, a store
// and a recall of library list 0, and one value of the system information.
//
// Its help texts and information answers go to the process's standard
// output, not through the debug print: they are a service engineer's
// reading and enter no history.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ConsoleSceneList.h"
#include "DebugMonitor.h"
#include "PlatformModules.h"
#include "krnl_services.h"
#include "olib_OVariant.h"
#include "snapshot_api.h"
#include "sysinfo.h"

namespace DebugMonitorModule {

namespace {

constexpr int kFailure = int(0x80000000u);
constexpr uint32_t kNameLength = 256;
constexpr uint32_t kTitleLength = 16;

void out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void out(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

DeviceControl::IConsoleSceneList* sceneList()
{
    return dynamic_cast<DeviceControl::IConsoleSceneList*>(snapshot_getSceneList());
}

// The scene with the number, or the current one for a null number; false
// when there is none (the commands then answer 0 and change nothing).
bool findScene(DeviceControl::IConsoleSceneList* list, const char* number, MMSFUNC::ListItemHandle* handle)
{
    if (list == nullptr)
        return false;
    const uint32_t r = number != nullptr ? list->findItem(handle, number) : list->getCurrentItem(handle);
    return r == 0 && handle->isValid();
}

int renumber(const char* from, const char* to)
{
    DeviceControl::IConsoleSceneList* list = sceneList();
    MMSFUNC::ListItemHandle handle;
    if (!findScene(list, from, &handle))
        return 0;
    return int(list->changeNumber(handle, to));
}

int changeSceneNo(int argc, char** argv)
{
    if (argc - 1 < 2)
        return kFailure;
    return renumber(argv[1], argv[2]);
}

int changeSceneNos(int, char**)
{
    int result = 0;
    for (int i = 0; i <= 10; ++i) {
        char from[8], to[8];
        std::snprintf(from, sizeof from, "1.%02d", i);
        std::snprintf(to, sizeof to, "2.%02d", i);
        MMSFUNC::ListItemHandle handle;
        if (findScene(sceneList(), from, &handle))
            result = renumber(from, to);
    }
    return result;
}

// One information value of a scene inside an edit of it. A scene that
// cannot be opened gives the opening's failure, never a success.
int editSceneInfo(const char* number, const char* key, const OVariant& value)
{
    DeviceControl::IConsoleSceneList* list = sceneList();
    MMSFUNC::ListItemHandle handle;
    if (!findScene(list, number, &handle))
        return 0;
    const uint32_t opened = list->loadItem(handle);
    if (opened != 0)
        return int(opened);
    const uint32_t indices[5] = {};
    const uint32_t r = list->setItemInfo(handle, key, indices, 5, value);
    list->writeItem(handle);
    return int(r);
}

int changeSceneName(int argc, char** argv)
{
    if (argc - 1 < 2)
        return kFailure;
    return editSceneInfo(argv[1], "Info/Title", OVariant(argv[2], kTitleLength));
}

int getSceneTimeStamp(int argc, char** argv)
{
    if (argc - 1 < 1)
        return kFailure;
    MMSFUNC::ListItemHandle handle;
    if (!findScene(sceneList(), argv[1], &handle))
        return 0;
    // The scene items of this console keep no list time stamp of their own
    // to read.
    return kFailure;
}

const char* const kTextKeys[] = {"Info/ProductName", "Info/ProductSubName", "Info/DataType",
                                 "Info/Title",       "Info/Comment",        "Info/OwnerName"};

// Text keys take the value as it is, cut to the key's length; any other key
// takes the number the value starts with.
OVariant infoValue(const char* key, const char* text)
{
    for (const char* textKey : kTextKeys)
        if (std::strcmp(key, textKey) == 0)
            return OVariant(text, uint32_t(std::strlen(textKey) + 1));
    return OVariant(int(std::strtol(text, nullptr, 10)));
}

int setCurrentSceneInfo(int argc, char** argv)
{
    if (argc - 1 < 2)
        return kFailure;
    return editSceneInfo(nullptr, argv[1], infoValue(argv[1], argv[2]));
}

int setSceneInfo(int argc, char** argv)
{
    if (argc - 1 < 3)
        return kFailure;
    return editSceneInfo(argv[1], argv[2], infoValue(argv[2], argv[3]));
}

int readSceneInfo(const char* number, const char* key)
{
    DeviceControl::IConsoleSceneList* list = sceneList();
    MMSFUNC::ListItemHandle handle;
    OVariant value;
    int result = 0;
    if (findScene(list, number, &handle)) {
        const uint32_t opened = list->loadItem(handle);
        if (opened != 0)
            return int(opened);
        const uint32_t indices[5] = {};
        result = int(list->getItemInfo(handle, key, indices, 5, &value));
        list->writeItem(handle);
    }
    uint8_t isText = 0;
    const char* text = value.getString(&isText);
    if (isText || !value.isValid())
        out("%s\n", isText ? text : "");
    else
        out("0x%x\n", value.getInteger());
    return result;
}

int getCurrentSceneInfo(int argc, char** argv)
{
    if (argc - 1 < 1)
        return kFailure;
    return readSceneInfo(nullptr, argv[1]);
}

int getSceneInfo(int argc, char** argv)
{
    if (argc - 1 < 2)
        return kFailure;
    return readSceneInfo(argv[1], argv[2]);
}

MMSFUNC::LibraryChannelMap placeholders(const char* channel, const char* bank)
{
    MMSFUNC::LibraryChannelMap map;
    map["#Ch"] = OVariant(channel, 8);
    map["#AllBand"] = OVariant("4", 8);
    map["#BankNo"] = OVariant(bank, 8);
    map["#_BankNoForOn"] = OVariant("INVALID", 8);
    return map;
}

// Both library commands answer the list's failure rather than report a
// store or recall that did not happen as done.
int libstore(int, char**)
{
    MMSFUNC::ILibraryList* list = snapshot_getLibraryList(0);
    if (list == nullptr)
        return kFailure;
    const MMSFUNC::LibraryChannelMap map = placeholders("5", "0");
    const uint32_t r = list->store("1", "InputChannel", 0, "AAA", 0, &map, "", "", 0, 0, 0, 0);
    return (r & 0x80000000u) != 0 ? int(r) : 0;
}

int librecall(int, char**)
{
    MMSFUNC::ILibraryList* list = snapshot_getLibraryList(0);
    if (list == nullptr)
        return kFailure;
    MMSFUNC::ListItemHandle handle;
    uint32_t r = list->findItem(&handle, "1");
    if (r == 0) {
        const MMSFUNC::LibraryChannelMap map = placeholders("1", "1");
        const MMSFUNC::LibraryRecallRecord record;
        r = list->recall(handle, "InputChannel", 0, 0, &map, "", 0, 0, &record, nullptr);
    }
    return (r & 0x80000000u) != 0 ? int(r) : 0;
}

void sysInfoHelp()
{
    out("SystemInfoの値を取得をします\n");
    out("パラメータはplfu_sysinfouser_mmsを参照下さい\n");
    out("sysinfo <Collection名> <arrayIndex> <Param名> <arrayIndex>\n");
    out("例: sysinfo UnitInfo 0 UnitMode 0\n");
}

int sysInfo(int argc, char** argv)
{
    if (argc - 1 < 4) {
        sysInfoHelp();
        return kFailure;
    }
    SysInfo info;
    uint32_t r = krnl_openSysInfo(&info);
    if (r != 0)
        return int(r);
    uint32_t value = 0;
    r = info.getInt(argv[1], uint32_t(std::strtoul(argv[2], nullptr, 10)), argv[3],
                    uint32_t(std::strtoul(argv[4], nullptr, 10)), &value);
    if (r == 0)
        dbgPrint("%d\n", int(value));
    return int(r);
}

// The words are read, but a recall from the monitor would bypass device
// control's own recall road: it is always refused.
int recall(int, char**) { return kFailure; }

void changeSceneNoHelp()
{
    out("scneneの番号を変更します\n");
    out(" changeSceneNo oldNumber newNumber");
}

void changeSceneNameHelp()
{
    out("scneneの名前を変更します\n");
    out(" changeSceneName number newName");
}

void setInfoHelp()
{
    out("scneneInfoの設定をします\n");
    out("Info/ProductName: product名\t\t\t\t\t[文字列]\n");
    out("Info/ProductSubName: subproduct名　\t\t\t[文字列]\n");
    out("Info/DataType: dataタイプ　　\t\t\t\t[文字列]\n");
    out("Info/Protect: プロテクト　\t\t\t\t\t[数値]\n");
    out("Info/Title: タイトル\t\t\t\t\t\t[文字列]\n");
    out("Info/Comment: コメント\t\t\t\t\t\t[文字列]\n");
    out("Info/OwnerName: 作者名\t\t\t\t\t\t[文字列]\n");
}

void getInfoHelp()
{
    out("scneneInfoの取得をします\n");
    out("パラメータはsetSceneInfoを参照下さい\n");
}

void recallHelp()
{
    out("Call UISnapshotAccessFunc::recall() directory\n");
    out("Emulates scene recall via MIDI by default\n");
    out("\targv[1]: scene number [1.00]\n");
    out("\targv[2]: considers preview mode [true]\n");
    out("\targv[3]: task id [%d]\n", 16);
    out("\targv[4]: masterMbxId [%d]\n", 1);
    out("\targv[5]: rtnMbxId [%d]\n", 36);
}

int listing(int, char**);

const DebugCommand kRows[] = {
    {"changeSceneNo", changeSceneNo, changeSceneNoHelp, ""},
    {"changeSceneNos", changeSceneNos, nullptr, ""},
    {"changeSceneName", changeSceneName, changeSceneNameHelp, ""},
    {"getSceneTimeStamp", getSceneTimeStamp, nullptr, ""},
    {"setCurrentSceneInfo", setCurrentSceneInfo, setInfoHelp, ""},
    {"setSceneInfo", setSceneInfo, setInfoHelp, ""},
    {"getCurrentSceneInfo", getCurrentSceneInfo, getInfoHelp, ""},
    {"getSceneInfo", getSceneInfo, getInfoHelp, ""},
    {"libstore", libstore, nullptr, ""},
    {"librecall", librecall, nullptr, ""},
    {"sysInfo", sysInfo, sysInfoHelp, ""},
    {"recall", recall, recallHelp, ""},
    {"?", listing, nullptr, ""},
    {nullptr, nullptr, nullptr, nullptr},
};

int listing(int, char**)
{
    out("\n<mms help>------\n\n");
    out("使用可能なコマンド一覧です。\n詳細は<command> ? で参照してください。\n\n");
    for (const DebugCommand* row = kRows; row->name != nullptr; ++row)
        out("%s\t%s\n", row->name, row->description);
    out("\n----------------\n");
    return 0;
}

} // namespace

int devctrlModule(int argc, char** argv)
{
    if (argc < 1)
        return 0;
    for (const DebugCommand* row = kRows; row->name != nullptr; ++row) {
        if (std::strncmp(row->name, argv[0], kNameLength) != 0)
            continue;
        if (argc > 1 && argv[1][0] == '?') {
            out("<%s help>---------\n\n", row->name);
            if (row->help != nullptr)
                row->help();
            out("\n-----------------\n");
            return 0;
        }
        return row->handler(argc, argv);
    }
    return 0;
}

} // namespace DebugMonitorModule

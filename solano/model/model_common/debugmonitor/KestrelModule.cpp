// The monitor's module over the effect-rack plug-in host ("kestrel"): mount
// and unmount a plug-in in a Coral rack slot and read what the plug-in
// running there answers, through the same calls the console's own tasks use.
#include <cstdint>
#include <cstring>
#include <string>

#include "ModuleSupport.h"
#include "PlatformModules.h"
#include "PluginHostBackend.h"
#include "UIEvents.h"
#include "krnl_services.h"
#include "rack/HostBuilder.h"
#include "rack/SlotQueries.h"
#include "callbacks/HostCallbacks.h"
#include "requests/RackRequests.h"

namespace DebugMonitorModule {

namespace {

constexpr int kFailure = int(0x80000000u);
constexpr uint32_t kNameLength = 256;
constexpr uint32_t kShownName = 16;

// A whole unsigned decimal number; anything else fails the command.
bool number(const char* text, uint32_t* value)
{
    if (text == nullptr || *text == 0)
        return false;
    uint64_t v = 0;
    for (const char* p = text; *p != 0; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + uint64_t(*p - '0');
        if (v > 0xFFFFFFFFu)
            return false;
    }
    *value = uint32_t(v);
    return true;
}

// The first `count` words after the command as numbers.
bool numbers(int count, char** words, int needed, uint32_t* values)
{
    if (count < needed)
        return false;
    for (int i = 0; i < needed; ++i)
        if (!number(words[i], &values[i]))
            return false;
    return true;
}

bool hostAccess(KestrelFunc::RackAccess* access) { return DeviceControl::kx40HostAccess(access); }

int mount(int count, char** words)
{
    uint32_t at[2];
    if (count < 3 || !numbers(count, words, 2, at))
        return kFailure;
    std::string name;
    for (const char* p = words[2]; *p != 0 && name.size() < 255; ++p)
        if (*p != '"')
            name += *p;
    KestrelFunc::RackAccess access;
    if (!hostAccess(&access))
        return kFailure;
    KestrelFunc::PluginInfo request;
    request.setAll(int32_t(at[0]), int32_t(at[1]), 0, 0, name.c_str(), 0, 0, 0, 0);
    return KestrelFunc::createPlugins(access, 0, &request, 1, access.host->previewFlag.load());
}

int umount(int count, char** words)
{
    uint32_t at[2];
    if (!numbers(count, words, 2, at))
        return kFailure;
    KestrelFunc::RackAccess access;
    if (!hostAccess(&access))
        return kFailure;
    KestrelFunc::PluginInfo request;
    request.setForDelete(int32_t(at[0]), int32_t(at[1]), 0, 0);
    return KestrelFunc::deletePlugins(access, 0, &request, 1, access.host->previewFlag.load());
}

int getParam(int count, char** words)
{
    uint32_t at[4];
    KestrelFunc::RackAccess access;
    if (!numbers(count, words, 4, at) || !hostAccess(&access))
        return kFailure;
    uint32_t value = 0;
    const int32_t r = KestrelFunc::readSlotParameter(access, int32_t(at[0]), int32_t(at[1]), int32_t(at[2]), at[3], &value);
    if (r >= 0)
        dbgPrint("%d\n", int(value));
    return r;
}

int getBypass(int count, char** words)
{
    uint32_t at[3];
    KestrelFunc::RackAccess access;
    if (!numbers(count, words, 3, at) || !hostAccess(&access))
        return kFailure;
    int32_t value = 0;
    const int32_t r = KestrelFunc::readSlotBypass(access, int32_t(at[0]), int32_t(at[1]), int32_t(at[2]), &value);
    if (r >= 0)
        dbgPrint("%d\n", int(value));
    return r;
}

int getRange(int count, char** words)
{
    uint32_t at[4];
    KestrelFunc::RackAccess access;
    if (!numbers(count, words, 4, at) || !hostAccess(&access) || access.host->getHost() == nullptr)
        return kFailure;
    KestrelHost::RackHost& host = *access.host->getHost();
    uint32_t minimum = 0, maximum = 0;
    const Kestrel::Word toMinimum = Kestrel::Word(&minimum);
    const Kestrel::Word toMaximum = Kestrel::Word(&maximum);
    int32_t r = KestrelHost::slotQuery(host, KestrelHost::SlotQuery::GetParameterMin, int32_t(at[0]), int32_t(at[1]),
                                       int32_t(at[2]), at[3], &toMinimum, 1);
    if (r >= 0)
        r = KestrelHost::slotQuery(host, KestrelHost::SlotQuery::GetParameterMax, int32_t(at[0]), int32_t(at[1]),
                                   int32_t(at[2]), at[3], &toMaximum, 1);
    if (r >= 0)
        dbgPrint("min = %d, max = %d\n", int(minimum), int(maximum));
    return r;
}

int getGuiType(int count, char** words)
{
    uint32_t at[2];
    KestrelFunc::RackAccess access;
    if (!numbers(count, words, 2, at) || !hostAccess(&access))
        return kFailure;
    int32_t dual = 0;
    const int32_t r = KestrelFunc::isDualMonoPlugin(access, int32_t(at[0]), int32_t(at[1]), &dual);
    if (r < 0)
        return r;
    if (dual == 0)
        dbgPrint("guiType = Normal\n");
    else if (dual == 1)
        dbgPrint("guiType = Dual mono\n");
    else
        return kFailure;
    return r;
}

int getPluginName(int count, char** words)
{
    uint32_t at[2];
    KestrelFunc::RackAccess access;
    if (!numbers(count, words, 2, at) || !hostAccess(&access))
        return kFailure;
    char name[kNameLength] = {};
    const int32_t r = KestrelFunc::readSlotPluginName(access, int32_t(at[0]), int32_t(at[1]), name, sizeof name);
    if (r < 0)
        return r;
    name[kShownName] = 0;
    dbgPrint("name = %s\n", name);
    return r;
}

int getLibraryName(int count, char** words)
{
    uint32_t at[3];
    KestrelFunc::RackAccess access;
    if (!numbers(count, words, 3, at) || !hostAccess(&access) || access.callback == nullptr)
        return kFailure;
    char name[kShownName + 1] = {};
    const int32_t r =
        access.callback->getSlotLibraryName(int32_t(at[0]), int32_t(at[1]), int32_t(at[2]), name, sizeof name);
    if (r < 0)
        return r;
    dbgPrint("name = %s\n", name);
    return r;
}

int firmwareUpdate(int, char**) { return int(UI::sendSystemInfoChanged24(0)); }

void lines(const char* const* texts)
{
    for (; *texts != nullptr; ++texts)
        dbgc_puts(*texts);
}

#define RACK_LINE " 第1引数：ラック番号  (例:0～23)\n"
#define SLOT_LINE " 第2引数：スロット番号  (例:0～15)\n"
#define SIDE_LINE " 第3引数：サイド番号  (例:0～1)\n"
#define PARAMETER_LINE " 第4引数：パラメータ番号  (例:0～63)\n"
#define EXAMPLE "\n<使用例>\n"
#define MOUNTED "指定したラックのスロットにマウントされているKestrelプラグインの"

void mountHelp()
{
    static const char* const texts[] = {"Kestrelプラグインをマウントします。\n", EXAMPLE,
                                        "指定したラックのスロットにKestrelプラグインをマウントします。\n",
                                        "mount 0 2 \"Sextant2610 St\"\n\n", RACK_LINE, SLOT_LINE,
                                        " 第3引数：プラグイン名  (例:\"Sextant2610 St\")\n", nullptr};
    lines(texts);
}

void umountHelp()
{
    static const char* const texts[] = {
        "Kestrelプラグインをアンマウントします。\n", EXAMPLE,
        "指定したラックのスロットにマウントされているKestrelプラグインをアンマウントします。\n", "mount 0 2\n\n",
        RACK_LINE, SLOT_LINE, nullptr};
    lines(texts);
}

// The query commands' help: a title, the usage, the example and the words.
struct QueryHelp {
    const char* title;
    const char* usage;
    const char* example;
    int words;
};

const QueryHelp kParamHelp{"Kestrelプラグインのパラメータをゲットします。\n", MOUNTED "パラメータをゲットします。\n",
                           "getParam 0 2 0 10\n\n", 4};
const QueryHelp kBypassHelp{"Kestrelプラグインのバイパスをゲットします。\n", MOUNTED "バイパスをゲットします。\n",
                            "getBypass 0 2 0\n\n", 3};
const QueryHelp kRangeHelp{"Kestrelプラグインのパラメータ範囲をゲットします。\n",
                           MOUNTED "パラメータ範囲をゲットします。\n", "getRange 0 2 0 1\n\n", 4};
const QueryHelp kGuiTypeHelp{"KestrelプラグインのGUIタイプをゲットします。\n", MOUNTED "GUIタイプをゲットします。\n",
                             "getGuiType 0 2\n\n", 2};
const QueryHelp kNameHelp{"Kestrelプラグインの名前をゲットします。\n", MOUNTED "名前をゲットします。\n",
                          "getPluginName 0 2\n\n", 2};
const QueryHelp kLibraryNameHelp{"Kestrelプラグインのライブラリ名をゲットします。\n",
                                 MOUNTED "ライブラリ名をゲットします。\n", "getLibraryName 0 2 0\n\n", 3};

void queryHelp(const QueryHelp& help)
{
    static const char* const wordLines[] = {RACK_LINE, SLOT_LINE, SIDE_LINE, PARAMETER_LINE};
    dbgc_puts(help.title);
    dbgc_puts(EXAMPLE);
    dbgc_puts(help.usage);
    dbgc_puts(help.example);
    for (int i = 0; i < help.words; ++i)
        dbgc_puts(wordLines[i]);
}

void getParamHelp() { queryHelp(kParamHelp); }
void getBypassHelp() { queryHelp(kBypassHelp); }
void getRangeHelp() { queryHelp(kRangeHelp); }
void getGuiTypeHelp() { queryHelp(kGuiTypeHelp); }
void getPluginNameHelp() { queryHelp(kNameHelp); }
void getLibraryNameHelp() { queryHelp(kLibraryNameHelp); }

void firmwareUpdateHelp()
{
    static const char* const texts[] = {"2tr.Recのファームウエアを更新します。\n", EXAMPLE,
                                        "2tr.Recのファームウエアを更新します。\n", "firmwareUpdate\n\n", nullptr};
    lines(texts);
}

int usage(int, char**)
{
    dbgc_puts("[簡単な使い方]\n\n");
    for (const QueryHelp* help : {&kParamHelp, &kBypassHelp, &kRangeHelp, &kGuiTypeHelp, &kNameHelp, &kLibraryNameHelp}) {
        dbgc_puts(help->title);
        dbgc_puts(help->example);
    }
    dbgc_puts("詳細は各コマンドのヘルプを参照してください。\n\n");
    return 0;
}

int listing(int, char**);

const DebugCommand kRows[] = {
    {"mount", mount, mountHelp, "プラグインをマウントする"},
    {"umount", umount, umountHelp, "プラグインをアンマウントする"},
    {"getParam", getParam, getParamHelp, "プラグインのパラメータをゲットする"},
    {"getBypass", getBypass, getBypassHelp, "プラグインのバイパスをゲットする"},
    {"getRange", getRange, getRangeHelp, "プラグインのパラメータ範囲をゲットする"},
    {"getGuiType", getGuiType, getGuiTypeHelp, "プラグインのGUIタイプをゲットする"},
    {"getPluginName", getPluginName, getPluginNameHelp, "プラグインの名前をゲットする"},
    {"getLibraryName", getLibraryName, getLibraryNameHelp, "プラグインのライブラリ名をゲットする"},
    {"firmwareUpdate", firmwareUpdate, firmwareUpdateHelp, "2tr.Recのファームウエアを更新する"},
    {"", nullptr, nullptr, ""},
    {"t", usage, nullptr, "簡単な使い方"},
    {"?", listing, nullptr, "ヘルプ"},
    {nullptr, nullptr, nullptr, nullptr},
};

int listing(int, char**)
{
    dbgc_puts("\n<Kestrel help>------\n\n");
    dbgc_puts("使用可能なコマンド一覧です。\n詳細は<command> ? で参照してください。\n\n");
    listCommandTable(kRows);
    return 0;
}

} // namespace

int kestrelModule(int argc, char** argv)
{
    if (argc < 1)
        return 0;
    return dbgc_dispatchTable(kRows, argv[0], argc - 1, argv + 1, kNameLength);
}

} // namespace DebugMonitorModule

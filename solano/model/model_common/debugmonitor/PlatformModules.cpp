#include "PlatformModules.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "DebugMonitor.h"
#include "ModuleSupport.h"
#include "fsw.h"
#include "IMirroringDoc.h"
#include "krnl_services.h"
#include "sysinfo.h"
#include "systemlog.h"

namespace DebugMonitorModule {

namespace {

constexpr int kMissing = kModuleFailure;

// ---- mirror --------------------------------------------------------------

void mirrorEventHelp()
{
    dbgc_puts("イベント処理を行います。\n");
    dbgc_puts("0:DSP AをActiveにする。\n");
    dbgc_puts("1:DSP BをActiveにする。\n");
    dbgc_puts("2:standby DSP状態を解消する。\n");
    dbgc_puts("\n<使用例>\n");
    dbgc_puts("event <eventNo>\n\n");
}

void mirrorChmodHelp()
{
    dbgc_puts("テストモード・通常モードを切り替えます。\n");
    dbgc_puts("0:通常モードにする。\n");
    dbgc_puts("1:テストモードにする。\n");
    dbgc_puts("\n<使用例>\n");
    dbgc_puts("chmode <modeNo>\n\n");
}

void mirrorChactiveHelp()
{
    dbgc_puts("アクティブDSP変更を擬似的に行う(Offline用)。\n");
    dbgc_puts("0:DSP_Aをアクティブとする。\n");
    dbgc_puts("1:DSP_Bをアクティブとする。\n");
    dbgc_puts("\n<使用例>\n");
    dbgc_puts("chactive <dspNo>\n\n");
}

int mirrorEvent(int count, char** words)
{
    if (count < 1)
        return kMissing;
    const uint32_t n = leadingDecimal(words[0]);
    const auto doc = Mirroring::getMirroringDoc();
    switch (n) {
    case 0: return int(doc->requestSwitch(0, false));
    case 1: return int(doc->requestSwitch(1, false));
    case 2: return int(doc->activateStandby());
    case 3: return int(doc->resolveDualActive(0x101));
    case 4: return int(doc->resolveDualActive(0x102));
    default: return kMissing;
    }
}

int mirrorChmod(int count, char** words)
{
    if (count < 1)
        return kMissing;
    const uint32_t n = leadingDecimal(words[0]);
    if (n > 1)
        return kMissing;
    return int(Mirroring::getMirroringDoc()->setSimulationMode(int(n)));
}

int mirrorChactive(int count, char** words)
{
    if (count < 1)
        return kMissing;
    const uint32_t n = leadingDecimal(words[0]);
    if (n > 1)
        return kMissing;
    return int(Mirroring::getMirroringDoc()->simulateSwitch(n == 1));
}

// Each engine's connection as the system information holds it, then the
// document's active and standby units. A value that cannot be read prints 0.
void printEngineConnections()
{
    SysInfo info;
    uint32_t engines = 0;
    if (krnl_openSysInfo(&info) != 0 || info.getCollectionCount("Communication", &engines) != 0)
        return;
    auto read = [&info](uint32_t engine, const char* name, uint32_t index) {
        uint32_t value = 0;
        if (info.getInt("Communication", engine, name, index, &value) != 0)
            value = 0;
        return value;
    };
    for (uint32_t e = 0; e < engines; ++e) {
        dbgPrint("Engine Number[%d]\n", int(e));
        dbgPrint("\tDSP unitID[0x%x], progress[%d]\n", read(e, "TargetUnitID", 0), int(read(e, "ConnectProgress", 0)));
        for (uint32_t i = 0; i < 24; ++i)
            dbgPrint("\tIO[%d] unitID[0x%x], progress[%d]\n", int(i), read(e, "TargetTARNID", i),
                     int(read(e, "ConnectTARNProgress", i)));
        for (uint32_t i = 0; i < 2; ++i)
            dbgPrint("\tCSIO[%d] unitID[0x%x], progress[%d]\n", int(i), read(e, "TargetCSIOID", i),
                     int(read(e, "ConnectCSIOProgress", i)));
    }
}

int mirrorInfo(int, char**)
{
    printEngineConnections();
    const auto doc = Mirroring::getMirroringDoc();
    uint32_t unit = 0, order = 0;
    uint32_t err = doc->getActiveUnit(&unit, &order);
    dbgPrint("ActiveDSP err[0x%x], unitID[0x%x], unitOrder[%d]\n", err, unit, int(order));
    unit = order = 0;
    err = doc->getStandbyUnit(&unit, &order);
    dbgPrint("StandbyDSP err[0x%x], unitID[0x%x], unitOrder[%d]\n", err, unit, int(order));
    return 0;
}

int mirrorCheck(int, char**)
{
    const auto doc = Mirroring::getMirroringDoc();
    dbgc_puts("状況確認。\n");
    dbgc_puts(doc->isPairMismatch() ? "NG\n" : "OK\n");
    dbgc_puts("複数アクティブ確認....");
    dbgc_puts(doc->isDualActive() ? "NG\n" : "OK\n");
    dbgc_puts("スタンバイ単独確認....");
    dbgc_puts(doc->isStandbyOnly() ? "NG\n" : "OK\n");
    doc->dumpInfo();
    return 0;
}

int mirrorHelp(int, char**);

const DebugCommand kMirrorTable[] = {
    {"event", mirrorEvent, mirrorEventHelp, "イベントを通知する"},
    {"chmod", mirrorChmod, mirrorChmodHelp, "テストモード通常モードを切り替える"},
    {"info", mirrorInfo, nullptr, ""},
    {"check", mirrorCheck, nullptr, "状況のチェックを行う"},
    {"chactive", mirrorChactive, mirrorChactiveHelp, "アクティブDSP変更を擬似的に行う(Offline用)"},
    {"", nullptr, nullptr, ""},
    {"?", mirrorHelp, nullptr, "ヘルプ"},
    {nullptr, nullptr, nullptr, nullptr},
};

int mirrorHelp(int, char**)
{
    dbgc_puts("\n<DSP help>------\n\n");
    listCommandTable(kMirrorTable);
    dbgc_puts("\n----------------\n");
    return 0;
}

// ---- oswrap --------------------------------------------------------------

void incrementHelp()
{
    dbgc_puts("指定した変数をインクリメントします。\n");
    dbgc_puts("\n<使用例>\n");
    dbgc_puts("<increment 123>を記入すると指定した変数「123」がインクリメントされて「124」になります。\n\n");
}

void decrementHelp()
{
    dbgc_puts("指定した変数をデクリメントします。\n");
    dbgc_puts("\n<使用例>\n");
    dbgc_puts("<decrement 123>を記入すると指定した変数「123」がデクリメントされて「122」になります。\n\n");
}

void exchangeHelp()
{
    dbgc_puts("指定した変数に新しい値を設定します。\n");
    dbgc_puts("\n<使用例>\n");
    dbgc_puts("<exchange 123 456>を記入すると指定した変数「123」のアドレスに「456」が保存されます。\n\n");
}

void compareExchangeHelp()
{
    dbgc_puts("2つの値が等しいかどうか比較して等しい場合は最初の値を置き換えます。\n");
    dbgc_puts("\n<使用例>\n");
    dbgc_puts("<compareexchange 10 888 10>を記入すると指定した変数「10」と三つ目の値を比較します。\n");
    dbgc_puts("等しい場合は一つ目の変数のアドレスに二つ目の値を保存します。\n");
    dbgc_puts("\n<compareexchange 10 888 100>ような等しくない場合は変更がありません。\n");
}

int oswrapIncrement(int count, char** words)
{
    if (count < 1)
        return kMissing;
    std::atomic<int32_t> target{int32_t(leadingDecimal(words[0]))};
    const int32_t now = ++target;
    dbgPrint("Interlocked Increment Done from %s to %d\n\n", words[0], int(now));
    return 0;
}

int oswrapDecrement(int count, char** words)
{
    if (count < 1)
        return kMissing;
    std::atomic<int32_t> target{int32_t(leadingDecimal(words[0]))};
    const int32_t now = --target;
    dbgPrint("Interlocked Decrement Done %s to %d\n\n", words[0], int(now));
    return 0;
}

int oswrapExchange(int count, char** words)
{
    if (count < 2)
        return kMissing;
    std::atomic<int32_t> target{int32_t(leadingDecimal(words[0]))};
    target.exchange(int32_t(leadingDecimal(words[1])));
    dbgPrint("Interlocked Exchange Done from %s to %d \n\n", words[0], int(target.load()));
    return 0;
}

int oswrapCompareExchange(int count, char** words)
{
    if (count < 3)
        return kMissing;
    std::atomic<int32_t> target{int32_t(leadingDecimal(words[0]))};
    const int32_t set = int32_t(leadingDecimal(words[1]));
    const int32_t compare = int32_t(leadingDecimal(words[2]));
    int32_t before = compare;
    if (target.compare_exchange_strong(before, set)) {
        dbgPrint("Interlocked CompareExchange Comparison Result %s = %d \n", words[0], int(compare));
        dbgPrint("Interlocked CompareExchange Done from %s to %d \n\n", words[0], int(target.load()));
    } else {
        dbgPrint("Interlocked CompareExchange Comparison Result %s != %d \n", words[0], int(compare));
        dbgPrint("Interlocked CompareExchange : No change of value %d \n\n", int(target.load()));
    }
    return 0;
}

int oswrapUsage(int, char**)
{
    dbgc_puts("[簡単な使い方]\n\n");
    dbgc_puts("Interlocked Increment\n");
    dbgc_puts("Enter : increment p_target \n\n");
    dbgc_puts("Interlocked Decrement\n");
    dbgc_puts("Enter : decrement p_target \n\n");
    dbgc_puts("Interlocked Exchange\n");
    dbgc_puts("Enter : exchange p_target ValueToExchange\n\n");
    dbgc_puts("Interlocked CompareExchange\n");
    dbgc_puts("Enter : compareexchange p_target ValueToSet ValueToCompare\n\n");
    return 0;
}

int oswrapHelp(int, char**);

const DebugCommand kOswrapTable[] = {
    {"increment", oswrapIncrement, incrementHelp, "インクリメント"},
    {"decrement", oswrapDecrement, decrementHelp, "デクリメント"},
    {"exchange", oswrapExchange, exchangeHelp, "値を新しく設定する"},
    {"compareexchange", oswrapCompareExchange, compareExchangeHelp, "値を比較して結果により値を設定"},
    {"", nullptr, nullptr, ""},
    {"t", oswrapUsage, nullptr, "簡単な使い方"},
    {"?", oswrapHelp, nullptr, "ヘルプ"},
    {nullptr, nullptr, nullptr, nullptr},
};

int oswrapHelp(int, char**)
{
    dbgc_puts("\n<OSWrap help>------\n\n");
    dbgc_puts("使用可能なコマンド一覧です。\n詳細は<command> ? で参照してください。\n\n");
    listCommandTable(kOswrapTable);
    dbgc_puts("\n----------------\n");
    return 0;
}

// ---- listed modules ------------------------------------------------------

int evsetCommand(int argc, char** argv)
{
    if (argc < 3) {
        dbgc_puts("evset logLevel logStr [count(dec)]\n");
        dbgc_puts("   logLevel = 0:FATAL, 1:WARNING, 2:CAUTION, 3:SYSINFO, 4:INTERNAL\n");
        dbgc_puts("   logStr = string\n");
        return 0;
    }
    uint32_t level = 0, count = 1;
    if (dbgc_parseDec(&level, argv[1]) != 0 || level >= 6)
        return 0;
    if (argc > 3 && dbgc_parseDec(&count, argv[3]) != 0)
        return 0;
    uint32_t result = 0;
    if (count <= 1) {
        result = eventBuf_putLog(int32_t(level), 0, "%s", argv[2]);
    } else {
        for (uint32_t i = 0; i < count; ++i)
            result |= eventBuf_putLog(int32_t(level), 0,
                "%03d-000000000011111111112222222222333333333344444444445555555555666666666677777777778888888888",
                int(i));
    }
    dbgPrint("sendCount=%d, eventBuf_putLog()=%x\n", int(argc > 3 ? count : 1), result);
    return 0;
}

// The file tests of "evtest" (1 to 3) open one file twice in several ways.
// They keep to the working folder: "testfile.txt" is the one in its root.
int evtestFile(uint32_t test)
{
    std::string file, renamed;
    if (!workingFolderPath("/testfile.txt", &file) || !workingFolderPath("/testfile2.txt", &renamed)) {
        printOutside("/testfile.txt");
        return int(kOutside);
    }
    static const char kData[15] = "testData\n";
    int32_t writer = FSW_INVALID_HANDLE, reader = FSW_INVALID_HANDLE;
    uint32_t count = 0;
    dbgPrint("fsw_open( FSW_MODE_WRITE | FSW_MODE_OPEN ) = %x\n",
             fsw_open(&writer, file.c_str(), FSW_MODE_WRITE | FSW_MODE_OPEN));
    dbgPrint("fsw_write() = %x\n", fsw_write(kData, &count, sizeof kData, &writer));
    if (test != 3)
        fsw_close(&writer);
    const uint32_t opened = fsw_open(&reader, file.c_str(), FSW_MODE_READ | FSW_MODE_EXISTING);
    dbgPrint("fsw_open( FSW_MODE_READ | FSW_MODE_EXISTING ) = %x\n", opened);
    char read[sizeof kData] = {};
    switch (test) {
    case 1:
        dbgPrint("fsw_open( FSW_MODE_WRITE | FSW_MODE_ALWAYSNEW ) = %x\n",
                 fsw_open(&writer, file.c_str(), FSW_MODE_WRITE | FSW_MODE_ALWAYSNEW));
        dbgPrint("fsw_write() = %x\n", fsw_write(kData, &count, sizeof kData, &writer));
        break;
    case 2:
        dbgPrint("fsw_rename() = %x\n", fsw_rename(file.c_str(), renamed.c_str()));
        break;
    default: {
        uint32_t r = fsw_read(read, &count, sizeof read, &reader);
        dbgPrint("fsw_read() = %x, readDataBytes = %dbytes\n", r, int(count));
        dbgPrint("fsw_write() = %x\n", fsw_write(kData, &count, sizeof kData, &writer));
        count = 0;
        r = fsw_read(read, &count, sizeof read, &reader);
        dbgPrint("fsw_read() = %x, readDataBytes = %dbytes\n", r, int(count));
        break;
    }
    }
    if (writer != FSW_INVALID_HANDLE)
        fsw_close(&writer);
    if (reader != FSW_INVALID_HANDLE)
        fsw_close(&reader);
    return 0;
}

int evtestCommand(int argc, char** argv)
{
    if (argc < 2) {
        dbgc_puts("evtest testNo\n");
        dbgc_puts("   0: MaxLineTest\n");
        dbgc_puts("   1: readオープン中のwriteオープンテスト\n ");
        dbgc_puts("   2: readオープン中ファイルmoveテスト\n");
        dbgc_puts("   3: writeオープン中のreadテスト\n");
        return 0;
    }
    uint32_t test = 0;
    if (dbgc_parseDec(&test, argv[1]) != 0 || test > 3)
        return 0;
    if (test != 0)
        return evtestFile(test);
    static const char kDigits[] = "123456789012345678901234567890123456789012345678901234567890123456789012345678";
    for (int length : {78, 77, 76, 75, 74, 2, 1, 0})
        eventBuf_putLog(2, 0, "%.*s", length, kDigits);
    return 0;
}

const ListedCommand kEvlogRows[] = {
    {"?", nullptr, "Print this help."},
    {"evset", evsetCommand, "イベント書き込み"},
    {"evtest", evtestCommand, "イベント書き込みテスト"},
    {nullptr, nullptr, nullptr},
};

int usbTopology(int, char**) { return 0; }

const ListedCommand kUsbRows[] = {
    {"?", nullptr, "Print this help."},
    {"topology", usbTopology, "Display Topology"},
    {nullptr, nullptr, nullptr},
};

} // namespace

int mirrorModule(int argc, char** argv) { return dispatchExact(kMirrorTable, argc, argv); }
int oswrapModule(int argc, char** argv) { return dispatchExact(kOswrapTable, argc, argv); }
int evlogModule(int argc, char** argv)
{
    static const ListedModule kModule{kEvlogRows, "Module Command help -----------------\n", "%-15s:", ": ",
                                      reportLogResult};
    return runListedModule(kModule, argc, argv);
}
int usbModule(int argc, char** argv)
{
    static const ListedModule kModule{kUsbRows, "Module Command help -----------------\n", "%-15s:", ": ",
                                      reportLogResult};
    return runListedModule(kModule, argc, argv);
}

} // namespace DebugMonitorModule

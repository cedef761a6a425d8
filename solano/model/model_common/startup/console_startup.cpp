#include "console_startup.h"

#include <cstring>
#include <mutex>

#include "DescriptorLoader.h"
#include "MBDFBlock.h"
#include "MBDFFileBlock.h"
#include "console_blocks.h"
#include "krnl_services.h"
#include "olib_OVariant.h"
#include "plfu_paths.h"
#include "plfu_utilities.h"
#include "sysinfo.h"
#include "systemlog.h"

namespace {

// The Halden consoles this software runs as: the full input count of the
// KX40 and its plug-in racks.
constexpr uint32_t kInputChannelMax = 144;
constexpr uint32_t kCoralRackMax = 24;

// A number text as an unsigned value; false unless it is one.
bool parseUnsigned(const char* text, uint32_t size, uint32_t* value)
{
    OVariant v;
    int32_t kind = -1;
    const uint32_t length = uint32_t(strnlen(text, size));
    if ((olib_stringToVariant(&v, &kind, text, length) & 0x80000000u) || kind != 0)
        return false;
    *value = v.getInteger();
    return true;
}

} // namespace

uint32_t console_getInputChannelMax()
{
    return kInputChannelMax;
}

uint32_t console_getCoralRackMax()
{
    return kCoralRackMax;
}

uint32_t console_initUnit(SysInfo* info)
{
    if (info == nullptr)
        return 0;
    // One byte beyond the console's buffers keeps every text terminated.
    char category[5] = {};
    char number[5] = {};
    plfu_readIniString("UNIT_CATEGORY", 14, category, 4);
    plfu_readIniString("UNIT_NO", 8, number, 4);
    if (category[0] != '3' && category[0] != '6')
        category[0] = '6';
    if (number[0] != '1')
        number[0] = '1';
    uint32_t categoryValue = 6;
    uint32_t numberValue = 0;
    if (!parseUnsigned(category, 4, &categoryValue))
        categoryValue = 6;
    if (parseUnsigned(number, 4, &numberValue))
        info->setInt("UnitInfo", 0, "ID", 0, int32_t((categoryValue << 8) | numberValue));

    char mode[9] = {};
    int32_t modeValue = 0;
    if (plfu_readIniString("UNIT_MODE", 10, mode, 8) == 0
        && system_unitModeFromName(&modeValue, mode, 8) == 0)
        info->setInt("UnitInfo", 0, "UnitMode", 0, modeValue);

    plfu_prepareSystemlogFolders();
    plfu_recoverListBackups();
    uint32_t flags = 0;
    plfu_applyWorkingReset(&flags, true, &LogAnalyzer::deleteLogFilesCallback);
    return flags;
}

uint32_t console_initModules()
{
    FILECACHE::MBDFTopBlock::registerFactory();
    FILECACHE::MBDFFileBlock::registerFactory();
    FILECACHE::MBDFFirmwareBlock::registerFactory();
    FILECACHE::MBDFEndBlock::registerFactory();
    MMSFUNC::MBDFMMSFieldBlock::registerFactory();
    MMSFUNC::MBDFMMSFilterBlock::registerFactory();
    MMSFUNC::HaldenPresetCustomBlock::registerFactory();
    MMSFUNC::registerMMSFacadeBlockFactory();
    // The table must outlive every descriptor load: it lives for the process.
    static MMS::MmsSymbol symbols[2] = {{"INPUT", 0}, {"FXRACK", 0}};
    static std::once_flag once;
    std::call_once(once, [] {
        symbols[0].value = int32_t(console_getInputChannelMax());
        symbols[1].value = int32_t(console_getCoralRackMax());
    });
    mms_setDefaultSymbols(symbols, 2);
    return 0;
}

void console_installStartup()
{
    krnl_setUnitInitHook(&console_initUnit);
    krnl_setConsoleModulesHook(&console_initModules);
}

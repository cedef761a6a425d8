#include "plfu_unit.h"

#include <cstring>

#include "krnl_services.h"
#include "plfu_paths.h"
#include "sysinfo.h"

uint32_t plfu_initUnit(SysInfo* info)
{
    if (info == nullptr)
        return 0;
    char value[16] = "";
    uint32_t category = 6;
    if (plfu_readIniString("UNIT_CATEGORY", 14, value, sizeof value) == 0 && value[0] == '3')
        category = 3;
    info->setInt("UnitInfo", 0, "ID", 0, int32_t(category << 8 | 1));
    int32_t mode = 0;
    if (plfu_readIniString("UNIT_MODE", 10, value, sizeof value) == 0 && std::strcmp(value, "1") == 0)
        mode = 1;
    info->setInt("UnitInfo", 0, "UnitMode", 0, mode);
    plfu_prepareSystemlogFolders();
    plfu_recoverListBackups();
    uint32_t flags = 0;
    plfu_applyWorkingReset(&flags, true, nullptr);
    return flags & 0xFF;
}

void plfu_installUnitInit()
{
    krnl_setUnitInitHook(plfu_initUnit);
}

#include "platform_constants.h"

const OVariant PlatformConstants::kCleanupEmptyText("", 0);
const OVariant PlatformConstants::kCleanupZero(0);
const OVariant PlatformConstants::kCleanupZeroReset(0);
const OVariant PlatformConstants::kCleanupOne(1);
const OVariantArray PlatformConstants::kCleanupUnset(OVariant::TYPE_EMPTY, 0, 0);

std::string plfu_descriptorFolderOf(const char* fileName)
{
    char folder[PLFU_PATH_SIZE] = "";
    if (plfu_findDescriptorFile(folder, sizeof folder, fileName) != 0)
        return std::string();
    return folder;
}

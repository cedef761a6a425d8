#include "LinkSettings.h"

#include <cstring>
#include <mutex>

#include "LinkTables.h"

namespace ParameterLink {

namespace {
std::mutex settingsMutex;
LinkSettings current;
} // namespace

const LinkSettings& linkSettings()
{
    // Written once before the links run; reads need no lock after that.
    return current;
}

void setLinkSettings(const LinkSettings& settings)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    current = settings;
}

bool isKnownDeviceModelName(const char* text, uint32_t size)
{
    if (!text || size <= 7)
        return false;
    for (const char* name : tables::kKnownDeviceModels)
        if (std::strncmp(text, name, 8) == 0)
            return true;
    return false;
}

} // namespace ParameterLink

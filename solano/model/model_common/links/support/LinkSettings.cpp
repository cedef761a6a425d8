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

} // namespace ParameterLink

#pragma once

// Small helpers the parts of the real console share.

#include <cstdint>
#include <cstdio>
#include <string>

#include "BridgePlatform.h"
#include "Kx40Console.h"
#include "PlatformInterface.h"

namespace Kx40::console_detail {

inline ConsoleResult noPlatform()
{
    return ConsoleResult::failure(ConsoleStatus::NoPlatform, 0x80000000u,
                                  "the KX40 console software is not running");
}

inline ConsoleResult failedWith(ConsoleStatus status, uint32_t code, const std::string& what)
{
    char text[32];
    std::snprintf(text, sizeof text, " (0x%08X)", code);
    return ConsoleResult::failure(status, code, what + text);
}

inline bool isFailure(uint32_t r)
{
    return (r & 0x80000000u) != 0;
}

inline UI::PAPlatformInterface* gui()
{
    return UI::getGUIPlatformInterface();
}

} // namespace Kx40::console_detail

#include "DevCtrlAdvancedTask.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Broker.h"
#include "ConsoleLibraryLists.h"
#include "ConsoleLinks.h"
#include "DevCtrlCommon.h"
#include "chlink/ChannelLinkAPI.h"
#include "ExportDataAccessor.h"
#include "FieldImpl.h"
#include "LibraryKind.h"
#include "SharedParameters.h"
#include "ProxySceneListForNimbusConsole.h"
#include "field_factories.h"
#include "krnl_services.h"
#include "olib_OVariant.h"
#include "plfu_paths.h"

namespace DeviceControl {

// --- audio cards stored in "Setup" ---------------------------------------------------------

uint32_t DevCtrlAdvancedTask::applyStoredSnakeCards()
{
    MMS::IField* setup = getField("Setup");
    if (setup == nullptr)
        return 0x80000000;
    for (uint32_t network = 0; network < 2; ++network)
        for (uint32_t unit = 0; unit < 8; ++unit)
            for (uint32_t slot = 0; slot < 2; ++slot) {
                const uint32_t idx[4] = {network, unit, slot, 0};
                std::string name;
                if (readText(setup, "SnakeNetwork/IOUnit/HC/CardName", idx, 4, &name) != 0)
                    return 0x80000000;
                swapAudioCardInstance(2, network * 12 + unit, name.empty() ? 0 : 1, 2, slot, name.c_str(), 0);
            }
    return 0;
}

uint32_t DevCtrlAdvancedTask::applyStoredEngineCards()
{
    MMS::IField* setup = getField("Setup");
    if (setup == nullptr)
        return 0x80000000;
    for (uint32_t slot = 0; slot < 4; ++slot) {
        const uint32_t idx[3] = {0, slot, 0};
        std::string name;
        if (readText(setup, "DSPUnit/HC/CardName", idx, 3, &name) != 0)
            return 0x80000000;
        swapAudioCardInstance(1, 0, name.empty() ? 0 : 1, 2, slot, name.c_str(), 0);
    }
    return 0;
}

uint32_t DevCtrlAdvancedTask::serveCardSwapRequests(MMS::IField* field, bool snake, bool forced)
{
    if (field == nullptr)
        return 0x80000000;
    const char* request = snake ? "Request/SnakeNetwork/Unit/WX" : "Request/Engine/WX";
    const char* response = snake ? "Response/SnakeNetwork/Unit/WX" : "Response/Engine/WX";
    const uint32_t levels = snake ? 4 : 3;
    auto serve = [&](const uint32_t* idx) {
        std::string base = request;
        OVariant number, name, factor;
        readValue(field, (base + "/RequestNumber").c_str(), idx, levels + 1, &number);
        readValue(field, (base + "/CardName").c_str(), idx, levels + 1, &name);
        readValue(field, (base + "/Factor").c_str(), idx, levels + 1, &factor);
        if (forced && number.getInteger() == 0)
            return;
        const char* card = name.getString() ? name.getString() : "";
        const uint32_t unit = snake ? idx[1] * 12 + idx[2] : idx[1];
        const uint32_t slot = snake ? idx[3] : idx[2];
        const uint32_t r = swapAudioCardInstance(snake ? 2 : 1, unit, std::strlen(card) + 1 > 1 ? 1 : 0, 2, slot,
                                                 card, factor.getInteger());
        const std::string out = response;
        writeValue(field, (out + "/RequestNumber").c_str(), idx, levels + 1, number, uint32_t(taskId_));
        OVariant answered;
        answered.setString(r == 0 ? card : "", r == 0 ? uint32_t(std::strlen(card)) : 0);
        writeValue(field, (out + "/CardName").c_str(), idx, levels + 1, answered, uint32_t(taskId_));
        writeValue(field, (out + "/Factor").c_str(), idx, levels + 1, factor, uint32_t(taskId_));
    };
    const std::string numberPath = std::string(request) + "/RequestNumber";
    if (forced) {
        if (snake) {
            for (uint32_t a = 0; a < 4; ++a)
                for (uint32_t b = 0; b < 24; ++b)
                    for (uint32_t c = 0; c < 16; ++c) {
                        const uint32_t idx[5] = {0, a, b, c, 0};
                        serve(idx);
                    }
        } else {
            for (uint32_t a = 0; a < 4; ++a) {
                const uint32_t idx[4] = {0, 0, a, 0};
                serve(idx);
            }
        }
        return 0;
    }
    uint32_t ids[5] = {};
    uint32_t idLevels = 0;
    if (field->getNodeIds(ids, &idLevels, 5, nullptr, numberPath.c_str(), uint32_t(numberPath.size())) != 0)
        return 0;
    uint32_t start[5] = {};
    for (;;) {
        OVariant value;
        uint32_t found[5] = {};
        uint32_t foundLevels = 0;
        if (field->findChangedPrmById(&value, nullptr, found, &foundLevels, 5, nullptr, ids, start, idLevels, true,
                                      uint32_t(taskId_))
            & 0x80000000u)
            break;
        serve(found);
        std::memcpy(start, found, sizeof start);
    }
    return 0;
}

} // namespace DeviceControl

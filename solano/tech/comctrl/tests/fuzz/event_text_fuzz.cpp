// Fuzz target: the readers of event texts a peer sends, over any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ConsoleEvents.h"

using namespace ComControl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    if (length > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(bytes), length);
    const char* t = text.c_str();

    uint32_t u1 = 0, u2 = 0;
    int32_t i1 = 0;
    event_getSsRecallCategory(t, &u1);
    SsRecallScene scene;
    event_getSsRecallSceneParams(t, &scene);
    SsRecallPreset preset;
    event_getSsRecallPresetParams(t, &preset);
    event_getSsRecallUndoParams(t, &u1, &u2);
    PluginRequest first, second;
    event_getCreatePluginParams(t, &u1, &first, &second);
    event_getDeletePluginParams(t, &u1, &first, &second);
    EventDateTime date;
    event_getDateTime(t, &date);
    char buffer[300];
    event_getUiEventText(t, buffer, sizeof buffer, &u1);
    EngineErrorRecord error;
    event_getEngErrParams(t, &error);
    event_getPreAnaSsActionReply(t, &i1, &u1);
    event_getMirroringEventReply(t, &i1, &u1);
    LibraryRecallEventParams recall;
    event_getEvtListLibRecallParams(t, &recall);
    VirtualCardChange card;
    event_getChangeVCardParams(t, &card);
    FullConnectReply reply;
    event_getFullConnectReply(t, &reply);

    // The raw walk and the value readers on every item.
    uint32_t at = 0;
    const uint32_t total = uint32_t(text.size());
    for (int i = 0; i < 200 && at < total; ++i) {
        const char *name = nullptr, *value = nullptr;
        uint32_t nameLength = 0, valueLength = 0, advance = 0;
        if (event_getNextParam(&name, &nameLength, &value, &valueLength, t + at, total - at, &advance) != 0
            || advance == 0)
            break;
        at += advance;
        if (value == nullptr)
            continue;
        char out[64];
        event_unescapeParamValue(out, sizeof out, value, valueLength, &u1);
        uint8_t hex[16];
        event_parseHex(hex, sizeof hex, value, valueLength, &u1);
        event_parseInt(&i1, value, valueLength);
        uint8_t small = 0;
        event_parseUInt8(&small, value, valueLength);
        event_parseUInt(&u2, value, valueLength);
    }
    return 0;
}

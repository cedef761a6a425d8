// Console events: short named notifications exchanged with the engines. An
// event is a name (at most 23 characters) and a text of NAME:VALUE items
// separated by blanks; inside a value a backslash escapes the next character,
// and writers escape exactly ":", " ", "\", tab, line feed and carriage
// return (the last three as \t, \n, \r).
//
// Writers work in caller buffers and never write past them; readers look at
// no more than their limit and stop at the first malformed item, so what a
// peer sends is read only as far as it is well formed.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace ComControl {

constexpr uint32_t EVENT_E_GENERAL = 0x80000000;
constexpr uint32_t EVENT_E_ARGUMENT = 0x80000001;
constexpr uint32_t EVENT_E_NAME = 0x80000002;
constexpr uint32_t EVENT_E_FULL = 0x80000003;
constexpr uint32_t EVENT_E_CHARACTER = 0x80000004;
constexpr uint32_t EVENT_E_REFUSED = 0x80000006;

constexpr uint32_t EVENT_NAME_SIZE = 24;
constexpr uint32_t EVENT_TEXT_SIZE = 1024;

struct EventEscape {
    char character;
    char replacement;  // 0: the character itself follows the backslash
};
extern const EventEscape kEventEscapes[6];

// ---- item writers ----------------------------------------------------------------
uint32_t event_checkParamName(const char* name);
uint32_t event_putParamName(char* buffer, uint32_t size, const char* name, uint32_t* length);
uint32_t event_escapeParamValue(char* buffer, uint32_t size, const char* value, uint32_t valueLength,
                                uint32_t* length);
uint32_t event_putParamStringN(char* buffer, uint32_t size, const char* name, const char* value,
                               uint32_t valueLength, uint32_t* length);
uint32_t event_putParamString(char* buffer, uint32_t size, const char* name, const char* value, uint32_t* length);
uint32_t event_putParamInt(char* buffer, uint32_t size, const char* name, int32_t value, uint32_t* length);
uint32_t event_putParamUInt8(char* buffer, uint32_t size, const char* name, uint32_t value, uint32_t* length);
uint32_t event_putParamHex(char* buffer, uint32_t size, const char* name, const uint8_t* bytes, uint32_t count,
                           uint32_t* length);
uint32_t appendNamedUInt(char* buffer, uint32_t size, const char* name, uint32_t value, uint32_t* length);
uint32_t appendNamedUShort(char* buffer, uint32_t size, const char* name, uint32_t value, uint32_t* length);

// ---- item readers -------------------------------------------------------------------
// limit 0: up to the terminator. advance: characters consumed, blanks after
// the item included.
uint32_t event_getNextParam(const char** name, uint32_t* nameLength, const char** value, uint32_t* valueLength,
                            const char* text, uint32_t limit, uint32_t* advance);
uint32_t event_unescapeParamValue(char* buffer, uint32_t size, const char* raw, uint32_t rawLength,
                                  uint32_t* length);
uint32_t event_parseHex(uint8_t* buffer, uint32_t size, const char* text, uint32_t length, uint32_t* count);
uint32_t event_parseInt(int32_t* value, const char* raw, uint32_t length);
uint32_t event_parseUInt8(uint8_t* value, const char* raw, uint32_t length);
uint32_t event_parseUInt(uint32_t* value, const char* raw, uint32_t length);

class IParamStrategy {
public:
    virtual uint32_t onParameter(const char* name, uint32_t nameLength, const char* value, uint32_t valueLength) = 0;
    virtual ~IParamStrategy() = default;
};
uint32_t event_parseParams(const char* text, IParamStrategy* strategy);

// Collects the items of a text by name; the first of equal names stays.
class MapStrategy : public IParamStrategy {
public:
    uint32_t onParameter(const char* name, uint32_t nameLength, const char* value, uint32_t valueLength) override;
    bool contains(const char* name) const { return items_.count(name) != 0; }
    std::string get(const char* name) const;

private:
    std::map<std::string, std::string> items_;
};

// ---- per-event records -------------------------------------------------------------
struct EventDateTime {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// One plug-in mount or unmount request (rack, slot and LR numbers, type name).
struct PluginRequest {
    int32_t rack = -1;
    int32_t slot = -1;
    int32_t lr = -1;
    uint32_t option = 0;
    char name[17] = {};
    uint8_t bypassL = 255;
    uint8_t bypassR = 255;
    uint32_t result = 0;
    uint8_t reuse = 0;
    bool isValidForCreate() const { return rack != -1 && slot != -1 && lr != -1 && bypassL != 255 && bypassR != 255; }
    bool isValidForDelete() const { return rack != -1 && slot != -1; }
};

struct LibraryRecallEventParams {
    uint32_t kind = 0;
    uint32_t destination = 0;
    uint16_t number = 0;
    uint8_t bank = 0;
    uint8_t dynamics = 0;
    uint32_t timeCode = 0;
};

struct SsRecallScene {
    uint32_t category = 0;
    char list[8] = {};
    uint32_t result = 0;
    uint8_t hash[16] = {};
    char transition[73] = {};
    uint8_t eventFlag = 0;
    uint32_t source = 0;
};

struct SsRecallPreset {
    uint32_t result = 0;
    char list[8] = {};
    uint32_t libraryItem = 0;
    char cht[24] = {};
    char pst[24] = {};
    uint8_t hash[16] = {};
    std::map<std::string, std::string> parameters;
};

struct EngineErrorRecord {
    uint16_t kind = 0;
    uint32_t code = 0;
    char text[24] = {};
    uint32_t level = 0;
    uint32_t parameterCount = 0;
    char parameters[5][64] = {};
};

// ---- encoders (each zeroes its buffer first) ----------------------------------------------
uint32_t event_putChangeVCardParams(char* buffer, uint32_t size, uint32_t* length, uint32_t unitType,
                                    uint32_t unitNumber, uint32_t slotType, uint32_t slotNumber,
                                    const char* cardName, uint32_t factor);
uint32_t event_putCreatePluginParams(char* buffer, uint32_t size, uint32_t* length, uint32_t rackType,
                                     const PluginRequest* records, uint32_t count);
uint32_t event_putDeletePluginParams(char* buffer, uint32_t size, uint32_t* length, uint32_t rackType,
                                     const PluginRequest* records, uint32_t count);
uint32_t event_putDateTime(char* buffer, uint32_t size, uint32_t* length, const EventDateTime& record);
uint32_t event_putUiEventParams(char* buffer, uint32_t size, uint32_t* length, uint32_t frm, const char* prm);
uint32_t event_putKindSourceParams(char* buffer, uint32_t size, uint32_t* length, uint32_t kind, uint32_t source);
uint32_t event_putMirroringEventType(char* buffer, uint32_t size, uint32_t* length, int32_t type);
uint32_t event_putEvtListLibRecallParams(char* buffer, uint32_t size, uint32_t* length,
                                         const LibraryRecallEventParams& params);
uint32_t event_putSsRecallParams(char* buffer, uint32_t size, uint32_t* length, uint32_t category,
                                 const char* list, const char* name, const char* comment, const uint8_t* hash,
                                 uint32_t hashCount, const char* transition, uint32_t eventFlag, uint32_t source);
uint32_t event_putSourceParam(char* buffer, uint32_t size, uint32_t* length, uint32_t source);
uint32_t event_putActionParam(char* buffer, uint32_t size, uint32_t* length, int32_t action);

// ---- decoders ---------------------------------------------------------------------------------
uint32_t event_getSsRecallCategory(const char* text, uint32_t* category);
uint32_t event_getSsRecallSceneParams(const char* text, SsRecallScene* out);
uint32_t event_getSsRecallPresetParams(const char* text, SsRecallPreset* out);
uint32_t event_getSsRecallUndoParams(const char* text, uint32_t* result, uint32_t* source);
uint32_t event_getCreatePluginParams(const char* text, uint32_t* rackType, PluginRequest* first,
                                     PluginRequest* second);
uint32_t event_getDeletePluginParams(const char* text, uint32_t* rackType, PluginRequest* first,
                                     PluginRequest* second);
uint32_t event_getDateTime(const char* text, EventDateTime* out);
uint32_t event_getUiEventText(const char* text, char* buffer, uint32_t size, uint32_t* length);
uint32_t event_getEngErrParams(const char* text, EngineErrorRecord* out);
uint32_t event_getPreAnaSsActionReply(const char* text, int32_t* action, uint32_t* answer);
uint32_t event_getMirroringEventReply(const char* text, int32_t* type, uint32_t* answer);
uint32_t event_getEvtListLibRecallParams(const char* text, LibraryRecallEventParams* out);
struct VirtualCardChange {
    uint32_t unitType = 1;
    uint32_t unitNumber = 0;
    uint32_t slotType = 0;
    uint32_t slotNumber = 0;
    uint32_t factor = 0;
    char cardName[24] = {};
};
uint32_t event_getChangeVCardParams(const char* text, VirtualCardChange* out);
struct FullConnectReply {
    uint32_t answer = 0x80000000;
    int32_t destination = 0;
    int32_t source = 0;
    int32_t reason = 0;
};
uint32_t event_getFullConnectReply(const char* text, FullConnectReply* out);

// ---- unit names and sending ---------------------------------------------------------------------
uint32_t event_makeEngineUnitName(char* buffer, uint32_t* length, uint32_t size, uint32_t engine);
const char* event_getItemName(uint32_t index, uint32_t* size);
const char* event_getItemTag(uint32_t index);
const char* fileItem_getName(uint32_t index, uint32_t* size);
const char* fileItem_getTag(uint32_t index);
uint32_t event_joinUnitPath(char* buffer, uint32_t size, const char* unitName, const char* itemName);
// Queues the event in the "Event" command repository of an engine:
// EVENT_E_REFUSED when no such repository is published (nothing queued),
// 0x80000000 without a broker.
uint32_t event_sendToEngine(const char* name, const char* text, uint32_t engine, uint32_t targetUnitId,
                            uint16_t sender);

} // namespace ComControl

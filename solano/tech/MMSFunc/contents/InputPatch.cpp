#include "contents/InputPatch.h"

#include <cstdio>
#include <cstring>

#include "ChannelIds.h"
#include "Field.h"
#include "FieldCollection.h"
#include "FieldTables.h"
#include "contents/Results.h"
#include "olib_OVariant.h"

namespace MMSFUNC {

namespace {

constexpr uint32_t kMixingField = 0;
constexpr uint32_t kSetupField = 4;
constexpr uint32_t kRemoteUnits = 48;

const char* const kSelectPath = "InputChannel/InPatch/Select";
const char* const kSourcePath = "InputChannel/InPatch/Bank/Source";
const char* const kDantePatchPath = "DanteNetwork/InputPort/Patch/Source";
const char* const kTargetSlotPath = "DanteRemoteControl/IOUnit/TargetSlot";

uint32_t patchLevelsOf(const char* path)
{
    uint32_t n = 1;
    for (const char* p = path; *p; ++p)
        n += *p == '/';
    return n;
}

bool patchPathResolves(MMS::IField* field, const char* path)
{
    uint32_t ids[8] = {}, levels = 0;
    return field != nullptr &&
           !MMS::isFailure(field->getNodeIds(ids, &levels, 8, nullptr, path, uint32_t(std::strlen(path) + 1))) &&
           levels != 0;
}

bool readPatchValue(MMS::IField* field, const char* path, const uint32_t (&idx)[5], OVariant* value)
{
    return field != nullptr && !MMS::isFailure(field->getPrm(value, nullptr, nullptr, path,
                                                             uint32_t(std::strlen(path) + 1), idx, patchLevelsOf(path),
                                                             false, 0));
}

bool readPatchNumber(MMS::IField* field, const char* path, const uint32_t (&idx)[5], uint32_t* value)
{
    OVariant v;
    if (!readPatchValue(field, path, idx, &v))
        return false;
    uint8_t ok = 0;
    *value = v.getInteger(&ok);
    return ok != 0;
}

std::string patchText(const char* format, uint32_t a, uint32_t b = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

uint32_t getInputPortKind(const char* text)
{
    if (text == nullptr)
        return kPortKindNone;
    if (std::strstr(text, "Trestle") != nullptr)
        return kPortKindTrestle;
    if (std::strstr(text, "PX") != nullptr)
        return kPortKindPx;
    if (std::strstr(text, "Dante") != nullptr)
        return kPortKindDante;
    return kPortKindNone;
}

InputPatchAddressSet::InputPatchAddressSet(FieldCollection* collection, uint32_t channel) : channel_(channel)
{
    decode(collection);
}

void InputPatchAddressSet::decode(FieldCollection* collection)
{
    using namespace ParameterUtil;
    MMS::IField* mixing = collection != nullptr ? collection->getField(kMixingField) : nullptr;
    MMS::IField* setup = collection != nullptr ? collection->getField(kSetupField) : nullptr;
    if (!patchPathResolves(mixing, kSelectPath) || !patchPathResolves(mixing, kSourcePath) || !patchPathResolves(setup, kDantePatchPath) ||
        !patchPathResolves(setup, kTargetSlotPath)) {
        result_ = kResultFailed;
        return;
    }
    if (!readPatchNumber(mixing, kSelectPath, {channel_, 0, 0, 0, 0}, &bank_) ||
        !readPatchNumber(mixing, kSourcePath, {channel_, 0, bank_, 0, 0}, &portCode_))
        return;

    uint8_t subSlot = 0, category = 0, slot = 0;
    uint16_t port = 0;
    uint8_t family = 0, rack = 0, group = 0, row = 0, column = 0;
    if (decodeIOPortCodeSub1Or2(portCode_, &subSlot, &category, &slot, &port) && (subSlot == 1 || subSlot == 2)) {
        unitKind_ = kCsioUnit;
        unitNumber_ = subSlot;
        rawPortType_ = category;
        slot_ = slot;
        port_ = port;
    } else if (decodeIOPortCodeSub0(portCode_, &subSlot, &category, &slot, &port) && subSlot == 0) {
        unitKind_ = kEngine;
        unitNumber_ = 0;
        rawPortType_ = category;
        slot_ = slot;
        port_ = port;
    } else if (decodeRackPortCode(portCode_, &family, &rack, &group, &row, &column) && rack >= 1 && rack <= 12) {
        unitKind_ = kTarnRack;
        unitNumber_ = rack;
        rackFamily_ = family;
        rawPortType_ = group;
        slot_ = row;
        port_ = column;
    } else {
        return;
    }
    switch (rawPortType_) {
    case 0:
    case 3:
        portFamily_ = kTrestlePort;
        break;
    case 1:
        portFamily_ = kPxPort;
        break;
    case 2:
        portFamily_ = kDantePort;
        break;
    default:
        return;
    }
    if (portFamily_ == kDantePort && !findDanteUnit(setup))
        return;
    valid_ = true;
}

bool InputPatchAddressSet::findDanteUnit(MMS::IField* setup)
{
    uint32_t code = 0, category = 0, seven = 0, rack = 0, remotePort = 0;
    if (!readPatchNumber(setup, kDantePatchPath, {slot_, port_, 0, 0, 0}, &code) ||
        !ParameterUtil::decodeRackKind3Or4PortCode(code, &category, &seven, &rack, &remotePort))
        return false;
    const uint32_t wanted = (((category + 1) << 16) & 0xFF0000u) | (rack << 8);
    for (uint32_t i = 0; i < kRemoteUnits; ++i) {
        uint32_t target = 0;
        if (readPatchNumber(setup, kTargetSlotPath, {0, i, 0, 0, 0}, &target) && target == wanted) {
            danteUnit_ = i;
            dantePort_ = remotePort;
            return true;
        }
    }
    return false;
}

uint32_t InputPatchAddressSet::getPortKind() const
{
    switch (portFamily_) {
    case kTrestlePort:
        return getInputPortKind("Trestle");
    case kPxPort:
        return getInputPortKind("PX");
    case kDantePort:
        return getInputPortKind("Dante");
    default:
        return getInputPortKind("");
    }
}

std::string InputPatchAddressSet::getUnitPath() const
{
    // The engine's own ports carry unit number 0; every other unit counts
    // from 1, and 0 there means none was decoded.
    switch (unitKind_) {
    case kCsioUnit:
        return unitNumber_ == 0 ? std::string() : patchText("CSIO%02u_Processing", unitNumber_ - 1);
    case kEngine:
        return rawPortType_ == 2 ? "Mixing" : "Processing";
    case kTarnRack:
        return unitNumber_ == 0 ? std::string() : patchText("TARN%u%02u_Processing", rackFamily_, unitNumber_ - 1);
    default:
        return std::string();
    }
}

uint32_t InputPatchAddressSet::applyTo(PlaceholderMap* map) const
{
    if (!valid_ || map == nullptr)
        return kResultOk;
    if (portFamily_ == kDantePort) {
        setUnitPortPlaceholders(map, danteUnit_, dantePort_);
        return kResultOk;
    }
    return setPortPlaceholders(map, getUnitPath().c_str(), slot_, port_);
}

uint32_t setHeadAmpPlaceholders(FieldCollection* collection, uint32_t channel, PlaceholderMap* map)
{
    if (map == nullptr)
        return kResultFailed;
    setPlaceholder(map, "#HAInPort", "INVALID");
    setPlaceholder(map, "#HAMSDecode", "INVALID");
    if (map->find("#_WithHAForInputCH") == map->end())
        return kResultOk;
    const InputPatchAddressSet patch(collection, channel);
    if (!patch.isValid())
        return kResultOk;
    std::string at = "/" + patch.getUnitPath() + "/";
    if (at == "//")
        return kResultOk;
    uint32_t port = patch.port();
    const char* compensationOn = "Compensation:0/On:0";
    const char* compensationGain = "Compensation:0/Gain:0";
    switch (patch.portFamily()) {
    case InputPatchAddressSet::kPxPort:
        at += patchText("PX:%u", patch.slot());
        break;
    case InputPatchAddressSet::kDantePort:
        at += patchText("DanteRemoteControl:0/IOUnit:%u", patch.danteUnit());
        port = patch.dantePort();
        compensationOn = "CompensationOn:0";
        compensationGain = "CompensationGain:0";
        break;
    case InputPatchAddressSet::kTrestlePort:
        at += patchText("Trestle:%u", patch.slot());
        break;
    default:
        return kResultOk;
    }
    setPlaceholder(map, "#HAInPort", (at + patchText("/InputPort:%u", port)).c_str());
    setPlaceholder(map, "#HAMSDecode", (at + patchText("/MSDecode:%u", port >> 1)).c_str());
    setPlaceholder(map, "#CompensationOn", compensationOn);
    setPlaceholder(map, "#CompensationGain", compensationGain);
    return kResultOk;
}

namespace {

// The head-amp parameters by word and port kind (Trestle, PX, Dante), row
// by row: a row where one side has no parameter is not carried.
const char* const kInputPortRows[3][8] = {
    {"Trestle/InputPort/Phase", "Trestle/InputPort/HeadAmp/48V", "Trestle/InputPort/HeadAmp/Gain",
     "Trestle/InputPort/HeadAmp/Compensation/On", "Trestle/InputPort/HeadAmp/Compensation/Gain",
     "Trestle/InputPort/Sheen/On", "Trestle/InputPort/Sheen/Texture", "Trestle/InputPort/Sheen/Type"},
    {"PX/InputPort/Phase", "", "", "", "", "", "", ""},
    {"", "DanteRemoteControl/IOUnit/InputPort/HeadAmp/48V", "DanteRemoteControl/IOUnit/InputPort/HeadAmp/Gain",
     "DanteRemoteControl/IOUnit/InputPort/HeadAmp/CompensationOn",
     "DanteRemoteControl/IOUnit/InputPort/HeadAmp/CompensationGain", "", "", ""},
};
const char* const kMsDecodeRows[3][2] = {
    {"Trestle/MSDecode/On", "Trestle/MSDecode/SideGain"},
    {"PX/MSDecode/On", "PX/MSDecode/SideGain"},
    {"", ""},
};

const char* rowPath(const char* word, uint32_t kind, uint32_t row, uint32_t* rows)
{
    if (kind < kPortKindTrestle || kind > kPortKindDante)
        return nullptr;
    const uint32_t k = kind - kPortKindTrestle;
    if (std::strcmp(word, "InputPort") == 0) {
        *rows = 8;
        return kInputPortRows[k][row % 8];
    }
    *rows = 2;
    return kMsDecodeRows[k][row % 2];
}

// A Dante unit's head amps sit one level deeper, below the remote control.
void portIndices(const char* path, const HeadAmpPort& at, uint32_t (&idx)[5])
{
    const bool dante = std::strncmp(path, "DanteRemoteControl/", 19) == 0;
    idx[0] = dante ? 0 : at.first;
    idx[1] = dante ? at.first : at.second;
    idx[2] = dante ? at.second : 0;
    idx[3] = idx[4] = 0;
}

// A console I/O unit's Trestle card has a phase and gain compensation of
// its own that do not mean what an I/O rack's do.
bool keptByConsoleUnit(const char* path)
{
    return std::strcmp(path, "Trestle/InputPort/Phase") == 0 ||
           std::strstr(path, "Trestle/InputPort/HeadAmp/Compensation/") != nullptr;
}

} // namespace

uint32_t copyHeadAmpParams(const HeadAmpPort& destination, const HeadAmpPort& stored, uint32_t destinationKind,
                           uint32_t storedKind, const char* word)
{
    if (word == nullptr || (std::strcmp(word, "InputPort") != 0 && std::strcmp(word, "MSDecode") != 0))
        return kResultFailed;
    uint32_t destinationRows = 0, storedRows = 0;
    if (rowPath(word, destinationKind, 0, &destinationRows) == nullptr ||
        rowPath(word, storedKind, 0, &storedRows) == nullptr || destinationRows != storedRows)
        return kResultFailed;
    if (destination.field == nullptr || stored.field == nullptr)
        return kResultFailed;
    const bool destinationIsUnit = isCsioProcessingField(destination.fieldIndex);
    const bool storedIsUnit = isCsioProcessingField(stored.fieldIndex);
    for (uint32_t row = 0; row < storedRows; ++row) {
        uint32_t unused = 0;
        const char* to = rowPath(word, destinationKind, row, &unused);
        const char* from = rowPath(word, storedKind, row, &unused);
        if (to[0] == '\0' || from[0] == '\0')
            continue;
        if ((destinationIsUnit || storedIsUnit) && keptByConsoleUnit(destinationIsUnit ? to : from))
            continue;
        uint32_t fromIdx[5], toIdx[5];
        portIndices(from, stored, fromIdx);
        portIndices(to, destination, toIdx);
        OVariant value;
        if (!patchPathResolves(stored.field, from) || !patchPathResolves(destination.field, to) ||
            !readPatchValue(stored.field, from, fromIdx, &value))
            continue;
        destination.field->setPrm(value, nullptr, to, uint32_t(std::strlen(to) + 1), toIdx, patchLevelsOf(to), false, 0,
                                  0, 0, nullptr);
    }
    return kResultOk;
}

} // namespace MMSFUNC

#include "HostCallbacks.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include <kestrel/Interfaces.h>

#include "rack/RackController.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
namespace MMS = Kestrel::MMS;

constexpr int32_t kCallbackClosed = code(0x80000001);
constexpr int32_t kOutOfRange = code(0x80000002);
constexpr int32_t kBadArgument = code(0x80000003);
constexpr uint32_t kSideValues = 64;
constexpr size_t kMaxNameLength = 16;

int32_t copyNameText(const std::string& text, char* buffer, uint32_t size)
{
    if (text.size() >= size)
        return compose(code(0x80000001), 0x80000003);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}
} // namespace

int32_t ConsoleCallback::notifyParameterChanged(int32_t rack, int32_t slot, int32_t side, uint32_t number,
                                                uint32_t value)
{
    if (!target_)
        return 0;
    const int32_t r = target_->parameterChanged(rack, slot, side, number, value);
    return r < 0 ? compose(r, 0x80000002) : r;
}

int32_t ConsoleCallback::notifyParametersChanged(int32_t rack, int32_t slot, int32_t side, uint32_t first,
                                                 const uint32_t* values, uint32_t bytes, uint32_t option)
{
    if (!target_)
        return 0;
    const int32_t r = target_->parametersChanged(rack, slot, side, first, values, bytes, option);
    return r < 0 ? compose(r, 0x80000002) : r;
}

int32_t ConsoleCallback::notifyViewMessage(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f)
{
    if (!target_)
        return 0;
    const int32_t r = target_->viewMessage(a, b, c, d, e, f);
    return r < 0 ? compose(r, 0x80000002) : r;
}

std::string libraryNameOf(const std::string& pluginName)
{
    size_t cut = pluginName.find(" St");
    if (cut == std::string::npos)
        cut = pluginName.find(" Du");
    return cut == std::string::npos ? pluginName : pluginName.substr(0, cut);
}

RackMemoryCallback::RackMemoryCallback(RackMemory* rack, int32_t rackCount, ChangeDialWriter changeDial)
    : rack_(rack), rackCount_(rackCount), changeDial_(std::move(changeDial))
{
    if (!rack_ || settings_.fill(MMS::kCoralRackCallbacks) < 0)
        return;
    std::string root;
    if (rack_->getRootId(0, &root) < 0 || addresses_.reallocate(MMS::kRackAddressCount) < 0 ||
        addresses_.setName(root.c_str()) < 0)
        return;
    for (uint32_t a = 0; a < MMS::kRackAddressCount; ++a) {
        std::vector<uint32_t> ids;
        if (rack_->getNodeIds(root, settings_.rackPaths[MMS::Define::pathIndexOf(a)].str(), 5, &ids) < 0) {
            if (a == MMS::kTempoAssign)
                continue;  // a rack memory without tempo assignment
            return;
        }
        const std::vector<uint32_t> zeros(ids.size(), 0);
        addresses_.at(a)->replaceWith(ids.data(), zeros.data(), uint32_t(ids.size()));
    }
    std::stringstream path(settings_.rackPaths[MMS::Define::pathIndexOf(MMS::kParameterValue)].str());
    for (std::string part; std::getline(path, part, '/');)
        parameterPathNames_.push_back(part);
    opened_ = true;
}

MemoryAddress RackMemoryCallback::at(uint32_t address, int32_t rack, int32_t slot, int32_t side,
                                     uint32_t number) const
{
    return rackAddress(addresses_, settings_, address, uint32_t(rack), uint32_t(slot), uint32_t(side), number);
}

int32_t RackMemoryCallback::stageSlot(int32_t rack, int32_t slot, uint32_t slotSize, uint32_t sides,
                                      const char* name, const uint32_t* valuesL, uint32_t bytesL,
                                      const uint32_t* valuesR, uint32_t bytesR, uint32_t bypassL, uint32_t bypassR,
                                      bool keepNames, const WriteOptions& options)
{
    // A plug-in that would reach past the rack is refused before anything
    // is written, so the rack never holds half of it.
    if (!inRange(rack, slot) || slotSize == 0 || slotSize > uint32_t(kSlots) || slot + int32_t(slotSize) > kSlots)
        return kOutOfRange;
    if (!name)
        return kBadArgument;
    const std::string text(name);
    if (text.size() > kMaxNameLength)
        return code(0x80000004);
    if (bypassL > 1 || bypassR > 1)
        return code(0x80000005);
    if (bytesL / 4 > kSideValues || bytesR / 4 > kSideValues)
        return compose(code(0x80000001), 0x80000007);
    RackSlotRecord record;
    const uint32_t* values[2] = {valuesL, valuesR};
    const uint32_t bytes[2] = {bytesL, bytesR};
    for (int s = 0; s < 2; ++s)
        if (values[s])
            for (uint32_t i = 0; i < bytes[s] / 4; ++i)
                record.side[s].values[i] = values[s][i];
    record.side[0].bypass = bypassL;
    record.side[1].bypass = bypassR;
    record.name = text;
    record.slotSize = text.empty() ? 0 : slotSize;
    record.itemNum = text.empty() ? 0 : sides;
    int32_t r = 0;
    if (keepNames) {
        RackSlotRecord there;
        if ((r = rack_->exportSlot(addresses_.name(), at(MMS::kSlot, rack, slot), &there)) < 0)
            return compose(r, 0x8000000B);
        for (int s = 0; s < 2; ++s) {
            record.side[s].libraryName = there.side[s].libraryName;
            record.side[s].tempoAssign = there.side[s].tempoAssign;
        }
    } else {
        record.side[0].libraryName = record.side[1].libraryName = libraryNameOf(text);
    }
    if ((r = rack_->importSlot(addresses_.name(), at(MMS::kSlot, rack, slot), record, options)) < 0)
        return compose(r, keepNames ? 0x8000000D : 0x8000000B);
    if (keepNames)
        return r;
    for (int32_t s = slot + 1; s < slot + int32_t(slotSize); ++s)
        r = clearRackSlot(rack, s, options);
    return r;
}

int32_t RackMemoryCallback::clearRackSlot(int32_t rack, int32_t slot, const WriteOptions& options)
{
    if (!inRange(rack, slot))
        return kOutOfRange;
    RackSlotRecord empty;
    empty.name = settings_.emptyPluginName.str();
    empty.side[0].libraryName = empty.side[1].libraryName = settings_.blankLibraryName.str();
    const int32_t r = rack_->importSlot(addresses_.name(), at(MMS::kSlot, rack, slot), empty, options);
    return r < 0 ? compose(r, 0x80000007) : r;
}

int32_t RackMemoryCallback::writeSlot(int32_t rack, int32_t slot, uint32_t slotSize, uint32_t sides,
                                      uint32_t option, const char* name, const uint32_t* valuesL, uint32_t bytesL,
                                      const uint32_t* valuesR, uint32_t bytesR, uint32_t bypassL, uint32_t bypassR)
{
    if (!opened_)
        return kCallbackClosed;
    return stageSlot(rack, slot, slotSize, sides, name, valuesL, bytesL, valuesR, bytesR, bypassL, bypassR, false,
                     {option, 0, 0x40000000});
}

int32_t RackMemoryCallback::writeSlotKeepingNames(int32_t rack, int32_t slot, uint32_t slotSize, uint32_t sides,
                                                  const char* name, const uint32_t* valuesL, uint32_t bytesL,
                                                  const uint32_t* valuesR, uint32_t bytesR, uint32_t bypassL,
                                                  uint32_t bypassR)
{
    if (!opened_)
        return kCallbackClosed;
    return stageSlot(rack, slot, slotSize, sides, name, valuesL, bytesL, valuesR, bytesR, bypassL, bypassR, true,
                     {100, 0, 0x40000000});
}

int32_t RackMemoryCallback::writeSlotWithoutSides(int32_t rack, int32_t slot, uint32_t slotSize, uint32_t option,
                                                  const char* name, const uint32_t* valuesL, uint32_t bytesL,
                                                  const uint32_t* valuesR, uint32_t bytesR, uint32_t bypassL,
                                                  uint32_t bypassR)
{
    if (!opened_)
        return kCallbackClosed;
    return stageSlot(rack, slot, slotSize, 0, name, valuesL, bytesL, valuesR, bytesR, bypassL, bypassR, false,
                     {option, 0, 0x40000000});
}

int32_t RackMemoryCallback::clearSlot(int32_t rack, int32_t slot, uint32_t option)
{
    if (!opened_)
        return kCallbackClosed;
    return clearRackSlot(rack, slot, {option, 0, 0x40000000});
}

int32_t RackMemoryCallback::copySide(int32_t fromRack, int32_t fromSlot, int32_t fromSide, int32_t toRack,
                                     int32_t toSlot, int32_t toSide, const char* name, uint32_t option, uint8_t flags,
                                     uint8_t notifyFlags)
{
    if (!opened_)
        return kCallbackClosed;
    if (!inRange(fromRack, fromSlot) || !inRange(toRack, toSlot) || fromSide < 0 || fromSide > 1 || toSide < 0 ||
        toSide > 1)
        return kOutOfRange;
    if (!name || std::strlen(name) > kMaxNameLength)
        return kBadArgument;
    const WriteOptions options{option, toCopyOption(flags), toNotifyOption(notifyFlags)};
    RackSlotRecord source, target;
    int32_t r = rack_->exportSlot(addresses_.name(), at(MMS::kSlot, fromRack, fromSlot), &source);
    if (r >= 0)
        r = rack_->exportSlot(addresses_.name(), at(MMS::kSlot, toRack, toSlot), &target);
    if (r < 0)
        return compose(r, 0x80000004);
    // The source's slot count must fit where it goes, as for any slot write.
    if (source.slotSize > uint32_t(kSlots) || toSlot + int32_t(std::max<uint32_t>(source.slotSize, 1)) > kSlots)
        return kOutOfRange;
    target.name = name;
    target.slotSize = source.slotSize;
    target.itemNum = source.itemNum;
    target.side[toSide] = source.side[fromSide];
    if ((r = rack_->importSlot(addresses_.name(), at(MMS::kSlot, toRack, toSlot), target, options)) < 0)
        return compose(r, 0x80000006);
    for (int32_t s = toSlot + 1; s < toSlot + int32_t(source.slotSize); ++s)
        r = clearRackSlot(toRack, s, options);
    return r;
}

int32_t RackMemoryCallback::readText(uint32_t address, int32_t rack, int32_t slot, int32_t side, std::string* text)
{
    MemoryValue v;
    const int32_t r = rack_->getPrm(addresses_.name(), at(address, rack, slot, side), &v);
    if (r < 0)
        return r;
    // An empty text is no name.
    if (v.text.empty())
        return code(0x80000001);
    *text = v.text.substr(0, kMaxNameLength);
    return 0;
}

int32_t RackMemoryCallback::getSlotNameSize(int32_t rack, int32_t slot, uint32_t* size)
{
    if (!opened_)
        return kCallbackClosed;
    if (!inRange(rack, slot))
        return kOutOfRange;
    if (!size)
        return kBadArgument;
    std::string name;
    const int32_t r = readText(MMS::kPluginName, rack, slot, 0, &name);
    if (r < 0)
        return compose(r, 0x80000004);
    *size = uint32_t(name.size() + 1);
    return 0;
}

int32_t RackMemoryCallback::getSlotName(int32_t rack, int32_t slot, char* buffer, uint32_t size)
{
    if (!opened_)
        return kCallbackClosed;
    if (!inRange(rack, slot))
        return kOutOfRange;
    if (!buffer || size == 0)
        return kBadArgument;
    std::string name;
    int32_t r = readText(MMS::kPluginName, rack, slot, 0, &name);
    if (r >= 0)
        r = copyNameText(name, buffer, size);
    return r < 0 ? compose(r, 0x80000004) : r;
}

int32_t RackMemoryCallback::getSlotLibraryNameSize(int32_t rack, int32_t slot, int32_t side, uint32_t* size)
{
    if (!opened_)
        return kCallbackClosed;
    if (!inRange(rack, slot) || side < 0 || side > 1)
        return kOutOfRange;
    if (!size)
        return kBadArgument;
    std::string name;
    const int32_t r = readText(MMS::kLibraryName, rack, slot, side, &name);
    if (r < 0)
        return compose(r, 0x80000004);
    *size = uint32_t(name.size() + 1);
    return 0;
}

int32_t RackMemoryCallback::getSlotLibraryName(int32_t rack, int32_t slot, int32_t side, char* buffer,
                                               uint32_t size)
{
    if (!opened_)
        return kCallbackClosed;
    if (!inRange(rack, slot) || side < 0 || side > 1)
        return kOutOfRange;
    if (!buffer || size == 0)
        return kBadArgument;
    std::string name;
    int32_t r = readText(MMS::kLibraryName, rack, slot, side, &name);
    if (r >= 0)
        r = copyNameText(name, buffer, size);
    return r < 0 ? compose(r, 0x80000004) : r;
}

int32_t RackMemoryCallback::setSlotLibraryName(int32_t rack, int32_t slot, int32_t side, uint32_t option,
                                               uint8_t flags, const char* text, uint32_t length,
                                               uint8_t notifyFlags)
{
    if (!opened_)
        return kCallbackClosed;
    if (!inRange(rack, slot) || side < 0 || side > 1)
        return kOutOfRange;
    if (!text || length == 0)
        return kBadArgument;
    MemoryValue v;
    v.text.assign(text, strnlen(text, length));
    const int32_t r = rack_->writePrm(addresses_.name(), at(MMS::kLibraryName, rack, slot, side), v,
                                      {option, toSecondOption(flags), toNotifyOption(notifyFlags)});
    return r < 0 ? compose(compose(r, 0x80000003), 0x80000004) : r;
}

int32_t RackMemoryCallback::writeParameter(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t value,
                                           const WriteOptions& options)
{
    if (side < 0 || side > 1 || number >= kSideValues)
        return code(0x80000001);
    MemoryValue v;
    v.number = value;
    const MemoryAddress a = at(MMS::kParameterValue, rack, slot, side, number);
    int32_t r = rack_->writePrm(addresses_.name(), a, v, options);
    if (r < 0)
        return compose(r, 0x80000002);
    if (!changeDial_)
        return r;
    std::string text = "/" + settings_.rackRootName.str();
    for (size_t level = 0; level < parameterPathNames_.size() && level < a.indices.size(); ++level)
        text += "/" + parameterPathNames_[level] + ":" + std::to_string(a.indices[level]);
    r = changeDial_(text);
    return r < 0 ? compose(r, 0x80000003) : 0;
}

int32_t RackMemoryCallback::setSlotParameter(int32_t rack, int32_t slot, int32_t side, uint32_t number,
                                             uint32_t option, uint8_t flags, uint32_t value, uint8_t notifyFlags)
{
    if (!opened_)
        return kCallbackClosed;
    if (!inRange(rack, slot) || side < 0 || side > 1 || number >= kSideValues)
        return kOutOfRange;
    const int32_t r =
        writeParameter(rack, slot, side, number, value, {option, toSecondOption(flags), toNotifyOption(notifyFlags)});
    return r < 0 ? compose(r, 0x80000003) : r;
}

int32_t RackMemoryCallback::getSlotParameter(int32_t rack, int32_t slot, int32_t side, uint32_t number,
                                             uint32_t* value)
{
    if (!opened_)
        return kCallbackClosed;
    if (!inRange(rack, slot) || side < 0 || side > 1 || number >= kSideValues)
        return kOutOfRange;
    if (!value)
        return kBadArgument;
    MemoryValue v;
    const int32_t r = rack_->getPrm(addresses_.name(), at(MMS::kParameterValue, rack, slot, side, number), &v);
    if (r < 0)
        return compose(compose(r, 0x80000003), 0x80000004);
    *value = v.number;
    return r;
}

int32_t RackMemoryCallback::setSlotParameters(int32_t rack, int32_t slot, int32_t side, uint32_t first,
                                              uint32_t option, uint8_t flags, const uint32_t* values, uint32_t bytes,
                                              uint8_t notifyFlags)
{
    if (!opened_)
        return kCallbackClosed;
    if (!inRange(rack, slot) || side < 0 || side > 1 || first >= kSideValues)
        return kOutOfRange;
    if (!values || bytes == 0)
        return kBadArgument;
    const WriteOptions options{option, toSecondOption(flags), toNotifyOption(notifyFlags)};
    if (bytes == 4) {
        const int32_t r = writeParameter(rack, slot, side, first, values[0], options);
        return r < 0 ? compose(r, 0x80000007) : r;
    }
    if (bytes < 8)
        return code(0x80000008);
    // A run reaches the memory as one slot import.
    RackSlotRecord record;
    int32_t r = rack_->exportSlot(addresses_.name(), at(MMS::kSlot, rack, slot), &record);
    if (r < 0)
        return compose(r, 0x80000004);
    if (first + bytes / 4 > kSideValues)
        return compose(code(0x80000002), 0x80000005);
    for (uint32_t i = 0; i < bytes / 4; ++i)
        record.side[side].values[first + i] = values[i];
    r = rack_->importSlot(addresses_.name(), at(MMS::kSlot, rack, slot), record, options);
    return r < 0 ? compose(r, 0x80000006) : r;
}

int32_t RackMemoryCallback::getSlotParameters(int32_t rack, int32_t slot, int32_t side, uint32_t first,
                                              uint32_t* values, uint32_t bytes)
{
    if (!opened_)
        return kCallbackClosed;
    if (!inRange(rack, slot) || side < 0 || side > 1 || first >= kSideValues)
        return kOutOfRange;
    if (!values || bytes == 0)
        return kBadArgument;
    if (first + bytes / 4 > kSideValues)
        return kOutOfRange;
    for (uint32_t i = 0; i < bytes / 4; ++i) {
        MemoryValue v;
        const int32_t r =
            rack_->getPrm(addresses_.name(), at(MMS::kParameterValue, rack, slot, side, first + i), &v);
        if (r < 0)
            return compose(compose(r, 0x80000003), 0x80000004);
        values[i] = v.number;
    }
    return 0;
}

// The value is fetched only behind a raised change flag, so polling an unchanged slot costs one query.
int32_t RackMemoryCallback::readIfChanged(const MemoryAddress& a, bool clear, bool* flagged, MemoryValue* v)
{
    int32_t r = rack_->testChangeFlag(addresses_.name(), a, clear, flagged);
    if (r < 0)
        return compose(r, 0x80000004);
    if (!*flagged)
        return 0;
    if ((r = rack_->getPrm(addresses_.name(), a, v)) < 0)
        return compose(compose(r, 0x80000002), 0x80000004);
    return 0;
}

int32_t RackMemoryCallback::takeChangedParameter(int32_t rack, int32_t slot, int32_t side, uint32_t number,
                                                 bool clear, int32_t* changed, uint32_t* value)
{
    if (!opened_)
        return kCallbackClosed;
    // Checked as every other slot operation checks them.
    if (!changed || !value || !inRange(rack, slot) || side < 0 || side > 1 || number >= kSideValues)
        return kOutOfRange;
    *changed = 0;
    bool flagged = false;
    MemoryValue v;
    int32_t r = readIfChanged(at(MMS::kParameterValue, rack, slot, side, number), clear, &flagged, &v);
    if (r != 0 || !flagged)
        return r;
    *value = v.number;
    *changed = 1;
    return 0;
}

int32_t RackMemoryCallback::takeChangedBypass(int32_t rack, int32_t slot, int32_t side, bool clear, int32_t* changed,
                                              uint32_t* value)
{
    if (!opened_)
        return kCallbackClosed;
    if (!changed || !value || !inRange(rack, slot) || side < 0 || side > 1)
        return kOutOfRange;
    *changed = 0;
    bool flagged = false;
    MemoryValue v;
    int32_t r = readIfChanged(at(MMS::kBypass, rack, slot, side), clear, &flagged, &v);
    if (r != 0 || !flagged)
        return r;
    *value = v.number;
    *changed = 1;
    return 0;
}

int32_t RackMemoryCallback::takeSlotChanged(int32_t rack, int32_t slot, bool clear, int32_t* changed)
{
    if (!opened_)
        return kCallbackClosed;
    if (!changed || !inRange(rack, slot))
        return kOutOfRange;
    bool flagged = false;
    const int32_t r = rack_->testChangeFlag(addresses_.name(), at(MMS::kSlot, rack, slot), clear, &flagged);
    *changed = flagged ? 1 : 0;
    return r < 0 ? compose(r, 0x80000004) : r;
}

int32_t RackMemoryCallback::takeChangedText(uint32_t address, int32_t rack, int32_t slot, int32_t side, bool clear,
                                            int32_t* changed, char* buffer, uint32_t size)
{
    if (!opened_)
        return kCallbackClosed;
    if (!changed || !buffer || size == 0 || !inRange(rack, slot) || side < 0 || side > 1)
        return kOutOfRange;
    *changed = 0;
    bool flagged = false;
    MemoryValue v;
    int32_t r = readIfChanged(at(address, rack, slot, side), clear, &flagged, &v);
    if (r != 0 || !flagged)
        return r;
    if ((r = copyNameText(v.text, buffer, size)) < 0)
        return r;
    *changed = 1;
    return 0;
}

int32_t RackMemoryCallback::takeChangedName(int32_t rack, int32_t slot, bool clear, int32_t* changed, char* buffer,
                                            uint32_t size)
{
    return takeChangedText(MMS::kPluginName, rack, slot, 0, clear, changed, buffer, size);
}

int32_t RackMemoryCallback::takeChangedLibraryName(int32_t rack, int32_t slot, int32_t side, bool clear,
                                                   int32_t* changed, char* buffer, uint32_t size)
{
    return takeChangedText(MMS::kLibraryName, rack, slot, side, clear, changed, buffer, size);
}

int32_t RackMemoryCallback::setSlotBypass(int32_t rack, int32_t slot, int32_t side, uint32_t option, uint8_t flags,
                                          uint32_t value, uint8_t notifyFlags)
{
    if (!opened_)
        return kCallbackClosed;
    if (!inRange(rack, slot) || side < 0 || side > 1)
        return kOutOfRange;
    if (value > 1)
        return kBadArgument;
    MemoryValue v;
    v.number = value;
    const int32_t r = rack_->writePrm(addresses_.name(), at(MMS::kBypass, rack, slot, side), v,
                                      {option, toSecondOption(flags), toNotifyOption(notifyFlags)});
    return r < 0 ? compose(compose(r, 0x80000006), 0x80000004) : r;
}

int32_t RackMemoryCallback::getSlotBypass(int32_t rack, int32_t slot, int32_t side, uint32_t* value)
{
    if (!opened_)
        return kCallbackClosed;
    if (!inRange(rack, slot) || side < 0 || side > 1)
        return kOutOfRange;
    if (!value)
        return kBadArgument;
    MemoryValue v;
    const int32_t r = rack_->getPrm(addresses_.name(), at(MMS::kBypass, rack, slot, side), &v);
    if (r < 0)
        return compose(compose(r, 0x80000003), 0x80000004);
    *value = v.number;
    return r;
}

int32_t RackMemoryCallback::checkFlags(int32_t rack, int32_t slot, int32_t first, int32_t second)
{
    if (!opened_)
        return kCallbackClosed;
    if (!inRange(rack, slot))
        return kOutOfRange;
    return first && second ? 0 : kBadArgument;
}

} // namespace KestrelHost

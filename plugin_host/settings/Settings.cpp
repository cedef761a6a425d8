#include "Settings.h"

#include <cstring>
#include <initializer_list>

namespace Kestrel::MMS {
namespace {
constexpr int32_t kFailed = int32_t(0x80000000u);

template <size_t N>
void assignAll(std::array<String, N>& to, std::initializer_list<const char*> texts, size_t from = 0)
{
    size_t i = from;
    for (const char* t : texts)
        to[i++].assign(t);
}

void setLevels(std::array<uint8_t, 46>& levels, size_t from, std::initializer_list<uint8_t> bytes)
{
    size_t i = from;
    for (uint8_t b : bytes)
        levels[i++] = b;
}
} // namespace

int32_t String::assign(const char* text)
{
    if (!text) {
        text_.clear();
        return 0;
    }
    const size_t n = std::strlen(text);
    if (n > kMaxLength)
        return kFailed;
    text_.assign(text, n);
    return 0;
}

int32_t Vector::set(const uint32_t* ids, const uint32_t* indices, uint32_t levels)
{
    if (levels == 0 || !ids || !indices)
        return kFailed;
    ids_.assign(ids, ids + levels);
    indices_.assign(indices, indices + levels);
    return 0;
}

int32_t Vector::replaceWith(const uint32_t* ids, const uint32_t* indices, uint32_t levels)
{
    ids_.clear();
    indices_.clear();
    return set(ids, indices, levels);
}

int32_t Vector::get(std::vector<uint32_t>* ids, std::vector<uint32_t>* indices, uint32_t* levels) const
{
    if (!ids || !indices || !levels)
        return kFailed;
    *ids = ids_;
    *indices = indices_;
    *levels = uint32_t(ids_.size());
    return 0;
}

bool Vector::matches(const uint32_t* ids, uint32_t levels) const
{
    if (ids_.empty() || !ids || levels != ids_.size())
        return false;
    return std::memcmp(ids, ids_.data(), levels * sizeof(uint32_t)) == 0;
}

int32_t VectorArray::reallocate(uint32_t n)
{
    vectors_.clear();
    if (n == 0)
        return kFailed;
    vectors_.resize(n);
    return 0;
}

int32_t VectorArray::setName(const char* text)
{
    if (!text)
        return kFailed;
    name_.assign(text, strnlen(text, 23));
    return 0;
}

const Vector& VectorArray::get(uint32_t index) const
{
    static const Vector empty;
    return index < vectors_.size() ? vectors_[index] : empty;
}

int32_t Define::fill(int32_t type)
{
    if (type == kCoralRackCallbacks || type == kCoralRack) {
        rackFunctionName.assign("CoralRack");
        privateFunctionName.assign("CoralEffect");
        fxPortName.assign("FxPort");
        rackRootName.assign("CoralRack");
        privateRootId.assign("CoralEffect");
        consoleRootName.assign("Console");
        fxPortRootName.assign("FxPort");
        rackRootLimit = 1;
        privateRootLimit = 1;
        fxPortLimit = 1;
        rackDescriptor.assign("CoralRack.xml");
        privateDescriptor.assign("CoralEffect.xml");
        fxPortDescriptor.assign("FxPort.xml");
        changedAddressLimit = 128;
        exportBufferSize = 10240;
        setLevels(levels, 0, {0, 1, 1, 2, 2, 2, 3, 2, 3, 3, 3, 3, 4});
        setLevels(levels, 23, {0, 1, 2, 3, 4, 4, 3, 4, 4, 3, 4, 4, 3, 4, 4});
        setLevels(levels, 40, {3, 3, 3, 4, 4, 5});
        assignAll(privatePaths, {"CoralRack", "CoralRack/PlugIn", "CoralRack/PlugIn", "CoralRack/PlugIn/PluginName",
                                 "CoralRack/PlugIn/SlotSize", "CoralRack/PlugIn/ItemNum", "CoralRack/PlugIn/LR",
                                 "CoralRack/PlugIn/LR/LibraryName", "CoralRack/PlugIn/LR/Bypass",
                                 "CoralRack/PlugIn/LR/TempoAssign", "CoralRack/PlugIn/LR/Parameter/Value"});
        assignAll(rackPaths, {"CoralRack2", "CoralRack2/PlugIn", "CoralRack2/PlugIn", "CoralRack2/PlugIn/PluginName",
                              "CoralRack2/PlugIn/SlotSize", "CoralRack2/PlugIn/ItemNum", "CoralRack2/PlugIn/LR",
                              "CoralRack2/PlugIn/LR/LibraryName", "CoralRack2/PlugIn/LR/Bypass",
                              "CoralRack2/PlugIn/LR/TempoAssign", "CoralRack2/PlugIn/LR/Parameter/Value"});
        changeDialPath.assign("ChangeDialAddress/Name");
        assignAll(processingPaths,
                  {"KestrelDsp", "KestrelDsp/CoralRack", "KestrelDsp/CoralRack/PlugIn",
                   "KestrelDsp/CoralRack/PlugIn/FxIn/ChType", "KestrelDsp/CoralRack/PlugIn/FxIn/ChNo",
                   "KestrelDsp/CoralRack/PlugIn/KeyIn/ChType", "KestrelDsp/CoralRack/PlugIn/KeyIn/ChNo",
                   "KestrelDsp/CoralRack/PlugIn/FxOut/ChType", "KestrelDsp/CoralRack/PlugIn/FxOut/ChNo",
                   "KestrelDsp/CoralRack/PlugIn/CueOut/ChType", "KestrelDsp/CoralRack/PlugIn/CueOut/ChNo", "DSP",
                   "DSP/CoralRack/PlugIn/FxOut/ChNo"});
        return 0;
    }
    if (type == kTransEmulation) {
        privateFunctionName.assign("TransEmulation");
        propertyName.assign("Property");
        processingName.assign("Processing");
        cardLocalName.assign("CardLocal");
        privateRootId.assign("TransEmulation");
        propertyRootName.assign("Property");
        processingRootName.assign("Processing");
        for (size_t i = 0; i < unitNames.size(); ++i) {
            char name[4] = {'Z', 'X', char('0' + i), 0};
            unitNames[i].assign(name);
        }
        privateRootLimit = 1;
        unitCounts = {1, 1, 6};
        cardModel.assign("ZX24-TP-SHEEN");
        privateDescriptor.assign("TransEmulation.xml");
        emulationName.assign("DT Dual");
        changedAddressLimit = 128;
        exportBufferSize = 10240;
        setLevels(levels, 0, {0, 0, 0, 1, 1, 1, 2, 1, 3, 2, 2, 2, 3});
        setLevels(levels, 13, {0, 1, 2, 2, 2, 2, 0, 1, 2, 3});
        setLevels(levels, 38, {0, 1, 2, 2, 2, 3, 3, 4});
        assignAll(privatePaths, {"PlugIn", "PlugIn/PluginName", "PlugIn/SlotSize", "PlugIn/ItemNum", "PlugIn/LR",
                                 "PlugIn/LR/LibraryName", "PlugIn/LR/Bypass", "PlugIn/LR/TempoAssign",
                                 "PlugIn/LR/Parameter/Value"},
                  2);
        assignAll(inputPortPaths, {"InputPort", "InputPort/HeadAmp/48V", "InputPort/HeadAmp/Gain"});
        assignAll(configurationPaths, {"Configuration", "Configuration/Slot", "Configuration/Slot/Trestle",
                                       "Configuration/Slot/Trestle/CardName"});
        assignAll(cardPaths, {"Specification", "UnitStatus", "Trestle/InputPort", "Trestle/InputPort/Sheen",
                              "Trestle/InputPort/Sheen/On", "Trestle/InputPort/Sheen/Texture",
                              "Trestle/InputPort/Sheen/Type"});
        return 0;
    }
    return kFailed;
}

} // namespace Kestrel::MMS

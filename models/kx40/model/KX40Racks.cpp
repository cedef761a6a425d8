// The engine knows eight effect racks (0..7) and eight Coral racks (12..19)
// of one plug-in each; the KX40 packs plug-ins of several slot sizes into 24
// Coral racks of 16 positions. A source is searched, a target is packed.
#include <cstring>

#include "KX40Mixer.h"
#include "Kx40ModelLog.h"
#include "Kx40NamingData.h"
#include "Kx40Parameters.h"
#include "utilities/Exceptions.h"

namespace kx40 {
namespace {

constexpr int kCoralRacks = 24;
constexpr int kRackPositions = 16;
constexpr int kGeqRacks = 48;
constexpr int kEffectNameList = 14;
constexpr int kCoralNameList = 16;

QString coralLeaf(int rack, int slot, const char* leaf) {
    return QStringLiteral("/CoralRack/CoralRack2:%1/PlugIn:%2/%3").arg(rack).arg(slot).arg(QLatin1String(leaf));
}

QString geqLeaf(int rack, const char* leaf) {
    return QStringLiteral("/Mixing/GEQRack2:%1/%2").arg(rack).arg(QLatin1String(leaf));
}

// True when the text is one of the list's texts before its first empty one.
bool inNameList(int list, const std::string& text) {
    if (text.empty())
        return false;
    const data::EnumList& rows = data::kEnumLists[list];
    for (std::size_t i = 0; i < rows.size; ++i) {
        if (!rows.rows[i].text || !*rows.rows[i].text)
            return false;
        if (text == rows.rows[i].text)
            return true;
    }
    return false;
}

}  // namespace

int KX40Mixer::pluginSlotSize(const std::string& name) const {
    const std::optional<Kx40::PluginTypeInfo> type = console_.pluginType(name);
    return type ? type->slotSize : 0;
}

bool KX40Mixer::getPluginRackAllocation(std::array<unsigned char, 16>& map, int rack) {
    // A map that starts free keeps an unknown plug-in from leaving stale heads.
    map.fill(0);
    if (rack < 0 || rack >= kCoralRacks)
        return false;
    int covered = 0;
    for (int position = 0; position < kRackPositions; ++position) {
        if (covered > 0) {
            map[position] = 1;
            --covered;
            continue;
        }
        const std::string name = readText(coralLeaf(rack, position, "PluginName:0"));
        if (name.empty())
            continue;
        const int size = pluginSlotSize(name);
        if (size <= 0) {
            qCDebug(kx40ModelLog, "getPluginSlotSize(%s) ERROR in rack %d", name.c_str(), rack);
            return false;
        }
        map[position] = 2;
        covered = size - 1;
    }
    return true;
}

bool KX40Mixer::isEffectPluginAt(int rack, int slot) {
    if (rack < 0 || rack >= kCoralRacks || slot < 0 || slot >= kRackPositions)
        return false;
    return inNameList(kEffectNameList, readText(coralLeaf(rack, slot, "PluginName")));
}

bool KX40Mixer::isCoralPluginAt(int rack, int slot) {
    if (rack < 0 || rack >= kCoralRacks || slot < 0 || slot >= kRackPositions)
        return false;
    return inNameList(kCoralNameList, readText(coralLeaf(rack, slot, "PluginName")));
}

bool KX40Mixer::isQ58PluginAt(int rack, int slot) {
    if (rack < 0 || rack >= kCoralRacks || slot < 0 || slot >= kRackPositions)
        return false;
    const std::string name = readText(coralLeaf(rack, slot, "PluginName"));
    return name == "Q58 Dual" || name == "Q58 St";
}

void KX40Mixer::getEffRackNo(bool kindA) {
    std::array<int, 8>& racks = kindA ? effRackNoA_ : effRackNoB_;
    std::array<int, 8>& slotNos = kindA ? effSlotNoA_ : effSlotNoB_;
    racks.fill(-1);
    slotNos.fill(-1);
    int n = 0;
    const int first = kindA ? 0 : 12;
    for (int rack = first; rack < first + 12 && n < 8; ++rack) {
        std::array<unsigned char, 16> map{};
        if (!getPluginRackAllocation(map, rack))
            note("Coral rack " + std::to_string(rack + 1) +
                 " holds a plug-in of unknown size: the plug-ins after it in that rack were not read");
        for (int s = 0; s < kRackPositions && n < 8; ++s) {
            if (map[s] != 2)
                continue;
            if (kindA) {
                if (isEffectPluginAt(rack, s)) {
                    racks[n] = rack;
                    slotNos[n] = s;
                    ++n;
                }
            } else if (isCoralPluginAt(rack, s)) {
                // A Q58 stands for two engine racks, starting on an even one.
                if (isQ58PluginAt(rack, s)) {
                    if (n % 2)
                        ++n;
                    if (n >= 8)
                        break;
                    racks[n] = rack;
                    slotNos[n] = s;
                    n += 2;
                } else {
                    racks[n] = rack;
                    slotNos[n] = s;
                    ++n;
                }
            }
        }
    }
}

void KX40Mixer::stageAndPack(const std::string& name, int index) {
    if (name == "/CoralRack/CoralRack2/PlugIn:0/SlotSize" && index >= 0 && index <= 7) {
        if (!effRackMappingDoneA_) {
            for (int k = 0; k < 8; ++k) {
                effRackNoA_[k] = k;
                effSlotNoA_[k] = 0;
            }
            effRackMappingDoneA_ = true;
        }
    } else if (name.find("/CoralRack/CoralRack2/PlugIn:0/PluginName") != std::string::npos && index >= 12) {
        if (!effRackMappingDoneB_) {
            for (int k = 0; k < 8; ++k) {
                effRackNoB_[k] = 12 + k;
                effSlotNoB_[k] = 0;
            }
            effRackMappingDoneB_ = true;
        }
    } else if (name.find("/CoralRack/CoralRack2/PlugIn:0/LR:0/Bypass:0") != std::string::npos) {
        if (!effRackNoAValid_ && index >= 0 && index <= 7) {
            setEffRackNo(true);
            effRackMappingDoneA_ = false;
            effRackNoAValid_ = true;
        }
        if (!effRackNoBValid_ && index >= 12 && index <= 19) {
            setEffRackNo(false);
            effRackMappingDoneB_ = false;
            effRackNoBValid_ = true;
        }
    }
}

void KX40Mixer::setEffRackNo(bool kindA) {
    std::array<int, 8>& racks = kindA ? effRackNoA_ : effRackNoB_;
    std::array<int, 8>& slotNos = kindA ? effSlotNoA_ : effSlotNoB_;
    const int base = kindA ? 0 : 12;
    int currentRack = base;
    int previousPosition = 0;
    int previousSize = 0;
    int failed = 0;
    // The engine rack each plug-in takes when this file is read again: the
    // KX40 keeps no empty rack between plug-ins, so one after a gap moves up.
    int readBack = 0;
    for (int k = 0; k < 8; ++k) {
        // After staging, entry k names the staging slot.
        OVariant sizeValue;
        int size = 0;
        if (racks[k] >= 0 && readValue(coralLeaf(racks[k], 0, "SlotSize:0"), sizeValue))
            size = static_cast<int32_t>(sizeValue.getInteger());
        if (size <= 0) {
            racks[k] = -1;
            slotNos[k] = -1;
        } else {
            const std::string plugin = readText(coralLeaf(base + k, 0, "PluginName:0"));
            if (!kindA && (plugin == "Q58 Dual" || plugin == "Q58 St") && readBack % 2)
                ++readBack;
            if (readBack != k)
                noteMovedRack(kindA, plugin, k, readBack);
            readBack += !kindA && (plugin == "Q58 Dual" || plugin == "Q58 St") ? 2 : 1;
            int rack = currentRack;
            int position = previousPosition + previousSize;
            if (position >= kRackPositions || position + size > kRackPositions) {
                rack = currentRack + 1;
                position = 0;
            }
            racks[k] = rack;
            slotNos[k] = position;
            currentRack = rack;
            previousPosition = position;
            previousSize = size;
        }
        for (const char* leaf : {"SlotSize:0", "PluginName:0", "LR:0/Parameter:0/Value:0"}) {
            const QString staged = coralLeaf(base + k, 0, leaf);
            OVariant value;
            const bool read = readValue(staged, value);
            OVariant initial;
            if (console_.getDefaultValue(staged.toStdString(), initial).ok() && initial.isValid())
                writeValue(staged, initial, nullptr);
            if (racks[k] == -1 || !read)
                continue;
            if (racks[k] >= kCoralRacks || !writeValue(coralLeaf(racks[k], slotNos[k], leaf), value, nullptr))
                ++failed;
        }
    }
    if (failed)
        note(std::to_string(failed) + " values of the converted effect racks could not be placed in the Coral racks");
}

void KX40Mixer::noteMovedRack(bool kindA, const std::string& plugin, int from, int to) {
    const std::string kind = kindA ? "effect rack " : "Coral rack ";
    const std::string text = "\"" + plugin + "\" of " + kind + std::to_string(from + 1) + " comes back from the KX40 in " +
                             kind + std::to_string(to + 1) + ": the KX40 keeps no empty rack before it";
    if (movedNoted_.insert(text).second)
        note(text);
}

bool KX40Mixer::setGEQParameter(int rack) {
    bool ok = false;
    const std::string type = readText(geqLeaf(rack, "Type:0"), &ok);
    int slotSize = 0;
    int items = 0;
    bool keep = ok;
    if (!ok) {
    } else if (type == "31BandGEQ") {
        slotSize = items = 1;
    } else if (type == "Vario15GEQ" || type == "8BandPEQ") {
        slotSize = 1;
        items = 2;
    } else if (type == "Automixer32" && rack == 0) {
        slotSize = 16;
        items = 1;
    } else if (type == "Automixer64" && rack == 0) {
        slotSize = 32;
        items = 1;
    } else {
        keep = false;
    }
    bool written = writeValue(geqLeaf(rack, "SlotSize:0"), OVariant(slotSize), nullptr);
    written = writeValue(geqLeaf(rack, "ItemNum:0"), OVariant(items), nullptr) && written;
    if (!keep)
        written = writeValue(geqLeaf(rack, "Type:0"), OVariant("", 0), nullptr) && written;
    if (!written)
        qCDebug(kx40ModelLog, "setGEQParameter[%d] ERROR", rack);
    return written;
}

void KX40Mixer::setGEQRacksParameter() {
    int failed = 0;
    for (int rack = 0; rack < kGeqRacks; ++rack)
        if (!setGEQParameter(rack))
            ++failed;
    if (failed)
        note("The size of " + std::to_string(failed) + " GEQ racks could not be brought up to date");
}

bool KX40Mixer::setPluginRackParameter(int rack, int slot) {
    const std::string name = readText(coralLeaf(rack, slot, "PluginName:0"));
    const std::optional<Kx40::PluginTypeInfo> type = console_.pluginType(name);
    if (type) {
        bool ok = writeValue(coralLeaf(rack, slot, "SlotSize:0"), OVariant(static_cast<unsigned>(type->slotSize)),
                             nullptr);
        ok = writeValue(coralLeaf(rack, slot, "ItemNum:0"), OVariant(static_cast<unsigned>(type->instances)),
                        nullptr) &&
             ok;
        return ok;
    }
    bool ok = writeValue(coralLeaf(rack, slot, "PluginName:0"), OVariant("", 0), nullptr);
    ok = writeValue(coralLeaf(rack, slot, "SlotSize:0"), OVariant(0), nullptr) && ok;
    ok = writeValue(coralLeaf(rack, slot, "ItemNum:0"), OVariant(0), nullptr) && ok;
    if (!name.empty())
        note("The unknown plug-in \"" + name + "\" was taken out of Coral rack " + std::to_string(rack + 1));
    return ok && name.empty();
}

void KX40Mixer::setPluginRacksParameter() {
    int failed = 0;
    for (int rack = 0; rack < kCoralRacks; ++rack) {
        std::array<unsigned char, 16> map{};
        getPluginRackAllocation(map, rack);
        for (int s = 0; s < kRackPositions; ++s)
            if (map[s] == 2 && !setPluginRackParameter(rack, s))
                ++failed;
    }
    if (failed)
        qCDebug(kx40ModelLog, "setPluginRacksParameter ERROR (%d)", failed);
}

}  // namespace kx40

// Values: from the engine's (name, index) to an address of the console's
// parameter memory, with the rules where the KX40 departs from the plain
// address: stereo input pairs, relations, the surround bus assignment, GEQ
// racks that hold an automixer, and the Coral racks.
#include "KX40Mixer.h"
#include "Kx40EnumTexts.h"
#include "Kx40ModelLog.h"
#include "Kx40Parameters.h"
#include "utilities/Exceptions.h"

#include <cstdint>
#include <cstring>

namespace kx40 {
namespace {

constexpr const char* kGeqTypeName = "/Mixing/GEQRack2/Type:0";
constexpr int kEmptyPluginValue = 61;  // the empty name in the plug-in name lists

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Equal texts, compared in place (the label of every read is checked).
inline bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// ---- console access ----

bool KX40Mixer::readValue(const QString& address, OVariant& out) { return readValue(address.toStdString(), out); }

bool KX40Mixer::readValue(const std::string& address, OVariant& out) {
    const Kx40::ConsoleResult r = console_.getValue(address, out);
    if (r.ok() && out.isValid())
        return true;
    qCDebug(kx40ModelLog, "getModelValue ERROR %s", address.c_str());
    out = OVariant();
    return false;
}

bool KX40Mixer::readValue(KeptRead& read, OVariant& out) {
    if (!read.resolved) {
        read.resolved = true;
        if (!console_.findValueIds(read.address, read.ids).ok())
            read.ids = {};
    }
    if (!read.ids.empty()) {
        if (console_.getValueByIds(read.ids, out).ok() && out.isValid())
            return true;
        // Ids the console does not take (any more) are asked for again at the
        // next read; this read goes by the text, which decides.
        read.ids = {};
        read.resolved = false;
    }
    return readValue(read.address, out);
}

std::string KX40Mixer::readText(KeptRead& read, bool* ok) {
    OVariant value;
    const bool done = readValue(read, value) && value.getType() == OVariant::TYPE_STRING;
    if (ok)
        *ok = done;
    return done ? std::string(value.getString()) : std::string();
}

bool KX40Mixer::writeValue(const QString& address, const OVariant& value, const char* what) {
    return writeValue(address.toStdString(), value, what);
}

bool KX40Mixer::writeValue(const std::string& address, const OVariant& value, const char* what) {
    keepResetValue(address);
    const Kx40::ConsoleResult r = console_.setValue(address, value);
    if (r.ok())
        return true;
    qCDebug(kx40ModelLog, "setModelValue ERROR %s: %s", address.c_str(), r.message.c_str());
    if (what)
        note(std::string("The ") + what + " could not be written to the console (" + address + ")");
    return false;
}

std::string KX40Mixer::readText(const QString& address, bool* ok) { return readText(address.toStdString(), ok); }

std::string KX40Mixer::readText(const std::string& address, bool* ok) {
    OVariant value;
    const bool read = readValue(address, value) && value.getType() == OVariant::TYPE_STRING;
    if (ok)
        *ok = read;
    return read ? std::string(value.getString()) : std::string();
}

// ---- reading (source side) ----

bool KX40Mixer::pairIntact(int index, int own, int partner) const {
    return (index % 2 == 0) ? (own == 128 && partner == 1) : (own == 1 && partner == 128);
}

// The TQ keeps one digital gain and one delay per stereo input: of a pair
// whose channels differ only the second channel's value goes over, and the
// run says so once a pair and scene.
void KX40Mixer::nameSplitPair(ReadName& kind, int even) {
    static const struct {
        const char* name;
        const char* what;
    } kOnePerInput[] = {{"/Mixing/InputChannel/Input/Gain/72-87", "digital gains"},
                        {"/Mixing/InputChannel/Delay/Time/72-87", "delays"}};
    for (const auto& row : kOnePerInput) {
        if (kind.name != row.name)
            continue;
        OVariant first, second;
        if (!readValue(readAddress(kind, even), first) || !readValue(readAddress(kind, even + 1), second) ||
            first.getInteger() == second.getInteger())
            return;
        const std::string text = "inputs " + std::to_string(even + 1) + " and " + std::to_string(even + 2) +
                                 " hold different " + row.what + ": the TQ keeps one per stereo input, that of input " +
                                 std::to_string(even + 2) + " is carried";
        if (splitPairsNamed_.insert(text).second)
            note(text);
    }
}

// Defined inline: it is used here alone, on every read.
[[gnu::always_inline]] inline KX40Mixer::ReadName& KX40Mixer::readName(IParameter* parameter) {
    const std::string& name = parameter->GetIdString();
    // A scene reads each parameter object thousands of times, one index after
    // the other and between the reads of the selectors it depends on.
    const SeenRead& seen = seenReads_[(reinterpret_cast<std::uintptr_t>(parameter) >> 4) % kSeenReads];
    if (seen.parameter == parameter && sameText(seen.kind->name, name))
        return *seen.kind;
    return readNameSlow(parameter, name);
}

KX40Mixer::ReadName& KX40Mixer::readNameSlow(IParameter* parameter, const std::string& name) {
    SeenRead& seen = seenReads_[(reinterpret_cast<std::uintptr_t>(parameter) >> 4) % kSeenReads];
    auto found = readNames_.find(parameter);
    if (found != readNames_.end() && found->second.name == name) {
        seen = {parameter, &found->second};
        return found->second;
    }
    // New, or a parameter object of another label at a freed one's address:
    // its entry is made anew in place (entries are never removed, so the
    // kept pointers stay good and each is checked against its label).
    ReadName kind;
    kind.name = name;
    kind.automixer = contains(name, "/Mixing/TollandAutomixer/");
    kind.inputChannel = contains(name, "/Mixing/InputChannel") || contains(name, "/Setup/InputChannel/MuteSafe");
    kind.panType = contains(name, "/Mixing/InputChannel/ToStereo:0/PanType/72-87");
    kind.geq = contains(name, "/Mixing/GEQRack2");
    kind.coral = contains(name, "/CoralRack/CoralRack2/PlugIn");
    kind.pluginName = contains(name, "/CoralRack/CoralRack2/PlugIn:0/PluginName");
    kind.enumList = enumListOf(name);
    ReadName& kept = readNames_[parameter];
    kept = std::move(kind);
    seen = {parameter, &kept};
    return kept;
}

// The address text of a (parameter, index) depends on nothing else, so it is
// built once, and its node ids are asked for once; an index far outside any
// console array is built each time.
KX40Mixer::KeptRead& KX40Mixer::readAddress(ReadName& kind, int index) {
    constexpr int kKeptIndices = 1024;
    const auto build = [&] {
        return kind.automixer ? GetAddressName2(q(kind.name), index).toStdString() : GetAddressText(kind.name, index);
    };
    if (index < 0 || index >= kKeptIndices) {
        unkeptAddress_ = KeptRead{};
        unkeptAddress_.address = build();
        unkeptAddress_.resolved = true;  // read by its text
        return unkeptAddress_;
    }
    if (kind.addresses.size() <= static_cast<size_t>(index))
        kind.addresses.resize(static_cast<size_t>(index) + 1);
    KeptRead& read = kind.addresses[static_cast<size_t>(index)];
    if (!read.made) {
        read.address = build();
        read.made = true;
    }
    return read;
}

// The rack and slot of a Coral rack index change with the show, and the
// address is read by its text; the text is built again only when they do.
KX40Mixer::KeptRead& KX40Mixer::pluginAddress(ReadName& kind, int index, int rack, int slot) {
    const size_t at = static_cast<size_t>(index);  // 0 to 19, as the callers check
    if (kind.plugins.size() <= at)
        kind.plugins.resize(at + 1);
    ReadName::PluginRead& kept = kind.plugins[at];
    if (!kept.made || kept.rack != rack || kept.slot != slot) {
        kept.read = KeptRead{};
        kept.read.address = GetAddressNamePlugin(q(kind.name), rack, slot).toStdString();
        kept.read.resolved = true;  // read by its text
        kept.rack = rack;
        kept.slot = slot;
        kept.made = true;
    }
    return kept.read;
}

int KX40Mixer::GetValue(IParameter* parameter, int index, int subIndex) {
    if (!parameter)
        return 0;
    ReadName& kind = readName(parameter);

    if (stinPairValues_[0] != -1 && kind.inputChannel && index >= 72 && index <= 87) {
        const int own = stinPairValues_[index - 72];
        const int partner = stinPairValues_[(index % 2 == 0 ? index + 1 : index - 1) - 72];
        if (!pairIntact(index, own, partner)) {
            // What a broken pair holds is not carried. Where that drops a value
            // of a scene or the current memory, the run says so once a pair.
            const int instead = kind.panType ? 0 : GetDefaultValue(parameter, index, subIndex);
            const int even = index - index % 2;
            if (!readingLibraryEntry_ && !brokenPairsNamed_.count(even)) {
                OVariant held;
                if (readValue(readAddress(kind, index), held) && valueAsInt(kind.enumList, held) != instead) {
                    brokenPairsNamed_.insert(even);
                    note("inputs " + std::to_string(even + 1) + " and " + std::to_string(even + 2) +
                         " are not a stereo pair, so what they hold was not carried over; the KX40's defaults "
                         "were written in its place.");
                }
            }
            return instead;
        }
        // As with a broken pair, the pairs around an entry's one channel are
        // none of the entry's.
        if (index % 2 == 0 && !readingLibraryEntry_)
            nameSplitPair(kind, index);
    }

    // The kept read of an index whose address was made before (what
    // readAddress answers then), without a call.
    const auto keptAt = [&kind, this](int at) -> KeptRead& {
        if (at >= 0 && static_cast<size_t>(at) < kind.addresses.size()) {
            KeptRead& kept = kind.addresses[static_cast<size_t>(at)];
            if (kept.made)
                return kept;
        }
        return readAddress(kind, at);
    };
    // Taken after the pair's reads, which may grow the parameter's table.
    KeptRead* read = &keptAt(index);

    // An automixer on rack 0 moves only the racks from 8 on: below them the
    // rack's type decides nothing and is not read.
    if (kind.geq && index >= 8) {
        if (geqRack0Type_.address.empty())
            geqRack0Type_.address = GetAddressName(QString::fromLatin1(kGeqTypeName), 0).toStdString();
        // Read at every GEQ read: anything that recalls, loads or writes can
        // change the rack's type.
        OVariant type;
        const bool typeRead = readValue(geqRack0Type_, type) && type.getType() == OVariant::TYPE_STRING;
        const char* rack0 = typeRead ? type.getString() : nullptr;
        const bool auto32 = rack0 && std::strcmp(rack0, "Automixer32") == 0;
        const bool auto64 = rack0 && std::strcmp(rack0, "Automixer64") == 0;
        int shifted = index;
        if (auto32)
            shifted = index + 8;
        else if (auto64)
            shifted = index + 24;
        if (shifted != index) {
            qCDebug(kx40ModelLog, " source Mixer ch change [%d -> %d] ", index, shifted);
            read = &keptAt(shifted);
        }
    }

    if (kind.coral) {
        if (kind.pluginName) {
            if (!effRackNoBValid_ && index >= 12 && index <= 19) {
                getEffRackNo(false);
                effRackNoBValid_ = true;
            } else if (!effRackNoAValid_ && index >= 0 && index <= 7) {
                getEffRackNo(true);
                effRackNoAValid_ = true;
            }
            if ((index >= 0 && index <= 7 && effRackNoA_[index] == -1) ||
                (index >= 12 && index <= 19 && effRackNoB_[index - 12] == -1))
                return kEmptyPluginValue;
        }
        // A rack without a plug-in holds no value: reading it as 0 would
        // overwrite the target's own value for a rack the KX40 does not use.
        // (The plug-in name above still reads as the empty slot.)
        if (index >= 0 && index <= 7) {
            if (effRackNoA_[index] == -1) {
                ++absentReads_;
                return 0;
            }
            read = &pluginAddress(kind, index, effRackNoA_[index], effSlotNoA_[index]);
        } else if (index >= 12 && index <= 19) {
            if (effRackNoB_[index - 12] == -1) {
                ++absentReads_;
                return 0;
            }
            read = &pluginAddress(kind, index, effRackNoB_[index - 12], effSlotNoB_[index - 12]);
        }
    }

    OVariant value;
    // A read by ids the console gave before, as readValue makes it, without
    // a call; anything else goes through readValue.
    bool got;
    if (read->resolved && !read->ids.empty()) {
        got = console_.getValueByIds(read->ids, value).ok() && value.isValid();
        if (!got) {
            read->ids = {};
            read->resolved = false;
            got = readValue(read->address, value);
        }
    } else {
        got = readValue(*read, value);
    }
    if (!got) {
        // Nothing is invented for a value the console did not give: the
        // converter of this position then writes nothing and says so.
        ++failedReads_;
        return 0;
    }
    if (value.getType() == OVariant::TYPE_INT || value.getType() == OVariant::TYPE_UINT)
        return static_cast<int32_t>(value.getInteger());
    return valueAsInt(kind.enumList, value);
}

int KX40Mixer::valueAsInt(int enumList, const OVariant& value) {
    if (value.getType() == OVariant::TYPE_STRING)
        return enumTextToValueInList(enumList, value.getString());
    if (value.getType() == OVariant::TYPE_INT || value.getType() == OVariant::TYPE_UINT)
        return static_cast<int32_t>(value.getInteger());
    return 0;
}

int KX40Mixer::rangeValue(IParameter* parameter, int index,
                          Kx40::ConsoleResult (Kx40::Kx40Console::*get)(const std::string&, OVariant&),
                          const char* message) {
    if (!parameter)
        return 0;
    const std::string name = parameter->GetIdString();
    OVariant value;
    const Kx40::ConsoleResult r = (console_.*get)(GetAddressName(q(name), index).toStdString(), value);
    if (!r.ok() || !value.isValid()) {
        qCDebug(kx40ModelLog, "%s", message);
        ++failedReads_;
        return 0;
    }
    if (value.getType() == OVariant::TYPE_STRING)
        return enumTextToValue(name, value.getString());
    if (value.getType() == OVariant::TYPE_INT || value.getType() == OVariant::TYPE_UINT)
        return static_cast<int32_t>(value.getInteger());
    return 0;
}

int KX40Mixer::GetMinValue(IParameter* parameter, int index, int) {
    return rangeValue(parameter, index, &Kx40::Kx40Console::getMinValue, "getModelMinValue ERROR");
}

int KX40Mixer::GetMaxValue(IParameter* parameter, int index, int) {
    return rangeValue(parameter, index, &Kx40::Kx40Console::getMaxValue, "getModelMaxValue ERROR");
}

int KX40Mixer::GetDefaultValue(IParameter* parameter, int index, int) {
    return rangeValue(parameter, index, &Kx40::Kx40Console::getDefaultValue, "getModelDefaultValue ERROR");
}

// ---- writing (target side) ----

std::pair<int, int> KX40Mixer::rangeOf(const std::string& address) {
    OVariant low, high;
    const bool read = console_.getMinValue(address, low).ok() && console_.getMaxValue(address, high).ok();
    const auto asInt = [](const OVariant& v, bool* ok) {
        *ok = v.getType() == OVariant::TYPE_INT || v.getType() == OVariant::TYPE_UINT;
        return *ok ? static_cast<int32_t>(v.getInteger()) : 0;
    };
    bool lowOk = false, highOk = false;
    std::pair<int, int> r{1, 0};  // no numeric range known: nothing is checked
    if (read) {
        const int lo = asInt(low, &lowOk), hi = asInt(high, &highOk);
        if (lowOk && highOk)
            r = {lo, hi};
    }
    return r;
}

bool KX40Mixer::withinRange(const std::string& address, int value, std::string* range) {
    auto known = ranges_.find(address);
    if (known == ranges_.end())
        known = ranges_.emplace(address, rangeOf(address)).first;
    const auto [lo, hi] = known->second;
    if (lo > hi || (value >= lo && value <= hi))
        return true;
    *range = std::to_string(lo) + ".." + std::to_string(hi);
    return false;
}

KX40Mixer::ParameterSlots& KX40Mixer::writeName(const IParameter* parameter, const std::string& name) {
    // A scene writes the indices of one parameter in a row.
    if (lastWrite_.first == parameter && lastWrite_.second->name == name)
        return *lastWrite_.second;
    ParameterSlots& known = slots_[parameter];
    if (known.name != name || !known.kindKnown) {  // new, or a parameter object of another name at a freed one's place
        known = ParameterSlots{};
        known.name = name;
        known.relation = name == "/Mixing/Matrix/Signal/Relation" || name == "/Mixing/Mix/Signal/Relation";
        known.surroundAssign = name == "/Mixing/Surround/BusAssign/Assign:0";
        known.geq = contains(name, "/Mixing/GEQRack2");
        if (known.geq) {
            static const char* const halved[] = {"/Mixing/GEQRack2/AB:0/PEQ",
                                                 "/Mixing/GEQRack2/AB:1/PEQ",
                                                 "/Mixing/GEQRack2/AB:0/On/PEQ",
                                                 "/Mixing/GEQRack2/AB:1/On/PEQ",
                                                 "/Mixing/GEQRack2/AB:0/NotchFilter",
                                                 "/Mixing/GEQRack2/AB:1/NotchFilter",
                                                 "/Mixing/GEQRack2/PEQLRLink"};
            for (const char* part : halved)
                known.geqHalved = known.geqHalved || contains(name, part);
        }
        known.geqType = name == kGeqTypeName;
        known.automixer = contains(name, "/Mixing/TollandAutomixer/");
        known.coral = contains(name, "/CoralRack/CoralRack2/PlugIn");
        known.mayHaveText = enumListOf(name) >= 0;
        known.linked = linkedParameterName(name);
        known.kindKnown = true;
    }
    lastWrite_ = {parameter, &known};
    return known;
}

KX40Mixer::WriteSlot* KX40Mixer::plainSlot(ParameterSlots& known, int index) {
    constexpr int kMostIndices = 4096;
    if (index < 0 || index >= kMostIndices)
        return nullptr;
    if (known.byIndex.size() <= static_cast<size_t>(index))
        known.byIndex.resize(index + 1);
    WriteSlot& slot = known.byIndex[index];
    if (!slot.made) {
        slot.address = GetAddressName(q(known.name), index).toStdString();
        slot.range = rangeOf(slot.address);
        slot.made = true;
    }
    return &slot;
}

bool KX40Mixer::writeValue(WriteSlot& slot, const OVariant& value) {
    keepResetValue(slot.address);
    if (!slot.resolved) {
        slot.resolved = true;
        if (!console_.findValueIds(slot.address, slot.ids).ok())
            slot.ids = {};
    }
    if (!slot.ids.empty()) {
        if (console_.setValueByIds(slot.ids, value).ok())
            return true;
        // Ids the console does not take (any more) are asked for again at the
        // next write; this write goes by the text, which decides. (A value the
        // memory refused is refused by the text too: the same write again.)
        slot.ids = {};
        slot.resolved = false;
    }
    return writeValue(slot.address, value, nullptr);
}

void KX40Mixer::SetValue(IParameter* parameter, int index, int value, int) {
    if (!parameter)
        return;
    openWrites();
    ParameterSlots& kind = writeName(parameter, parameter->GetIdString());
    const std::string& name = kind.name;
    const char* text = kind.mayHaveText ? valueToEnumText(name, value) : nullptr;
    // Pairs, racks, plug-ins and the automixer change more than the address
    // written: the next reset is a full one.
    if (kind.relation || kind.geq || kind.automixer || kind.coral)
        dropResetJournal();

    if (kind.relation && index % 2 == 0 && value == 1)
        value = 128;

    if (kind.surroundAssign) {
        int failed = 0;
        for (int k = 0; k < 6; ++k) {
            const int mix = (value >> (3 * k)) & 7;
            if (!writeValue(GetAddressName2(q(name), k), OVariant(0x02000000 + mix), nullptr))
                ++failed;
        }
        if (failed)
            throw new MixerException("Setting value error: " + std::to_string(failed) +
                                         " surround bus assignments were refused",
                                     kMixerId, 0);
        return;
    }

    if (kind.geq) {
        if (kind.geqHalved) {
            qCDebug(kx40ModelLog, " destination Mixer ch change [%d -> %d] ", index, index / 2);
            index /= 2;
        }
        if (index > 3) {
            const auto rackType = [this](int rack) -> std::string {
                KeptRead& type = geqWriteType_[rack == 0 ? 0 : 1];
                if (type.address.empty())
                    type.address = GetAddressName(QString::fromLatin1(kGeqTypeName), rack).toStdString();
                return readText(type);
            };
            const bool rack0Auto32 = rackType(0) == "Automixer32";
            int shift = 0;
            if (kind.geqType) {
                if (rack0Auto32 && value != 5)
                    shift = index == 4 ? 12 : (rackType(4) == "Automixer32" ? 8 : 12);
            } else if (rack0Auto32) {
                shift = rackType(4) == "Automixer32" ? (index > 7 ? 8 : 0) : 12;
            }
            if (shift) {
                qCDebug(kx40ModelLog, " destination Mixer ch change [%d -> %d] ", index, index + shift);
                index += shift;
            }
        }
    }

    std::string own;
    const std::string* address = &own;
    WriteSlot* slot = nullptr;
    std::pair<int, int> known{1, 0};
    bool rangeKnown = false;
    if (kind.automixer) {
        own = GetAddressName2(q(name), index).toStdString();
    } else if (kind.coral) {
        stageAndPack(name, index);
        if (index >= 0 && index <= 7) {
            if (effRackNoA_[index] == -1)
                return;
            own = GetAddressNamePlugin(q(name), effRackNoA_[index], effSlotNoA_[index]).toStdString();
        } else if (index >= 12 && index <= 19) {
            if (effRackNoB_[index - 12] == -1)
                return;
            own = GetAddressNamePlugin(q(name), effRackNoB_[index - 12], effSlotNoB_[index - 12]).toStdString();
        } else {
            throw new MixerException("Setting value error: no Coral rack for index " + std::to_string(index), kMixerId,
                                     0);
        }
    } else if ((slot = plainSlot(kind, index))) {
        address = &slot->address;
        known = slot->range;
        rangeKnown = true;
    } else {
        own = GetAddressName(q(name), index).toStdString();
    }

    // The console's memory cuts a number beyond its range to the limit
    // without a word; such a value is refused instead, so the run names it.
    std::string range;
    const bool inRange = text || (rangeKnown ? (known.first > known.second ||
                                                (value >= known.first && value <= known.second))
                                             : withinRange(*address, value, &range));
    if (!inRange) {
        if (range.empty())
            range = std::to_string(known.first) + ".." + std::to_string(known.second);
        throw new MixerException("Setting value error: " + std::to_string(value) + " is beyond the KX40's range " +
                                     range,
                                 kMixerId, 0);
    }
    const OVariant written = text ? OVariant(text, OVariant::MAX_STRING) : OVariant(static_cast<int>(value));
    if (!(slot ? writeValue(*slot, written) : writeValue(*address, written, nullptr)))
        throw new MixerException("Setting value error", kMixerId, 0);

    if (text && dynamicsDefaultsIdle_) {
        if (const char* linked = kind.linked)
            if (!writeValue(GetAddressName(QString::fromLatin1(linked), index), written, nullptr))
                note(std::string("The linked value ") + linked + " could not follow " + name);
    }
}

}  // namespace kx40

// What happens around each converted scene or entry: the memory reset, the
// dynamics defaults before a store, and the name lists that travel as texts.
#include <memory>

#include <QStringList>

#include "KX40Mixer.h"
#include "Kx40ModelLog.h"
#include "Kx40EnumTexts.h"
#include "Kx40Parameters.h"
#include "mixport/IConversionDescription.h"
#include "utilities/Exceptions.h"

namespace kx40 {
namespace {

struct NameRow {
    const char* tqLabel;
    const char* kx40Name;
};

constexpr NameRow kNameParameterTable[] = {
    {"kNameInputChannel/kNameShort1", "/Mixing/InputChannel/Label:0/Name:0"},
    {"kNameMatrixModule/kNameShort1", "/Mixing/Matrix/Label:0/Name:0"},
    {"kNameMixModule/kNameShort1", "/Mixing/Mix/Label:0/Name:0"},
    {"kNameStereoOutModule/kNameShort1", "/Mixing/Stereo/Label:0/Name:0"},
    {"kDCAName/kNameShort1", "/Mixing/DCA/Label:0/Name:0"},
    {"kSceneMuteGroupName/kNameShort1", "/Mixing/Mute/Label:0/Name:0"},
    {"kEffect/kTitle1", "/CoralRack/CoralRack2/PlugIn:0/LR:0/LibraryName"},
    {"kCoralEffect/kCoralEffLibNameL1", "/CoralRack/CoralRack2/PlugIn:0/LR:0/LibraryName/PR"},
    {"kCoralEffect/kCoralEffLibNameR1", "/CoralRack/CoralRack2/PlugIn:0/LR:1/LibraryName/PR"},
};

constexpr const char* kEffectLibraryName = "/CoralRack/CoralRack2/PlugIn:0/LR:0/LibraryName";
constexpr const char* kCoralLibraryNameL = "/CoralRack/CoralRack2/PlugIn:0/LR:0/LibraryName/PR";
constexpr const char* kCoralLibraryNameR = "/CoralRack/CoralRack2/PlugIn:0/LR:1/LibraryName/PR";
constexpr const char* kRelation = "/Mixing/InputChannel/Signal/Relation";

bool isKx40FileType(const std::string& type) {
    return type == "KX40ALL" || type == "KX2ALL" || type == "KX40PART" || type == "KX2PART" || type == "HALDENKX";
}

struct DynamicsRow {
    const char* prefix;
    const char* parameter;
    int typeValue;
};

constexpr const char* P1 = "/Mixing/InputChannel/Dynamics:0/Bank:0/";

// A kept address is read by its node ids where the console gave them, else
// (or when that read fails) by its text.
bool readByIdsOrAddress(Kx40::Kx40Console& console, const Kx40::ValueIds& ids, const std::string& address,
                        OVariant& value) {
    return (!ids.empty() && console.getValueByIds(ids, value).ok()) || console.getValue(address, value).ok();
}

}  // namespace

const char* nameParameterPathForLabel(const std::string& label) {
    for (const NameRow& row : kNameParameterTable)
        if (label == row.tqLabel)
            return row.kx40Name;
    return nullptr;
}

void KX40Mixer::keepResetValue(const std::string& address) {
    ResetJournal& j = resetJournal_;
    if (!j.recording)
        return;
    if (const auto known = j.seen.find(address); known != j.seen.end()) {
        KeptResetValue& k = j.kept[known->second];
        if (k.written != j.window) {
            k.written = j.window;
            j.dirty.push_back(known->second);
        }
        return;
    }
    KeptResetValue k{address, OVariant(), {}, j.window};
    if (!console_.findValueIds(address, k.ids).ok())
        k.ids = {};
    const bool read = readByIdsOrAddress(console_, k.ids, address, k.value);
    if (!read || !k.value.isValid()) {
        // An address whose value cannot be read cannot be put back.
        dropResetJournal();
        return;
    }
    j.seen.emplace(address, j.kept.size());
    j.dirty.push_back(j.kept.size());
    j.kept.push_back(std::move(k));
}

void KX40Mixer::dropResetJournal() {
    resetJournal_.recording = false;
    resetJournal_.kept.clear();
    resetJournal_.seen.clear();
    resetJournal_.dirty.clear();
    resetJournal_.image = {};
}

bool KX40Mixer::restoreKeptResetValues() {
    ResetJournal& j = resetJournal_;
    if (!j.recording || !libraryEntryStored_) {
        dropResetJournal();
        return false;
    }
    // The values go back as the entry's values came in (inside the writes
    // that hold the console's links still), the last written first; what
    // the links make of them at the end is then read back.
    j.recording = false;
    bool restored = true;
    openWrites();
    for (auto it = j.dirty.rbegin(); it != j.dirty.rend() && restored; ++it) {
        KeptResetValue& k = j.kept[*it];
        restored = (!k.ids.empty() && console_.setValueByIds(k.ids, k.value).ok()) ||
                   console_.setValue(k.address, k.value).ok();
    }
    closeWrites();
    for (auto it = j.dirty.begin(); it != j.dirty.end() && restored; ++it) {
        KeptResetValue& k = j.kept[*it];
        OVariant now;
        restored = readByIdsOrAddress(console_, k.ids, k.address, now) &&
                   now == k.value;
    }
    // A link or console rule may have changed addresses the entry never
    // wrote: only a memory equal to the full reset's in every byte counts.
    bool same = false;
    if (restored && (!console_.compareMemoryImage(j.image, same).ok() || !same))
        restored = false;
    if (!restored) {
        dropResetJournal();
        return false;
    }
    // The memory is as the full reset left it: every address kept so far
    // holds its kept value, and the next entry's writes are kept from here.
    j.dirty.clear();
    ++j.window;
    j.recording = true;
    return true;
}

void KX40Mixer::ResetMixerMemory(IConversionDescription* description) {
    // Within a conversion's library entries, the memory is put back to what
    // the last full reset left instead of recalling the initial scene again
    // for every entry: only the addresses written since then can differ.
    if (restoreKeptResetValues()) {
        ++partialResets_;
        forgetNotesOfTheMemory();
        SetStinPairValue();
        return;
    }
    dropResetJournal();
    if (!firstReset_ || avoidedScene_ != -1)
        SetCurrentSceneMemory(0);
    firstReset_ = false;
    ++fullResets_;

    IConversionSource* source = description ? description->source() : nullptr;
    const std::string type = source ? source->type() : std::string();
    if (!isKx40FileType(type)) {
        // A foreign source knows nothing of the KX40's mono buses, and its
        // stereo inputs are always pairs: every one of the eight is made a
        // pair here, the first and the last too, whatever the console's
        // default show holds, or their values would not be carried.
        try {
            const std::unique_ptr<IParameter> mono(CreateParameter("/Mixing/Stereo/Mono:0"));
            SetValue(mono.get(), 2, 1, 0);
            SetValue(mono.get(), 3, 1, 0);
            const std::unique_ptr<IParameter> relation(CreateParameter("/Mixing/InputChannel/Signal:0/Relation:0"));
            for (int i = 72; i <= 86; i += 2) {
                SetValue(relation.get(), i, 128, 0);
                SetValue(relation.get(), i + 1, 1, 0);
            }
        } catch (MixerException* raw) {
            const std::unique_ptr<MixerException> e(raw);
            note(std::string("The stereo input pairs and mono buses could not be set up (") + e->what() + ")");
        }
    }
    SetStinPairValue();
    // After a stored library entry, the next one's writes are kept from here,
    // against a copy of the memory as this reset left it (its own writes and
    // what the links made of them in).
    if (libraryEntryStored_) {
        closeWrites();
        resetJournal_.recording = console_.keepMemoryImage(resetJournal_.image).ok();
        if (!resetJournal_.recording)
            dropResetJournal();
    }
}

void KX40Mixer::SetStinPairValue() {
    // A scene's or the current memory's pairs are read from here on.
    readingLibraryEntry_ = false;
    for (int i = 72; i <= 87; ++i) {
        OVariant value;
        int v = 0;
        if (readValue(GetAddressName(QString::fromLatin1(kRelation), i), value) &&
            (value.getType() == OVariant::TYPE_INT || value.getType() == OVariant::TYPE_UINT))
            v = static_cast<int32_t>(value.getInteger());
        stinPairValues_[i - 72] = v;
    }
}

void KX40Mixer::SetDynamicsDefaultValue(const std::string& name, const std::string& typeName, int typeValue) {
    const std::unique_ptr<IParameter> parameter(CreateParameter(name));
    const std::unique_ptr<IParameter> type(CreateParameter(typeName));
    // Without the default there is nothing to reset to: a guessed 0 would
    // be written into every channel.
    OVariant initial;
    const Kx40::ConsoleResult read =
        console_.getDefaultValue(GetAddressName(QString::fromStdString(name), 0).toStdString(), initial);
    if (!read.ok() || !initial.isValid()) {
        note("The dynamics default of " + name + " could not be read; it was not applied");
        return;
    }
    const int value = initial.getType() == OVariant::TYPE_STRING ? enumTextToValue(name, initial.getString())
                                                                 : static_cast<int32_t>(initial.getInteger());
    int refused = 0;
    for (int i = parameter->GetStart(); i <= parameter->GetEnd(); ++i) {
        if (GetValue(type.get(), i, 0) == typeValue)
            continue;
        try {
            SetValue(parameter.get(), i, value, 0);
        } catch (MixerException* raw) {
            delete raw;
            ++refused;
        }
    }
    if (refused)
        note("The dynamics default of " + name + " could not be applied to " + std::to_string(refused) + " channels");
}

void KX40Mixer::SetDynamicsDefaultValue() {
    static const DynamicsRow p1Rows[] = {
        {P1, "Gate/Attack", 0},   {P1, "KX_Comp/Gain", 2},  {P1, "Gate/Decay", 0},        {P1, "Gate/Hold", 0},
        {P1, "KX_Comp/Knee", 2},  {P1, "Gate/Range", 0},    {P1, "KX_Comp/Ratio", 2},     {P1, "KX_Comp/Threshold", 2},
    };
    static const char* const compPrefixes[] = {
        "/Mixing/InputChannel/Dynamics:1/Bank:0/", "/Mixing/Matrix/Dynamics:0/Bank:0/",
        "/Mixing/Mix/Dynamics:0/Bank:0/", "/Mixing/Stereo/Dynamics:0/Bank:0/"};
    static const char* const compParameters[] = {"KX_Comp/Attack", "KX_Comp/Gain",  "KX_Comp/Release",
                                                 "KX_Comp/Knee",   "KX_Comp/Ratio", "KX_Comp/Threshold"};

    // Linked knees must not follow the defaults; restored however the rows end.
    struct Idle {
        bool& flag;
        explicit Idle(bool& f) : flag(f) { flag = false; }
        ~Idle() { flag = true; }
    } idle(dynamicsDefaultsIdle_);

    // One row that fails (a value the console refuses) does not keep the
    // others from their defaults; it is named instead.
    const auto apply = [&](const std::string& prefix, const char* parameter, int typeValue) {
        try {
            SetDynamicsDefaultValue(prefix + parameter, prefix + "Type", typeValue);
        } catch (MixerException* raw) {
            const std::unique_ptr<MixerException> e(raw);
            note("The dynamics default of " + prefix + parameter + " could not be applied (" + e->what() + ")");
        }
    };
    for (const DynamicsRow& row : p1Rows)
        apply(row.prefix, row.parameter, row.typeValue);
    for (const char* prefix : compPrefixes)
        for (const char* parameter : compParameters)
            apply(prefix, parameter, 2);
}

// ---- names ----

void KX40Mixer::GetNameParameterList(int list, QStringList& names) {
    if (list < 0 || list >= static_cast<int>(std::size(kNameParameterTable)))
        return;
    const char* name = kNameParameterTable[list].kx40Name;
    names.append(QString::fromLatin1(name));
    GetNameParameter(name, names);
}

void KX40Mixer::GetNameParameter(const std::string& name, QStringList& names) {
    if (!FindParameterRow(name))
        return;
    int first = 0, last = -1, firstSub = 0, lastSub = 0;
    LookupParameterRanges(name, first, last, firstSub, lastSub);
    const QString list = QString::fromStdString(name);
    const bool inputNames = name == "/Mixing/InputChannel/Label:0/Name:0";
    // A name list of channels is read again for every scene and library
    // entry: its addresses (and the console's node ids for them) are kept
    // with the engine parameters' in readNames_, under the list's own row of
    // the name table as key (never an engine parameter's address). The
    // rack's name lists depend on the show's rack and slot numbers and are
    // read by GetStrValue.
    ReadName* kept = nullptr;
    const bool plugin = name == kEffectLibraryName || name == kCoralLibraryNameL || name == kCoralLibraryNameR;
    for (const NameRow& row : kNameParameterTable) {
        if (plugin || name != row.kx40Name)
            continue;
        ReadName& kind = readNames_[reinterpret_cast<const IParameter*>(&row)];
        if (kind.name != name) {
            kind = ReadName{};
            kind.name = name;
        }
        kept = &kind;
        break;
    }
    // The channels 72-87 are stereo pairs: each name needs the relation of
    // its own channel and of its partner. Each relation is read once, when
    // the first of the two names asks for it (a pair's two names would
    // otherwise read both relations twice); a failed read stays failed.
    constexpr int kFirstPaired = 72;
    constexpr int kLastPaired = 87;
    struct Relation {
        bool asked = false;
        bool read = false;
        int32_t value = 0;
    };
    Relation relations[kLastPaired - kFirstPaired + 1];
    ReadName* relation = nullptr;
    const auto relationOf = [&](int channel) -> const Relation& {
        Relation& r = relations[channel - kFirstPaired];
        if (!r.asked) {
            r.asked = true;
            if (!relation) {
                // Kept as the names are, under the relation's own text as key.
                relation = &readNames_[reinterpret_cast<const IParameter*>(&kRelation)];
                if (relation->name != kRelation) {
                    *relation = ReadName{};
                    relation->name = kRelation;
                }
            }
            OVariant value;
            r.read = readValue(readAddress(*relation, channel), value);
            r.value = r.read ? static_cast<int32_t>(value.getInteger()) : 0;
        }
        return r;
    };
    for (int i = first; i <= last; ++i) {
        QString text;
        if (kept) {
            // As GetStrValue reads a name, by the kept address.
            KeptRead& read = readAddress(*kept, i);
            OVariant value;
            if (!readValue(read, value)) {
                ++failedReads_;
                note("A name could not be read from the console (" + read.address + ")");
            } else if (value.getType() == OVariant::TYPE_STRING) {
                text = QString::fromLatin1(value.getString());
            }
        } else {
            GetStrValue(list, i, text);
        }
        if (inputNames && i >= kFirstPaired && i <= kLastPaired) {
            const Relation& own = relationOf(i);
            const bool read = own.read && relationOf(i % 2 == 0 ? i + 1 : i - 1).read;
            if (!read || !pairIntact(i, own.value, relationOf(i % 2 == 0 ? i + 1 : i - 1).value))
                text = QStringLiteral("ch%1").arg(i + 1);
        }
        names.append(text);
    }
}

void KX40Mixer::SetNameParameterList(const QStringList& names) {
    if (names.isEmpty())
        return;
    const char* name = nameParameterPathForLabel(names.first().toStdString());
    if (!name)
        return;
    for (int j = 1; j < names.size(); ++j)
        SetStrValue(QString::fromLatin1(name), j - 1, names[j]);
}

void KX40Mixer::SetStrValue(const QString& name, int index, const QString& text) {
    QString address;
    if (name == QLatin1String(kEffectLibraryName) || name == QLatin1String(kCoralLibraryNameL) ||
        name == QLatin1String(kCoralLibraryNameR)) {
        const bool effect = name == QLatin1String(kEffectLibraryName);
        if (index < 0 || index >= 8)
            return;
        const int rack = effect ? effRackNoA_[index] : effRackNoB_[index];
        const int slot = effect ? effSlotNoA_[index] : effSlotNoB_[index];
        if (rack < 0 || rack > 23 || slot < 0 || slot > 15)
            return;
        address = GetAddressNamePlugin(name, rack, slot);
    } else {
        address = GetAddressName(name, index);
    }
    openWrites();
    const QByteArray bytes = text.toLatin1();
    if (!writeValue(address, OVariant(bytes.constData(), OVariant::MAX_STRING), nullptr))
        note("The name \"" + text.toStdString() + "\" could not be written (" + address.toStdString() + ")");
}

void KX40Mixer::GetStrValue(const QString& name, int index, QString& result) {
    result.clear();
    QString address;
    if (name == QLatin1String(kEffectLibraryName) || name == QLatin1String(kCoralLibraryNameL) ||
        name == QLatin1String(kCoralLibraryNameR)) {
        const bool effect = name == QLatin1String(kEffectLibraryName);
        const int k = effect ? index : index - 12;
        if (k < 0 || k >= 8)
            return;
        const int rack = effect ? effRackNoA_[k] : effRackNoB_[k];
        const int slot = effect ? effSlotNoA_[k] : effSlotNoB_[k];
        if (rack < 0 || rack > 23 || slot < 0 || slot > 15)
            return;
        address = GetAddressNamePlugin(name, rack, slot);
    } else {
        address = GetAddressName(name, index);
    }
    OVariant value;
    if (!readValue(address, value)) {
        ++failedReads_;
        note("A name could not be read from the console (" + address.toStdString() + ")");
        return;
    }
    if (value.getType() == OVariant::TYPE_STRING)
        result = QString::fromLatin1(value.getString());
}

void KX40Mixer::InitChName() {
    for (const char* name : {"/Mixing/InputChannel/Label:0/Name:0", "/Mixing/Matrix/Label:0/Name:0",
                             "/Mixing/Mix/Label:0/Name:0", "/Mixing/Stereo/Label:0/Name:0"})
        SetStrValue(QString::fromLatin1(name), 0, QString());
}

}  // namespace kx40

// Library entries: the engine's categories map onto the console's library
// lists, whose store and recall move one entry to and from the current memory.
#include <QStringLiteral>

#include "KX40LibraryTables.h"
#include "KX40Mixer.h"
#include "Kx40ModelLog.h"
#include "Kx40Parameters.h"
#include "mixport/IConversionDescription.h"
#include "utilities/Exceptions.h"

namespace kx40 {
namespace {

constexpr const char* kCoralName = "/CoralRack/CoralRack2:%1/PlugIn:%2/PluginName:0";

QString coralNameAddress(int rack) { return QString::fromLatin1(kCoralName).arg(rack).arg(0); }

int coralRackOf(int category) { return IsCoralRackLibraryCategory(category) ? 12 : 0; }

}  // namespace

int KX40Mixer::GetLibraryStagingIndex(int category) { return coralRackOf(category); }

int KX40Mixer::GetLibraryMax(int libraryIndex) {
    switch (libraryIndex) {
    case 5:
    case 6:
    case 7:
    case 8:
    case 22: return 199;
    default: return 100;
    }
}

int KX40Mixer::LibraryIndexToCategoryId(int libraryIndex) { return LibraryIndexToPlainCategory(libraryIndex); }

int KX40Mixer::LibraryIndexToCategoryId(int libraryIndex, IConversionDescription* description) {
    if (libraryIndex != 6 && libraryIndex != 22)
        return LibraryIndexToPlainCategory(libraryIndex);
    const bool eightBand = description && (description->option(QStringLiteral("Convert from 8Band PEQ Library")) == 1 ||
                                           description->option(QStringLiteral("Convert to 8Band PEQ Library")) == 1);
    if (libraryIndex == 22)
        return eightBand ? 60 : -1;
    return eightBand ? -1 : 60;
}

std::vector<int> KX40Mixer::GetLibrariesToConvert() { return LibrariesToConvert(); }

bool KX40Mixer::LibraryHasValidData(int libraryIndex, int entry) {
    const int type = LibraryIndexToLibraryType(libraryIndex);
    if (type < 0)
        return false;
    if (const auto kind = unreadableEntries_.find(type);
        kind != unreadableEntries_.end() && kind->second.count(entry + 1) != 0)
        return false;
    bool hasData = false;
    const Kx40::ConsoleResult r = console_.libraryItemHasData(type, entry, hasData);
    return r.ok() && hasData;
}

std::string KX40Mixer::GetTitle(int category, int entry) {
    const int type = CategoryToLibraryType(category);
    std::string title;
    const Kx40::ConsoleResult r = console_.libraryTitle(type, entry, title, 16);
    if (!r.ok())
        fail("The title of library entry " + std::to_string(entry) + " could not be read: " + r.message,
             static_cast<int>(r.code));
    if (title.size() > 16)
        title.resize(16);
    return title;
}

int KX40Mixer::titleListOf(int category) {
    const int type = CategoryToLibraryType(category);
    if (type != 29)
        return type;
    // The effect libraries are one list per effect type: the plug-in now
    // in the staging slot decides which.
    bool ok = false;
    const std::string name = readText(coralNameAddress(0), &ok);
    return ok ? EffectTypeOf(name.c_str()) : -1;
}

void KX40Mixer::SetTitle(const std::string& title, int category, int entry) {
    const int type = titleListOf(category);
    const Kx40::ConsoleResult r = console_.setLibraryTitle(type, entry - 1, title);
    if (!r.ok())
        fail("The title of library entry " + std::to_string(entry) + " could not be written: " + r.message,
             static_cast<int>(r.code));
}

bool KX40Mixer::dynamicsResetSpared(const std::optional<DynamicsOverReset>& last, const std::string& presetType) {
    // Only entries of the channel's first dynamics processor: a de-esser
    // entry goes to the other one and always takes the initial scene first.
    const auto deEsser = [](const std::string& type) { return type == "DE-ESSER"; };
    if (!spareDynamicsResets_ || !last || presetType.empty() || deEsser(last->presetType) || deEsser(presetType) ||
        last->stinPairs != stinPairValues_ || last->image.empty())
        return false;
    bool same = false;
    return console_.compareMemoryImage(last->image, same).ok() && same;
}

void KX40Mixer::recallEffectEntry(int type, int category, int entry) {
    const int rack = coralRackOf(category);
    const QString address = coralNameAddress(rack);
    if (!setRackAllocationRecallSafe(0))
        note("The rack allocation's recall-safe switch could not be switched off");
    if (!writeValue(address, OVariant("", 0), nullptr))
        fail("Library entry " + std::to_string(entry) + " could not be recalled: its effect rack cannot be emptied");
    setPluginRackParameter(rack, 0);
    const char* name = EffectNameOf(type);
    if (!name)
        fail("Library entry " + std::to_string(entry) + " could not be recalled: no effect of library type " +
             std::to_string(type));
    if (!writeValue(address, OVariant(name, OVariant::MAX_STRING), nullptr))
        fail("Library entry " + std::to_string(entry) + " could not be recalled: the effect " + name +
             " cannot be mounted");
    setPluginRackParameter(rack, 0);
    const Kx40::ConsoleResult r = console_.recallEffect(type, entry, rack);
    if (!r.ok())
        fail("Library entry " + std::to_string(entry) + " could not be recalled: " + r.message,
             static_cast<int>(r.code));
    effRackNoAValid_ = effRackNoBValid_ = false;
}

void KX40Mixer::SetCurrentLibraryMemory(std::string, int category, int entry, int, int* result) {
    // An entry holds one channel: the stereo inputs of the memory around it
    // are none of the entry's, so no pair of them is named while it is read.
    struct ReadingEntry {
        bool& flag;
        ~ReadingEntry() { flag = true; }
    } readingEntry{readingLibraryEntry_};
    // A recall changes the memory past what a partial reset puts back.
    dropResetJournal();
    std::optional<DynamicsOverReset> lastDynamics = std::move(dynamicsOverReset_);
    dynamicsOverReset_.reset();
    libraryEntryStored_ = false;
    switchOffRecallFilters();
    avoidCurrentSceneMemory();
    closeWrites();
    const int type = CategoryToLibraryType(category);
    std::string presetType;
    if (type >= 0) {
        const Kx40::ConsoleResult r = console_.libraryPresetType(type, entry, presetType);
        if (!r.ok())
            presetType.clear();
    }
    const std::string what = "Library entry " + std::to_string(entry) + " could not be recalled: ";
    const auto check = [&](const Kx40::ConsoleResult& r) {
        if (!r.ok())
            fail(what + r.message, static_cast<int>(r.code));
    };
    const auto setResult = [&](int v) {
        if (result)
            *result = v;
    };

    switch (type) {
    case 0:
        writeValue(QStringLiteral("/Mixing/InputChannel:0/PEQ/Select"), OVariant(0), "PEQ select");
        check(console_.recallEQ(0, entry, "InputChannel", presetType));
        break;
    case 1:
        if (category == 60) {
            writeValue(QStringLiteral("/Mixing/Mix:0/PEQ/Select"), OVariant(0), "PEQ select");
            check(console_.recallEQ(1, entry, "Mix", presetType));
        } else if (category == 63) {
            if (!writeValue(QStringLiteral("/Mixing/GEQRack2:0/Type:0"), OVariant("8BandPEQ", 16), nullptr))
                fail(what + "GEQ rack 0 cannot take an eight-band PEQ");
            setGEQParameter(0);
            check(console_.recallPEQonGEQ(entry, presetType));
        } else {
            setResult(-1);
        }
        break;
    case 2: {
        // A dynamics entry is recalled over the initial scene, so that
        // nothing of the memory before it is read as the entry's. Straight
        // after another entry for the same processor that was recalled so,
        // with the memory byte for byte as that recall left it, this recall
        // puts its own values over all that one's recall wrote (whatever
        // their types) and the initial scene in between would change
        // nothing read here: it is left out. Only a conversion reads entries
        // this way; nothing is stored from here.
        if (dynamicsResetSpared(lastDynamics, presetType)) {
            ++sparedDynamicsResets_;
            forgetNotesOfTheMemory();
        } else {
            SetCurrentSceneMemory(0);
        }
        const bool deEsser = presetType == "DE-ESSER";
        if (deEsser)
            setResult(1);
        check(console_.recallDynamics(entry, "InputChannel", deEsser, presetType));
        DynamicsOverReset recalled{presetType, stinPairValues_, {}};
        if (!presetType.empty() && console_.keepMemoryImage(recalled.image).ok())
            dynamicsOverReset_ = std::move(recalled);
        break;
    }
    case 3:
        if (!setRackAllocationRecallSafe(0))
            note("The rack allocation's recall-safe switch could not be switched off");
        if (!writeValue(QStringLiteral("/Mixing/GEQRack2:0/Type:0"),
                        OVariant(presetType.c_str(), OVariant::MAX_STRING), nullptr))
            fail(what + "GEQ rack 0 cannot take the type \"" + presetType + "\"");
        setGEQParameter(0);
        check(console_.recallGEQ(entry, presetType));
        break;
    case 6: {
        const Kx40::ConsoleResult r = console_.recallChannel(6, entry, "InputChannel");
        if (!r.ok()) {
            setResult(-1);
            fail(what + r.message, static_cast<int>(r.code));
        }
        InitChName();
        break;
    }
    case 7: {
        std::string kind;
        if (presetType.find("Mix") != std::string::npos) {
            kind = "Mix";
            setResult(0);
        } else if (presetType.find("Matrix") != std::string::npos) {
            kind = "Matrix";
            setResult(1);
        } else if (presetType.find("Stereo") != std::string::npos) {
            kind = "Stereo";
            setResult(2);
        } else {
            setResult(-1);
            break;
        }
        const Kx40::ConsoleResult r = console_.recallChannel(7, entry, kind);
        if (!r.ok()) {
            setResult(-1);
            fail(what + r.message, static_cast<int>(r.code));
        }
        InitChName();
        break;
    }
    default:
        if (type >= 29 && type <= 80)
            recallEffectEntry(type, category, entry);
        break;
    }
}

void KX40Mixer::StoreCurrentLibraryMemory(std::string, int category, int entry, int kind) {
    storeLibraryEntry(category, entry, kind, nullptr);
}

bool KX40Mixer::StoreTitledLibraryMemory(std::string, int category, int entry, int kind, const std::string& title) {
    return storeLibraryEntry(category, entry, kind, &title);
}

bool KX40Mixer::storeLibraryEntry(int category, int entry, int kind, const std::string* titled) {
    const int type = CategoryToLibraryType(category);
    if (type == -1)
        return false;
    closeWrites();
    const int item = entry - 1;
    const std::string what = "Failed to store library entry " + std::to_string(entry);
    const auto typeText = [&](const QString& address) {
        bool ok = false;
        const std::string text = readText(address, &ok);
        if (!ok)
            fail(what + ": its type could not be read");
        return text;
    };
    // The console stores under the title in the same request, which spares
    // the second write of the entry's file that setting the title makes.
    const std::string title = titled ? *titled : std::string();
    const auto store = [&](const Kx40::ConsoleResult& r) {
        if (!r.ok()) {
            // A refused request changed nothing: the entry is stored again
            // without its title by the caller.
            if (titled)
                return false;
            fail(what + ": " + r.message, static_cast<int>(r.code));
        }
        waitFor(Kx40::WaitProcessing::Store, what.c_str());
        libraryEntryStored_ = true;
        return true;
    };
    console_.setFinished(Kx40::WaitProcessing::Store, false);

    switch (type) {
    case 0:
        return store(console_.storeEQ(0, item, "InputChannel", title,
                                      typeText(QStringLiteral("/Mixing/InputChannel:0/PEQ:0/Bank:0/Type:0"))));
    case 1:
        if (category == 60)
            return store(
                console_.storeEQ(1, item, "Mix", title, typeText(QStringLiteral("/Mixing/Mix:0/PEQ:0/Bank:0/Type:0"))));
        if (category == 63)
            return store(
                console_.storePEQonGEQ(item, title, typeText(QStringLiteral("/Mixing/GEQRack2:0/AB:0/PEQ:0/Type:0"))));
        return false;
    case 2: {
        const char* channel = nullptr;
        int processor = 0;
        switch (kind) {
        case 0: channel = "InputChannel"; break;
        case 1: channel = "InputChannel"; processor = 1; break;
        case 2: channel = "Mix"; break;
        case 3: channel = "Matrix"; break;
        case 4: channel = "Stereo"; break;
        default: return false;
        }
        const QString address =
            QStringLiteral("/Mixing/%1:0/Dynamics:%2/Bank:0/Type:0").arg(QLatin1String(channel)).arg(processor);
        return store(console_.storeDynamics(item, channel, kind == 1, title, typeText(address)));
    }
    case 3: {
        const std::string geqType = typeText(QStringLiteral("/Mixing/GEQRack2:0/Type:0"));
        int bands = 0;
        for (int band = 0; band <= 30; ++band) {
            OVariant gain;
            if (readValue(QStringLiteral("/Mixing/GEQRack2:0/AB:0/GEQ:0/Band:%1/Gain:0").arg(band), gain) &&
                static_cast<int32_t>(gain.getInteger()) != 0)
                ++bands;
        }
        return store(console_.storeGEQ(item, title, geqType, bands));
    }
    case 6: return store(console_.storeChannel(6, item, "InputChannel", title));
    case 7: {
        const char* channel = kind == 0 ? "Mix" : kind == 1 ? "Matrix" : kind == 2 ? "Stereo" : nullptr;
        if (!channel)
            return false;
        return store(console_.storeChannel(7, item, channel, title));
    }
    default: {
        if (type < 29 || type > 80)
            return false;
        const int rack = coralRackOf(category);
        const std::string name = typeText(coralNameAddress(rack));
        const int effectType = EffectTypeOf(name.c_str());
        if (effectType == -1)
            fail(what + ": the effect \"" + name + "\" has no library on the KX40");
        // The title goes where SetTitle would put it; were that another list,
        // the entry is stored and named apart, as it always was.
        if (titled && titleListOf(category) != effectType)
            return false;
        const bool stored = store(console_.storeEffect(effectType, item, rack, title));
        effRackNoAValid_ = effRackNoBValid_ = false;
        return stored;
    }
    }
}

}  // namespace kx40

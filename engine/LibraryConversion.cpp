#include <algorithm>
#include <climits>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include <QDebug>

#include "Converter.h"
#include "EngineSupport.h"
#include "Trace.h"
#include "utilities/Exceptions.h"

using namespace engine;

std::string Converter::LibraryName(int category) {
    static const std::map<int, const char*> names = {
        {49, "INPUT EQ"},      {50, "GATE"},         {51, "COMP"},          {52, "EFFECT"},
        {53, "INPUT CH"},      {54, "GEQ"},          {60, "OUTPUT EQ"},     {61, "OUTPUT CH"},
        {62, "DYNAMICS"},      {63, "8BAND PEQ"},    {128, "Q58"},          {129, "Lum-3C"},
        {130, "PV-7C"},        {131, "DynamicEQ"},   {132, "Sextant2620"},  {133, "Sextant2610"},
        {134, "GlueComp582"},  {138, "TBK6"},        {140, "Sextant2625"},  {144, "Reverb"},
        {145, "EarlyReflections"}, {146, "Gate Reverb"}, {147, "Mono Delay"}, {148, "Stereo Delay"},
        {149, "Mod.Delay"},    {150, "Delay LCR"},   {151, "Echo"},         {152, "Chorus"},
        {153, "Flange"},       {154, "Symphonic"},   {155, "Phaser"},       {156, "Auto Pan"},
        {157, "Tremolo"},      {158, "HQ.Pitch"},    {159, "Dual Pitch"},   {160, "Rotary"},
        {161, "Ring Mod."},    {162, "Mod.Filter"},  {163, "Distortion"},   {164, "Amp Simulate"},
        {165, "Dyna.Filter"},  {166, "Dyna.Flange"}, {167, "Dyna.Phaser"},  {168, "Stereo Reverb"},
        {169, "Comp538"},      {170, "Comp538"},     {171, "Equalizer418"}, {172, "ReelTape"},
        {173, "VRB-Q"},
    };
    const auto it = names.find(category);
    if (it == names.end())
        return {};
    return std::string("Converting Parameters for ") + it->second + " Library ";
}

#define LABELS(rows) \
    LabelTable { rows, static_cast<int>(std::size(rows)) }

Converter::LabelTable Converter::LibraryTable(IMixer* s, IMixer* t, int category) {
    // The three families of library labels share one category map; only the
    // tables differ. Between other models there is no coral effect table.
    struct Family {
        LabelTable inputEQ, dynamics, inputCh, geq, outputEQ, outputCh, peq, effect, coral;
    };
    static const Family kx40Source = {
        .inputEQ = LABELS(KX40SourceInputEQLibConversionLabels),
        .dynamics = LABELS(KX40SourceDynamicsLibConversionLabels),
        .inputCh = LABELS(KX40SourceInputChLibConversionLabels),
        .geq = LABELS(KX40SourceGEQLibConversionLabels),
        .outputEQ = LABELS(KX40SourceOutputEQLibConversionLabels),
        .outputCh = LABELS(KX40SourceOutputChLibConversionLabels),
        .peq = LABELS(KX40SourcePEQLibConversionLabels),
        .effect = LABELS(KX40SourceEffectLibConversionLabels),
        .coral = LABELS(KX40SourceCoralEffectLibConversionLabels),
    };
    static const Family kx40Target = {
        .inputEQ = LABELS(KX40TargetInputEQLibConversionLabels),
        .dynamics = LABELS(KX40TargetDynamicsLibConversionLabels),
        .inputCh = LABELS(KX40TargetInputChLibConversionLabels),
        .geq = LABELS(KX40TargetGEQLibConversionLabels),
        .outputEQ = LABELS(KX40TargetOutputEQLibConversionLabels),
        .outputCh = LABELS(KX40TargetOutputChLibConversionLabels),
        .peq = LABELS(KX40TargetPEQLibConversionLabels),
        .effect = LABELS(KX40TargetEffectLibConversionLabels),
        .coral = LABELS(KX40TargetCoralEffectLibConversionLabels),
    };
    static const Family others = {
        .inputEQ = LABELS(InputEQLibConversionLabels),
        .dynamics = LABELS(DynamicsLibConversionLabels),
        .inputCh = LABELS(InputChLibConversionLabels),
        .geq = LABELS(GEQLibConversionLabels),
        .outputEQ = LABELS(OutputEQLibConversionLabels),
        .outputCh = LABELS(OutputChLibConversionLabels),
        .peq = LABELS(PEQLibConversionLabels),
        .effect = LABELS(EffectLibConversionLabels),
        .coral = {},
    };

    const bool coral = (category >= 128 && category <= 134) || category == 138 || category == 140;
    const bool effect = category == 52 || isEffectTypeCategory(category);
    const Family& family = isKX40(s) ? kx40Source : isKX40(t) ? kx40Target : others;
    switch (category) {
    case 49: return family.inputEQ;
    case 50: case 51: case 62: return family.dynamics;
    case 53: return family.inputCh;
    case 54: return family.geq;
    case 60: return family.outputEQ;
    case 61: return family.outputCh;
    case 63: return family.peq;
    default: break;
    }
    if (effect)
        return family.effect;
    if (coral)
        return family.coral;
    return {};
}

int Converter::ConversionLibraryLabelsNum(IMixer* s, IMixer* t, int category) {
    return LibraryTable(s, t, category).size;
}

std::string Converter::ConversionLibraryLabels(IMixer* s, IMixer* t, int category, int row) {
    const LabelTable labels = LibraryTable(s, t, category);
    if (row < 0 || row >= labels.size)
        return {};
    return labels.rows[row];
}

bool Converter::LibraryCapReached(IMixer* t) const {
    return isKX40(t) && libraryEntries >= kKX40LibraryEntryCap;
}

void Converter::leaveOutEntries(IMixer* s, int sourceIndex, int category, int first, int last,
                                const std::string& reason) {
    const bool sourceKX40 = isKX40(s);
    for (int i = first; i <= last; ++i)
        if (s->LibraryHasValidData(sourceIndex, i))
            leaveOut(LeftOut::Kind::LibraryEntry, entryWords(s, category, i, sourceKX40 ? i + 1 : i) + ": " + reason);
}

bool Converter::ConvertLibraryMemory(IMixer* s, IMixer* t, double share, IStatusReporter* statusReporter) {
    const std::vector<int> sourceLibraries = s->GetLibrariesToConvert();
    const std::vector<int> targetLibraries = t->GetLibrariesToConvert();
    const bool sourceKX40 = isKX40(s);
    for (int sourceIndex : sourceLibraries) {
        // Every user entry of a library that is not converted at all is named.
        const auto leaveOutLibrary = [&](const std::string& reason) {
            const int plain = s->LibraryIndexToCategoryId(sourceIndex);
            leaveOutEntries(s, sourceIndex, plain, s->GetLibraryPreset(plain) + s->GetLibraryMin(sourceIndex),
                            s->GetLibraryMax(sourceIndex), reason);
        };
        const int sc = s->LibraryIndexToCategoryId(sourceIndex, description);
        if (sc == -1) {
            leaveOutLibrary("the chosen options leave this library out of a conversion to " + t->GetMixerId());
            continue;
        }
        // Past the cap the walk goes on only so that each pair names what the
        // cap leaves out; no further entry is converted.
        bool paired = false;
        for (int targetIndex : targetLibraries) {
            if (isCancel())
                return false;
            const int dc = t->LibraryIndexToCategoryId(targetIndex, description);
            if (sc == dc) {
                if (!(sourceKX40 && sc == 52))
                    ConvertLibraryMemory(s, t, sourceIndex, targetIndex, share, statusReporter);
                paired = true;
                break;
            }
            // The effect-type libraries of a KX40 source go into the target's effect library.
            if (sourceKX40 && dc == 52 && isEffectTypeCategory(sc)) {
                ConvertLibraryMemory(s, t, sourceIndex, targetIndex, share, statusReporter);
                paired = true;
                break;
            }
        }
        if (!paired)
            leaveOutLibrary("the " + t->GetMixerId() + " model has no library of this kind");
    }
    return true;
}

bool Converter::ConvertLibraryMemory(IMixer* s, IMixer* t, int sourceIndex, int targetIndex, double share,
                                     IStatusReporter*) {
    const int sc = s->LibraryIndexToCategoryId(sourceIndex);
    const int dc = t->LibraryIndexToCategoryId(targetIndex);
    const bool sourceKX40 = isKX40(s);
    const std::string targetId = t->GetMixerId();
    // Preset entries at the start of a library are neither read nor overwritten.
    int sourceFirst = s->GetLibraryPreset(sc) + s->GetLibraryMin(sourceIndex);
    const int sourceLast = s->GetLibraryMax(sourceIndex);
    int targetFirst = t->GetLibraryPreset(dc) + t->GetLibraryMin(targetIndex);
    int targetLast = t->GetLibraryMax(targetIndex);
    const int targetLastEntry = targetLast;
    if (sourceKX40) {
        if (isEffectTypeCategory(sc)) {
            sourceFirst = s->GetLibraryMin(sourceIndex);
            targetFirst = t->GetLibraryMin(targetIndex);
        }
        if (effectEntry == 0)
            effectEntry = static_cast<unsigned>(std::max(t->GetLibraryPreset(52), 0));
        // KX40 entry i lands on target entry i + 1.
        --targetFirst;
        --targetLast;
    }
    const int first = std::max(sourceFirst, targetFirst);
    const int last = std::min(sourceLast, targetLast);
    // Entries of the source that have no entry number in the target library.
    leaveOutEntries(s, sourceIndex, sc, sourceFirst, std::min(sourceLast, first - 1),
                    "the " + targetId + " library keeps this entry number for a preset");
    leaveOutEntries(s, sourceIndex, sc, std::max(sourceFirst, last + 1), sourceLast,
                    "the " + targetId + " library ends at entry " + std::to_string(targetLastEntry));
    const std::string capReason = "a " + targetId + " file takes at most " + std::to_string(kKX40LibraryEntryCap) +
                                  " library entries";
    if (LibraryCapReached(t)) {
        leaveOutEntries(s, sourceIndex, sc, first, last, capReason);
        return true;
    }
    // Without labels for this pair no parameter would be carried over: the
    // target would store its reset memory under the source's title.
    if (ConversionLibraryLabelsNum(s, t, sc) == 0) {
        leaveOutEntries(s, sourceIndex, sc, first, last,
                        "entries of this library are not converted between " + s->GetMixerId() + " and " + targetId);
        return true;
    }
    qCDebug(engineTrace, "src_categoryID %02x des_categoryID %02x min %d  max %d", sc, dc, first, last);
    description->setCategory(dc);

    for (int i = first; i <= last; ++i) {
        if (isCancel())
            return false;
        if (LibraryCapReached(t)) {
            leaveOutEntries(s, sourceIndex, sc, i, last, capReason);
            return true;
        }
        reportStatus(LibraryName(sc) + std::to_string(sourceKX40 ? i + 1 : i));
        if (!s->LibraryHasValidData(sourceIndex, i))
            continue;
        const auto entryName = [&] { return entryWords(s, sc, i, sourceKX40 ? i + 1 : i); };
        // An entry that cannot be carried is named, and the others go on.
        const auto failed = [&](const std::string& reason) {
            leaveOut(LeftOut::Kind::LibraryEntry, entryName() + ": " + reason);
        };
        int otherCategory = dc;
        if (sc == 60 && t->LibraryIndexToCategoryId(22) == -1)
            otherCategory = -1;

        // Each entry is a memory of its own for the values it refuses.
        place = {Place::Kind::LibraryEntry, place.kind == Place::Kind::LibraryEntry ? place.number + 1 : 0};
        s->PreLibraryConversionSetup();
        int value = 0;
        try {
            s->SetCurrentLibraryMemory(targetId, sc, i, otherCategory, &value);
            if (value == -1)
                failed("the " + s->GetMixerId() + " model does not carry it into a " + targetId + " " +
                       memoryWords(dc));
        } catch (ConverterException* raw) {
            const std::unique_ptr<ConverterException> e(raw);
            failed(std::string("could not be read (") + e->what() + ")");
            value = -1;
        }
        if (value == -1) {
            // What the recall set up is undone before the next entry.
            s->PostLibraryConversionSetup();
            takeModelNotes(s, entryName());
            continue;
        }

        int entry = sourceKX40 ? i + 1 : i;
        if (sourceKX40 && dc == 52) {
            const long long next = effectEntry;
            if (next < t->GetLibraryPreset(52) || next >= targetLastEntry) {
                failed("the " + targetId + " EFFECT library is full");
                s->PostLibraryConversionSetup();
                continue;
            }
            ++effectEntry;
            entry = static_cast<int>(effectEntry);
        }

        t->ResetMixerMemory(description);
        ConvertNameParameter(s, t);
        t->PreLibraryConversionSetup();
        ConvertCurrentLibraryMemory(s, t, sc, dc, i, value, share);
        // The title goes with the store where the target can take it so;
        // else, or when the title cannot be read, the entry is stored and
        // named afterwards.
        std::string title;
        bool haveTitle = true;
        try {
            title = s->GetTitle(sc, i);
        } catch (ConverterException* raw) {
            delete raw;
            haveTitle = false;
        }
        bool stored = true;
        bool titled = false;
        try {
            titled = haveTitle && t->StoreTitledLibraryMemory(s->GetMixerId(), dc, entry, value, title);
            if (!titled)
                t->StoreCurrentLibraryMemory(s->GetMixerId(), dc, entry, value);
        } catch (ConverterException* raw) {
            const std::unique_ptr<ConverterException> e(raw);
            failed("the " + targetId + " model could not store it as entry " + std::to_string(entry) + " (" +
                   e->what() + ")");
            stored = false;
        }
        if (stored && !titled) {
            try {
                if (haveTitle)
                    t->SetTitle(title, dc, entry);
                else
                    CopyLibraryMetaData(s, t, sc, dc, i);
            } catch (ConverterException* raw) {
                const std::unique_ptr<ConverterException> e(raw);
                failed(std::string("its title could not be copied (") + e->what() + ")");
            }
        }
        s->PostLibraryConversionSetup();
        t->PostLibraryConversionSetup();
        takeModelNotes(s, entryName());
        takeModelNotes(t, entryName());
        if (stored)
            ++libraryEntries;
    }
    return true;
}

void Converter::ConvertCurrentLibraryMemory(IMixer* s, IMixer* t, int category, int otherCategory, int, int,
                                            double share) {
    // Each model says where it holds an entry of its own category.
    const LibraryStaging staging{s->GetLibraryStagingIndex(category), t->GetLibraryStagingIndex(otherCategory)};
    // An output EQ entry going into an eight-band PEQ library takes the PEQ labels.
    if (category == 60 && otherCategory == 63)
        category = 63;
    const int rows = ConversionLibraryLabelsNum(s, t, category);
    if (rows == 0)
        return;
    libraryStaging = staging;
    const LabelTable labels = LibraryTable(s, t, category);
    TableWalks* walks = tableWalks(labels);
    const double step = progressPerLabel > 0 ? progressPerLabel : share / rows;
    for (int row = 0; row < rows; ++row) {
        ConvertTableRow(walks, labels, row, s, t);
        updateProgress(step);
    }
    libraryStaging = {};
}

void Converter::CopyLibraryMetaData(IMixer* s, IMixer* t, int sourceCategory, int targetCategory, int entry) {
    int targetEntry = entry;
    if (isKX40(s))
        targetEntry = targetCategory == 52 ? static_cast<int>(effectEntry) : entry + 1;
    t->SetTitle(s->GetTitle(sourceCategory, entry), targetCategory, targetEntry);
}

void Converter::CopyLibraryMetaData(IMixer* s, IMixer* t, int category, int entry) {
    t->SetTitle(s->GetTitle(category, entry), category, isKX40(s) ? entry + 1 : entry);
}

bool Converter::ConvertLibraryMemory(IMixer* s, IMixer* t, int sourceIndex, int targetIndex, int category,
                                     double share) {
    const int sourcePreset = s->GetLibraryPreset(category);
    const int first = std::max(sourcePreset + s->GetLibraryMin(sourceIndex),
                               t->GetLibraryPreset(category) + t->GetLibraryMin(targetIndex));
    const int last = std::min(s->GetLibraryMax(sourceIndex), t->GetLibraryMax(targetIndex));
    qCDebug(engineTrace, "categoryID %02x min %d  max %d preset %d", category, first, last, sourcePreset);
    const int dc = t->LibraryIndexToCategoryId(targetIndex);
    for (int i = first; i <= last; ++i) {
        if (isCancel())
            return false;
        if (LibraryCapReached(t)) {
            leaveOutEntries(s, sourceIndex, category, i, last,
                            "a KX40 file takes at most " + std::to_string(kKX40LibraryEntryCap) + " library entries");
            return true;
        }
        if (!s->LibraryHasValidData(sourceIndex, i))
            continue;
        int value = 0;
        s->SetCurrentLibraryMemory(t->GetMixerId(), category, i, dc, &value);
        t->ResetMixerMemory(description);
        ConvertCurrentLibraryMemory(s, t, category, dc, i, value, share);
        t->StoreCurrentLibraryMemory(s->GetMixerId(), category, i, value);
        CopyLibraryMetaData(s, t, category, i);
        ++libraryEntries;
    }
    return true;
}

int Converter::LibraryCount(IMixer* s, IMixer* t, long long* labels) {
    const bool sourceKX40 = isKX40(s);
    const bool targetKX40 = isKX40(t);
    int count = 0;
    // Entries that will be converted, for the labels: a library with no
    // partner or no labels for this pair is only named, and the cap of a
    // KX40 target stops the rest.
    unsigned converted = 0;
    if (labels)
        *labels = 0;
    long long effectCounter = sourceKX40 ? t->GetLibraryPreset(52) : 0;
    const std::vector<int> targetLibraries =
        (sourceKX40 || targetKX40) ? t->GetLibrariesToConvert() : std::vector<int>{};

    for (int sourceIndex : s->GetLibrariesToConvert()) {
        const int sc = s->LibraryIndexToCategoryId(sourceIndex, description);
        if (sc == -1)
            continue;
        const int plain = s->LibraryIndexToCategoryId(sourceIndex);
        int first = s->GetLibraryPreset(plain) + s->GetLibraryMin(sourceIndex);
        int last = s->GetLibraryMax(sourceIndex);
        bool effectMatch = false;
        long long effectLast = LLONG_MAX;
        // The labels each entry converts: those of its own category, or of
        // the eight-band PEQ for an output EQ entry that goes into one.
        int rowCategory = plain;
        bool paired = false;

        if (sourceKX40 || targetKX40) {
            for (int targetIndex : targetLibraries) {
                const int dc = t->LibraryIndexToCategoryId(targetIndex, description);
                if (dc == -1)
                    continue;
                const bool effect = sourceKX40 && dc == 52 && isEffectTypeCategory(sc);
                if (dc != sc && !effect)
                    continue;
                const int targetPlain = t->LibraryIndexToCategoryId(targetIndex);
                int targetFirst = t->GetLibraryPreset(targetPlain) + t->GetLibraryMin(targetIndex);
                int targetLast = t->GetLibraryMax(targetIndex);
                if (sourceKX40 && isEffectTypeCategory(plain))
                    targetFirst = t->GetLibraryMin(targetIndex);
                effectLast = targetLast;
                if (plain == 60 && targetPlain == 63)
                    rowCategory = 63;
                // A KX40 source's effect library is carried by its effect-type
                // libraries, not by itself.
                paired = !(sourceKX40 && dc == sc && sc == 52);
                // Counted as converted: source entry i meets target entry i + 1
                // for a KX40 source.
                if (sourceKX40) {
                    --targetFirst;
                    --targetLast;
                }
                first = std::max(first, targetFirst);
                last = std::min(last, targetLast);
                effectMatch = effect && dc != sc;
                break;
            }
        } else if (isModel(s, "TQ") && plain >= 128 && plain <= 140) {
            continue;
        }

        const int rows = labels && paired ? ConversionLibraryLabelsNum(s, t, rowCategory) : 0;
        for (int i = first; i <= last; ++i) {
            if (!s->LibraryHasValidData(sourceIndex, i))
                continue;
            if (effectMatch && ++effectCounter > effectLast)
                break;
            ++count;
            if (rows > 0 && (!targetKX40 || converted < kKX40LibraryEntryCap)) {
                ++converted;
                *labels += rows;
            }
        }
    }
    return count;
}

// The JN8S model table and the initial record images.
//
// The images (the preset scene 0, every library's preset entries and the
// collections' initial records) are designed: each is the default memory
// packed into the record's current layout, with the preset titles the
// console shows. The default memory is every current-memory value at its
// parameter's default for its channel (the console's default rules for
// names, icons, racks, effect types and the rest, the designed ranges of
// data/designed.txt elsewhere) and every other value as the reset leaves it.
// The dynamics and effect presets are the console's kinds of each: one
// dynamics preset per dynamics type where the default rules look for them,
// one effect preset per effect type, titled with the type's name. The
// default rules of the effect and dynamics parameters read these presets,
// so the images are built twice: the second build reads the presets of the
// first. They are built once, when the first model is made, and never
// change after.

#include "JN8SModelTable.h"

#include <array>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Jn8sMemory.h"
#include "Jn8sTables.h"
#include "ModelProcs.h"
#include "RecordChecksum.h"
#include "RelatedProcs.h"
#include "Upgrades.h"

namespace jn8s {
namespace {

// Preset titles by library number (library 5 input EQ, 6 output EQ, 7 dynamics).
const std::vector<const char*>& PresetTitles(uint32_t library) {
    static const std::vector<const char*> none;
    static const std::vector<const char*> inputEQ = {
        "Bass Drum 1",  "Bass Drum 2",  "Snare Drum 1", "Snare Drum 2", "Tom-tom 1",    "Cymbal",       "High Hat",
        "Percussion",   "E.Bass 1",     "E.Bass 2",     "Syn.Bass 1",   "Syn.Bass 2",   "Piano 1",      "Piano 2",
        "E.G.Clean",    "E.G.Crunch 1", "E.G.Crunch 2", "E.G.Dist. 1",  "E.G.Dist. 2",  "A.G.Stroke 1", "A.G.Stroke 2",
        "A.G.Arpeg. 1", "A.G.Arpeg. 2", "Brass Sec.",   "Male Vocal 1", "Male Vocal 2", "Female Vo. 1", "Female Vo. 2",
        "Chorus&Harmo", "Total EQ 1",   "Total EQ 2",   "Total EQ 3",   "Bass Drum 3",  "Snare Drum 3", "Tom-tom 2",
        "Piano 3",      "Piano Low",    "Piano High",   "Fine-EQ Cass", "Narrator"};
    static const std::vector<const char*> outputEQ = {"Total EQ 1", "Total EQ 2", "Total EQ 3"};
    static const std::vector<const char*> dynamics = {
        "Gate",         "Ducking",     "A.Dr.BD",     "A.Dr.SN",     "De-Esser",    "Comp",         "Expand",
        "Compander(H)", "Compander(S)", "A.Dr.BD",    "A.Dr.BD",     "A.Dr.SN",     "A.Dr.SN",      "A.Dr.SN",
        "A.Dr.Tom",     "A.Dr.OverTop", "E.B.Finger", "E.B.Slap",    "Syn.Bass",    "Piano1",       "Piano2",
        "E.Guitar",     "A.Guitar",    "Strings1",    "Strings2",    "Strings3",    "BrassSection", "Syn.Pad",
        "SamplingPerc", "Sampling BD", "Sampling SN", "Hip Comp",    "Solo Vocal1", "Solo Vocal2",  "Chorus",
        "Click Erase",  "Announcer",   "Limiter1",    "Limiter2",    "Total Comp1", "Total Comp2"};
    switch (library) {
    case 5:
        return inputEQ;
    case 6:
        return outputEQ;
    case 7:
        return dynamics;
    default:
        return none;
    }
}

// The effect presets, entries 1 to 57: one per effect type the console
// runs (0-42, 49, 52-61 and 65-67), each titled with the type's name as the
// console family names its effect types (types 0-61); the names of types
// 65-67 are not known and are our own.
struct EffectPreset {
    uint8_t type;
    const char* title;
};
constexpr EffectPreset kEffectPresets[57] = {
    {0, "Reverb Hall"},   {1, "Reverb Room"},   {2, "Reverb Stage"},  {3, "Reverb Plate"},  {4, "Early Ref."},
    {5, "Gated Reverb"},  {6, "Reverse Gate"},  {7, "Mono Delay"},    {8, "Stereo Delay"},  {9, "Mod. Delay"},
    {10, "Delay LCR"},    {11, "Echo"},         {12, "Chorus"},       {13, "Flange"},       {14, "Symphonic"},
    {15, "Phaser"},       {16, "Auto Pan"},     {17, "Tremolo"},      {18, "HQ.Pitch"},     {19, "Dual Pitch"},
    {20, "Rotary"},       {21, "Ring Mod."},    {22, "Mod.Filter"},   {23, "Distortion"},   {24, "Amp Simulate"},
    {25, "Dyna.Filter"},  {26, "Dyna.Flange"},  {27, "Dyna.Phaser"},  {28, "Rev+Chorus"},   {29, "Rev->Chorus"},
    {30, "Rev+Flange"},   {31, "Rev->Flange"},  {32, "Rev+Sympho"},   {33, "Rev->Sympho"},  {34, "Rev->Pan"},
    {35, "Delay+ER."},    {36, "Delay->ER."},   {37, "Delay+Rev."},   {38, "Delay->Rev."},  {39, "Dist->Delay"},
    {40, "Multi Filter"}, {41, "Freeze"},       {42, "Stereo Reverb"}, {49, "M.Band Dyna."}, {52, "Comp538"},
    {53, "Comp538S"},     {54, "Comp514"},      {55, "Comp514S"},     {56, "Equalizer418"}, {57, "ReelTape"},
    {58, "VRB-Q Hall"},   {59, "VRB-Q Room"},   {60, "VRB-Q Plate"},  {61, "M.Band Comp"},  {65, "Effect Type 65"},
    {66, "Effect Type 66"}, {67, "Effect Type 67"},
};

// The dynamics type of each dynamics preset (entries 1 to 41). The default
// rule of the dynamics parameters takes types 0 to 6 from entries 1, 2, 6,
// 7, 8, 9 and 5 (gate, ducking, compressor, expander, the two companders,
// de-esser), as their titles say; the drum gates of entries 3 and 4 are
// gates, every other preset a compressor.
uint8_t DynamicsPresetType(uint32_t slot) {
    static constexpr uint8_t kTypes[10] = {0, 0, 1, 0, 0, 6, 2, 3, 4, 5};  // slots 0 to 9
    return slot < 10 ? kTypes[slot] : 2;
}

constexpr uint32_t kDynamicsLibraryNumber = 7;
constexpr uint32_t kEffectLibraryNumber = 9;
constexpr uint32_t kEffectRackElement = 127;
constexpr uint32_t kVariantDynamics[5] = {54, 57, 81, 98, 112};  // by dynamics library variant

std::string PresetTitle(uint32_t library, uint32_t slot) {
    if (slot == 0)
        return "Initial Data    ";
    if (library == kEffectLibraryNumber && slot <= std::size(kEffectPresets))
        return kEffectPresets[slot - 1].title;
    const auto& titles = PresetTitles(library);
    if (slot <= titles.size())
        return titles[slot - 1];
    return "Preset " + std::to_string(slot);
}

// The side switches of a rack's graphic equalizer (element 126 parameters 3
// and 4) start on where the rack holds an equalizer by default (mount types
// 1 and 2, element 125), off elsewhere; the right side only on a two-sided
// equalizer (mount type 2), as a one-sided one has none. So a fresh memory's
// racks reach the TQ family as they stand there, whose one-sided equalizers
// take no right-side switch.
void SwitchOnMountedEqualizers(CMixerMemory& memory) {
    CElement* mount = memory.GetElement(125);
    CElement* geq = memory.GetElement(126);
    if (!mount || !geq)
        return;
    for (uint32_t r = 0; r < geq->GetChannelCount() && r < mount->GetChannelCount(); ++r) {
        const int32_t type = mount->GetRawValue(r, 0);
        for (uint32_t p : {3u, 4u})
            geq->WriteRawValue(r, p, type == 2 || (type == 1 && p == 3) ? 1 : 0, 0);
    }
}

// Every current-memory value at its parameter's default for its channel.
// A value already there is not written again: the write would add only the
// memory's edit marks and notices, which no image holds.
void WriteCurrentDefaults(CMixerMemory& memory) {
    for (uint32_t id = 0; id < memory.GetElementCount(); ++id) {
        CElement* e = memory.GetElement(id);
        if (!e || e->GetKind() != 0 || !e->HasStorage())
            continue;
        for (uint32_t c = 0; c < e->GetChannelCount(); ++c)
            for (uint32_t p = 0; p < e->GetParamCount(); ++p)
                e->WriteRawValueIfChanged(c, p, e->GetDefaultValue(c, p), 0);
    }
    SwitchOnMountedEqualizers(memory);
}

// A designed preset's value of a parameter the preset does not name: the
// parameter's static default, inside the limits the preset's type gives it.
void WriteInsideLimits(CElement* e, uint32_t p) {
    const int32_t lo = e->GetMin(p, 0), hi = e->GetMax(p, 0), v = e->GetStaticDefault(p);
    e->WriteRawValue(0, p, v < lo ? lo : v > hi ? hi : v, 0);
}

// What one library variant's presets are made of: channel 0 of an element,
// the parameter that holds the preset's type and the parameters the type
// limits. No element: the presets are copies of the default record.
struct PresetShape {
    CElement* element = nullptr;
    uint32_t typeParam = 0, first = 0, last = 0;
};

PresetShape PresetShapeOf(CMixerMemory& memory, uint32_t library, uint32_t variant) {
    if (library == kDynamicsLibraryNumber && variant < std::size(kVariantDynamics))
        return {memory.GetElement(kVariantDynamics[variant]), 1, 9, 16};
    if (library == kEffectLibraryNumber)
        return {memory.GetElement(kEffectRackElement), 10, 9, 42};
    return {};
}

// Puts the preset `slot` (1 and up) into channel 0 of the shape's element.
void WritePreset(const PresetShape& shape, uint32_t library, uint32_t slot) {
    CElement* e = shape.element;
    const uint8_t type = library == kDynamicsLibraryNumber ? DynamicsPresetType(slot)
                         : slot <= std::size(kEffectPresets) ? kEffectPresets[slot - 1].type
                                                             : 0;
    e->WriteRawValue(0, shape.typeParam, type, 0);
    for (uint32_t p = shape.first; p <= shape.last && p < e->GetParamCount(); ++p)
        if (p != shape.typeParam)
            WriteInsideLimits(e, p);
}

void SetHeader(uint8_t* record, uint32_t size, const std::string& title, uint16_t version, uint8_t variant) {
    std::memset(record, ' ', 16);
    std::memcpy(record, title.data(), std::min<std::size_t>(title.size(), 16));
    record[16] = uint8_t(version >> 8);
    record[17] = uint8_t(version);
    record[19] = variant;
    vega::WriteRecordChecksum(record, size);
}

template <class T>
T ReadDesc(const uint32_t* words) {
    T value;
    std::memcpy(&value, words, sizeof value);
    return value;
}

struct Images {
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<const uint8_t*> pointers;

    std::vector<uint8_t>& At(uint32_t index) {
        if (index >= bytes.size())
            bytes.resize(index + 1);
        return bytes[index];
    }
};

// The images of a memory just cleared under `table`.
Images BuildImages(CMixerMemory& memory, const MemModelTable& table) {
    Images images;
    WriteCurrentDefaults(memory);

    const uint32_t* words = table.libraryDescTable;
    const uint32_t libraries = *words++;
    for (uint32_t n = 0; n < libraries; ++n) {
        const auto head = ReadDesc<vega::LibraryDescHead>(words);
        words += vega::kLibraryDescHeadWords;
        CLibraryBase* library = memory.GetLibrary(n);
        for (uint32_t v = 0; v < head.recordTypeCount; ++v, words += vega::kRecordTypeDescWords) {
            const auto desc = ReadDesc<vega::RecordTypeDesc>(words);
            const uint32_t size = library ? library->GetVariantSize(v) : 0;
            if (desc.initialData == 0 || size == 0)
                continue;
            std::vector<uint8_t> record(library->GetEntrySize());
            std::vector<uint8_t>& image = images.At(desc.initialData);
            const uint32_t slots = uint32_t(head.lastPresetEntry) + 1;
            image.assign(std::size_t(slots) * size, 0);
            // The presets are written over the defaults, which come back after.
            const PresetShape shape = PresetShapeOf(memory, n, v);
            std::vector<int32_t> defaults;
            for (uint32_t p = 0; shape.element && p < shape.element->GetParamCount(); ++p)
                defaults.push_back(shape.element->GetRawValue(0, p));
            bool packed = false;
            for (uint32_t slot = 0; slot < slots; ++slot) {
                if (slot == 0 || shape.element) {
                    if (slot > 0)
                        WritePreset(shape, n, slot);
                    if (library->GetCurrentData(v, 0, record.data(), static_cast<uint32_t>(record.size())) != kOk)
                        break;
                    packed = true;
                }
                uint8_t* out = image.data() + std::size_t(slot) * size;
                std::memcpy(out, record.data(), size);
                SetHeader(out, size, PresetTitle(n, slot), desc.currentVersion, uint8_t(v));
            }
            for (uint32_t p = 0; p < defaults.size(); ++p)
                shape.element->WriteRawValue(0, p, defaults[p], 0);
            if (!packed)
                image.clear();
        }
    }

    words = table.collectionDescTable;
    const uint32_t collections = *words++;
    for (uint32_t c = 0; c < collections; ++c, words += vega::kRecordTypeDescWords) {
        const auto desc = ReadDesc<vega::RecordTypeDesc>(words);
        CCollectionBase* collection = memory.GetCollection(c);
        if (desc.initialData == 0 || !collection || collection->GetDataSize() == 0)
            continue;
        std::vector<uint8_t>& image = images.At(desc.initialData);
        image.assign(collection->GetDataSize(), 0);
        if (collection->GetData(0, 0, image.data(), static_cast<uint32_t>(image.size())) != kOk) {
            image.clear();
            continue;
        }
        SetHeader(image.data(), static_cast<uint32_t>(image.size()), c == 4 || c == 5 ? "" : "Initial Data    ",
                  desc.currentVersion, 0);
    }

    for (const auto& image : images.bytes)
        images.pointers.push_back(image.empty() ? nullptr : image.data());
    return images;
}

MemModelTable WithModelProcedures() {
    MemModelTable table = BuiltinModelTable();
    table.getProcs = {kGetProcs, 15};
    table.relatedProcs = {RelatedProcs(), kRelatedProcCount};
    table.initialDataProcs = kInitialDataProcs;
    table.initialDataCount = 18;
    table.recordVersions = RecordVersionsWithUpgrades(table.recordVersions, table.recordTypeCount);
    return table;
}

}  // namespace

const int16_t* FaderLevels() {
    static const auto levels = [] {
        std::array<int16_t, 1024> table{};
        table[0] = INT16_MIN;
        // Steps of 300 up to position 15, 100 to 33, 20 to 223, 10 to 423, 5 to 1023.
        struct Segment {
            int last, step;
        } segments[] = {{15, 300}, {33, 100}, {223, 20}, {423, 10}, {1023, 5}};
        int level = -13800;
        int position = 1;
        table[1] = int16_t(level);
        for (const Segment& s : segments)
            for (; position < s.last; ++position) {
                level += s.step;
                table[position + 1] = int16_t(level);
            }
        return table;
    }();
    return levels.data();
}

const MemModelTable& JN8SModelTable() {
    static const MemModelTable table = [] {
        MemModelTable t = WithModelProcedures();
        // The first build's presets give the second its preset-based defaults.
        // One memory serves both, cleared again under the first's images in
        // between.
        MemoryStore store(&t);
        const Images presets = BuildImages(store.Memory(), t);
        store.ClearWithImages(presets.pointers.data(), static_cast<uint32_t>(presets.pointers.size()));
        static const Images images = BuildImages(store.Memory(), t);
        t.initialImages = images.pointers.data();
        t.initialImageCount = static_cast<uint32_t>(images.pointers.size());
        return t;
    }();
    return table;
}

}  // namespace jn8s

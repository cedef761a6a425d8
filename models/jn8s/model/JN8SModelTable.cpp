// The JN8S model table and the initial record images.
//
// The images (the preset scene 0, every library's preset entries and the
// collections' initial records) are designed: each is the default memory, as
// the element defaults and the initial data setters make it, packed into the
// record's current layout, with the preset titles the console shows. They are
// built once, when the first model is made, and never change after.

#include "JN8SModelTable.h"

#include <array>
#include <climits>
#include <cstring>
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

std::string PresetTitle(uint32_t library, uint32_t slot) {
    if (slot == 0)
        return "Initial Data    ";
    const auto& titles = PresetTitles(library);
    if (slot <= titles.size())
        return titles[slot - 1];
    return "Preset " + std::to_string(slot);  // the effect presets' titles are our own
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

Images BuildImages(const MemModelTable& table) {
    Images images;
    MemoryStore store(&table);
    CMixerMemory& memory = store.Memory();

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
            if (library->GetCurrentData(v, 0, record.data(), static_cast<uint32_t>(record.size())) != kOk)
                continue;
            std::vector<uint8_t>& image = images.At(desc.initialData);
            const uint32_t slots = uint32_t(head.lastPresetEntry) + 1;
            image.assign(std::size_t(slots) * size, 0);
            for (uint32_t slot = 0; slot < slots; ++slot) {
                uint8_t* out = image.data() + std::size_t(slot) * size;
                std::memcpy(out, record.data(), size);
                SetHeader(out, size, PresetTitle(n, slot), desc.currentVersion, uint8_t(v));
            }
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
        static const Images images = BuildImages(t);
        t.initialImages = images.pointers.data();
        t.initialImageCount = static_cast<uint32_t>(images.pointers.size());
        return t;
    }();
    return table;
}

}  // namespace jn8s

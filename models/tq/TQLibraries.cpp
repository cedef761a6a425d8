// The TQ model's libraries: entries in and out of files, titles, comments,
// protection and time stamps, and the routing of decoded records.
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <span>

#include "CoralRackLibWrapper.h"
#include "RackGeometry.h"
#include "RackPlugins.h"
#include "RecordImport.h"
#include "SceneLayout.h"
#include "TQChunks.h"
#include "TQMixer.h"
#include "TQRecords.h"
#include "TqRules.h"
#include "mixport/OptionKeys.h"

namespace tq {
namespace {

constexpr int kSceneCategory = 16;
constexpr int kCurrentCategory = 81;
constexpr int kOutputEqLibrary = 6;
constexpr int kPeq8BandLibrary = 22;
constexpr uint32_t kLinkElement = 32;
constexpr uint32_t kLinkFirstWord = 2;
constexpr uint32_t kLinkWords = 4;
constexpr uint32_t kCurrentSceneMode = 7;
constexpr uint32_t kMixBalanceElement = 83;
constexpr uint32_t kPlanes = vega::kAllPlanes;

// Library categories.
constexpr int kGateCategory = 50;
constexpr int kCompressorCategory = 51;
constexpr int kEffectCategory = 52;
constexpr int kGeqCategory = 54;
constexpr int kOutputEqCategory = 60;
constexpr int kOutputChannelCategory = 61;
constexpr int kDynamicsCategory = 62;

// The dynamics processor of each dynamics entry variant (input 1, input 2,
// mix, matrix, stereo), the same numbering as the other models'; parameter
// 1 is its type.
constexpr uint32_t kDynamicsElements[5] = {61, 64, 88, 105, 119};
constexpr uint32_t kDynamicsTypeParam = 1;
constexpr uint32_t kGeqElement = 134;
constexpr uint32_t kGeqRightOnParam = 4;
constexpr uint32_t kGeqMountElement = 132;
constexpr uint32_t kEffectMountElement = 133;
constexpr int32_t kEffectMount = 3;
constexpr uint32_t kGraphicEqTypes = 2;  // variants 0-1, the types of element 134

bool Ok(vega::MemStatus s) { return (s & 0xFFFF) == vega::kMemOk; }

bool IsCoralCategory(int category) { return (category >= 128 && category <= 134) || category == 138 || category == 140; }

// The JN8S and DV5 effect racks are TQ's second effect set (racks 5-8):
// their library entries meet TQ entries on rack 5. The other models meet
// TQ on rack 1.
uint32_t EffectRack(const std::string& otherId) { return otherId == "JN8S" || otherId == "DV5" ? 4 : 0; }

const char* LibraryText(int category)
{
    switch (category) {
    case 49: return "INPUT EQ";
    case kEffectCategory: return "EFFECT";
    case 53: return "INPUT CH";
    case kGeqCategory: return "GEQ";
    case kOutputEqCategory: return "OUTPUT EQ";
    case kOutputChannelCategory: return "OUTPUT CH";
    case kDynamicsCategory: return "DYNAMICS";
    case 63: return "8BAND PEQ";
    case 128: return "Q58";
    case 129: return "Lum-3C";
    case 130: return "PV-7C";
    case 131: return "DynamicEQ";
    case 132: return "Sextant2620";
    case 133: return "Sextant2610";
    case 134: return "GlueComp582";
    case 138: return "TBK6";
    case 140: return "Sextant2625";
    default: return "";
    }
}

// The plug-in whose settings a Coral rack library keeps, in its stereo form.
// An entry keeps one side's values only; the plug-in is the library's own.
const char* CoralPlugin(int category)
{
    switch (category) {
    case 128: return "Q58 St";
    case 129: return "Lum-3C St";
    case 130: return "PV-7C St";
    case 131: return "DynamicEQ St";
    case 132: return "Sextant2620 St";
    case 133: return "Sextant2610 St";
    case 134: return "GlueComp582 St";
    case 138: return "TBK6 St";
    case 140: return "Sextant2625 St";
    default: return nullptr;
    }
}

// True when both names are forms of one plug-in.
bool SamePlugin(const std::string& a, const std::string& b)
{
    const rack::PluginDefinition* x = rack::FindPluginDefinition(a);
    const rack::PluginDefinition* y = rack::FindPluginDefinition(b);
    return x && y && std::strcmp(x->typeName, y->typeName) == 0;
}

uint32_t RefusedKey(int category, int entry) { return uint32_t(category) << 16 | (uint32_t(entry) & 0xFFFF); }

} // namespace

// ---- what a file holds ----

unsigned TQMixer::GetCollectionDataSize()
{
    vega::CCollectionBase* c = console_->Collection(kCurrentMemoryCollection);
    return c ? c->GetDataSize() : 0;
}

bool TQMixer::GetCollectionData(int collection, void* buffer, unsigned* size)
{
    vega::CCollectionBase* c = collection == int(kCurrentMemoryCollection) ? console_->Collection(collection) : nullptr;
    if (!c || !buffer || !size || *size < c->GetDataSize())
        return false;
    if (!Ok(c->GetData(0, 0, static_cast<uint8_t*>(buffer), *size)))
        return false;
    *size = c->GetDataSize();
    return true;
}

std::vector<int> TQMixer::GetLibrariesToSave() { return {0, 3, 4, 5, 6, 7, 8, 9, 22, 11, 12, 13, 14, 15, 16, 23, 24, 25}; }

// The patch and head-amp libraries (1, 2, 10) have nothing another model
// takes, yet a console's file may hold them: they take part, so that what
// they hold is named as left out rather than dropped without a word.
std::vector<int> TQMixer::GetLibrariesToConvert()
{
    return {3, 4, 5, 6, 7, 8, 9, 22, 11, 12, 13, 14, 15, 16, 23, 24, 25, 1, 2, 10};
}

int TQMixer::GetLibraryMin(int libraryIndex) { return LibraryOf(libraryIndex) ? 1 : 0; }

int TQMixer::GetLibraryMax(int libraryIndex)
{
    vega::CLibraryBase* lib = LibraryOf(libraryIndex);
    return lib ? lib->GetLastEntry() : -1;
}

bool TQMixer::LibraryHasValidData(int libraryIndex, int entry)
{
    vega::CLibraryBase* lib = LibraryOf(libraryIndex);
    return lib && entry >= 0 && lib->HasData(uint32_t(entry));
}

bool TQMixer::LibraryIsReadOnly(int libraryIndex, int entry)
{
    vega::CLibraryBase* lib = LibraryOf(libraryIndex);
    return !lib || entry < 0 || lib->IsPresetNumber(uint32_t(entry)) || lib->IsReadOnlyEntry(uint32_t(entry));
}

unsigned TQMixer::GetLibraryDataSize(int libraryIndex)
{
    vega::CLibraryBase* lib = LibraryOf(libraryIndex);
    return lib ? lib->GetDataSize() : 0;
}

bool TQMixer::GetLibraryData(int libraryIndex, int entry, void* buffer, unsigned* size)
{
    vega::CLibraryBase* lib = LibraryOf(libraryIndex);
    if (!lib || !buffer || !size || entry < 0)
        return false;
    uint32_t length = *size;
    if (!Ok(lib->GetEntryData(uint32_t(entry), static_cast<uint8_t*>(buffer), &length)))
        return false;
    *size = length;
    return true;
}

bool TQMixer::GetCurrentData(int libraryIndex, int entry, void* buffer, unsigned* size)
{
    // Only the scene library keeps a current copy: the current memory.
    vega::CLibraryBase* lib = libraryIndex == 0 && entry == CurrentCopyEntry ? LibraryOf(0) : nullptr;
    if (!lib || !buffer || !size || *size < lib->GetDataSize())
        return false;
    if (!Ok(lib->GetData(0, 0, static_cast<uint8_t*>(buffer), *size)))
        return false;
    *size = lib->GetDataSize();
    return true;
}

bool TQMixer::SetCurrentData(const void* record, unsigned size)
{
    return record && RecallCurrentScene(static_cast<const uint8_t*>(record), size);
}

// ---- reading a file ----

bool TQMixer::PrepareRecord(int library, int entry, const uint8_t* data, uint32_t size, std::vector<uint8_t>* out)
{
    const std::span<const uint8_t> list(data, size);
    std::span<const uint8_t> part;
    if (FindChunk(list, kRecordChunk, &part) != ChunkSearch::Found)
        return false;
    // An entry with a rack part is taken whole or not at all: a missing,
    // damaged or oversized rack part refuses it before anything is stored.
    auto* wrapper = dynamic_cast<vega::CCoralRackLibWrapper*>(LibraryOf(library));
    std::span<const uint8_t> rack;
    if (wrapper && wrapper->HasRack()) {
        const uint32_t room = wrapper->GetRackEntrySize();
        if (FindChunk(list, kRackChunk, &rack) != ChunkSearch::Found || rack.size() > room)
            return false;
        std::vector<uint8_t> padded(room, 0);
        std::copy(rack.begin(), rack.end(), padded.begin());
        if (console_->Rack().store().checkEntry(padded.data(), room, wrapper->GetRackIndex()) != 0)
            return false;
    }
    std::vector<uint8_t> record(LibraryRecordSize(uint32_t(library)));
    ImportNote note;
    // Older scene layouts take elements 734-746 from this model's memory.
    const ImportContext context{&console_->Values(), ownFile_};
    if (ImportRecord(uint32_t(library), part.data(), uint32_t(part.size()), record.data(), uint32_t(record.size()),
                     context, &note) != kRecordOk)
        return false;
    if (note.newer) {
        ++newerScenes_;
        const std::string title = Trimmed(std::string(reinterpret_cast<const char*>(part.data()), 16));
        notes_.push_back(std::string(entry == CurrentCopyEntry ? "The current scene" : "TQ scene " + std::to_string(entry)) +
                         (title.empty() ? std::string() : " \"" + title + "\"") + " was stored in a newer layout: its last " +
                         std::to_string(part.size() - scene::kRecordSize) +
                         " bytes, which this program cannot place, were left out");
        Trace(notes_.back());
    }
    // A record of a smaller variant keeps its own size.
    const RecordKind* kind = LibraryKind(uint32_t(library), record[19]);
    if (kind && part.size() < record.size())
        record.resize(std::max<size_t>(kind->size, part.size()));
    out->clear();
    if (list[0] != 0xFF) {
        *out = std::move(record);
        return true;
    }
    AppendChunk(*out, kRecordChunk, record);
    if (!rack.empty())
        AppendChunk(*out, kRackChunk, rack);
    return true;
}

bool TQMixer::RecallCurrentScene(const uint8_t* data, uint32_t size)
{
    auto* scenes = dynamic_cast<vega::CCoralRackLibWrapper*>(LibraryOf(0));
    std::vector<uint8_t> prepared;
    if (!scenes || !PrepareRecord(0, CurrentCopyEntry, data, size, &prepared))
        return false;
    const bool recalled = Ok(scenes->RecallFromData(0, 0, kPlanes, prepared.data(), uint32_t(prepared.size()), 0, 0,
                                                    kCurrentSceneMode));
    FollowRack();
    return recalled;
}

bool TQMixer::AddCurrentData(std::uint16_t category, std::int16_t libraryIndex, unsigned size, const void* record)
{
    if (!record || size == 0)
        return false;
    const uint8_t* data = static_cast<const uint8_t*>(record);
    if (category == kCurrentCategory) {
        vega::CCollectionBase* current = console_->Collection(kCurrentMemoryCollection);
        std::vector<uint8_t> imported(CurrentMemoryKind().size);
        const ImportContext context{&console_->Values(), ownFile_};
        const bool read =
            current &&
            ImportRecord(kCurrentMemoryImport, data, size, imported.data(), uint32_t(imported.size()), context) ==
                kRecordOk &&
            Ok(current->SetData(0, 0, kPlanes, imported.data(), uint32_t(imported.size()), 0, 0));
        FollowRack();
        return read;
    }
    const int library = LookupLibrary(category);
    vega::CLibraryBase* lib = LibraryOf(library);
    if (!lib)
        return false;
    if (libraryIndex == CurrentCopyEntry)
        return library == 0 && RecallCurrentScene(data, size);
    std::vector<uint8_t> prepared;
    if (libraryIndex < 0 || !PrepareRecord(library, libraryIndex, data, size, &prepared))
        return false;
    return Ok(lib->SetEntryData(uint32_t(libraryIndex), prepared.data(), uint32_t(prepared.size()), kPlanes, true, 0,
                                false));
}

void TQMixer::CacheCurrentData(int category, const void* record, unsigned size)
{
    if (!record || size == 0)
        return;
    LibData d;
    d.categoryId = category;
    d.libraryIndex = CurrentCopyEntry;
    d.size = size;
    d.data = std::malloc(size);
    if (!d.data)
        return;
    std::memcpy(d.data, record, size);
    cached_.push_back(d);
}

int TQMixer::LibraryIndexToCategoryId(int libraryIndex) { return LibraryCategory(libraryIndex); }

int TQMixer::LibraryIndexToCategoryId(int libraryIndex, IConversionDescription* description)
{
    // The output EQ library and the eight-band one share the other model's
    // output EQ category; the option says which of the two takes part.
    if (libraryIndex == kOutputEqLibrary || libraryIndex == kPeq8BandLibrary) {
        const bool eightBand = description && (description->option(OptionKeys::To8BandPEQLibrary) == 1 ||
                                               description->option(OptionKeys::From8BandPEQLibrary) == 1);
        if (eightBand)
            return libraryIndex == kPeq8BandLibrary ? 60 : -1;
        return libraryIndex == kOutputEqLibrary ? 60 : -1;
    }
    return LibraryCategory(libraryIndex);
}

int TQMixer::GetLibraryPreset(int category)
{
    // With GetLibraryMin (1) the first entry after the presets.
    vega::CLibraryBase* lib = LibraryOfCategory(category);
    return lib ? lib->GetLastPresetEntry() : 0;
}

// ---- scenes and the current memory ----

void TQMixer::SetCurrentSceneMemory(int scene)
{
    vega::CLibraryBase* lib = LibraryOf(0);
    if (!lib || scene < kSceneMin || scene > kSceneMax || !lib->HasData(uint32_t(scene)) ||
        !Ok(lib->RecallEntryAll(0, 0, uint32_t(scene), kPlanes))) {
        FollowRack();
        Fail("Failed to recall scene library");
    }
    FollowRack();
    NoteCoralRackLeftOut();
    NoteUnpairedBalances([&](uint32_t mix, int32_t* value) {
        return Ok(lib->GetEntryValue(uint32_t(scene), kMixBalanceElement, mix, 0, value));
    });
}

void TQMixer::NoteUnpairedBalances(const std::function<bool(uint32_t mix, int32_t* value)>& stored)
{
    // The TQ's recall keeps a balance only on a paired mix: one a memory
    // stores for a mix that is not paired is dropped there, and named.
    vega::CElement* balance = console_->Memory().GetElement(kMixBalanceElement);
    if (otherId_.empty() || !balance)
        return;
    for (uint32_t mix = 0; mix < kMixes; ++mix) {
        int32_t value = 0;
        if (!stored(mix, &value))
            continue;
        if (value != balance->GetValueOrChecked(mix, 0, vega::tq::kEditMarkGetProc))
            notes_.push_back("mix " + std::to_string(mix + 1) + " is not paired, so its balance (" +
                             std::to_string(value) + ") was not carried over: the TQ keeps a balance only on a "
                             "paired mix");
    }
}

bool TQMixer::ImportCurrentRecord(const uint8_t* data, uint32_t size, std::vector<uint8_t>* record)
{
    std::span<const uint8_t> part;
    if (FindChunk(std::span<const uint8_t>(data, size), kRecordChunk, &part) != ChunkSearch::Found)
        return false;
    record->assign(LibraryRecordSize(0), 0);
    const ImportContext context{&console_->Values(), ownFile_};
    return ImportRecord(0, part.data(), uint32_t(part.size()), record->data(), uint32_t(record->size()), context) ==
           kRecordOk;
}

void TQMixer::SetCurrentSceneMemory()
{
    for (const LibData& d : cached_)
        if (d.categoryId == kSceneCategory) {
            const auto* data = static_cast<const uint8_t*>(d.data);
            const bool recalled = RecallCurrentScene(data, d.size);
            NoteCurrentTitleLeftOut(data, d.size);
            std::vector<uint8_t> record;
            vega::CLibraryBase* lib = LibraryOf(0);
            if (recalled && lib && ImportCurrentRecord(data, d.size, &record))
                NoteUnpairedBalances([&](uint32_t mix, int32_t* value) {
                    return Ok(lib->GetValueInRecord(record.data(), kMixBalanceElement, mix, 0, value));
                });
        }
    NoteCoralRackLeftOut();
}

void TQMixer::NoteCurrentTitleLeftOut(const uint8_t* data, uint32_t size)
{
    // A conversion carries the current memory's values, never its title: a
    // title the user gave it is named. The title a fresh memory holds is no loss.
    std::span<const uint8_t> part;
    if (otherId_.empty() || currentTitleNamed_ ||
        FindChunk(std::span<const uint8_t>(data, size), kRecordChunk, &part) != ChunkSearch::Found || part.size() < 16)
        return;
    const char* text = reinterpret_cast<const char*>(part.data());
    const std::string title = Trimmed(std::string(text, strnlen(text, 16)));
    if (title.empty() || title == "Initial Data")
        return;
    currentTitleNamed_ = true;
    notes_.push_back("its title \"" + title + "\" was not carried over (a conversion carries the current memory's "
                     "values, not its title)");
}

void TQMixer::NoteCoralRackLeftOut()
{
    // Only the KX40 has a Coral rack; with no conversion under way there is
    // nobody to tell.
    if (otherId_.empty() || otherId_ == "KX40")
        return;
    std::string plugins;
    int count = 0;
    for (uint32_t slot = 0; slot < rack::kRackSlots; ++slot) {
        std::string name;
        if (console_->Rack().accessor().getRackPluginName(&name, slot) != 0 || name.empty())
            continue;
        plugins += std::string(count++ ? ", " : "") + "\"" + name + "\" of Coral rack " + std::to_string(slot + 1);
    }
    if (count)
        notes_.push_back("the Coral rack plug-in" + std::string(count > 1 ? "s " : " ") + plugins + " (name, bypass and values) " +
                         (count > 1 ? "have" : "has") + " no place in " + otherId_);
}

void TQMixer::NoteBusTypesNotKept()
{
    // The TQ keeps one bus type for each pair of mixes (1-2, 3-4, ...): a
    // bus type written to one mix is written to its partner too, so the
    // later of two that differ wins. Each written value the memory does not
    // hold is named.
    vega::CElement* busType = console_->Memory().GetElement(kMixBusTypeElement);
    std::array<int, kMixes> written;
    written.swap(busTypesWritten_);
    busTypesWritten_.fill(-1);
    if (otherId_.empty() || !busType)
        return;
    for (uint32_t mix = 0; mix < kMixes; ++mix) {
        if (written[mix] < 0)
            continue;
        const int held = busType->GetValueOrChecked(mix, 0, vega::tq::kEditMarkGetProc);
        if (held == written[mix])
            continue;
        const uint32_t partner = mix ^ 1u;
        std::string line = "mix " + std::to_string(mix + 1) + "'s bus type (" + std::to_string(written[mix]) +
                           ") was not carried over: ";
        if (written[partner] == held)
            line += "the TQ keeps one bus type for each pair of mixes, so mixes " +
                    std::to_string(std::min(mix, partner) + 1) + " and " + std::to_string(std::max(mix, partner) + 1) +
                    " hold mix " + std::to_string(partner + 1) + "'s (" + std::to_string(held) + ")";
        else
            line += "the TQ holds " + std::to_string(held) + " there";
        notes_.push_back(line);
    }
}

void TQMixer::PostConversionSetup() { NoteBusTypesNotKept(); }

void TQMixer::StoreCurrentSceneMemory(int scene)
{
    NoteBusTypesNotKept();
    vega::CLibraryBase* lib = LibraryOf(0);
    if (!lib || scene < kSceneMin || scene > kSceneMax || !Ok(lib->StoreEntry(0, 0, uint32_t(scene), kPlanes, 0)))
        Fail("Failed to store library");
}

void TQMixer::ResetMixerMemory(IConversionDescription*)
{
    // A reset empties the scene memory; what the current memory record holds
    // (the setup with its mute safes, device slots, ...) belongs to the whole
    // show and stays, as the engine converts the setup once, at the start.
    console_->ClearKeeping(kCurrentMemoryCollection);
    busTypesWritten_.fill(-1);
    // Entry 0 of the rack's scene library is the empty rack.
    console_->Rack().store().recallEntry(0, 0, 0);
    FollowRack();
}

void TQMixer::FollowRack()
{
    // The running plug-ins take what the memory now names. A slot whose name
    // no plug-in of the host carries (or every slot, when no plug-in folder
    // is beside the program) keeps its name and values in the memory, which
    // is what a file written from this model holds: nothing is lost.
    uint32_t failed = 0;
    if (console_->Rack().refreshFromMemory(&failed) != 0)
        Trace("Coral rack: " + std::to_string(failed) + " slot(s) run no plug-in after the memory changed");
}

// ---- library entries for conversion ----

std::vector<std::string> TQMixer::TakeLeftOut()
{
    std::vector<std::string> out;
    out.swap(notes_);
    return out;
}

void TQMixer::NoteEntry(int category, int entry, const std::string& what)
{
    std::string title = GetTitle(category, entry);
    notes_.push_back("TQ " + std::string(LibraryText(category)) + " library entry " + std::to_string(entry) +
                     (title.empty() ? std::string() : " \"" + title + "\"") + " " + what);
}

void TQMixer::PrepareRack(int category, uint32_t variant, uint32_t channel)
{
    // A Coral rack library entry recalls into a slot running its plug-in, as
    // on the console: its record holds the values of one side, not the
    // plug-in's name, so the slot the recall writes (channel = slot x 2 +
    // side) is given the library's plug-in unless it runs it already.
    if (const char* plugin = CoralPlugin(category)) {
        const uint32_t slot = channel / 2;
        std::string mounted;
        if (console_->Rack().accessor().getRackPluginName(&mounted, slot) != 0 || !SamePlugin(mounted, plugin)) {
            console_->Rack().setSlotPluginName(slot, plugin);
            FollowRack();
        }
        return;
    }
    // A graphic EQ recalls into a rack mounted with its type, an effect into
    // a rack mounted as an effect, as on the console.
    vega::CElement* mount = nullptr;
    int32_t value = 0;
    if (category == kGeqCategory) {
        mount = console_->Memory().GetElement(kGeqMountElement);
        value = int32_t(variant) + 1;
    } else if (category == kEffectCategory) {
        mount = console_->Memory().GetElement(kEffectMountElement);
        value = kEffectMount;
    }
    if (mount && channel < mount->GetChannelCount() && mount->GetValue(channel, 0, true) != value)
        mount->SetValueAndMark(channel, 0, value, kPlanes, 0);
}


int TQMixer::GetLibraryStagingIndex(int category)
{
    // The recall and the store below use channel 0 of a Coral rack library:
    // side L of slot 0.
    return IsCoralCategory(category) ? kFirstCoralChannel : 0;
}

void TQMixer::SetCurrentLibraryMemory(std::string otherId, int category, int entry, int otherCategory, int* result)
{
    int unused = 0;
    int& out = result ? *result : unused;
    vega::CLibraryBase* lib = LibraryOfCategory(category);
    uint32_t stored = 0;
    if (!lib || entry < 0 || !Ok(lib->GetEntryRecordType(uint32_t(entry), &stored))) {
        out = -1;
        NoteEntry(category, entry, "could not be read and was left out");
        return;
    }
    uint32_t variant = stored;
    uint32_t channel = 0;
    // What the other model's store takes as the entry's kind: the variant
    // of an output channel, output EQ or dynamics entry (the same numbering
    // on every model but KX3B's gate and compressor libraries, below).
    out = 0;
    switch (category) {
    case kOutputChannelCategory:
    case kOutputEqCategory:
    case kDynamicsCategory:
        out = int(stored);
        break;
    case kGeqCategory:
        if (stored >= kGraphicEqTypes) {
            out = -1;
            NoteEntry(category, entry, "is a rack graphic EQ, which " + otherId + " has no library for; it was left out");
            return;
        }
        break;
    case kEffectCategory:
        channel = EffectRack(otherId);
        break;
    default:
        break;
    }
    // A dynamics entry going into a gate or compressor library: only a
    // processor of that kind fits.
    if (category == kDynamicsCategory && (otherCategory == kGateCategory || otherCategory == kCompressorCategory) &&
        stored < std::size(kDynamicsElements)) {
        int32_t type = 0;
        if (!Ok(lib->GetEntryValue(uint32_t(entry), kDynamicsElements[stored], 0, kDynamicsTypeParam, &type))) {
            out = -1;
            NoteEntry(category, entry, "could not be read and was left out");
            return;
        }
        const bool channelDynamics = stored <= 1;
        if (otherCategory == kGateCategory) {
            if (!channelDynamics || type >= 2) {
                out = -1;
                NoteEntry(category, entry, "is no gate; " + otherId + "'s gate library cannot take it, it was left out");
                return;
            }
            out = 0;
        } else if (!channelDynamics) {
            out = int(stored) - 1;
        } else if (type < 2 || type == 6) {
            out = -1;
            NoteEntry(category, entry,
                      "is no compressor; " + otherId + "'s compressor library cannot take it, it was left out");
            return;
        } else {
            out = 1;
            variant = 2;
        }
    }
    PrepareRack(category, variant, channel);
    const vega::MemStatus status = lib->RecallEntryAll(variant, channel, uint32_t(entry), kPlanes);
    if (auto* wrapper = dynamic_cast<vega::CCoralRackLibWrapper*>(lib); wrapper && wrapper->HasRack())
        FollowRack();
    if (!Ok(status)) {
        out = -1;
        NoteEntry(category, entry, "could not be recalled (code " + std::to_string(status & 0xFFFF) + ") and was left out");
    }
}

bool TQMixer::EntryPlace(const std::string& otherId, int category, int value, uint32_t* variant, uint32_t* channel,
                         std::string* why)
{
    vega::CLibraryBase* lib = LibraryOfCategory(category);
    *variant = 0;
    *channel = 0;
    switch (category) {
    case kOutputChannelCategory:
    case kOutputEqCategory:
    case kDynamicsCategory:
        // The other model's entry kind, numbered as here.
        if (value < 0 || uint32_t(value) >= VariantCount(uint32_t(LookupLibrary(category)))) {
            *why = "is of a kind (" + std::to_string(value) + ") this TQ library has no place for";
            return false;
        }
        *variant = uint32_t(value);
        return lib != nullptr;
    case kGeqCategory: {
        // The converted graphic EQ's type is the entry's variant.
        vega::CElement* geq = console_->Memory().GetElement(kGeqElement);
        const int32_t type = geq ? geq->GetValue(0, 0, false) : 0;
        *variant = uint32_t(type) < kGraphicEqTypes ? uint32_t(type) : 0;
        return lib != nullptr;
    }
    case kEffectCategory:
        *channel = EffectRack(otherId);
        return lib != nullptr;
    default:
        // A Coral rack entry comes from the rack slot side value (slot x 2 + side).
        if (IsCoralCategory(category) && value > 0)
            *channel = uint32_t(value);
        return lib != nullptr;
    }
}

void TQMixer::StoreCurrentLibraryMemory(std::string otherId, int category, int entry, int value)
{
    vega::CLibraryBase* lib = LibraryOfCategory(category);
    uint32_t variant = 0;
    uint32_t channel = 0;
    std::string why = "has no TQ library";
    if (!lib || entry < 0 || !EntryPlace(otherId, category, value, &variant, &channel, &why)) {
        // Left out with its name; its title has nowhere to go either.
        refusedEntries_.push_back(RefusedKey(category, entry));
        notes_.push_back(otherId + " " + LibraryText(category) + " library entry " + std::to_string(entry) + " " + why +
                         "; it was left out");
        return;
    }
    const vega::MemStatus status = lib->StoreEntry(variant, channel, uint32_t(entry), kPlanes, 0);
    if (!Ok(status))
        Fail("Failed to store library", int16_t(status));
    std::erase(refusedEntries_, RefusedKey(category, entry));
}

// ---- titles, comments, protection, time stamps ----

std::string TQMixer::GetTitle(int category, int entry)
{
    vega::CLibraryBase* lib = LibraryOfCategory(category);
    char title[17] = {};
    if (!lib || entry < 0 || !Ok(lib->GetTitle(uint32_t(entry), title)))
        return std::string();
    return Trimmed(std::string(title, strnlen(title, 16)));
}

void TQMixer::SetTitle(const std::string& title, int category, int entry)
{
    vega::CLibraryBase* lib = LibraryOfCategory(category);
    // The title of an entry this memory left out goes with it.
    if (category != kSceneCategory &&
        std::find(refusedEntries_.begin(), refusedEntries_.end(), RefusedKey(category, entry)) != refusedEntries_.end())
        return;
    char padded[16];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, title.data(), std::min<size_t>(title.size(), sizeof padded));
    if (!lib || entry < 0 || !Ok(lib->SetTitle(uint32_t(entry), padded, kPlanes, 0)))
        Fail("Failed to set library title");
}

std::string TQMixer::GetComment(int category, int entry)
{
    vega::CLibraryBase* lib = category == kSceneCategory ? LibraryOf(0) : nullptr;
    char comment[33] = {};
    if (!lib || entry < 0 || !Ok(lib->GetComment(uint32_t(entry), comment)))
        return std::string();
    return std::string(comment, strnlen(comment, 32));
}

void TQMixer::SetComment(const std::string& comment, int category, int entry)
{
    vega::CLibraryBase* lib = category == kSceneCategory ? LibraryOf(0) : nullptr;
    if (!lib || entry < 0 ||
        !Ok(lib->SetComment(uint32_t(entry), comment.data(), uint32_t(comment.size()), kPlanes, 0)))
        Fail("Failed to set library comment");
}

bool TQMixer::GetProtect(int scene)
{
    vega::CLibraryBase* lib = LibraryOf(0);
    return lib && scene >= 0 && lib->HasData(uint32_t(scene)) && lib->IsProtected(uint32_t(scene));
}

void TQMixer::SetProtect(bool protect, int scene)
{
    vega::CLibraryBase* lib = LibraryOf(0);
    if (!lib || scene < 0 || !Ok(lib->SetProtect(uint32_t(scene), protect, kPlanes, 0)))
        Fail("Failed to set library protect status");
}

DateTime TQMixer::GetDateTime(int scene)
{
    vega::CLibraryBase* lib = LibraryOf(0);
    uint8_t six[6] = {};
    if (!lib || scene < 0 || !Ok(lib->GetDateTime(uint32_t(scene), six)))
        Fail("Failed to get library datetime");
    return DateTime{six[0], six[1], six[2], six[3], six[4], six[5]};
}

void TQMixer::SetDateTime(DateTime d, int scene)
{
    vega::CLibraryBase* lib = LibraryOf(0);
    const uint8_t six[6] = {uint8_t(d.year), uint8_t(d.month), uint8_t(d.day),
                            uint8_t(d.hour), uint8_t(d.minute), uint8_t(d.second)};
    if (!lib || scene < 0 || !Ok(lib->SetDateTime(uint32_t(scene), six, kPlanes)))
        Fail("Failed to set library datetime");
}

std::string TQMixer::GetLinkFileName(int scene)
{
    vega::CLibraryBase* lib = LibraryOf(0);
    std::string name;
    if (!lib || scene < 0 || !lib->HasData(uint32_t(scene)))
        return name;
    for (uint32_t w = 0; w < kLinkWords; ++w) {
        int32_t word = 0;
        lib->GetEntryValue(uint32_t(scene), kLinkElement, 0, kLinkFirstWord + w, &word);
        for (int b = 3; b >= 0; --b) {
            const char c = char(uint32_t(word) >> (8 * b));
            if (c == 0)
                return name;
            name.push_back(c);
        }
    }
    return name;
}

void TQMixer::SetLinkFileName(const std::string& name, int scene)
{
    vega::CLibraryBase* lib = LibraryOf(0);
    if (!lib || scene < 0 || !lib->HasData(uint32_t(scene)))
        return;
    for (uint32_t w = 0; w < kLinkWords; ++w) {
        uint32_t word = 0;
        for (uint32_t b = 0; b < 4; ++b) {
            const size_t i = 4 * w + b;
            word = word << 8 | uint8_t(i < name.size() ? name[i] : 0);
        }
        lib->SetEntryValue(uint32_t(scene), kLinkElement, 0, kLinkFirstWord + w, int32_t(word), kPlanes, true, 0);
    }
}

} // namespace tq

// The TQ model's libraries: entries in and out of files, titles, comments,
// protection and time stamps, and the routing of decoded records.
#include <cstdlib>
#include <cstring>
#include <span>

#include "RecordChecksum.h"
#include "RecordImport.h"
#include "SceneLayout.h"
#include "TQChunks.h"
#include "TQMixer.h"
#include "TQRecords.h"
#include "mixport/OptionKeys.h"

namespace tq {
namespace {

constexpr int kSceneCategory = 16;
constexpr int kCurrentCategory = 81;
constexpr int kOutputEqLibrary = 6;
constexpr int kPeq8BandLibrary = 22;
constexpr uint32_t kCommentElement = 1;
constexpr uint32_t kDateElement = 2;
constexpr uint32_t kLinkElement = 32;
constexpr uint32_t kAttributeByte = 18;

bool HasRack(int library) { return rack::RackLibraryOf(uint32_t(library)) != rack::kRackLibraryNone; }

void Rewrite(std::vector<uint8_t>& record) { vega::WriteRecordChecksum(record.data(), record.size()); }

} // namespace

uint32_t TQMixer::RackEntrySize(int library) const
{
    uint32_t size = 0;
    rack_->store().getEntrySize(&size, rack::RackLibraryOf(uint32_t(library)));
    return size;
}

// ---- what a file holds ----

unsigned TQMixer::GetCollectionDataSize() { return CurrentMemoryKind().size; }

bool TQMixer::GetCollectionData(int collection, void* buffer, unsigned* size)
{
    if (collection != int(kCurrentMemoryCollection) || !buffer || !size || *size < currentMemory_.size())
        return false;
    std::memcpy(buffer, currentMemory_.data(), currentMemory_.size());
    *size = unsigned(currentMemory_.size());
    return true;
}

std::vector<int> TQMixer::GetLibrariesToSave() { return {0, 3, 4, 5, 6, 7, 8, 9, 22, 11, 12, 13, 14, 15, 16, 23, 24, 25}; }

std::vector<int> TQMixer::GetLibrariesToConvert() { return {3, 4, 5, 6, 7, 8, 9, 22, 11, 12, 13, 14, 15, 16, 23, 24, 25}; }

int TQMixer::GetLibraryMin(int libraryIndex) { return ValidLibrary(libraryIndex) ? 1 : 0; }

int TQMixer::GetLibraryMax(int libraryIndex) { return ValidLibrary(libraryIndex) ? Library(libraryIndex).lastEntry : -1; }

bool TQMixer::LibraryHasValidData(int libraryIndex, int entry) { return EntryRecord(libraryIndex, entry) != nullptr; }

bool TQMixer::LibraryIsReadOnly(int libraryIndex, int entry)
{
    return !ValidLibrary(libraryIndex) || entry <= Library(libraryIndex).presets;
}

unsigned TQMixer::GetLibraryDataSize(int libraryIndex)
{
    if (!ValidLibrary(libraryIndex))
        return 0;
    const uint32_t record = LibraryRecordSize(uint32_t(libraryIndex));
    return HasRack(libraryIndex) ? record + RackEntrySize(libraryIndex) + 2 * kChunkHeaderSize : record;
}

bool TQMixer::GetLibraryData(int libraryIndex, int entry, void* buffer, unsigned* size)
{
    const std::vector<uint8_t>* record = EntryRecord(libraryIndex, entry);
    if (!record || !buffer || !size)
        return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (!HasRack(libraryIndex)) {
        if (record->size() > *size)
            return false;
        std::memcpy(out, record->data(), record->size());
        *size = unsigned(record->size());
        return true;
    }
    // The record and the rack entry, written in place as a chunk list.
    const uint32_t rackSize = RackEntrySize(libraryIndex);
    const size_t needed = 2 * kChunkHeaderSize + record->size() + rackSize;
    if (needed > *size)
        return false;
    WriteChunkHeader(out, kRecordChunk, uint32_t(record->size()));
    std::memcpy(out + kChunkHeaderSize, record->data(), record->size());
    uint8_t* rackPart = out + kChunkHeaderSize + record->size();
    WriteChunkHeader(rackPart, kRackChunk, rackSize);
    if (rack_->store().readEntry(rackPart + kChunkHeaderSize, rackSize, rack::RackLibraryOf(uint32_t(libraryIndex)),
                                 uint32_t(entry)) != 0)
        return false;
    *size = unsigned(needed);
    return true;
}

bool TQMixer::GetCurrentData(int libraryIndex, int entry, void* buffer, unsigned* size)
{
    // Only the scene library keeps a current copy: the current memory.
    if (libraryIndex != 0 || entry != CurrentCopyEntry || !buffer || !size)
        return false;
    std::vector<uint8_t> rackData(RackEntrySize(0));
    if (rack_->store().exportCurrent(rackData.data(), uint32_t(rackData.size()), 0, 0) & 0x80000000u)
        return false;
    std::vector<uint8_t> record = current_;
    Rewrite(record);
    std::vector<uint8_t> out;
    AppendChunk(out, kRecordChunk, record);
    AppendChunk(out, kRackChunk, rackData);
    if (out.size() > *size)
        return false;
    std::memcpy(buffer, out.data(), out.size());
    *size = unsigned(out.size());
    return true;
}

bool TQMixer::SetCurrentData(const void* record, unsigned size)
{
    return record && ImportCurrentScene(static_cast<const uint8_t*>(record), size);
}

// ---- reading a file ----

bool TQMixer::ImportCurrentScene(const uint8_t* data, uint32_t size)
{
    const std::span<const uint8_t> list(data, size);
    std::span<const uint8_t> part;
    if (FindChunk(list, kRecordChunk, &part) != ChunkSearch::Found)
        return false;
    std::vector<uint8_t> imported(scene::kRecordSize);
    ImportNote note;
    const ImportContext context{nullptr, ownFile_};
    if (ImportRecord(0, part.data(), uint32_t(part.size()), imported.data(), uint32_t(imported.size()), context,
                     &note) != kRecordOk)
        return false;
    current_ = std::move(imported);
    newerScenes_ += note.newer ? 1 : 0;
    if (FindChunk(list, kRackChunk, &part) != ChunkSearch::Found)
        return false;
    return (rack_->store().importCurrent(part.data(), uint32_t(part.size()), 0, 0) & 0x80000000u) == 0;
}

bool TQMixer::ImportEntry(int library, int entry, const uint8_t* data, uint32_t size)
{
    if (!ValidLibrary(library) || entry < 1 || entry > Library(library).lastEntry || entry <= Library(library).presets)
        return false;
    const std::span<const uint8_t> list(data, size);
    std::span<const uint8_t> part;
    if (FindChunk(list, kRecordChunk, &part) != ChunkSearch::Found)
        return false;
    // A record goes through scratch space: a refused one leaves the entry as it was.
    std::vector<uint8_t> imported(LibraryRecordSize(uint32_t(library)));
    ImportNote note;
    // The live memory's elements 359-371 live in the current-memory record,
    // whose layout is designed and places none of them: the scene upgrade
    // then takes their initial values.
    const ImportContext context{nullptr, ownFile_};
    if (ImportRecord(uint32_t(library), part.data(), uint32_t(part.size()), imported.data(),
                     uint32_t(imported.size()), context, &note) != kRecordOk)
        return false;
    // Records of a smaller variant keep their own size.
    const RecordKind* kind = LibraryKind(uint32_t(library), imported[19]);
    if (kind && part.size() < imported.size())
        imported.resize(std::max<size_t>(kind->size, part.size()));
    newerScenes_ += note.newer ? 1 : 0;
    entries_[size_t(library)][size_t(entry)] = std::move(imported);
    if (!HasRack(library))
        return true;
    // The rack part: without it the entry holds the framework part only.
    if (FindChunk(list, kRackChunk, &part) != ChunkSearch::Found)
        return false;
    return rack_->store().writeEntry(part.data(), uint32_t(part.size()), rack::RackLibraryOf(uint32_t(library)),
                                     uint32_t(entry)) == 0;
}

bool TQMixer::AddCurrentData(std::uint16_t category, std::int16_t libraryIndex, unsigned size, const void* record)
{
    if (!record || size == 0)
        return false;
    const uint8_t* data = static_cast<const uint8_t*>(record);
    if (category == kCurrentCategory) {
        std::vector<uint8_t> imported(CurrentMemoryKind().size);
        const ImportContext context{nullptr, ownFile_};
        if (ImportRecord(kCurrentMemoryImport, data, size, imported.data(), uint32_t(imported.size()), context) !=
            kRecordOk)
            return false;
        currentMemory_ = std::move(imported);
        return true;
    }
    const int library = LookupLibrary(category);
    if (library < 0)
        return false;
    if (libraryIndex == CurrentCopyEntry)
        return library == 0 && ImportCurrentScene(data, size);
    return ImportEntry(library, libraryIndex, data, size);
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

int TQMixer::LibraryIndexToCategoryId(int libraryIndex) { return ValidLibrary(libraryIndex) ? Library(libraryIndex).category : -1; }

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
    return LibraryIndexToCategoryId(libraryIndex);
}

int TQMixer::GetLibraryPreset(int category)
{
    const int library = LookupLibrary(category);
    return library < 0 ? 0 : Library(library).presets;
}

void TQMixer::SetCurrentLibraryMemory(std::string, int, int, int, int* result)
{
    // The library layouts are designed and no converter from TQ exists: no
    // entry is recalled for conversion.
    if (result)
        *result = -1;
}

void TQMixer::StoreEntry(int library, int entry, std::vector<uint8_t> record)
{
    Rewrite(record);
    entries_[size_t(library)][size_t(entry)] = std::move(record);
}

void TQMixer::StoreCurrentLibraryMemory(std::string, int category, int entry, int value)
{
    const int library = LookupLibrary(category);
    if (library <= 0 || entry < 1 || entry > Library(library).lastEntry || entry <= Library(library).presets)
        Fail("Failed to store library");
    const uint32_t variant = value >= 0 && uint32_t(value) < VariantCount(uint32_t(library)) ? uint32_t(value) : 0;
    const RecordKind* kind = LibraryKind(uint32_t(library), variant);
    if (!kind)
        Fail("Failed to store library");
    if (HasRack(library)) {
        // The rack part of a Coral rack library is one side of one slot:
        // the value names it (slot x 2 + side).
        const uint32_t code = value >= 0 ? uint32_t(value) : 0;
        if (rack_->store().storeEntry(rack::RackLibraryOf(uint32_t(library)), uint32_t(entry), code) & 0x80000000u)
            Fail("Failed to store library");
    }
    StoreEntry(library, entry, DesignedRecord(*kind, uint8_t(HasRack(library) ? 0 : variant), ""));
}

// ---- titles, comments, protection, time stamps ----

std::string TQMixer::GetTitle(int category, int entry)
{
    const std::vector<uint8_t>* r = EntryRecord(LookupLibrary(category), entry);
    return r ? Trimmed(std::string(reinterpret_cast<const char*>(r->data()), 16)) : std::string();
}

void TQMixer::SetTitle(const std::string& title, int category, int entry)
{
    std::vector<uint8_t>* r = EntryRecord(LookupLibrary(category), entry);
    if (!r)
        Fail("Failed to set library title");
    std::memset(r->data(), ' ', 16);
    std::memcpy(r->data(), title.data(), std::min<size_t>(title.size(), 16));
    Rewrite(*r);
}

std::string TQMixer::GetComment(int category, int entry)
{
    const std::vector<uint8_t>* r = category == kSceneCategory ? EntryRecord(0, entry) : nullptr;
    return r ? ReadText(r->data(), kCommentElement, 0, 8, 0) : std::string();
}

void TQMixer::SetComment(const std::string& comment, int category, int entry)
{
    std::vector<uint8_t>* r = category == kSceneCategory ? EntryRecord(0, entry) : nullptr;
    if (!r || comment.size() > 32)
        Fail("Failed to set library comment");
    WriteText(r->data(), kCommentElement, 0, 8, 0, comment);
    Rewrite(*r);
}

bool TQMixer::GetProtect(int scene)
{
    const std::vector<uint8_t>* r = EntryRecord(0, scene);
    return r && ((*r)[kAttributeByte] & 1) != 0;
}

void TQMixer::SetProtect(bool protect, int scene)
{
    std::vector<uint8_t>* r = EntryRecord(0, scene);
    if (!r)
        Fail("Failed to set library protect status");
    (*r)[kAttributeByte] = uint8_t(((*r)[kAttributeByte] & ~1u) | (protect ? 1u : 0u));
    Rewrite(*r);
}

DateTime TQMixer::GetDateTime(int scene)
{
    const std::vector<uint8_t>* r = EntryRecord(0, scene);
    if (!r)
        Fail("Failed to get library datetime");
    auto at = [&](uint32_t i) { return uint16_t(scene::ReadValue(r->data(), kDateElement, 0, i)); };
    return DateTime{at(0), at(1), at(2), at(3), at(4), at(5)};
}

void TQMixer::SetDateTime(DateTime d, int scene)
{
    std::vector<uint8_t>* r = EntryRecord(0, scene);
    if (!r)
        Fail("Failed to set library datetime");
    const uint16_t values[6] = {d.year, d.month, d.day, d.hour, d.minute, d.second};
    for (uint32_t i = 0; i < 6; ++i)
        scene::WriteValue(r->data(), kDateElement, 0, i, values[i]);
    Rewrite(*r);
}

std::string TQMixer::GetLinkFileName(int scene)
{
    const std::vector<uint8_t>* r = EntryRecord(0, scene);
    return r ? ReadText(r->data(), kLinkElement, 2, 4, 0) : std::string();
}

void TQMixer::SetLinkFileName(const std::string& name, int scene)
{
    std::vector<uint8_t>* r = EntryRecord(0, scene);
    if (!r)
        return;
    WriteText(r->data(), kLinkElement, 2, 4, 0, name);
    Rewrite(*r);
}

} // namespace tq

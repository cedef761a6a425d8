// One entry of a library list: its number, its preset file in the list's
// folder, its preset information (title, protection, channels) and, while
// loaded, its library contents.
//
// Preset file: top block "Preset" / "Halden" with a fresh id, the preset
// information as a "#MMS FIELD" block "PresetInfo", then the contents'
// blocks, then the end block. Entries of the built-in kinds (81 to 90) are
// the read-only factory presets and have no file ("ROM").
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FieldCollection.h"
#include "ItemFiles.h"
#include "MBDF.h"
#include "contents/LibraryContents.h"

namespace MMS {
class IField;
}

namespace MMSFUNC {

class ISceneFilterImpl;

// Result words of library items and lists.
inline constexpr uint32_t kLibFailed = 0x80000000u;
inline constexpr uint32_t kLibNotSetUp = 0x80000001u;  // missing set-up or argument; list full
inline constexpr uint32_t kLibProtected = 0x80000009u;
inline constexpr uint32_t kLibReadWrite = 0x8000000Au;  // read or write failure, damaged file, no info field
inline constexpr uint32_t kLibWrongFile = 0x8000000Bu;  // another file type, product or library kind
inline constexpr uint32_t kLibFileMissing = 0x8000000Eu;
inline constexpr uint32_t kLibDataChanged = 6;          // recall: the entry is not the one expected

// A preset file above this size is not one the console wrote.
inline constexpr uint64_t kMaxPresetFileSize = 16u * 1024u * 1024u;

// Gives the 16 bytes of a fresh file id; tests inject a fixed one.
using PresetIdSource = uint32_t (*)(uint8_t* buffer, uint32_t size);

// The console model and operating mode a store records.
struct PresetProduct {
    std::string name = "KX40";
    std::string subName;
};

// True when path is the working area itself or lies below it: the area's
// name must end at a folder boundary ("/tmp/areaX" is not inside "/tmp/area")
// and no component below it may be a link. False for an empty area.
bool isInsideWorkingArea(const std::string& path, const std::string& area);

class LibraryItemImplForNimbus : public LibraryContentsImplForNimbus {
public:
    // infoFactory makes the item's preset information field; without one
    // every information operation answers kLibReadWrite.
    explicit LibraryItemImplForNimbus(FieldFactory* infoFactory);
    ~LibraryItemImplForNimbus() override;

    uint32_t initialize(int32_t kind, FieldCollection* collection, ISceneFilterImpl* recallFilter,
                        const std::string& folder);

    // Stores the console's data of the kind into fileName. A protected entry
    // answers kLibProtected and writes nothing; any failure leaves the
    // previous file, number and information as they were.
    uint32_t store(const std::string& number, const std::string& channelType, const std::string& fileName,
                   const std::string& title, const PlaceholderMap& map, const std::string& presetType,
                   const std::string& presetOption, uint32_t sender);
    // Recalls the entry; expected, when set, is the digest the caller holds
    // of it: another digest answers kLibDataChanged and recalls nothing.
    uint32_t recall(const std::string& firstName, const PlaceholderMap& map, const std::string& secondName,
                    const DataHash* expected, FieldCollection* alternative);

    // Binds the entry to a file (kinds 0 to 80) or a built-in preset number
    // (81 to 90) and reads its information. The previous file is deleted
    // only once the new one was read.
    uint32_t attachFile(const std::string& number, const std::string& fileName);
    uint32_t reattachFile(const std::string& fileName) { return attachFile(number_, fileName); }

    // A preset file read and checked apart from any item, as the item's own
    // read does it (size, the whole file decoded, its digest, type, product
    // and validity), so that it may run on another thread: it touches
    // nothing but the file.
    struct PresetReadAhead {
        std::string fileName;
        // Which file was read: device, node, size, change and write times.
        uint64_t stamp[7] = {};
        std::unique_ptr<FILECACHE::MBDF> container;
        uint8_t digest[kDigestSize] = {};
    };
    // Null for a link, a file any check refuses or one that changed while it
    // was read: the item's own read then answers it as ever.
    static std::unique_ptr<PresetReadAhead> readPresetAhead(const std::string& folder, const std::string& fileName);
    // As attachFile, taking the file as read ahead while it is still the
    // file that was read; otherwise it is read as ever.
    uint32_t attachFile(const std::string& number, const std::string& fileName,
                        std::unique_ptr<PresetReadAhead> ahead);

    uint32_t getInfo(const char* key, const uint32_t* indices, uint32_t count, OVariant* value);
    uint32_t setInfo(const char* key, const uint32_t* indices, uint32_t count, const OVariant& value);
    uint32_t setInfoString(const char* key, uint32_t ordinal, const std::string& text);
    uint32_t setInfoNumber(const char* key, uint32_t ordinal, uint32_t value);

    uint32_t writeFile();
    uint32_t readFile();
    // kLibReadWrite, the entry unchanged, when the file is there and cannot
    // be deleted; a file already gone counts as removed.
    uint32_t removeFile();
    uint32_t releaseContents();

    bool isValid() const { return collection_ != nullptr && valid_; }
    bool isFileLoaded() const { return loaded_; }
    bool isProtected();
    const std::string& getNumber() const { return number_; }
    const std::string& getFileName() const { return fileName_; }
    const DataHash& getHash();
    int32_t kind() const { return kind_; }
    // The library kind the file says it belongs to (-1: none or unknown).
    int32_t storedKind() const { return storedKind_; }

    static void setIdSource(PresetIdSource source);
    static void setProduct(const PresetProduct& product);

private:
    // ahead: the file as read ahead, taken only while it still stands so.
    uint32_t readPreset(bool withContents, std::unique_ptr<PresetReadAhead> ahead = nullptr);
    uint32_t importContainer(FILECACHE::MBDF& container, bool withContents);
    uint32_t importEntries(const std::vector<FILECACHE::MBDFAbstractBlock*>& blocks);
    uint32_t writeTo(const std::string& fileName);
    bool isChannelKind() const { return kind_ == 6 || kind_ == 7; }
    uint32_t recallChannels(const std::string& firstName, const PlaceholderMap& map, const std::string& secondName,
                            ISceneFilterImpl* filter, FieldCollection* target);
    std::string pathOf(const std::string& fileName) const;

    FieldFactory* infoFactory_;
    MMS::IField* info_ = nullptr;
    FieldCollection* collection_ = nullptr;
    ISceneFilterImpl* recallFilter_ = nullptr;
    std::string folder_;
    std::string fileName_;
    std::string number_;
    int32_t kind_ = -1;
    int32_t storedKind_ = -1;
    DataHash digest_;
    // A channel of a stereo pair is stored with its partner: the partner's
    // text, and the channels in store order (the stored channel first).
    std::string partnerText_;
    std::vector<uint32_t> channels_;
    bool valid_ = false;
    bool loaded_ = false;
};

} // namespace MMSFUNC

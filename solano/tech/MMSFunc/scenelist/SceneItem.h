// One scene of the scene list and its file: the scene fields' data, the
// scene information and the focus filters, stored from and recalled into the
// console's fields.
//
// Scene file: top block "Scene" / "Halden" / 0x5203010A with a fresh id, the
// information field ("BAN"), one "#MMS FIELD" per scene field and one
// "#MMS FILTER" (the focus filter) per scene field, in field-index order.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FieldCollection.h"
#include "FieldData.h"
#include "MBDF.h"
#include "filters/FocusRecallImplForNimbus.h"
#include "scenelist/SceneFileWriter.h"

namespace MMS {
class IField;
}

namespace MMSFUNC {

class GlobalPasteSettingData;

// The console field that holds the scene information.
inline constexpr uint32_t kSceneInfoField = 11;

// A scene's time stamp as the information holds it, each part within its
// range.
struct SceneTimeStamp {
    uint32_t year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Gives the 16 bytes of a fresh file id; tests inject a fixed one.
using UniqueIdSource = uint32_t (*)(uint8_t* buffer, uint32_t size);

class SceneItemImplForNimbus {
public:
    // info: the item's own scene-information field (the item does not own
    // it); its defaults are the template the item resets it from.
    SceneItemImplForNimbus(MMS::IField* info, FieldFactory* infoFactory);
    ~SceneItemImplForNimbus();
    SceneItemImplForNimbus(const SceneItemImplForNimbus&) = delete;
    SceneItemImplForNimbus& operator=(const SceneItemImplForNimbus&) = delete;

    // The time a store stamps into the scene information (the system clock
    // unless a test fixes it; null puts the system clock back).
    static void setClock(std::time_t (*source)());

    uint32_t initialize(FieldCollection* collection, const std::string& folder);
    // Stores the console's scene fields and information into fileName. A
    // protected scene answers 0x80000009 and writes nothing; a failure
    // leaves the previous file and reloads the item from it. Without
    // stampInfo the console's information is kept as it is (a copy of the
    // console's state, not a scene the user stored). withOverlay stores the
    // "Mixing" field as the overlay makes it sound while the overlay is on
    // (the console's own field is left as it is); an overlay that cannot be
    // applied fails the store.
    // hold keeps the stored data and the file's streams loaded, as an edit
    // does, so that an edit of the scene's information that follows reads
    // nothing back (the list holds one scene's data at a time).
    uint32_t store(const std::string& fileName, const std::string& number, const std::string& title,
                   const std::string& comment, const std::string& owner, bool stampInfo = true,
                   bool withOverlay = false, bool hold = false);
    // Recalls the loaded data into the console through the focus and the
    // recall-safe filter (either may be absent or inactive).
    uint32_t recall(ISceneFilterImpl* recallSafe, const SceneRecallRecord* record);
    // Recalls cached data (the state kept before a recall) into the console:
    // each scene field through the filter source's filter when that field is
    // active there, the information whole. Failures of single fields are
    // ORed into the answer while the others are still recalled.
    uint32_t recallFromCache(const std::vector<FieldData>& cache, ISceneFilterImpl* filterSource);
    // abort and observer follow the file's read (a read ahead of use that its
    // requester may cancel).
    uint32_t load(const std::string& number, const std::string& fileName, bool withData,
                  const FILECACHE::AbortFlag* abort = nullptr, FILECACHE::IMBDFObserver* observer = nullptr);
    uint32_t writeFile(const std::string& fileName);
    // Loads the item's file with its data, lets change alter the
    // information and writes the file again; the data stay loaded, and a
    // next edit of a file still as written reads nothing.
    uint32_t editInfo(const std::function<uint32_t()>& change);
    uint32_t releaseData();
    // Copies field n's stored data; a buffer smaller than the data gets
    // nothing, size the bytes needed and the answer 0x80000005.
    uint32_t copyFieldData(uint32_t n, uint8_t* buffer, uint32_t capacity, uint32_t* size);

    // A scene file of the given data alone (every scene field and the
    // information, no filters): the console's state kept aside.
    static uint32_t writeSceneBackupFile(const std::string& path, const std::vector<FieldData>& data,
                                         FieldCollection* collection);
    // The field data of a scene file, by field index (the information at
    // its own index); damaged, foreign or invalid files change nothing.
    static uint32_t readCache(const std::string& path, std::vector<FieldData>* data, FieldCollection* collection);

    bool isLoaded() const;
    bool isProtected() const;
    const std::string& getNumber() const { return number_; }
    // The number lives in the list, not in the file: nothing is written.
    void setNumber(const std::string& number) { number_ = number; }
    const std::string& getFileName() const { return fileName_; }
    const uint8_t* getUniqueId() const { return id_; }
    const FieldData& fieldData(uint32_t n) const;
    ISceneFilterImpl* focus() { return focus_.get(); }
    // An item recalled again and again (the initial scene, recalled before
    // every scene and entry a conversion stores) keeps what it decoded of its
    // file and reads it again only once the file is another or written since.
    void keepDecodedFile(bool keep);
    // The loaded data are those kept from the item's file as it stands.
    bool loadedFromCurrentFile() const { return isLoaded() && decodedIsCurrent(fileName_); }

    static void setUniqueIdSource(UniqueIdSource source);

    // Inside a conversion (see DeferredSceneWrites) a store or an edit of
    // the information hands its file to the writer thread. finishWrites
    // waits for those writes and brings the item in line with them: a failed
    // store is undone as a store that failed at once is (the previous file
    // read again), a failed edit leaves the information as the file has it.
    // 0 or the failure of the first write that failed. Every reading of the
    // item's file calls it first.
    uint32_t finishWrites();
    bool hasPendingWrites() const { return !pending_.empty(); }
    // Whether writes of the item ended since the last call: 0 none, 1 all
    // written, 0x80000000 one failed. Once asked it answers 0.
    uint32_t takeFinishedWrites();

    struct FileStamp {
        uint64_t device = 0, node = 0, size = 0;
        int64_t seconds = 0, nanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };

    // What a read decoded of a file's blocks.
    struct DecodedBlock {
        std::string tag, subName;
        std::vector<uint8_t> bytes;
    };
    struct DecodedFile {
        std::string fileName;
        FileStamp stamp;
        uint8_t id[16] = {};
        std::vector<DecodedBlock> blocks;
    };
    // Reads and decodes a scene file of folder apart from any item, so that
    // it may run on another thread: it touches nothing but the file. Null
    // for a link, a file that is not a whole, valid scene file, one that
    // changed while it was read, or a read that abort stopped.
    static std::unique_ptr<DecodedFile> decodeAhead(const std::string& folder, const std::string& fileName,
                                                    const FILECACHE::AbortFlag* abort);
    // Hands the item a file decoded ahead (decodeAhead): its next read of
    // that file takes the decoded blocks in place of reading, once, and only
    // while the file is still the one decoded (the same file, size, change
    // time and id); otherwise the file is read as ever. Null drops one.
    void offerDecoded(std::unique_ptr<DecodedFile> decoded);

    // What an information read takes of a scene file: its information
    // blocks as decoded, and which file they came from.
    struct DecodedInformation {
        std::string fileName;
        FileStamp stamp;
        uint8_t id[16] = {};
        std::vector<std::vector<uint8_t>> blocks;
    };
    // Reads a scene file's information apart from any item, with the same
    // checks as an information read (every block's header and stored size,
    // the type and product), so that it may run on another thread: it
    // touches nothing but the file. Null for a link, a file any check
    // refuses, one that changed while it was read, or a read that abort
    // stopped; the item's own read then answers it as ever.
    static std::unique_ptr<DecodedInformation> decodeInformationAhead(const std::string& folder,
                                                                      const std::string& fileName,
                                                                      const FILECACHE::AbortFlag* abort);
    // Hands the item's next information read (a load without data) what was
    // read ahead: taken once, and only while the file is still the one read
    // (the same file, size, change time and id); otherwise the file is read
    // as ever. Null drops one.
    void offerDecodedInformation(std::unique_ptr<DecodedInformation> decoded);

    // Runs a clean-up rule over the scene's stored data ("RackPatch" or
    // "Focus") and writes the file again when the rule succeeded; another
    // name runs no rule and rewrites the file as it is.
    uint32_t cleanUp(const std::string& part);
    // Brings a scene file of an older layout to the console's present one:
    // the stored information and every scene field that the console's field
    // does not take as current go through the older-data steps, and the file
    // is written again. converted tells whether anything was of an older
    // layout; checkOnly answers that alone and writes nothing. A step that
    // fails leaves the file as it was.
    uint32_t convertToCurrentFormat(bool* converted, bool checkOnly);
    // The stored time stamp; local false gives it in UTC. A part outside its
    // range reads as the range's start (a year as 2000).
    uint32_t getTimeStamp(SceneTimeStamp* stamp, bool local) const;
    // The elements of an information path; an index of -1 stands for every
    // element of that level.
    uint32_t getInfoArray(const char* path, const int32_t* indices, uint32_t levels,
                          std::vector<OVariant>* values) const;
    // Sets one information value; the item counts as modified until its file
    // is written again.
    uint32_t setInfo(const char* path, const uint32_t* indices, uint32_t levels, const OVariant& value);
    bool isModified(bool clear);
    // Sets the elements of an information path (an index of -1 stands for
    // every element of that level) from values, in element order.
    uint32_t setInfoArray(const char* path, const int32_t* indices, uint32_t levels,
                          const std::vector<OVariant>& values);
    // The byte size of field n's stored data: from the loaded data, else
    // from the file. size is 0 first and stays 0 on failure.
    uint32_t readFieldData(uint32_t n, uint32_t* size);
    // The scene information's whole export data. A buffer smaller than the
    // data gets nothing, size the bytes needed and the answer 0x80000005.
    uint32_t exportField(uint8_t* buffer, uint32_t capacity, uint32_t* size) const;
    // Takes export data of the scene information whole; the item counts as
    // modified until its file is written again. Data the information does
    // not take answer 0x80000000.
    uint32_t importField(const uint8_t* data, uint32_t size);
    // The id of the file last read or written.
    uint32_t getHash(DataHash* hash) const;
    // Resets the "SceneInfo" field of the collection (the item's own when
    // none is given) to the information's defaults.
    uint32_t resetSceneInfo(FieldCollection* collection);
    // Merges a global paste's captured data into the scene file through the
    // paste filter and writes it again with a new time stamp; the item's
    // loaded data are not used. A protected scene answers 0x80000009; a
    // foreign, damaged or older file is refused; any failure writes nothing.
    uint32_t applyData(GlobalPasteSettingData* source, uint32_t option);

private:
    // Stored streams of a scene file, by field index, as a read keeps them
    // for a write of the same data: each field's, and each focus filter's
    // with the bytes it decodes to (the filters are made anew before a
    // write; a stream serves only a filter that came out the same).
    struct StoredStreams {
        std::vector<std::vector<uint8_t>> fields;
        std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> filters;
    };

    // The checks before a scene file is read at all: a usable item, a name,
    // and no link. 0 or the refusal.
    uint32_t checkBeforeRead(const std::string& fileName) const;
    // The scene's information alone: the other blocks are checked for their
    // structure but neither read nor decompressed.
    uint32_t readInformation(const std::string& fileName, const FILECACHE::AbortFlag* abort,
                             FILECACHE::IMBDFObserver* observer);
    // infoSink receives the stored information as it stands in the file;
    // streams, the scene fields' stored streams at the level files are
    // written at.
    uint32_t readFile(const std::string& fileName, bool skipValidation, std::vector<uint8_t>* infoSink = nullptr,
                      const FILECACHE::AbortFlag* abort = nullptr, FILECACHE::IMBDFObserver* observer = nullptr,
                      StoredStreams* streams = nullptr);
    // streams: those a read of the present data kept, written as they are;
    // written receives the streams of the file as written.
    // defer hands the compression and writing to the writer thread (see
    // finishWrites); written is then left empty.
    uint32_t writeFile(const std::string& fileName, const StoredStreams* streams,
                       StoredStreams* written = nullptr, bool defer = false,
                       PendingSceneWrite::Kind kind = PendingSceneWrite::Kind::Store);
    // Whether a write of fileName may be left to the writer thread.
    bool mayDeferWrite(const std::string& fileName) const;
    // The streams of a written container as a read of the file with kept
    // streams would give them.
    static StoredStreams keptStreamsOf(FILECACHE::MBDF& container);
    // The data are loaded and the file is the one the last edit wrote.
    bool fileIsHeld() const;
    bool decodedIsCurrent(const std::string& fileName) const;
    // The information read ahead is of fileName as it stands now.
    bool informationIsCurrent(const DecodedInformation& decoded, const std::string& fileName) const;
    uint32_t makeFocus(bool refreshNow);
    uint32_t setInfoText(const char* path, const std::string& text);
    uint32_t setInfoNumber(const char* path, uint32_t value);
    std::string pathOf(const std::string& fileName) const;
    static uint32_t newUniqueId(uint8_t* buffer, uint32_t size);

    MMS::IField* info_;
    FieldFactory* infoFactory_;
    FieldCollection* collection_ = nullptr;
    std::string folder_;
    std::string number_;
    std::string fileName_;
    std::vector<FieldData> data_;
    std::unique_ptr<FocusRecallImplForNimbus> focus_;
    uint8_t id_[16] = {};
    bool modified_ = false;
    // The data a store held, kept aside while they were not loaded before
    // it, so that a reader asking whether the scene is loaded sees what it
    // saw before; the next edit takes them back.
    std::vector<FieldData> parkedData_;
    std::unique_ptr<FocusRecallImplForNimbus> parkedFocus_;
    // What the last edit wrote: the file's id and the streams in it.
    bool held_ = false;
    uint8_t heldId_[16] = {};
    FileStamp heldStamp_;
    StoredStreams heldStreams_;
    bool keepDecoded_ = false;
    // decoded_ came from a read ahead and serves one read only.
    bool decodedOnce_ = false;
    // What a read decoded of the item's file, while keepDecodedFile holds,
    // or what a read ahead decoded (decodedOnce_).
    std::unique_ptr<DecodedFile> decoded_;
    // What an information read ahead found; serves the next information read only.
    std::unique_ptr<DecodedInformation> decodedInformation_;
    // The writes handed to the writer thread, oldest first.
    std::vector<std::shared_ptr<PendingSceneWrite>> pending_;
    uint32_t finishedWrites_ = 0;
};

} // namespace MMSFUNC

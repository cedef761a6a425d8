// The show file: one container file of type "ProjectFile" that packs the
// item folders of the working folder (current memory, setup, scene list,
// library list, scene files, library files) with an info record called
// ProjectInfo. Save writes every plain file of every item folder as a
// "#FILE" block under the item's key; load extracts them back.
//
// Loads never leave a half-replaced working folder: the file's items are
// extracted into a staging folder first and take the place of the item
// folders' contents only once every item was extracted. Saves and rewrites
// go through a temporary file beside the target.
#pragma once
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FieldCollection.h"
#include "FileCacheResult.h"
#include "MBDF.h"

class OVariant;

namespace MMS {
class IField;
}
namespace FILECACHE {
class FileAccessor;
class MBDFFileBlock;
}

namespace MMSFUNC {

class LoadItemSelector;

// Key (at most 12 characters) to item folder, byte-wise ascending.
using ItemTable = std::map<std::string, std::string>;
// (folder, name) pairs; an empty folder names a single file by its path.
using FileItemList = std::vector<std::pair<std::string, std::string>>;

// The block as a "#FILE" block of one of the table's items, with that item;
// null when it is another block or its item is not in the table.
FILECACHE::MBDFFileBlock* itemFileBlock(FILECACHE::MBDFAbstractBlock* block, const ItemTable& items,
                                        ItemTable::const_iterator* item);

const char* getProductName();
const char* getProductSubName();

class ProjectFile {
public:
    class IPackingOption {
    public:
        virtual uint32_t pack(MMS::IField* projectInfo, uint32_t option) = 0;
        virtual ~IPackingOption() = default;
    };

    static constexpr uint32_t kVersion = 0x5203010A;
    static constexpr uint32_t kInfoRow = 167;
    static constexpr uint32_t kLoadAborted = 0x80000010u;
    // A show file of a later software version.
    static constexpr uint32_t kLaterVersion = 0x8000000Eu;

    ProjectFile();
    virtual ~ProjectFile();
    ProjectFile(const ProjectFile&) = delete;
    ProjectFile& operator=(const ProjectFile&) = delete;

    uint32_t setup(FieldCollection* fields, const char* folder);
    uint32_t getInfo(const char* path, const uint32_t* indices, uint32_t count, OVariant* out, uint32_t* code);
    uint32_t setInfo(const char* path, const uint32_t* indices, uint32_t count, const OVariant& value,
                     uint32_t option);
    uint32_t setInfoString(const char* path, const uint32_t* indices, uint32_t count, const char* text,
                           uint32_t option);
    uint32_t removeFile(const char* name);

    // A folder's entries that fit no file name of this system (not UTF-8)
    // cannot be listed: the listing goes on past them, counts them in
    // unlisted and answers 0x80000000.
    static uint32_t addItem(FileItemList& list, const char* path, uint32_t* unlisted = nullptr);
    static uint32_t registerItem(const char* key, const char* folder);

    uint32_t open(const char* name, std::string* fullPath, FILECACHE::FileAccessor& accessor,
                  FILECACHE::IMBDFObserver* observer);
    uint32_t writeProjectFile(const ItemTable& items, const char* name, const FILECACHE::AbortFlag* abort,
                              FILECACHE::IMBDFObserver* observer, LoadItemSelector* selector);
    uint32_t loadFile(const ItemTable& items, const char* name, bool withItems, const FILECACHE::AbortFlag* abort,
                      FILECACHE::IMBDFObserver* observer, LoadItemSelector* selector, uint32_t importOption);
    uint32_t saveFile(const ItemTable& items, const char* name, const char* comment, const char* owner,
                      const FILECACHE::AbortFlag* abort, FILECACHE::IMBDFObserver* observer,
                      LoadItemSelector* selector, uint32_t setOption, uint32_t importOption,
                      IPackingOption* packing);
    uint32_t load(const char* name);
    uint32_t loadAll(const char* name, const FILECACHE::AbortFlag* abort, FILECACHE::IMBDFObserver* observer,
                     LoadItemSelector* selector, uint32_t importOption);
    uint32_t loadItems(const ItemTable& items, const char* name, const FILECACHE::AbortFlag* abort,
                       FILECACHE::IMBDFObserver* observer, LoadItemSelector* selector, uint32_t importOption);
    uint32_t save(const char* name, const char* comment, const char* owner, const FILECACHE::AbortFlag* abort,
                  FILECACHE::IMBDFObserver* observer, LoadItemSelector* selector, uint32_t setOption,
                  uint32_t importOption, IPackingOption* packing);
    uint32_t flushToFile(const char* newName);

    bool isModified() const { return modified_; }
    const std::string& currentName() const { return current_; }
    MMS::IField* projectInfo() { return info_; }
    FILECACHE::MBDF& container() { return container_; }

    // The process-wide item tables and the preload folder path.
    static const ItemTable& currentItems();
    static const ItemTable& preloadItems();
    static const std::string& preloadFolder();
    // The working folder the item tables were built from, ending in "/";
    // nothing of an item is deleted, moved or written outside it.
    static const std::string& workingFolderPath();
    static void clearPreloadFolderPath();
    // Where the ProjectInfo descriptor is looked up (the descriptor folders).
    static void setDescriptorLookup(DescriptorPathRoutine routine);
    // The 16-byte id of new files (a fresh unique id unless a test fixes it).
    static void setUniqueIdSource(uint32_t (*source)(uint8_t* buffer, uint32_t size));
    // The time a save stamps into the info (the system clock unless a
    // generator or a test fixes it).
    static void setClock(std::time_t (*source)());

protected:
    uint32_t extractItems(const ItemTable& items, const std::string& fullPath, FILECACHE::FileAccessor& accessor,
                          const FILECACHE::AbortFlag* abort, FILECACHE::IMBDFObserver& observer);

private:
    // 0 when a folder, the info field and a file name are there.
    uint32_t checkReady(const char* name) const;
    uint32_t readProjectInfo(const std::string& fullPath, FILECACHE::FileAccessor& accessor,
                             FILECACHE::IMBDFObserver& observer, uint32_t importOption);

    FieldFactory factory_;
    FieldCollection* fields_ = nullptr;
    // The folder is kept as a copy: the caller's text need not outlive the set-up.
    std::string folderText_;
    const char* folder_ = nullptr;
    std::string current_;
    MMS::IField* info_ = nullptr;
    bool modified_ = false;
    FILECACHE::MBDF container_;
};

// Maps a container failure to the show file's codes.
uint32_t mapContainerFailure(uint32_t code);

// The show file's code for a file its container could not write because
// the disk (or the user's quota on it) was full.
inline constexpr uint32_t kShowFileDiskFull = 0x80000012u;

// True for the item keys a show file stores its files under: the five fixed
// items, the folders of the user library kinds and any item registered.
bool isShowFileItemKey(const std::string& key);

// The container type an item's files hold: "Backup" for the memories and
// lists, "Scene" for the scenes, "Preset" for the library kinds' entries;
// null for any other item. Each such file is one memory copy, list copy,
// scene or entry of its own: a damaged one is left out of a load (the show
// file check names what that loses), the others still come in.
const char* itemFileContainerType(const std::string& key);

// The most an item file of a typed item (above) inflates to: one that
// inflates past it is damaged, and is never written out.
inline constexpr uint64_t kLargestItemFile = 32u << 20;

// "block 7 at byte 28324 (#FILE "Snapshot" scene_3.dms)": a block of a
// container as a reader of an error message finds it again (blocks counted
// from 1 after the top block).
std::string describeBlock(FILECACHE::MBDF& container, FILECACHE::MBDF::iterator block);

// Where the show file's descriptors are looked up (see
// ProjectFile::setDescriptorLookup).
uint32_t findShowFileDescriptor(char* folder, uint32_t size, const char* fileName);

// Why the last whole or partial load of a show file in this process failed,
// naming the block and the check; empty when it did not fail (or failed
// where no reason is known). A load of the items forgets the reason before.
std::string lastLoadProblem();

// The load of a whole show file: every item block is extracted into a
// staging folder, and only once all were extracted do the staged files take
// the place of the item folders' contents (replaceItemFolders). An abort
// answers ProjectFile::kLoadAborted; the item folders stay as they were
// whenever the answer is not 0. A file stored twice under one item is taken
// from its first block: a later copy never replaces it.
uint32_t extractWholeShowFile(FILECACHE::MBDF& container, const ItemTable& items, const std::string& fullPath,
                              const FILECACHE::AbortFlag* abort, FILECACHE::IMBDFObserver& watch);

// Every item folder's contents give way to the files of its staged folder
// (staged[key]; an item without one is emptied), all or nothing: the old
// entries are first moved aside and come back when any move fails.
uint32_t replaceItemFolders(const ItemTable& items, const ItemTable& staged);

// The working folder without its closing "/": what every item folder lies in.
std::string workingFolderRoot();

// Removes the file name directly inside the item folder, which must lie in
// the working folder; a name that is not a bare file name is refused. The
// answer is that of FILECACHE::removeEntryInside (kNotFound: no such file).
uint32_t removeItemFile(const std::string& folder, const std::string& name);

} // namespace MMSFUNC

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

    static uint32_t addItem(FileItemList& list, const char* path);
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

} // namespace MMSFUNC

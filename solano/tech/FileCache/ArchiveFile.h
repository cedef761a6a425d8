// Archives: a folder tree packed into one container of file type "Archive",
// one file block per file or folder, each holding its path relative to a
// root folder. ArchiveFile packs "#FILE" blocks; FirmwareArchiveFile packs
// "#FIRMWARE" blocks whose items carry an update target and a version.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FileAccessor.h"
#include "MBDF.h"
#include "MBDFFileBlock.h"

namespace FILECACHE {

struct FirmwareItemRecord {
    std::string updateTarget;
    std::string version;
};

class AbstractArchiveFile {
public:
    // What kind of block the archive packs and lists.
    class IBlockBridge {
    public:
        virtual ~IBlockBridge() = default;
        virtual std::unique_ptr<MBDFFileBlock> createBlock() = 0;
        virtual Result addBlock(MBDF& container, const MBDFFileBlock& block) = 0;
        virtual MBDFFileBlock* getItemBlock(MBDF& container, MBDF::iterator it) = 0;
        virtual MBDFFileBlock* getFileBlock(MBDF& container, MBDF::iterator it) = 0;
        virtual std::unique_ptr<FirmwareItemRecord> makeExtension(const MBDFFileBlock& block) = 0;
        virtual std::unique_ptr<FirmwareItemRecord> copyExtension(const FirmwareItemRecord* record) = 0;
    };

    struct Item {
        bool directory = false;
        std::string path;
        std::unique_ptr<FirmwareItemRecord> extension;
    };
    using ItemList = std::vector<Item>;

    // One item being read piecewise; made by openItem, ended by closeItem.
    struct ItemHandle {
        const AbstractArchiveFile* archive = nullptr;
        MBDFFileBlock* block = nullptr;
        FileAccessor file;
        MBDFFileBlock::StreamSlot state;
    };

    virtual ~AbstractArchiveFile();
    AbstractArchiveFile(const AbstractArchiveFile&) = delete;
    AbstractArchiveFile& operator=(const AbstractArchiveFile&) = delete;

    Result setRootDirectory(const char* directory);
    // A file, or a folder with its whole subtree ("." adds the root's
    // contents). A path already listed is not listed again. An entry whose
    // name the file layer cannot give (not UTF-8) cannot be packed: the rest
    // is still listed, its folder is noted in unlistedFolders() and the
    // answer is kFailed; a save then answers kFailed too.
    Result addItem(const char* relativePath, const FirmwareItemRecord* record = nullptr);
    Result clearItems();
    const std::vector<std::string>& unlistedFolders() const { return unlisted_; }
    ItemList::const_iterator findItem(const char* relativePath) const;
    ItemList::const_iterator itemsBegin() const { return items_.begin(); }
    ItemList::const_iterator itemsEnd() const { return items_.end(); }

    Result save(const char* directory, const char* fileName, const char* productName, uint32_t version, int level,
                uint8_t key, const AbortFlag* abort, IMBDFObserver* observer);
    // productName null accepts any product and version.
    Result open(const char* directory, const char* fileName, const char* productName, uint32_t minimumVersion);
    Result extract(const char* destination, const AbortFlag* abort, IMBDFObserver* observer);
    Result extractItem(const char* destination, const char* relativePath, IMBDFObserver* observer,
                       uint32_t outputBufferSize);
    Result openItem(std::unique_ptr<ItemHandle>& slot, const char* relativePath);
    Result readItem(void* buffer, uint32_t* count, uint32_t bufferSize, ItemHandle* handle);
    Result closeItem(std::unique_ptr<ItemHandle>& handle);

    uint32_t getVersion() const { return container_.getVersion(); }
    std::string getProductName() const { return container_.getProductName(); }
    static bool isValidFile(const char* directory, const char* fileName);

protected:
    explicit AbstractArchiveFile(std::unique_ptr<IBlockBridge> bridge);

private:
    Result addOne(bool directory, const std::string& path, const FirmwareItemRecord* record);
    Result addContents(const std::string& relativePath);
    MBDF::iterator findBlock(const char* relativePath, MBDFFileBlock** block);
    Result locate(const char* relativePath, MBDF::iterator* it, MBDFFileBlock** block);
    Result extractBlock(MBDF::iterator it, MBDFFileBlock& block, const char* destination, uint32_t outputBufferSize);
    Result checkHandle(const ItemHandle* handle) const;

    std::string root_;
    ItemList items_;
    // Folders (relative to the root) holding an entry that could not be listed.
    std::vector<std::string> unlisted_;
    MBDF container_;
    std::unique_ptr<IBlockBridge> bridge_;
};

class ArchiveFile : public AbstractArchiveFile {
public:
    class FileBlockBridge;
    ArchiveFile();
};

class FirmwareArchiveFile : public AbstractArchiveFile {
public:
    class FirmwareBlockBridge;
    FirmwareArchiveFile();
};

}  // namespace FILECACHE

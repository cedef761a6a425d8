#include "ArchiveFile.h"

#include "ZStream.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace FILECACHE {

namespace {

inline constexpr const char* kArchiveType = "Archive";
inline constexpr const char* kTextExtracting = "Extracting files...";

template <class T>
class BlockBridge : public AbstractArchiveFile::IBlockBridge {
public:
    std::unique_ptr<MBDFFileBlock> createBlock() override
    {
        try {
            return std::make_unique<T>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    Result addBlock(MBDF& container, const MBDFFileBlock& block) override
    {
        return container.insertBlock(-1, static_cast<const T&>(block));
    }
    MBDFFileBlock* getItemBlock(MBDF& container, MBDF::iterator it) override
    {
        MBDFAbstractBlock* block = container.getBlock(it);
        return block->getTag() == T::kTag ? dynamic_cast<MBDFFileBlock*>(block) : nullptr;
    }
    MBDFFileBlock* getFileBlock(MBDF& container, MBDF::iterator it) override { return getItemBlock(container, it); }
};

class PlainBridge : public BlockBridge<MBDFFileBlock> {
public:
    std::unique_ptr<FirmwareItemRecord> makeExtension(const MBDFFileBlock&) override { return nullptr; }
    std::unique_ptr<FirmwareItemRecord> copyExtension(const FirmwareItemRecord*) override { return nullptr; }
};

class FirmwareBridge : public BlockBridge<MBDFFirmwareBlock> {
public:
    std::unique_ptr<FirmwareItemRecord> makeExtension(const MBDFFileBlock& block) override
    {
        const auto* firmware = dynamic_cast<const MBDFFirmwareBlock*>(&block);
        if (firmware == nullptr)
            return nullptr;
        return std::make_unique<FirmwareItemRecord>(
            FirmwareItemRecord{firmware->getUpdateTarget(), firmware->getFirmwareVersion()});
    }
    std::unique_ptr<FirmwareItemRecord> copyExtension(const FirmwareItemRecord* record) override
    {
        return record == nullptr ? nullptr : std::make_unique<FirmwareItemRecord>(*record);
    }
};

}  // namespace

class ArchiveFile::FileBlockBridge : public PlainBridge {};
class FirmwareArchiveFile::FirmwareBlockBridge : public FirmwareBridge {};

AbstractArchiveFile::AbstractArchiveFile(std::unique_ptr<IBlockBridge> bridge) : bridge_(std::move(bridge)) {}

AbstractArchiveFile::~AbstractArchiveFile() = default;

ArchiveFile::ArchiveFile() : AbstractArchiveFile(std::make_unique<FileBlockBridge>())
{
    MBDFTopBlock::registerFactory();
    MBDFEndBlock::registerFactory();
    MBDFFileBlock::registerFactory();
}

FirmwareArchiveFile::FirmwareArchiveFile() : AbstractArchiveFile(std::make_unique<FirmwareBlockBridge>())
{
    MBDFTopBlock::registerFactory();
    MBDFEndBlock::registerFactory();
    MBDFFirmwareBlock::registerFactory();
}

Result AbstractArchiveFile::setRootDirectory(const char* directory)
{
    root_ = directory == nullptr ? "" : directory;
    clearItems();
    container_.clear();
    return kOk;
}

Result AbstractArchiveFile::clearItems()
{
    items_.clear();
    unlisted_.clear();
    return kOk;
}

AbstractArchiveFile::ItemList::const_iterator AbstractArchiveFile::findItem(const char* relativePath) const
{
    if (relativePath == nullptr)
        return items_.end();
    return std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.path == relativePath; });
}

Result AbstractArchiveFile::addOne(bool directory, const std::string& path, const FirmwareItemRecord* record)
{
    if (findItem(path.c_str()) != items_.end())
        return kOk;
    Item item;
    item.directory = directory;
    item.path = path;
    if (record != nullptr && bridge_)
        item.extension = bridge_->copyExtension(record);
    items_.push_back(std::move(item));
    return kOk;
}

Result AbstractArchiveFile::addItem(const char* relativePath, const FirmwareItemRecord* record)
{
    if (relativePath == nullptr || relativePath[0] == '\0')
        return kFailed;
    const std::string r = relativePath;
    if (r == "..")
        return kOk;
    bool directory = false;
    if (getAttributes(joinPath(root_.c_str(), relativePath).c_str(), nullptr, nullptr, nullptr, &directory) != kOk)
        return kFailed;
    if (!directory)
        return addOne(false, r, record);
    if (r != ".")
        addOne(true, r, nullptr);
    const size_t unlistedBefore = unlisted_.size();
    addContents(r);
    return unlisted_.size() == unlistedBefore ? kOk : kFailed;
}

Result AbstractArchiveFile::addContents(const std::string& relativePath)
{
    FSW_DIR* listing = nullptr;
    if (fsw_openDir(&listing, joinPath(root_.c_str(), relativePath.c_str()).c_str()) != FSW_OK)
        return kFailed;
    std::vector<std::string> names;
    for (;;) {
        uint32_t size = 0;
        if (fsw_getDirEntrySize(listing, &size) != FSW_OK)
            break;
        std::string name(size, '\0');
        const Result read = fsw_readDir(listing, name.data(), int32_t(size));
        if (read == FSW_E_NOTFOUND)
            break;
        if (read != FSW_OK) {
            // One entry without a name this system can give; the rest of the
            // folder is still listed.
            if (std::find(unlisted_.begin(), unlisted_.end(), relativePath) == unlisted_.end())
                unlisted_.push_back(relativePath);
            if (read == FSW_E_OTHER)
                continue;
            break;
        }
        name.resize(std::strlen(name.c_str()));
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // Listing order is the file system's; sorted, archives of one tree
    // come out alike.
    std::sort(names.begin(), names.end());
    const Result closed = fsw_closeDir(listing) == FSW_OK ? kOk : kFailed;
    for (const std::string& name : names) {
        const std::string child = relativePath == "." ? name : relativePath + "/" + name;
        if (findItem(child.c_str()) == items_.end())
            addItem(child.c_str(), nullptr);
    }
    return closed;
}

Result AbstractArchiveFile::save(const char* directory, const char* fileName, const char* productName,
                                 uint32_t version, int level, uint8_t key, const AbortFlag* abort,
                                 IMBDFObserver* observer)
{
    if (fileName == nullptr)
        return kFailed;
    uint8_t id[MBDFTopBlock::kUniqueIdSize];
    std::random_device random;
    for (uint8_t& b : id)
        b = uint8_t(random());
    container_.initialize(kArchiveType, productName, version, id, sizeof id);
    bool ok = true;
    for (const Item& item : items_) {
        if (!bridge_)
            break;
        std::unique_ptr<MBDFFileBlock> block = bridge_->createBlock();
        if (!block)
            continue;
        FirmwareInfo firmware{};
        if (item.extension)
            firmware = FirmwareInfo{item.extension->updateTarget.c_str(), item.extension->version.c_str()};
        if (block->addFile(nullptr, item.directory, root_.c_str(), item.path.c_str(), false, level, key,
                           item.extension ? &firmware : nullptr) == kOk)
            ok = bridge_->addBlock(container_, *block) == kOk && ok;
        else
            ok = false;
    }
    const Result written = container_.writeFile(joinPath(directory, fileName).c_str(), abort, observer);
    return written == kOk && ok && unlisted_.empty() ? kOk : kFailed;
}

Result AbstractArchiveFile::open(const char* directory, const char* fileName, const char* productName,
                                 uint32_t minimumVersion)
{
    if (fileName == nullptr)
        return kFailed;
    if (container_.readFile(joinPath(directory, fileName).c_str(), false, nullptr, nullptr, 0) != kOk)
        return kFailed;
    const bool accepted =
        container_.isType(kArchiveType) &&
        (productName == nullptr || (container_.isProduct(productName) && container_.getVersion() >= minimumVersion));
    if (!accepted || !container_.isValid()) {
        container_.clear();
        return kFailed;
    }
    clearItems();
    for (auto it = container_.begin(); it != container_.end(); ++it) {
        MBDFFileBlock* block = bridge_ ? bridge_->getItemBlock(container_, it) : nullptr;
        if (block == nullptr)
            continue;
        Item item;
        item.directory = block->isDirectory();
        item.path = block->getPath();
        item.extension = bridge_->makeExtension(*block);
        items_.push_back(std::move(item));
    }
    return kOk;
}

Result AbstractArchiveFile::extract(const char* destination, const AbortFlag* abort, IMBDFObserver* observer)
{
    if (!container_.isValid())
        return kFailed;
    DummyMBDFObserver dummy;
    IMBDFObserver& watch = observer != nullptr ? *observer : dummy;
    const auto total = uint32_t(container_.getBlockCount());
    uint32_t index = 0;
    for (auto it = container_.begin(); it != container_.end(); ++it, ++index) {
        MBDFFileBlock* block = bridge_ ? bridge_->getFileBlock(container_, it) : nullptr;
        if (block == nullptr)
            continue;
        const std::string itemPath = joinPath(root_.c_str(), block->getPath().c_str());
        if (isAborted(abort)) {
            watch.onMBDFProgressChanged(1, index, total, itemPath.c_str(), kTextAborted, true);
            return kOk;
        }
        watch.onMBDFProgressChanged(1, index, total, itemPath.c_str(), kTextExtracting, false);
        if (extractBlock(it, *block, destination, kChunkSize) != kOk) {
            watch.onMBDFErrorOccurred(1, itemPath.c_str(), kFailed);
            return kFailed;
        }
    }
    watch.onMBDFProgressChanged(1, total, total, nullptr, kTextWriteFinished, true);
    return kOk;
}

MBDF::iterator AbstractArchiveFile::findBlock(const char* relativePath, MBDFFileBlock** found)
{
    for (auto it = container_.begin(); it != container_.end(); ++it) {
        MBDFFileBlock* block = bridge_ ? bridge_->getFileBlock(container_, it) : nullptr;
        if (block != nullptr && block->getPath() == relativePath) {
            *found = block;
            return it;
        }
    }
    *found = nullptr;
    return container_.end();
}

Result AbstractArchiveFile::locate(const char* relativePath, MBDF::iterator* it, MBDFFileBlock** block)
{
    if (!container_.isValid())
        return kFailed;
    *it = findBlock(relativePath, block);
    return *block != nullptr ? kOk : kNotFound;
}

Result AbstractArchiveFile::extractBlock(MBDF::iterator it, MBDFFileBlock& block, const char* destination,
                                         uint32_t outputBufferSize)
{
    FileAccessor file;
    const Result r = container_.seekToBlock(&file, it);
    return r == kOk ? block.extractFromStream(destination, file, outputBufferSize) : r;
}

Result AbstractArchiveFile::extractItem(const char* destination, const char* relativePath, IMBDFObserver* observer,
                                        uint32_t outputBufferSize)
{
    if (relativePath == nullptr)
        return kBadArgument;
    MBDF::iterator it;
    MBDFFileBlock* block = nullptr;
    const Result found = locate(relativePath, &it, &block);
    if (found != kOk)
        return found;
    if (extractBlock(it, *block, destination, outputBufferSize) != kOk) {
        if (observer != nullptr)
            observer->onMBDFErrorOccurred(1, joinPath(root_.c_str(), relativePath).c_str(), kFailed);
        return kCorrupt;
    }
    return kOk;
}

Result AbstractArchiveFile::openItem(std::unique_ptr<ItemHandle>& slot, const char* relativePath)
{
    if (slot || relativePath == nullptr)
        return kBadArgument;
    MBDF::iterator it;
    MBDFFileBlock* block = nullptr;
    const Result found = locate(relativePath, &it, &block);
    if (found != kOk)
        return found;
    std::unique_ptr<ItemHandle> handle;
    try {
        handle = std::make_unique<ItemHandle>();
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    handle->archive = this;
    handle->block = block;
    if (container_.seekToBlock(&handle->file, it) != kOk || block->openStream(handle->state, handle->file) != kOk)
        return kCorrupt;
    slot = std::move(handle);
    return kOk;
}

Result AbstractArchiveFile::checkHandle(const ItemHandle* handle) const
{
    if (handle == nullptr || handle->archive != this || handle->block == nullptr || !handle->file.isOpen() ||
        !handle->state)
        return kBadArgument;
    return container_.isValid() ? kOk : kFailed;
}

Result AbstractArchiveFile::readItem(void* buffer, uint32_t* count, uint32_t bufferSize, ItemHandle* handle)
{
    const Result r = checkHandle(handle);
    if (r != kOk)
        return r;
    return handle->block->readStream(buffer, count, bufferSize, handle->file, handle->state.get());
}

Result AbstractArchiveFile::closeItem(std::unique_ptr<ItemHandle>& handle)
{
    const Result r = checkHandle(handle.get());
    if (r != kOk)
        return r;
    const Result closed = handle->block->closeStream(handle->state, handle->file);
    handle.reset();
    return closed;
}

bool AbstractArchiveFile::isValidFile(const char* directory, const char* fileName)
{
    return MBDF::isMBDFFile(joinPath(directory, fileName).c_str());
}

}  // namespace FILECACHE

#include "MBDF.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "BinaryField.h"
#include "FileAccessor.h"

namespace FILECACHE {

namespace {

// Tag -> factory, ordered byte-wise. Registration may happen from any thread
// that first constructs a container or block kind, so it takes a lock.
struct Registry {
    std::mutex mutex;
    std::map<std::string, IMBDFBlockFactory*> factories;
};

Registry& registry()
{
    static Registry* r = new Registry;  // lives until the process ends
    return *r;
}

IMBDFBlockFactory* findFactory(const std::string& tag)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    auto it = r.factories.find(tag);
    return it == r.factories.end() ? nullptr : it->second;
}

std::unique_ptr<MBDFAbstractBlock> makeBlock(const std::string& tag)
{
    if (IMBDFBlockFactory* factory = findFactory(tag))
        return factory->create();
    try {
        return std::make_unique<MBDFAbstractBlock>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::string textOf(const uint8_t* bytes, size_t width)
{
    const auto* text = reinterpret_cast<const char*>(bytes);
    return std::string(text, strnlen(text, width));
}

uint64_t blockSizeOf(const uint8_t* header)
{
    return MBDFAbstractBlock::kHeaderSize + roundUpTo4(getBE32(header + 24)) + roundUpTo4(getBE32(header + 28));
}

// Why a block at offset whose stored lengths reach past the file's size
// cannot be read: its data length is named when the rest fits and the data
// runs past the end.
std::string pastTheEnd(const uint8_t* header, uint64_t offset, uint64_t size)
{
    const uint64_t end = offset + blockSizeOf(header);
    const uint32_t dataLength = getBE32(header + 28);
    const std::string ofSize = " (" + std::to_string(end) + " of " + std::to_string(size) + " bytes)";
    if (offset + MBDFAbstractBlock::kHeaderSize + roundUpTo4(getBE32(header + 24)) <= size)
        return ": its data length " + std::to_string(dataLength) + " runs past the end of the file" + ofSize;
    return ": its parts run past the end of the file" + ofSize;
}

// Files of 4 GiB or more cannot be addressed by the container's 32-bit
// offsets and progress positions.
constexpr uint64_t kLargestFile = 0xFFFFFFFFull;

// A name field as the user may read it: printable ASCII kept, anything else
// shown as a dot, so a damaged field never puts control bytes into a message.
std::string shownText(const uint8_t* bytes, size_t width)
{
    std::string shown;
    for (size_t i = 0; i < width && bytes[i] != 0; ++i)
        shown += bytes[i] >= 0x20 && bytes[i] < 0x7F ? char(bytes[i]) : '.';
    return shown;
}

std::string blockWords(size_t number, uint64_t offset, const uint8_t* header)
{
    return header != nullptr ? describeBlockHeader(number, offset, header)
                             : "block " + std::to_string(number) + " at byte " + std::to_string(offset);
}

MBDFAbstractBlock* findByTagAndName(MBDF& container, const char* tag, const char* subName, bool anyName)
{
    for (auto it = container.begin(); it != container.end(); ++it) {
        const uint8_t* header = (*it)->getHeader();
        if (textOf(header, 12) != tag)
            continue;
        if (anyName || textOf(header + 12, 12) == subName)
            return it->get();
    }
    return nullptr;
}

}  // namespace

std::string describeBlockHeader(size_t number, uint64_t offset, const uint8_t* header, const std::string& detail)
{
    std::string words = "block " + std::to_string(number) + " at byte " + std::to_string(offset) + " (" +
                        shownText(header, 12);
    const std::string name = shownText(header + 12, 12);
    if (!name.empty())
        words += " \"" + name + "\"";
    if (!detail.empty())
        words += " " + shownText(reinterpret_cast<const uint8_t*>(detail.c_str()), detail.size());
    return words + ")";
}

MBDF::MBDF()
{
    MBDFTopBlock::registerFactory();
    MBDFEndBlock::registerFactory();
}

MBDF::~MBDF() = default;

Result MBDF::registerBlockFactory(const char* tag, IMBDFBlockFactory* factory)
{
    if (tag == nullptr)
        return kFailed;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    r.factories.emplace(tag, factory);
    return kOk;
}

Result MBDF::initialize(const char* fileType, const char* productName, uint32_t version, const uint8_t* id,
                        uint32_t idCount)
{
    bool ok = clear() == kOk;
    ok = top_.setup(fileType, productName, version, id, idCount) == kOk && ok;
    ok = end_.setup() == kOk && ok;
    return ok ? kOk : kFailed;
}

Result MBDF::clear()
{
    top_.clear();
    end_.clear();
    blocks_.clear();
    return kOk;
}

bool MBDF::isValid() const
{
    if (!top_.isValid() || !end_.isValid())
        return false;
    for (const auto& block : blocks_)
        if (!block->isValid())
            return false;
    return true;
}

MBDFAbstractBlock* MBDF::getBlock(iterator it)
{
    if (it == blocks_.end() || !*it)
        return &MBDFNullBlock::instance();
    return it->get();
}

// A block's place in the file follows from the sizes its parts have there.
// Blocks that keep their data unpacked in memory answer the stored size
// through getDataSize, so the header's in-memory length is not used here.
static uint64_t storedBlockSize(const MBDFAbstractBlock& block)
{
    return MBDFAbstractBlock::kHeaderSize + block.getInfoSize(true) + block.getDataSize(true);
}

uint64_t MBDF::getBlockOffset(iterator it) const
{
    uint64_t offset = storedBlockSize(top_);
    for (auto b = blocks_.begin(); b != blocks_.end() && b != BlockList::const_iterator(it); ++b)
        offset += storedBlockSize(**b);
    return offset;
}

Result MBDF::addBlock(std::unique_ptr<MBDFAbstractBlock> block, int position)
{
    if (!block)
        return kFailed;
    try {
        if (position < 0 || size_t(position) >= blocks_.size())
            blocks_.push_back(std::move(block));
        else
            blocks_.insert(blocks_.begin() + position, std::move(block));
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    return kOk;
}

bool MBDF::isDataLoaded() const
{
    if (blocks_.empty())
        return false;
    for (const auto& block : blocks_)
        if (!block->isDataLoaded())
            return false;
    return true;
}

uint32_t MBDF::getVersion() const
{
    return top_.getVersion();
}

const uint8_t* MBDF::getUniqueId() const
{
    return top_.getUniqueId();
}

std::string MBDF::getProductName() const
{
    return top_.getProductName();
}

bool MBDF::isProduct(const char* name) const
{
    return name != nullptr && getProductName() == name;
}

bool MBDF::isType(const char* type) const
{
    return type != nullptr && top_.getSubName() == type;
}

Result MBDF::reload()
{
    const std::string path = path_;
    return readFile(path.c_str(), false, nullptr, nullptr, 0);
}

Result MBDF::readFile(const char* path, bool loadData, const AbortFlag* abort, IMBDFObserver* observer,
                      uint32_t blockLimit)
{
    if (path == nullptr)
        return kFailed;
    path_ = path;
    DummyMBDFObserver dummy;
    IMBDFObserver& watch = observer != nullptr ? *observer : dummy;
    const char* p = path_.c_str();
    if (isAborted(abort)) {
        watch.onMBDFProgressChanged(0, 0, 0, p, kTextAborted, true);
        return kOk;
    }
    FileAccessor file;
    Result r = kOk;
    problem_ = ReadProblem{};
    if (file.open(p, FileAccessor::kReadOnly) != kOk) {
        r = kIoError;
        problem_ = {ReadProblem::Kind::CannotOpen, "it cannot be opened"};
    } else {
        bool aborted = false;
        const uint64_t size = file.size();
        clear();
        if (size > kLargestFile) {
            r = kCorrupt;
            problem_.text = "it is larger than a block container can be (4 GiB)";
        } else {
            r = readBlocks(file, abort, watch, loadData, blockLimit, size, &aborted);
        }
        if (aborted) {
            watch.onMBDFProgressChanged(0, file.tell(), uint32_t(size), p, kTextAborted, true);
            r = kOk;
        }
        file.close();
    }
    if (failed(r) && problem_.kind == ReadProblem::Kind::None)
        problem_.kind = ReadProblem::Kind::Damaged;
    if (failed(r) && observer != nullptr)
        observer->onMBDFErrorOccurred(0, p, r);
    return r;
}

Result MBDF::readBlocks(FileAccessor& file, const AbortFlag* abort, IMBDFObserver& watch, bool loadData,
                        uint32_t blockLimit, uint64_t size, bool* aborted)
{
    const char* p = path_.c_str();
    const auto size32 = uint32_t(size);
    auto stop = [&] {
        *aborted = true;
        return kOk;
    };
    if (isAborted(abort))
        return stop();
    if (file.seek(FSW_SEEK_BEGIN, 0) != kOk)
        return kIoError;
    if (isAborted(abort))
        return stop();
    watch.onMBDFProgressChanged(0, 0, size32, p, kTextReadingTop, false);
    Result r = top_.read(file, true, abort);
    if (r == kAbortSeen)
        return stop();
    if (failed(r) || !top_.isValid()) {
        const uint8_t* head = top_.getHeader();
        if (size < MBDFAbstractBlock::kHeaderSize || std::memcmp(head, MBDFTopBlock::kTag, 12) != 0) {
            problem_.kind = ReadProblem::Kind::NoContainer;
            problem_.text = size == 0 ? "it is empty"
                                      : "it does not begin with a block container header (it begins with \"" +
                                            shownText(head, std::min<uint64_t>(size, 12)) + "\")";
        } else {
            problem_.text = r == kIoError ? "its header cannot be read" : "its container header is damaged";
        }
        return failed(r) ? r : kCorrupt;
    }

    truncated_ = false;
    Result result = kOk;
    // Kept here in 64 bits: a block's stored lengths may carry it past what
    // the file's own 32-bit position can tell.
    uint64_t position = file.tell();
    // The last block read, for a file that ends inside it.
    struct {
        uint8_t header[MBDFAbstractBlock::kHeaderSize] = {};
        uint64_t offset = 0;
    } last;
    for (;;) {
        if (isAborted(abort))
            return stop();
        if (position >= size)
            break;
        if (file.seekTo(position) != kOk) {
            problem_.text = blockWords(blocks_.size() + 1, position, nullptr) + ": it cannot be read";
            return kIoError;
        }
        if (blockLimit != 0 && blocks_.size() >= blockLimit) {
            truncated_ = true;
            break;
        }
        watch.onMBDFProgressChanged(0, uint32_t(position), size32, p, kTextReadingData, false);
        const size_t number = blocks_.size() + 1;
        // Why the block at this position cannot be read, from its header.
        auto describe = [&](const uint8_t* header, Result code) {
            if (code == kIoError)
                return blockWords(number, position, header) + ": it cannot be read";
            const uint64_t end = position + blockSizeOf(header);
            const uint64_t parts = uint64_t(getBE32(header + 24)) + getBE32(header + 28);
            if (end > size)
                return blockWords(number, position, header) + pastTheEnd(header, position, size);
            if (parts > MBDFAbstractBlock::kPartLimit)
                return blockWords(number, position, header) + ": its parts are larger than a block may hold";
            return blockWords(number, position, header) + ": its contents are damaged";
        };
        MBDFAbstractBlock probe;
        r = probe.read(file, false, abort);
        if (r == kAbortSeen)
            return stop();
        if (position + MBDFAbstractBlock::kHeaderSize > size) {
            problem_.text = blockWords(number, position, nullptr) + ": the file ends inside its header";
            return failed(r) ? r : kCorrupt;
        }
        if (probe.getHeader()[0] == 0) {
            problem_.text = blockWords(number, position, nullptr) + ": it has no tag (the header is zeros)";
            return kCorrupt;
        }
        if (failed(r)) {
            problem_.text = describe(probe.getHeader(), r);
            return r;
        }
        if (isAborted(abort))
            return stop();
        if (file.seekTo(position) != kOk) {
            problem_.text = blockWords(number, position, probe.getHeader()) + ": it cannot be read";
            return kIoError;
        }
        const std::string tag = textOf(probe.getHeader(), MBDFAbstractBlock::kNameAreaSize);
        if (tag == MBDFEndBlock::kTag)
            break;
        std::unique_ptr<MBDFAbstractBlock> block = makeBlock(tag);
        if (!block)
            return kNoMemory;
        if (isAborted(abort))
            break;
        r = block->read(file, loadData, abort);
        if (failed(r) || !block->isValid()) {
            result = failed(r) ? r : kCorrupt;
            problem_.text = describe(probe.getHeader(), result);
            break;
        }
        if (addBlock(std::move(block)) != kOk)
            return kNoMemory;
        std::memcpy(last.header, probe.getHeader(), sizeof last.header);
        last.offset = position;
        // The file's own position past 4 GiB cannot be told: a block
        // claiming to reach there ends the walk at its claimed end.
        const uint64_t claimedEnd = position + blockSizeOf(probe.getHeader());
        position = claimedEnd > kLargestFile ? claimedEnd : file.tell();
    }
    if (isAborted(abort))
        return stop();
    if (failed(result))
        return result;

    watch.onMBDFProgressChanged(0, uint32_t(std::min<uint64_t>(position, size)), size32, p, kTextReadingEnd, false);
    if (blockLimit == 0) {
        r = end_.read(file, true, abort);
        if (r == kAbortSeen)
            return stop();
        if (failed(r) || !end_.isValid()) {
            if (!blocks_.empty() && last.offset + blockSizeOf(last.header) > size)
                problem_.text =
                    blockWords(blocks_.size(), last.offset, last.header) + pastTheEnd(last.header, last.offset, size);
            else if (position >= size)
                problem_.text =
                    "the file ends after block " + std::to_string(blocks_.size()) + " without its end block";
            else
                problem_.text = "its end block at byte " + std::to_string(position) + " is damaged";
            return failed(r) ? r : kCorrupt;
        }
    }
    watch.onMBDFProgressChanged(0, size32, size32, p, kTextReadFinished, true);
    return kOk;
}

Result MBDF::writeFile(const char* path, const AbortFlag* abort, IMBDFObserver* observer)
{
    if (!isValid() || path == nullptr)
        return kFailed;
    path_ = path;
    DummyMBDFObserver dummy;
    IMBDFObserver& watch = observer != nullptr ? *observer : dummy;
    ReplacingFile out;
    Result r = out.open(path_.c_str());
    if (r != kOk) {
        r = r == FSW_E_DISKFULL ? kDiskFull : kIoError;
    } else {
        bool aborted = false;
        r = writeBlocks(out.accessor(), abort, watch, &aborted);
        if (r == kOk && !aborted) {
            const Result c = out.commit(waitForDisk_);
            if (c != kOk)
                r = writeFailure(c);
            else
                watch.onMBDFProgressChanged(1, uint32_t(blocks_.size() + 2), uint32_t(blocks_.size() + 2),
                                            path_.c_str(), kTextWriteFinished, true);
        }
    }
    if (failed(r) && observer != nullptr)
        observer->onMBDFErrorOccurred(1, path_.c_str(), r);
    return r;
}

Result MBDF::writeBlocks(FileAccessor& file, const AbortFlag* abort, IMBDFObserver& watch, bool* aborted)
{
    const char* p = path_.c_str();
    const auto total = uint32_t(blocks_.size() + 2);
    auto stop = [&](uint32_t position) {
        watch.onMBDFProgressChanged(1, position, total, p, kTextAborted, true);
        *aborted = true;
        return kOk;
    };
    if (isAborted(abort))
        return stop(0);
    watch.onMBDFProgressChanged(1, 0, total, p, kTextWritingTop, false);
    Result r = top_.write(file);
    if (r != kOk)
        return r;
    uint32_t i = 1;
    for (auto& block : blocks_) {
        if (isAborted(abort))
            return stop(i);
        watch.onMBDFProgressChanged(1, i, total, p, kTextWritingData, false);
        r = block->write(file);
        if (r != kOk)
            return r;
        ++i;
    }
    if (isAborted(abort))
        return stop(i);
    watch.onMBDFProgressChanged(1, i, total, p, kTextWritingEnd, false);
    return end_.write(file);
}

Result MBDF::parse(const uint8_t* image, uint64_t length)
{
    clear();
    if (image == nullptr)
        return kFailed;
    uint64_t offset = 0;
    while (length - offset >= MBDFAbstractBlock::kHeaderSize) {
        const uint8_t* header = image + offset;
        std::unique_ptr<MBDFAbstractBlock> block = makeBlock(textOf(header, MBDFAbstractBlock::kHeaderSize));
        if (!block)
            return kFailed;
        const uint64_t size = blockSizeOf(header);
        if (size > length - offset)
            return kFailed;
        uint64_t consumed = 0;
        const Result r = block->parse(header, size, &consumed);
        if (r != kOk)
            return r;
        if (addBlock(std::move(block)) != kOk)
            return kFailed;
        offset += size;
    }
    return kOk;
}

bool MBDF::isMBDFFile(const char* path)
{
    FileAccessor file;
    if (path == nullptr || file.open(path, FileAccessor::kReadOnly) != kOk)
        return false;
    return checkStructure(file, file.size());
}

bool MBDF::checkStructure(FileAccessor& file, uint64_t endOffset)
{
    const uint32_t saved = file.tell();
    bool result = false;
    uint64_t position = 0;
    if (file.seek(FSW_SEEK_BEGIN, 0) == kOk) {
        while (position < endOffset) {
            uint8_t header[MBDFAbstractBlock::kHeaderSize];
            uint32_t got = 0;
            if (failed(file.read(header, sizeof header, &got)) || got != sizeof header)
                break;
            if (position == 0) {
                if (std::memcmp(header, MBDFTopBlock::kTag, 12) != 0)
                    break;
            } else if (std::memcmp(header, MBDFEndBlock::kTag, 4) == 0) {
                result = true;
                break;
            } else if (header[0] == 0) {
                // Any tagged block is structure; readers keep blocks of
                // kinds they do not know.
                break;
            }
            const uint64_t skip = blockSizeOf(header) - MBDFAbstractBlock::kHeaderSize;
            if (file.skip(skip) != kOk)
                break;
            position += MBDFAbstractBlock::kHeaderSize + skip;
        }
    }
    file.seekTo(saved);
    return result;
}

Result MBDF::loadBlockData(iterator it, FileAccessor* file)
{
    if (path_.empty())
        return kIoError;
    MBDFAbstractBlock* block = getBlock(it);
    if (block->isNull())
        return kCorrupt;
    if (block->getDataLength() == 0) {
        block->releaseData();
        return kOk;
    }
    FileAccessor local;
    FileAccessor* f = file;
    if (f == nullptr) {
        if (local.open(path_.c_str(), FileAccessor::kReadOnly) != kOk)
            return kIoError;
        f = &local;
    }
    if (f->seekTo(getBlockOffset(it)) != kOk)
        return kIoError;
    const Result r = block->read(*f, true, nullptr);
    if (failed(r))
        return r;
    return block->isValid() ? kOk : kCorrupt;
}

Result MBDF::releaseBlockData(iterator it)
{
    MBDFAbstractBlock* block = getBlock(it);
    if (block->isNull())
        return kFailed;
    return block->releaseData();
}

Result MBDF::seekToBlock(FileAccessor* file, iterator it)
{
    if (file == nullptr)
        return kBadArgument;
    if (path_.empty())
        return kIoError;
    if (getBlock(it)->isNull())
        return kCorrupt;
    if (file->isOpen())
        file->close();
    if (file->open(path_.c_str(), FileAccessor::kReadOnly) != kOk || file->seekTo(getBlockOffset(it)) != kOk)
        return kIoError;
    return kOk;
}

MBDFAbstractBlock* MBDF::findFieldBlock(MBDF& container, const char* subName)
{
    return findByTagAndName(container, "#MMS FIELD", subName, subName == nullptr);
}

MBDFAbstractBlock* MBDF::findFacadeBlock(MBDF& container, const char* subName)
{
    if (subName == nullptr)
        return nullptr;
    return findByTagAndName(container, "#MMS FACADE", subName, false);
}

}  // namespace FILECACHE

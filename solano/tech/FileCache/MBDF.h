// The MBDF container: every file the console software stores (scenes,
// presets, archives, show files, backups) is one top block, any number of
// data blocks and one end block, nothing before or after.
//
// The container owns its data blocks. Blocks are made by the factory
// registered under their tag; a tag nobody registered gives a plain block
// that is kept and written back unchanged.
//
// A write goes to a temporary file beside the target and replaces the target
// only once every block was written: a failed or aborted write leaves the
// previous file as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FileCacheResult.h"
#include "MBDFBlock.h"

namespace FILECACHE {

class FileAccessor;

// Progress and errors of reads (kind 0) and writes or extractions (kind 1).
// Both answers are ignored.
class IMBDFObserver {
public:
    virtual ~IMBDFObserver() = default;
    virtual Result onMBDFProgressChanged(int kind, uint32_t position, uint32_t total, const char* path,
                                         const char* message, bool done) = 0;
    virtual Result onMBDFErrorOccurred(int kind, const char* path, Result code) = 0;
};

class DummyMBDFObserver : public IMBDFObserver {
public:
    Result onMBDFProgressChanged(int, uint32_t, uint32_t, const char*, const char*, bool) override { return kOk; }
    Result onMBDFErrorOccurred(int, const char*, Result) override { return kOk; }
};

// Progress texts.
inline constexpr const char* kTextReadingTop = "Reading top block...";
inline constexpr const char* kTextReadingData = "Reading data blocks...";
inline constexpr const char* kTextReadingEnd = "Reading end block...";
inline constexpr const char* kTextReadFinished = "Finished.";
inline constexpr const char* kTextWritingTop = "Writing top block...";
inline constexpr const char* kTextWritingData = "Writing data blocks...";
inline constexpr const char* kTextWritingEnd = "Writing end block...";
inline constexpr const char* kTextWriteFinished = "Finshed.";  // spelt so by the console
inline constexpr const char* kTextAborted = "Aborted.";

class MBDF {
public:
    // Why the last readFile failed, in words that name the block and the
    // check ("block 7 at byte 28324 (#FILE "Setup"): its parts run past the
    // end of the file"), and of which kind the failure is. Kind None and no
    // text after a read that succeeded.
    struct ReadProblem {
        enum class Kind { None, CannotOpen, NoContainer, Damaged };
        Kind kind = Kind::None;
        std::string text;
    };

    using BlockList = std::vector<std::unique_ptr<MBDFAbstractBlock>>;
    using iterator = BlockList::iterator;

    MBDF();
    virtual ~MBDF();
    MBDF(const MBDF&) = delete;
    MBDF& operator=(const MBDF&) = delete;

    virtual bool isValid() const;
    virtual Result reload();
    // blockLimit 0 reads every block; otherwise at most that many data blocks,
    // and the end block is then not read.
    virtual Result readFile(const char* path, bool loadData, const AbortFlag* abort, IMBDFObserver* observer,
                            uint32_t blockLimit);
    virtual Result writeFile(const char* path, const AbortFlag* abort, IMBDFObserver* observer);
    // Whether writeFile waits until the file has reached the disk before it
    // replaces the target (it does unless told otherwise). Only scratch files
    // that a crash may lose whole, such as those inside the console's own
    // working area, are written without waiting.
    void setWaitForDisk(bool wait) { waitForDisk_ = wait; }
    bool waitsForDisk() const { return waitForDisk_; }
    // Every block of the image joins the list, the top and end blocks too.
    virtual Result parse(const uint8_t* image, uint64_t length);

    Result initialize(const char* fileType, const char* productName, uint32_t version, const uint8_t* id,
                      uint32_t idCount);
    Result clear();

    iterator begin() { return blocks_.begin(); }
    iterator end() { return blocks_.end(); }
    iterator at(size_t n) { return n < blocks_.size() ? blocks_.begin() + std::ptrdiff_t(n) : blocks_.end(); }
    size_t getBlockCount() const { return blocks_.size(); }
    // The null block for end() or a missing entry.
    MBDFAbstractBlock* getBlock(iterator it);
    MBDFTopBlock& getTopBlock() { return top_; }
    MBDFEndBlock& getEndBlock() { return end_; }
    uint64_t getBlockOffset(iterator it) const;

    // Appends (position -1 or past the end) or inserts before the data block
    // with that index; the container takes the block.
    Result addBlock(std::unique_ptr<MBDFAbstractBlock> block, int position = -1);
    // Inserts a deep copy of a block; the caller keeps its source.
    template <class T>
    Result insertBlock(int position, const T& source);

    Result loadBlockData(iterator it, FileAccessor* file);
    Result releaseBlockData(iterator it);
    // (Re)opens the container's file read-only in file, positioned at the block.
    Result seekToBlock(FileAccessor* file, iterator it);
    bool isDataLoaded() const;

    uint32_t getVersion() const;
    const uint8_t* getUniqueId() const;
    uint32_t getUniqueIdSize() const { return MBDFTopBlock::kUniqueIdSize; }
    std::string getProductName() const;
    bool isProduct(const char* name) const;
    bool isType(const char* type) const;
    bool isTruncated() const { return truncated_; }
    const std::string& getPath() const { return path_; }
    const ReadProblem& getReadProblem() const { return problem_; }

    static Result registerBlockFactory(const char* tag, IMBDFBlockFactory* factory);
    static bool isMBDFFile(const char* path);
    static bool checkStructure(FileAccessor& file, uint64_t endOffset);

    // The first "#MMS FIELD" block with that sub-name (any sub-name for null),
    // and the first "#MMS FACADE" block with that sub-name; null when absent.
    static MBDFAbstractBlock* findFieldBlock(MBDF& container, const char* subName);
    static MBDFAbstractBlock* findFacadeBlock(MBDF& container, const char* subName);

private:
    Result readBlocks(FileAccessor& file, const AbortFlag* abort, IMBDFObserver& observer, bool loadData,
                      uint32_t blockLimit, uint64_t size, bool* aborted);
    Result writeBlocks(FileAccessor& file, const AbortFlag* abort, IMBDFObserver& observer, bool* aborted);

    BlockList blocks_;
    MBDFTopBlock top_;
    MBDFEndBlock end_;
    std::string path_;
    bool truncated_ = false;
    bool waitForDisk_ = true;
    ReadProblem problem_;
};

// "block 7 at byte 28324 (#FILE "Setup" SetupParam_2)": a block as a reader
// of an error message finds it again (numbered from 1 after the top block),
// from its header bytes and a detail such as a stored name, whatever they
// hold (non-printable bytes read as dots).
std::string describeBlockHeader(size_t number, uint64_t offset, const uint8_t* header,
                                const std::string& detail = std::string());

template <class T>
Result MBDF::insertBlock(int position, const T& source)
{
    std::unique_ptr<T> copy;
    try {
        copy = std::make_unique<T>();
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    // File blocks keep their source directory and level; every other kind
    // takes its own deep copy, which also brings what the kind keeps beside
    // its parts (the stored length of a compressed block).
    if constexpr (requires { copy->duplicate(source); })
        copy->duplicate(source);
    else if (copy->copy(source, true) != kOk)
        return kFailed;
    return addBlock(std::move(copy), position) == kOk ? kOk : kFailed;
}

}  // namespace FILECACHE

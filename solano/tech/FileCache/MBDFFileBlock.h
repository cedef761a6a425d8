// "#FILE" blocks carry one disk file or directory inside a container: its
// path relative to a source directory, its attribute flags and, for a file,
// its bytes, XOR-ed with a one-byte key and optionally deflated as one zlib
// stream. "#FIRMWARE" blocks add an update target and a version text.
//
// Info part: u16 path length n, zero, key, u32 flags, n path bytes XOR key.
// The key is read from each block; our writers use kFileBlockKey.
//
// Paths stored in a block are outside input: extraction places an item only
// where its stored path stays inside the destination (relative, no "..", no
// "\\", a valid name, no symbolic link on the way), and every extracted file
// is written beside its target and moved into place once complete.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "MBDFBlock.h"

namespace FILECACHE {

// The key our writers store: 0 leaves paths and contents as they are, so a
// key byte can never turn a character of a firmware text into its end.
inline constexpr uint8_t kFileBlockKey = 0;

// An extracted item may not grow beyond this many bytes unless the caller
// allows more: a small stream must not fill the disk.
inline constexpr uint64_t kDefaultExtractLimit = 0x40000000;  // 1 GiB

class IOutputStrategy {
public:
    virtual ~IOutputStrategy() = default;
    virtual Result write(const void* bytes, uint32_t length, uint32_t* written) = 0;
};

struct FirmwareInfo {
    const char* updateTarget;
    const char* version;
};

class MBDFFileBlock : public MBDFAbstractBlock {
public:
    static constexpr const char* kTag = "#FILE";
    static constexpr uint32_t kReadOnly = 0x01;
    static constexpr uint32_t kHidden = 0x02;
    static constexpr uint32_t kThird = 0x04;
    static constexpr uint32_t kCompressed = 0x08;
    static constexpr uint32_t kDirectory = 0x80;
    static constexpr int kMaxLevel = 10;

    struct StreamState;
    struct StreamStateDeleter {
        void operator()(StreamState* state) const;
    };
    using StreamSlot = std::unique_ptr<StreamState, StreamStateDeleter>;

    MBDFFileBlock();
    ~MBDFFileBlock() override;

    Result parse(const uint8_t* bytes, uint64_t length, uint64_t* consumed) override;
    Result copy(const MBDFAbstractBlock& source, bool deep) override;
    // Contents come only from disk (addFile, importFileData).
    Result setData(const void* bytes, uint32_t length) override;
    Result clear() override;
    bool isValid() const override;
    uint32_t getTagFieldLength() const override { return 12; }
    Result write(FileAccessor& file) override;
    // Sets the block up for sourceDirectory/relativePath. Without loadData the
    // contents are streamed from disk while the container is written.
    virtual Result addFile(const char* subName, bool expectDirectory, const char* sourceDirectory,
                           const char* relativePath, bool loadData, int level, uint8_t key,
                           const FirmwareInfo* firmware = nullptr);

    Result importFileData(const char* sourceDirectory, const char* relativePath, int level, uint8_t key);
    std::string getPath() const;
    uint32_t getFlags() const;
    bool isDirectory() const { return (getFlags() & kDirectory) != 0; }
    bool isReadOnly() const { return (getFlags() & kReadOnly) != 0; }
    bool isHidden() const { return (getFlags() & kHidden) != 0; }
    bool isThird() const { return (getFlags() & kThird) != 0; }
    bool isCompressed() const { return (getFlags() & kCompressed) != 0; }
    uint8_t getKey() const;
    const std::string& getSourceDirectory() const { return sourceDirectory_; }
    int getCompressionLevel() const { return level_; }

    // targetName null: the stored path, which must stay inside the directory.
    Result exportFile(const char* destinationDirectory, const char* targetName, bool sync = true);
    Result exportData(IOutputStrategy& output);
    // Reads the block at the accessor's position and writes its item below
    // the destination, streaming the contents from the container file.
    // A scratch extraction (sync false) does not wait for the disk: for
    // files whose folder a crash would lose anyway.
    Result extractFromStream(const char* destinationDirectory, FileAccessor& file, uint32_t outputBufferSize,
                             uint64_t sizeLimit = kDefaultExtractLimit, bool sync = true);

    // Piecewise reading: the slot must be empty; closeStream empties it.
    Result openStream(StreamSlot& slot, FileAccessor& file);
    Result readStream(void* buffer, uint32_t* count, uint32_t bufferSize, FileAccessor& file, StreamState* state);
    Result closeStream(StreamSlot& slot, FileAccessor& file);

    // Deep copy with source directory and level (used by MBDF::insertBlock).
    void duplicate(const MBDFFileBlock& source);

    static Result registerFactory();

protected:
    Result setUp(const char* tag, const char* subName, const std::string& relativePath, uint32_t flags, uint8_t key,
                 const FirmwareInfo* firmware);
    // The text of the firmware info that starts at offset, XOR undone.
    std::string storedText(uint64_t offset, uint64_t* next) const;
    uint32_t pathLength() const;
    void remember(const char* sourceDirectory, int level);

private:
    Result writeItem(const std::string& target, bool sync);
    Result streamSource(FileAccessor& file, uint64_t* written);
    Result placeTarget(const char* destinationDirectory, std::string* target) const;
    Result applyAttributes(const std::string& target) const;

    std::string sourceDirectory_;
    int level_ = 6;
};

class MBDFFirmwareBlock : public MBDFFileBlock {
public:
    static constexpr const char* kTag = "#FIRMWARE";

    MBDFFirmwareBlock();
    bool isValid() const override;
    Result addFile(const char* subName, bool expectDirectory, const char* sourceDirectory, const char* relativePath,
                   bool loadData, int level, uint8_t key, const FirmwareInfo* firmware = nullptr) override;
    std::string getUpdateTarget() const;
    std::string getFirmwareVersion() const;

    static Result registerFactory();
};

}  // namespace FILECACHE

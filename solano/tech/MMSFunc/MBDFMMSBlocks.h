// The parameter-memory blocks of the MBDF container: "#MMS FIELD" (export
// data of one field, compressed), "#MMS FILTER" (a recall-filter bitmap,
// compressed) and "#MMS MFIELD" (a field's memory dump behind an "RT1 "
// record), and the "#MMS FACADE" block of the backups (export data as is).
//
// In memory the data part is always the uncompressed bytes; the stored data
// length is the length of the part as it lies in the file, which the
// container's offsets follow. A block whose stored data do not decode to
// exactly the announced size is refused (0x80000003), never read as zeros.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MBDF.h"
#include "MBDFBlock.h"

namespace MMS {
class IField;
}

namespace MMSFUNC {

class FieldData;

// "#MMS FIELD" and "#MMS FILTER": info {level, u32 size} (+ {u16 n, label}).
class MBDFMMSCompressedBlock : public FILECACHE::MBDFAbstractBlock {
public:
    FILECACHE::Result parse(const uint8_t* bytes, uint64_t length, uint64_t* consumed) override;
    FILECACHE::Result clear() override;
    // A copy of a block of the same kind keeps the stored data length, so
    // the container places the blocks after it where they lie.
    FILECACHE::Result copy(const FILECACHE::MBDFAbstractBlock& source, bool deep) override;
    bool isNull() const override { return false; }
    bool isValid() const override;
    uint32_t getTagFieldLength() const override { return 12; }
    uint64_t getDataSize(bool padded) const override;
    FILECACHE::Result read(FILECACHE::FileAccessor& file, bool loadData, const FILECACHE::AbortFlag* abort) override;
    FILECACHE::Result write(FILECACHE::FileAccessor& file) override;

    FILECACHE::Result setData(const void* bytes, uint32_t length) override;

    uint32_t setCompression(uint8_t level, uint32_t size);
    uint32_t getCompression(uint8_t* level, uint32_t* size) const;
    uint32_t getUncompressedSize(bool round) const;
    uint32_t storedDataLength() const { return stored_; }

    // A block asked to keep its stream holds, after its next read or write,
    // the stored bytes it decoded or compressed beside the data (only a
    // compressed part).
    void keepStoredStream(bool keep) { keepStream_ = keep; }
    const std::vector<uint8_t>& storedStream() const { return stream_; }
    // Writes stream, as a read of this data at the block's present level
    // kept it, in place of compressing the data again; the data and the
    // level must be set first, and a later change of either drops it.
    uint32_t reuseStoredStream(std::vector<uint8_t> stream);
    // Whether the stored stream is one this program compressed from the
    // present data at the present level (not one read from a file).
    bool hasOwnStream() const;

protected:
    friend class BlockStreamMemory;
    explicit MBDFMMSCompressedBlock(const char* tag) : tag_(tag) {}
    // Sets tag, sub-name and data and the info record {level, size}.
    uint32_t fill(const char* subName, const uint8_t* bytes, uint32_t size, uint8_t level);
    std::string labelText() const;
    uint32_t writeInfo(uint8_t level, uint32_t size, const std::string* label);

    const char* tag_;
    uint32_t stored_ = 0;
    bool reading_ = false;
    bool keepStream_ = false;
    // The stored stream and the level and size it decodes at.
    std::vector<uint8_t> stream_;
    uint8_t streamLevel_ = 0;
    uint32_t streamSize_ = 0;
    bool ownStream_ = false;
};

// The streams this program last compressed for blocks of each name (tag and
// sub-name), with the data they encode. A block whose data and level equal
// the remembered ones is given the remembered stream in place of
// compressing its data again: deflate at one level and with one setting
// makes the same bytes from the same data, so the file is the same bytes.
// Scenes stored one after another mostly repeat most of their fields. One
// entry per name, so at most one file's worth of data is held. Not shared
// between threads: each user owns its own.
class BlockStreamMemory {
public:
    // Gives the block the remembered stream when its data and level are
    // exactly the remembered ones; whether it did.
    bool offer(MBDFMMSCompressedBlock& block) const;
    // Remembers the block's own stream (see hasOwnStream) with its data.
    void remember(const MBDFMMSCompressedBlock& block);
    void clear() { entries_.clear(); }

private:
    struct Entry {
        uint8_t level = 0;
        std::vector<uint8_t> data;
        std::vector<uint8_t> stream;
    };
    static std::string keyOf(const MBDFMMSCompressedBlock& block);
    const Entry* match(const MBDFMMSCompressedBlock& block, uint8_t* level) const;
    std::map<std::string, Entry> entries_;
};

class MBDFMMSFieldBlock : public MBDFMMSCompressedBlock {
public:
    static constexpr const char* kTag = "#MMS FIELD";
    MBDFMMSFieldBlock() : MBDFMMSCompressedBlock(kTag) {}

    // The export data of a root of the field (null: its first root).
    uint32_t exportField(const char* subName, MMS::IField* field, const char* rootId, uint8_t level);
    uint32_t setFieldData(const char* subName, const FieldData& entry, uint8_t level);
    uint32_t setLabel(const char* text);
    std::string getLabel() const { return labelText(); }
    static uint32_t registerFactory();
};

class MBDFMMSFilterBlock : public MBDFMMSCompressedBlock {
public:
    static constexpr const char* kTag = "#MMS FILTER";
    MBDFMMSFilterBlock() : MBDFMMSCompressedBlock(kTag) {}

    // The bitmap of a recall filter, stored at level 6.
    uint32_t setFilter(const char* subName, const uint8_t* bitmap, uint32_t size);
    static uint32_t registerFactory();
};

// "#MMS MFIELD": info {"RT1 ", mode, u32 dump size}; the data part is a zlib
// stream of stored deflate blocks whatever the mode byte says but 0.
class MBDFMMSMFieldBlock : public FILECACHE::MBDFAbstractBlock {
public:
    static constexpr const char* kTag = "#MMS MFIELD";

    FILECACHE::Result parse(const uint8_t* bytes, uint64_t length, uint64_t* consumed) override;
    bool isNull() const override { return false; }
    bool isValid() const override;
    uint32_t getTagFieldLength() const override { return 12; }
    uint64_t getDataSize(bool padded) const override;
    FILECACHE::Result read(FILECACHE::FileAccessor& file, bool loadData, const FILECACHE::AbortFlag* abort) override;
    FILECACHE::Result write(FILECACHE::FileAccessor& file) override;

    uint32_t exportField(const char* subName, MMS::IField* field);
    uint32_t exportDump(const char* subName, MMS::IField* field, const char* tag, uint8_t mode);
    uint32_t storedDataLength() const { return stored_; }
    static uint32_t registerFactory();

private:
    bool hasRecord(uint8_t* mode, uint32_t* size) const;
    uint32_t decode(const uint8_t* stored, uint32_t storedLength, FILECACHE::FileAccessor* file,
                    const FILECACHE::AbortFlag* abort);

    uint32_t stored_ = 0;
    bool reading_ = false;
};

// "#MMS FACADE": sub-name the filing path, data the export data as is.
class MBDFMMSFacadeBlock : public FILECACHE::MBDFAbstractBlock {
public:
    static constexpr const char* kTag = "#MMS FACADE";
    uint32_t getTagFieldLength() const override { return 12; }
    bool isValid() const override { return getTag() == kTag; }
    static uint32_t registerFactory();
};

// The first block at or after start whose tag is exactly "#MMS FIELD" (or
// "#MMS FACADE") and, when a sub-name is given, whose sub-name equals it.
FILECACHE::MBDF::iterator findMMSFieldBlock(FILECACHE::MBDF& container, FILECACHE::MBDF::iterator start,
                                            const char* subName);
FILECACHE::MBDF::iterator findMMSFacadeBlock(FILECACHE::MBDF& container, FILECACHE::MBDF::iterator start,
                                             const char* subName);

} // namespace MMSFUNC

// Blocks of the MBDF container: a 36-byte header (tag, sub-name, info and
// data lengths, reserved word; integers big-endian), an info part and a data
// part, each padded with zeros to a multiple of four bytes on disk.
//
// MBDFAbstractBlock is the base of every kind and also stands for any block
// whose tag no kind has registered; such blocks are kept and written back
// byte for byte. The top, end and null blocks are the structural kinds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FileCacheResult.h"

namespace FILECACHE {

class FileAccessor;

class MBDFAbstractBlock {
public:
    static constexpr uint32_t kHeaderSize = 36;
    static constexpr uint32_t kNameAreaSize = 24;
    // Largest part (or sum of parts) a block read may bring into memory.
    static constexpr uint64_t kPartLimit = 0xA00000;

    using Bytes = std::vector<uint8_t>;

    MBDFAbstractBlock();
    virtual ~MBDFAbstractBlock();
    MBDFAbstractBlock(const MBDFAbstractBlock&) = delete;
    MBDFAbstractBlock& operator=(const MBDFAbstractBlock&) = delete;

    // Takes a header and its parts from memory; consumed receives the bytes
    // used. Validity is not tested.
    virtual Result parse(const uint8_t* bytes, uint64_t length, uint64_t* consumed);
    // Not deep: the copy shares the source's part buffers (they are never
    // changed in place, so both blocks stay sound).
    virtual Result copy(const MBDFAbstractBlock& source, bool deep);
    virtual Result setInfo(const void* bytes, uint32_t length);
    virtual Result setData(const void* bytes, uint32_t length);
    virtual Result clear();
    virtual bool isNull() const { return false; }
    virtual bool isValid() const;
    virtual uint32_t getTagFieldLength() const { return kNameAreaSize; }
    virtual uint64_t getInfoSize(bool padded) const;
    virtual uint64_t getDataSize(bool padded) const;
    virtual Result releaseData();
    // Reads the block at the accessor's position; without loadData the data
    // part is skipped and only its length kept.
    virtual Result read(FileAccessor& file, bool loadData, const AbortFlag* abort);
    virtual Result write(FileAccessor& file);

    std::string getTag() const;
    std::string getSubName() const;
    std::string getName() const { return getSubName(); }
    Result setTag(const char* tag);
    Result setSubName(const char* name);
    Result deepCopy(const MBDFAbstractBlock& source);
    uint64_t getBlockSize() const;
    bool isDataLoaded() const;

    const uint8_t* getHeader() const { return header_; }
    // Part bytes (padded with zeros), or null when the part is not in memory.
    const uint8_t* getInfo() const { return info_ ? info_->data() : nullptr; }
    const uint8_t* getData() const { return data_ ? data_->data() : nullptr; }
    uint32_t getInfoLength() const;
    uint32_t getDataLength() const;

protected:
    // For kinds that fill their parts themselves.
    void setInfoLength(uint32_t length);
    void setDataLength(uint32_t length);
    // Stores bytes (already unpadded) as the data part and sets its length.
    Result takeData(Bytes&& bytes);
    Result takeInfo(Bytes&& bytes);
    Result writeHeaderAndInfo(FileAccessor& file) const;
    Result writePadded(FileAccessor& file, const uint8_t* bytes, uint64_t paddedSize) const;
    bool hasDataPart() const { return data_ != nullptr; }
    void shareParts(const MBDFAbstractBlock& source);

private:
    Result readPart(FileAccessor& file, uint32_t length, std::shared_ptr<const Bytes>& part);
    static std::shared_ptr<const Bytes> paddedCopy(const void* bytes, uint32_t length);

    uint8_t header_[kHeaderSize];
    std::shared_ptr<const Bytes> info_;
    std::shared_ptr<const Bytes> data_;
};

// Maps a failed write of the file layer to the block writers' codes.
Result writeFailure(Result platformResult);

class IMBDFBlockFactory {
public:
    virtual std::unique_ptr<MBDFAbstractBlock> create() = 0;
    virtual ~IMBDFBlockFactory() = default;
};

template <class T>
class MBDFBlockFactory : public IMBDFBlockFactory {
public:
    std::unique_ptr<MBDFAbstractBlock> create() override
    {
        try {
            return std::make_unique<T>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
};

// First block of every file: tag "#ORBALT MBDF" filling its 12-byte field,
// sub-name = file type, a 36-byte info part {product name (16), version
// (big-endian), unique id (16)}.
class MBDFTopBlock : public MBDFAbstractBlock {
public:
    static constexpr const char* kTag = "#ORBALT MBDF";
    static constexpr uint32_t kInfoSize = 36;
    static constexpr uint32_t kUniqueIdSize = 16;

    bool isValid() const override;
    uint32_t getTagFieldLength() const override { return 12; }
    Result setup(const char* fileType, const char* productName, uint32_t version, const uint8_t* id,
                 uint32_t idCount);
    std::string getProductName() const;
    uint32_t getVersion() const;
    const uint8_t* getUniqueId() const;
    uint32_t getUniqueIdSize() const { return kUniqueIdSize; }

    static Result registerFactory();
};

// Last block of every file: "#END" in a 24-byte tag field, no parts.
class MBDFEndBlock : public MBDFAbstractBlock {
public:
    static constexpr const char* kTag = "#END";

    bool isValid() const override;
    Result setup();

    static Result registerFactory();
};

// The one block handed out where a block is missing: never valid, every
// operation does nothing.
class MBDFNullBlock final : public MBDFAbstractBlock {
public:
    static MBDFNullBlock& instance();

    Result parse(const uint8_t*, uint64_t, uint64_t* consumed) override;
    Result copy(const MBDFAbstractBlock&, bool) override { return kOk; }
    Result setInfo(const void*, uint32_t) override { return kOk; }
    Result setData(const void*, uint32_t) override { return kOk; }
    Result clear() override { return kOk; }
    bool isNull() const override { return true; }
    bool isValid() const override { return false; }
    Result releaseData() override { return kOk; }
    Result read(FileAccessor&, bool, const AbortFlag*) override { return kOk; }
    Result write(FileAccessor&) override { return kOk; }
};

}  // namespace FILECACHE

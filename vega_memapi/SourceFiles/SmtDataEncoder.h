// Builds a chunked record container in memory from records added one by one
// and lays it out into one buffer.
#pragma once

#include "SmtData.h"

#include <functional>
#include <memory>
#include <vector>

namespace vega {

class CSmtPieceOut;

// Room for the private copies of a file's records: pages mapped in whole
// (large ones where the system gives them) a few megabytes at a time, as one
// fault a page costs more than the copy. Kept until the store goes.
class CSmtRecordStore {
public:
    // A copy of length bytes of data followed by zero bytes up to padded.
    const uint8_t* Copy(const void* data, uint32_t length, size_t padded);

private:
    struct Unmap {
        size_t bytes;
        void operator()(uint8_t* p) const;
    };
    std::vector<std::unique_ptr<uint8_t[], Unmap>> chunks_;
    size_t used_ = 0;
    size_t size_ = 0;
};

// One record of a record file: its id and a private copy of its data,
// padded with one zero byte to an even length.
class CSmtMemRec {
public:
    CSmtMemRec(CSmtRecordStore& store, uint16_t id, const void* data, uint32_t length);

    uint16_t Id() const { return id_; }
    uint32_t GetSize() const { return static_cast<uint32_t>(kSmtChunkHeaderSize + size_); }
    // Writes the record's index entry at indexPosition and its record chunk
    // at position; returns the end of the chunk.
    size_t Write(uint8_t* buffer, size_t position, size_t indexPosition) const;
    // Hands the record chunk on to out.
    void Write(CSmtPieceOut& out) const;

private:
    uint16_t id_;
    uint8_t padFlag_;
    size_t size_;
    const uint8_t* data_;
};

// One file of the container: the root (named, 40-byte header) or a child
// file of a container (unnamed, 8-byte header).
class CSmtFile {
public:
    CSmtFile(const SmtContainerSettings& settings, CSmtRecordStore& store, uint8_t kind, uint8_t classFlags,
             uint16_t version, uint16_t id, const char* name, size_t nameLength);

    // Adds a record to this file (record file) or to the child file of its
    // kind (container); false when refused.
    bool AddByKind(uint8_t kind, uint16_t id, const void* data, uint32_t length);
    // Appends a record to this record file; false when the file is full.
    bool AddRecord(uint16_t id, const void* data, uint32_t length);
    // Bytes of this file with its entries.
    uint64_t GetSize() const;
    // Writes this file at position and its entry at indexPosition of the
    // parent's index (none when indexPosition is 0); returns the end.
    size_t Write(uint8_t* buffer, size_t position, size_t indexPosition) const;
    // Hands this file, laid out at position, on to out in order; returns
    // the end.
    size_t Write(CSmtPieceOut& out, size_t position) const;

    uint8_t Kind() const { return kind_; }
    bool IsContainer() const { return (classFlags_ & kSmtClassContainer) != 0; }

private:
    size_t EntryCount() const { return IsContainer() ? children_.size() : records_.size(); }
    // The header chunk and the index chunk's header: room for the longest.
    static constexpr size_t kMaxHeadSize = 2 * kSmtChunkHeaderSize + kSmtNamedHeaderSize;
    // Writes them at `at`; returns their length.
    size_t WriteHead(uint8_t* at) const;

    const SmtContainerSettings& settings_;
    CSmtRecordStore& store_;
    uint8_t kind_;
    uint8_t classFlags_;
    uint16_t version_;
    uint16_t id_;
    size_t headerLength_;
    uint8_t name_[kSmtNameSize] = {};
    std::vector<std::unique_ptr<CSmtFile>> children_;
    std::vector<CSmtMemRec> records_;
};

class CSmtDataEncoder {
public:
    explicit CSmtDataEncoder(const SmtContainerSettings& settings = TqContainerSettings());

    // Starts a new file: drops the previous root and output buffer; false
    // (and no root) when the kind table does not list the kind. A name of 32
    // bytes or more is cut to 32 and not terminated.
    bool Open(const char* name, size_t nameLength, uint8_t kind);
    // Adds one record and returns true, or false when the record was not
    // added: a container kind, a kind a record-file root does not take, data
    // missing for a nonzero length, no open file, or a file that holds 65535
    // entries. A record of length 0 (data may be null) is an empty entry,
    // written as a record chunk of length 0.
    bool AddRecord(uint8_t kind, uint16_t id, const void* data, uint32_t length);
    // Lays the whole file out into one buffer kept by the encoder until the
    // next Open or its destruction; null (size 0) without an open file or
    // when the file would not fit 32-bit offsets.
    const uint8_t* Encode(uint32_t* outSize);

    enum class PieceResult { kWritten, kNotEncoded, kWriteFailed };
    // Takes size bytes of the laid out file; false when it could not.
    using PieceWrite = std::function<bool(const uint8_t* data, size_t size)>;
    // Lays the file out as Encode does, but into one buffer of pieceSize
    // bytes (less for a smaller file) reused for every piece, each handed to
    // write in order as it fills: the pieces joined are Encode's bytes.
    // kNotEncoded, with nothing handed, where Encode gives null;
    // kWriteFailed when write answered false, with nothing handed after.
    PieceResult EncodeInPieces(size_t pieceSize, const PieceWrite& write);

private:
    // The laid out file: pages mapped in whole for it (large ones where the
    // system gives them), as one fault a page costs more than the layout.
    struct Unmap {
        size_t bytes;
        void operator()(uint8_t* p) const;
    };
    const SmtContainerSettings& settings_;
    std::unique_ptr<CSmtRecordStore> store_;
    std::unique_ptr<CSmtFile> root_;
    std::unique_ptr<uint8_t[], Unmap> buffer_;
};

} // namespace vega

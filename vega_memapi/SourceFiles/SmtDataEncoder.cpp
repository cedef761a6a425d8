#include "SmtDataEncoder.h"

#include "MixerMemory.h"
#include "RecordChecksum.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace vega {

namespace {

// The header and index count entries in 16 bits.
constexpr size_t kMaxEntries = std::numeric_limits<uint16_t>::max();

void WriteChunkHeader(uint8_t* at, uint8_t tag, uint8_t padFlag, uint32_t length)
{
    at[0] = tag;
    at[1] = padFlag;
    at[2] = 0;
    at[3] = 0;
    StoreBE32(at + 4, length);
}

void WriteIndexEntry(uint8_t* at, uint16_t id, size_t offset)
{
    StoreBE16(at, id);
    StoreBE16(at + 2, 0);
    StoreBE32(at + 4, static_cast<uint32_t>(offset));
}

} // namespace

// The laid out file on its way to the writer: bytes gather in one buffer,
// handed on each time it fills. After the writer refused a piece nothing
// more is handed on.
class CSmtPieceOut {
public:
    CSmtPieceOut(size_t pieceSize, const CSmtDataEncoder::PieceWrite& write)
        : buffer_(new uint8_t[pieceSize]), size_(pieceSize), write_(write)
    {
    }

    bool Failed() const { return failed_; }

    void Put(const void* data, size_t length)
    {
        if (length <= size_ - used_) {
            std::memcpy(buffer_.get() + used_, data, length);
            used_ += length;
            return;
        }
        const uint8_t* from = static_cast<const uint8_t*>(data);
        while (length > 0 && !failed_) {
            const size_t part = std::min(length, size_ - used_);
            std::memcpy(buffer_.get() + used_, from, part);
            used_ += part;
            from += part;
            length -= part;
            if (used_ == size_)
                Flush();
        }
    }

    // Hands on what the buffer holds.
    void Flush()
    {
        if (used_ > 0 && !failed_)
            failed_ = !write_(buffer_.get(), used_);
        used_ = 0;
    }

private:
    std::unique_ptr<uint8_t[]> buffer_;
    size_t size_;
    size_t used_ = 0;
    const CSmtDataEncoder::PieceWrite& write_;
    bool failed_ = false;
};

void CSmtDataEncoder::Unmap::operator()(uint8_t* p) const
{
    UnmapPages(p, bytes);
}

void CSmtRecordStore::Unmap::operator()(uint8_t* p) const
{
    UnmapPages(p, bytes);
}

const uint8_t* CSmtRecordStore::Copy(const void* data, uint32_t length, size_t padded)
{
    if (padded == 0)
        return nullptr;
    if (size_ - used_ < padded) {
        constexpr size_t kChunk = size_t(4) << 20;
        const size_t bytes = std::max(kChunk, padded);
        uint8_t* pages = static_cast<uint8_t*>(MapPages(bytes));
        if (pages == nullptr)
            throw std::bad_alloc();
        chunks_.push_back(std::unique_ptr<uint8_t[], Unmap>(pages, Unmap{bytes}));
        used_ = 0;
        size_ = bytes;
    }
    uint8_t* copy = chunks_.back().get() + used_;
    if (length > 0)
        std::memcpy(copy, data, length);
    std::memset(copy + length, 0, padded - length);
    used_ += padded;
    return copy;
}

CSmtMemRec::CSmtMemRec(CSmtRecordStore& store, uint16_t id, const void* data, uint32_t length)
    : id_(id), padFlag_(static_cast<uint8_t>(length & 1u)), size_(size_t(length) + (length & 1u)),
      data_(store.Copy(data, length, size_))
{
}

size_t CSmtMemRec::Write(uint8_t* buffer, size_t position, size_t indexPosition) const
{
    WriteIndexEntry(buffer + indexPosition, id_, position);
    WriteChunkHeader(buffer + position, kSmtTagRecord, padFlag_, static_cast<uint32_t>(size_));
    if (size_ > 0)
        std::memcpy(buffer + position + kSmtChunkHeaderSize, data_, size_);
    return position + kSmtChunkHeaderSize + size_;
}

void CSmtMemRec::Write(CSmtPieceOut& out) const
{
    uint8_t header[kSmtChunkHeaderSize];
    WriteChunkHeader(header, kSmtTagRecord, padFlag_, static_cast<uint32_t>(size_));
    out.Put(header, sizeof header);
    if (size_ > 0)
        out.Put(data_, size_);
}

CSmtFile::CSmtFile(const SmtContainerSettings& settings, CSmtRecordStore& store, uint8_t kind, uint8_t classFlags,
                   uint16_t version, uint16_t id, const char* name, size_t nameLength)
    : settings_(settings), store_(store), kind_(kind), classFlags_(classFlags), version_(version), id_(id),
      headerLength_((classFlags & kSmtClassNamedRecordFile) ? kSmtNamedHeaderSize : kSmtUnnamedHeaderSize)
{
    if (name != nullptr)
        std::memcpy(name_, name, std::min(nameLength, kSmtNameSize));
}

bool CSmtFile::AddByKind(uint8_t kind, uint16_t id, const void* data, uint32_t length)
{
    if (!IsContainer())
        return kind == kind_ && AddRecord(id, data, length);
    // Records of one kind share a child file only while they arrive one
    // after another; a kind that comes back opens a new child file.
    if (children_.empty() || children_.back()->Kind() != kind) {
        if (children_.size() >= kMaxEntries)
            return false;
        const SmtKindRow* row = FindSmtKind(settings_, kind);
        uint16_t version = settings_.fixedNestedVersion.value_or(row ? row->version : kSmtUnlistedKindVersion);
        children_.push_back(
            std::make_unique<CSmtFile>(settings_, store_, kind, kSmtClassRecordFile, version, id_, nullptr, 0));
    }
    return children_.back()->AddRecord(id, data, length);
}

bool CSmtFile::AddRecord(uint16_t id, const void* data, uint32_t length)
{
    if (records_.size() >= kMaxEntries)
        return false;
    records_.emplace_back(store_, id, data, length);
    return true;
}

uint64_t CSmtFile::GetSize() const
{
    uint64_t size = headerLength_ + kSmtIndexEntrySize * EntryCount() + 2 * kSmtChunkHeaderSize;
    for (const auto& child : children_)
        size += child->GetSize();
    for (const CSmtMemRec& record : records_)
        size += record.GetSize();
    return size;
}

size_t CSmtFile::WriteHead(uint8_t* header) const
{
    WriteChunkHeader(header, kSmtTagHeader, 0, static_cast<uint32_t>(headerLength_));
    uint8_t* fields = header + kSmtChunkHeaderSize;
    StoreBE16(fields, version_);
    fields[2] = kind_;
    fields[3] = classFlags_;
    StoreBE16(fields + 4, static_cast<uint16_t>(EntryCount()));
    StoreBE16(fields + 6, id_);
    if (headerLength_ == kSmtNamedHeaderSize)
        std::memcpy(fields + 8, name_, kSmtNameSize);
    WriteChunkHeader(fields + headerLength_, kSmtTagIndex, 0,
                     static_cast<uint32_t>(kSmtIndexEntrySize * EntryCount()));
    return 2 * kSmtChunkHeaderSize + headerLength_;
}

size_t CSmtFile::Write(uint8_t* buffer, size_t position, size_t indexPosition) const
{
    // Only child files of a container have an index entry, and it names
    // the child's kind.
    if (indexPosition != 0)
        WriteIndexEntry(buffer + indexPosition, kind_, position);
    size_t slot = position + WriteHead(buffer + position);
    size_t at = slot + kSmtIndexEntrySize * EntryCount();
    for (const auto& child : children_) {
        at = child->Write(buffer, at, slot);
        slot += kSmtIndexEntrySize;
    }
    for (const CSmtMemRec& record : records_) {
        at = record.Write(buffer, at, slot);
        slot += kSmtIndexEntrySize;
    }
    return at;
}

size_t CSmtFile::Write(CSmtPieceOut& out, size_t position) const
{
    uint8_t head[kMaxHeadSize];
    const size_t headLength = WriteHead(head);
    out.Put(head, headLength);
    // The index first: each entry's place follows from the sizes of the
    // entries before it. A child's index entry names its kind.
    const size_t entries = position + headLength + kSmtIndexEntrySize * EntryCount();
    size_t at = entries;
    uint8_t slot[kSmtIndexEntrySize];
    for (const auto& child : children_) {
        WriteIndexEntry(slot, child->Kind(), at);
        out.Put(slot, sizeof slot);
        at += static_cast<size_t>(child->GetSize());
    }
    for (const CSmtMemRec& record : records_) {
        WriteIndexEntry(slot, record.Id(), at);
        out.Put(slot, sizeof slot);
        at += record.GetSize();
    }
    size_t next = entries;
    for (const auto& child : children_) {
        if (out.Failed())
            return at;
        next = child->Write(out, next);
    }
    for (const CSmtMemRec& record : records_) {
        if (out.Failed())
            return at;
        record.Write(out);
    }
    return at;
}

CSmtDataEncoder::CSmtDataEncoder(const SmtContainerSettings& settings) : settings_(settings) {}

bool CSmtDataEncoder::Open(const char* name, size_t nameLength, uint8_t kind)
{
    buffer_.reset();
    root_.reset();
    store_.reset();
    const SmtKindRow* row = FindSmtKind(settings_, kind);
    if (row == nullptr)
        return false;
    uint8_t classFlags = row->classFlags == kSmtClassNamedContainer ? kSmtClassNamedContainer : kSmtClassNamedRecordFile;
    store_ = std::make_unique<CSmtRecordStore>();
    root_ = std::make_unique<CSmtFile>(settings_, *store_, kind, classFlags,
                                       settings_.fixedRootVersion.value_or(row->version), 0, name,
                                       name == nullptr ? 0 : nameLength);
    return true;
}

bool CSmtDataEncoder::AddRecord(uint8_t kind, uint16_t id, const void* data, uint32_t length)
{
    if (!root_ || (data == nullptr && length > 0) || length == std::numeric_limits<uint32_t>::max())
        return false;
    if (IsSmtContainerKind(settings_, kind))
        return false;
    return root_->AddByKind(kind, id, data, length);
}

const uint8_t* CSmtDataEncoder::Encode(uint32_t* outSize)
{
    if (outSize)
        *outSize = 0;
    if (!root_)
        return nullptr;
    uint64_t size = root_->GetSize();
    if (size > std::numeric_limits<uint32_t>::max())
        return nullptr;
    buffer_.reset();
    uint8_t* data = static_cast<uint8_t*>(MapPages(static_cast<size_t>(size)));
    if (data == nullptr)
        throw std::bad_alloc();
    buffer_ = std::unique_ptr<uint8_t[], Unmap>(data, Unmap{static_cast<size_t>(size)});
    root_->Write(data, 0, 0);
    if (outSize)
        *outSize = static_cast<uint32_t>(size);
    return data;
}

CSmtDataEncoder::PieceResult CSmtDataEncoder::EncodeInPieces(size_t pieceSize, const PieceWrite& write)
{
    if (!root_)
        return PieceResult::kNotEncoded;
    const uint64_t size = root_->GetSize();
    if (size > std::numeric_limits<uint32_t>::max())
        return PieceResult::kNotEncoded;
    CSmtPieceOut out(static_cast<size_t>(std::min<uint64_t>(std::max<size_t>(pieceSize, 1), size)), write);
    root_->Write(out, 0);
    out.Flush();
    return out.Failed() ? PieceResult::kWriteFailed : PieceResult::kWritten;
}

} // namespace vega

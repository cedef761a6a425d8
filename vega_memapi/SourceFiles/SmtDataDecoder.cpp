#include "SmtDataDecoder.h"

#include "RecordChecksum.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vega {

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

struct ChunkHeader {
    uint8_t tag;
    uint8_t padFlag;
    uint32_t length;
};

// True when `count` bytes starting at `offset` lie inside a buffer of `size`.
bool Fits(size_t offset, size_t count, size_t size)
{
    return offset <= size && count <= size - offset;
}

ChunkHeader ReadChunkHeader(const uint8_t* at)
{
    return {at[0], at[1], LoadBE32(at + 4)};
}

} // namespace

CSmtDataDecoder::CSmtDataDecoder(const SmtContainerSettings& settings) : settings_(settings) {}

CSmtDataDecoder::~CSmtDataDecoder() = default;

bool CSmtDataDecoder::Fail(SmtDecodeError error, std::string text)
{
    error_ = error;
    errorText_ = std::move(text);
    open_ = false;
    return false;
}

void CSmtDataDecoder::TakeChildError()
{
    Fail(child_->error_, child_->errorText_);
}

bool CSmtDataDecoder::Open(char* nameOut, const uint8_t* data, size_t size, size_t offset, bool* unsupported)
{
    if (unsupported)
        *unsupported = false;
    data_ = data;
    size_ = data == nullptr ? 0 : size;
    childOpen_ = false;
    error_ = SmtDecodeError::None;
    errorText_.clear();
    return OpenFile(nameOut, offset, unsupported, false);
}

bool CSmtDataDecoder::OpenFile(char* nameOut, size_t offset, bool* unsupported, bool nested)
{
    open_ = false;
    nested_ = nested;
    if (!Fits(offset, kSmtChunkHeaderSize, size_))
        return Fail(SmtDecodeError::Truncated,
                    Format("Container file at offset %zu: the data ends before its header chunk", offset));
    ChunkHeader header = ReadChunkHeader(data_ + offset);
    if (header.tag != kSmtTagHeader)
        return Fail(SmtDecodeError::BadHeader,
                    Format("Container file at offset %zu: chunk tag %u where a header chunk was expected", offset,
                           unsigned(header.tag)));
    if (header.length != kSmtUnnamedHeaderSize && header.length != kSmtNamedHeaderSize)
        return Fail(SmtDecodeError::BadHeader,
                    Format("Container file at offset %zu: header length %" PRIu32 " is neither 8 nor 40", offset,
                           header.length));
    size_t fields = offset + kSmtChunkHeaderSize;
    if (!Fits(fields, header.length, size_))
        return Fail(SmtDecodeError::Truncated,
                    Format("Container file at offset %zu: the data ends inside its header", offset));
    const uint8_t* f = data_ + fields;
    version_ = LoadBE16(f);
    kind_ = f[2];
    class_ = f[3];
    entryCount_ = LoadBE16(f + 4);
    id_ = LoadBE16(f + 6);

    // The version is judged first, so that a newer file is reported as such
    // even when the rest of its header is laid out differently.
    if (settings_.maxReadVersion && version_ > *settings_.maxReadVersion) {
        if (unsupported && !nested)
            *unsupported = true;
        return Fail(SmtDecodeError::UnsupportedVersion,
                    Format("Container file at offset %zu: format version 0x%04X is newer than 0x%04X", offset,
                           unsigned(version_), unsigned(*settings_.maxReadVersion)));
    }
    bool named = header.length == kSmtNamedHeaderSize;
    bool classFits = named ? (class_ == kSmtClassNamedRecordFile || class_ == kSmtClassNamedContainer)
                           : (class_ == kSmtClassRecordFile || class_ == kSmtClassContainer);
    if (!classFits)
        return Fail(SmtDecodeError::BadHeader,
                    Format("Container file at offset %zu: class 0x%02X does not match a header of %" PRIu32 " bytes",
                           offset, unsigned(class_), header.length));
    if (named && nameOut)
        std::memcpy(nameOut, f + 8, kSmtNameSize);

    size_t indexChunk = fields + header.length;
    if (!Fits(indexChunk, kSmtChunkHeaderSize, size_))
        return Fail(SmtDecodeError::Truncated,
                    Format("Container file at offset %zu: the data ends before its index chunk", offset));
    ChunkHeader index = ReadChunkHeader(data_ + indexChunk);
    if (index.tag != kSmtTagIndex)
        return Fail(SmtDecodeError::BadIndex,
                    Format("Container file at offset %zu: chunk tag %u where the index chunk was expected", offset,
                           unsigned(index.tag)));
    indexPosition_ = indexChunk + kSmtChunkHeaderSize;
    if (index.length % kSmtIndexEntrySize != 0)
        return Fail(SmtDecodeError::BadIndex,
                    Format("Container index at offset %zu: length %" PRIu32 " is not a whole number of entries",
                           indexChunk, index.length));
    if (!Fits(indexPosition_, index.length, size_))
        return Fail(SmtDecodeError::Truncated,
                    Format("Container index at offset %zu: %" PRIu32 " bytes run past the end of the data (%zu bytes)",
                           indexChunk, index.length, size_));
    indexEnd_ = indexPosition_ + index.length;
    if (size_t(entryCount_) * kSmtIndexEntrySize != index.length)
        return Fail(SmtDecodeError::BadIndex,
                    Format("Container file at offset %zu: the header names %u entries, its index holds %" PRIu32,
                           offset, unsigned(entryCount_), index.length / uint32_t(kSmtIndexEntrySize)));
    next_ = indexEnd_;

    if (!IsContainer()) {
        if (IsSmtContainerKind(settings_, kind_))
            return Fail(SmtDecodeError::RefusedKind,
                        Format("Container file at offset %zu: a record file of container kind %u", offset,
                               unsigned(kind_)));
        open_ = true;
        return true;
    }
    // The files this system writes nest one level deep: a container holds
    // record files only. Refusing deeper nesting also keeps a damaged file
    // that points back at itself from recursing.
    if (nested)
        return Fail(SmtDecodeError::RefusedKind,
                    Format("Container file at offset %zu: a child file is itself a container", offset));
    if (!IsSmtContainerKind(settings_, kind_))
        return Fail(SmtDecodeError::RefusedKind,
                    Format("Container file at offset %zu: kind %u is not a container kind", offset, unsigned(kind_)));
    open_ = true;
    if (indexPosition_ == indexEnd_)
        return true;
    size_t entry = indexPosition_;
    indexPosition_ += kSmtIndexEntrySize;
    return OpenChild(entry);
}

bool CSmtDataDecoder::OpenChild(size_t entryPosition)
{
    uint8_t childKind = static_cast<uint8_t>(LoadBE16(data_ + entryPosition) & 0xFF);
    if (IsSmtContainerKind(settings_, childKind))
        return Fail(SmtDecodeError::RefusedKind,
                    Format("Container index entry at offset %zu: child of container kind %u", entryPosition,
                           unsigned(childKind)));
    size_t childOffset = LoadBE32(data_ + entryPosition + 4);
    if (childOffset != next_)
        return Fail(SmtDecodeError::Misplaced,
                    Format("Container index entry at offset %zu: its child file is at offset %zu, the file before "
                           "it ends at %zu",
                           entryPosition, childOffset, next_));
    if (!child_)
        child_ = std::make_unique<CSmtDataDecoder>(settings_);
    child_->data_ = data_;
    child_->size_ = size_;
    child_->error_ = SmtDecodeError::None;
    child_->errorText_.clear();
    char scratch[kSmtNameSize];
    childOpen_ = child_->OpenFile(scratch, childOffset, nullptr, true);
    if (!childOpen_) {
        TakeChildError();
        return false;
    }
    return true;
}

SmtRecord CSmtDataDecoder::Damaged()
{
    SmtRecord result;
    result.status = SmtRecord::Status::Damaged;
    return result;
}

// The clean end of this file's bodies; the root must end there.
SmtRecord CSmtDataDecoder::End()
{
    if (!nested_ && next_ != size_) {
        Fail(SmtDecodeError::TrailingData,
             Format("Container file: %zu bytes follow its last record, which ends at offset %zu", size_ - next_,
                    next_));
        return Damaged();
    }
    return {};
}

SmtRecord CSmtDataDecoder::NextRecord()
{
    if (indexPosition_ >= indexEnd_)
        return End();
    size_t entry = indexPosition_;
    indexPosition_ += kSmtIndexEntrySize;
    uint16_t entryId = LoadBE16(data_ + entry);
    size_t offset = LoadBE32(data_ + entry + 4);
    if (offset != next_) {
        Fail(SmtDecodeError::Misplaced,
             Format("Container index entry at offset %zu: its record is at offset %zu, the chunk before it ends at %zu",
                    entry, offset, next_));
        return Damaged();
    }
    if (!Fits(offset, kSmtChunkHeaderSize, size_)) {
        Fail(SmtDecodeError::Truncated,
             Format("Container record at offset %zu (index entry at %zu) lies past the end of the data", offset, entry));
        return Damaged();
    }
    ChunkHeader chunk = ReadChunkHeader(data_ + offset);
    if (chunk.tag != kSmtTagRecord || chunk.padFlag > 1 || chunk.padFlag > chunk.length) {
        Fail(SmtDecodeError::BadRecord,
             Format("Container record at offset %zu: not a record chunk (tag %u, pad flag %u)", offset,
                    unsigned(chunk.tag), unsigned(chunk.padFlag)));
        return Damaged();
    }
    if (!Fits(offset + kSmtChunkHeaderSize, chunk.length, size_)) {
        Fail(SmtDecodeError::Truncated,
             Format("Container record at offset %zu: %" PRIu32 " bytes run past the end of the data (%zu bytes)",
                    offset, chunk.length, size_));
        return Damaged();
    }
    next_ = offset + kSmtChunkHeaderSize + chunk.length;
    SmtRecord record;
    record.status = SmtRecord::Status::Record;
    record.kind = kind_;
    record.id = entryId;
    record.size = chunk.length - chunk.padFlag;
    record.data = data_ + offset + kSmtChunkHeaderSize;
    return record;
}

SmtRecord CSmtDataDecoder::Next()
{
    if (!open_)
        return error_ == SmtDecodeError::None ? SmtRecord{} : Damaged();
    if (!IsContainer())
        return NextRecord();
    for (;;) {
        if (childOpen_) {
            SmtRecord record = child_->Next();
            if (record.IsRecord())
                return record;
            childOpen_ = false;
            if (record.IsDamaged()) {
                TakeChildError();
                return Damaged();
            }
            next_ = child_->next_;
        }
        if (indexPosition_ >= indexEnd_)
            return End();
        size_t entry = indexPosition_;
        indexPosition_ += kSmtIndexEntrySize;
        if (!OpenChild(entry))
            return Damaged();
    }
}

} // namespace vega

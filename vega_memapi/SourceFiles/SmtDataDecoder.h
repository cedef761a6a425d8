// Walks a chunked record container held in a caller's buffer and hands back
// its records in file order. Every chunk, index entry, offset and length is
// checked against the buffer: a damaged, truncated or foreign file is refused
// with an error code and a text that says where and why, never read past.
// Index entries may name the same bytes more than once, so what one file can
// yield is bounded by its size: a file never yields more record bytes (each
// record counted with its index entry and chunk header) than it holds.
#pragma once

#include "SmtData.h"

#include <memory>
#include <string>

namespace vega {

enum class SmtDecodeError {
    None,
    Truncated,          // a chunk or index runs past the end of the data
    BadHeader,          // not a header chunk, wrong header length or class
    BadIndex,           // no index chunk, or an index of a broken length
    RefusedKind,        // a kind the kind table does not allow in this place
    UnsupportedVersion, // a file header newer than this family reads
    BadRecord,          // an index entry that does not lead to a record chunk
    Overlapping,        // index entries name more records than the file holds
};

// One step of the walk: a record, the clean end of the records, or damage
// (the decoder's Error() says which). `data` points into the caller's buffer
// and is valid only for a record; a record of length 0 is a record.
struct SmtRecord {
    enum class Status : uint8_t { Record, End, Damaged };
    Status status = Status::End;
    uint8_t kind = 0;
    uint16_t id = 0;
    uint32_t size = 0;
    const uint8_t* data = nullptr;

    bool IsRecord() const { return status == Status::Record; }
    bool IsEnd() const { return status == Status::End; }
    bool IsDamaged() const { return status == Status::Damaged; }
};

class CSmtDataDecoder {
public:
    explicit CSmtDataDecoder(const SmtContainerSettings& settings = TqContainerSettings());
    ~CSmtDataDecoder();
    CSmtDataDecoder(const CSmtDataDecoder&) = delete;
    CSmtDataDecoder& operator=(const CSmtDataDecoder&) = delete;

    // Parses the file at `offset` of the buffer (which must outlive the
    // decoder's use). The 32-byte name of a named root goes to nameOut when
    // given. `unsupported` (when given) is cleared, and set when the root's
    // format version is newer than the family reads. A container without
    // entries opens and yields no record.
    bool Open(char* nameOut, const uint8_t* data, size_t size, size_t offset, bool* unsupported);

    // The next record with its kind, id and unpadded size, or the end of the
    // records, or damage (with Error() and ErrorText() telling why). After
    // the end or damage every further call answers the same.
    SmtRecord Next();

    // Why the last Open or Next failed; None after a clean end.
    SmtDecodeError Error() const { return error_; }
    const std::string& ErrorText() const { return errorText_; }

    uint16_t Version() const { return version_; }
    uint8_t Kind() const { return kind_; }
    uint8_t FileClass() const { return class_; }

private:
    bool OpenFile(char* nameOut, size_t offset, bool* unsupported, bool nested);
    bool OpenChild(size_t entryPosition);
    SmtRecord NextRecord();
    SmtRecord Damaged();
    bool Fail(SmtDecodeError error, std::string text);
    void TakeChildError();
    bool IsContainer() const { return (class_ & kSmtClassContainer) != 0; }

    const SmtContainerSettings& settings_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t indexPosition_ = 0;
    size_t indexEnd_ = 0;
    uint16_t version_ = 0;
    uint8_t kind_ = 0;
    uint8_t class_ = 0;
    uint16_t entryCount_ = 0;
    uint16_t id_ = 0;
    bool open_ = false;
    std::unique_ptr<CSmtDataDecoder> child_;
    bool childOpen_ = false;
    // Bytes the walk may still hand out; a child file draws on its root's.
    uint64_t budget_ = 0;
    uint64_t* remaining_ = &budget_;
    SmtDecodeError error_ = SmtDecodeError::None;
    std::string errorText_;
};

} // namespace vega

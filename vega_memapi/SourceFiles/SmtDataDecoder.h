// Walks a chunked record container held in a caller's buffer and hands back
// its records in file order. Every chunk, index entry, offset and length is
// checked against the buffer: a damaged, truncated or foreign file is refused
// with an error code and a text that says where and why, never read past.
// A sound file is laid out without gaps: each file's index follows its header,
// its bodies follow its index one after another in index order, and the root
// ends where its last body ends. A header count that differs from its index,
// a body that is not where the one before it ended, and bytes after the last
// body are refused: they mean a length or an offset was damaged, and reading
// on would make records vanish or repeat (a record of length 0 is an empty
// library entry) while the rest of the file looked sound.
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
    Misplaced,          // a body that is not where the one before it ended
    TrailingData,       // bytes after the end of the root's last body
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
    SmtRecord End();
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
    bool nested_ = false;
    // Where the next body of this file must begin; after the last body, the
    // end of the file.
    size_t next_ = 0;
    std::unique_ptr<CSmtDataDecoder> child_;
    bool childOpen_ = false;
    SmtDecodeError error_ = SmtDecodeError::None;
    std::string errorText_;
};

} // namespace vega

// The chunked record container of the console data files ("TQF", "D5A",
// "JN8", "KX3"): shared definitions of the encoder and the decoder.
//
// A file is a sequence of big-endian chunks, each with an 8-byte chunk header
// {tag, pad flag, 0, 0, u32 data length}. A file (the root, or a child file
// inside a container) is a header chunk, an index chunk, then its entries:
// record chunks in a record file, child files in a container. Each model
// family carries its own kind table and version policy, given here as
// `SmtContainerSettings`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vega {

enum SmtChunkTag : uint8_t {
    kSmtTagHeader = 1,
    kSmtTagIndex = 2,
    kSmtTagRecord = 3,
};

// Class byte of a file header, and class column of the kind table.
enum SmtFileClass : uint8_t {
    kSmtClassRecordFile = 0x00,
    kSmtClassNamedRecordFile = 0x40,
    kSmtClassContainer = 0x80,
    kSmtClassNamedContainer = 0xC0,
};

inline constexpr size_t kSmtChunkHeaderSize = 8;
inline constexpr size_t kSmtUnnamedHeaderSize = 8;
inline constexpr size_t kSmtNamedHeaderSize = 40;
inline constexpr size_t kSmtNameSize = 32;
inline constexpr size_t kSmtIndexEntrySize = 8;
inline constexpr uint8_t kSmtKindTableEnd = 0xFF;
// Format version written for a kind the table does not list.
inline constexpr uint16_t kSmtUnlistedKindVersion = 0x100;

// One row of a kind table: {format version, kind, class}; class 0xC0 marks a
// container kind, 0x40 a record kind. A table ends at the row of kind 0xFF.
struct SmtKindRow {
    uint16_t version;
    uint8_t kind;
    uint8_t classFlags;
};

// What differs between the families' copies of the container.
struct SmtContainerSettings {
    std::span<const SmtKindRow> kinds;
    // Version written into the root header whatever the kind's row says.
    std::optional<uint16_t> fixedRootVersion;
    // Version written into every child file header.
    std::optional<uint16_t> fixedNestedVersion;
    // Highest format version the decoder accepts in any file header; a
    // newer root sets the caller's unsupported flag.
    std::optional<uint16_t> maxReadVersion;
};

// The first row of `kind` in the table, or null when the table does not list it.
const SmtKindRow* FindSmtKind(const SmtContainerSettings& settings, uint8_t kind);
bool IsSmtContainerKind(const SmtContainerSettings& settings, uint8_t kind);

// The four families' settings.
const SmtContainerSettings& TqContainerSettings();
const SmtContainerSettings& Dv5ContainerSettings();
const SmtContainerSettings& Jn8sContainerSettings();
const SmtContainerSettings& Kx3bContainerSettings();

} // namespace vega

#include "SourceFile.h"

#include <new>

#include "MappedPages.h"

namespace engine {

namespace {

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Chunk tags of the container.
constexpr unsigned char kHeaderChunk = 1;
constexpr unsigned char kIndexChunk = 2;

}  // namespace

void SourceBuffer::Unmap::operator()(char* p) const {
    vega::UnmapPages(p, length);
}

SourceBuffer::SourceBuffer(std::size_t bytes) : size_(bytes), data_(nullptr, Unmap{bytes ? bytes : 1}) {
    data_.reset(static_cast<char*>(vega::MapPages(data_.get_deleter().length)));
    if (!data_)
        throw std::bad_alloc();
}

// The same first steps a model's decoder takes when it opens a file: a header
// chunk of 8 (unnamed) or 40 (named) bytes whose class fits its length, then
// the index chunk.
std::string containerHeaderProblem(const char* data, std::size_t size, std::int64_t fileSize) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    constexpr const char* notAHeader = "it does not begin with the header of a console file";
    if (size < 16 || fileSize < 16)
        return "it is too short to hold a console file header";
    if (bytes[0] != kHeaderChunk || bytes[1] != 0 || bytes[2] != 0 || bytes[3] != 0)
        return notAHeader;
    const std::uint32_t length = bigEndian32(bytes + 4);
    if (length != 8 && length != 40)
        return notAHeader;
    const unsigned char fileClass = bytes[8 + 3];
    const bool named = length == 40;
    if (named ? (fileClass != 0x40 && fileClass != 0xC0) : (fileClass != 0x00 && fileClass != 0x80))
        return notAHeader;
    const std::size_t index = 8 + length;
    if (fileSize < std::int64_t(index + 8) || size < index + 8)
        return "it ends inside its header";
    if (bytes[index] != kIndexChunk)
        return notAHeader;
    return {};
}

}  // namespace engine

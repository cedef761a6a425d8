#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// What the engine checks of a source file before it reads it whole.
namespace engine {

// The largest source file the engine reads. A full show of the largest
// model is a few tens of MiB; a file many times that size is no console file,
// and reading it would only make the program hold it.
inline constexpr std::int64_t kLargestSourceFile = std::int64_t(256) << 20;

// The bytes that show whether a file begins as a console file container:
// the root's header chunk (8 bytes of chunk header, at most 40 of data) and
// the chunk header of its index.
inline constexpr std::size_t kContainerHeaderSize = 56;

// Room for a source file read whole: zeroed pages mapped in whole when it is
// made (large ones where the system gives them), as one fault a page costs
// more than the read that fills it. Throws std::bad_alloc when the system has
// no room.
class SourceBuffer {
public:
    explicit SourceBuffer(std::size_t bytes);
    char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    struct Unmap {
        std::size_t length;
        void operator()(char* p) const;
    };
    std::size_t size_;
    std::unique_ptr<char[], Unmap> data_;
};

// Why the first bytes of a file (`size` of them, of a file of `fileSize`)
// are not the root of a console file container, or empty when they are.
std::string containerHeaderProblem(const char* bytes, std::size_t size, std::int64_t fileSize);

}  // namespace engine

#pragma once

#include <cstddef>
#include <cstdint>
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

// Why the first bytes of a file (`size` of them, of a file of `fileSize`)
// are not the root of a console file container, or empty when they are.
std::string containerHeaderProblem(const char* bytes, std::size_t size, std::int64_t fileSize);

}  // namespace engine

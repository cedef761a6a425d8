#pragma once

#include <cstddef>

namespace vega {

// Zeroed pages mapped in whole from the system now (large pages where it
// gives them), for buffers a conversion reads and writes nearly all of: one
// fault a page costs more than the system filling the same page at once.
// MapPages gives null when the system has none; UnmapPages takes the same
// bytes back.
void* MapPages(size_t bytes);
void UnmapPages(void* pages, size_t bytes);

// The same for pages that will hold pointers to heap blocks (a memory's
// pointer tables): the leak checker looks for pointers on the heap, the
// stacks and the program's own data, not in pages mapped apart, so these are
// shown to it while they are mapped.
void* MapPointerPages(size_t bytes);
void UnmapPointerPages(void* pages, size_t bytes);

}  // namespace vega

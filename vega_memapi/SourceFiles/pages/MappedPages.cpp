#include "MappedPages.h"

#include <cstdint>
#include <sys/mman.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define VEGA_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VEGA_LEAK_CHECKED)
#define VEGA_LEAK_CHECKED 1
#endif
#ifdef VEGA_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace vega {

namespace {
constexpr size_t kPage = 4096;
constexpr size_t kLargePage = size_t(2) << 20;
// Whole large pages from one on, whole pages below.
size_t MappedLength(size_t bytes)
{
    const size_t unit = bytes >= kLargePage ? kLargePage : kPage;
    return (bytes + unit - 1) & ~(unit - 1);
}
}  // namespace

void* MapPages(size_t bytes)
{
    const size_t length = MappedLength(bytes);
    if (length == 0) return nullptr;
    // Large pages need a start on their own boundary: the map is made one
    // large page longer and cut to it.
    const bool large = length >= kLargePage;
    const size_t reserve = large ? length + kLargePage : length;
    void* map = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    uint8_t* start = static_cast<uint8_t*>(map);
    if (large) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(start);
        const size_t lead = ((at + kLargePage - 1) & ~uintptr_t(kLargePage - 1)) - at;
        if (lead) munmap(start, lead);
        if (reserve - lead - length) munmap(start + lead + length, reserve - lead - length);
        start += lead;
        madvise(start, length, MADV_HUGEPAGE);
    }
    // Without it every page faults on its first touch.
    madvise(start, length, MADV_POPULATE_WRITE);
    return start;
}

void UnmapPages(void* pages, size_t bytes)
{
    if (pages) munmap(pages, MappedLength(bytes));
}

void* MapPointerPages(size_t bytes)
{
    void* pages = MapPages(bytes);
#ifdef VEGA_LEAK_CHECKED
    if (pages) __lsan_register_root_region(pages, bytes);
#endif
    return pages;
}

void UnmapPointerPages(void* pages, size_t bytes)
{
#ifdef VEGA_LEAK_CHECKED
    if (pages) __lsan_unregister_root_region(pages, bytes);
#endif
    UnmapPages(pages, bytes);
}

}  // namespace vega

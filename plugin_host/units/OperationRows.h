// The checks a table of operations by position makes before a row runs,
// shared by the registry's slots and the host's positions so that both
// answer a bad call the same way and in the same order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include <kestrel/Interfaces.h>

namespace KestrelHost {

// 0 and the row when it may run. A position outside the table, or fewer
// words than the row takes, answers 0x80000002; a row not served here
// 0x80000000; a row that needs an open host or registry while `open(row)`
// is false 0x80000001.
template <class Row, size_t N, class IsOpen>
int32_t checkOperationRow(const Row (&table)[N], int32_t position, const Kestrel::Word* words, uint32_t count,
                          IsOpen open, const Row** row)
{
    if (position < 0 || size_t(position) >= N)
        return Kestrel::code(0x80000002);
    const Row& r = table[position];
    if (count < r.words || (r.words > 0 && !words))
        return Kestrel::code(0x80000002);
    if (!r.call)
        return Kestrel::kNotProvided;
    if (!open(r))
        return Kestrel::code(0x80000001);
    *row = &r;
    return 0;
}

// How the rows of every position table read their words.
namespace rowwords {

template <class T>
T* out(Kestrel::Word w)
{
    return reinterpret_cast<T*>(w);
}
inline float asFloat(Kestrel::Word w) { return std::bit_cast<float>(uint32_t(w)); }
inline int32_t i32(Kestrel::Word w) { return int32_t(uint32_t(w)); }
// A failure of a row's step, composed with the step's code.
inline int32_t on(int32_t r, uint32_t step) { return r < 0 ? Kestrel::compose(r, step) : r; }

} // namespace rowwords

} // namespace KestrelHost

// The node ids a kept read holds: up to a few words in place, longer ones on
// the heap, with the same words through every copy, move and resize.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "Kx40Console.h"

namespace {

using Words = Kx40::ValueIds::Words;

std::vector<uint32_t> counting(std::size_t n, uint32_t from) {
    std::vector<uint32_t> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}

std::vector<uint32_t> held(const Words& w) { return std::vector<uint32_t>(w.begin(), w.end()); }

}  // namespace

// Every length on either side of what is held in place keeps its words
// through a copy, a move (the source left empty), an assignment over words
// of another length, and a resize up and down.
TEST(Kx40ValueIds, WordsKeepTheirValuesInPlaceAndBeyond) {
    const std::size_t lengths[] = {0, 1, Words::kInline - 1, Words::kInline, Words::kInline + 1, 3 * Words::kInline};
    for (std::size_t n : lengths) {
        SCOPED_TRACE(n);
        const std::vector<uint32_t> words = counting(n, 100);
        Words w;
        w = words;
        ASSERT_EQ(w.size(), n);
        EXPECT_EQ(w.empty(), n == 0);
        EXPECT_EQ(held(w), words);

        Words copy = w;
        EXPECT_EQ(held(copy), words);
        if (n)
            copy[0] = 7;  // a copy's words are its own
        EXPECT_EQ(held(w), words);

        Words moved = std::move(copy);
        EXPECT_EQ(moved.size(), n);
        EXPECT_TRUE(copy.empty());
        if (n)
            EXPECT_EQ(moved[0], 7u);

        for (std::size_t other : lengths) {
            SCOPED_TRACE(other);
            Words over;
            over = counting(other, 900);
            over = w;
            EXPECT_EQ(held(over), words);
            Words movedOver;
            movedOver = counting(other, 900);
            Words source = w;
            movedOver = std::move(source);
            EXPECT_EQ(held(movedOver), words);
        }

        // Grown: the words kept, the new ones 0; shrunk: the first ones kept.
        for (std::size_t to : lengths) {
            SCOPED_TRACE(to);
            Words r = w;
            r.resize(to);
            std::vector<uint32_t> expected = words;
            expected.resize(to);
            EXPECT_EQ(held(r), expected);
        }
    }
}

// A copy of ids reads the same words; written through the words of one, the
// other keeps its own (ids are copied into a reader's kept state).
TEST(Kx40ValueIds, CopiedIdsHoldTheirOwnWords) {
    for (std::size_t n : {std::size_t(4), Words::kInline + 5}) {
        SCOPED_TRACE(n);
        Kx40::ValueIds ids;
        ids.words = counting(n, 1);
        ids.owner = &ids;
        Kx40::ValueIds copy = ids;
        EXPECT_EQ(held(copy.words), counting(n, 1));
        copy.words[n - 1] = 0;
        EXPECT_EQ(held(ids.words), counting(n, 1));
        EXPECT_FALSE(copy.empty());
        EXPECT_TRUE(Kx40::ValueIds{}.empty());
    }
}
